// The data dump's statistics snapshot and the CSV cells and files.
#include <gtest/gtest.h>

#include "devtools/dump/csv_export.h"
#include "devtools/dump/list_operations_test.h"
#include "devtools/dump/player_data.h"
#include "economy/item_manager.h"
#include "foundation/values.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "support/temp_dir.h"

namespace {

using namespace PellmoraKit;

// Takes the dump's snapshots from prepared preferences and compares their keys, order and JSON
// text, then follows CSV data from single cells to the bytes on disk. Setup reads the saved values
// at the moment it is called, so every test writes its preferences first. GetCSVWord does the
// quoting and ExportCSV joins finished cells, which is why the two are tested apart and then
// together. The last test sets a clock by hand and compares the full log of the scratch date
// checks.
class DumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  }
  pf::HeadlessRunner runner;
};

TEST_F(DumpTest, TheStatisticsHoldTheirFifteenKeysInOrderAlsoWhenNeverSaved) {
  // One key is saved and the other fourteen are not, so the run covers both a stored value and the
  // "0" that stands for a missing one.
  pf::PlayerPrefs::SetInt(Values::MEGA_SHOT_NUM, 12);
  GameStatistics statistics;
  statistics.Setup();
  const std::vector<std::string> keys = {
      "completed_challenge_level_num", "completed_level_num", "passed_level_num",  "destroyed_bubble_num",
      "fall_bubble_num",               "effective_shot_num",  "bounced_effective_shot_num", "penetrated_shot_num",
      "big_shot_num",                  "mega_shot_num",       "destroyed_booster_num",      "destroyed_blocker_num",
      "destroyed_cover_num",           "login_day_num",       "skill_release_num"};
  // The sizes must agree before the loop, which uses one index for both lists.
  ASSERT_EQ(statistics.preferenceKeyValuePairs.size(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    const auto& pair = statistics.preferenceKeyValuePairs[i];
    EXPECT_EQ(pair.key, keys[i]);
    EXPECT_EQ(pair.typeStr, GameStatistics::kIntType);
    EXPECT_EQ(pair.valueStr, keys[i] == "mega_shot_num" ? "12" : "0") << keys[i];
  }
  // Init is called before Dict is read; the pair's text "12" comes out there as the number 12.
  statistics.Init();
  EXPECT_EQ(statistics.Dict().at("mega_shot_num"), 12);
  // Searching backwards from position 0 can only match at the start, so this asks whether the text
  // begins with the given JSON.
  EXPECT_EQ(statistics.ToString().rfind(R"({"preferenceKeyValuePairs":[{"key":"completed_challenge_level_num",)", 0), 0u);
}

TEST_F(DumpTest, ThePlayerSnapshotListsOwnedCharactersAndTheProfileTextsAsJson) {
  pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
  pf::PlayerPrefs::SetString(Values::NICK_NAME, "Mika");
  PlayerData data;
  data.Setup();
  EXPECT_TRUE(data.ownedCharacterNames.empty());
  const std::string first = Values::CharacterNames().at(0);
  Values::SetHasCharacter(first, 1);
  // The snapshot does not follow later changes, so a second Setup is needed to pick up the
  // character granted after the first.
  data.Setup();
  EXPECT_EQ(data.ownedCharacterNames, std::vector<std::string>{first});
  const pf::Json json = pf::Json::parse(data.ToString());
  std::vector<std::string> fields;
  // The field order is part of what is checked, so the text is parsed again into a type that keeps
  // the order as written; the lookups by name use the plain one.
  const pf::OrderedJson ordered = pf::OrderedJson::parse(data.ToString());
  for (auto it = ordered.begin(); it != ordered.end(); ++it) fields.push_back(it.key());
  EXPECT_EQ(fields, (std::vector<std::string>{"gameStatistics", "playerAvatarIconName", "playerNickName",
                                              "currentTitleName", "ownedCharacterNames", "playerItems"}));
  EXPECT_EQ(json["playerNickName"], "Mika");
  EXPECT_EQ(json["gameStatistics"]["preferenceKeyValuePairs"].size(), Values::gameStatisticsKeys.size());
  EXPECT_TRUE(json["playerItems"].is_object());
}

// A comma, a quote, a line feed or a carriage return puts the cell in quotes, and quotes inside
// are doubled: say "hi" becomes "say ""hi""". Other text stays bare.
TEST(CsvCell, CellsFollowRfc4180) {
  const struct {
    std::optional<std::string> word;
    std::string cell;
  } cases[] = {
      {"plain", "plain"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\rhere", "\"cr\rhere\""},
      {"", ""},
      {std::nullopt, ""},
  };
  pf::Log::SetQuiet(true);
  // An absent word and an empty one give the same empty cell; only the log line checked below
  // tells them apart.
  for (const auto& c : cases) EXPECT_EQ(GetCSVWord("k", c.word), c.cell) << c.word.value_or("(absent)");
  // Clearing first makes the last captured line belong to the call that follows.
  pf::Log::ClearCaptured();
  GetCSVWord("nickname", std::nullopt);
  ASSERT_FALSE(pf::Log::Captured().empty());
  EXPECT_EQ(pf::Log::Captured().back().text, "key : nickname has null string");
}

TEST_F(DumpTest, TheExportsWriteOneLinePerRowUnderTheDataFolder) {
  PellmoraDataAnalyzer analyzer;
  ChatRoomRecordAnalyzer chats;
  EXPECT_EQ(analyzer.ExportPath(), pf::PlayerPrefs::DataFolder() + "/Main/Data/analyzedResult.csv");
  // The second cell arrives already quoted and must reach the file unchanged; quoting it again
  // would double its quotes. The empty row still takes a line, so three rows end in three line
  // feeds.
  ASSERT_TRUE(analyzer.ExportCSV({{"level", GetCSVWord("name", "a,b")}, {}, {"1", "2"}}));
  EXPECT_EQ(ReadBytes(analyzer.ExportPath()), "level,\"a,b\"\n\n1,2\n");
  ASSERT_TRUE(analyzer.ExportCSV({}));  // replaces the file
  EXPECT_EQ(ReadBytes(analyzer.ExportPath()), "");
  // The second argument becomes the file name in the same folder, here room.csv.
  ASSERT_TRUE(chats.ExportCSV({{"x"}}, "room"));
  EXPECT_EQ(ReadBytes(pf::PlayerPrefs::DataFolder() + "/Main/Data/room.csv"), "x\n");

  TempDir dir;
  WriteBytes(dir / "blocker", "a file");  // where the folder should be
  chats.analyzedResultDirectory = "";
  // A folder cannot be made where a file of that name stands, and the writer has to report this by
  // returning false.
  EXPECT_FALSE(WriteCsvFile(dir / "blocker/room.csv", {{"x"}}));
}

}  // namespace

