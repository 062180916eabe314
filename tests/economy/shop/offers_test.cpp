/*
 * Checks the rules of Offers without any popup: when an offer is available, how its window runs on
 * the game clock, what a purchase grants and saves, how subscription rewards are claimed and how
 * settings are read. The fixture connects IapManager to a simulated store and Offers to
 * IapManager, and fixes the clock. Tests then write saved values, move time with Pass, call
 * StartPurchase and compare balances and saved keys. Nothing is stepped between a purchase and its
 * checks, so the grant has to be complete when StartPurchase returns.
 */
#include "economy/shop/offers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "economy/economy_links.h"
#include "economy/item_manager.h"
#include "foundation/localization.h"
#include "foundation/values.h"
#include "online/firebase_manager.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/core/time.h"
#include "platform/storage/prefs.h"
#include "support/temp_dir.h"

using pf::PlayerPrefs;
using IapReward = IapPack::IapReward;

namespace {

constexpr int64_t kMinute = 60 * 1000;

// The product ids must match those in Lists, which ties them to offer names and subscription
// flags.
std::vector<pf::StoreProduct> Catalogue() {
  using T = pf::ProductType;
  return {{"offer.piggy", T::Consumable, 2.99},   {"offer.beginner", T::Consumable, 1.99},
          {"offer.booster", T::Consumable, 4.99}, {"offer.area", T::Consumable, 9.99},
          {"offer.golden", T::Consumable, 9.99},  {"sub.small", T::Subscription, 5},
          {"sub.mid", T::Subscription, 10}};
}

// Binds a product id to the offer it buys. For a subscription the last field is the saved flag,
// and the same name selects its card in the month-card settings.
IapProductLists Lists() {
  IapProductLists lists;
  lists.SpecialIapItems = {{"PiggyBank", "offer.piggy", 2.99f},     {"BeginnerPack", "offer.beginner", 1.99f},
                           {"BoosterPack", "offer.booster", 4.99f}, {"AreaPack", "offer.area", 9.99f},
                           {"GoldenWeekPack", "offer.golden", 9.99f}};
  lists.subscriptionItems = {{"sub.small", 5, "", "is_small_subscription"}, {"sub.mid", 10, "", "is_mid_subscription"}};
  return lists;
}

// Built anew on each call, so a test can take its expected rewards from here without reading the
// live settings it is checking. The bundles all differ, so a purchase that grants another offer's
// bundle cannot pass unnoticed.
OfferSettings Settings() {
  OfferSettings s;
  s.piggyBankLevelNum = 5;
  s.piggyBankRemainHourNum = 24;
  s.piggyBankDiamondAmount = 120;
  s.areaPackMinutes = 1440;
  s.beginnerRewards = {IapReward(EntityType::Coin, -1, 1000), IapReward(EntityType::Booster, 0, 2)};
  s.beginnerCharacter = "Fox";
  s.boosterRewards = {IapReward(EntityType::Booster, 1, 3), IapReward(EntityType::Booster, 2, 3)};
  s.goldenWeekRewards = {IapReward(EntityType::Gem, -1, 300), IapReward(EntityType::Heart, -1, 5)};
  s.monthCards = {{"is_small_subscription", "diamond_month_card", "GetDiamondMonthCardAlert", {IapReward(EntityType::Gem, -1, 60)}},
                  {"is_mid_subscription", "vip_month_card", "GetVIPMonthCardAlert", {IapReward(EntityType::Coin, -1, 3000)}}};
  s.smallDailyReward = IapReward(EntityType::Gem, -1, 10);
  s.smallPeriodReward = IapReward(EntityType::Item, 2, 3);
  s.midPeriodReward = IapReward(EntityType::Booster, 3, 2);
  return s;
}

// A popup of an offer as the pipeline sees it: it only shows.
struct ShowingPanel : ISpecialItemProcessor {
  int shown = 0;
  // Counts the call and returns true from the first one on. It grants nothing, so any change in
  // the balances comes from the pipeline and not from the panel.
  bool AfterPurchaseCompleted() override { return ++shown > 0; }
};

class OffersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    Values::IsReleaseVersion = true;
    // Set before TimeManager is created, so that the manager starts from this fixed time and not
    // from the machine's clock.
    runner.clock().SetLocal({2026, 5, 1, 12, 0, 0});
    clock = pf::GameObject::Create("TimeManager")->AddComponent<TimeManager>();
    items = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
    items->dataFolder = dir.path.string();
    items->itemSystem.items = {Item{2, "ItemCake", 80, "", true, 1, "cake"}};
    firebase = pf::GameObject::Create("FirebaseManager")->AddComponent<FirebaseManager>();
    firebase->OnBackendReady();
    iap = pf::GameObject::Create("IapManager")->AddComponent<IapManager>();
    iap->GameConfig = Lists();
    NewStore();
    offers().settings = Settings();
    offers().Connect(*iap);
    runner.Step();
    // The step above may leave a fraction of a second on the game clock. Passing 0 rounds it away,
    // so that a full window reads exactly 24:00:00.
    Pass(0);
  }
  // A store with no purchases (an earlier subscription would still be running).
  void NewStore() {
    std::filesystem::remove_all(dir.path / "store");
    store = std::make_unique<pf::SimulatedStore>(pf::DataFiles(dir.path.string()), "test-key");
    iap->Connect(*store);
    store->Initialize(Catalogue());
  }
  // The game clock moves on by whole seconds.
  void Pass(double seconds) {
    clock->secondsAfterInternetTimeInitialized = std::round(clock->secondsAfterInternetTimeInitialized + seconds);
  }
  // The flag is static and one test switches it off, so it is put back for whatever runs next.
  void TearDown() override { Values::IsReleaseVersion = true; }
  static Offers& offers() { return Offers::Instance(); }
  // Writes the saved count directly, without playing levels; Offers reads it on the next question.
  void Wins(int n) { PlayerPrefs::SetInt("piggy_bank_level_progressWin", n); }

  TempDir dir;
  std::unique_ptr<pf::SimulatedStore> store;
  pf::HeadlessRunner runner;
  TimeManager* clock = nullptr;
  ItemManager* items = nullptr;
  FirebaseManager* firebase = nullptr;
  IapManager* iap = nullptr;
};

}  // namespace

