#include "platform/store/store.h"

#include <gtest/gtest.h>

#include "platform/core/json.h"
#include "platform/core/runner.h"
#include "platform/store/store_overlay.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "support/temp_dir.h"

using namespace pf;

namespace {

std::vector<StoreProduct> Catalogue() {
  return {{"gems_small", ProductType::Consumable, 4.99, "USD"},
          {"remove_ads", ProductType::NonConsumable, 2.99, "EUR"},
          {"sub_small", ProductType::Subscription, 5, "USD"}};
}

struct Recorder {
  std::vector<StoreTransaction> completed;
  std::vector<std::pair<std::string, PurchaseFailureReason>> failed;
  void Attach(SimulatedStore& store) {
    store.onPurchaseCompleted = [this](const StoreTransaction& tx) { completed.push_back(tx); };
    store.onPurchaseFailed = [this](const std::string& id, PurchaseFailureReason r) { failed.emplace_back(id, r); };
  }
};

class StoreTest : public ::testing::Test {
 protected:
  TempDir dir;
  SimulatedStore Make(std::string key = "k") { return SimulatedStore(DataFiles(dir.path.string()), key); }
};

}  // namespace

TEST_F(StoreTest, PriceTextAndSignedReceiptShape) {
  EXPECT_EQ(Catalogue()[0].PriceText(), "USD 4.99");
  EXPECT_EQ(Catalogue()[2].PriceText(), "USD 5.00");
  auto store = Make();
  Recorder rec;
  rec.Attach(store);
  store.Initialize(Catalogue());
  store.Purchase("gems_small");
  ASSERT_EQ(rec.completed.size(), 1u);
  const auto& tx = rec.completed[0];
  auto wrapper = Json::parse(tx.receipt);
  EXPECT_EQ(wrapper["Store"], "SimulatedStore");
  EXPECT_EQ(wrapper["TransactionID"], tx.transactionId);
  auto payload = Json::parse(wrapper["Payload"].get<std::string>());
  EXPECT_EQ(Json::parse(payload["json"].get<std::string>())["productId"], "gems_small");
  EXPECT_TRUE(store.VerifyReceipt(tx.receipt));
  // Another key, or data changed under the same signature, does not verify.
  EXPECT_FALSE(Make("other").VerifyReceipt(tx.receipt));
  payload["json"] = Json{{"productId", "gems_big"}}.dump();
  wrapper["Payload"] = payload.dump();
  EXPECT_FALSE(store.VerifyReceipt(wrapper.dump()));
  EXPECT_FALSE(store.VerifyReceipt("not json"));
}

TEST_F(StoreTest, FailureReasons) {
  auto store = Make();
  Recorder rec;
  rec.Attach(store);
  store.Purchase("gems_small");  // before initialisation
  store.Initialize(Catalogue());
  store.Purchase("nope");
  store.Script(ScriptedAnswer::Fail(PurchaseFailureReason::UserCancelled));
  store.Purchase("gems_small");
  store.Purchase("gems_small");  // succeeds, left unconfirmed
  store.Purchase("gems_small");
  store.Purchase("remove_ads");
  store.ConfirmPendingPurchase(rec.completed.back().transactionId);
  store.Purchase("remove_ads");  // owned already
  using R = PurchaseFailureReason;
  std::vector<std::pair<std::string, R>> want = {{"gems_small", R::PurchasingUnavailable},
                                                 {"nope", R::ProductUnavailable},
                                                 {"gems_small", R::UserCancelled},
                                                 {"gems_small", R::ExistingPurchasePending},
                                                 {"remove_ads", R::DuplicateTransaction}};
  EXPECT_EQ(rec.failed, want);
  EXPECT_EQ(rec.completed.size(), 2u);
  EXPECT_STREQ(ReasonName(R::SignatureInvalid), "SignatureInvalid");
}

