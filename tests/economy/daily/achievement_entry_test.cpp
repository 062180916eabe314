/*
 * Checks how a goal is read from JSON, judged against its counter, generated from a category and
 * linked to a screen, and how the daily quests are picked from a catalogue. JSON text goes through
 * Entry::FromJson for one goal or AchievementSystem::FromJson for a list, and both give an empty
 * result when a record is refused. Progress comes from counters in PlayerPrefs, whose store the
 * fixture replaces before each test. Character levels and the map are reached through hooks in
 * DailyLinks, which the tests fill with lambdas. A last test, outside the fixture, pins the names
 * under which the daily values are saved.
 */
#include <gtest/gtest.h>

#include "economy/daily/achievement_view.h"
#include "economy/daily/daily_links.h"
#include "economy/daily/daily_saves.h"
#include "foundation/values.h"
#include "platform/core/log.h"
#include "platform/storage/prefs.h"

using pf::PlayerPrefs;
using Entry = AchievementView::AchievementEntry;
using Category = AchievementView::AchievementCategory;

namespace {

class AchievementEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  }
};

TEST_F(AchievementEntryTest, ReadsACatalogueRecordByNamesOrNumbersAndWritesItBack) {
  auto entry = Entry::FromJson(pf::Json::parse(R"({
      "achievementName": "PopBubbles", "achievementDescription": "PopBubblesDescription",
      "achievementSprite": "UI/Star", "packageName": "destroyed_bubble_num", "threshold": 300,
      "entityType": "Gem", "level": 2, "itemId": 0, "rewardAmount": 5, "proficiencyNum": 1,
      "link": "CharacterView", "linkArgs": "Popup,Detailed"})"));
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->threshold, 300);
  EXPECT_EQ(entry->entityType, EntityType::Gem);
  EXPECT_EQ(entry->link, LevelScreenLink::CharacterView);
  // The entry goes out to text and back before it is compared, so a member that ToJson left out or
  // wrote in a form FromJson refuses would show up here.
  EXPECT_EQ(Entry::FromJson(pf::Json::parse(entry->ToJson().dump())), entry);

  // Numbers stand for the kinds; missing members keep the defaults (the link to the map's tab).
  auto plain = Entry::FromJson(pf::Json::parse(R"({"achievementName": "Q", "entityType": 3, "link": 6})"));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->entityType, EntityType::Item);
  EXPECT_EQ(plain->link, LevelScreenLink::Shop);
  EXPECT_EQ(Entry::FromJson(pf::Json::parse(R"({"achievementName": "Q"})"))->link, LevelScreenLink::LevelScreenTab);
}

TEST_F(AchievementEntryTest, RefusesRecordsThatWouldGrantOrCountTheWrongThing) {
  // Each record breaks one rule: an unknown kind by name or by number, text or a fraction where a
  // whole number belongs, a negative reward, a link number out of range, a name that is not text,
  // no name, and no object at all.
  const char* bad[] = {
      R"({"achievementName": "Q", "entityType": "Ruby"})",
      R"({"achievementName": "Q", "entityType": 9})",
      R"({"achievementName": "Q", "threshold": "ten"})",
      R"({"achievementName": "Q", "rewardAmount": 2.5})",
      R"({"achievementName": "Q", "rewardAmount": -5})",
      R"({"achievementName": "Q", "link": 11})",
      R"({"achievementName": 4})",
      R"({"threshold": 4})",
      R"([1, 2])",
  };
  for (const char* text : bad) EXPECT_FALSE(Entry::FromJson(pf::Json::parse(text))) << text;
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "goal \"Q\""));

  auto system = AchievementSystem::FromJson(
      pf::Json::parse(R"({"requirements": [{"achievementName": "A"}, {"achievementName": "B", "level": "x"}]})"),
      "Quests");
  // One bad goal refuses the whole list instead of being skipped. The position in the message
  // counts from 0, so B, the second goal, is goal 1.
  EXPECT_FALSE(system);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "Quests: goal 1 unreadable"));
}

TEST_F(AchievementEntryTest, CompletionComparesTheCounterWithTheThreshold) {
  Entry entry;
  entry.achievementName = "Q";
  entry.packageName = "PassLevelDaily";
  entry.threshold = 3;
  // Two counters go by the same name: the plain saved number, set to 1 here, and the win counter,
  // raised to 3 on the next line. Progress(false) reads the first and Progress(true) the second.
  PlayerPrefs::SetInt("PassLevelDaily", 1);
  Values::IncreaseWinInPackage("PassLevelDaily", 3);
  EXPECT_EQ(entry.Progress(false), 1);
  EXPECT_EQ(entry.Progress(true), 3);
  // With an empty reader the win counter's 3 is not used, so the goal stays open; the reader on
  // the next line supplies it and 3 meets the threshold of 3.
  EXPECT_FALSE(entry.IsCompleted(AchievementView::CounterReader{}));
  EXPECT_TRUE(entry.IsCompleted([](const std::string& name) { return Values::GetWinInPackage(name); }));

  // Levelling a character counts as done while nobody can level up; no other goal does.
  DailyLinks::Get().hasAllCharactersMaxLevel = [] { return true; };
  // This overload takes the count itself. The hook already reports that nobody can level up, but
  // the goal still counts PassLevelDaily, so 0 of 3 is not enough.
  EXPECT_FALSE(entry.IsCompleted(0));
  entry.packageName = Entry::kLevelUpCharacterDaily;
  EXPECT_TRUE(entry.IsCompleted(0));
  DailyLinks::Get().hasAllCharactersMaxLevel = [] { return false; };
  // Once somebody can level up again the count decides, and 2 is below 3.
  EXPECT_FALSE(entry.IsCompleted(2));
}

