/*
 * Tests purchases, grants, the player's items file, level rewards, in-app purchase rewards and the
 * stored names of the economy's values. Most tests share a fixture that sets up a manager with a
 * two-item catalogue, its own preference store and a temporary folder for the items file. They act
 * through the manager, the reward classes or the coin and life systems, then read the result back
 * from the preferences, the file's text and the captured log. Many run as tables whose rows reset
 * the shared state first, because an absent key or file is a case of its own. The tests outside
 * the fixture work without a manager, on JSON text and key names.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "economy/balances.h"
#include "economy/check_for_free_lives.h"
#include "economy/economy_links.h"
#include "economy/item_manager.h"
#include "economy/player_items.h"
#include "economy/reward.h"
#include "foundation/values.h"
#include "online/orvik_stat.h"
#include "platform/core/log.h"
#include "support/mutated_inputs.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "support/cloud_test.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using pf::PlayerPrefs;

namespace {

class ItemManagerTest : public ::testing::Test {
 protected:
  // The log is cleared so that a test's message checks match its own lines. The folder is set here
  // because the manager reads its items file on first use, not when it is created.
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    manager = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
    manager->dataFolder = folder;
    manager->itemSystem.items = {Item{1, "Apple", 10, "A fresh apple", true, 0, "apple"},
                                 Item{2, "Cake", 50, "", true, 1, ""}};
    // Records each request for the shop as type and amount, such as "Coin:-1", so that a test can
    // check both the content and the number of alerts.
    EconomyLinks::Get().notEnoughAlert = [this](BaseScreen*, EntityType type, int amount) {
      alerts.push_back(std::string(EntityTypeName(type)) + ":" + std::to_string(amount));
    };
  }
  std::string FileText() const { return ReadBytes(temp / "playerItems.json"); }
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before
  // the manager reads it. Earlier content is replaced.
  void WriteFile(const std::string& text) const { std::ofstream(fs::path(folder) / "playerItems.json") << text; }
  // A manager that has not read the file yet, with the same catalogue.
  ItemManager* Fresh() {
    // Copied first, since the catalogue goes away with the old manager. The old one must be
    // destroyed at once: a manager created while another lives destroys itself.
    auto catalogue = manager->itemSystem;
    pf::DestroyImmediate(manager->gameObject());
    manager = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
    manager->dataFolder = folder;
    manager->itemSystem = catalogue;
    return manager;
  }

  pf::HeadlessRunner runner;
  TempDir temp;
  // Initialised from temp, so it has to stay declared after it.
  std::string folder = temp.path.string();
  ItemManager* manager = nullptr;
  std::vector<std::string> alerts;
};

// Every row makes one purchase and expects exactly one of the two callbacks to run, once.
TEST_F(ItemManagerTest, PurchaseTakesThePriceOrAsksForTheShop) {
  struct Case {
    const char* label;
    EntityType kind;
    int coins, diamonds, lives;  // -1: not stored
    int cost;
    bool success;
    const char* alert;  // "" when none
    int coinsAfter, diamondsAfter, livesAfter;
  };
  // The price may use up the whole balance: 300 coins pay for 300, while 299 fail and ask for the
  // shop. An item kind or a negative cost fails without an alert, since more currency would not
  // help. Taking -50 from 100 coins would have raised them to 150.
  const Case cases[] = {
      {"exact coins", EntityType::Coin, 300, 0, 5, 300, true, "", 0, 0, 5},
      {"short coins", EntityType::Coin, 299, 0, 5, 300, false, "Coin:-1", 299, 0, 5},
      {"diamonds", EntityType::Gem, 0, 9, 5, 6, true, "", 0, 3, 5},
      {"missing diamonds", EntityType::Gem, 0, -1, 5, 1, false, "Gem:-1", 0, 0, 5},
      {"missing lives read as 5", EntityType::Heart, 0, 0, -1, 2, true, "", 0, 0, 3},
      {"short lives", EntityType::Heart, 0, 0, 1, 2, false, "Heart:-1", 0, 0, 1},
      {"items are no currency", EntityType::Item, 100, 100, 5, 1, false, "", 100, 100, 5},
      {"negative cost refused", EntityType::Coin, 100, 0, 5, -50, false, "", 100, 0, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Rows depend on absent keys. The "diamonds" row leaves 3 behind, which would let the "missing
    // diamonds" row buy something for 1.
    PlayerPrefs::DeleteAll();
    alerts.clear();
    if (c.coins >= 0) PlayerPrefs::SetInt("num_coins", c.coins);
    if (c.diamonds >= 0) PlayerPrefs::SetInt("num_diamonds", c.diamonds);
    if (c.lives >= 0) PlayerPrefs::SetInt("num_lives", c.lives);
    int successes = 0, failures = 0;
    manager->PurchaseButtonOnClick(nullptr, c.kind, c.cost, [&] { ++successes; }, [&] { ++failures; });
    EXPECT_EQ(successes, c.success ? 1 : 0);
    EXPECT_EQ(failures, c.success ? 0 : 1);
    // The whole list is compared, so a repeated alert fails as well as a wrong one.
    EXPECT_EQ(alerts, std::string(c.alert).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.alert});
    EXPECT_EQ(PlayerPrefs::GetInt("num_coins"), c.coinsAfter);
    EXPECT_EQ(PlayerPrefs::GetInt("num_diamonds"), c.diamondsAfter);
    EXPECT_EQ(PlayerPrefs::GetInt("num_lives", 5), c.livesAfter);
  }
  EXPECT_TRUE(pf::Log::Contains("Purchase button on click Coin : 300"));
}

// Each row starts with nothing stored, so the first read or write has to supply the starting
// balance. A path with a fallback of its own would begin from something other than 300 coins or 7
// lives.
TEST_F(ItemManagerTest, ANewPlayersBalancesReadTheSameOnEveryPath) {
  // Numbers unlike the shipped ones, to show that every path takes them from the one record.
  BalanceConfig::Current() = {/*InitialCoins=*/300, /*MaxLives=*/7, /*TimeToNextLife=*/60, /*LivesRefillCost=*/12};
  struct Case {
    const char* label;
    std::function<void(ItemManager&)> act;
    int coins, diamonds, lives;  // what the readers give afterwards
  };
  // The inner lambda captures by value because it runs after buy has returned. Both callbacks are
  // left empty, so a purchase has to cope without them.
  auto buy = [](EntityType kind, int cost) {
    return [kind, cost](ItemManager& m) { m.PurchaseButtonOnClick(nullptr, kind, cost, {}, {}); };
  };
  // Grants may pass the maximum of 7 lives, giving 8 or 9, but AddOneLife stops at 7. The refused
  // purchases ask for one more than the balance, 301 coins and 8 lives, and leave it as it was.
  const Case cases[] = {
      {"nothing done", [](ItemManager&) {}, 300, 0, 7},
      {"one life granted", [](ItemManager& m) { m.GetEntityReward(EntityType::Heart, 1, -1, ""); }, 300, 0, 8},
      {"a life reward", [](ItemManager&) { HeartReward(2).GainReward(1); }, 300, 0, 9},
      {"coins granted", [](ItemManager& m) { m.GetEntityReward(EntityType::Coin, 15, -1, ""); }, 315, 0, 7},
      {"a coin reward", [](ItemManager&) { CoinReward(10).GainReward(1); }, 310, 0, 7},
      {"diamonds granted", [](ItemManager& m) { m.AddDiamonds(4); }, 300, 4, 7},
      {"lives spent", buy(EntityType::Heart, 2), 300, 0, 5},
      {"coins spent", buy(EntityType::Coin, 120), 180, 0, 7},
      {"more coins than a new player has", buy(EntityType::Coin, 301), 300, 0, 7},
      {"more lives than a new player has", buy(EntityType::Heart, 8), 300, 0, 7},
      {"one life lost", [](ItemManager&) { LivesSystem::Instance().RemoveLife(); }, 300, 0, 6},
      {"refilled life", [](ItemManager&) { LivesSystem::Instance().AddOneLife(); }, 300, 0, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    PlayerPrefs::DeleteAll();
    c.act(*manager);
    EXPECT_EQ(manager->GetCoinNum(), c.coins);
    EXPECT_EQ(manager->GetDiamondNum(), c.diamonds);
    EXPECT_EQ(manager->GetLiveNum(), c.lives);
    // What was stored agrees with what was read.
    EXPECT_EQ(PlayerPrefs::GetInt("num_coins", c.coins), c.coins);
    // The expected value is also the fallback, so a row that stored nothing passes, and a stored
    // number that differs from the one read fails.
    EXPECT_EQ(PlayerPrefs::GetInt("num_lives", c.lives), c.lives);
  }
}

