// Experience curve and maximum levels, and the registry's release schedule.
#include <gtest/gtest.h>

#include "characters/character_saves.h"
#include "characters/roster/character_registry.h"
#include "characters/roster/experience_system.h"
#include "foundation/values.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/storage/prefs.h"

using PellmoraKit::CharacterData;
using PellmoraKit::Rarity;

namespace {

// The terms are a times the level squared, b times the level, and c. At level 3 with 0.5, 0 and
// 0.9 that is 4.5 plus 0.9, or 5.4. The floor comes first and only then the cut to a multiple of
// the rounding.
TEST(ExperienceSystemTest, CurveIsFlooredThenCutToTheRounding) {
  struct Case {
    float a, b, c;
    int rounding, level, expected;
  } cases[] = {
      {0, 25, 0, 10, 1, 20},        // 25 cut to 20
      {0, 25, 0, 10, 2, 50},
      {0.5f, 0, 0.9f, 1, 3, 5},     // 5.4 floored to 5
      {0, 0, -15, 10, 1, -10},      // the cut goes toward zero
      {0, 0, -15.5f, 1, 1, -16},    // the floor toward minus infinity
      {1e30f, 0, 0, 1, 50, INT32_MAX},  // a runaway curve is clamped, not overflowed
  };
  // The last case matters beyond its number: turning a float too large for an int into one is
  // undefined in C++, so the curve has to be limited before the conversion.
  for (const auto& c : cases) {
    ExperienceSystem system;
    system.quadraticTerm = c.a;
    system.linearTerm = c.b;
    system.constantTerm = c.c;
    system.rounding = c.rounding;
    EXPECT_EQ(system.GetLevelUpExperience(Rarity::SuperRare, c.level), c.expected) << c.a << " " << c.b << " " << c.c;
  }
}

TEST(ExperienceSystemTest, MaximumLevelPerRarity) {
  EXPECT_EQ(ExperienceSystem::GetLevelThreshold(Rarity::Normal), 30);
  EXPECT_EQ(ExperienceSystem::GetLevelThreshold(Rarity::Rare), 40);
  EXPECT_EQ(ExperienceSystem::GetLevelThreshold(Rarity::SuperRare), 50);
  // A rarity outside the enum gets the Normal maximum, so an unknown value still has a limit.
  EXPECT_EQ(ExperienceSystem::GetLevelThreshold(static_cast<Rarity>(9)), 30);
}

// A rounding must be a whole number of at least 1, since there is no cutting to a multiple of 0.
// Terms of the wrong type and a document that is not an object are refused as well.
TEST(ExperienceSystemTest, LoadRefusesARoundingBelowOne) {
  struct Case {
    const char* json;
    bool accepted;
  } cases[] = {
      {R"({"quadraticTerm": 1, "linearTerm": 2, "constantTerm": 3, "rounding": 1})", true},
      {R"({"rounding": 0})", false},
      {R"({"rounding": -5})", false},
      {R"({"rounding": 2.5})", false},
      {R"({"linearTerm": "fast"})", false},
      {R"([1, 2])", false},
  };
  for (const auto& c : cases) {
    std::string error;
    auto system = ExperienceSystem::FromJson(pf::Json::parse(c.json), error);
    EXPECT_EQ(system.has_value(), c.accepted) << c.json;
    // The error text is filled exactly when loading fails, so callers may rely on either sign.
    EXPECT_EQ(error.empty(), c.accepted) << c.json << ": " << error;
  }
  std::string error;
  ExperienceSystem::FromJson(pf::Json::parse(R"({"rounding": 0})"), error);
  // The message has to name the refused value, so that whoever edits the data can find it.
  EXPECT_NE(error.find("rounding 0 is below 1"), std::string::npos) << error;
}

// Uses a registry of its own rather than the shared instance, so schedules and clocks set here do
// not reach other tests.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    // The clock is read anew at every call, so a test moves time just by changing the field.
    registry.now = [this] { return clock; };
  }
  // Goes through the registry's own reading, so its checks on entries apply to the test data too.
  void Schedule(const char* json) { registry.ReadSchedule(pf::Json::parse(json)); }
  // Keeps the order of the list, which the filter test depends on.
  static std::vector<std::string> Names(const std::vector<CharacterDataPtr>& datas) {
    std::vector<std::string> names;
    for (const auto& d : datas) names.push_back(d->characterName);
    return names;
  }
  CharacterRegistry registry;
  // Noon on 1 March 2027. The schedules below are placed around this moment.
  pf::DateTime clock{2027, 3, 1, 12, 0, 0, 0};
};