// In release mode the limit is the 5 from the settings, and progress is capped there: 6 wins still
// show 5. In a test build the limit is 3 whatever the settings say.
TEST_F(OffersTest, PiggyBankUnlocksAtItsLimitOfWins) {
  struct Case {
    bool release;
    int wins;
    int progress;
    bool purchasable;
  };
  for (const Case& c : {Case{true, 4, 4, false}, Case{true, 5, 5, true}, Case{true, 6, 5, true},
                        Case{false, 2, 2, false}, Case{false, 3, 3, true}}) {
    SCOPED_TRACE(std::to_string(c.wins) + (c.release ? " wins" : " wins, test build"));
    // Set before the questions below, since the limit depends on it at the time of asking.
    Values::IsReleaseVersion = c.release;
    Wins(c.wins);
    EXPECT_EQ(offers().PiggyProgress(), c.progress);
    EXPECT_EQ(offers().PiggyPurchasable(), c.purchasable);
  }
}

TEST_F(OffersTest, PiggyBankWindowRunsOnTheGameClockAndRestartsWhenOver) {
  // The first display ever starts a window at once.
  Wins(3);
  // Asking for the remaining time is also what starts a window. The first start keeps the 3 wins
  // already saved, unlike a restart.
  EXPECT_EQ(Offers::ClockText(offers().PiggyRemaining()), "24:00:00");
  EXPECT_EQ(offers().PiggyProgress(), 3);

  // 23 h 59 min 30 s of a 24 h window leave 30 seconds, and the progress still counts until the
  // very end.
  Pass(23 * 3600 + 59 * 60 + 30);
  EXPECT_EQ(Offers::ClockText(offers().PiggyRemaining()), "00:00:30");
  EXPECT_EQ(offers().PiggyProgress(), 3);

  Pass(3600);
  // The old window ended 59 min 30 s ago, yet the new one is full: it starts when it is asked for,
  // not when the last one ran out.
  EXPECT_EQ(Offers::ClockText(offers().PiggyRemaining()), "24:00:00");
  EXPECT_EQ(offers().PiggyProgress(), 0);  // progress not bought in the window is lost
}

struct PiggyMoveCase {
  const char* name;
  // Each value is measured from the opening of the window and not from the return before it, so 0
  // puts the device back to the opening time.
  std::vector<int> deviceHours;     // the device clock on each return, from the window's start
  std::vector<std::string> shown;   // the window's clock then
  int progressAtEnd;
};

