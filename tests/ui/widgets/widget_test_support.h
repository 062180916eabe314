#pragma once
// A headless engine with a fresh in-memory preference store for the widget tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace widgettest {

class WidgetTest : public ::testing::Test {
 protected:
  // 1/8 s frames are exact in binary, so timings land on whole frames.
  explicit WidgetTest(double frame = 0.125) : runner(1, frame) {}
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    pf::UiSystem::SetScreenSize({1080, 1920});
  }
  pf::HeadlessRunner runner;
};

// Quiet logs, a 1080 x 1920 screen and a root canvas at that size holding one centred element of
// the given size, which is returned.
inline pf::GameObject* ElementOnCanvas(const std::string& name, pf::Vec2 size) {
  pf::Log::SetQuiet(true);
  pf::Log::ClearCaptured();
  pf::UiSystem::SetScreenSize({1080, 1920});
  pf::GameObject* canvas = pf::GameObject::Create("Canvas");
  canvas->AddComponent<pf::Canvas>();
  pf::GameObject* element = pf::CreateUIObject(name, canvas);
  element->GetComponent<pf::RectTransform>()->SetSizeDelta(size);
  return element;
}

}  // namespace widgettest