TEST_F(ItemManagerTest, GrantsOfEveryKind) {
  std::vector<int> coinEvents;
  // Listeners get the new total, not the amount added: one grant of 15 gives one event with the
  // initial coins plus 15.
  auto id = CoinsSystem::Instance().onCoinsUpdated.Add([&](int n) { coinEvents.push_back(n); });
  manager->GetEntityReward(EntityType::Coin, 15, -1, "");  // a missing balance starts at the initial coins
  // The listener refers to a local vector, so it must be removed before the test ends.
  CoinsSystem::Instance().onCoinsUpdated.Remove(id);
  EXPECT_EQ(PlayerPrefs::GetInt("num_coins"), BalanceConfig::Current().InitialCoins + 15);
  EXPECT_EQ(coinEvents, std::vector<int>{BalanceConfig::Current().InitialCoins + 15});

  // IapReward takes the id before the amount, GetEntityReward the amount before the id. Here -1 is
  // the id and 3 the number of diamonds.
  manager->GetIapReward(IapPack::IapReward(EntityType::Gem, -1, 3));
  EXPECT_EQ(manager->GetDiamondNum(), 3);
  PlayerPrefs::SetInt("num_lives", 5);
  manager->GetEntityReward(EntityType::Heart, 1, -1, "");
  EXPECT_EQ(manager->GetLiveNum(), 6);  // not capped
  // Two grants to booster 3, of 2 and then 1. The starting stock counts once: the second grant
  // adds to the stored sum.
  manager->GetEntityReward(EntityType::Booster, 2, 3, "");
  manager->GetEntityReward(EntityType::Booster, 1, 3, "");
  // A missing stock reads as the starting stock, for grants as for the booster buttons.
  EXPECT_EQ(PlayerPrefs::GetInt("num_boosters_3"), ItemManager::kDefaultBoosterNum + 3);
  manager->GetEntityReward(EntityType::Item, 4, 1, "");
  EXPECT_EQ(manager->GetItemAmount(1), 4);
  // A skin is recorded by name. Without one nothing is stored, not even a key with an empty
  // ending.
  manager->GetEntityReward(EntityType::Skin, 1, -1, "");
  manager->GetEntityReward(EntityType::Skin, 1, -1, "FoxScarf");
  EXPECT_EQ(PlayerPrefs::GetInt("has_skin_FoxScarf"), 1);
  EXPECT_FALSE(PlayerPrefs::HasKey("has_skin_"));

  // Titles: a lower index after a higher one only sets its flag.
  auto recorder = std::make_shared<RecordingTransport>();
  OrvikStat* stat = OrvikStat::Instance();
  // The recorder takes the place of a transport, so the test can count the requests and read their
  // bodies.
  stat->SetCloud(std::make_shared<pf::cloud::Cloud>(recorder));
  stat->country = OrvikStat::Country::JP;
  stat->uid = "uid=42:token";
  // Title 3 is granted before title 2. Both flags are set, but the shown title stays 3 and the
  // single request carries it.
  manager->GetEntityReward(EntityType::Title, 1, 3, "");
  manager->GetEntityReward(EntityType::Title, 1, 2, "");
  EXPECT_EQ(PlayerPrefs::GetInt("personal_title_name"), 3);
  EXPECT_EQ(PlayerPrefs::GetInt("personal_title_2"), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("personal_title_3"), 1);
  // The request may come some steps after the grant, so the runner is stepped until it is there.
  // The size check below must stop the test on failure, as the first element is read next.
  ASSERT_TRUE(StepUntilReal(runner, [&] { return !recorder->Requests().empty(); }));
  ASSERT_EQ(recorder->Requests().size(), 1u);
  EXPECT_EQ(recorder->Requests()[0].path, "/user/set_basic_information");
  const std::string nickname = pf::cloud::ParseForm(recorder->Requests()[0].body)[0].second;
  // The title travels as a suffix of the nickname, an "@" and its index.
  EXPECT_EQ(nickname.substr(nickname.size() - 2), "@3");
  // The instance is shared, so the recorder is taken out again once the titles are checked.
  stat->SetCloud(nullptr);

  // Event tokens go to the token balance of the event that runs, and to none while none does.
  EXPECT_FALSE(manager->GetEntityReward(EntityType::EventToken, 5, -1, ""));
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "Try to get event token when no event is presented"));
  std::string running;
  // The hook reads running by reference, so assigning a name below starts an event without setting
  // the hook again. While the name is empty, the grant is refused and returns false.
  EconomyLinks::Get().liveEventName = [&] { return running; };
  EXPECT_FALSE(manager->GetEntityReward(EntityType::EventToken, 5, -1, ""));
  running = "Sakura";
  EXPECT_TRUE(manager->GetEntityReward(EntityType::EventToken, 5, -1, ""));
  EXPECT_TRUE(manager->GetEntityReward(EntityType::EventToken, 2, -1, ""));
  // 5 + 2 from the two accepted grants; the refused ones were not saved up for the event.
  EXPECT_EQ(PlayerPrefs::GetInt(Values::GetEventTokenName("Sakura")), 7);
}