namespace {

// The scratch date checks on a clock of UTC+2 at 23:30 local: JP's midnight is tomorrow's local
// date less 9 hours, already past, so a day later.
TEST(ListOperations, TheMidnightsAndListViewsAreLogged) {
  pf::HeadlessRunner runner;
  pf::Log::SetQuiet(true);
  // With two hours of offset, the local time of 23:30 set next is 21:30 UTC on the same date.
  runner.clock().SetOffsetSeconds(2 * 3600);
  runner.clock().SetLocal({2026, 3, 10, 23, 30, 0, 0});
  runner.Step();
  auto* scratch = pf::GameObject::Create("Scratch")->AddComponent<PellmoraKit::ListOperationsTest>();
  // The expected list is complete, so lines logged while the objects were set up must not be in
  // it.
  pf::Log::ClearCaptured();
  scratch->Test();
  scratch->TestLinqEvaluationTiming(false);
  std::vector<std::string> lines;
  for (const pf::LogLine& line : pf::Log::Captured()) lines.push_back(line.text);
  // The first and third lines compare the clock with one hour before and one hour after, and the
  // later one crosses into the next date. The US midnight, 04:00 UTC on 03-11, is still ahead of
  // 21:30 UTC on 03-10, so unlike JP's it is not moved by a day.
  const std::vector<std::string> expected = {
      "2026-03-10 22:30:00 is less than 2026-03-10 23:30:00",
      "convert to local time",
      "2026-03-11 00:30:00 is greater than 2026-03-10 23:30:00",
      // 2026-03-11 00:00 UTC - 9 h = 03-10 15:00 UTC, past, so 03-11 15:00 UTC = 17:00 local.
      "now 2026-03-10 23:30:00, utc now 2026-03-10 21:30:00, midnight of JP is 2026-03-11 17:00:00",
      // 03-11 00:00 + 4 h = 03-11 04:00 UTC = 06:00 local.
      "now 2026-03-10 23:30:00, utc now 2026-03-10 21:30:00, midnight of US is 2026-03-11 06:00:00",
      "Testing linq evaluation timing withToList : False",
      "head five : 0 1 2 3 4",
      "test List after skip 7 : 7 8 9",
  };
  // Comparing whole lists also catches an extra line, a missing one or a changed order.
  EXPECT_EQ(lines, expected);
}

}  // namespace
