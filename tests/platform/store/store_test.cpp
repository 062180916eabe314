/*
 * Drives a simulated store through purchases, restarts, edited files and its on-screen prompt, and
 * checks what it reports and saves. A test makes a store over a temporary folder, sets its
 * callbacks, calls Initialize with the catalogue and then purchases. Callbacks come before
 * Initialize because that call already delivers purchases left pending by an earlier run. A
 * delivered purchase stays pending until it is confirmed or discarded, and a second store made
 * over the same folder and key plays the next run of the game. The clock is replaced through the
 * store's now member, and the overlay tests advance a headless runner.
 */
#include "platform/store/store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>

#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/store/store_overlay.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "support/temp_dir.h"

using namespace pf;

namespace {

// One product of each type, because confirming has a different result for each: a consumable is
// used up, a non-consumable stays owned and a subscription starts to run. Tests index into this
// list and name these ids, so order and ids matter. The whole-number price 5 is there for the
// two-decimal format, "USD 5.00".
std::vector<StoreProduct> Catalogue() {
  return {{"gems_small", ProductType::Consumable, 4.99, "USD"},
          {"remove_ads", ProductType::NonConsumable, 2.99, "EUR"},
          {"sub_small", ProductType::Subscription, 5, "USD"}};
}

// Keeps the store's reports in the order they came. It never confirms anything, so a purchase
// recorded here stays pending until the test itself confirms or discards it.
struct Recorder {
  std::vector<StoreTransaction> completed;
  std::vector<std::pair<std::string, PurchaseFailureReason>> failed;
  // Both callbacks hold this recorder's address, so it must stay in place for as long as the store
  // may call them. Assigning them replaces whatever handlers the store had before.
  void Attach(SimulatedStore& store) {
    store.onPurchaseCompleted = [this](const StoreTransaction& tx) { completed.push_back(tx); };
    store.onPurchaseFailed = [this](const std::string& id, PurchaseFailureReason r) { failed.emplace_back(id, r); };
  }
};

class StoreTest : public ::testing::Test {
 protected:
  TempDir dir;
  // Stores made within one test share the folder, so a later one reads what an earlier one saved.
  // A key other than the one used for signing makes the store refuse those saved entries. The
  // store is returned as a temporary and so is built directly in the caller's variable, without a
  // move.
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
  // The receipt is JSON nested as text: the wrapper's Payload is a string holding JSON, and that
  // object's "json" field is again a string holding JSON. Reaching productId therefore takes three
  // parses.
  auto wrapper = Json::parse(tx.receipt);
  EXPECT_EQ(wrapper["Store"], "SimulatedStore");
  EXPECT_EQ(wrapper["TransactionID"], tx.transactionId);
  auto payload = Json::parse(wrapper["Payload"].get<std::string>());
  EXPECT_EQ(Json::parse(payload["json"].get<std::string>())["productId"], "gems_small");
  EXPECT_TRUE(store.VerifyReceipt(tx.receipt));
  // Another key, or data changed under the same signature, does not verify.
  EXPECT_FALSE(Make("other").VerifyReceipt(tx.receipt));
  // Only the signed text is replaced and the old signature is left beside it. Both outer layers
  // are dumped again, so the receipt is still well-formed JSON and only the signature can refuse
  // it.
  payload["json"] = Json{{"productId", "gems_big"}}.dump();
  wrapper["Payload"] = payload.dump();
  EXPECT_FALSE(store.VerifyReceipt(wrapper.dump()));
  // Text that is no JSON at all must give false, not an exception out of the parser.
  EXPECT_FALSE(store.VerifyReceipt("not json"));
  // The signed data names the purchase; a wrapper that names another transaction is refused.
  auto signedPurchase = store.ReadReceipt(tx.receipt);
  // Fatal on failure, because the next lines dereference the optional.
  ASSERT_TRUE(signedPurchase);
  EXPECT_EQ(signedPurchase->transactionId, tx.transactionId);
  EXPECT_EQ(signedPurchase->productId, "gems_small");
  auto renamed = Json::parse(tx.receipt);
  // The payload and its signature are untouched here, so the signature alone would pass. The
  // refusal has to come from comparing the wrapper's TransactionID with the signed one, and the
  // text in why shows that it did.
  renamed["TransactionID"] = "SIM.other";
  std::string why;
  EXPECT_FALSE(store.ReadReceipt(renamed.dump(), &why));
  EXPECT_EQ(why, "the receipt names another transaction");
}

// A store file written before the store's signing moved to the platform's own crypto: its
// receipts, signed under the local key, still verify, so the pending purchase is delivered and
// the owned one stays owned; under another key both are refused.
TEST_F(StoreTest, AFileWrittenBeforeTheSigningMovedStillVerifies) {
  // Adjacent raw literals join into one string, so the breaks in the middle of words add nothing
  // to it. The backslashes are real characters of the file, one level of escaping for each layer
  // of nested JSON. The signatures cover the exact inner text: changing a single character of an
  // order id, product or time there makes the entry fail.
  const std::string file =
      R"({"owned":[{"cancelled":false,"cancelledAt":0,"deferred":false,"product":"remove_ads","purcha)"
      R"(sed":1767225600,"receipt":"{\"Store\":\"SimulatedStore\",\"TransactionID\":\"SIM.vMVR2u2jB1m)"
      R"(cNgluCbau\",\"Payload\":\"{\\\"json\\\":\\\"{\\\\\\\"orderId\\\\\\\":\\\\\\\"SIM.vMVR2u2jB1m)"
      R"(cNgluCbau\\\\\\\",\\\\\\\"productId\\\\\\\":\\\\\\\"remove_ads\\\\\\\",\\\\\\\"purchaseTime\)"
      R"(\\\\\\":1767225600}\\\",\\\"signature\\\":\\\"65379f48b83f917b8b90aa74b66d2f43bf28b943d41178)"
      R"(db1c3fcab33b0d03e2\\\"}\"}","transaction":"SIM.vMVR2u2jB1mcNgluCbau"}],"pending":[{"cancelle)"
      R"(d":false,"cancelledAt":0,"deferred":false,"product":"gems_small","purchased":1767225600,"rec)"
      R"(eipt":"{\"Store\":\"SimulatedStore\",\"TransactionID\":\"SIM.SB5cnsI1Cmq4b0OEVZ62\",\"Payloa)"
      R"(d\":\"{\\\"json\\\":\\\"{\\\\\\\"orderId\\\\\\\":\\\\\\\"SIM.SB5cnsI1Cmq4b0OEVZ62\\\\\\\",\\)"
      R"(\\\\\"productId\\\\\\\":\\\\\\\"gems_small\\\\\\\",\\\\\\\"purchaseTime\\\\\\\":1767225600}\)"
      R"(\\",\\\"signature\\\":\\\"28de6f612e71a7f6e480bf3a84b92a560b8486611876b0562370358a4f1db75c\\)"
      R"(\"}\"}","transaction":"SIM.SB5cnsI1Cmq4b0OEVZ62"}]})";
  Log::SetQuiet(true);
  // The file has to be in place before Initialize, which is what reads it.
  ASSERT_TRUE(DataFiles(dir.path.string()).Write(SimulatedStore::FILE_NAME, file));
  {
    // This must be the key the receipts above were signed under.
    auto store = Make("pellmora-simulated-store-local-key");
    Recorder rec;
    rec.Attach(store);
    store.Initialize(Catalogue());
    // Only the pending entry is delivered. The owned one is not announced again and shows up
    // through HasReceipt instead.
    ASSERT_EQ(rec.completed.size(), 1u);
    EXPECT_EQ(rec.completed[0].transactionId, "SIM.SB5cnsI1Cmq4b0OEVZ62");
    EXPECT_EQ(store.ReadReceipt(rec.completed[0].receipt)->productId, "gems_small");
    EXPECT_TRUE(store.HasReceipt("remove_ads"));
  }
  // Emptied here so that the refusal looked for below can only come from the second store.
  Log::ClearCaptured();
  auto other = Make("another key");
  Recorder rec;
  rec.Attach(other);
  other.Initialize(Catalogue());
  EXPECT_TRUE(rec.completed.empty());
  EXPECT_FALSE(other.HasReceipt("remove_ads"));
  EXPECT_TRUE(Log::Contains(LogLevel::Error, "store: a pending transaction is refused"));
}