TEST_F(ItemManagerTest, ItemsFileRoundTripsInItsFormat) {
  // Entries keep the order in which their items were first added, here 2, 1, 99. The second call
  // for item 2 adds to its entry, 3 + 1 = 4.
  manager->AddItem(2, 3);
  manager->AddItem(1, 1);
  manager->AddItem(2, 1);
  manager->AddItem(99, 1);  // not in the catalogue: kept under its id
  // Compared byte for byte: member order, the absence of spaces and the final newline are all part
  // of the format. Item 99 has no catalogue entry, so its other members hold their defaults.
  EXPECT_EQ(FileText(),
            R"({"itemStatuses":[)"
            R"({"item":{"id":2,"title":"Cake","value":50,"description":"","stackable":true,"rarity":1,"slug":"","sprite":{"instanceID":0}},"amount":4},)"
            R"({"item":{"id":1,"title":"Apple","value":10,"description":"A fresh apple","stackable":true,"rarity":0,"slug":"apple","sprite":{"instanceID":0}},"amount":1},)"
            R"({"item":{"id":99,"title":"","value":0,"description":"","stackable":true,"rarity":0,"slug":"","sprite":{"instanceID":0}},"amount":1}]})"
            "\n");

  // A later catalogue change does not touch the stored copy.
  auto* next = Fresh();
  next->itemSystem.items = {Item{2, "BigCake", 80, "", true, 1, ""}};
  EXPECT_EQ(next->GetItemAmount(2), 4);
  // The player's record answers from the copy in the file, GetItemById from the catalogue, so the
  // two titles may differ.
  EXPECT_EQ(next->GetPlayerItems().GetItemStatus(2)->item.title, "Cake");
  EXPECT_EQ(next->GetItemById(2)->title, "BigCake");
}

