#pragma once
// A headless engine with a fresh in-memory preference store for the widget tests.
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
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

}  // namespace widgettest
