// Every shipped level, the catalogue and the configuration obey the rules the game relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "economy/daily/daily_content.h"
#include "economy/item_manager.h"
#include "economy/shop/offers.h"
#include "economy/shop/product_config.h"
#include "economy/value_system.h"
#include "foundation/localization.h"
#include "foundation/remote_asset_system.h"
#include "foundation/sound.h"
#include "foundation/values.h"
#include "game/board/game_configuration.h"
#include "game/board/level_info.h"
#include "game/board/level_system.h"
#include "game/skills/character_data.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/core/sha256.h"
#include "progression/challenge/challenge_level_system.h"
#include "ui/art/art.h"

using namespace PellmoraKit;

namespace {

class ContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
  }
  void TearDown() override {
    for (const auto& line : pf::Log::Captured()) ADD_FAILURE() << "logged: " << line.text;
  }
};

// The level asset names under a folder of "Levels/", with the folder.
std::vector<std::string> LevelNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& name : pf::Resources::List(folder.empty() ? "Levels" : "Levels/" + folder))
    names.push_back(folder.empty() ? name : folder + "/" + name);
  return names;
}

// The rules of one level that the board, the factory and the score bar rely on. Unknown tile
// names and covers on other cells than colour and random ones already stop the loader.
void CheckLevel(const std::string& name, const LevelInfo& info) {
  SCOPED_TRACE(name);
  ASSERT_EQ(static_cast<int>(info.Tiles.size()), info.Rows);
  for (int r = 0; r < info.Rows; ++r) {
    const auto& cells = info.Tiles[static_cast<size_t>(r)].Tiles;
    EXPECT_EQ(static_cast<int>(cells.size()), r % 2 == 0 ? info.Columns : info.Columns - 1) << "row " << r;
    for (const auto& cell : cells)
      if (cell) {
        EXPECT_TRUE(IsKnownTileName(cell->GetTileName())) << cell->GetTileName();
      }
  }
  EXPECT_FALSE(info.AvailableColors.empty());
  std::set<ColorBubbleType> distinct(info.AvailableColors.begin(), info.AvailableColors.end());
  EXPECT_EQ(distinct.size(), info.AvailableColors.size());
  EXPECT_GT(info.Star1Score, 0);
  EXPECT_LE(info.Star1Score, info.Star2Score);
  EXPECT_LE(info.Star2Score, info.Star3Score);
  EXPECT_GE(info.NumBubbles, 1);
  EXPECT_GT(info.GetTotalBubbleNum(), 0);
  EXPECT_FALSE(info.Goals.empty());
  for (const auto& goal : info.Goals) EXPECT_TRUE(goal->IsAchievable(info)) << goal->ToString();
}

}  // namespace

TEST_F(ContentTest, ConfigurationLoads) {
  auto config = GameConfiguration::Load();
  ASSERT_NE(config, nullptr);
  EXPECT_GT(config->GetTimeLimitInMinutes("AreaPack"), 0);
  auto tiles = TileSystem::Load();
  ASSERT_NE(tiles, nullptr);
  for (const auto& name : AllTileNames()) EXPECT_FALSE(tiles->GetSprite(name).empty()) << name;
}