// The player leaves the game, sets the device clock and comes back: the window never grows.
TEST_F(OffersTest, PiggyBankWindowEndsWhenItEndsWhateverTheDeviceClock) {
  const pf::DateTime opened{2026, 5, 1, 12, 0, 0};
  // An hour is played first, so 23 hours are left. Setting the device back leaves that as it is.
  // Going 20 hours ahead leaves 24 - 20 = 4, and going back does not return the lost time. At 30
  // hours the window is over, so a new one starts and the progress is gone.
  const PiggyMoveCase cases[] = {
      {"a day back, then forward again", {-24, 0}, {"23:00:00", "23:00:00"}, 3},
      {"ahead within the window, then back", {20, 0}, {"04:00:00", "04:00:00"}, 3},
      {"ahead past its end, then back", {30, 0}, {"24:00:00", "24:00:00"}, 0},
  };
  for (const PiggyMoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh game on a fresh clock.
    PlayerPrefs::DeleteAll();
    // The old manager would carry its counted time into the next case. The clock is reset before
    // the new one is created, so that it starts at the opening time.
    pf::Destroy(clock->gameObject());
    runner.clock().SetLocal(opened);
    clock = pf::GameObject::Create("TimeManager")->AddComponent<TimeManager>();
    runner.Step();
    Wins(3);
    EXPECT_EQ(Offers::ClockText(offers().PiggyRemaining()), "24:00:00");
    Pass(3600);
    EXPECT_EQ(Offers::ClockText(offers().PiggyRemaining()), "23:00:00");
    for (size_t i = 0; i < c.deviceHours.size(); ++i) {
      // The device clock moves only while the game is paused, as when a player leaves for the
      // system settings; the manager meets the new time on return.
      runner.engine().SetPaused(true);
      runner.clock().SetLocal(TimeManager::FromWallMillis(TimeManager::WallMillis(opened) + c.deviceHours[i] * 3600LL * 1000));
      runner.engine().SetPaused(false);
      EXPECT_EQ(Offers::ClockText(offers().PiggyRemaining()), c.shown[i]) << "return " << i;
    }
    // Read after the last question about the window, because that question is what clears the
    // progress when a window has ended.
    EXPECT_EQ(offers().PiggyProgress(), c.progressAtEnd);
  }
}

TEST_F(OffersTest, BeginnerPackListPriceAndCharacter) {
  // The list price is not a fixed multiple of the price: it is about 3.5 times at 1.99 and about 3
  // times at 9.99. The small prices cover rounding down to 0 and up to 2.
  for (auto [price, shown] : {std::pair{1.99, "<s> USD 7</s>"}, {9.99, "<s> USD 30</s>"}, {5.99, "<s> USD 20</s>"},
                              {0.15, "<s> USD 0</s>"}, {0.45, "<s> USD 2</s>"}}) {
    SCOPED_TRACE(price);
    EXPECT_EQ(Offers::StruckThroughPrice(price, "USD"), shown);
  }
  // Owned already, no compensation for its rarity: the bundle alone.
  Values::SetHasCharacter("Fox", 1);
  // Only Fox has a rarity here. The table on the next line has a row for R and none for N, so no
  // compensation is found.
  EconomyLinks::Get().characterRarity = [](const std::string& name) { return std::string(name == "Fox" ? "N" : ""); };
  items->repeatCharacterCompensations = {{"R", 2, 9}};
  // PurchaseGrant works out what a purchase would give without buying, so the same offer can be
  // asked about twice with different tables.
  auto owned = offers().PurchaseGrant("offer.beginner");
  ASSERT_TRUE(owned);
  EXPECT_EQ(owned->rewards, Settings().beginnerRewards);
  // The compensation of its rarity comes with the bundle, in the same grant.
  items->repeatCharacterCompensations = {{"R", 2, 9}, {"N", 2, 5}, {"N", 2, 7}};
  EXPECT_EQ(offers().PurchaseGrant("offer.beginner")->rewards.back(), IapReward(EntityType::Item, 2, 5));
}

