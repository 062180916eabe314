/*
 * Tests the layer that keeps records in files: persistent JSON in a data folder, and JSON or byte
 * assets under an asset root. Both folders lie in a temporary directory made for each test. The
 * tests save through the manager or write damaged bytes directly, then check the returned record
 * or state, the bytes on disk and the log. One test kills a writing process again and again to
 * show that a save replaces the file in one piece.
 */
#include "foundation/resource_io_manager.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "economy/item_manager.h"
#include "economy/player_items.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/core/runner.h"
#include "platform/storage/data_files.h"
#include "platform/storage/prefs.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A small record of our own for the resource folder.
struct ItemRecord {
  int id = -1;
  std::string title;
  bool operator==(const ItemRecord&) const = default;
};
// Only read in these tests; the writer makes it a record.
[[maybe_unused]] void to_json(pf::OrderedJson& json, const ItemRecord& item) { json = {{"id", item.id}, {"title", item.title}}; }
// at() throws on a missing member, so an incomplete record is refused rather than filled with
// defaults. The function has to stay in the namespace of ItemRecord for the JSON library to find
// it.
void from_json(const pf::Json& json, ItemRecord& item) {
  item.id = json.at("id").get<int>();
  item.title = json.at("title").get<std::string>();
}

// Ids run from 0 to count - 1 and every entry has the same amount, so a different count or amount
// gives a record that can be told apart.
PlayerItems Items(int count, int amount) {
  PlayerItems record;
  for (int i = 0; i < count; ++i) record.itemStatuses.emplace_back(Item{i, "Item" + std::to_string(i)}, amount);
  return record;
}
// A missing record is reported as a failure and turned into an empty list, so the caller's
// comparison still runs.
std::vector<PlayerItems::ItemStatus> Statuses(const std::optional<PlayerItems>& items) {
  EXPECT_TRUE(items);
  return items ? items->itemStatuses : std::vector<PlayerItems::ItemStatus>{};
}

// A solution-like object kept as a byte asset.
struct MoveList {
  // A byte asset is checked against this name on loading, and a mismatch is refused with both
  // names in the log.
  static constexpr const char* kSerialTypeName = "MoveList";
  std::vector<int> moves;
  std::string hint;
  bool operator==(const MoveList&) const = default;
};
void to_json(pf::OrderedJson& json, const MoveList& m) { json = {{"moves", m.moves}, {"hint", m.hint}}; }
void from_json(const pf::Json& json, MoveList& m) {
  m.moves = json.at("moves").get<std::vector<int>>();
  m.hint = json.at("hint").get<std::string>();
}
// Serves to ask for a stored MoveList under the wrong type.
struct OtherObject {
  static constexpr const char* kSerialTypeName = "OtherObject";
  int value = 0;
};
[[maybe_unused]] void to_json(pf::OrderedJson& json, const OtherObject& o) { json = {{"value", o.value}}; }
void from_json(const pf::Json& json, OtherObject& o) { o.value = json.at("value").get<int>(); }

class ResourceIOTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    pf::PlayerPrefs::SetDataFolder((dir.path / "data").string());
    pf::Resources::SetAssetRoot((dir.path / "assets").string());
  }
  // The asset root is static and outlasts the test, so it is moved off this test's folder before
  // dir is destroyed.
  void TearDown() override { pf::Resources::SetAssetRoot(""); }
  std::string DataPath(const std::string& name) const { return (dir.path / "data" / name).string(); }

  TempDir dir;
};

TEST_F(ResourceIOTest, PersistentFileRoundTripsAsOneCompactLine) {
  auto missing = ResourceIOManager::ReadPersistentJson<PlayerItems>("playerItems.json");
  EXPECT_EQ(missing.state, PersistentFileState::Missing);
  EXPECT_FALSE(missing.record);
  EXPECT_TRUE(pf::Log::Captured().empty());  // a missing file is not an error

  ASSERT_TRUE(ResourceIOManager::SaveJsonFileFromPersistentData(Items(1, 3), "playerItems.json"));
  EXPECT_EQ(ReadBytes(DataPath("playerItems.json")),
            "{\"itemStatuses\":[{\"item\":{\"id\":0,\"title\":\"Item0\",\"value\":0,\"description\":\"\","
            "\"stackable\":true,\"rarity\":0,\"slug\":\"\",\"sprite\":{\"instanceID\":0}},\"amount\":3}]}\n");
  // The second save replaces the first: two items with amount 5 come back, not three.
  ASSERT_TRUE(ResourceIOManager::SaveJsonFileFromPersistentData(Items(2, 5), "playerItems.json"));
  EXPECT_EQ(Statuses(ResourceIOManager::LoadJsonFileFromPersistenData<PlayerItems>("playerItems.json")),
            Items(2, 5).itemStatuses);
  EXPECT_FALSE(pf::Log::Contains(pf::LogLevel::Error, ""));
}