TEST_F(ContentTest, CatalogueLevelsLoadInOrder) {
  auto system = LevelSystem::Load();
  ASSERT_NE(system, nullptr);
  ASSERT_GE(system->LevelCount(), 12);
  auto levels = system->GetLevelInfos();
  ASSERT_EQ(static_cast<int>(levels.size()), system->LevelCount());
  std::set<std::string> tilesUsed;
  std::set<CoverType> coversUsed;
  std::set<std::string> goalsUsed;
  for (int n = 1; n <= system->LevelCount(); ++n) {
    const auto& info = levels[static_cast<size_t>(n - 1)];
    ASSERT_NE(info, nullptr) << system->GetLevelName(n);
    EXPECT_EQ(info->Number, n) << system->GetLevelName(n);
    CheckLevel(system->GetLevelName(n), *info);
    for (const auto& row : info->Tiles)
      for (const auto& cell : row.Tiles)
        if (cell) {
          tilesUsed.insert(cell->GetTileName());
          coversUsed.insert(TileCover(cell.get()));
        }
    for (const auto& goal : info->Goals) goalsUsed.insert(goal->KindName());
  }
  // A tile introduction shows a tile that its level holds.
  for (const auto& intro : system->tileIntros) {
    ASSERT_GE(intro.levelIdx, 1);
    ASSERT_LE(intro.levelIdx, system->LevelCount());
    bool found = false;
    for (const auto& row : levels[static_cast<size_t>(intro.levelIdx - 1)]->Tiles)
      for (const auto& cell : row.Tiles) found = found || (cell && cell->GetTileName() == intro.tileName);
    EXPECT_TRUE(found) << intro.tileName << " in level " << intro.levelIdx;
  }
  // Every map area of the selection has its picture.
  ASSERT_FALSE(system->mapAreaBackgroundSprites.empty());
  for (const auto& sprite : system->mapAreaBackgroundSprites) EXPECT_TRUE(Art::Has(sprite)) << sprite;
  // The main levels together show every tile, cover and goal kind.
  for (const auto& name : AllTileNames()) EXPECT_TRUE(tilesUsed.count(name)) << name;
  EXPECT_EQ(static_cast<int>(coversUsed.size()), EnumCount<CoverType>());
  EXPECT_EQ(goalsUsed.size(), 4u);
}

TEST_F(ContentTest, EveryShippedLevelLoads) {
  std::vector<std::string> names = LevelNames("");
  auto challenges = LevelNames("Challenge");
  names.insert(names.end(), challenges.begin(), challenges.end());
  ASSERT_GE(challenges.size(), 2u);
  for (const auto& name : names) {
    auto info = FileUtils::LoadLevel(name);
    ASSERT_NE(info, nullptr) << name;
    CheckLevel(name, *info);
  }
  auto first = FileUtils::LoadLevel("Challenge/Challenge1");
  auto second = FileUtils::LoadLevel("Challenge/Challenge2");
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->AvailableColors, second->AvailableColors);
}

// The challenge catalogue lists every challenge asset, at least 30, in their order: entry n is
// "Challenge" + n, the name the start popup of numbered button n loads, and it loads as level n.
TEST_F(ContentTest, TheChallengeCatalogueListsEveryChallengeLevelInOrder) {
  auto system = ChallengeLevelSystem::Load();
  ASSERT_NE(system, nullptr);
  ASSERT_GE(system->LevelCount(), 30);
  EXPECT_EQ(static_cast<size_t>(system->LevelCount()), LevelNames("Challenge").size());
  auto levels = system->GetLevelInfos();
  ASSERT_EQ(static_cast<int>(levels.size()), system->LevelCount());
  for (int n = 1; n <= system->LevelCount(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(system->GetLevelName(n), "Challenge" + std::to_string(n));
    ASSERT_NE(levels[static_cast<size_t>(n - 1)], nullptr);
    EXPECT_EQ(levels[static_cast<size_t>(n - 1)]->Number, n);
    CheckLevel(system->GetLevelName(n), *levels[static_cast<size_t>(n - 1)]);
  }
}

// Every animal asset loads, reads in play without a missing bonus, and has a skill with its
// charge condition; "Fox", which every level can fall back on, is one of them, and the skills
// cover more than one kind.
TEST_F(ContentTest, EveryCharacterCarriesWhatPlayReads) {
  const auto names = pf::Resources::List("Characters");
  ASSERT_NE(std::find(names.begin(), names.end(), "Fox"), names.end());
  std::set<std::string> kinds;
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    CharacterData::ClearLoaded();
    auto data = CharacterData::Load(name);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->characterName, name);
    ASSERT_FALSE(data->skillDatas.empty());
    ASSERT_FALSE(data->skillDatas[0]->skillConditions.empty());
    EXPECT_GT(data->skillDatas[0]->skillConditions[0].threshold, 0);
    kinds.insert(data->skillDatas[0]->GetSkillTypeStr());
    auto wanted = CharacterData::BonusKindsReadInPlay();
    wanted.insert(wanted.end(), data->bonusConditions.begin(), data->bonusConditions.end());
    for (auto kind : wanted) EXPECT_TRUE(data->propertySystem.GetProperty(kind)) << EnumName(kind);
  }
  EXPECT_GE(kinds.size(), 3u);
}