TEST_F(ItemManagerTest, BadItemsFilesStartEmptyAndUnreadableOnesAreKept) {
  struct Case {
    const char* label;
    const char* content;  // nullptr: no file
    // Expected for a file that is there but empty. A first run without a file is normal and gives
    // no such line.
    bool pathMessage;
    // Set for text that can't be read as a record; an empty file has nothing worth keeping.
    bool keptAside;
    size_t itemsAfter;
  };
  // The last row is a readable file: unknown members are passed over and missing ones take their
  // defaults, so both entries survive.
  const Case cases[] = {
      {"first run", nullptr, false, false, 0},
      {"empty file", "", true, false, 0},
      {"not JSON", "{\"itemStatuses\":[{\"item\":{\"id\":1", false, true, 0},
      {"wrong root", "[1,2]", false, true, 0},
      {"missing and unknown members", R"({"itemStatuses":[{"item":{"id":1,"extra":7},"amount":2},{"amount":1}],"v":2})",
       false, false, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Removes the items file and the copies kept by the previous row, which would otherwise count
    // as this row's. WriteFile needs the folder to exist again.
    fs::remove_all(folder);
    fs::create_directories(folder);
    pf::Log::ClearCaptured();
    if (c.content) WriteFile(c.content);
    auto* m = Fresh();
    EXPECT_EQ(m->GetPlayerItems().itemStatuses.size(), c.itemsAfter);
    EXPECT_EQ(pf::Log::Contains("Unable to load resource in path : playerItems.json"), c.pathMessage);
    // In this table, no items afterwards means that the manager fell back to an empty record,
    // which it logs.
    EXPECT_EQ(pf::Log::Contains("player items are null"), c.itemsAfter == 0);
    bool aside = false;
    for (auto& entry : fs::directory_iterator(folder)) {
      // rfind with position 0 matches at the start of the name alone, so whatever suffix the kept
      // copy has is accepted.
      if (entry.path().filename().string().rfind("playerItems.json.corrupt", 0) != 0) continue;
      aside = true;
      std::ifstream in(entry.path());
      std::stringstream ss;
      ss << in.rdbuf();
      EXPECT_EQ(ss.str(), c.content);
    }
    EXPECT_EQ(aside, c.keptAside);
    // The empty record is saved as soon as it is made, so a mere read leaves a valid file behind.
    if (c.itemsAfter == 0) {
      EXPECT_EQ(FileText(), "{\"itemStatuses\":[]}\n");
    }
  }
  // The last file: an entry without an item reads as id -1.
  EXPECT_EQ(manager->GetItemAmount(1), 2);
  EXPECT_EQ(manager->GetPlayerItems().itemStatuses[1].item.id, -1);
}

TEST_F(ItemManagerTest, UsingItems) {
  // A load without a file would have created one, so its absence shows that an amount of 0 returns
  // early.
  manager->UseItem(1, 0);  // nothing, not even a load
  EXPECT_FALSE(fs::exists(fs::path(folder) / "playerItems.json"));

  manager->UseItem(1, 1);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "attempting to use item that is not owned"));
  manager->AddItem(1, 2);
  std::string before = FileText();
  // Asking for 3 out of 2 is refused as a whole: neither the amount nor the file changes.
  manager->UseItem(1, 3);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "attempting to use item more than owned"));
  EXPECT_EQ(manager->GetItemAmount(1), 2);
  EXPECT_EQ(FileText(), before);
  // With the last argument true the same request goes through and the amount stops at 0 instead of
  // reaching -1.
  manager->UseItem(1, 3, true);
  EXPECT_EQ(manager->GetItemAmount(1), 0);
  EXPECT_EQ(manager->GetPlayerItems().itemStatuses.size(), 1u);  // entries stay at 0

  // Asking about an item never owned adds nothing.
  before = FileText();
  EXPECT_EQ(manager->GetItemAmount(2), 0);
  // A catalogue item that isn't owned gives a status with amount 0. An id outside the catalogue,
  // 42 below, gives none and logs an error.
  auto status = manager->GetItemStatus(2);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->amount, 0);
  EXPECT_FALSE(manager->GetItemStatus(42));
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "no item with id : 42"));
  EXPECT_EQ(FileText(), before);

  EXPECT_EQ(manager->GetPurchaseLimit(EntityType::Coin, 100), 2);  // a new player's 200 coins
  PlayerPrefs::SetInt("num_coins", 350);
  // Whole purchases count: 350 / 100 is 3, with 50 coins left over.
  EXPECT_EQ(manager->GetPurchaseLimit(EntityType::Coin, 100), 3);
  // A price of 0 gives a limit of 0 rather than a division by zero.
  EXPECT_EQ(manager->GetPurchaseLimit(EntityType::Coin, 0), 0);
}