TEST_F(ResourceIOTest, UnusableFileIsKeptAsideAndReported) {
  // The fixture has no runner of its own, and this test creates game objects.
  pf::HeadlessRunner runner;
  pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  struct Case {
    const char* label;
    std::string text;
    PersistentFileState state;
    bool keptAside;
  };
  // A file of blanks still has bytes, so it counts as corrupt and is kept. A file of no bytes is
  // reported as empty and stays unkept.
  const std::vector<Case> cases = {
      {"torn write", "{\"itemStatuses\":[{\"item\":{\"id\":0,\"ti", PersistentFileState::Corrupt, true},
      {"not the record", "[1,2,3]\n", PersistentFileState::Corrupt, true},
      {"blank", " \n", PersistentFileState::Corrupt, true},
      {"empty", "", PersistentFileState::Empty, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    pf::Log::ClearCaptured();
    pf::DataFiles files;
    // Clears the kept copies too, so that each row's numbering starts at corrupt-1 again.
    for (const auto& name : files.List()) files.Delete(name);
    ASSERT_TRUE(files.Write("playerItems.json", c.text));

    auto read = ResourceIOManager::ReadPersistentJson<PlayerItems>("playerItems.json");
    EXPECT_EQ(read.state, c.state);
    EXPECT_FALSE(read.record);
    if (c.keptAside) {
      ASSERT_EQ(read.keptAs, "playerItems.json.corrupt-1");
      EXPECT_EQ(ReadBytes(DataPath(read.keptAs)), c.text);  // what the player had is still there
      // The unreadable file is moved, not copied, which leaves its name free for a new record.
      EXPECT_FALSE(files.Exists("playerItems.json"));
      EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "playerItems.json could not be parsed"));
    } else {
      EXPECT_TRUE(read.keptAs.empty());
      EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "Unable to load resource in path : playerItems.json"));
    }
    // The items manager falls back to an empty record and saves it; the kept copies stay.
    ASSERT_TRUE(files.Write("playerItems.json", c.text));
    pf::Log::ClearCaptured();
    // No folder is set on this manager, and it works on the same data folder as the direct reads
    // above.
    auto* manager = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
    EXPECT_TRUE(manager->GetPlayerItems().itemStatuses.empty());
    EXPECT_TRUE(pf::Log::Contains("player items are null"));
    EXPECT_EQ(ReadBytes(DataPath("playerItems.json")), PlayerItems{}.ToFileText());
    if (c.keptAside) {
      EXPECT_EQ(ReadBytes(DataPath("playerItems.json.corrupt-1")), c.text);
      // The second unreadable file takes the next number, so the copy from the direct read is not
      // overwritten.
      EXPECT_EQ(ReadBytes(DataPath("playerItems.json.corrupt-2")), c.text);
    }
    // Destroyed at once, since the next row's manager would destroy itself while this one lives.
    pf::DestroyImmediate(manager->gameObject());
  }
}

TEST_F(ResourceIOTest, KilledWriterLeavesOldOrNewContentNeverATornFile) {
  // Big enough that one write takes several system calls' worth of bytes.
  const PlayerItems a = Items(400, 1), b = Items(500, 2);
  // The two texts differ in length and amounts, so a mixture of both matches neither.
  const std::string text_a = JsonHelper::ToJsonText(a) + "\n", text_b = JsonHelper::ToJsonText(b) + "\n";
  // A complete file must exist before the first kill, which may come before the child has finished
  // a save.
  ASSERT_TRUE(ResourceIOManager::SaveJsonFileFromPersistentData(a, "playerItems.json"));

  for (int round = 0; round < 12; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child saves both records in turn, b first, and has no way out of the loop, so it can't
      // run on into the test's own checks.
      for (int i = 0;; ++i) ResourceIOManager::SaveJsonFileFromPersistentData(i % 2 ? a : b, "playerItems.json");
    }
    // The delay grows from 2 ms to 18.5 ms over the 12 rounds, so that the kills land at different
    // points of a save.
    usleep(2000 + 1500 * round);
    kill(child, SIGKILL);
    int status = 0;
    // Waiting makes sure that the child is gone before the file is read, and leaves no zombie
    // process behind.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    // The raw bytes are compared before the manager reads them, because its read would move a torn
    // file aside.
    const std::string text = ReadBytes(DataPath("playerItems.json"));
    ASSERT_TRUE(text == text_a || text == text_b) << "round " << round << ": " << text.size() << " bytes";
    auto read = ResourceIOManager::ReadPersistentJson<PlayerItems>("playerItems.json");
    ASSERT_EQ(read.state, PersistentFileState::Loaded);
    EXPECT_TRUE(read.record->itemStatuses == a.itemStatuses || read.record->itemStatuses == b.itemStatuses);
  }
  // After twelve kills the list holds nothing but the record: no kept copies and no half-written
  // files.
  EXPECT_EQ(pf::DataFiles().List(), std::vector<std::string>{"playerItems.json"});
}