namespace {

// The text of every source file of the game (tests, build and benchmarks left out).
std::vector<std::string> GameSources() {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(PELLMORA_ASSET_DIR).parent_path();
  std::vector<std::string> sources;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string top = fs::relative(it->path(), root).begin()->string();
    if (it->is_directory() && (top == "build" || top == "tests" || top == "bench" || top[0] == '.')) {
      it.disable_recursion_pending();
      continue;
    }
    const std::string ext = it->path().extension().string();
    if (!it->is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    std::ifstream in(it->path());
    std::stringstream text;
    text << in.rdbuf();
    sources.push_back(text.str());
  }
  return sources;
}

// The sound names named in the game's play and stop calls, read from its sources.
std::set<std::string> SoundNamesInSources() {
  const char* const calls[] = {"BoardSound::Play(", "PlaySoundFx(", "PlayMusicFx(", "StopSoundFx(", "StopAllSoundFx(",
                                "HasSound("};
  std::set<std::string> names;
  for (const std::string& source : GameSources()) {
    for (const char* call : calls) {
      for (size_t at = source.find(call); at != std::string::npos; at = source.find(call, at + 1)) {
        // The quoted words up to the end of the statement: the names it may play.
        const std::string statement = source.substr(at, source.find(';', at) - at);
        for (size_t open = statement.find('"'); open != std::string::npos;) {
          size_t close = statement.find('"', open + 1);
          if (close == std::string::npos) break;
          std::string word = statement.substr(open + 1, close - open - 1);
          auto isNameChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
          if (!word.empty() && std::all_of(word.begin(), word.end(), isNameChar)) names.insert(word);
          open = statement.find('"', close + 1);
        }
      }
    }
  }
  return names;
}

}  // namespace

TEST_F(ContentTest, RemoteBundlesMatchTheirCatalogDigests) {
  auto text = pf::Resources::LoadText("Remote/manifest.json");
  ASSERT_TRUE(text);
  pf::Json manifest = pf::Json::parse(*text);
  ASSERT_FALSE(manifest["bundles"].empty());
  for (const pf::Json& bundle : manifest["bundles"]) {
    const std::string name = bundle["name"];
    auto bytes = pf::Resources::LoadText("Remote/" + bundle["file"].get<std::string>());
    ASSERT_TRUE(bytes) << name;
    EXPECT_EQ(static_cast<int64_t>(bytes->size()), bundle["size"].get<int64_t>()) << name;
    ASSERT_TRUE(bundle.contains("sha256")) << name;
    EXPECT_EQ(pf::Sha256Hex(*bytes), bundle["sha256"].get<std::string>()) << name;
    if (bundle.contains("hash")) {
      EXPECT_EQ(Orvik::RemoteAssets::ContentHash(*bytes), bundle["hash"].get<std::string>()) << name;
    }
  }
}

