#include "economy/iap_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <map>
#include <random>

#include "economy/balances.h"
#include "economy/economy_links.h"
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

// A panel only shows; the pipeline grants.
struct Panel : ISpecialItemProcessor {
  std::string name;
  std::vector<std::string>* calls;
  Panel(std::string n, std::vector<std::string>* c) : name(std::move(n)), calls(c) {}
  bool AfterPurchaseCompleted() override {
    calls->push_back(name);
    return true;
  }
};

using StoreProducts::Catalogue;
using StoreProducts::Lists;
using StoreProducts::Owner;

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
    return static_cast<int>(std::count(events.begin(), events.end(), EconomySaves::InAppPurchases().key()));
  }

  TempDir dir;
  std::unique_ptr<pf::SimulatedStore> store;  // outlives the manager, torn down with the runner
  pf::HeadlessRunner runner;
  ItemManager* items = nullptr;
  FirebaseManager* firebase = nullptr;
  IapManager* iap = nullptr;
};

}  // namespace

// Every product, bought with no panel, from its own panel, with only other offers' panels open
// and with all of them open: its own rewards, once, shown by its own panel or else by its owner.
TEST_F(IapManagerTest, EachProductGrantsItsOwnRewardsOnce) {
  struct Case {
    std::string product;
    int diamonds, coins, boosters1;
    std::string panel;  // the product's own panel; empty for the plain products
  };
  const std::vector<Case> cases = {{"gems_100", 100, 0, 0, ""},
                                   {"starter_pack", 0, 500, 3, ""},
                                   {"piggy_bank", 7, 0, 0, "piggy"},
                                   {"golden_week", 9, 0, 0, "golden"},
                                   {"sub_small", 4, 0, 0, "sub"}};
  for (bool ownOpen : {false, true}) {
    for (bool othersOpen : {false, true}) {
      for (const auto& c : cases) {
        SCOPED_TRACE(c.product + (ownOpen ? " from its panel" : "") + (othersOpen ? " with other panels" : ""));
        PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
        const size_t eventsBefore = Events().size();
        std::filesystem::remove_all(dir.path / "store");
        Restart();
        std::vector<std::string> calls;
        Owner owner;
        iap->SetSpecialProductOwner(&owner);
        Panel piggy("piggy", &calls), golden("golden", &calls), sub("sub", &calls);
        for (auto [storeId, panel] : {std::pair{"piggy_bank", &piggy}, {"golden_week", &golden}, {"sub_small", &sub}})
          if (panel->name == c.panel ? ownOpen : othersOpen) iap->RegisterSpecialItemProcessor(storeId, panel);
        store->Initialize(Catalogue());
        const int gems = items->GetDiamondNum(), coins = items->GetCoinNum();
        const int boosters = ItemManager::GetBoosterNum(1);
        iap->Purchase(c.product);
        EXPECT_EQ(items->GetDiamondNum() - gems, c.diamonds);
        EXPECT_EQ(items->GetCoinNum() - coins, c.coins);
        EXPECT_EQ(ItemManager::GetBoosterNum(1) - boosters, c.boosters1);
        const bool special = !c.panel.empty();
        EXPECT_EQ(PlayerPrefs::GetInt(c.product + "_bought"), special ? 1 : 0);
        EXPECT_EQ(calls, special && ownOpen ? std::vector<std::string>{c.panel} : std::vector<std::string>{});
        EXPECT_EQ(owner.unshown, special && !ownOpen ? std::vector<std::string>{c.product} : std::vector<std::string>{});
        EXPECT_EQ(PlayerPrefs::GetInt(EconomySaves::InAppPurchases().key()), 1);
        EXPECT_EQ(PlayerPrefs::GetInt(EconomySaves::NoAd().key()), 1);
        EXPECT_TRUE(store->Pending().empty());
        auto events = Events();
        events.erase(events.begin(), events.begin() + static_cast<long>(eventsBefore));
        EXPECT_EQ(std::count(events.begin(), events.end(), "first_purchase"), 1);
        EXPECT_EQ(std::count(events.begin(), events.end(), "in_app_purchase"), 1);
      }
    }
  }
}

TEST_F(IapManagerTest, SubscriptionPurchaseSetsItsFlags) {
  Owner owner;
  iap->SetSpecialProductOwner(&owner);
  store->Initialize(Catalogue());
  iap->Purchase("sub_small");
  EXPECT_EQ(PlayerPrefs::GetInt("is_small_subscription"), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("is_small_subscription_reward_claimed"), 1);
  EXPECT_EQ(PlayerPrefs::GetString("is_small_subscription_expiration_date").size(), 19u);
  EXPECT_TRUE(store->HasReceipt("sub_small"));
  EXPECT_EQ(PlayerPrefs::GetInt("purchase_subscription"), 1);
}

