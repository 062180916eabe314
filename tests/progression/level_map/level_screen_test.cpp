// The level map over saved progress: the world shown, the buttons' looks and stars, the level
// hand-over on a press and the avatar's place.
#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/level_saves.h"
#include "foundation/player_saves.h"
#include "foundation/values.h"
#include "platform/core/input.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "progression/level_map/map_lock.h"
#include "progression/level_map/level_screen_fixture.h"
#include "ui/popups/alert_popup.h"

namespace level_map_test {
namespace {

using PellmoraKit::StartGamePopup;

// A world is 3 * 2 = 6 levels, so level 6 still belongs to world 0 and level 7 opens world 1.
// Level 500 lies past the 7 levels and falls back to the last world.
TEST_F(LevelScreenTest, TheWorldShownFollowsTheLastSelectedLevel) {
  struct Case {
    int lastSelected, passed;
    int world;
    // Shown and interactable are separate: after 5 passed levels the next-world button is visible
    // but cannot be pressed, and after 6 it can.
    bool prevShown, nextShown, nextInteractable;
  } cases[] = {
      {0, 0, 0, false, true, false},   // before the first choice
      {1, 0, 0, false, true, false},
      {6, 5, 0, false, true, false},   // the world's last level; its levels not all passed
      {6, 6, 0, false, true, true},    // all passed: the next world opens
      {7, 6, 1, true, false, false},   // the last world has no next
      {500, 6, 1, true, false, false}, // past the catalogue: the last world
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lastSelected);
    // SetUp made only one save, so each row needs its own before the progress is written.
    FreshSave();
    ProgressSaves::LastSelectedLevel().Set(c.lastSelected);
    ProgressSaves::PassedLevelNum().Set(c.passed);
    ProgressSaves::NextLevel().Set(c.passed + 1);
    Open();
    EXPECT_EQ(screen->worldIdx, c.world);
    // The index counts the levels before this world: 0 for world 0 and 6 for world 1.
    EXPECT_EQ(screen->startLevelIdxInCurrentWorld, c.world * kPerMap * kMaps);
    EXPECT_EQ(screen->prevWorldButtonObj->activeSelf(), c.prevShown);
    EXPECT_EQ(screen->nextWorldButtonObj->activeSelf(), c.nextShown);
    EXPECT_EQ(screen->nextWorldButtonObj->GetComponent<pf::Selectable>()->interactable(), c.nextInteractable);
    // Child i is level start + i + 1; levels outside the world have no button.
    EXPECT_EQ(Button(c.world * 6 + 1)->NumLevel, c.world * 6 + 1);
    // The buttons fill the whole world even past the catalogue: world 1 has buttons 7 to 12
    // although only 7 levels exist.
    EXPECT_EQ(Button(c.world * 6 + 6)->NumLevel, c.world * 6 + 6);
    EXPECT_EQ(Button(c.world * 6), nullptr);
    EXPECT_EQ(Button(c.world * 6 + 7), nullptr);
    // Takes the old screen away and runs a frame before the next row opens another.
    pf::Destroy(screen->Canvas->gameObject());
    runner.Step();
  }
}

// With next level 6, levels 1 to 5 have the played look and 6 the current one. A stored 9 shows as
// three stars and a negative count as none.
TEST_F(LevelScreenTest, ButtonsShowCurrentPlayedAndLockedWithTheEarnedStarsClamped) {
  ProgressSaves::NextLevel().Set(6);
  ProgressSaves::LastSelectedLevel().Set(5);
  struct Case {
    int level, stored;
    bool difficult;
    int shownStars;
  } cases[] = {{1, 0, false, 0}, {2, 1, false, 1}, {3, 2, true, 2}, {4, 3, false, 3}, {5, 9, false, 3}};
  for (const Case& c : cases) {
    LevelSaves::Stars(c.level).Set(c.stored);
    // Only level 3 has a difficult star, so its two stars must use the difficult sprite and the
    // other levels the normal one.
    if (c.difficult) LevelSaves::DifficultStars(c.level).Set(1);
  }
  // Written after the loop, so that the loop's 0 for level 1 does not replace it; the level must
  // still show no stars.
  pf::PlayerPrefs::SetInt("level_stars_1", -2);
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    LevelButton* b = Button(c.level);
    EXPECT_EQ(b->buttonImage->sprite, b->playedButtonSprite);
    EXPECT_FALSE(b->numLevelTextPink->gameObject()->activeSelf());
    EXPECT_TRUE(b->numLevelTextBlue->gameObject()->activeSelf());
    EXPECT_EQ(b->numLevelTextBlue->text, std::to_string(c.level));
    const pf::SpritePtr earned = c.difficult ? screen->difficultStarSprite : screen->normalModeStarSprite;
    const pf::Ref<pf::UIImage> stars[] = {b->star1, b->star2, b->star3};
    // Checks both sides: the first shownStars images carry the earned sprite and the rest must
    // not. With 2 shown, k = 0 and 1 match and k = 2 differs.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(stars[k]->sprite == earned, k < c.shownStars) << "star " << k + 1;
  }
  LevelButton* current = Button(6);
  EXPECT_EQ(current->buttonImage->sprite, current->currentButtonSprite);
  EXPECT_FALSE(current->numLevelTextBlue->gameObject()->activeSelf());
  // The current level shows no star at all, not even an empty one.
  EXPECT_FALSE(current->star1->gameObject()->activeSelf());
  EXPECT_EQ(LevelButton::ShownStars(-1), 0);
}