TEST_F(ContentTest, EverySoundTheGamePlaysHasAClip) {
  std::set<std::string> clips;
  for (const auto& info : PellmoraKit::SoundCollection::Load("Sounds/Collections/Game").audioInfos)
    clips.insert(info.sound->name());

  // The names of the board, the launcher and skills, the popups, the reward screens and the gacha.
  std::set<std::string> names = {
      "Absorb",        "Bgm",         "Bomb",           "BombHorizontal", "BoostUp",    "Bubble",
      "Bump",          "Buy",         "Cloud",          "Coin",           "CoinsPopButton", "ColorBomb",
      "Concentrate",   "Eat",         "Energy",         "Explode",        "ForestAmbient",  "GrassLong",
      "GrassShort",    "Ice",         "LandMine",       "Leaf",           "LevelComplete",  "LevelUp",
      "NuclearBomb",   "PiggyAbsorb", "PopupClose",     "PopupOpen",      "ReachedGoal",    "Recover",
      "Release",       "RouletteStart", "Scratch",      "Shoot",          "SmokeBomb",      "Spike",
      "StarProgressBar", "StatusDown", "Sticky",        "Stone",          "Void",           "Warp",
      "Win"};
  for (const auto& character : Values::CharacterNames()) names.insert(character + "Skill");
  // And whatever the code itself names.
  const std::set<std::string> played = SoundNamesInSources();
  EXPECT_TRUE(played.count("Bubble") && played.count("SmokeBomb") && played.count("NuclearBomb"))
      << "the source scan found " << played.size() << " names";
  names.insert(played.begin(), played.end());

  for (const auto& name : names) EXPECT_TRUE(clips.count(name)) << "no clip for the sound " << name;
}


TEST_F(ContentTest, EveryItemTheGameGivesIsInTheCatalogueWithIconValueAndTexts) {
  auto json = pf::Resources::LoadJson("Configuration/ItemSystem");
  ASSERT_TRUE(json);
  const ItemSystem catalogue = ItemSystem::FromJson(*json);
  std::set<int> ids;
  for (const auto& item : catalogue.items) EXPECT_TRUE(ids.insert(item.id).second) << "id " << item.id << " twice";
  // The level rewards name items by id.
  auto levels = LevelSystem::Load();
  ASSERT_NE(levels, nullptr);
  for (int level = 1; level <= 300; ++level)
    if (auto reward = levels->GetItemReward(level)) {
      EXPECT_TRUE(ids.count(reward->itemId)) << "level " << level;
    }
  // Experience food fills the ids the jump to the characters serves.
  for (int id = 0; id <= ItemManager::kLastCharacterItemId; ++id) EXPECT_TRUE(ids.count(id)) << id;
  const std::string language = Translations::CurrentLanguage();
  for (const auto& item : catalogue.items) {
    SCOPED_TRACE(item.title);
    EXPECT_TRUE(Art::Has(catalogue.SpriteKeyOf(item.id)));
    EXPECT_GT(ValueSystem::Shipped().GetItemCoinValue(item.id), 0);
    for (const auto& lang : Translations::Languages()) {
      ASSERT_TRUE(Translations::SetCurrentLanguage(lang));
      EXPECT_TRUE(Translations::Find(item.title)) << lang;
      EXPECT_TRUE(Translations::Find(item.title + "Description")) << lang;
    }
  }
  Translations::SetCurrentLanguage(language);
}