TEST_F(StoreTest, UnconfirmedAndDeferredPurchasesSurviveARestart) {
  std::string first;
  {
    auto store = Make();
    Recorder rec;
    rec.Attach(store);
    store.Initialize(Catalogue());
    store.Purchase("gems_small");
    store.Script(ScriptedAnswer::Deferred());
    store.Purchase("remove_ads");
    ASSERT_EQ(rec.completed.size(), 1u);
    first = rec.completed[0].transactionId;
    EXPECT_EQ(store.Pending().size(), 2u);
  }
  auto store = Make();
  Recorder rec;
  store.onPurchaseCompleted = [&](const StoreTransaction& tx) {
    rec.completed.push_back(tx);
    store.ConfirmPendingPurchase(tx.transactionId);
  };
  store.Initialize(Catalogue());
  ASSERT_EQ(rec.completed.size(), 1u);  // the deferred one waits
  EXPECT_EQ(rec.completed[0].transactionId, first);
  store.CompleteDeferred();
  ASSERT_EQ(rec.completed.size(), 2u);
  EXPECT_EQ(rec.completed[1].productId, "remove_ads");
  EXPECT_TRUE(store.Pending().empty());
  EXPECT_TRUE(store.HasReceipt("remove_ads"));
  EXPECT_FALSE(store.HasReceipt("gems_small"));  // consumed

  auto again = Make();
  Recorder none;
  none.Attach(again);
  again.Initialize(Catalogue());
  EXPECT_TRUE(none.completed.empty());
}

TEST_F(StoreTest, SubscriptionInformationFollowsTheClock) {
  auto store = Make();
  int64_t t = 1'000'000;
  store.now = [&] { return t; };
  store.onPurchaseCompleted = [&](const StoreTransaction& tx) { store.ConfirmPendingPurchase(tx.transactionId); };
  store.Initialize(Catalogue());
  EXPECT_FALSE(store.GetSubscriptionInfo("sub_small"));
  EXPECT_FALSE(store.GetSubscriptionInfo("gems_small"));
  store.Purchase("sub_small");
  auto info = store.GetSubscriptionInfo("sub_small");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->subscribed, StoreAnswer::True);
  EXPECT_EQ(info->expired, StoreAnswer::False);
  EXPECT_EQ(info->expirationDate, t + SimulatedStore::kSubscriptionPeriod);
  // Renewed at the end of the period while not cancelled.
  const int64_t bought = t;
  t += SimulatedStore::kSubscriptionPeriod * 3 / 2;
  info = store.GetSubscriptionInfo("sub_small");
  EXPECT_EQ(info->subscribed, StoreAnswer::True);
  EXPECT_EQ(info->expirationDate, bought + 2 * SimulatedStore::kSubscriptionPeriod);
  // Cancelled and resumed within the period: renews again.
  store.CancelSubscription("sub_small");
  EXPECT_EQ(store.GetSubscriptionInfo("sub_small")->cancelled, StoreAnswer::True);
  store.ResumeSubscription("sub_small");
  EXPECT_EQ(store.GetSubscriptionInfo("sub_small")->cancelled, StoreAnswer::False);
  store.CancelSubscription("sub_small");
  t += SimulatedStore::kSubscriptionPeriod;
  info = store.GetSubscriptionInfo("sub_small");
  EXPECT_EQ(info->subscribed, StoreAnswer::False);
  EXPECT_EQ(info->expired, StoreAnswer::True);
  EXPECT_EQ(info->cancelled, StoreAnswer::True);
}

TEST_F(StoreTest, UnreadableFileIsKeptAsideAndTheStoreStartsEmpty) {
  std::filesystem::create_directories(dir.path / "store");
  WriteBytes(dir / SimulatedStore::FILE_NAME, "{\"pending\": [{\"product\": 3}]");
  auto store = Make();
  Recorder rec;
  rec.Attach(store);
  store.Initialize(Catalogue());
  EXPECT_TRUE(rec.completed.empty());
  EXPECT_TRUE(std::filesystem::exists(dir / "store/transactions.json.corrupt-1"));
  store.Purchase("gems_small");
  EXPECT_EQ(rec.completed.size(), 1u);
}

