#pragma once
// The story player on its real layer over a plain screen canvas, on the engine's fake clock, with
// saved values in memory; taps go through the real input and event system.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/localization.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"
#include "progression/story/message_dialog_view.h"
#include "progression/story/story_layer.h"
#include "progression/story/story_manager.h"
#include "progression/story/tutorial_indicator.h"

namespace story_test {

using PellmoraKit::Message;
using PellmoraKit::NarratorName;
using PellmoraKit::Story;
using PellmoraKit::StoryManager;

// A message the player taps through.
inline Message Tap(const std::string& token, NarratorName narrator = NarratorName::Fox) {
  Message m;
  m.messageName = token;
  m.narratorName = narrator;
  return m;
}

// A message that waits for a press on the control.
inline Message Press(pf::GameObject* control, const std::string& token = "press") {
  Message m = Tap(token);
  m.triggerType = Message::TriggerType::ButtonClick;
  m.triggerButtonObj = control;
  return m;
}

class StoryTest : public ::testing::Test {
 protected:
  static constexpr pf::Vec2 kAnywhere{540, 1500};

  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    Translations::SetCurrentLanguage("English");
    pf::UiSystem::SetScreenSize({1080, 1920});
    canvas = pf::CreateUIObject("Canvas");
    canvas->AddComponent<pf::Canvas>()->referenceResolution = {1080, 1920};
    stories = PellmoraKit::StoryLayer::Build();
    runner.Step();
  }

  void Add(const std::string& name, std::vector<Message> messages) { stories->AddStory(Story{name, std::move(messages)}); }

  // A button of the screen below, centred at center (pixels from the screen's lower left).
  pf::Button* AddButton(const std::string& name, pf::Vec2 center, int* clicks, pf::Vec2 size = {240, 120}) {
    pf::GameObject* o = pf::CreateUIObject(name, canvas);
    auto* rect = o->GetComponent<pf::RectTransform>();
    rect->SetAnchors({0, 0}, {0, 0});
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(center);
    o->AddComponent<pf::UIImage>()->color = {0.2f, 0.6f, 0.9f, 1};
    auto* button = o->AddComponent<pf::Button>();
    button->onClick.Add([clicks] { ++*clicks; });
    return button;
  }

  // A tap: down in the next frame, up in the one after.
  void TapAt(pf::Vec2 screen) {
    runner.Tap(screen);
    runner.Step(2);
  }
  // Past the tap guard of the message that just started.
  void PastGuard() { runner.StepSeconds(StoryManager::kTapGuardSeconds + 0.05); }

  // The current message's token; "" when none is current.
  std::string Current() const {
    const Message* m = stories->GetCurrentMessage();
    return m ? m->messageName : "";
  }
  bool LayerShown() const { return stories->storyCanvasObj->activeSelf(); }
  bool MaskShown() const { return stories->maskObj->activeSelf(); }
  int Copies() const { return static_cast<int>(stories->tempButtonsHolder->Children().size()); }

  static bool Logged(const std::string& part) {
    for (const auto& line : pf::Log::Captured())
      if (line.text.find(part) != std::string::npos) return true;
    return false;
  }
  static pf::Vec2 CenterOf(const pf::Component* c) {
    return c->GetComponent<pf::RectTransform>()->screenRect().Center();
  }

  pf::HeadlessRunner runner;
  pf::GameObject* canvas = nullptr;
  StoryManager* stories = nullptr;
};

}  // namespace story_test
