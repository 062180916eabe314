/*
 * Checks how levels, the level catalogue and the game configuration are read from JSON, and what
 * each reader does with broken data. The readers return an empty result and fill an error text
 * that names the field, so the refusal tests share a pattern: copy a valid document, break one
 * thing, look for the field in the error. Tests of the file loader write real files to a temporary
 * asset folder and inspect the captured log. The rest checks the rules built on the data, such as
 * goals, rewards and map locks.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/board/board_text.h"
#include "game/board/game_configuration.h"
#include "online/remote_config.h"
#include "game/board/level_info.h"
#include "game/board/level_system.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/storage/prefs.h"
#include "support/mutated_inputs.h"

using namespace PellmoraKit;
namespace fs = std::filesystem;

namespace {

// A small valid level in the file format.
pf::Json ValidLevel() {
  // Rows alternate in length: even rows have Columns cells, here 4, and odd rows one fewer. Extra
  // spaces between cells mean nothing. VisibleRowNumber and some of the booster flags are left out
  // on purpose of the defaults, and the tests rely on the exact cells, for example on there being
  // three plain "Red" ones.
  return pf::Json::parse(R"({
    "Number": 4,
    "Rows": 3,
    "Columns": 4,
    "NumBubbles": 20,
    "Star1Score": 100, "Star2Score": 200, "Star3Score": 300,
    "BackgroundSprite": "Backgrounds/Meadow",
    "AvailableColors": ["Red", "Blue"],
    "Tiles": [
      "Red   Blue+Ice  Sticky  Random2+Cloud",
      "   .     HorizontalBoosterBomb  Fish",
      "Void  Red  Blue  Red"
    ],
    "Goals": [
      { "Goal": "CollectBubbles", "Type": "Red", "Amount": 3 },
      { "Goal": "CollectLeaves", "Amount": 3 }
    ],
    "Rewards": [{ "Reward": "Item", "amount": 2, "itemId": 1 }],
    "IsCircleBombAvailable": true,
    "randomBubbleSequence": [1, 0]
  })");
}

// Asset folders made for one test and removed after it.
class AssetFolder {
 public:
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folders. Resources loads from this folder as long as the object lives.
  AssetFolder() {
    root_ = fs::temp_directory_path() / ("pellmora_assets_" + std::to_string(::getpid()));
    fs::create_directories(root_ / "Levels");
    pf::Resources::SetAssetRoot(root_.string());
  }
  // Running in the destructor, this also happens when a failed ASSERT leaves the test early. The
  // root is reset before the folder it points to is deleted.
  ~AssetFolder() {
    pf::Resources::SetAssetRoot("");
    fs::remove_all(root_);
  }
  void Write(const std::string& relative, const std::string& text) {
    fs::create_directories((root_ / relative).parent_path());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and can be loaded at once.
    std::ofstream(root_ / relative) << text;
  }

 private:
  fs::path root_;
};

// Clears the captured log before each test, since some tests count its lines.
class LevelDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
  }
};

}  // namespace

// Members late in each list are checked, because adding or removing one before them would shift
// their numbers. New members therefore belong at the end.
TEST_F(LevelDataTest, StoredEnumerationNumbersKeepTheirOrder) {
  EXPECT_EQ(ToInt(ColorBubbleType::Yellow), 9);
  EXPECT_EQ(ToInt(CoverType::MinusThree), 6);
  EXPECT_EQ(ToInt(RandomBubbleType::Random10), 9);
  EXPECT_EQ(ToInt(BlockerBubbleType::SmokeFactory), 11);
  EXPECT_EQ(ToInt(BlockerBubbleType::SpikeFactory), 21);
  EXPECT_EQ(ToInt(BoosterBubbleType::AddBubbleBooster), 5);
  EXPECT_EQ(ToInt(PurchasableBoosterBubbleType::CircleBomb), 3);
  EXPECT_EQ(EnumName(BlockerBubbleType::MinusSignTimedBomb), "MinusSignTimedBomb");
  EXPECT_EQ(EnumFromName<CoverType>("Drop"), CoverType::Drop);
  // The count changes with each tile kind added or removed, and this line has to change with it.
  EXPECT_EQ(AllTileNames().size(), 49u);
}

// The token is the text in a level file, the tile name leaves the cover out, and the log text
// spells out kind and cover. Writing the tile back must give the same token.
TEST_F(LevelDataTest, CellTokensNameEveryTileKind) {
  struct Case {
    const char* token;
    const char* tileName;
    const char* log;
  };
  const Case cases[] = {
      {"Blue+Ice", "Blue", "ColorBubble : Blue, Cover : Ice"},
      {"Pink", "Pink", "ColorBubble : Pink, Cover : None"},
      {"Random3+MinusTwo", "Random3", "RandomBubble : Random3, Cover : MinusTwo"},
      {"Sticky", "Sticky", "Blocker : StickyBubble"},
      {"Void", "Void", "Blocker : VoidBubble"},
      {"SkullFactory", "SkullFactory", "Blocker : SkullFactory"},
      {"HorizontalBoosterBomb", "HorizontalBoosterBomb", "Booster : HorizontalBomb"},
      {"ColorBomb", "ColorBomb", "Booster : ColorBomb"},
      {"Fish", "Fish", "Collectable : Fish"},
  };
  for (const auto& c : cases) {
    std::string error;
    // The result has two layers: no result means the token was refused, and a result holding a
    // null pointer means an empty cell. Both are tested here before the tile is used.
    auto tile = ParseTileToken(c.token, error);
    ASSERT_TRUE(tile && *tile) << c.token << ": " << error;
    EXPECT_EQ((*tile)->GetTileName(), c.tileName);
    EXPECT_EQ((*tile)->ToString(), c.log);
    EXPECT_EQ(TileToken(tile->get()), c.token);
  }
  std::string error;
  auto empty = ParseTileToken(".", error);
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, nullptr);
  // Covers go only on colour and random bubbles, "None" is not written as a cover, and names must
  // match in case. "HorizontalBomb" is the name used in the log text, while the file needs
  // "HorizontalBoosterBomb".
  for (const char* bad : {"Sticky+Ice", "Fish+Cloud", "Red+None", "Red+Snow", "HorizontalBomb", "red"})
    EXPECT_FALSE(ParseTileToken(bad, error)) << bad;
}

TEST_F(LevelDataTest, ValidLevelReadsEveryField) {
  std::string error;
  auto info = LevelInfo::FromJson(ValidLevel(), error);
  ASSERT_TRUE(info) << error;
  EXPECT_EQ(info->Number, 4);
  // The level text has no VisibleRowNumber, so this is the default.
  EXPECT_EQ(info->VisibleRowNumber, 7);
  EXPECT_EQ(info->Rows, 3);
  EXPECT_EQ(info->Columns, 4);
  EXPECT_EQ(info->BackgroundSprite, "Backgrounds/Meadow");
  EXPECT_EQ(info->AvailableColors, (std::vector<ColorBubbleType>{ColorBubbleType::Red, ColorBubbleType::Blue}));
  EXPECT_EQ(info->randomBubbleSequence, (std::vector<int>{1, 0}));
  EXPECT_TRUE(info->IsCircleBombAvailable);
  EXPECT_FALSE(info->IsSuperAimAvailable);
  // Each cell other than "." counts, blockers such as "Void" included: 4 + 2 + 4 = 10.
  EXPECT_EQ(info->GetTotalBubbleNum(), 10);
  EXPECT_EQ(LevelInfoToText(*info),
            "Red Blue+Ice Sticky Random2+Cloud\n. HorizontalBoosterBomb Fish\nVoid Red Blue Red");
  auto* cover = dynamic_cast<const BubbleTileInfo*>(info->GetTileInfo(0, 1));
  ASSERT_NE(cover, nullptr);
  EXPECT_EQ(cover->CoverType, CoverType::Ice);
  // An empty cell is a null pointer, so callers have to test before using it.
  EXPECT_EQ(info->GetTileInfo(1, 0), nullptr);

  // ASSERT and not EXPECT, as the lines below index into the list and would read past its end if
  // it were short.
  ASSERT_EQ(info->Goals.size(), 2u);
  EXPECT_EQ(info->Goals[0]->ToString(), "Collect 3 red bubbles");
  EXPECT_TRUE(info->Goals[0]->IsAchievable(*info));  // exactly three red cells
  EXPECT_TRUE(info->Goals[1]->IsAchievable(*info));  // three occupied top cells
  ASSERT_EQ(info->Rewards.size(), 1u);
  auto* item = dynamic_cast<ItemReward*>(info->Rewards[0].get());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->itemId, 1);
  EXPECT_EQ(item->amount, 2);

  // Initialize replaces what the file said: the two colours become the full ten, starting with
  // Black, and the boosters the file left off are switched on. The checks of the values as read
  // therefore come before it.
  info->Initialize();
  EXPECT_EQ(info->AvailableColors.size(), 10u);
  EXPECT_EQ(info->AvailableColors.front(), ColorBubbleType::Black);
  EXPECT_TRUE(info->IsSuperAimAvailable && info->IsRainbowBombAvailable && info->IsHorizontalBombAvailable);
}

// A goal is achievable when the board holds at least as many matching cells as its amount, so each
// goal is tried at or just past the number available.
TEST_F(LevelDataTest, GoalsCountTheCellsTheyNeed) {
  auto info = LevelInfoFromText("Random1 Random1 Fish\n Random2 .");
  ASSERT_TRUE(info);
  CollectRandomBubblesGoal random;
  random.Type = RandomBubbleType::Random1;
  random.Amount = 2;
  EXPECT_TRUE(random.IsAchievable(*info));
  EXPECT_EQ(random.ToString(), "Collect 2 random1 bubbles");
  random.Amount = 3;
  EXPECT_FALSE(random.IsAchievable(*info));
  CollectCollectablesGoal fish;
  // The board has one "Fish", so an amount of 2 cannot be reached.
  fish.Amount = 2;
  EXPECT_FALSE(fish.IsAchievable(*info));
  EXPECT_EQ(fish.ToString(), "Collect 2 collectables");
  CollectLeavesGoal leaves;
  // Only the first row counts for leaves. It has three occupied cells; counting "Random2" in the
  // second row as well would make four and let the next amount pass.
  leaves.Amount = 3;
  EXPECT_TRUE(leaves.IsAchievable(*info));
  leaves.Amount = 4;
  EXPECT_FALSE(leaves.IsAchievable(*info));
}

// Each case makes a single change to the valid level, so the error can come only from that change.
// The expected text starts with the path to the field, with rows, columns and list entries counted
// from 0.
TEST_F(LevelDataTest, BrokenLevelsAreRefusedNamingTheField) {
  struct Case {
    const char* what;
    std::function<void(pf::Json&)> breakIt;
    const char* field;
  };
  // The limits follow from ValidLevel: a Star3Score of 150 fails because Star2Score is 200, and 4
  // for Rows fails because three rows are listed. The large numbers would look harmless if cut to
  // 32 bits: 4294967297 is 2^32 + 1 and would turn into an amount of 1.
  const Case cases[] = {
      {"even row too short", [](pf::Json& j) { j["Tiles"][0] = "Red Blue Red"; }, "Tiles[0]: 3 cells, an even row needs 4"},
      {"odd row too long", [](pf::Json& j) { j["Tiles"][1] = "Red Red Red Red"; }, "Tiles[1]: 4 cells, an odd row needs 3"},
      {"row count", [](pf::Json& j) { j["Rows"] = 4; }, "Tiles: 3 rows, Rows says 4"},
      {"cover on a blocker", [](pf::Json& j) { j["Tiles"][0] = "Red Red Sticky+Ice Red"; }, "Tiles[0]: column 2: a cover"},
      {"unknown tile", [](pf::Json& j) { j["Tiles"][2] = "Void Rde Blue Red"; }, "Tiles[2]: column 1: unknown tile \"Rde\""},
      {"row not a text", [](pf::Json& j) { j["Tiles"][2] = 5; }, "Tiles[2]: not a row"},
      {"no colours", [](pf::Json& j) { j["AvailableColors"] = pf::Json::array(); }, "AvailableColors: must name"},
      {"colour twice", [](pf::Json& j) { j["AvailableColors"] = {"Red", "Red"}; }, "AvailableColors: Red is listed twice"},
      {"unknown colour", [](pf::Json& j) { j["AvailableColors"][1] = "Teal"; }, "AvailableColors[1]: not a colour"},
      {"first star zero", [](pf::Json& j) { j["Star1Score"] = 0; }, "Star1Score: must be above 0"},
      {"stars out of order", [](pf::Json& j) { j["Star3Score"] = 150; }, "Star3Score: must be at least Star2Score"},
      {"no bubbles", [](pf::Json& j) { j["NumBubbles"] = 0; }, "NumBubbles: must be at least 1"},
      {"missing field", [](pf::Json& j) { j.erase("Columns"); }, "Columns: missing"},
      {"misspelt field", [](pf::Json& j) { j["Star3score"] = 1; }, "Star3score: not a known field"},
      {"wrong kind", [](pf::Json& j) { j["NumBubbles"] = "20"; }, "NumBubbles: not a whole number"},
      {"unknown goal", [](pf::Json& j) { j["Goals"][0]["Goal"] = "CollectStars"; }, "Goals[0]: Goal: unknown kind"},
      {"goal without amount", [](pf::Json& j) { j["Goals"][1].erase("Amount"); }, "Goals[1]: Amount: missing"},
      {"unknown reward", [](pf::Json& j) { j["Rewards"][0]["Reward"] = "Gem"; }, "Rewards[0]: Reward: unknown kind"},
      {"sequence out of range", [](pf::Json& j) { j["randomBubbleSequence"][0] = 12; }, "randomBubbleSequence[0]"},
      {"sequence fraction", [](pf::Json& j) { j["randomBubbleSequence"][0] = 1.5; }, "randomBubbleSequence[0]"},
      // Numbers that do not fit an int are refused, never cut down to one that does.
      {"fraction", [](pf::Json& j) { j["NumBubbles"] = 20.5; }, "NumBubbles: not a whole number that fits"},
      {"exponent past int", [](pf::Json& j) { j["Star1Score"] = 1e30; }, "Star1Score: not a whole number that fits"},
      {"unsigned past int", [](pf::Json& j) { j["Rows"] = 18446744073709551615ull; }, "Rows: not a whole number"},
      {"goal amount past int", [](pf::Json& j) { j["Goals"][0]["Amount"] = 4294967297ll; }, "Goals[0]: Amount"},
      {"goal amount fraction", [](pf::Json& j) { j["Goals"][0]["Amount"] = 2.5; }, "Goals[0]: Amount"},
      {"visible rows past the bound", [](pf::Json& j) { j["VisibleRowNumber"] = 2147483647; },
       "VisibleRowNumber: must be from 1 to"},
  };
  for (const auto& c : cases) {
    // A new copy for each case, so that one case's damage does not carry over into the next.
    pf::Json json = ValidLevel();
    c.breakIt(json);
    std::string error;
    EXPECT_FALSE(LevelInfo::FromJson(json, error)) << c.what;
    // Finding the field in the error shows that the level was refused for the intended reason and
    // not for some other one.
    EXPECT_NE(error.find(c.field), std::string::npos) << c.what << ": " << error;
  }
}

// Feeds changed copies of a valid level through the parser and the reader. Two things must hold
// for each text: a refusal comes with a message, and an accepted level also passes its own Check.
TEST_F(LevelDataTest, MutatedLevelTextsAreReadWithinTheRulesOrRefused) {
  int accepted = 0;
  for (const std::string& text : MutatedInputs({ValidLevel().dump(2)}, 2000)) {
    std::string error;
    auto json = pf::TryParseJson(text, error);
    // Text that is no longer JSON does not reach the level reader, so it says nothing about the
    // rules tested here.
    if (!json) continue;
    auto info = LevelInfo::FromJson(*json, error);
    if (!info) {
      EXPECT_FALSE(error.empty()) << text;
      continue;
    }
    ++accepted;
    EXPECT_EQ(info->Check(), "") << text;
    EXPECT_LE(info->VisibleRowNumber, LevelInfo::kMaxVisibleRowNumber);
  }
  // If each mutation were refused, the checks on accepted levels would pass without having run
  // once.
  EXPECT_GT(accepted, 0) << "the mutations should leave some levels readable";
}

// A load that fails gives a null pointer and exactly one error line, whether the file breaks a
// rule, is not complete JSON, does not exist or has an empty name.
TEST_F(LevelDataTest, LoaderRefusesABrokenAssetWithOneLogLine) {
  AssetFolder assets;
  pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  // The only key in the store. The last check finds it alone, which shows that loading levels,
  // good or bad, writes no preferences.
  pf::PlayerPrefs::SetInt("kept", 7);
  pf::Json broken = ValidLevel();
  broken["Tiles"][1] = "Red Red";
  assets.Write("Levels/Broken.json", broken.dump());
  assets.Write("Levels/Garbled.json", "{ \"Number\": 1, ");
  assets.Write("Levels/Good.json", ValidLevel().dump());

  struct Case {
    const char* name;
    const char* fragment;
  };
  for (const Case& c : {Case{"Broken", "Levels/Broken.json refused: Tiles[1]: 2 cells, an odd row needs 3"},
                        Case{"Garbled", "Levels/Garbled"}, Case{"Missing", "Levels/Missing"}, Case{"", "Levels/"}}) {
    // Cleared for each name, so the count below covers one load only.
    pf::Log::ClearCaptured();
    EXPECT_EQ(FileUtils::LoadLevel(c.name), nullptr) << c.name;
    ASSERT_EQ(pf::Log::Captured().size(), 1u) << c.name;
    EXPECT_EQ(pf::Log::Captured()[0].level, pf::LogLevel::Error);
    EXPECT_NE(pf::Log::Captured()[0].text.find(c.fragment), std::string::npos) << pf::Log::Captured()[0].text;
  }
  pf::Log::ClearCaptured();
  auto good = FileUtils::LoadLevel("Good");
  ASSERT_NE(good, nullptr);
  EXPECT_EQ(good->Number, 4);
  EXPECT_TRUE(pf::Log::Captured().empty());
  // Names are given without ".json", though the file on disk has it.
  EXPECT_TRUE(FileUtils::FileExists("Levels/Good"));
  EXPECT_FALSE(FileUtils::FileExists("Levels/Missing"));
  EXPECT_EQ(pf::PlayerPrefs::Store().Keys(), std::vector<std::string>{"kept"});
}

// Level numbers start at 1, so 0 and anything past the last entry give an empty name rather than
// another level's.
TEST_F(LevelDataTest, CatalogueNamesLevelsAndRewards) {
  std::string error;
  auto system = LevelSystem::FromJson(pf::Json::parse(R"({
    "levelAnnotations": [{"levelName": "Level1"}, {"levelName": "Level2"}, {"levelName": "Level3"}],
    "tileIntros": [{"levelIdx": 2, "tileName": "Sticky"}],
    "boosterIntros": [{"levelIdx": 3, "purchasableBoosterBubbleType": "RainbowBubble"}]
  })"), error);
  ASSERT_TRUE(system) << error;
  EXPECT_EQ(system->GetLevelName(0), "");
  EXPECT_EQ(system->GetLevelName(1), "Level1");
  EXPECT_EQ(system->GetLevelName(3), "Level3");
  EXPECT_EQ(system->GetLevelName(4), "");
  ASSERT_TRUE(system->GetTileIntro(2));
  EXPECT_EQ(system->GetTileIntro(2)->tileName, "Sticky");
  EXPECT_FALSE(system->GetTileIntro(3));
  EXPECT_FALSE(system->GetBoosterIntro(2));

  using B = PurchasableBoosterBubbleType;
  // In the main game a booster can be bought from the level of its intro onward: not at 2, but at
  // 3. SuperAim has no intro in this catalogue and is refused even at level 30. Challenge refuses
  // RainbowBubble at that level too, while Event allows SuperAim at level 1 without an intro.
  EXPECT_FALSE(system->IsBoosterPurchasable(2, GameType::Main, B::RainbowBubble));
  EXPECT_TRUE(system->IsBoosterPurchasable(3, GameType::Main, B::RainbowBubble));
  EXPECT_FALSE(system->IsBoosterPurchasable(30, GameType::Main, B::SuperAim));
  EXPECT_FALSE(system->IsBoosterPurchasable(30, GameType::Challenge, B::RainbowBubble));
  EXPECT_TRUE(system->IsBoosterPurchasable(1, GameType::Event, B::SuperAim));

  struct Item {
    int levelIdx, itemId, amount;
  };
  // The item changes with the hundreds: 0 up to level 99, 1 from 100 to 199, 2 from 200, and still
  // 2 at 512. The pairs 99 and 100, and 199 and 200, sit on both sides of each step.
  for (const Item& i : {Item{1, 0, 1}, Item{2, 0, 2}, Item{3, 0, 1}, Item{20, 0, 2}, Item{99, 0, 5}, Item{100, 1, 1},
                        Item{199, 1, 5}, Item{200, 2, 1}, Item{512, 2, 1}}) {
    auto reward = system->GetItemReward(i.levelIdx);
    ASSERT_NE(reward, nullptr) << i.levelIdx;
    EXPECT_EQ(reward->itemId, i.itemId) << i.levelIdx;
    EXPECT_EQ(reward->amount, i.amount) << i.levelIdx;
  }
  EXPECT_EQ(system->GetItemReward(0), nullptr);
  // Level 0 has no item reward, so one entry of 10 is left; level 5 has two entries.
  auto rewards = system->GetLevelRewards(0);
  ASSERT_EQ(rewards.size(), 1u);
  EXPECT_EQ(rewards[0]->amount, 10);
  EXPECT_EQ(system->GetLevelRewards(5).size(), 2u);

  // Refused in turn: a level name that contains a path, the same name twice, and an intro for a
  // tile that does not exist.
  for (const char* bad : {R"({"levelAnnotations": [{"levelName": "../Secret"}]})",
                          R"({"levelAnnotations": [{"levelName": "A"}, {"levelName": "A"}]})",
                          R"({"levelAnnotations": [], "tileIntros": [{"levelIdx": 1, "tileName": "Glass"}]})"})
    EXPECT_FALSE(LevelSystem::FromJson(pf::Json::parse(bad), error)) << bad;
}

// With 20 levels to a map, only the first level of a map after the first has a lock, numbered from
// 0. Level 41 opens map (41 - 1) / 20 = 2 and so has lock 1; level 22 lies inside map 1 and gets
// -1.
TEST_F(LevelDataTest, MapLocksFollowMapsAndWorlds) {
  pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  GameConfiguration config;
  config.LevelNumPerMap = 20;
  config.MapNumPerWorld = 5;
  EXPECT_EQ(config.GetMapLockIdx(21), 0);
  EXPECT_EQ(config.GetMapLockIdx(41), 1);
  EXPECT_EQ(config.GetMapLockIdx(22), -1);
  EXPECT_EQ(config.GetMapLockIdx(1), -1);

  bool remote = false;
  // The reader is set through a static call and refers to the local variable above, so changing
  // that variable switches the flag. It has to be taken out again before the test returns, or it
  // would refer to a variable that is gone.
  GameConfiguration::SetRemoteFlagReader([&](const std::string& key) { return key == "regions_with_star_conditions" && remote; });
  EXPECT_FALSE(config.IsBlockedByMapLock(21));  // remote flag off
  remote = true;
  // A level is blocked only if the remote flag is on, it has a lock, and that lock has not been
  // opened. Level 22 fails the second condition, and level 21 the third once "map_unlock_0" is
  // stored.
  EXPECT_TRUE(config.IsBlockedByMapLock(21));
  EXPECT_FALSE(config.IsBlockedByMapLock(22));
  EXPECT_FALSE(config.IsBlockedByMapLock(1));
  pf::PlayerPrefs::SetInt("map_unlock_0", 1);
  EXPECT_FALSE(config.IsBlockedByMapLock(21));
  pf::Log::ClearCaptured();
  // (101 - 1) / 20 = 5 and a world has 5 maps, so this map starts the second world and is let
  // through with a warning, although its lock was not opened.
  EXPECT_FALSE(config.IsBlockedByMapLock(101));  // map 5 opens a world
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "pass map lock since its the beginning of the world!"));
  // A configuration built in code leaves the sizes at 0: no maps, so no locks; no worlds, so
  // only the first map opens one.
  GameConfiguration unsized;
  // Both sizes are divisors, so 0 has to be handled before any division by them.
  for (int level : {1, 2, 21, 101}) {
    EXPECT_EQ(unsized.GetMapLockIdx(level), -1) << level;
    EXPECT_FALSE(unsized.IsBlockedByMapLock(level)) << level;
  }
  unsized.LevelNumPerMap = 20;
  EXPECT_EQ(unsized.GetMapLockIdx(41), 1);
  EXPECT_TRUE(unsized.IsBlockedByMapLock(41));  // map 2 opens no world; lock 1 is not open
  // With no reader the flag is off (the game's reader, remote configuration, is app's).
  GameConfiguration::SetRemoteFlagReader(nullptr);
  EXPECT_FALSE(unsized.IsBlockedByMapLock(41));

  config.timedEntries = {{"AreaPack", 2880}};
  EXPECT_EQ(config.GetTimeLimitInMinutes("AreaPack"), 2880);
  pf::Log::ClearCaptured();
  // An unknown entry gives 0 minutes and an error that names it, so a misspelt name shows up in
  // the log.
  EXPECT_EQ(config.GetTimeLimitInMinutes("Missing"), 0);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "Missing"));
}

// Starts from the configuration the game itself loads by default, so the test also fails if that
// file stops being valid.
TEST_F(LevelDataTest, ConfigurationRefusesBrokenValues) {
  auto shipped = pf::Resources::LoadJson(GameConfiguration::kDefaultKey);
  ASSERT_TRUE(shipped);
  std::string error;
  // Has to hold before the cases run: only if the unchanged file is accepted does a later refusal
  // point to the change.
  ASSERT_TRUE(GameConfiguration::FromJson(*shipped, error)) << error;
  struct Case {
    std::function<void(pf::Json&)> breakIt;
    const char* field;
  };
  // Besides ranges and missing fields, the cases cover names: "Skin" is refused as the kind of a
  // price, "Gold" is not a known name at all, and a timed entry may not be listed twice.
  const Case cases[] = {
      {[](pf::Json& j) { j["LevelNumPerMap"] = 0; }, "LevelNumPerMap: must be at least 1"},
      {[](pf::Json& j) { j["TimeToNextLife"] = 0; }, "TimeToNextLife: must be at least 1"},
      {[](pf::Json& j) { j["ExtraBubblesCost"]["entityType"] = "Skin"; }, "ExtraBubblesCost: entityType: a price"},
      {[](pf::Json& j) { j["RateUsRewardEntityType"] = "Gold"; }, "RateUsRewardEntityType: unknown name"},
      {[](pf::Json& j) { j["timedEntries"].push_back(j["timedEntries"][0]); }, "entryName: empty or listed twice"},
      {[](pf::Json& j) { j.erase("MaxLives"); }, "MaxLives: missing"},
  };
  for (const auto& c : cases) {
    pf::Json json = *shipped;
    c.breakIt(json);
    EXPECT_FALSE(GameConfiguration::FromJson(json, error)) << c.field;
    EXPECT_NE(error.find(c.field), std::string::npos) << error;
  }
}
