// The skill orb of the real game screen, pressed where a player presses it: how long the press
// lasts and whether the orb is ready decide between a release and the skill's description.
#include <gtest/gtest.h>

#include "game/skills/skill_condition_widgets.h"
#include "game/skills/skill_launcher.h"
#include "platform/ui/rect_transform.h"
#include "platform/storage/prefs.h"
#include "platform/ui/text.h"
#include "tests/game/screen/screen_scene.h"

namespace {

using namespace screen_test;
using PellmoraKit::SkillLauncher;

pf::Vec2 Centre(const pf::GameObject* object) {
  const auto r = object->GetComponent<pf::RectTransform>()->screenRect();
  return {r.x + r.width / 2, r.y + r.height / 2};
}

TEST(SkillOrbTouchTest, APressOnTheOrbReleasesOrDescribesByItsLength) {
  struct Case {
    const char* name;
    bool ready;
    double hold;  // seconds between press and lift
    bool described;
    bool released;
  };
  const Case cases[] = {
      {"a tap on a ready orb releases", true, 0.2, false, true},
      {"a hold on a ready orb shows the description and keeps the charge", true, SkillLauncher::kHoldForDescription + 0.1,
       true, false},
      {"a press on a charging orb shows its description at once", false, 0.05, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenScene scene;
    scene.Open(1);
    ASSERT_TRUE(scene.WaitForShot());
    SkillLauncher* orb = scene.screen->skillLauncher.Get();
    ASSERT_NE(orb, nullptr);
    ASSERT_TRUE(orb->OrbShown());
    if (c.ready) {
      orb->FillSkillProgress();
      scene.runner.StepSeconds(SkillLauncher::kReadyTime + 0.05);
      ASSERT_TRUE(orb->IsSkillReady());
    }
    const int left = scene.Bubbles().NumBubblesLeft();
    auto* tooltip = orb->skillConditionTooltip.Get();
    ASSERT_NE(tooltip, nullptr);
    const pf::Vec2 at = Centre(orb->TouchTarget());
    scene.runner.PointerDown(at);
    scene.runner.Step();
    scene.runner.StepSeconds(c.hold);
    // While the finger stays, the card shows the skill's name and description.
    EXPECT_EQ(tooltip->gameObject()->activeSelf(), c.described);
    if (c.described) {
      EXPECT_FALSE(tooltip->skillConditionNameText->text.empty());
      EXPECT_EQ(tooltip->skillConditionDescriptionText->text, orb->SkillDescription());
    }
    scene.runner.PointerUp(at);
    scene.runner.Step(2);
    EXPECT_FALSE(tooltip->gameObject()->activeSelf());  // lifting hides it
    EXPECT_EQ(orb->EnergyBubble() != nullptr, c.released);
    EXPECT_EQ(orb->IsMainSkillReady(), c.ready && !c.released);
    // A press on the orb never aims: no bubble left the launcher.
    scene.runner.Step(30);
    EXPECT_EQ(scene.Bubbles().NumBubblesLeft(), left);
  }
}

// A new attempt while an animal's effect plays: its pictures go, the old effect never acts on the
// new board, and play is open again.
TEST(SkillOrbTouchTest, ARestartInTheMiddleOfASkillLeavesNothingBehind) {
  for (const char* animal : {"Elephant", "Shiba", "Lion"}) {
    SCOPED_TRACE(animal);
    ScreenScene scene;
    pf::PlayerPrefs::SetString("current_character", animal);
    scene.Open(9);
    ASSERT_TRUE(scene.WaitForShot());
    SkillLauncher* orb = scene.screen->skillLauncher.Get();
    orb->FillSkillProgress();
    scene.runner.StepSeconds(SkillLauncher::kReadyTime + 0.05);
    const pf::Vec2 at = Centre(orb->TouchTarget());
    scene.runner.PointerDown(at);
    scene.runner.Step();
    scene.runner.PointerUp(at);
    scene.runner.StepSeconds(SkillLauncher::kSkillDelay + 0.05);
    ASSERT_NE(pf::GameObject::Find("SkillEffect"), nullptr);
    ASSERT_FALSE(scene.screen->CanPlayerShoot());
    scene.Logic().RestartGame();
    scene.runner.Step();
    const int cells = [&] {
      int n = 0;
      for (int r = 0; r < scene.screen->GetLevel()->Rows; ++r)
        for (int c = 0; c < scene.screen->GetLevel()->Width(r); ++c) n += scene.screen->GetLevel()->GetTile(r, c) != nullptr;
      return n;
    }();
    scene.runner.StepSeconds(2);
    EXPECT_EQ(pf::GameObject::Find("SkillEffect"), nullptr);
    EXPECT_EQ(pf::GameObject::Find("Shadow"), nullptr);
    int after = 0;
    for (int r = 0; r < scene.screen->GetLevel()->Rows; ++r)
      for (int c = 0; c < scene.screen->GetLevel()->Width(r); ++c) after += scene.screen->GetLevel()->GetTile(r, c) != nullptr;
    EXPECT_EQ(after, cells);
    EXPECT_TRUE(scene.WaitForShot(300));
  }
}

}  // namespace