TEST_F(ItemManagerTest, LevelRewardsGrantTheirFlooredAmount) {
  // Stored as 0 so that the initial coins do not enter the sums below.
  PlayerPrefs::SetInt("num_coins", 0);
  CoinReward coins(15);
  coins.GainReward(2);
  EXPECT_EQ(manager->GetCoinNum(), 30);
  // 15 * 1.5 = 22.5, floored to 22, and 30 + 22 = 52.
  coins.GainReward(1.5f);
  EXPECT_EQ(manager->GetCoinNum(), 52);
  PlayerPrefs::SetInt("num_lives", 5);
  HeartReward(1).GainReward(1);
  EXPECT_EQ(manager->GetLiveNum(), 6);
  // 3 * 1.5 = 4.5 gives 4 items of id 1.
  ItemReward(1, 3).GainReward(1.5f);
  EXPECT_EQ(manager->GetItemAmount(1), 4);

  // The minimum is included and the maximum is not: 3 to 6 gives 3, 4 or 5. In 200 draws all three
  // should turn up, and the set comparison fails if one is missing or a 6 appears.
  Reward random;
  random.isRandomAmount = true;
  random.randomAmountMin = 3;
  random.randomAmountMax = 6;
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) seen.insert(random.GetRewardAmount());
  EXPECT_EQ(seen, (std::set<int>{3, 4, 5}));
}