// The release lies one second after the clock, which makes Lion the only character not yet out.
TEST_F(RegistryTest, AFutureCharacterIsHiddenFromTheReleasedListButStillFound) {
  Schedule(R"({"characterReleaseInfos": [{"characterName": "Lion", "releaseDate": "03/01/2027 12:00:01 PM"}]})");
  auto released = Names(registry.GetReleasedCharacterDatas());
  EXPECT_EQ(std::count(released.begin(), released.end(), "Lion"), 0);
  // Just one is missing from the full list: characters without an entry in the schedule count as
  // released.
  EXPECT_EQ(released.size(), pf::Resources::List("Characters").size() - 1);
  // Looking up by name ignores the schedule, while an unknown name gives null.
  ASSERT_NE(registry.GetCharacterData("Lion"), nullptr);
  EXPECT_EQ(registry.GetCharacterData("Nobody"), nullptr);

  clock.second = 1;  // the release instant itself counts
  released = Names(registry.GetReleasedCharacterDatas());
  EXPECT_EQ(std::count(released.begin(), released.end(), "Lion"), 1);
}

TEST_F(RegistryTest, FilterKeepsTheGivenOrder) {
  Schedule(R"({"characterReleaseInfos": [{"characterName": "Fox", "releaseDate": "01/01/2030 12:00:00 AM"}]})");
  auto lion = registry.GetCharacterData("Lion"), fox = registry.GetCharacterData("Fox"),
       wolf = registry.GetCharacterData("Wolf");
  // Fox is not out until 2030 and drops from the middle. Wolf stays ahead of Lion, so the result
  // is not sorted by name.
  EXPECT_EQ(Names(registry.FilterUnreleasedCharacterData({wolf, fox, lion})), (std::vector<std::string>{"Wolf", "Lion"}));
}

// With 7 days, Panda's window runs from 27 February to 6 March and Tiger's from 1 to 8 March.
// Where they overlap Tiger wins by its place in the list, although Panda came out earlier.
TEST_F(RegistryTest, NewlyReleasedWindowIsInclusiveAndTheFirstEntryWins) {
  Schedule(R"({"newlyReleasedPeriod": 7, "characterReleaseInfos": [
      {"characterName": "Tiger", "releaseDate": "03/01/2027 12:00:00 AM"},
      {"characterName": "Panda", "releaseDate": "02/27/2027 12:00:00 AM"}]})");
  struct Case {
    pf::DateTime now;
    const char* expected;  // nullptr: none
  } cases[] = {
      {{2027, 2, 26, 23, 59, 59, 0}, nullptr},
      {{2027, 2, 27, 0, 0, 0, 0}, "Panda"},
      {{2027, 3, 1, 0, 0, 0, 0}, "Tiger"},  // both windows: the one listed first
      {{2027, 3, 6, 0, 0, 0, 0}, "Tiger"},  // Panda's window has closed, Tiger's has not
      {{2027, 3, 8, 0, 0, 0, 0}, "Tiger"},  // the end instant is inside
      {{2027, 3, 8, 0, 0, 1, 0}, nullptr},
  };
  for (const auto& c : cases) {
    clock = c.now;
    auto data = registry.GetNewlyReleasedCharacterData();
    EXPECT_EQ(data ? data->characterName : std::string("none"), c.expected ? c.expected : "none")
        << c.now.month << "/" << c.now.day << " " << c.now.hour << ":" << c.now.second;
  }
}

