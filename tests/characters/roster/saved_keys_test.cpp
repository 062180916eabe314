#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/character_saves.h"
#include "characters/roster/skin_system.h"
#include "platform/storage/prefs.h"

// The characters' stored names and defaults are the on-device format of every player's roster: a
// failure here means a rename to undo.

namespace {

struct Case {
  std::string key, golden;
  int fallback, goldenFallback;
};

TEST(CharacterSavedKeysTest, EveryValueIsStoredUnderItsGoldenTextAndDefault) {
  const std::vector<Case> cases = {
      {CharacterSaves::Owned("Fox").key(), "HasFox", CharacterSaves::Owned("Fox").fallback(), 0},
      {CharacterSaves::Level("Fox").key(), "FoxLevel", CharacterSaves::Level("Fox").fallback(), 1},
      {CharacterSaves::LevelProgress("Fox").key(), "FoxLevelProgress", CharacterSaves::LevelProgress("Fox").fallback(),
       0},
      {CharacterSaves::SkillLevel("Fox", 2).key(), "FoxSkillIdx2", CharacterSaves::SkillLevel("Fox", 2).fallback(), 1},
      {CharacterSaves::SkinOwned("Crown").key(), "has_skin_Crown", CharacterSaves::SkinOwned("Crown").fallback(), 0},
      {CharacterSaves::StartGameDefaultGiven().key(), "__start_game_default__",
       CharacterSaves::StartGameDefaultGiven().fallback(), 0},
      {ProfileSaves::Statistic("passed_level_num").key(), "passed_level_num",
       ProfileSaves::Statistic("passed_level_num").fallback(), 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.key, c.golden);
    EXPECT_EQ(c.fallback, c.goldenFallback) << c.golden;
  }
  EXPECT_EQ(ProfileSaves::TitleSlot(1).key(), "title_name_1");
  EXPECT_EQ(SkinSystem::WearingSkin("Fox", SkinSystem::SkinType::HeadWear).key(), "Fox_head_wear");
}

// Ownership counts from 1 up, as the economy grants it; a flag at 0 or below is not owned.
TEST(CharacterSavedKeysTest, AnOwnershipFlagCountsOnceAboveZero) {
  pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  for (int stored : {-1, 0, 1, 2}) {
    pf::PlayerPrefs::SetInt("HasFox", stored);
    pf::PlayerPrefs::SetInt("has_skin_Crown", stored);
    EXPECT_EQ(CharacterSaves::Owns("Fox"), stored > 0) << stored;
    EXPECT_EQ(CharacterSaves::OwnsSkin("Crown"), stored > 0) << stored;
  }
}

}  // namespace