TEST_F(ResourceIOTest, ResourceFolderJsonAndByteAssets) {
  EXPECT_FALSE(ResourceIOManager::LoadJsonFile<PlayerItems>("Data/Items"));
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "Unable to load resource in path : Data/Items"));

  // Asset paths are relative to the root and have no extension; ".json" is added on saving, as the
  // logged path shows.
  ASSERT_TRUE(ResourceIOManager::SaveJsonFile(Items(2, 4), "Data/Items"));
  EXPECT_TRUE(pf::Log::Contains("resource is saved to path : " + (dir.path / "assets/Data/Items.json").string()));
  EXPECT_EQ(Statuses(ResourceIOManager::LoadJsonFile<PlayerItems>("Data/Items")), Items(2, 4).itemStatuses);

  const MoveList solution{{3, 1, 4, 1, 5}, "knight first"};
  ASSERT_TRUE(ResourceIOManager::SaveResource(solution, "Solutions/Pack1/solution_1"));
  EXPECT_EQ(ResourceIOManager::LoadResource<MoveList>("Solutions/Pack1/solution_1"), solution);

  pf::Log::ClearCaptured();
  EXPECT_FALSE(ResourceIOManager::LoadResource<OtherObject>("Solutions/Pack1/solution_1"));  // another type
  EXPECT_TRUE(pf::Log::Contains("holds a MoveList, not a OtherObject"));
  EXPECT_FALSE(ResourceIOManager::LoadResource<MoveList>("Solutions/Pack1/solution_2"));
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "Unable to load resource in path : Solutions/Pack1/solution_2"));

  // A damaged byte asset and a JSON asset of the wrong shape: nothing, with a line each.
  std::string bytes = ReadBytes((dir.path / "assets/Solutions/Pack1/solution_1.bytes").string());
  // The copy lacks its last 3 bytes. It has to be refused as a whole, not returned with part of
  // its moves.
  WriteBytes((dir.path / "assets/Solutions/Pack1/solution_3.bytes").string(), bytes.substr(0, bytes.size() - 3));
  pf::Log::ClearCaptured();
  EXPECT_FALSE(ResourceIOManager::LoadResource<MoveList>("Solutions/Pack1/solution_3"));
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "solution_3 could not be read"));
  // Valid JSON, but the list is a number, so the conversion to a record fails, not the parsing.
  WriteBytes((dir.path / "assets/Data/Broken.json").string(), "{\"itemStatuses\": 7}");
  EXPECT_FALSE(ResourceIOManager::LoadJsonFile<PlayerItems>("Data/Broken"));
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "Data/Broken could not be read"));
}

// Unlike LoadJsonFile, a missing character file gives nothing and logs nothing.
TEST_F(ResourceIOTest, CharacterDataIsQuietWhenMissing) {
  EXPECT_FALSE(ResourceIOManager::LoadCharacterData<ItemRecord>("Fox"));
  EXPECT_TRUE(pf::Log::Captured().empty());
  // The file is written directly here, so the folder that a save would otherwise provide is made
  // by hand.
  fs::create_directories(dir.path / "assets/Characters");
  WriteBytes((dir.path / "assets/Characters/Fox.json").string(), "{\"id\": 7, \"title\": \"Fox\"}");
  EXPECT_EQ(ResourceIOManager::LoadCharacterData<ItemRecord>("Fox"), (ItemRecord{7, "Fox"}));
}

}  // namespace