TEST_F(RegistryTest, BrokenScheduleEntriesAreSkippedAndLogged) {
  // Drops lines logged before, so the errors counted below come from this schedule.
  pf::Log::ClearCaptured();
  Schedule(R"({"characterReleaseInfos": [{"releaseDate": "03/01/2027 12:00:00 AM"},
      {"characterName": "Wolf", "releaseDate": "tomorrow"},
      {"characterName": "Lion", "releaseDate": "01/01/2030 12:00:00 AM"}]})");
  ASSERT_EQ(registry.characterReleaseInfos.size(), 1u);
  EXPECT_EQ(registry.characterReleaseInfos[0].characterName, "Lion");
  // Wolf's date could not be read, so its entry is gone and Wolf counts as released, like any
  // character without one.
  EXPECT_TRUE(registry.IsCharacterReleased(*registry.GetCharacterData("Wolf")));
  int errors = 0;
  for (const auto& line : pf::Log::Captured()) errors += line.level == pf::LogLevel::Error;
  // At least one error for each of the two broken entries; more lines would also be accepted.
  EXPECT_GE(errors, 2);
}

// A window that is not a number of days from 0 to a hundred years is refused with a log line and the
// one before is kept, so the window's end is always a date; a character name that is not a text
// skips its entry.
TEST_F(RegistryTest, NewlyReleasedPeriodOutOfRangeIsRefused) {
  // The period is kept as raw JSON text, so that null, quoted text and numbers too large for a
  // float can be put into the document as they are.
  struct Case {
    const char* period;
    float kept;
  } cases[] = {
      {"106751983616", 7}, {"1e39", 7}, {"36501", 7}, {"-1", 7}, {"\"7\"", 7}, {"null", 7}, {"36500", 36500}, {"0.25", 0.25f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.period);
    pf::Log::ClearCaptured();
    // Set back to 7 for every case, so finding 7 afterwards means the new value was refused. No
    // accepted case uses 7, which lets the log check below rely on it.
    registry.newlyReleasedPeriod = 7;
    registry.ReadSchedule(pf::Json::parse(std::string(R"({"newlyReleasedPeriod": )") + c.period +
                                          R"(, "characterReleaseInfos": [
        {"characterName": 5, "releaseDate": "03/01/2027 12:00:00 AM"},
        {"characterName": "Tiger", "releaseDate": "03/01/2027 12:00:00 AM"}]})"));
    EXPECT_EQ(registry.newlyReleasedPeriod, c.kept);
    EXPECT_EQ(pf::Log::Contains(pf::LogLevel::Error, "newlyReleasedPeriod"), c.kept == 7);
    // A refused period does not stop the reading: the entry with a number for a name is skipped
    // and Tiger's is still taken.
    ASSERT_EQ(registry.characterReleaseInfos.size(), 1u);
    auto data = registry.GetNewlyReleasedCharacterData();
    // Tiger came out at midnight and the clock stands at noon, half a day later. A window of 0.25
    // days ended at six in the morning, while 7 and 36500 days are still open.
    EXPECT_EQ(data ? data->characterName : "none", c.kept >= 1 ? "Tiger" : "none");
  }
  // Set in code past the bound: the window is held to it.
  registry.newlyReleasedPeriod = 1e30f;
  // Writing the field directly passes by the check made while reading, so the lookup has to limit
  // the window itself before it works out the end date.
  EXPECT_TRUE(registry.GetNewlyReleasedCharacterData());
}

TEST_F(RegistryTest, AllCharactersAtMaximumLevelNeedsEveryOneOwned) {
  const auto all = CharacterRegistry::LoadAllCharacterDatas();
  ASSERT_FALSE(all.empty());
  // The maximum differs by rarity, so each character is raised to its own.
  for (const auto& data : all) {
    CharacterSaves::Owned(data->characterName).Set(1);
    CharacterSaves::Level(data->characterName).Set(ExperienceSystem::GetLevelThreshold(data->rarity));
  }
  EXPECT_TRUE(registry.HasAllCharactersMaxLevel());
  // One character a single level short is enough to turn the answer.
  CharacterSaves::Level(all.back()->characterName).Set(ExperienceSystem::GetLevelThreshold(all.back()->rarity) - 1);
  EXPECT_FALSE(registry.HasAllCharactersMaxLevel());
  // 50 is the highest maximum of any rarity, so the last character is no longer below its own.
  // Only the ownership taken away next can make the check fail.
  CharacterSaves::Level(all.back()->characterName).Set(50);
  CharacterSaves::Owned(all.front()->characterName).Set(0);
  EXPECT_FALSE(registry.HasAllCharactersMaxLevel());
}

}  // namespace