// The offers as shipped: their settings read, every offer and month card has its store product,
// every item they give is in the catalogue, and the texts of their popups exist in each language.
TEST_F(ContentTest, EveryOfferHasItsProductItsBundleAndItsTexts) {
  OfferSettings settings;
  auto json = pf::Resources::LoadJson(Offers::kSettingsKey);
  ASSERT_TRUE(json);
  std::string error;
  ASSERT_TRUE(settings.ReadJson(*json, error)) << error;
  EXPECT_GT(settings.piggyBankDiamondAmount, 0);
  const IapProductLists lists = ProductConfig::LoadLists();
  std::set<std::string> offers, storeIds;
  for (const auto& item : lists.SpecialIapItems) {
    offers.insert(item.SpecialOfferName);
    EXPECT_TRUE(storeIds.insert(item.StoreId).second) << item.StoreId << " sold twice";
  }
  for (const char* name : {Offers::kPiggyBank, Offers::kBeginnerPack, Offers::kBoosterPack, Offers::kAreaPack,
                           Offers::kGoldenWeekPack})
    EXPECT_TRUE(offers.count(name)) << name;
  for (const auto& sub : lists.subscriptionItems) {
    EXPECT_TRUE(storeIds.insert(sub.StoreId).second) << sub.StoreId << " sold twice";
    EXPECT_NE(settings.Card(sub.entryName), nullptr) << sub.entryName;
  }
  for (const char* entry : {"is_small_subscription", "is_mid_subscription"})
    EXPECT_TRUE(std::any_of(lists.subscriptionItems.begin(), lists.subscriptionItems.end(),
                            [&](const auto& sub) { return sub.entryName == entry; }))
        << entry;
  auto catalogue = pf::Resources::LoadJson("Configuration/ItemSystem");
  ASSERT_TRUE(catalogue);
  const ItemSystem items = ItemSystem::FromJson(*catalogue);
  std::vector<IapPack::IapReward> given = settings.beginnerRewards;
  for (const auto* list : {&settings.boosterRewards, &settings.goldenWeekRewards})
    given.insert(given.end(), list->begin(), list->end());
  for (const auto& reward : Offers::AreaBundle(13)) given.push_back(reward);
  // Every rarity of the animals has a compensation of an item in the catalogue, for the pack's
  // character when it is owned already.
  auto compensations = pf::Resources::LoadJson(ItemManager::kRepeatCharacterCompensationsKey);
  ASSERT_TRUE(compensations);
  const auto rows = ItemManager::ReadRepeatCharacterCompensations(*compensations, items);
  for (auto rarity : {PellmoraKit::Rarity::Normal, PellmoraKit::Rarity::Rare, PellmoraKit::Rarity::SuperRare}) {
    PellmoraKit::CharacterData animal;
    animal.rarity = rarity;
    const std::string letters = animal.GetRarityString();
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const auto& row) { return row.rarity == letters; })) << letters;
  }
  for (const auto& row : rows) given.push_back(IapPack::IapReward(EntityType::Item, row.compensationItemId, 1));
  for (const auto& reward : given)
    if (reward.entityType == EntityType::Item) {
      EXPECT_NE(items.FetchItemById(reward.id), nullptr) << reward.ToString();
    }
  const std::string language = Translations::CurrentLanguage();
  for (const auto& lang : Translations::Languages()) {
    ASSERT_TRUE(Translations::SetCurrentLanguage(lang));
    for (const char* token : {"PiggyBank", "PiggyBankLockedDescription", "PiggyBankUnlockedDescription", "PiggyBankLocked",
                              "PurchaseDiamondAlert", "BeginnerPack", "BoosterPack", "AreaPack", "GoldenWeekPack",
                              "CharacterObtainAlert", "RepeatCharacterDescription", "DiamondMonthCard",
                              "DiamondMonthCardDescription", "VIPMonthCard", "VIPMonthCardDescription",
                              "ClaimDailySubscriptionReward", "ClaimSubscriptionReward"})
      EXPECT_TRUE(Translations::Find(token)) << lang << " " << token;
    for (const auto& card : settings.monthCards) EXPECT_TRUE(Translations::Find(card.alertToken)) << lang << " " << card.alertToken;
  }
  Translations::SetCurrentLanguage(language);
}