// The calls build on each other, so their order is part of the test. Seven purchases are tried:
// two complete, gems_small and remove_ads, and five fail with the reasons listed in want.
TEST_F(StoreTest, FailureReasons) {
  auto store = Make();
  Recorder rec;
  rec.Attach(store);
  store.Purchase("gems_small");  // before initialisation
  store.Initialize(Catalogue());
  store.Purchase("nope");
  // A scripted answer serves one purchase: the next one is cancelled, and the one after it
  // succeeds without a script, as no overlay is attached.
  store.Script(ScriptedAnswer::Fail(PurchaseFailureReason::UserCancelled));
  store.Purchase("gems_small");
  store.Purchase("gems_small");  // succeeds, left unconfirmed
  store.Purchase("gems_small");
  // Goes through although gems_small is still pending, since a pending purchase blocks only its
  // own product. It is now the last completed one, so the confirmation that follows makes
  // remove_ads owned and the final attempt is a duplicate.
  store.Purchase("remove_ads");
  store.ConfirmPendingPurchase(rec.completed.back().transactionId);
  store.Purchase("remove_ads");  // owned already
  using R = PurchaseFailureReason;
  std::vector<std::pair<std::string, R>> want = {{"gems_small", R::PurchasingUnavailable},
                                                 {"nope", R::ProductUnavailable},
                                                 {"gems_small", R::UserCancelled},
                                                 {"gems_small", R::ExistingPurchasePending},
                                                 {"remove_ads", R::DuplicateTransaction}};
  // Compares the whole list, so an extra failure or a different order also fails the test.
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
    // The deferred purchase counts as pending but is not delivered, hence one completion against
    // two pending entries.
    ASSERT_EQ(rec.completed.size(), 1u);
    first = rec.completed[0].transactionId;
    EXPECT_EQ(store.Pending().size(), 2u);
  }
  auto store = Make();
  Recorder rec;
  // Confirms from inside the delivery callback, so the store has to cope with its pending list
  // changing while it is still delivering.
  store.onPurchaseCompleted = [&](const StoreTransaction& tx) {
    rec.completed.push_back(tx);
    store.ConfirmPendingPurchase(tx.transactionId);
  };
  store.Initialize(Catalogue());
  ASSERT_EQ(rec.completed.size(), 1u);  // the deferred one waits
  EXPECT_EQ(rec.completed[0].transactionId, first);
  // Releases the deferred purchase, which then takes the same path as any other: delivered, and
  // confirmed by the callback.
  store.CompleteDeferred();
  ASSERT_EQ(rec.completed.size(), 2u);
  EXPECT_EQ(rec.completed[1].productId, "remove_ads");
  EXPECT_TRUE(store.Pending().empty());
  EXPECT_TRUE(store.HasReceipt("remove_ads"));
  // Confirming a consumable leaves no receipt behind, while the non-consumable keeps its own.
  EXPECT_FALSE(store.HasReceipt("gems_small"));  // consumed

  // A third run over the same folder shows that the confirmations were saved: if they had changed
  // only memory, the purchases would be delivered again here.
  auto again = Make();
  Recorder none;
  none.Attach(again);
  again.Initialize(Catalogue());
  EXPECT_TRUE(none.completed.empty());
}