TEST_F(OffersTest, AreaPackGrowsWithTheMapAndRunsOutOnTime) {
  // The coins stay at 7000 and the cakes grow in steps, at map 4 and at map 9. The maps on both
  // sides of each step are tested, 3 and 4, then 8 and 9.
  for (auto [map, cakes] : {std::pair{0, 2}, {3, 2}, {4, 3}, {8, 3}, {9, 4}, {13, 4}}) {
    SCOPED_TRACE(map);
    EXPECT_EQ(Offers::AreaBundle(map),
              (std::vector<IapReward>{IapReward(EntityType::Coin, -1, 7000), IapReward(EntityType::Item, 2, cakes)}));
  }
  // Before a map is unlocked there is no offer, whatever the settings allow.
  EXPECT_FALSE(offers().AreaAvailable());
  offers().OnMapUnlocked(9);
  EXPECT_EQ(PlayerPrefs::GetInt("area_pack_level"), 9);  // its stored name
  // 1440 minutes less 61 leave 1379, which is 22 hours and 59 minutes.
  Pass(61 * 60);
  EXPECT_EQ(offers().AreaRemainMinutes(), 1379);
  EXPECT_EQ(Offers::AreaTimeText(offers().AreaRemainMinutes()),
            "22 " + Translations::Translate("Hour") + "\n59 " + Translations::Translate("Minute"));
  EXPECT_TRUE(offers().AreaAvailable());
  // Uses up exactly the rest, so the offer must already be closed at 0 minutes and not one minute
  // later.
  Pass(1379 * 60);
  EXPECT_FALSE(offers().AreaAvailable());
}

// Each offer bought with no popup, from its own popup and while another offer's popup is open:
// exactly its rewards and its own saved state, once.
TEST_F(OffersTest, EachOfferGrantsItsOwnBundleOnceWhereverItIsBought) {
  struct Case {
    const char* product;
    // Prepares what the offer needs to be sold, such as wins or an unlocked map. It is empty where
    // nothing is needed, so it is tested before the call.
    std::function<void()> before;
    std::vector<IapReward> rewards;
    std::vector<std::pair<std::string, int>> state;  // saved values after the purchase
  };
  // The saved keys are written out as text and not taken from constants: they are names in
  // players' saves, and a changed spelling would lose the values stored under them.
  const Case cases[] = {
      {"offer.piggy", [this] { Wins(7); },
       {IapReward(EntityType::Gem, -1, 120)},
       {{"piggy_bank_level_progressWin", 0}, {"piggy_bank_previous_level_progressWin", 0}}},
      {"offer.beginner", {}, Settings().beginnerRewards, {{"is_beginner_product_purchased", 1}, {"HasFox", 1}}},
      {"offer.booster", {}, Settings().boosterRewards, {{"booster_pack_purhcase_num", 1}}},
      {"offer.area", [this] { offers().OnMapUnlocked(4); }, Offers::AreaBundle(4),
       {{"is_area_pack_available", 0}, {"area_pack_purchase_num", 1}}},
      {"offer.golden", {}, Settings().goldenWeekRewards, {{"golden_week_pack_2021", 1}}},
      {"sub.small", {}, {IapReward(EntityType::Gem, -1, 60)},
       {{"is_small_subscription", 1}, {"is_small_subscription_reward_claimed", 1},
        {"is_small_subscription_daily_diamond_claimed", 0}}},
      {"sub.mid", {}, {IapReward(EntityType::Coin, -1, 3000)},
       {{"is_mid_subscription", 1}, {"is_mid_subscription_reward_claimed", 1}}},
  };
  enum Where { NoPopup, OwnPopup, OtherOnTop };
  for (Where where : {NoPopup, OwnPopup, OtherOnTop}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.product) + " where " + std::to_string(where));
      // The order matters. Saves are wiped first, then the item manager reloads so that its
      // balances match them, then the store is emptied. The case's own preparation comes last, or
      // the wipe would erase it.
      PlayerPrefs::DeleteAll();
      items->LoadPlayerItems();
      NewStore();
      if (c.before) c.before();
      // Both live for one round only and are registered by address, so they are unregistered at
      // the end of the round, before they go out of scope.
      ShowingPanel own, other;
      if (where == OwnPopup) iap->RegisterSpecialItemProcessor(c.product, &own);
      if (where == OtherOnTop)  // the piggy bank's, or the golden week's when the piggy bank is bought
        iap->RegisterSpecialItemProcessor(std::string(c.product) == "offer.piggy" ? "offer.golden" : "offer.piggy", &other);

      // Read after the reset and the preparation, so the differences below hold only what the
      // purchase gave.
      const int coins = items->GetCoinNum(), gems = items->GetDiamondNum(), lives = items->GetLiveNum();
      const int cakes = items->GetItemAmount(2);
      std::vector<int> boosters;
      for (int b = 0; b < 4; ++b) boosters.push_back(ItemManager::GetBoosterNum(b));
      Offers::StartPurchase(c.product);

      // Adds up the expected rewards by kind. A kind missing from the bundle stays at 0 and is
      // compared as well, so an extra reward of another kind fails the test too.
      int wantCoins = 0, wantGems = 0, wantLives = 0, wantCakes = 0;
      std::vector<int> wantBoosters(4, 0);
      for (const auto& r : c.rewards) {
        if (r.entityType == EntityType::Coin) wantCoins += r.amount;
        if (r.entityType == EntityType::Gem) wantGems += r.amount;
        if (r.entityType == EntityType::Heart) wantLives += r.amount;
        if (r.entityType == EntityType::Item) wantCakes += r.amount;
        // The booster's id is used as the index, so bundles in this table may only use ids 0 to 3.
        if (r.entityType == EntityType::Booster) wantBoosters[r.id] += r.amount;
      }
      EXPECT_EQ(items->GetCoinNum() - coins, wantCoins);
      EXPECT_EQ(items->GetDiamondNum() - gems, wantGems);
      EXPECT_EQ(items->GetLiveNum() - lives, wantLives);
      EXPECT_EQ(items->GetItemAmount(2) - cakes, wantCakes);
      for (int b = 0; b < 4; ++b) EXPECT_EQ(ItemManager::GetBoosterNum(b) - boosters[b], wantBoosters[b]) << b;
      // The default of -1 tells a key that was never written from one saved as 0.
      for (const auto& [key, value] : c.state) EXPECT_EQ(PlayerPrefs::GetInt(key, -1), value) << key;
      // The panel of the bought offer is called once. One registered for another product must not
      // be called, even when it is the only one there.
      EXPECT_EQ(own.shown, where == OwnPopup ? 1 : 0);
      EXPECT_EQ(other.shown, 0);
      EXPECT_TRUE(store->Pending().empty());
      // The saves were wiped at the start of the round, so one purchase has to give exactly 1.
      EXPECT_EQ(PlayerPrefs::GetInt(EconomySaves::InAppPurchases().key()), 1);
      iap->UnregisterSpecialItemProcessor(&own);
      iap->UnregisterSpecialItemProcessor(&other);
    }
  }
}