namespace {

// Every quoted text of the game's own sources: the names the code stores and reads, and whatever
// else it quotes.
std::set<std::string> QuotedTextsInSources() {
  std::set<std::string> texts;
  for (const std::string& source : GameSources()) {
    for (size_t open = source.find('"'); open != std::string::npos;) {
      size_t close = open + 1;
      while (close < source.size() && source[close] != '"' && source[close] != '\n')
        close += source[close] == '\\' ? 2 : 1;
      if (close >= source.size()) break;
      if (source[close] == '"') texts.insert(source.substr(open + 1, close - open - 1));
      open = source.find('"', close + 1);
    }
  }
  return texts;
}

bool AllDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Each goal's claim flag is the saved flag named by the goal: a name shared with another goal or
// with any key the game stores would claim one by the other, or read a counter as a claim.
TEST_F(ContentTest, EveryGoalNameIsASavedKeyOfItsOwnAndEveryGoalCountsWhatTheGameCounts) {
  std::vector<AchievementView::AchievementEntry> goals = AchievementContent::Shipped().Entries();
  const auto& quests = ShippedDailyQuests().requirements;
  goals.insert(goals.end(), quests.begin(), quests.end());
  for (const auto& day : DailyContent::Shipped().beginnerMissions) goals.insert(goals.end(), day.begin(), day.end());
  ASSERT_GE(quests.size(), 5u);
  ASSERT_EQ(DailyContent::Shipped().beginnerMissions.size(), 7u);
  ASSERT_GE(AchievementContent::Shipped().categories.size(), 5u);

  const std::set<std::string> quoted = QuotedTextsInSources();
  ASSERT_TRUE(quoted.count("daily_login_reward") && quoted.count("PassLevelDaily") && quoted.count("title_name_"))
      << "the source scan found " << quoted.size() << " texts";
  std::set<std::string> counters(quoted.begin(), quoted.end());
  for (const auto& names : {Values::DailyEntryNames, Values::DailyTriggerNames, Values::gameStatisticsKeys})
    counters.insert(names.begin(), names.end());
  std::set<std::string> characters;
  for (const auto& name : Values::CharacterNames()) characters.insert(name);

  std::set<std::string> seen;
  const std::string language = Translations::CurrentLanguage();
  for (const auto& goal : goals) {
    const std::string& name = goal.achievementName;
    SCOPED_TRACE(name);
    EXPECT_TRUE(seen.insert(name).second) << "two goals share the name";
    EXPECT_FALSE(quoted.count(name)) << "the code names this key itself";
    // Built keys: a quoted prefix and an index ("level_stars_" + n), a daily counter ("...Win"),
    // a date entry, or a character's own keys.
    for (const auto& text : quoted) {
      if (text.empty() || name.size() <= text.size() || name.compare(0, text.size(), text) != 0) continue;
      const std::string rest = name.substr(text.size());
      EXPECT_FALSE(AllDigits(rest) || rest == "Win" || rest == "_prev_date_time") << "built from \"" << text << "\"";
    }
    for (const auto& character : characters) {
      EXPECT_NE(name, "Has" + character);
      EXPECT_NE(name.rfind(character, 0), 0u) << "starts like the keys of " << character;
    }
    // The counter it measures is one the game writes.
    EXPECT_TRUE(counters.count(goal.packageName)) << "nothing counts " << goal.packageName;
    EXPECT_GT(goal.threshold, 0);
    EXPECT_GT(goal.rewardAmount, 0);
    EXPECT_TRUE(IapPack::IapReward(goal.entityType, goal.itemId, goal.rewardAmount).IsGrantable());
    EXPECT_TRUE(Art::Has(goal.achievementSprite)) << goal.achievementSprite;
    const std::string token = name.substr(0, name.find('#'));
    for (const auto& lang : Translations::Languages()) {
      ASSERT_TRUE(Translations::SetCurrentLanguage(lang));
      EXPECT_TRUE(Translations::Find(token)) << lang;
      auto description = Translations::Find(goal.achievementDescription);
      EXPECT_TRUE(description && description->find("$prop") != std::string::npos) << lang;
    }
  }
  // Names of one kind never collide with the counters the goals read either.
  for (const auto& goal : goals) EXPECT_FALSE(seen.count(goal.packageName)) << goal.packageName;
  Translations::SetCurrentLanguage(language);

  // The seven login rewards and the bars can all be granted.
  const DailyContent& daily = DailyContent::Shipped();
  ASSERT_EQ(daily.dailyRewards.size(), 7u);
  for (const auto& bar : {daily.weeklyBar, AchievementContent::Shipped().titleBar}) {
    ASSERT_FALSE(bar.thresholds.empty());
    EXPECT_TRUE(std::is_sorted(bar.thresholds.begin(), bar.thresholds.end()));
  }
  EXPECT_LE(daily.weeklyBar.thresholds.back(), 7);
  EXPECT_LE(AchievementContent::Shipped().titleBar.thresholds.back(),
            static_cast<float>(AchievementContent::Shipped().Entries().size()));
}

// Every product of the four lists is in the simulated store's catalogue with its type and price,
// the item shop sells catalogue items, and the shop's texts exist in every language.
TEST_F(ContentTest, EveryStoreProductIsInTheCatalogue) {
  auto json = pf::Resources::LoadJson("Configuration/GameConfiguration");
  ASSERT_TRUE(json);
  std::string error;
  auto lists = ProductConfig::ListsFromJson(*json, error);
  ASSERT_TRUE(lists) << error;
  EXPECT_FALSE(lists->IapItems.empty());
  EXPECT_FALSE(lists->IapPacks.empty());
  const auto catalogue = ProductConfig::LoadCatalogue();
  auto find = [&](const std::string& id) -> const pf::StoreProduct* {
    for (const auto& p : catalogue)
      if (p.id == id) return &p;
    return nullptr;
  };
  std::set<std::string> ids;
  for (const auto& id : ProductConfig::StoreIds(*lists)) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(ids.insert(id).second) << "listed twice";
    const pf::StoreProduct* product = find(id);
    ASSERT_TRUE(product);
    bool subscription = false;
    for (const auto& sub : lists->subscriptionItems) subscription = subscription || sub.StoreId == id;
    EXPECT_EQ(product->type, subscription ? pf::ProductType::Subscription : pf::ProductType::Consumable);
    for (const std::string& language : Translations::Languages())
      EXPECT_TRUE(product->titles.count(language)) << "no title in " << language;
  }
  for (const auto& item : lists->IapItems) {
    EXPECT_NEAR(find(item.StoreId)->price, item.usdPrice, 0.001) << item.StoreId;
    EXPECT_GE(item.CoinIcon, 0);
    EXPECT_LT(item.CoinIcon, 3);
  }
  std::set<std::string> entries;
  for (const auto& sub : lists->subscriptionItems) entries.insert(sub.entryName);
  EXPECT_EQ(entries, (std::set<std::string>{Values::IS_SMALL_SUBSCRIPTION, Values::IS_MID_SUBSCRIPTION}));