// A purchase without a scripted answer asks the player: the overlay's buy completes it, its cancel
// (or the overlay going away unanswered) fails it as UserCancelled, and nothing else can be bought
// while it waits.
TEST_F(StoreTest, TheOverlayAsksThePlayer) {
  HeadlessRunner runner;
  auto store = Make();
  Recorder rec;
  rec.Attach(store);
  StoreOverlay::Attach(store);
  store.Initialize(Catalogue());
  auto press = [](const std::string& name) {
    StoreOverlay* overlay = GameObject::FindObjectOfType<StoreOverlay>();
    ASSERT_TRUE(overlay);
    for (Button* button : overlay->gameObject()->GetComponentsInChildren<Button>())
      if (button->gameObject()->Name() == name) return button->Press();
    FAIL() << "no " << name;
  };
  store.Purchase("gems_small");
  EXPECT_TRUE(store.IsConfirming());
  EXPECT_TRUE(rec.completed.empty());
  store.Purchase("remove_ads");
  ASSERT_EQ(rec.failed.size(), 1u);
  EXPECT_EQ(rec.failed[0].second, PurchaseFailureReason::ExistingPurchasePending);
  press("BuyButton");
  runner.Step();
  ASSERT_EQ(rec.completed.size(), 1u);
  EXPECT_EQ(rec.completed[0].productId, "gems_small");
  EXPECT_FALSE(GameObject::FindObjectOfType<StoreOverlay>());

  store.Purchase("remove_ads");
  press("CancelButton");
  runner.Step();
  store.Purchase("sub_small");
  Destroy(GameObject::FindObjectOfType<StoreOverlay>()->gameObject());
  runner.Step();
  ASSERT_EQ(rec.failed.size(), 3u);
  EXPECT_EQ(rec.failed[1], std::make_pair(std::string("remove_ads"), PurchaseFailureReason::UserCancelled));
  EXPECT_EQ(rec.failed[2], std::make_pair(std::string("sub_small"), PurchaseFailureReason::UserCancelled));
  EXPECT_EQ(rec.completed.size(), 1u);
  EXPECT_FALSE(store.IsConfirming());
  // A scripted answer needs no player.
  store.Script(ScriptedAnswer::Success());
  store.Purchase("remove_ads");
  EXPECT_EQ(rec.completed.size(), 2u);
}

// The overlay names the product by its title from the catalogue, in the overlay's language, else
// in English, else in another language it has; a product without a title shows its id.
TEST_F(StoreTest, TheOverlayNamesTheProductByItsTitle) {
  HeadlessRunner runner;
  std::vector<StoreProduct> catalogue = Catalogue();
  catalogue[0].titles = {{"English", "60 Diamonds"}, {"Japanese", "ダイヤ 60個"}};
  catalogue[1].titles = {{"Chinese", "去除广告"}};
  const struct {
    std::string product, language, shown;
  } cases[] = {{"gems_small", "Japanese", "ダイヤ 60個"},
               {"gems_small", "Chinese", "60 Diamonds"},
               {"remove_ads", "English", "去除广告"},
               {"sub_small", "English", "sub_small"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.product + " in " + c.language);
    auto store = Make();
    StoreOverlayTexts texts;
    texts.language = c.language;
    StoreOverlay::Attach(store, [texts] { return texts; });
    store.Initialize(catalogue);
    store.Purchase(c.product);
    StoreOverlay* overlay = GameObject::FindObjectOfType<StoreOverlay>();
    ASSERT_TRUE(overlay);
    auto shows = [overlay](const std::string& text) {
      for (Text* label : overlay->gameObject()->GetComponentsInChildren<Text>())
        if (label->text == text) return true;
      return false;
    };
    EXPECT_TRUE(shows(c.shown));
    if (c.shown != c.product) {
      EXPECT_FALSE(shows(c.product));
    }
    overlay->Answer(false);
    runner.Step();
  }
}