TEST_F(OffersTest, OneTimeAndRepeatedOffersCountTheirPurchases) {
  EXPECT_TRUE(offers().BeginnerAvailable());
  EXPECT_TRUE(offers().GoldenWeekAvailable());
  // Two full rounds. The beginner and golden-week packs are no longer offered afterwards, while
  // the booster pack counts each purchase.
  for (int i = 0; i < 2; ++i)
    for (const char* product : {"offer.beginner", "offer.golden", "offer.booster"}) Offers::StartPurchase(product);
  EXPECT_FALSE(offers().BeginnerAvailable());
  EXPECT_FALSE(offers().GoldenWeekAvailable());
  EXPECT_EQ(PlayerPrefs::GetInt("booster_pack_purhcase_num"), 2);
  EXPECT_EQ(PlayerPrefs::GetInt("iap_buy_booster_pack"), 2);
  // A flag and not a count: it is still 1 although the booster pack alone was bought twice.
  EXPECT_EQ(PlayerPrefs::GetInt(EconomySaves::NoAd().key()), 1);
}

TEST_F(OffersTest, PiggyBankPurchaseStartsANewWindow) {
  Wins(5);
  // Starts the window, so that the five hours passed next run inside it. Without a new window
  // after the purchase, 19:00:00 would be left.
  offers().PiggyRemaining();
  Pass(5 * 3600);
  Offers::StartPurchase("offer.piggy");
  EXPECT_EQ(Offers::ClockText(offers().PiggyRemaining()), "24:00:00");
  EXPECT_EQ(offers().PiggyProgress(), 0);
  // The wins are spent with the purchase, so the bank has to be filled again before it can be sold
  // a second time.
  EXPECT_FALSE(offers().PiggyPurchasable());
  EXPECT_EQ(PlayerPrefs::GetInt("iap_buy_piggy_bank"), 1);
}