TEST_F(ItemManagerTest, ALaterItemManagerDestroysItself) {
  auto* second = pf::GameObject::Create("SecondItemManager");
  // The reference turns false once the object is destroyed, which the raw pointer could not tell.
  pf::Ref<pf::GameObject> ref(second);
  // The second manager takes its whole game object with it, after a step of the runner, and the
  // first stays the instance.
  second->AddComponent<ItemManager>();
  runner.Step();
  EXPECT_FALSE(ref);
  EXPECT_EQ(ItemManager::Instance(), manager);
  EXPECT_TRUE(manager->gameObject()->IsKeptAcrossLoads());
}

// An owned character's compensation is the first entry of its rarity; the asset's rows that name
// no rarity, an unknown item or an amount below 1 are left out with a line each.
TEST_F(ItemManagerTest, RepeatCharacterCompensationsByRarity) {
  // Five of the eight rows are bad: an empty rarity, the unknown item 9, an amount of 0, an amount
  // that is text and a bare 7 instead of an object.
  const auto read = ItemManager::ReadRepeatCharacterCompensations(pf::Json::parse(R"({"repeatCharacterCompensations": [
      {"rarity": "R", "compensationItemId": 2, "compensationItemAmount": 3},
      {"rarity": "", "compensationItemId": 1, "compensationItemAmount": 3},
      {"rarity": "N", "compensationItemId": 9, "compensationItemAmount": 3},
      {"rarity": "N", "compensationItemId": 1, "compensationItemAmount": 0},
      {"rarity": "N", "compensationItemId": 1, "compensationItemAmount": "many"},
      7,
      {"rarity": "N", "compensationItemId": 1, "compensationItemAmount": 4},
      {"rarity": "R", "compensationItemId": 1, "compensationItemAmount": 8}]})"),
                                                                   manager->itemSystem);
  using C = ItemManager::RepeatCharacterCompensation;
  // The reader keeps the asset's order and both rows for "R". Choosing the first is left to the
  // lookup, so this order decides what a player gets.
  EXPECT_EQ(read, (std::vector<C>{{"R", 2, 3}, {"N", 1, 4}, {"R", 1, 8}}));
  EXPECT_EQ(std::count_if(pf::Log::Captured().begin(), pf::Log::Captured().end(),
                          [](const pf::LogLine& l) { return l.level == pf::LogLevel::Error; }),
            5);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "no item 9"));
  // A wrong root, a list that is a number and a missing list each give an empty result instead of
  // an exception.
  for (const char* bad : {R"([])", R"({"repeatCharacterCompensations": 3})", R"({})"}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(ItemManager::ReadRepeatCharacterCompensations(pf::Json::parse(bad), manager->itemSystem).empty());
  }

  manager->repeatCharacterCompensations = read;
  // "SR" is a rarity without a row, and "Ghost" has no rarity at all; both must end without a
  // compensation.
  EconomyLinks::Get().characterRarity = [](const std::string& name) -> std::string {
    if (name == "Fox") return "N";
    if (name == "Lion") return "R";
    if (name == "Panda") return "SR";
    return "";
  };
  struct Case {
    const char* character;
    std::optional<C> compensation;
  };
  for (const Case& c : {Case{"Fox", C{"N", 1, 4}}, Case{"Lion", C{"R", 2, 3}}, Case{"Panda", std::nullopt},
                        Case{"Ghost", std::nullopt}}) {
    SCOPED_TRACE(c.character);
    // Null when there is no compensation. Copying into an optional lets one comparison cover both
    // outcomes.
    const C* found = manager->GetRepeatCharacterCompensation(c.character);
    EXPECT_EQ(found ? std::optional<C>(*found) : std::nullopt, c.compensation);
  }
}

