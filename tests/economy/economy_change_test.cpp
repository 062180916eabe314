/*
 * Checks how rewards, costs and plain balance changes alter the saved game, which is split between
 * PlayerPrefs keys and a playerItems.json file. A change that touches both goes through a journal
 * stored under its own PlayerPrefs key, so many tests plant a journal by hand, restart the manager
 * and check that it was finished or dropped. A refused change is expected to return false, log an
 * error and leave the balances as they were. The fixture rebuilds the ItemManager over the same
 * store and folder to imitate a restart, which separates what was saved from what was merely held
 * in memory. The last tests cover reading reward lists from JSON, diamond prices and time limits,
 * mostly without the fixture.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>

#include "economy/balances.h"
#include "economy/economy_links.h"
#include "economy/check_for_free_lives.h"
#include "economy/item_manager.h"
#include "economy/reward.h"
#include "economy/time_limited.h"
#include "economy/value_system.h"
#include "foundation/localization.h"
#include "foundation/values.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "support/kill_child.h"
#include "support/temp_dir.h"

using pf::PlayerPrefs;
using Reward_ = IapPack::IapReward;

namespace {

// Log capture and PlayerPrefs are static and outlive a single test, so SetUp resets both before it
// builds the manager. The catalogue holds the item ids 0 and 2, and the tests rely on other ids
// being unknown.
class EconomyChangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    manager = Make();
  }
  // The folder and catalogue are set after the component exists and nothing is read here, so a
  // test can still write or remove playerItems.json between this call and the manager's first use
  // of its items.
  ItemManager* Make() {
    auto* m = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
    m->dataFolder = temp.path.string();
    m->itemSystem.items = {Item{0, "ItemCookie", 10, "", true, 0, "cookie"}, Item{2, "ItemCake", 80, "", true, 1, "cake"}};
    return m;
  }
  // A manager that reads the items file again, as after a restart.
  ItemManager* Restart() {
    // The old manager goes before the new one is built, so two never exist side by side. Pointers
    // taken before a restart must not be used after it; the member is updated here for that
    // reason.
    pf::DestroyImmediate(manager->gameObject());
    manager = Make();
    return manager;
  }

  // Declared first, so it is destroyed last, after the temporary folder.
  pf::HeadlessRunner runner;
  TempDir temp;
  // Not owned: the component belongs to its game object, which Restart destroys.
  ItemManager* manager = nullptr;
};

// Runs one reward of each kind through GetIapReward from a cleared saved game, then checks the
// answer, the effect, the log and the journal together.
TEST_F(EconomyChangeTest, EveryRewardKindIsGrantedOrRefusedOutLoud) {
  struct Case {
    const char* label;
    Reward_ reward;
    bool granted;
    std::function<bool(ItemManager&)> effect;  // what the grant left behind
  };
  // With the prefs cleared, the coin balance reads as InitialCoins, not 0. The last case takes
  // coins + 1 away, which would end at -1 and is refused.
  const int coins = BalanceConfig::Current().InitialCoins;
  const Case cases[] = {
      {"coins", Reward_(EntityType::Coin, -1, 15), true, [&](ItemManager& m) { return m.GetCoinNum() == coins + 15; }},
      {"diamonds", Reward_(EntityType::Gem, -1, 3), true, [](ItemManager& m) { return m.GetDiamondNum() == 3; }},
      {"lives over the most", Reward_(EntityType::Heart, -1, 2), true, [](ItemManager& m) { return m.GetLiveNum() == 7; }},
      {"item", Reward_(EntityType::Item, 2, 4), true, [](ItemManager& m) { return m.GetItemAmount(2) == 4; }},
      {"booster", Reward_(EntityType::Booster, 3, 2), true, [](ItemManager&) { return ItemManager::GetBoosterNum(3) == ItemManager::kDefaultBoosterNum + 2; }},
      {"skin", Reward_(EntityType::Skin, "FoxScarf"), true, [](ItemManager&) { return Values::HasSkin("FoxScarf"); }},
      {"title", Reward_(EntityType::Title, 4, 1), true, [](ItemManager&) { return PlayerPrefs::GetInt("personal_title_4") == 1; }},
      {"unknown item id", Reward_(EntityType::Item, 77, 1), false,
       [](ItemManager& m) { return m.GetPlayerItems().itemStatuses.empty(); }},
      {"booster index out of range", Reward_(EntityType::Booster, 4, 1), false,
       [](ItemManager&) { return !PlayerPrefs::HasKey("num_boosters_4"); }},
      {"skin without a name", Reward_(EntityType::Skin, ""), false, [](ItemManager&) { return !Values::HasSkin(""); }},
      {"character", Reward_(EntityType::Character, "Fox"), false, [](ItemManager&) { return !Values::HasCharacter("Fox"); }},
      {"event token outside an event", Reward_(EntityType::EventToken, -1, 5), false, [](ItemManager&) { return true; }},
      {"coins that would leave a negative balance", Reward_(EntityType::Coin, -1, -coins - 1), false,
       [&](ItemManager& m) { return m.GetCoinNum() == coins; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    PlayerPrefs::DeleteAll();
    pf::Log::ClearCaptured();
    manager = Restart();
    // Restart has not read the file yet, so removing it here still gives the manager an empty
    // stock when the grant reads it.
    std::filesystem::remove(temp / "playerItems.json");
    EXPECT_EQ(manager->GetIapReward(c.reward), c.granted);
    EXPECT_TRUE(c.effect(*manager));
    // Ties the log to the answer in both directions: a refusal must leave an error line and a
    // successful grant must leave none.
    EXPECT_EQ(pf::Log::Contains(pf::LogLevel::Error, ""), !c.granted);
    // Holds for grants and refusals alike. A journal left behind would be replayed at a later
    // start.
    EXPECT_FALSE(PlayerPrefs::HasKey(EconomySaves::Journal().key()));
  }
}

TEST_F(EconomyChangeTest, AListIsGrantedTogetherAndTheStoresAnnounceTheirNewBalance) {
  std::vector<int> coinEvents, diamondEvents;
  // The handlers write to vectors on this test's stack while the systems are reached through
  // shared instances, so both must be removed before the test ends.
  auto c = CoinsSystem::Instance().onCoinsUpdated.Add([&](int n) { coinEvents.push_back(n); });
  auto d = DiamondsSystem::Instance().onDiamondsUpdated.Add([&](int n) { diamondEvents.push_back(n); });
  // The two coin rewards are summed before they are applied: 5 + 7 = 12, so listeners hear one new
  // total and never the balance in between.
  EXPECT_TRUE(manager->GetIapRewards({Reward_(EntityType::Coin, -1, 5), Reward_(EntityType::Item, 0, 2),
                                      Reward_(EntityType::Coin, -1, 7), Reward_(EntityType::Gem, -1, 1)}));
  CoinsSystem::Instance().onCoinsUpdated.Remove(c);
  DiamondsSystem::Instance().onDiamondsUpdated.Remove(d);
  const int coins = BalanceConfig::Current().InitialCoins + 12;
  EXPECT_EQ(coinEvents, std::vector<int>{coins});  // one announcement of the sum
  EXPECT_EQ(diamondEvents, std::vector<int>{1});
  EXPECT_EQ(Restart()->GetItemAmount(0), 2);  // saved before returning
  EXPECT_EQ(PlayerPrefs::GetInt("num_coins"), coins);
}

// Zero is the lowest balance allowed. From 3 diamonds, taking 4 would give -1 and is refused,
// while taking 3 ends at 0 and goes through; from 1 life, taking 2 is refused in the same way.
TEST_F(EconomyChangeTest, DiamondsAndLivesNeverGoBelowZero) {
  PlayerPrefs::SetInt("num_diamonds", 3);
  PlayerPrefs::SetInt("num_lives", 1);
  EXPECT_FALSE(DiamondsSystem::Instance().BuyDiamonds(-4));
  EXPECT_FALSE(LivesSystem::Instance().AddLife(-2));
  EXPECT_EQ(PlayerPrefs::GetInt("num_diamonds"), 3);
  EXPECT_EQ(PlayerPrefs::GetInt("num_lives"), 1);
  EXPECT_TRUE(DiamondsSystem::Instance().BuyDiamonds(-3));
  EXPECT_EQ(PlayerPrefs::GetInt("num_diamonds"), 0);
}

TEST_F(EconomyChangeTest, AnInterruptedChangeIsFinishedOnRestart) {
  // What a crash right after the journal was written leaves: the journal, nothing applied yet.
  PlayerPrefs::SetInt("num_coins", 100);
  // The journal holds final values, not differences: 130 is the balance to end with, whatever
  // num_coins holds now. That is what makes a second replay harmless.
  PlayerPrefs::SetString(EconomySaves::Journal().key(),
                         R"({"prefs":[{"key":"num_coins","value":130}],"items":[{"id":2,"amount":5}]})");
  ItemManager* restarted = Restart();
  EXPECT_EQ(restarted->GetItemAmount(2), 5);  // the first read of the items finishes it
  EXPECT_EQ(PlayerPrefs::GetInt("num_coins"), 130);
  EXPECT_FALSE(PlayerPrefs::HasKey(EconomySaves::Journal().key()));
  // Finishing it twice changes nothing more (targets, not amounts to add).
  PlayerPrefs::SetString(EconomySaves::Journal().key(),
                         R"({"prefs":[{"key":"num_coins","value":130}],"items":[{"id":2,"amount":5}]})");
  // The saved game already holds 130 coins and 5 items here. Had the replay added the amount, the
  // item would read 10.
  EXPECT_EQ(Restart()->GetItemAmount(2), 5);
  EXPECT_EQ(PlayerPrefs::GetInt("num_coins"), 130);

  // A journal that cannot be parsed is deleted with an error line. If it were kept, later starts
  // would run into it again.
  PlayerPrefs::SetString(EconomySaves::Journal().key(), "{broken");
  // The returned items do not matter; the call is made because reading them is what triggers the
  // finishing.
  Restart()->GetPlayerItems();
  EXPECT_FALSE(PlayerPrefs::HasKey(EconomySaves::Journal().key()));
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "interrupted economy change unreadable"));
}

// Values and texts set by a change go through the same journal as the amounts added.
TEST_F(EconomyChangeTest, SetsAndTextsAreCommittedWithTheAmounts) {
  PlayerPrefs::SetInt("offer_progress", 7);
  // The order of sets and adds shows in the result. The stored 7 is set to 0 and then raised by 2,
  // giving 2; adding first would end at 0, and losing the set would end at 9.
  EconomyChange change;
  change.prefSets = {{"offer_progress", 0}};
  change.prefAdds = {{"offer_progress", 2}, {"num_diamonds", 5}};
  change.textSets = {{"offer_start", "2026-03-10 12:00:00"}};
  EXPECT_TRUE(manager->Commit(change));
  EXPECT_EQ(PlayerPrefs::GetInt("offer_progress"), 2);  // set first, then added to
  EXPECT_EQ(PlayerPrefs::GetInt("num_diamonds"), 5);
  EXPECT_EQ(PlayerPrefs::GetString("offer_start"), "2026-03-10 12:00:00");
  EXPECT_FALSE(PlayerPrefs::HasKey(EconomySaves::Journal().key()));

  // Replay must restore texts as well as numbers. The journals in the other tests have no "texts"
  // entry and are still accepted, so that part is optional.
  PlayerPrefs::SetString(EconomySaves::Journal().key(),
                         R"({"prefs":[{"key":"offer_progress","value":0}],"items":[],)"
                         R"("texts":[{"key":"offer_start","value":"2026-03-11 08:00:00"}]})");
  Restart()->GetPlayerItems();
  EXPECT_EQ(PlayerPrefs::GetInt("offer_progress"), 0);
  EXPECT_EQ(PlayerPrefs::GetString("offer_start"), "2026-03-11 08:00:00");
  EXPECT_FALSE(PlayerPrefs::HasKey(EconomySaves::Journal().key()));
}

// A change left by a kill is finished before the next change reads the balances, never written
// over: both changes are found after the restart.
TEST_F(EconomyChangeTest, AChangeLeftByAKillIsFinishedBeforeTheNextIsComputed) {
  PlayerPrefs::SetInt("num_coins", 100);
  PlayerPrefs::SetString(EconomySaves::Journal().key(),
                         R"({"prefs":[{"key":"num_coins","value":130}],"items":[{"id":2,"amount":5}]})");
  ItemManager* restarted = Restart();
  // Commit must finish the old journal before it computes its own targets: 130 + 5 = 135 coins and
  // 5 + 1 = 6 items. Computed from the stored 100, the coins would end at 105 and the earlier
  // change would be lost.
  EconomyChange next;
  next.prefAdds = {{"num_coins", 5}};
  next.itemAdds = {{2, 1}};
  EXPECT_TRUE(restarted->Commit(next));
  EXPECT_EQ(PlayerPrefs::GetInt("num_coins"), 135);
  EXPECT_EQ(restarted->GetItemAmount(2), 6);
  EXPECT_FALSE(PlayerPrefs::HasKey(EconomySaves::Journal().key()));

  // A change of balances alone, over a journal of balances alone.
  PlayerPrefs::SetString(EconomySaves::Journal().key(), R"({"prefs":[{"key":"num_coins","value":200}],"items":[]})");
  restarted = Restart();
  // No item is read or granted on this path, so finishing the journal cannot depend on the items
  // being loaded first. The result is 200 + 1 = 201.
  EXPECT_TRUE(restarted->GetEntityReward(EntityType::Coin, 1, -1, ""));
  EXPECT_EQ(PlayerPrefs::GetInt("num_coins"), 201);
  EXPECT_FALSE(PlayerPrefs::HasKey(EconomySaves::Journal().key()));
}

// An items file that cannot be written: the grant reports failure, keeps nothing and leaves
// nothing that a later start could replay over newer balances.
TEST_F(EconomyChangeTest, AChangeWhoseItemsCannotBeSavedIsRefusedWholeAndLeavesNothingToReplay) {
  PlayerPrefs::SetInt("num_coins", 100);
  // Gives the manager one saved item, so a failed change has a known amount to fall back to both
  // in memory and, later, on disk.
  ASSERT_TRUE(manager->AddItem(0, 1));
  const auto file = temp.path / "playerItems.json";
  auto blockSaves = [&] {  // the file's place taken by a folder: every save fails
    std::filesystem::remove(file);
    // The inner folder keeps the blocking folder from being empty, so it can be neither removed by
    // a plain remove nor replaced by a file renamed over it.
    std::filesystem::create_directories(file / "in-the-way");
  };
  // Needs remove_all, because the blocking folder has a folder inside it.
  auto allowSaves = [&] { std::filesystem::remove_all(file); };
  blockSaves();
  EXPECT_FALSE(manager->GetIapRewards({Reward_(EntityType::Coin, -1, 10), Reward_(EntityType::Item, 0, 1)}));
  EXPECT_EQ(PlayerPrefs::GetInt("num_coins"), 100);
  // The amount held in memory must fall back too, or the player would see an item that vanishes at
  // the next start.
  EXPECT_EQ(manager->GetItemAmount(0), 1);
  EXPECT_FALSE(PlayerPrefs::HasKey(EconomySaves::Journal().key()));
  EXPECT_FALSE(manager->AddItem(0, 4));
  EXPECT_EQ(manager->GetItemAmount(0), 1);
  allowSaves();
  // Blocking removed the earlier file, so the one item now exists in memory alone. This save puts
  // it back on disk for the restart below to find.
  ASSERT_TRUE(manager->SavePlayerItems());
  // Moves the balance from 100 to 50 after the failed grant. A leftover journal with the target
  // 110 would show up below by undoing this spending.
  ASSERT_TRUE(manager->AddCoins(-50));  // spent later
  ItemManager::FinishInterruptedChange(temp.path.string());
  ItemManager* restarted = Restart();
  EXPECT_EQ(restarted->GetCoinNum(), 50);
  EXPECT_EQ(restarted->GetItemAmount(0), 1);

  // A change a kill left, whose items cannot be saved at the start: dropped whole, with a line.
  PlayerPrefs::SetString(EconomySaves::Journal().key(),
                         R"({"prefs":[{"key":"num_coins","value":130}],"items":[{"id":0,"amount":9}]})");
  // Cleared so that the error looked for below can come from this replay alone, not from the
  // refusals above.
  pf::Log::ClearCaptured();
  blockSaves();
  ItemManager::FinishInterruptedChange(temp.path.string());
  // The coins stay at 50 rather than going to 130: balances must not move when the items of the
  // same change cannot be saved.
  EXPECT_EQ(PlayerPrefs::GetInt("num_coins"), 50);
  EXPECT_FALSE(PlayerPrefs::HasKey(EconomySaves::Journal().key()));
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "economy change dropped"));
  allowSaves();
}

// Every balance, stock and count stays within 0..2^31-1: a change that would leave the range is
// refused whole (false, an error line, nothing changed); a negative stored value reads as 0.
TEST_F(EconomyChangeTest, BalancesStocksAndItemsStayWithinTheirRange) {
  constexpr int kMax = INT32_MAX;
  // The steps run in the order stored, act, after. The last one is called twice, on the live
  // manager and on a restarted one, so it must read state and not change it.
  struct Case {
    const char* label;
    std::function<void()> stored;             // what the saved game holds before
    std::function<bool(ItemManager&)> act;    // the change; its answer
    bool accepted;
    std::function<bool(ItemManager&)> after;  // what the saved game holds after
  };
  // Returns a function holding its own copy of n, so it stays valid until the loop runs it.
  auto coins = [](int n) { return [n] { PlayerPrefs::SetInt("num_coins", n); }; };
  // The amounts sit right at the edges. 2147483600 + 100 passes 2147483647, and kMax - 10 + 11 is
  // one too many, which must also hold back the 4 diamonds listed before it. Where two calls are
  // joined by &&, the first is the setup and must succeed; the check afterwards proves it did, for
  // example by finding kMax items rather than 0. Passing true to AddCoins turns the refusal into a
  // stop at zero, so 5 - 50 gives 0.
  const Case cases[] = {
      {"coins past the top", coins(2147483600), [](ItemManager& m) { return m.AddCoins(100); }, false,
       [](ItemManager& m) { return m.GetCoinNum() == 2147483600; }},
      {"coins below 0", coins(5), [](ItemManager& m) { return m.AddCoins(-50); }, false,
       [](ItemManager& m) { return m.GetCoinNum() == 5; }},
      {"coins below 0 with the guard", coins(5), [](ItemManager& m) { return m.AddCoins(-50, true); }, true,
       [](ItemManager& m) { return m.GetCoinNum() == 0; }},
      {"a negative coin cost", coins(5), [](ItemManager&) { return CoinReward(-kMax).ConsumeAmount(true); }, false,
       [](ItemManager& m) { return m.GetCoinNum() == 5; }},
      {"diamonds past the top", [] { PlayerPrefs::SetInt("num_diamonds", kMax - 1); },
       [](ItemManager& m) { return m.GetIapReward(Reward_(EntityType::Gem, -1, 5)); }, false,
       [](ItemManager& m) { return m.GetDiamondNum() == kMax - 1; }},
      {"lives past the top", [] { PlayerPrefs::SetInt("num_lives", kMax); },
       [](ItemManager&) { return HeartReward(1).GainReward(1); }, false, [](ItemManager& m) { return m.GetLiveNum() == kMax; }},
      {"a booster stock past the top", [] { PlayerPrefs::SetInt("num_boosters_1", kMax - 1); },
       [](ItemManager& m) { return m.AddBooster(1, 5); }, false,
       [](ItemManager&) { return ItemManager::GetBoosterNum(1) == kMax - 1; }},
      {"a booster reward past the top", [] { PlayerPrefs::SetInt("num_boosters_1", kMax - 1); },
       [](ItemManager& m) { return m.GetIapReward(Reward_(EntityType::Booster, 1, 5)); }, false,
       [](ItemManager&) { return ItemManager::GetBoosterNum(1) == kMax - 1; }},
      {"items past the top", [] {}, [](ItemManager& m) { return m.AddItem(2, kMax) && m.AddItem(2, 1); }, false,
       [](ItemManager& m) { return m.GetItemAmount(2) == kMax; }},
      {"a level reward past the top", [] {}, [](ItemManager&) { return ItemReward(2, kMax).GainReward(2); }, false,
       [](ItemManager& m) { return m.GetItemAmount(2) == 0; }},
      {"a reward with a negative amount", coins(300),
       [](ItemManager& m) { return m.GetIapRewards({Reward_(EntityType::Gem, -1, 4), Reward_(EntityType::Coin, -1, -5)}); },
       false, [](ItemManager& m) { return m.GetCoinNum() == 300 && m.GetDiamondNum() == 0; }},
      {"a list one of whose rewards overflows", coins(kMax - 10),
       [](ItemManager& m) { return m.GetIapRewards({Reward_(EntityType::Gem, -1, 4), Reward_(EntityType::Coin, -1, 11)}); },
       false, [](ItemManager& m) { return m.GetCoinNum() == kMax - 10 && m.GetDiamondNum() == 0; }},
      {"using a negative number of items", [] {}, [](ItemManager& m) { return m.AddItem(2, 3) && m.UseItem(2, -kMax); },
       false, [](ItemManager& m) { return m.GetItemAmount(2) == 3; }},
      {"an item set below 0", [] {}, [](ItemManager& m) { return m.AddItem(2, 3) && m.UpdateItemAmount(2, -1); }, false,
       [](ItemManager& m) { return m.GetItemAmount(2) == 3; }},
      {"a negative stored balance reads as 0", coins(-45), [](ItemManager& m) { return m.AddCoins(10); }, true,
       [](ItemManager& m) { return m.GetCoinNum() == 10; }},
      {"a negative stored count reads as 0", [] { PlayerPrefs::SetInt("offer_progress", -3); },
       [](ItemManager& m) { return m.Commit(EconomyChange{{{"offer_progress", 2}}, {}}); }, true,
       [](ItemManager&) { return PlayerPrefs::GetInt("offer_progress") == 2; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    PlayerPrefs::DeleteAll();
    std::filesystem::remove(temp / "playerItems.json");
    pf::Log::ClearCaptured();
    manager = Restart();
    // Runs after the clearing and the restart, so the planted values are what the change finds.
    c.stored();
    EXPECT_EQ(c.act(*manager), c.accepted);
    EXPECT_TRUE(c.after(*manager));
    // Repeats the check on a fresh manager, which catches a refusal that was undone in memory but
    // had already reached the file, or an accepted change that was never saved.
    EXPECT_TRUE(c.after(*Restart())) << "as saved";
    if (!c.accepted) {
      EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, ""));
    }
  }
}

// An item stored with a negative amount (an older build's) reads as 0 with a line, so later
// grants of it go through.
TEST_F(EconomyChangeTest, ANegativeStoredItemReadsAsZero) {
  // The fixture's manager has not read its items yet, so it picks this file up without a restart.
  WriteBytes(temp / "playerItems.json",
             R"({"itemStatuses":[{"item":{"id":2,"title":"ItemCake"},"amount":-5}]})"
             "\n");
  EXPECT_EQ(manager->GetItemAmount(2), 0);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "item 2 is stored with amount -5; read as 0"));
  // Counting from 0 gives 3. Counting from the stored -5 would give -2 and the grant would be
  // refused.
  EXPECT_TRUE(manager->GetIapReward(Reward_(EntityType::Item, 2, 3)));
  EXPECT_EQ(Restart()->GetItemAmount(2), 3);
}

// A child process grants the same list in an endless loop until it is killed, and the parent then
// checks what reached the disk. Each grant adds 10 coins, 1 item and 1 diamond, so after n grants
// the coins must be InitialCoins + 10 * n and the diamonds n. A grant cut in half breaks one of
// these equations.
TEST_F(EconomyChangeTest, AGrantKilledAtAnyPointLeavesBalancesAndItemsInStep) {
  const std::string prefsFile = temp / "prefs.db";
  int granted = 0;
  for (int round = 0; round < 8; ++round) {
    // The delay grows from 60000 in the first round to 123000 in the last, so the kills fall at
    // different points of the grant.
    ASSERT_TRUE(KillChildAfter(60000 + 9000 * round, [&] {
      PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(prefsFile));
      ItemManager* m = Restart();
      for (;;) m->GetIapRewards({Reward_(EntityType::Coin, -1, 10), Reward_(EntityType::Item, 0, 1),
                                 Reward_(EntityType::Gem, -1, 1)});
    }));

    // Opens the file anew, so the checks see what the child stored and not the parent's own state.
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(prefsFile));
    ItemManager* m = Restart();
    // The items are read before the balances because this read finishes a journal the kill may
    // have left.
    const int items = m->GetItemAmount(0);
    // Both files survive from round to round, so this is the running total and not the grants of
    // one round.
    granted = items;
    EXPECT_EQ(m->GetCoinNum(), BalanceConfig::Current().InitialCoins + 10 * items) << "round " << round;
    EXPECT_EQ(m->GetDiamondNum(), items) << "round " << round;
    EXPECT_FALSE(PlayerPrefs::HasKey(EconomySaves::Journal().key()));
    // Moves the parent off the shared file before the next child starts writing to it.
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  }
  // Without this, children killed before their first grant would pass the checks above with 0
  // items.
  EXPECT_GT(granted, 0);  // the children got to work
}

// Refusing the whole list while it is read, with the asset's name in the log, keeps a faulty entry
// from surfacing as a failed grant later.
TEST(IapRewardListTest, AListNamingARewardThatCannotBeGrantedIsRefusedWithItsAsset) {
  pf::Log::SetQuiet(true);
  pf::Log::ClearCaptured();
  // The kind may be given as a number or as a name, and one list may mix the two.
  auto good = Reward_::ListFromJson(pf::Json::parse(R"([{"entityType":0,"amount":5},
      {"entityType":"Skin","entityName":"FoxScarf","amount":1},{"entityType":5,"id":2,"amount":1}])"), "DailyRewards");
  ASSERT_TRUE(good);
  EXPECT_EQ(good->size(), 3u);
  // Each input has one fault. Two of them pair it with a valid reward, to show that the valid part
  // is not kept. Type 5 passes above with id 2 but fails here with id 9, so the id is checked as
  // well as the kind. The last input is an object instead of a list.
  for (const char* bad : {R"([{"entityType":0,"amount":5},{"entityType":"Character","entityName":"Fox"}])",
                          R"([{"entityType":8,"amount":1}])", R"([{"entityType":5,"id":9,"amount":1}])",
                          R"([{"entityType":1,"amount":3},{"entityType":0,"amount":-5}])",
                          R"([{"entityType":42}])", R"({"entityType":0})"}) {
    SCOPED_TRACE(bad);
    pf::Log::ClearCaptured();
    EXPECT_FALSE(Reward_::ListFromJson(pf::Json::parse(bad), "DailyRewards"));
    EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "DailyRewards"));
  }
}

TEST_F(EconomyChangeTest, RewardAssetsReportAndConsumeTheirCost) {
  PlayerPrefs::SetInt("num_coins", 30);
  manager->AddItem(2, 3);
  CoinReward coins(50);
  ItemReward cakes(2, 5);
  // The gap is the cost minus what is owned: 50 - 30 = 20 coins and 5 - 3 = 2 cakes. A gap of zero
  // or less means nothing is missing, as with the plain Reward and its -1.
  EXPECT_EQ(coins.GetEntityGap(), (EntityGap{EntityType::Coin, 0, 20}));
  EXPECT_EQ(cakes.GetEntityGap(), (EntityGap{EntityType::Item, 2, 2}));
  EXPECT_FALSE(cakes.IsConstraintSatisfied());
  EXPECT_EQ(Reward().GetEntityGap(), (EntityGap{EntityType::Coin, 0, -1}));
  EXPECT_EQ(cakes.GetTag(), "item2");
  EXPECT_EQ(HeartReward(1).GetTag(), "heart");

  EXPECT_FALSE(cakes.ConsumeAmount(false));  // more than owned: nothing taken
  EXPECT_EQ(manager->GetItemAmount(2), 3);
  // With true, a shortage is no reason to refuse: what is there is taken and the balance stops at
  // 0, here 3 cakes against a cost of 5 and then 30 coins against 50.
  EXPECT_TRUE(cakes.ConsumeAmount(true));
  EXPECT_EQ(manager->GetItemAmount(2), 0);
  EXPECT_TRUE(coins.ConsumeAmount(true));
  EXPECT_EQ(PlayerPrefs::GetInt("num_coins"), 0);
}

TEST(ValueSystemTest, DiamondPricesOfCoinsItemsAndGaps) {
  // The bands are listed from high to low. The second item row has the id 7 but another entity
  // type, so it must not be taken as the price of item 7.
  ValueSystem table = ValueSystem::FromJson(pf::Json::parse(R"({
    "coinToDiamondMappingPairs": [{"coinNum": 1000, "diamondNum": 12}, {"coinNum": 100, "diamondNum": 1}],
    "itemCoinValues": [{"entityType": 3, "itemId": 2, "coinValue": 500}, {"entityType": 5, "itemId": 7, "coinValue": 9}]})"));
  struct Case {
    const char* label;
    std::vector<EntityGap> gaps;
    int diamonds;
  };
  // Gaps are turned into coins, summed and priced by the highest band they reach. In the first
  // case 150 + 2 * 500 = 1150 coins reach the 1000 band, and 1150 * 12 / 1000 = 13.8 is cut to 13.
  // A total that would round to 0 costs 1 as long as something is missing, so 20 coins for a life
  // cost 1. Negative gaps are skipped: the surplus of 900 does not reduce the 500 coins for the
  // cake, which cost 5.
  const Case cases[] = {
      {"coins and items in the 1000 band", {{EntityType::Coin, 0, 150}, {EntityType::Item, 2, 2}}, 13},
      {"a missing life counts 20 coins whatever its gap", {{EntityType::Heart, 0, 3}}, 1},
      {"a small gap still costs a diamond", {{EntityType::Coin, 0, 5}}, 1},
      {"diamonds as they are", {{EntityType::Gem, 0, 4}}, 4},
      {"an item the table lacks is worth nothing, but is not free", {{EntityType::Item, 7, 3}}, 1},
      {"nothing missing costs nothing", {{EntityType::Coin, 0, -40}, {EntityType::Item, 2, 0}}, 0},
      {"a surplus does not pay for a gap", {{EntityType::Coin, 0, -900}, {EntityType::Item, 2, 1}}, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(table.GetEquivalentDiamondValueOfEntityGaps(c.gaps), c.diamonds);
  }
  EXPECT_EQ(table.GetEquivalentDiamondValue(99), 0);  // below every band: 100 coins a diamond
  // An empty table falls back to the same rate: 250 / 100, cut to 2.
  EXPECT_EQ(ValueSystem{}.GetEquivalentDiamondValue(250), 2);
  // The whole sum takes the rate of one band: 3 * 500 = 1500 and 1500 * 12 / 1000 = 18. Splitting
  // it into 1000 for 12 and 500 for 5 would give 17.
  EXPECT_EQ(table.GetItemsEquivalentDiamondValue({{2, 3}}), 18);
  // The shipped table has a band and a value for every catalogue item.
  EXPECT_FALSE(ValueSystem::Shipped().coinToDiamondMappingPairs.empty());
  EXPECT_GT(ValueSystem::Shipped().GetItemCoinValue(0), 0);
}

// Runs without the fixture, so it sets up its own store and runner. Time moves through the
// runner's clock, in seconds, while the limits are in minutes; the steps build on each other's
// elapsed time and cannot be reordered.
TEST(TimeLimitedTest, MinutesAreCountedFromTheFirstStart) {
  pf::Log::SetQuiet(true);
  PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  pf::HeadlessRunner runner;
  auto* offer = pf::GameObject::Create("Offer")->AddComponent<TimeLimitedComponent>();
  offer->timeEntryName = "offer";
  offer->Awake();  // the entry is set in the editor, after creation
  const std::string start = Values::GetPrevDateTimeString("offer");
  EXPECT_EQ(start, TimeEntries::NowText());
  EXPECT_FALSE(offer->IsExpired());  // 0 minutes left is not yet expired
  // 61 seconds count as one full minute, which takes the remaining time from 0 to -1; expiry needs
  // it below zero.
  runner.clock().Advance(61);
  EXPECT_TRUE(offer->IsExpired());
  offer->Awake();
  EXPECT_EQ(Values::GetPrevDateTimeString("offer"), start);  // never replaced

  // One minute has already passed, so 1748 leaves 1747: 1440 for the day, 300 for five hours and 7
  // minutes. Without the day split, 1747 / 60 is cut to 29 hours.
  offer->expirationMinutes = 1747 + 1;  // 1 day 5 hours 7 minutes left
  // Builds the expected text from the same translations the component uses, so the test does not
  // depend on one language's words.
  auto tr = [](const char* token) { return Translations::Translate(token, token); };
  EXPECT_EQ(offer->GetRemainTimeString(false, false, ":"), "1" + tr("Day") + ":5" + tr("Hour") + ":7" + tr("Minute"));
  EXPECT_EQ(offer->GetRemainTimeString(true, true, ":"), "29" + tr("Hour"));

  auto* button = pf::GameObject::Create("Button")->AddComponent<TimeLimitButton>();
  button->timedEntryName = "offer";
  button->affectedEntryName = "offer_over";
  // The button gets its limit through this lookup, fixed here at 1 minute, and shares the start
  // time stored under "offer".
  EconomyLinks::Get().timeLimitLookup = [](const std::string&) { return std::optional<int>(1); };
  button->CheckTimeOut();  // 1 - 1 = 0: not yet
  EXPECT_TRUE(button->gameObject()->activeSelf());
  runner.clock().Advance(60);
  // 61 + 60 = 121 seconds make two full minutes, so 1 - 2 = -1: the button hides itself and sets
  // its affected entry to 1.
  button->CheckTimeOut();
  EXPECT_FALSE(button->gameObject()->activeSelf());
  EXPECT_EQ(PlayerPrefs::GetInt("offer_over"), 1);

  // A stored text that is not a date counts as no time passed, instead of failing or giving an
  // arbitrary difference.
  Values::SetPrevDateTimeString("bad", "soon");
  EXPECT_EQ(TimeEntries::GetMinuteDifferenceWithPreviousEntry("bad"), 0);
}

}  // namespace