TEST_F(AchievementEntryTest, LevelledEntriesFollowTheirCategory) {
  Category series{"Popper", "UI/Star", "PopperDescription", "destroyed_bubble_num", 10, 0, false, 0};
  // Thresholds climb by turns of five and two: 1, 5, 10, 50, 100, 500, 1000.
  const int fromOne[] = {1, 5, 10, 50};
  for (int level = 1; level <= 4; ++level) EXPECT_EQ(series.GetThresholdNum(level), fromOne[level - 1]) << level;
  series.basePowerForThreshold = 3;
  // A base power of 3 starts three places further along the same row, so level 1 asks for its
  // fourth number, 50, and level 3 for its sixth, 500.
  const int fromFifty[] = {50, 100, 500, 1000};
  for (int level = 1; level <= 4; ++level) EXPECT_EQ(series.GetThresholdNum(level), fromFifty[level - 1]) << level;
  // This category is evenly spaced instead: the threshold is the level times 25, giving 25, 50, 75
  // and 100.
  Category spaced{"Winner", "", "", "passed_level_num", 10, 0, true, 25};
  for (int level = 1; level <= 4; ++level) EXPECT_EQ(spaced.GetThresholdNum(level), 25 * level);

  // Level 3 of the category with base power 3: the name gets the suffix #3, the reward is 3 times
  // the category's 10 coins, and the proficiency equals the level.
  Entry third = series.ProduceAchievementEntry(3);
  EXPECT_EQ(third.achievementName, "Popper#3");
  EXPECT_EQ(third.packageName, "destroyed_bubble_num");
  EXPECT_EQ(third.threshold, 500);
  EXPECT_EQ(third.rewardAmount, 30);
  EXPECT_EQ(third.proficiencyNum, 3);
  EXPECT_EQ(third.entityType, EntityType::Coin);
  EXPECT_EQ(third.GetLocalizedName(), "Popper III");  // untranslated token: the token itself

  // Zero and negative numbers have no Roman form and give an empty text. 1994 needs three
  // subtractive pairs in a row: M, CM, XC, IV.
  const std::pair<int, const char*> romans[] = {{0, ""}, {-3, ""}, {4, "IV"}, {14, "XIV"}, {1994, "MCMXCIV"}};
  for (auto [n, text] : romans) EXPECT_EQ(Entry::ToRoman(n), text) << n;
}

TEST_F(AchievementEntryTest, LinkArgumentsAndTheJump) {
  // Groups are split at semicolons and must hold exactly a key and a value. "Broken" has one part
  // and the PlayStory group three, so both are dropped without spoiling the rest; Popup comes
  // twice and the later value, Skin, wins.
  auto args = Entry::ParseLinkArgs("Popup,Detailed;Broken;PlayStory,Intro,extra;Popup,Skin");
  ASSERT_TRUE(args);
  EXPECT_EQ(*args, (LevelScreenLinkArgs{{"Popup", "Skin"}}));
  EXPECT_EQ(*Entry::ParseLinkArgs("Popup,Detailed;Broken"), (LevelScreenLinkArgs{{"Popup", "Detailed"}}));
  EXPECT_FALSE(Entry::ParseLinkArgs(""));

  Entry entry;
  entry.link = LevelScreenLink::Gacha;
  entry.OpenJumpLink();  // no level map: nothing happens
  std::optional<LevelScreenLink> opened;
  // Starts out holding a value, so that finding it empty at the end proves the hook was handed no
  // arguments, and not merely that nothing was written.
  std::optional<LevelScreenLinkArgs> given = LevelScreenLinkArgs{};
  DailyLinks::Get().openLevelScreenLink = [&](LevelScreenLink link, const std::optional<LevelScreenLinkArgs>& a) {
    opened = link;
    given = a;
  };
  entry.OpenJumpLink();
  EXPECT_EQ(opened, LevelScreenLink::Gacha);
  EXPECT_FALSE(given);
}

TEST_F(AchievementEntryTest, DailyQuestsAreThoseBelowTheNextLevel) {
  auto system = AchievementSystem::FromJson(pf::Json::parse(R"({"requirements": [
      {"achievementName": "A", "level": 0}, {"achievementName": "B", "level": 4},
      {"achievementName": "C", "level": 5}, {"achievementName": "D", "level": 2}]})"),
                                            "Quests");
  ASSERT_TRUE(system);
  // Asks the system afresh at each call, so the same catalogue can be checked before and after the
  // saved level changes.
  auto names = [&] {
    std::vector<std::string> out;
    for (const auto& q : system->GetDailyQuests()) out.push_back(q.achievementName);
    return out;
  };
  EXPECT_TRUE(names().empty());  // nothing saved: no quest yet
  PlayerPrefs::SetInt(Values::NEXT_LEVEL, 5);
  // The comparison is strict: with 5 as the next level, the goals of levels 0, 4 and 2 are offered
  // and C at level 5 is not. The catalogue's order is kept.
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "D"}));
}

// The stored names of the daily values are the on-device format of every player's progress.
TEST(DailyKeysTest, TheDailyValuesAreStoredUnderTheirGoldenNames) {
  // The right-hand names are written out as literals on purpose: a renamed key would still
  // compile, but values saved under the old name would no longer be found. A goal counter is
  // stored under its own name, without a prefix.
  const std::vector<std::pair<std::string, std::string>> names = {
      {DailySaves::ContinuousLoginDays().key(), "ContinuousLoginDayNum"},
      {DailySaves::DailyRewardCount().key(), "daily_reward_count"},
      {DailySaves::Proficiency().key(), "proficiency"},
      {DailySaves::GoalCounter("destroyed_bubble_num").key(), "destroyed_bubble_num"},
  };
  for (const auto& [actual, golden] : names) EXPECT_EQ(actual, golden);
}

}  // namespace
