#include "economy/iap_manager.h"

#include <gtest/gtest.h>

#include <random>

#include "economy/balances.h"
#include "economy/item_manager.h"
#include "foundation/values.h"
#include "online/firebase_manager.h"
#include "online/orvik_stat.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "support/kill_child.h"
#include "support/store_products.h"
#include "support/temp_dir.h"

using pf::PlayerPrefs;
using pf::ScriptedAnswer;

namespace {

struct Panel : ISpecialItemProcessor {
  std::string name;
  int diamonds = 0;
  std::vector<std::string>* calls;
  Panel(std::string n, int d, std::vector<std::string>* c) : name(std::move(n)), diamonds(d), calls(c) {}
  bool AfterPurchaseCompleted() override {
    calls->push_back(name);
    ItemManager::Instance()->AddDiamonds(diamonds);
    return true;
  }
};

using StoreProducts::Catalogue;
using StoreProducts::Lists;

class IapManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    Values::IsReleaseVersion = true;
    items = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
    items->dataFolder = dir.path.string();
    firebase = pf::GameObject::Create("FirebaseManager")->AddComponent<FirebaseManager>();
    firebase->OnBackendReady();
    Restart();
  }
  // A new store and manager over the same files, as at the next start (not yet initialised).
  void Restart() {
    if (iap) pf::DestroyImmediate(iap->gameObject());
    store = std::make_unique<pf::SimulatedStore>(pf::DataFiles(dir.path.string()), "test-key");
    iap = pf::GameObject::Create("IapManager")->AddComponent<IapManager>();
    iap->GameConfig = Lists();
    iap->Connect(*store);
  }
  std::vector<std::string> Events() const {
    std::vector<std::string> names;
    for (auto& e : firebase->LocalRecorder().Events()) names.push_back(e.eventName);
    return names;
  }
  // Purchases reported to analytics.
  int IapReports() const {
    auto events = Events();
    return static_cast<int>(std::count(events.begin(), events.end(), IapManager::IN_APP_PURCHASE));
  }

  TempDir dir;
  std::unique_ptr<pf::SimulatedStore> store;  // outlives the manager, torn down with the runner
  pf::HeadlessRunner runner;
  ItemManager* items = nullptr;
  FirebaseManager* firebase = nullptr;
  IapManager* iap = nullptr;
};

}  // namespace

// Every product, bought alone and while another offer's panel is registered: its own rewards, once.
TEST_F(IapManagerTest, EachProductGrantsItsOwnRewardsOnce) {
  struct Case {
    std::string product;
    int diamonds, coins, boosters1;
    std::string panel;  // the panel that must be called
  };
  const std::vector<Case> cases = {{"gems_100", 100, 0, 0, ""},
                                   {"starter_pack", 0, 500, 3, ""},
                                   {"piggy_bank", 7, 0, 0, "piggy"},
                                   {"golden_week", 9, 0, 0, "golden"},
                                   {"sub_small", 0, 0, 0, "sub"}};
  for (bool otherPanelOpen : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.product + (otherPanelOpen ? " with other panels" : ""));
      PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
      const size_t eventsBefore = Events().size();
      std::filesystem::remove_all(dir.path / "store");
      Restart();
      std::vector<std::string> calls;
      Panel piggy("piggy", 7, &calls), golden("golden", 9, &calls), sub("sub", 0, &calls);
      // The piggy bank's panel is always there; others only when open.
      iap->RegisterSpecialItemProcessor("piggy_bank", &piggy);
      if (otherPanelOpen || c.panel == "golden") iap->RegisterSpecialItemProcessor("golden_week", &golden);
      if (otherPanelOpen || c.panel == "sub") iap->RegisterSpecialItemProcessor("sub_small", &sub);
      store->Initialize(Catalogue());
      const int gems = items->GetDiamondNum(), coins = items->GetCoinNum();
      const int boosters = ItemManager::GetBoosterNum(1);
      iap->Purchase(c.product);
      EXPECT_EQ(items->GetDiamondNum() - gems, c.diamonds);
      EXPECT_EQ(items->GetCoinNum() - coins, c.coins);
      EXPECT_EQ(ItemManager::GetBoosterNum(1) - boosters, c.boosters1);
      EXPECT_EQ(calls, c.panel.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.panel});
      EXPECT_EQ(PlayerPrefs::GetInt(IapManager::IN_APP_PURCHASE), 1);
      EXPECT_EQ(PlayerPrefs::GetInt(IapManager::NO_AD), 1);
      EXPECT_TRUE(store->Pending().empty());
      auto events = Events();
      events.erase(events.begin(), events.begin() + static_cast<long>(eventsBefore));
      EXPECT_EQ(std::count(events.begin(), events.end(), "first_purchase"), 1);
      EXPECT_EQ(std::count(events.begin(), events.end(), "in_app_purchase"), 1);
    }
  }
}