// Without an owner that sells it, a special purchase stays pending, unreported, until a start
// where the owner is there.
TEST_F(IapManagerTest, UnownedPurchaseStaysPendingUntilItsHandlerExists) {
  store->Initialize(Catalogue());
  const int gems = items->GetDiamondNum();
  iap->Purchase("golden_week");
  EXPECT_TRUE(pf::Log::Contains("No special item processor!!!"));
  EXPECT_EQ(store->Pending().size(), 1u);
  EXPECT_EQ(IapReports(), 0);
  EXPECT_EQ(PlayerPrefs::GetInt(EconomySaves::InAppPurchases().key()), 0);

  Restart();
  Owner owner;
  iap->SetSpecialProductOwner(&owner);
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
  EXPECT_EQ(PlayerPrefs::GetInt(EconomySaves::InAppPurchases().key()), 1);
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

// A delivered transaction grants what its receipt signs, once. The receipt of a granted purchase
// sent again under a new transaction id, under another product's id, or with its purchase data
// edited grants nothing and fails as SignatureInvalid; the same transaction delivered twice is
// confirmed again and grants nothing.
// A grant that can't be saved now (its items file can't be written) is not a failed purchase: it
// stays with the store and is granted once at the next start.
TEST_F(IapManagerTest, AGrantThatCannotBeSavedNowStaysPendingForTheNextStart) {
  items->itemSystem.items = {Item{1, "ItemFruit", 30, "", true, 0, ""}};
  const IapPackItem fruit{4.99f, "StarterPack", "starter_pack", {{EntityType::Item, 1, 3}}};
  iap->GameConfig.IapPacks = {fruit};
  items->dataFolder = "/proc/no-such-folder";
  store->Initialize(Catalogue());
  iap->Purchase("starter_pack");
  EXPECT_EQ(items->LastRefusal(), ItemManager::Refusal::Passing);
  EXPECT_EQ(items->GetItemAmount(1), 0);
  ASSERT_EQ(store->Pending().size(), 1u);
  EXPECT_FALSE(pf::Log::Contains(pf::LogLevel::Error, "the purchase fails"));

  items->dataFolder = dir.path.string();
  Restart();
  iap->GameConfig.IapPacks = {fruit};
  store->Initialize(Catalogue());
  EXPECT_TRUE(store->Pending().empty());
  EXPECT_EQ(items->GetItemAmount(1), 3);
}

TEST_F(IapManagerTest, AReceiptGrantsWhatItSignsOnce) {
  iap->GameConfig.IapItems.push_back({"gems_8500", 49.99f, 8500});
  std::vector<std::pair<std::string, pf::PurchaseFailureReason>> failed;
  iap->purchaseFailedListener = [&](const std::string& id, pf::PurchaseFailureReason why) { failed.emplace_back(id, why); };
  store->Initialize(Catalogue());
  pf::StoreTransaction bought;
  store->onPurchaseCompleted = [&](const pf::StoreTransaction& tx) {
    bought = tx;
    iap->AfterPurchase(tx);
  };
  iap->Purchase("gems_100");
  const int gems = items->GetDiamondNum();
  // The receipt with its purchase data naming another product and transaction, signature kept.
  auto edited = [](const std::string& receipt) {
    pf::Json wrapper = pf::Json::parse(receipt);
    pf::Json payload = pf::Json::parse(wrapper["Payload"].get<std::string>());
    pf::Json data = pf::Json::parse(payload["json"].get<std::string>());
    data["productId"] = "gems_8500";
    data["orderId"] = "SIM.edited";
    payload["json"] = data.dump();
    wrapper["Payload"] = payload.dump();
    wrapper["TransactionID"] = "SIM.edited";
    return wrapper.dump();
  };
  struct Case {
    std::string name;
    pf::StoreTransaction delivered;
    bool fails;
  };
  const std::vector<Case> cases = {
      {"replayed under a new transaction id", {"SIM.replayed", "gems_100", bought.receipt}, true},
      {"product swapped", {bought.transactionId, "gems_8500", bought.receipt}, true},
      {"tampered", {"SIM.edited", "gems_8500", edited(bought.receipt)}, true},
      {"duplicated", bought, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    failed.clear();
    pf::Log::ClearCaptured();
    iap->AfterPurchase(c.delivered);
    EXPECT_EQ(items->GetDiamondNum(), gems);
    EXPECT_EQ(PlayerPrefs::GetInt(EconomySaves::InAppPurchases().key()), 1);
    EXPECT_EQ(IapReports(), 1);
    using Failures = std::vector<std::pair<std::string, pf::PurchaseFailureReason>>;
    const Failures expected =
        c.fails ? Failures{{c.delivered.productId, pf::PurchaseFailureReason::SignatureInvalid}} : Failures{};
    EXPECT_EQ(failed, expected);
    EXPECT_EQ(pf::Log::Contains(pf::LogLevel::Error, "the purchase fails"), c.fails);
  }
  EXPECT_TRUE(store->Pending().empty());
}

// The store's file edited while the game was closed (a deferred purchase of 100 diamonds undeferred,
// its product changed to 8,500 diamonds and the entry copied three times) pays nothing at the next
// start, and the product can be bought again.
TEST_F(IapManagerTest, AnEditedStoreFilePaysNothing) {
  store->Initialize(Catalogue());
  store->Script(ScriptedAnswer::Deferred());
  iap->Purchase("gems_100");
  const int gems = items->GetDiamondNum();
  const std::string file = dir / pf::SimulatedStore::FILE_NAME;
  pf::Json saved = pf::Json::parse(ReadBytes(file));
  pf::Json entry = saved["pending"][0];
  entry["deferred"] = false;
  entry["product"] = "gems_8500";
  saved["pending"][0] = entry;
  for (int i = 0; i < 3; ++i) {
    pf::Json copy = entry;
    copy["transaction"] = "SIM.copy" + std::to_string(i);
    saved["pending"].push_back(copy);
  }
  WriteBytes(file, saved.dump());
  Restart();
  iap->GameConfig.IapItems.push_back({"gems_8500", 49.99f, 8500});
  store->Initialize(Catalogue());
  EXPECT_EQ(items->GetDiamondNum(), gems);
  EXPECT_EQ(IapReports(), 0);
  EXPECT_TRUE(store->Pending().empty());
  iap->Purchase("gems_100");
  EXPECT_EQ(items->GetDiamondNum(), gems + 100);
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

// A child buys diamonds and a special offer in turn and is killed at a random point; after every
// restart each transaction the store recorded is granted exactly once (with the offer's own saved
// state) and none is left behind. PELLMORA_KILL_ROUNDS sets the number of kills (25 by default, to
// keep the suite quick; a long soak runs 1000).
TEST_F(IapManagerTest, KilledMidPurchaseEachTransactionIsGrantedOnce) {
  const std::string prefsFile = dir / "prefs.db";
  PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(prefsFile));
  const int start = items->GetDiamondNum();
  Owner owner;
  std::mt19937 rng(7);
  const char* roundsSetting = std::getenv("PELLMORA_KILL_ROUNDS");
  const int rounds = roundsSetting ? std::max(1, std::atoi(roundsSetting)) : 25;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    bool killed = KillChildAfter(std::uniform_int_distribution<int>(2000, 40000)(rng), [&] {
      PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(prefsFile));
      Restart();
      iap->SetSpecialProductOwner(&owner);
      store->Initialize(Catalogue());
      // Every other round starts with the offer, so a slow child still buys it now and then.
      for (int i = round;; ++i) iap->Purchase(i % 2 ? "piggy_bank" : "gems_100");
    });
    ASSERT_TRUE(killed);
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(prefsFile));
    Restart();
    iap->SetSpecialProductOwner(&owner);
    store->Initialize(Catalogue());
    EXPECT_TRUE(store->Pending().empty());
    int processed = 0;
    for (const auto& key : PlayerPrefs::Store().Keys())
      processed += key.rfind("iap_processed_", 0) == 0;
    const int specials = PlayerPrefs::GetInt("piggy_bank_bought");
    EXPECT_EQ(PlayerPrefs::GetInt(EconomySaves::InAppPurchases().key()), processed);
    EXPECT_EQ(PlayerPrefs::GetInt(DiamondsSystem::KEY), start + 100 * (processed - specials) + 7 * specials);
  }
  EXPECT_GT(PlayerPrefs::GetInt("piggy_bank_bought"), 0);
}

// A granted purchase goes to install attribution with its product; a failing report is swallowed.
TEST_F(IapManagerTest, AGrantedPurchaseIsReportedToAttributionAndItsFailureIsSwallowed) {
  std::vector<std::string> reported;
  bool fail = false;
  EconomyLinks::Get().reportAttribution = [&](const pf::StoreProduct& product, const pf::StoreTransaction& tx) {
    reported.push_back(product.id + " " + product.PriceText() + " " + tx.transactionId);
    if (fail) throw std::runtime_error("attribution down");
  };
  store->Initialize(Catalogue());
  iap->Purchase("gems_100");
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].rfind("gems_100 USD 0.99 ", 0), 0u);
  fail = true;
  const int gems = items->GetDiamondNum();
  iap->Purchase("gems_100");
  EXPECT_EQ(reported.size(), 2u);
  EXPECT_EQ(items->GetDiamondNum(), gems + 100);
  EXPECT_TRUE(store->Pending().empty()) << "confirmed all the same";
  EXPECT_TRUE(pf::Log::Contains("attribution report failed: attribution down"));
}
