/*
 * Checks how player values are kept in PlayerPrefs and read back through Values: nicknames, flags,
 * counters, win counts, dates and character levels. The fixture gives each test a new store, after
 * which a test either writes raw keys and reads through Values or does the reverse. Both
 * directions matter, because the key names and their suffixes are what ties saved data to the
 * code. Several checks pin the answer for a key that was not stored.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/player_id.h"
#include "foundation/values.h"
#include "platform/core/log.h"
#include "platform/storage/prefs.h"

namespace {

using pf::PlayerPrefs;

class ValuesTest : public ::testing::Test {
 protected:
  // The store and the captured log are reached through static calls, so they are replaced and
  // cleared here to keep one test's keys and messages out of the next.
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  }
};

// One set of stored values and the text they must give, in the form
// nickname_avatar_titles@personal@P. The last two parts appear only when they apply.
struct NickWriteCase {
  const char* label;
  const char* nick;    // nullptr: not stored
  const char* avatar;  // nullptr: not stored
  // Entry i is stored under "title_name_" + i. An empty slot adds no text and no extra "_".
  std::vector<std::string> titleSlots;
  // -1 is stored but writes no "@" part, while 0 is a real index and gives "@0".
  int personal;  // -2: not stored
  bool subscriber;
  const char* expected;
};

// With nothing stored, the player id stands in for the nickname and "Fox" for the avatar. A
// nickname stored as empty text counts as stored, so it does not fall back to the id.
TEST_F(ValuesTest, FullNickNameWriter) {
  const NickWriteCase cases[] = {
      {"full example", "Mika", "Cat", {"Hero", "Star", ""}, 4, true, "Mika_Cat_Hero_Star@4@P"},
      {"defaults", nullptr, nullptr, {}, -2, false, "12345_Fox"},
      {"personal title 0", "Mika", "Cat", {}, 0, false, "Mika_Cat@0"},
      {"empty slots skipped", "Mika", "Cat", {"", "", "Star"}, -1, false, "Mika_Cat_Star"},
      {"subscriber only", "Mika", "Cat", {}, -2, true, "Mika_Cat@P"},
      {"stored empty nickname stays empty", "", "Cat", {}, -2, false, "_Cat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Cases store different keys, so those of the case before have to go first.
    PlayerPrefs::DeleteAll();
    PlayerId::Set("12345");
    if (c.nick) PlayerPrefs::SetString("nick_name", c.nick);
    if (c.avatar) PlayerPrefs::SetString("avatar_name", c.avatar);
    for (size_t i = 0; i < c.titleSlots.size(); ++i)
      PlayerPrefs::SetString("title_name_" + std::to_string(i), c.titleSlots[i]);
    if (c.personal != -2) PlayerPrefs::SetInt("personal_title_name", c.personal);
    if (c.subscriber) PlayerPrefs::SetInt("is_mid_subscription", 1);
    EXPECT_EQ(Values::GetFullNickName(), c.expected);
  }
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "get full nickname : _Cat"));
}

// The first "_" part is the nickname, the second the avatar, the rest titles. After "@" comes
// either a whole number without a sign or "P". A missing avatar reads as "Fox" and a missing or
// unusable index as -1. Reading does not always undo writing, because a "_" inside a name is taken
// as a separator.
TEST_F(ValuesTest, FullNickNameReader) {
  using N = Values::NickName;
  struct Case {
    const char* text;
    N expected;
  };
  const Case cases[] = {
      {"Mika_Cat_Hero_Star@4@P", N{"Mika", "Cat", {"Hero", "Star"}, 4, true}},
      {"Mika", N{"Mika", "Fox", {}, -1, false}},
      {"Mika_Cat@P", N{"Mika", "Cat", {}, -1, true}},
      {"Mika_Cat@0", N{"Mika", "Cat", {}, 0, false}},
      {"Mi_ka_Cat", N{"Mi", "ka", {"Cat"}, -1, false}},           // "_" in a nickname splits it
      {"Mika_Cat_Big_Hero", N{"Mika", "Cat", {"Big", "Hero"}, -1, false}},  // and in a title
      {"Mika_Cat@3@7", N{"Mika", "Cat", {}, 7, false}},           // a later index wins
      {"A@99999999999", N{"A", "Fox", {}, -1, false}},            // does not fit: no index
      {"A@-5", N{"A", "Fox", {}, -1, false}},
      {"A@+5", N{"A", "Fox", {}, -1, false}},
      {"A@@P", N{"A", "Fox", {}, -1, true}},
      {"", N{"", "Fox", {}, -1, false}},
      {"@P", N{"", "Fox", {}, -1, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Values::ParseNickName(c.text), c.expected);
  }
}

TEST_F(ValuesTest, FlagsAndCountersOnAnEmptyStore) {
  EXPECT_FALSE(Values::IsTriggered("no_ad"));
  Values::SetTriggered("no_ad", 1);
  EXPECT_TRUE(Values::IsTriggered("no_ad"));
  Values::SetTriggered("no_ad", 0);
  EXPECT_FALSE(Values::IsTriggered("no_ad"));
  // A negative number does not count as set, so the test for a flag is not simply "other than 0".
  PlayerPrefs::SetInt("odd_flag", -3);
  EXPECT_FALSE(Values::IsTriggered("odd_flag"));

  EXPECT_EQ(Values::IncreaseEntry("gameplay"), 1);
  EXPECT_EQ(Values::IncreaseEntry("gameplay", 4), 5);
  EXPECT_EQ(PlayerPrefs::GetInt("gameplay"), 5);
  // A missing counter starts from 0. Reading it back with the default 99 shows that -1 was really
  // written.
  Values::DecreaseEntryName("missing_counter");
  EXPECT_EQ(PlayerPrefs::GetInt("missing_counter", 99), -1);

  // Win counters live under name + "Win".
  EXPECT_EQ(Values::IncreaseWinInPackage("PassLevelDaily"), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("PassLevelDailyWin"), 1);
  EXPECT_EQ(Values::IncreaseWinInPackage(Values::PIGGY_BANK_LEVEL_PROGRESS, 3), 3);
  EXPECT_EQ(PlayerPrefs::GetInt("piggy_bank_level_progressWin"), 3);
  // Update keeps the highest value seen: 5, then 5 again, then 2 still gives 5. Increase, by
  // contrast, adds.
  EXPECT_EQ(Values::UpdateWinInPackage("Challenge", 5), 5);
  EXPECT_EQ(Values::UpdateWinInPackage("Challenge", 5), 5);
  EXPECT_EQ(Values::UpdateWinInPackage("Challenge", 2), 5);
  EXPECT_EQ(Values::GetWinInPackage("Challenge"), 5);
  Values::ResetWinInPackage("Challenge");
  // Reset writes 0 and keeps the key, unlike the date entries, whose key is removed when cleared.
  EXPECT_TRUE(PlayerPrefs::HasKey("ChallengeWin"));
  EXPECT_EQ(Values::GetWinInPackage("Challenge"), 0);

  // The daily pass counter is the stored name conditions compare as "PassLevelDaily".
  const auto& display = Values::ConditionDisplayNames();
  const auto& stored = Values::ConditionEntryNames();
  // The two lists are matched by index, so the loop below may run only if their lengths agree.
  ASSERT_EQ(display.size(), stored.size());
  for (size_t i = 0; i < display.size(); ++i) {
    if (display[i] == "PassLevelDaily") {
      EXPECT_EQ(stored[i], "PassLevelDailyWin");
    }
  }
}

TEST_F(ValuesTest, DateEntriesLiveUnderTheirSuffix) {
  EXPECT_FALSE(Values::HasPrevDateString(Values::PIGGY_BANK_START_DATE_STR));
  EXPECT_EQ(Values::GetPrevDateTimeString(Values::PIGGY_BANK_START_DATE_STR), "");
  Values::SetPrevDateTimeString(Values::PIGGY_BANK_START_DATE_STR, "2026-01-02 13:04:05");
  EXPECT_EQ(PlayerPrefs::GetString("piggy_bank_start_date_str_prev_date_time"), "2026-01-02 13:04:05");
  EXPECT_TRUE(Values::HasPrevDateString(Values::PIGGY_BANK_START_DATE_STR));
  Values::ClearPrevDateTimeString(Values::PIGGY_BANK_START_DATE_STR);
  EXPECT_FALSE(PlayerPrefs::HasKey("piggy_bank_start_date_str_prev_date_time"));
}

TEST_F(ValuesTest, OneShotActionSeesTheFlagClearAndRunsOnce) {
  int runs = 0;
  // Starts as true so that false at the end proves the action ran and found the flag clear.
  bool seenSet = true;
  auto action = [&] {
    ++runs;
    seenSet = Values::IsTriggered("FinishStoryIntro");
  };
  Values::TriggerActionIfAbsence("FinishStoryIntro", action);
  Values::TriggerActionIfAbsence("FinishStoryIntro", action);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(seenSet);
  // With no action to run the flag is still set, so an action passed later under this name would
  // not run.
  Values::TriggerActionIfAbsence("empty_action", nullptr);
  EXPECT_TRUE(Values::IsTriggered("empty_action"));
}

TEST_F(ValuesTest, PlayerAccessorsAndRules) {
  EXPECT_FALSE(Values::HasEliteMode());
  // 70 is the last level without elite mode; 71 is the first with it.
  PlayerPrefs::SetInt("next_level", 70);
  EXPECT_FALSE(Values::HasEliteMode());
  PlayerPrefs::SetInt("next_level", 71);
  EXPECT_TRUE(Values::HasEliteMode());

  EXPECT_EQ(Values::MAIL_NUMBER_LIMIT(), 100);
  Values::IsReleaseVersion = false;
  EXPECT_EQ(Values::MAIL_NUMBER_LIMIT(), 5);

  // Character and skill levels start at 1 when nothing is stored, but progress starts at 0.
  EXPECT_EQ(Values::GetCharacterLevel("Fox"), 1);
  EXPECT_EQ(Values::GetSkillLevelOfCharacter("Fox", 0), 1);
  EXPECT_EQ(Values::GetCharacterLevelProgress("Fox"), 0);
  // The key is the character's name, "SkillIdx" and the skill's index, so index 1 of "Fox" is
  // "FoxSkillIdx1".
  Values::SetSkillLevelOfCharacter("Fox", 1, 4);
  EXPECT_EQ(PlayerPrefs::GetInt("FoxSkillIdx1"), 4);
  Values::SetHasCharacter("Fox");
  EXPECT_TRUE(PlayerPrefs::GetInt("HasFox") == 1 && Values::HasCharacter("Fox"));

  // First pass: the flag of the level being played.
  PlayerPrefs::SetInt("last_selected_level", 12);
  // The flag's key is built from the last selected level, here "level_first_pass_12", and a
  // missing flag means the level has not been passed.
  EXPECT_TRUE(Values::IsFirstPass());
  PlayerPrefs::SetInt("level_first_pass_12", 1);
  EXPECT_FALSE(Values::IsFirstPass());

  // Free continues: subscribers only, below the daily limit.
  EXPECT_FALSE(Values::HasDailyFreeContinueChances());
  PlayerPrefs::SetInt("is_mid_subscription", 1);
  EXPECT_TRUE(Values::HasDailyFreeContinueChances());
  // The stored number counts the continues already used; at 3 none are left.
  PlayerPrefs::SetInt("mid_subscription_free_continue_level", 3);
  EXPECT_FALSE(Values::HasDailyFreeContinueChances());
}

}  // namespace