TEST_F(StoreTest, SubscriptionInformationFollowsTheClock) {
  auto store = Make();
  int64_t t = 1'000'000;
  // The clock reads t by reference, so changing t later moves the store's time without waiting.
  store.now = [&] { return t; };
  store.onPurchaseCompleted = [&](const StoreTransaction& tx) { store.ConfirmPendingPurchase(tx.transactionId); };
  store.Initialize(Catalogue());
  // No answer for a subscription that was never bought, and none for a product that is not a
  // subscription.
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
  // One and a half periods after the purchase, so the first period is over and the second is
  // running. The expiry therefore moves from one period after the purchase to two.
  t += SimulatedStore::kSubscriptionPeriod * 3 / 2;
  info = store.GetSubscriptionInfo("sub_small");
  EXPECT_EQ(info->subscribed, StoreAnswer::True);
  EXPECT_EQ(info->expirationDate, bought + 2 * SimulatedStore::kSubscriptionPeriod);
  // Cancelled and resumed within the period: renews again.
  store.CancelSubscription("sub_small");
  EXPECT_EQ(store.GetSubscriptionInfo("sub_small")->cancelled, StoreAnswer::True);
  store.ResumeSubscription("sub_small");
  EXPECT_EQ(store.GetSubscriptionInfo("sub_small")->cancelled, StoreAnswer::False);
  // Cancelled at 1.5 periods, the subscription still runs to the end of the second. The clock then
  // moves to 2.5 periods, past that end, and as nothing renewed it the subscription is expired.
  store.CancelSubscription("sub_small");
  t += SimulatedStore::kSubscriptionPeriod;
  info = store.GetSubscriptionInfo("sub_small");
  EXPECT_EQ(info->subscribed, StoreAnswer::False);
  EXPECT_EQ(info->expired, StoreAnswer::True);
  EXPECT_EQ(info->cancelled, StoreAnswer::True);
}