TEST(IapRewardTest, ReadsKindsByNumberOrName) {
  pf::Log::SetQuiet(true);
  // The kind may be its number, 5 for Booster, or its name, as in the Skin record below.
  auto byNumber = IapPack::IapReward::FromJson(pf::Json::parse(R"({"entityType":5,"id":2,"amount":1})"));
  ASSERT_TRUE(byNumber);
  EXPECT_EQ(*byNumber, IapPack::IapReward(EntityType::Booster, 2, 1));
  auto byName =
      IapPack::IapReward::FromJson(pf::Json::parse(R"({"entityType":"Skin","entityName":"FoxScarf","amount":1})"));
  ASSERT_TRUE(byName);
  // This constructor leaves the id at -1 and the amount at 1, matching a record that names no id.
  EXPECT_EQ(*byName, IapPack::IapReward(EntityType::Skin, "FoxScarf"));
  EXPECT_EQ(byName->ToString(), "Skin, id -1, entityName FoxScarf, amount 1");
  EXPECT_FALSE(IapPack::IapReward::FromJson(pf::Json::parse(R"({"entityType":9})")));
  EXPECT_FALSE(IapPack::IapReward::FromJson(pf::Json::parse(R"({"entityType":"Gold"})")));
  EXPECT_FALSE(IapPack::IapReward::FromJson(pf::Json::parse(R"({"amount":"many"})")));
  auto back = IapPack::IapReward::FromJson(pf::Json::parse(byNumber->ToJson().dump()));
  EXPECT_EQ(back, byNumber);
}

// No single outcome is expected for a damaged text. What counts is that anything accepted can be
// written and read again without a change.
TEST(IapRewardTest, MutatedRewardsAndItemFilesAreReadWholeOrRefused) {
  pf::Log::SetQuiet(true);
  const std::vector<std::string> seeds = {
      R"({"entityType":5,"id":2,"amount":1})", R"({"entityType":"Skin","entityName":"FoxScarf","amount":1})",
      R"({"itemStatuses":[{"item":{"id":1,"title":"Apple","value":10,"stackable":true},"amount":2}]})"};
  int accepted = 0;
  for (const std::string& text : MutatedInputs(seeds, 3000)) {
    std::string error;
    auto json = pf::TryParseJson(text, error);
    if (json) {
      if (auto reward = IapPack::IapReward::FromJson(*json)) {
        ++accepted;
        EXPECT_EQ(IapPack::IapReward::FromJson(pf::Json::parse(reward->ToJson().dump())), reward) << text;
      }
    }
    // Gets the raw text, so it also runs on input that the JSON parser has just refused.
    if (auto items = PlayerItems::FromFileText(text)) {
      ++accepted;
      auto again = PlayerItems::FromFileText(items->ToFileText());
      ASSERT_TRUE(again) << text;
      EXPECT_EQ(again->itemStatuses, items->itemStatuses) << text;
    }
  }
  // Without this the test would pass even if both readers refused everything.
  EXPECT_GT(accepted, 0) << "the mutations should leave some records readable";
}

