#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/popups/popup_saves.h"

// The level popups' stored names and defaults are the on-device format of every player's
// progress: a failure here means a rename to undo.

namespace {

TEST(LevelPopupSavesTest, EveryValueIsStoredUnderItsGoldenTextAndDefault) {
  struct Case {
    std::string key, golden;
    int fallback;
  };
  const std::vector<Case> cases = {
      {LevelPopupSaves::Stars(4).key(), "level_stars_4", LevelPopupSaves::Stars(4).fallback()},
      {LevelPopupSaves::DifficultStars(4).key(), "difficult_level_stars_4",
       LevelPopupSaves::DifficultStars(4).fallback()},
      {LevelPopupSaves::FirstPassRewardClaimed(4).key(), "level_first_pass_4",
       LevelPopupSaves::FirstPassRewardClaimed(4).fallback()},
      {LevelPopupSaves::DiamondContinues(4).key(), "diamond_continue_level_4",
       LevelPopupSaves::DiamondContinues(4).fallback()},
      {LevelPopupSaves::FreeContinuesToday().key(), "mid_subscription_free_continue_level",
       LevelPopupSaves::FreeContinuesToday().fallback()},
      {LevelPopupSaves::EliteMode().key(), "is_elite_mode", LevelPopupSaves::EliteMode().fallback()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.key, c.golden);
    EXPECT_EQ(c.fallback, 0) << c.golden;
  }
  // The switches are on until the player turns them off.
  EXPECT_EQ(LevelPopupSaves::MusicOn().key(), "music_enabled");
  EXPECT_EQ(LevelPopupSaves::SoundOn().key(), "sound_enabled");
  EXPECT_TRUE(LevelPopupSaves::MusicOn().fallback());
  EXPECT_TRUE(LevelPopupSaves::SoundOn().fallback());
}

}  // namespace