  auto items = pf::Resources::LoadJson("Configuration/ItemSystem");
  ASSERT_TRUE(items);
  const ItemSystem itemCatalogue = ItemSystem::FromJson(*items);
  const ProductSystem shop = ProductSystem::Load();
  EXPECT_FALSE(shop.products.empty());
  for (const auto& product : shop.products) EXPECT_TRUE(itemCatalogue.FetchItemById(product.itemId)) << product.itemId;

  std::vector<std::string> tokens = {"PurchaseDiamondAlert", "GainIapRewardDescription", "MostPopular", "BestValue",
                                     "PurchasingUnavailable", "ExistingPurchasePending", "ProductUnavailable",
                                     "SignatureInvalid", "PaymentDeclined", "DuplicateTransaction", "Unknown",
                                     "EarnCoinAlertPrefix", "EarnCoinAlertSuffix", "ItemObtainAlert",
                                     "StoreConfirmTitle", "StoreConfirmBuy", "StoreConfirmCancel"};
  for (const auto& pack : lists->IapPacks) tokens.push_back(pack.packageName);
  const std::string language = Translations::CurrentLanguage();
  for (const auto& lang : Translations::Languages()) {
    ASSERT_TRUE(Translations::SetCurrentLanguage(lang));
    for (const auto& token : tokens) EXPECT_TRUE(Translations::Find(token)) << lang << " " << token;
  }
  Translations::SetCurrentLanguage(language);
}