// A claim gives the reward's own kind, id and name, once a period (or a day), only to a subscriber.
TEST_F(OffersTest, SubscriptionClaimsGiveTheirOwnRewardOnce) {
  const auto& s = offers().settings;
  // Refused because the subscription flag is not set yet, although the daily reward has never been
  // claimed.
  EXPECT_FALSE(offers().ClaimSubscriptionReward("is_small_subscription", "is_small_subscription_daily_diamond_claimed",
                                                s.smallDailyReward));
  Offers::StartPurchase("sub.small");
  // Right after the purchase the period reward is taken and the daily one is there.
  EXPECT_FALSE(offers().ClaimSubscriptionReward("is_small_subscription", "is_small_subscription_reward_claimed",
                                                s.smallPeriodReward));
  // Read after the purchase, so the card's own 60 diamonds are not counted as part of the claim.
  const int gems = items->GetDiamondNum();
  EXPECT_TRUE(offers().ClaimSubscriptionReward("is_small_subscription", "is_small_subscription_daily_diamond_claimed",
                                               s.smallDailyReward));
  // The first claim set the flag named in the second argument; until that is cleared, the same
  // call gives nothing.
  EXPECT_FALSE(offers().ClaimSubscriptionReward("is_small_subscription", "is_small_subscription_daily_diamond_claimed",
                                                s.smallDailyReward));
  EXPECT_EQ(items->GetDiamondNum(), gems + 10);
  // A new period: the item reward arrives as that item, not as coins or diamonds.
  PlayerPrefs::SetInt("is_small_subscription_reward_claimed", 0);
  const int coins = items->GetCoinNum();
  EXPECT_TRUE(offers().ClaimSubscriptionReward("is_small_subscription", "is_small_subscription_reward_claimed",
                                               s.smallPeriodReward));
  EXPECT_EQ(items->GetItemAmount(2), 3);
  EXPECT_EQ(items->GetCoinNum(), coins);
  EXPECT_EQ(items->GetDiamondNum(), gems + 10);
}

TEST_F(OffersTest, SettingsReadFromTheirAssetOrAreKept) {
  // Starts from a default object, so the values checked below can only have come from the text
  // that was read.
  OfferSettings read;
  std::string error;
  ASSERT_TRUE(read.ReadJson(pf::Json::parse(R"({"piggyBankDiamondAmount": 90,
      "beginnerPack": {"rewards": [{"entityType": "Coin", "amount": 500}], "character": "Wolf"},
      "monthCards": [{"entryName": "is_mid_subscription", "monthCardName": "vip", "rewards": []}],
      "midPeriodReward": {"entityType": "Booster", "id": 1, "amount": 2}})"),
                            error))
      << error;
  EXPECT_EQ(read.piggyBankDiamondAmount, 90);
  EXPECT_EQ(read.beginnerCharacter, "Wolf");
  // Cards are looked up by their entry name, the same string as the subscription's saved flag.
  ASSERT_NE(read.Card("is_mid_subscription"), nullptr);
  EXPECT_EQ(read.midPeriodReward, IapReward(EntityType::Booster, 1, 2));
  // A negative amount, entity types that are not accepted, a card without an entry name, numbers
  // where text belongs, and a list in place of the object.
  for (const char* bad : {R"({"piggyBankDiamondAmount": -1})", R"({"boosterPack": {"rewards": [{"entityType": 8}]}})",
                          R"({"monthCards": [{"rewards": []}]})", R"({"smallDailyReward": {"entityType": "Character"}})",
                          R"({"beginnerPack": {"character": 5}})", R"({"monthCards": [{"entryName": 1}]})", R"([1])"}) {
    SCOPED_TRACE(bad);
    // A fresh copy for each bad text, so one failed read cannot influence the next.
    OfferSettings kept = read;
    error.clear();
    EXPECT_FALSE(kept.ReadJson(pf::Json::parse(bad), error));
    EXPECT_FALSE(error.empty());
    // A failed read must leave the old amount. The first text matters most here, since it tries to
    // replace this very value with -1.
    EXPECT_EQ(kept.piggyBankDiamondAmount, 90);
  }
}