TEST(IapRewardTest, NumbersThatDoNotFitRefuseTheReward) {
  pf::Log::SetQuiet(true);
  // Numbers written as fractions or with an exponent are taken when their value is whole: 2e2 is
  // 200.
  auto whole = IapPack::IapReward::FromJson(pf::Json::parse(R"({"entityType":0.0,"id":3.0,"amount":2e2})"));
  ASSERT_TRUE(whole);
  EXPECT_EQ(*whole, IapPack::IapReward(EntityType::Coin, 3, 200));
  // These have a fraction or lie outside the range. 4294967297 is 2^32 + 1, which would wrap to an
  // id of 1 if it were cut to 32 bits, so it has to be refused and not converted.
  for (const char* bad : {R"({"amount":1e30})", R"({"amount":2.5})", R"({"id":4294967297})", R"({"id":-1e300})",
                          R"({"entityType":1e30})", R"({"entityType":18446744073709551615})"}) {
    SCOPED_TRACE(bad);
    pf::Log::ClearCaptured();
    EXPECT_FALSE(IapPack::IapReward::FromJson(pf::Json::parse(bad)));
    EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "reward"));
  }
  // In the items file an amount that does not fit keeps the default, with a warning.
  auto items = PlayerItems::FromFileText(R"({"itemStatuses":[{"item":{"id":1e30},"amount":2.5},{"amount":4}]})");
  ASSERT_TRUE(items);
  ASSERT_EQ(items->itemStatuses.size(), 2u);
  // Unlike a reward, the entry survives: 2.5 leaves the amount at 0 and 1e30 leaves the id at -1,
  // while the next entry is read normally.
  EXPECT_EQ(items->itemStatuses[0].amount, 0);
  EXPECT_EQ(items->itemStatuses[0].item.id, -1);
  EXPECT_EQ(items->itemStatuses[1].amount, 4);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "item member amount is not a fitting value"));
}

// The stored names of the economy's values are the on-device format of every player's progress.
TEST(EconomyKeysTest, TheEconomysValuesAreStoredUnderTheirGoldenNames) {
  // The names are spelled out, not taken from the code's constants, so a changed key fails here.
  // Under a new key, values already saved on a device would no longer be found.
  const std::vector<std::pair<std::string, std::string>> names = {
      {EconomySaves::Coins().key(), "num_coins"},
      {EconomySaves::Diamonds().key(), "num_diamonds"},
      {EconomySaves::Lives().key(), "num_lives"},
      {EconomySaves::NextLifeTime().key(), "next_life_time"},
      {EconomySaves::Booster(0).key(), "num_boosters_0"},
      {ItemManager::BoosterEntryName(3), "num_boosters_3"},
      {EconomySaves::Journal().key(), "economy_journal"},
      {EconomySaves::InAppPurchases().key(), "in_app_purchase"},
      {EconomySaves::NoAd().key(), "no_ad"},
      {EconomySaves::ProcessedTransaction("T1").key(), "iap_processed_T1"},
      {EconomySaves::SubscriptionExpiration("is_mid_subscription").key(), "is_mid_subscription_expiration_date"},
  };
  for (const auto& [actual, golden] : names) EXPECT_EQ(actual, golden);
  // A balance never stored reads as its starting value, a booster as the starting stock.
  EXPECT_EQ(EconomySaves::Coins().fallback(), BalanceConfig::Current().InitialCoins);
  EXPECT_EQ(EconomySaves::Lives().fallback(), BalanceConfig::Current().MaxLives);
  // The first 2 is the booster's index, the second its starting stock.
  EXPECT_EQ(EconomySaves::Booster(2).fallback(), 2);
}

}  // namespace
