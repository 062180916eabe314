/*
 * Checks a lock overlay that stays up while its condition is unmet and hides once it is met. The
 * first time a named trigger is met, Init fades the icon and text over 0.5 s, then hides the
 * overlay and calls back; the used trigger is remembered, so later calls hide it at once. Frames
 * here are 0.125 s long, so two steps are half the fade.
 */
#include <string>
#include <vector>

#include "foundation/values.h"
#include "platform/ui/ui_system.h"
#include "ui/widgets/lock_panel_renderer.h"
#include "widget_test_support.h"

using widgettest::WidgetTest;

namespace {

class LockPanelTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    overlay = pf::CreateUIObject("overlay");
    panel = overlay->AddComponent<Orvik::UI::LockPanelRenderer>();
    pf::GameObject* lock = pf::CreateUIObject("lock", overlay);
    icon = lock->AddComponent<pf::UIImage>();
    text = pf::CreateUIObject("condition", overlay)->AddComponent<pf::Text>();
    // The panel gets the lock object, not its image, and has to find the icon on it.
    panel->lockObj = lock;
    panel->conditionText = text;
  }
  pf::GameObject* overlay = nullptr;
  Orvik::UI::LockPanelRenderer* panel = nullptr;
  pf::UIImage* icon = nullptr;
  pf::Text* text = nullptr;
};

TEST_F(LockPanelTest, InitShowsHidesOrUnlocksOnce) {
  const std::string kTrigger = "character_selection_panel_unlock";
  struct Case {
    const char* name;
    bool satisfied;
    std::string trigger;
    bool flag_already_set;
    bool shown_at_init;
    bool unlock_plays;
  };
  const std::vector<Case> cases = {
      {"condition not met", false, kTrigger, false, true, false},
      {"met, no trigger name", true, "", false, false, false},
      {"met, trigger seen for the first time", true, kTrigger, false, true, true},
      {"met, trigger already used", true, kTrigger, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pf::PlayerPrefs::DeleteAll();
    if (c.flag_already_set) Values::SetTriggered(kTrigger);
    overlay->SetActive(!c.shown_at_init);  // start from the other state
    // The unlock case ends with both alphas at 0, which would carry over into the next case.
    icon->color.a = text->color.a = 1;
    int unlocked = 0;
    panel->Init(c.satisfied, c.trigger, [&] { ++unlocked; });
    EXPECT_EQ(overlay->activeSelf(), c.shown_at_init);
    runner.Step(2);  // 0.25 s into the fade
    EXPECT_EQ(overlay->activeSelf(), c.shown_at_init);
    if (c.unlock_plays) {
      EXPECT_FLOAT_EQ(icon->color.a, 0.5f);
      EXPECT_FLOAT_EQ(text->color.a, 0.5f);
      runner.Step(2);  // 0.5 s: the fade ends and the overlay goes
      EXPECT_FALSE(overlay->activeSelf());
      EXPECT_EQ(icon->color.a, 0);
      EXPECT_EQ(text->color.a, 0);
    }
    runner.Step(4);
    EXPECT_EQ(unlocked, c.unlock_plays ? 1 : 0);
    // The trigger counts as used both after the fade just played and when it was set before.
    if (c.satisfied && !c.trigger.empty()) {
      EXPECT_TRUE(Values::IsTriggered(c.trigger));
    }
    // An unmet condition must not use the trigger up, or the later unlock would not play.
    if (!c.satisfied) {
      EXPECT_FALSE(Values::IsTriggered(kTrigger));
    }
  }
}

TEST_F(LockPanelTest, SecondInitAfterTheUnlockHidesAtOnce) {
  int unlocked = 0;
  panel->Init(true, "skill_panel_unlock", [&] { ++unlocked; });
  runner.Step(8);
  EXPECT_EQ(unlocked, 1);
  // Shown again by hand, so that the second Init has something to hide.
  overlay->SetActive(true);
  panel->Init(true, "skill_panel_unlock", [&] { ++unlocked; });
  EXPECT_FALSE(overlay->activeSelf());
  runner.Step(8);
  EXPECT_EQ(unlocked, 1);
}

TEST_F(LockPanelTest, UnlockWithoutIconOrTextStillHidesAndCallsBack) {
  panel->lockObj = nullptr;
  panel->conditionText = nullptr;
  int unlocked = 0;
  panel->Unlock([&] { ++unlocked; });
  // Two steps are 0.25 s, less than a fade, so the hiding does not wait for the full 0.5 s.
  runner.Step(2);
  EXPECT_FALSE(overlay->activeSelf());
  EXPECT_EQ(unlocked, 1);
}

}  // namespace