// The store's file edited between two runs: an entry that does not match its signed purchase, or
// repeats a transaction, or is malformed, is dropped with a log line, the file as it was is kept
// aside, and the product it held can be bought again.
TEST_F(StoreTest, EditedFileEntriesAreRefusedAtTheStart) {
  // gems_small bought and not yet confirmed, remove_ads deferred, sub_small owned.
  auto prepare = [&] {
    // Removes the previous case's file together with its .corrupt-1 copy. Otherwise the old copy
    // would make the "untouched" case look refused, and old entries would block the purchases
    // below.
    std::filesystem::remove_all(dir.path / "store");
    auto store = Make();
    store.onPurchaseCompleted = [&](const StoreTransaction& tx) {
      // Only the subscription is confirmed, which fixes the layout the edits rely on: owned[0] is
      // sub_small, pending[0] is gems_small and pending[1] is the deferred remove_ads.
      if (tx.productId == "sub_small") store.ConfirmPendingPurchase(tx.transactionId);
    };
    store.Initialize(Catalogue());
    store.Purchase("sub_small");
    store.Purchase("gems_small");
    store.Script(ScriptedAnswer::Deferred());
    store.Purchase("remove_ads");
    // Read while the store is still alive, so this also relies on each change being saved at once
    // and not when the store is destroyed.
    return Json::parse(ReadBytes(dir / SimulatedStore::FILE_NAME));
  };
  struct Case {
    std::string name;
    std::function<void(Json& file)> edit;
    std::vector<std::string> delivered;  // products delivered at the start
    size_t pending;                      // kept pending after the start
    bool subscribed;                     // sub_small still owned
  };
  // With new ids a copy no longer matches the transaction named in its receipt; with the old id it
  // repeats one already taken. Either way the three copies are dropped, leaving the original and
  // the deferred entry, so two stay pending.
  auto copies = [](Json& file, bool newIds) {
    for (int i = 0; i < 3; ++i) {
      Json copy = file["pending"][0];
      if (newIds) copy["transaction"] = "SIM.copy" + std::to_string(i);
      file["pending"].push_back(copy);
    }
  };
  // Numbers follow from the layout: an edit that spoils pending[0] delivers nothing and leaves 1
  // pending, one that spoils pending[1] still delivers gems_small and leaves 1, and one that
  // spoils owned[0] leaves 2 pending but no subscription. Of the odd dates, 1e300 does not fit in
  // int64_t while 9e18 does, so both a value that cannot be converted and one that merely lies out
  // of range are tried.
  const std::vector<Case> cases = {
      {"untouched", [](Json&) {}, {"gems_small"}, 2, true},
      {"deferred entry undeferred", [](Json& f) { f["pending"][1]["deferred"] = false; }, {"gems_small"}, 1, true},
      {"undeferred with the other entry's receipt",
       [](Json& f) {
         f["pending"][1]["deferred"] = false;
         // The borrowed receipt is correctly signed, but it names gems_small and another
         // transaction, so it does not cover this remove_ads entry.
         f["pending"][1]["receipt"] = f["pending"][0]["receipt"];
       },
       {"gems_small"}, 1, true},
      {"product changed", [](Json& f) { f["pending"][0]["product"] = "remove_ads"; }, {}, 1, true},
      {"copied three times under new ids", [&](Json& f) { copies(f, true); }, {"gems_small"}, 2, true},
      {"copied three times under its own id", [&](Json& f) { copies(f, false); }, {"gems_small"}, 2, true},
      {"owned entry repeated as pending", [](Json& f) { f["pending"].push_back(f["owned"][0]); }, {"gems_small"}, 2, true},
      {"purchase date moved", [](Json& f) { f["owned"][0]["purchased"] = f["owned"][0]["purchased"].get<int64_t>() + 1; },
       {"gems_small"}, 2, false},
      {"purchased 1e300", [](Json& f) { f["pending"][0]["purchased"] = 1e300; }, {}, 1, true},
      {"purchased 9e18", [](Json& f) { f["owned"][0]["purchased"] = 9e18; }, {"gems_small"}, 2, false},
      {"purchased before the epoch", [](Json& f) { f["owned"][0]["purchased"] = -1; }, {"gems_small"}, 2, false},
      {"cancelledAt 1e300", [](Json& f) { f["owned"][0]["cancelledAt"] = 1e300; }, {"gems_small"}, 2, false},
      {"transaction a number", [](Json& f) { f["pending"][0]["transaction"] = 5; }, {}, 1, true},
      {"deferred a text", [](Json& f) { f["pending"][1]["deferred"] = "no"; }, {"gems_small"}, 1, true},
      {"receipt a number", [](Json& f) { f["pending"][0]["receipt"] = 7; }, {}, 1, true},
      {"entry a list", [](Json& f) { f["pending"][0] = Json::array({1}); }, {}, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json file = prepare();
    c.edit(file);
    WriteBytes(dir / SimulatedStore::FILE_NAME, file.dump());
    Log::ClearCaptured();
    auto store = Make();
    Recorder rec;
    rec.Attach(store);
    store.Initialize(Catalogue());
    std::vector<std::string> delivered;
    for (const auto& tx : rec.completed) delivered.push_back(tx.productId);
    EXPECT_EQ(delivered, c.delivered);
    EXPECT_EQ(store.Pending().size(), c.pending);
    EXPECT_EQ(store.GetSubscriptionInfo("sub_small").has_value(), c.subscribed);
    // The log line and the kept copy must appear together for an edited file, and neither may
    // appear for the untouched one.
    const bool refused = c.name != "untouched";
    EXPECT_EQ(Log::Contains(LogLevel::Error, "transaction is refused"), refused);
    EXPECT_EQ(std::filesystem::exists(dir / "store/transactions.json.corrupt-1"), refused);
    // A refused entry no longer blocks its product.
    if (c.delivered.empty()) {
      // Nothing delivered means the gems_small entry was dropped. Had it still been held, this
      // purchase would fail with ExistingPurchasePending.
      store.Purchase("gems_small");
      EXPECT_TRUE(rec.failed.empty());
      EXPECT_EQ(rec.completed.size(), 1u);
    }
  }
  // Signed under another key: nothing is taken.
  prepare();
  auto other = Make("another key");
  Recorder rec;
  rec.Attach(other);
  other.Initialize(Catalogue());
  EXPECT_TRUE(rec.completed.empty());
  EXPECT_TRUE(other.Pending().empty());
  EXPECT_FALSE(other.GetSubscriptionInfo("sub_small"));
}

// The game refused a delivered purchase: it leaves the store and the product can be bought again.
TEST_F(StoreTest, ADiscardedPurchaseFreesItsProduct) {
  auto store = Make();
  Recorder rec;
  rec.Attach(store);
  store.Initialize(Catalogue());
  store.Purchase("remove_ads");
  ASSERT_EQ(rec.completed.size(), 1u);
  // Unlike a confirmation, discarding gives no ownership: the receipt is absent afterwards, and
  // buying again is not reported as a duplicate.
  store.DiscardPendingPurchase(rec.completed[0].transactionId);
  EXPECT_TRUE(store.Pending().empty());
  EXPECT_FALSE(store.HasReceipt("remove_ads"));
  store.Purchase("remove_ads");
  EXPECT_TRUE(rec.failed.empty());
  EXPECT_EQ(rec.completed.size(), 2u);
  // The first purchase would be delivered here as well if discarding had not reached the file.
  auto again = Make();
  Recorder next;
  next.Attach(again);
  again.Initialize(Catalogue());
  EXPECT_EQ(next.completed.size(), 1u);  // only the second purchase waits
}

// A clock at either end of int64_t: dates are held between the epoch and the year 9999, and the
// subscription's sums do not overflow.
TEST_F(StoreTest, SubscriptionDatesStayInRangeWhateverTheClock) {
  for (int64_t at : {INT64_MAX, INT64_MIN, SimulatedStore::kLatestDate, int64_t{0}}) {
    SCOPED_TRACE(at);
    // Each clock value needs an empty store, since a subscription still owned from the previous
    // round would get in the way of the purchase.
    std::filesystem::remove_all(dir.path / "store");
    auto store = Make();
    int64_t t = at;
    store.now = [&] { return t; };
    store.onPurchaseCompleted = [&](const StoreTransaction& tx) { store.ConfirmPendingPurchase(tx.transactionId); };
    store.Initialize(Catalogue());
    store.Purchase("sub_small");
    auto info = store.GetSubscriptionInfo("sub_small");
    ASSERT_TRUE(info);
    EXPECT_GE(info->purchaseDate, 0);
    EXPECT_LE(info->purchaseDate, SimulatedStore::kLatestDate);
    // The expiry is counted from the held date, not from the raw clock: adding a period to
    // INT64_MAX would overflow.
    EXPECT_EQ(info->expirationDate, info->purchaseDate + SimulatedStore::kSubscriptionPeriod);
    // INT64_MAX and kLatestDate jump to INT64_MIN, while 0 and INT64_MIN jump to INT64_MAX. That
    // puts the clock far before the purchase in some rounds and far after it in others.
    t = at > 0 ? INT64_MIN : INT64_MAX;  // the clock jumps to the other end
    info = store.GetSubscriptionInfo("sub_small");
    ASSERT_TRUE(info);
    // With the time held at kLatestDate, the period then running ends at most one period later,
    // which gives this bound.
    EXPECT_LE(info->expirationDate, SimulatedStore::kLatestDate + SimulatedStore::kSubscriptionPeriod);
    // The next run reads what this one saved.
    auto next = Make();
    // Copies the function, which still refers to t, so both stores read the same clock.
    next.now = store.now;
    next.Initialize(Catalogue());
    // A date saved under an extreme clock has to pass the checks made on entries at the start, or
    // the subscription would be lost on restart.
    EXPECT_TRUE(next.GetSubscriptionInfo("sub_small"));
  }
}

TEST_F(StoreTest, UnreadableFileIsKeptAsideAndTheStoreStartsEmpty) {
  // No store has saved anything yet, so the folder must be made by hand before the file is written
  // into it.
  std::filesystem::create_directories(dir.path / "store");
  // The closing brace is missing, so the text cannot be parsed as a whole, unlike the edited
  // entries above, which are refused one by one.
  WriteBytes(dir / SimulatedStore::FILE_NAME, "{\"pending\": [{\"product\": 3}]");
  auto store = Make();
  Recorder rec;
  rec.Attach(store);
  store.Initialize(Catalogue());
  EXPECT_TRUE(rec.completed.empty());
  EXPECT_TRUE(std::filesystem::exists(dir / "store/transactions.json.corrupt-1"));
  // The store must stay usable after setting the file aside, not merely start.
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
  // From here on, a purchase without a scripted answer waits for the overlay instead of succeeding
  // at once.
  StoreOverlay::Attach(store);
  store.Initialize(Catalogue());
  // Finds the button by its object's name among the overlay's children. A fatal check in here
  // leaves only this lambda, not the test, so the caller goes on after a missing button with the
  // failure recorded.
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
  // A different product is refused too: while the player is being asked, the store takes no other
  // purchase.
  store.Purchase("remove_ads");
  ASSERT_EQ(rec.failed.size(), 1u);
  EXPECT_EQ(rec.failed[0].second, PurchaseFailureReason::ExistingPurchasePending);
  press("BuyButton");
  // The outcome of a press is read after a step of the runner, by which time the overlay must be
  // gone as well.
  runner.Step();
  ASSERT_EQ(rec.completed.size(), 1u);
  EXPECT_EQ(rec.completed[0].productId, "gems_small");
  EXPECT_FALSE(GameObject::FindObjectOfType<StoreOverlay>());

  store.Purchase("remove_ads");
  press("CancelButton");
  runner.Step();
  store.Purchase("sub_small");
  // Removes the overlay without an answer. The purchase must still end, or the store would go on
  // confirming and refuse everything after it.
  Destroy(GameObject::FindObjectOfType<StoreOverlay>()->gameObject());
  runner.Step();
  // The first failure is the purchase refused during the earlier wait, so the cancelled and the
  // abandoned ones are at 1 and 2.
  ASSERT_EQ(rec.failed.size(), 3u);
  EXPECT_EQ(rec.failed[1], std::make_pair(std::string("remove_ads"), PurchaseFailureReason::UserCancelled));
  EXPECT_EQ(rec.failed[2], std::make_pair(std::string("sub_small"), PurchaseFailureReason::UserCancelled));
  EXPECT_EQ(rec.completed.size(), 1u);
  EXPECT_FALSE(store.IsConfirming());
  // A scripted answer needs no player.
  store.Script(ScriptedAnswer::Success());
  // Completes within the call, with no press and no step of the runner.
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
    // The rows go through the choices in turn: a title in the language asked for, English because
    // gems_small has no Chinese title, Chinese because remove_ads has nothing else, and the id
    // because sub_small has no titles.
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
    // The function given to the overlay carries its own copy of the texts, so it does not depend
    // on the local variable.
    StoreOverlay::Attach(store, [texts] { return texts; });
    store.Initialize(catalogue);
    store.Purchase(c.product);
    StoreOverlay* overlay = GameObject::FindObjectOfType<StoreOverlay>();
    ASSERT_TRUE(overlay);
    // Compares a label's whole text, so a title or id placed inside a longer sentence would not
    // count.
    auto shows = [overlay](const std::string& text) {
      for (Text* label : overlay->gameObject()->GetComponentsInChildren<Text>())
        if (label->text == text) return true;
      return false;
    };
    EXPECT_TRUE(shows(c.shown));
    // The id must not show beside a title. For sub_small the id is itself the text shown, so the
    // check does not apply.
    if (c.shown != c.product) {
      EXPECT_FALSE(shows(c.product));
    }
    // Answers and steps so that this overlay is gone before its store, a local of the loop, is
    // destroyed, and so that the next round's search finds only its own overlay.
    overlay->Answer(false);
    runner.Step();
  }
}