TEST_F(IapManagerTest, SubscriptionPurchaseSetsItsFlags) {
  std::vector<std::string> calls;
  Panel sub("sub", 0, &calls);
  iap->RegisterSpecialItemProcessor("sub_small", &sub);
  store->Initialize(Catalogue());
  iap->Purchase("sub_small");
  EXPECT_EQ(PlayerPrefs::GetInt("is_small_subscription"), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("is_small_subscription_reward_claimed"), 1);
  EXPECT_EQ(PlayerPrefs::GetString("is_small_subscription_expiration_date").size(), 19u);
  EXPECT_TRUE(store->HasReceipt("sub_small"));
  EXPECT_EQ(PlayerPrefs::GetInt("purchase_subscription"), 1);
}

// Without the panel that owns it, a special purchase stays pending, unreported, until a start
// where the panel is there.
TEST_F(IapManagerTest, UnownedPurchaseStaysPendingUntilItsHandlerExists) {
  store->Initialize(Catalogue());
  const int gems = items->GetDiamondNum();
  iap->Purchase("golden_week");
  EXPECT_TRUE(pf::Log::Contains("No special item processor!!!"));
  EXPECT_EQ(store->Pending().size(), 1u);
  EXPECT_EQ(IapReports(), 0);
  EXPECT_EQ(PlayerPrefs::GetInt(IapManager::IN_APP_PURCHASE), 0);

  Restart();
  std::vector<std::string> calls;
  Panel golden("golden", 9, &calls);
  iap->RegisterSpecialItemProcessor("golden_week", &golden);
  store->Initialize(Catalogue());
  EXPECT_EQ(items->GetDiamondNum() - gems, 9);
  EXPECT_TRUE(store->Pending().empty());
  EXPECT_EQ(IapReports(), 1);
}

TEST_F(IapManagerTest, ARedeliveredTransactionIsConfirmedAndGrantsNothing) {
  store->Initialize(Catalogue());
  pf::StoreTransaction delivered;
  store->onPurchaseCompleted = [&](const pf::StoreTransaction& tx) {
    delivered = tx;
    iap->AfterPurchase(tx);
  };
  iap->Purchase("gems_100");
  const int gems = items->GetDiamondNum();
  iap->AfterPurchase(delivered);
  EXPECT_EQ(items->GetDiamondNum(), gems);
  EXPECT_EQ(PlayerPrefs::GetInt(IapManager::IN_APP_PURCHASE), 1);
  EXPECT_EQ(IapReports(), 1);
}

TEST_F(IapManagerTest, ForgedReceiptAndFailuresGrantNothing) {
  store->Initialize(Catalogue());
  pf::StoreTransaction forged{"SIM.x", "gems_100", R"({"Store":"SimulatedStore","Payload":"{}"})"};
  const int gems = items->GetDiamondNum();
  iap->AfterPurchase(forged);
  store->Script(ScriptedAnswer::Fail(pf::PurchaseFailureReason::PaymentDeclined));
  iap->Purchase("gems_100");
  EXPECT_EQ(items->GetDiamondNum(), gems);
  EXPECT_EQ(IapReports(), 0);
  EXPECT_EQ(IapManager::FailureText(pf::PurchaseFailureReason::UserCancelled), "User cancelled.");
}

TEST_F(IapManagerTest, DeferredPurchaseIsGrantedWhenApproved) {
  store->Initialize(Catalogue());
  const int gems = items->GetDiamondNum();
  store->Script(ScriptedAnswer::Deferred());
  iap->Purchase("gems_100");
  EXPECT_EQ(items->GetDiamondNum(), gems);
  store->CompleteDeferred();
  EXPECT_EQ(items->GetDiamondNum(), gems + 100);
  EXPECT_TRUE(store->Pending().empty());
}

// A child buys diamonds in a loop and is killed at a random point; after every restart each
// transaction the store recorded is granted exactly once and none is left behind.
TEST_F(IapManagerTest, KilledMidPurchaseEachTransactionIsGrantedOnce) {
  const std::string prefsFile = dir / "prefs.db";
  PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(prefsFile));
  const int start = items->GetDiamondNum();
  std::mt19937 rng(7);
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE(round);
    bool killed = KillChildAfter(std::uniform_int_distribution<int>(2000, 40000)(rng), [&] {
      PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(prefsFile));
      Restart();
      store->Initialize(Catalogue());
      for (;;) iap->Purchase("gems_100");
    });
    ASSERT_TRUE(killed);
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(prefsFile));
    Restart();
    store->Initialize(Catalogue());
    EXPECT_TRUE(store->Pending().empty());
    int processed = 0;
    for (const auto& key : PlayerPrefs::Store().Keys())
      processed += key.rfind(IapManager::PROCESSED_PREFIX, 0) == 0;
    EXPECT_EQ(PlayerPrefs::GetInt(IapManager::IN_APP_PURCHASE), processed);
    EXPECT_EQ(PlayerPrefs::GetInt(DiamondsSystem::KEY), start + 100 * processed);
  }
}