TEST_F(LevelScreenTest, ALevelBeyondTheNextIsLockedAndAbsentNextLevelCountsAsOne) {
  // FreshSave stored a 1, so the key is deleted to reach the default used when nothing is saved.
  pf::PlayerPrefs::DeleteKey("next_level");
  Open();
  EXPECT_EQ(Button(1)->buttonImage->sprite, Button(1)->currentButtonSprite);
  LevelButton* locked = Button(2);
  EXPECT_EQ(locked->buttonImage->sprite, locked->lockedButtonSprite);
  // A locked level shows neither of its number labels, and no star.
  EXPECT_FALSE(locked->numLevelTextBlue->gameObject()->activeSelf());
  EXPECT_FALSE(locked->numLevelTextPink->gameObject()->activeSelf());
  EXPECT_FALSE(locked->star3->gameObject()->activeSelf());
}

// A press on a level button: what opens, and what the press saves.
TEST_F(LevelScreenTest, APressHandsTheLevelOverOrSaysWhyNot) {
  // Each row opens a fresh map, presses one button and checks the popup in front and the saved
  // last selected level. Only a press that opens StartGamePopup may change that save. For the
  // other rows the lastSelected column is not read; the value from before the press is expected
  // instead.
  struct Case {
    const char* name;
    int next, pressed, lives;
    bool regions;
    std::string opened;
    int lastSelected;  // after the press
  } cases[] = {
      {"normal", 3, 2, 5, false, "StartGamePopup", 2},
      {"current", 3, 3, 5, false, "StartGamePopup", 3},
      {"locked", 3, 4, 5, false, "", 1},
      {"no lives", 3, 2, 0, false, "BuyLivesPopup", 1},
      {"map-locked", 4, 4, 5, true, "MapUnlockPopup", 1},
      {"past the catalogue", 8, 8, 5, false, "AlertPopup", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshSave();
    pf::Log::ClearCaptured();
    // Set before Open, as the remote flag reads this member whenever it is asked.
    regionsOn = c.regions;
    ProgressSaves::NextLevel().Set(c.next);
    // Level 8 has a button only in world 1, so that row starts from level 7; the others start from
    // level 1 in world 0.
    ProgressSaves::LastSelectedLevel().Set(c.pressed > 6 ? 7 : 1);
    pf::PlayerPrefs::SetInt("num_lives", c.lives);
    // The map's first popups wait until the hand-over is done.
    Open();
    screen->CloseAllPopups(true);
    runner.Step(2);
    // Read after opening and closing popups, so the comparison covers the press alone.
    const int before = ProgressSaves::LastSelectedLevel().Get();
    Button(c.pressed)->OnButtonPressed();
    runner.Step(2);
    EXPECT_EQ(FrontName(), c.opened);
    EXPECT_EQ(ProgressSaves::LastSelectedLevel().Get(), c.opened == "StartGamePopup" ? c.lastSelected : before);
    if (c.opened == "StartGamePopup") {
      EXPECT_EQ(dynamic_cast<StartGamePopup*>(Front())->numLevel, c.pressed);
    }
    if (c.opened == "AlertPopup") {
      EXPECT_EQ(dynamic_cast<AlertPopup*>(Front())->textLabel->text, Translations::Translate("LevelNotExistDescription"));
    }
    // A press on a closed map's first level goes to the lock of the map before: every level of
    // that map is passed, so its unlock popup opens.
    EXPECT_EQ(Logged("cannot start level because of lock"), std::string(c.name) == "map-locked");
    // With 3 levels a map, level 4 is the first of the second map, which is why this row meets the
    // lock. The component is checked as well as the template name.
    if (std::string(c.name) == "map-locked") {
      EXPECT_NE(Front()->gameObject()->GetComponent<PellmoraKit::MapUnlockPopup>(), nullptr);
    }
    pf::Destroy(screen->Canvas->gameObject());
    runner.Step();
  }
}

// Follows the whole hand-over in time: the avatar is placed on level 2, waits, walks to level 3,
// and only then does the start popup open and the thought appear.
TEST_F(LevelScreenTest, AfterAWinTheAvatarWalksToTheNextLevelAndItsStartPopupOpens) {
  ProgressSaves::LastSelectedLevel().Set(2);
  ProgressSaves::NextLevel().Set(3);
  pf::PlayerPrefs::SetInt("unlocked_next_level", 1);
  SceneSaves::PreviousScene().Set("GameScreen");
  // Opened without running a frame, so the indications below are in place before the screen's
  // first one.
  Open(false);
  // The entry for level 5 comes first on purpose of the check: the item must be picked by level
  // number, not by position.
  screen->levelAvatarIndications = {
      {5, [](pf::Transform* p) { return pf::CreateUIObject("Other", p->gameObject()); }},
      {3, [](pf::Transform* p) { return pf::CreateUIObject("Thought", p->gameObject()); }}};
  runner.Step(3);
  ASSERT_TRUE(screen->avatar);
  auto* look = screen->avatar->GetComponent<PellmoraKit::LevelAvatar>();
  EXPECT_FALSE(look->thinkStickerObj->activeSelf());
  EXPECT_FALSE(screen->isAvatarMoved);
  // The default of -1 tells a stored 0 from a missing key, so the flag must have been written
  // back, not deleted.
  EXPECT_EQ(pf::PlayerPrefs::GetInt("unlocked_next_level", -1), 0);
  EXPECT_NEAR(AvatarAt().x, SpotOf(2).x, 0.5f);
  EXPECT_NEAR(AvatarAt().y, SpotOf(2).y, 0.5f);
  // Still waiting half a second, then walking for 0.8 s.
  runner.StepSeconds(0.4);
  EXPECT_NEAR(AvatarAt().y, SpotOf(2).y, 0.5f);
  EXPECT_EQ(Front(), nullptr);
  // Makes 1.4 s in all with the 0.4 s before, just past the 0.5 s wait and the 0.8 s walk.
  runner.StepSeconds(1.0);
  EXPECT_TRUE(screen->isAvatarMoved);
  EXPECT_NEAR(AvatarAt().y, SpotOf(3).y, 0.5f);
  EXPECT_NEAR(AvatarAt().x, SpotOf(3).x, 2.f);  // it sways sideways a little
  EXPECT_EQ(screen->currentLevelIdx, 3);
  runner.Step(3);
  ASSERT_EQ(FrontName(), "StartGamePopup");
  EXPECT_EQ(dynamic_cast<StartGamePopup*>(Front())->numLevel, 3);
  // On the new level it thinks of that level's item.
  EXPECT_TRUE(look->thinkStickerObj->activeSelf());
  ASSERT_EQ(look->thinkItemHolderObj->transform().childCount(), 1);
  EXPECT_EQ(look->thinkItemHolderObj->transform().GetChild(0)->gameObject()->Name(), "Thought");
  // Standing, it sways a little sideways only.
  EXPECT_TRUE(look->floating);
  // Tracks the range of x over 240 frames while y must hold still; the range has to lie between 3
  // and 30 units, so the sway is real but small.
  float least = AvatarAt().x, most = least;
  for (int i = 0; i < 240; ++i) {
    runner.Step();
    least = std::min(least, AvatarAt().x);
    most = std::max(most, AvatarAt().x);
    EXPECT_NEAR(AvatarAt().y, SpotOf(3).y, 0.01f);
  }
  EXPECT_GT(most - least, 3);
  EXPECT_LT(most - least, 30);
}

// Level 4 opens the second map, whose lock is closed while regions are on. The avatar therefore
// stays at level 3, counts as moved, and no popup opens.
TEST_F(LevelScreenTest, TheAvatarStandsBeforeAClosedLockAndNothingIsHandedOver) {
  regionsOn = true;
  ProgressSaves::LastSelectedLevel().Set(3);
  ProgressSaves::NextLevel().Set(4);
  SceneSaves::PreviousScene().Set("GameScreen");
  Open();
  runner.Step(5);
  EXPECT_TRUE(screen->isAvatarMoved);
  EXPECT_EQ(screen->currentLevelIdx, 3);
  EXPECT_NEAR(AvatarAt().y, SpotOf(3).y, 0.5f);
  EXPECT_EQ(Front(), nullptr);
  EXPECT_TRUE(Logged("cannot start level because of lock"));
}

// Level 7 belongs to the next world, but the last selected level 6 keeps world 0 on show. No
// button is found for 7, so the avatar stays on 6 and no start popup opens.
TEST_F(LevelScreenTest, AWinOnAWorldsLastLevelLeavesTheAvatarOnItsLastButton) {
  ProgressSaves::LastSelectedLevel().Set(6);
  ProgressSaves::NextLevel().Set(7);
  pf::PlayerPrefs::SetInt("unlocked_next_level", 1);
  SceneSaves::PreviousScene().Set("GameScreen");
  Open();
  // Longer than the wait and the walk together (1.3 s), so a late move or popup would be caught.
  runner.StepSeconds(2);
  EXPECT_EQ(screen->worldIdx, 0);
  EXPECT_TRUE(Logged("cannot find current button by nextLevel : 7"));
  EXPECT_NEAR(AvatarAt().y, SpotOf(6).y, 0.5f);
  EXPECT_EQ(Front(), nullptr);
}

TEST_F(LevelScreenTest, OpeningTheMapScrollsToTheCurrentLevelAndTheKeysScrollIt) {
  ProgressSaves::LastSelectedLevel().Set(5);
  ProgressSaves::NextLevel().Set(6);
  Open();
  screen->CloseAllPopups(true);
  runner.Step(3);
  pf::RectTransform* content = screen->scrollView.Get();
  // Kept as the base for the key checks: DownArrow must raise this value and UpArrow lower it
  // again.
  const float y = content->anchoredPosition().y;
  EXPECT_LT(y, 0);  // moved on toward the higher levels
  EXPECT_TRUE(screen->scrollRect->vertical);
  runner.engine().MakeCurrent();
  pf::Input::InjectKeyDown(pf::KeyCode::DownArrow);
  runner.Step(5);
  pf::Input::InjectKeyUp(pf::KeyCode::DownArrow);
  runner.Step();
  EXPECT_GT(content->anchoredPosition().y, y);
  const float down = content->anchoredPosition().y;
  pf::Input::InjectKeyDown(pf::KeyCode::UpArrow);
  // Held for 400 frames to push against the upper end of the map as well.
  runner.Step(400);
  pf::Input::InjectKeyUp(pf::KeyCode::UpArrow);
  runner.Step();
  EXPECT_LT(content->anchoredPosition().y, down);
  // Never past the top of the world.
  EXPECT_GE(content->anchoredPosition().y, 1920.f - content->rect().height - 0.5f);
}

// Both ways save the target as the last selected level. Level 5 lies in the open world 0, so no
// world change is marked; ToNextWorld picks level 7, the first of world 1, and sets
// JUST_CHANGE_WORLD.
TEST_F(LevelScreenTest, JumpingWithinTheWorldScrollsAndToAnotherWorldReloadsTheScene) {
  ProgressSaves::LastSelectedLevel().Set(1);
  ProgressSaves::NextLevel().Set(7);
  Open();
  screen->JumpToLevel(5);
  EXPECT_EQ(ProgressSaves::LastSelectedLevel().Get(), 5);
  EXPECT_FALSE(Values::IsTriggered(Values::JUST_CHANGE_WORLD));
  screen->ToNextWorld();
  EXPECT_EQ(ProgressSaves::LastSelectedLevel().Get(), 7);
  EXPECT_TRUE(Values::IsTriggered(Values::JUST_CHANGE_WORLD));
}

}  // namespace
}  // namespace level_map_test
