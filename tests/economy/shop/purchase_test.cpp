/*
 * Buys products from shop cells, purchase buttons and IapManager directly against a simulated
 * store, then checks balances, popups, saved flags, logged events and the store's pending list. A
 * purchase goes through only after store->Initialize, which has to be repeated after Restart
 * because that call replaces both the store and IapManager. Balances and event counts carry on
 * through a test, so loops compare them with values read just before buying. Time moves by hand:
 * runner steps let popups and the start-up check proceed, and the clock decides when a
 * subscription period ends. The JSON readers are tested without the fixture.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "economy/balances.h"
#include "shop_fixture.h"

using pf::PurchaseFailureReason;
using pf::ScriptedAnswer;
using Reward_ = IapPack::IapReward;
using namespace PellmoraKit;

namespace {

class ShopPurchaseTest : public ShopFixture {};

}  // namespace

// Every product bought through its shop cell or purchase button: with no popup open, from its own
// offer popup, and while another offer's popup is on top. Each time exactly its rewards, once.
TEST_F(ShopPurchaseTest, EachCellBuysExactlyItsOwnRewardsOnce) {
  // The first two differ only for ordinary products. A special product has its own popup open in
  // all three positions, so golden_week runs alike under NoPopup and OwnPopup.
  enum class Where { NoPopup, OwnPopup, OtherOnTop };
  struct Case {
    std::string product;
    int diamonds, coins, boosters1;
  };
  const std::vector<Case> cases = {{"gems_100", 100, 0, 0},
                                   {"starter_pack", 0, 500, 3},
                                   {"golden_week", 9, 0, 0},
                                   {"sub_small", 4, 0, 0}};
  for (Where where : {Where::NoPopup, Where::OwnPopup, Where::OtherOnTop}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.product + " case " + std::to_string(static_cast<int>(where)));
      screen->CloseAllPopups();
      runner.Step(40);
      // The fresh PrefStore puts the purchase counter back to 0, which the check for exactly 1
      // below needs. The store folder goes before Restart builds a new store over the same
      // directory.
      PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
      std::filesystem::remove_all(dir.path / "store");
      Restart();
      store->Initialize(Catalogue());
      const bool special = c.product == "golden_week" || c.product == "sub_small";
      // The offer that sells the product (always there for a special product: it is what sells
      // it), and another offer's popup above it.
      OfferPopup* own = nullptr;
      if (special || where == Where::OwnPopup) own = OpenOffer(c.product);
      OfferPopup* other = where == Where::OtherOnTop ? OpenOffer("piggy_bank") : nullptr;
      // It is a registered processor like any other, so its 0 calls below show that a purchase is
      // not simply sent to the popup in front.
      if (other) iap->RegisterSpecialItemProcessor("piggy_bank", other);
      runner.Step();
      // Read just before buying. The event recorder outlives Restart, so clicks of earlier rounds
      // are still in it: a second low click gives 2 - 1 = 1.
      const int gems = items->GetDiamondNum(), coins = items->GetCoinNum(), boosters = ItemManager::GetBoosterNum(1);
      const long lowClicks = Count("iap_product_onclicked_low"), midClicks = Count("iap_product_onclicked_mid");

      if (c.product == "gems_100") {
        PurchasableItem* cell = ShopLook::BuildDiamondCell(screen->gameObject());
        cell->Fill(Lists().IapItems[0]);
        EXPECT_EQ(cell->priceText->text, "USD 0.99");
        // One press of a diamond cell takes both calls. Only the second buys, as later tests use
        // it alone, so the pair must still give 100 diamonds and one click event.
        cell->BuyButtonOnClicked();
        cell->OnPurchaseButtonPressed();
      } else if (c.product == "starter_pack") {
        PurchasableItemPack* cell = ShopLook::BuildPackCell(screen->gameObject());
        cell->Fill(Lists().IapPacks[0]);
        EXPECT_EQ(cell->priceText->text, "USD 4.99");
        cell->purchaseButton->OnClick();
      } else {
        IapPurchaseButton* button = ShopLook::AddPurchaseButton(screen->gameObject(), "Buy", c.product, {0, 0}, {200, 90});
        // The popup is registered at the click, ahead of the purchase. The lambda refers to this
        // round's c and own, so the button may only be clicked within the round.
        button->beforePurchase = [&] { iap->RegisterSpecialItemProcessor(c.product, own); };
        button->OnClick();
      }
      runner.Step();
      EXPECT_EQ(items->GetDiamondNum() - gems, c.diamonds);
      EXPECT_EQ(items->GetCoinNum() - coins, c.coins);
      EXPECT_EQ(ItemManager::GetBoosterNum(1) - boosters, c.boosters1);
      // An ordinary product's popup may be open but is not registered, so it gets 0 calls; a
      // special product's popup gets 1.
      if (own) {
        EXPECT_EQ(own->calls, special ? 1 : 0);
      }
      if (other) {
        EXPECT_EQ(other->calls, 0);
      }
      EXPECT_EQ(PlayerPrefs::GetInt(EconomySaves::InAppPurchases().key()), 1);
      EXPECT_TRUE(store->Pending().empty());
      EXPECT_FALSE(dynamic_cast<ILoadingPopup*>(screen->GetCurrentPopup()));
      if (c.product == "gems_100") {
        EXPECT_NE(FrontAlertText().find("100"), std::string::npos);
      }
      // The shop's own buttons report their click with the price band.
      EXPECT_EQ(Count("iap_product_onclicked_low") - lowClicks, c.product == "gems_100" ? 1 : 0);
      EXPECT_EQ(Count("iap_product_onclicked_mid") - midClicks, c.product == "starter_pack" ? 1 : 0);
      if (c.product == "starter_pack") {
        EXPECT_EQ(ListPopup::shown, Lists().IapPacks[0].iapRewards);
      }
      // The manager was given plain pointers, so they are withdrawn before the next round closes
      // these popups.
      if (own) iap->UnregisterSpecialItemProcessor(own);
      if (other) iap->UnregisterSpecialItemProcessor(other);
    }
  }
}

// Each failure reason reaches the player as an alert on the screen that started the purchase; the
// loading popup closes and nothing is granted.
TEST_F(ShopPurchaseTest, FailureReasonsReachThePlayer) {
  using R = PurchaseFailureReason;
  // Each reason is paired with the key of its alert, except that the UserCancelled text is shown
  // as written, without Translate.
  const std::vector<std::pair<R, std::string>> reasons = {
      {R::PurchasingUnavailable, "PurchasingUnavailable"}, {R::ExistingPurchasePending, "ExistingPurchasePending"},
      {R::ProductUnavailable, "ProductUnavailable"},       {R::SignatureInvalid, "SignatureInvalid"},
      {R::UserCancelled, "User cancelled."},               {R::PaymentDeclined, "PaymentDeclined"},
      {R::DuplicateTransaction, "DuplicateTransaction"},   {R::Unknown, "Unknown"}};
  store->Initialize(Catalogue());
  PurchasableItem* cell = ShopLook::BuildDiamondCell(screen->gameObject());
  cell->Fill(Lists().IapItems[0]);
  const int gems = items->GetDiamondNum();
  for (const auto& [reason, token] : reasons) {
    SCOPED_TRACE(token);
    screen->CloseAllPopups();
    runner.Step(40);
    store->Script(ScriptedAnswer::Fail(reason));
    cell->OnPurchaseButtonPressed();
    runner.Step();
    const std::string expected = reason == R::UserCancelled ? token : Translations::Translate(token, token);
    EXPECT_EQ(FrontAlertText(), expected);
    EXPECT_EQ(screen->GetCurrentPopup() ? 1 : 0, 1);
  }
  // 99 is none of the reasons listed above, so this checks the text for a value without a case of
  // its own.
  EXPECT_EQ(PurchaseManager::FailureText(static_cast<R>(99)), "Unknown error.");
  EXPECT_EQ(items->GetDiamondNum(), gems);
  EXPECT_EQ(PlayerPrefs::GetInt(EconomySaves::InAppPurchases().key()), 0);

  // Deferred: nothing now, the diamonds once the store approves.
  screen->CloseAllPopups();
  runner.Step(40);
  store->Script(ScriptedAnswer::Deferred());
  cell->OnPurchaseButtonPressed();
  EXPECT_EQ(items->GetDiamondNum(), gems);
  store->CompleteDeferred();
  EXPECT_EQ(items->GetDiamondNum(), gems + 100);
}

// A purchase the game cannot take, because the economy refuses its grant or its receipt does not
// verify, fails at once: a log line, the failure's alert on the screen that started it, nothing
// granted, nothing left pending in the store, and the product can be bought again.
TEST_F(ShopPurchaseTest, ARefusedPurchaseFailsAndCanBeBoughtAgain) {
  store->Initialize(Catalogue());
  PurchasableItem* cell = ShopLook::BuildDiamondCell(screen->gameObject());
  cell->Fill(Lists().IapItems[0]);
  struct Case {
    std::string name;
    std::function<void()> arrange, restore;
    std::string alert;
  };
  // Each case breaks one thing with arrange and undoes it with restore. The first sets the balance
  // to INT32_MAX - 10 = 2147483637, so 100 more would pass the limit by 90 and the grant is
  // refused; back at 0, the same 100 fits.
  const std::vector<Case> cases = {
      {"grant over the limit", [] { PlayerPrefs::SetInt(DiamondsSystem::KEY, INT32_MAX - 10); },
       [] { PlayerPrefs::SetInt(DiamondsSystem::KEY, 0); }, Translations::Translate("Unknown", "Unknown")},
      {"receipt that does not verify",
       [&] {
         // Replaces the handler set by Connect: a copy of the transaction gets a receipt with an
         // empty payload and goes to AfterPurchase. Calling Connect again in restore brings the
         // manager's own handler back.
         store->onPurchaseCompleted = [&](const pf::StoreTransaction& tx) {
           pf::StoreTransaction damaged = tx;
           damaged.receipt = R"({"Store":"SimulatedStore","Payload":"{}"})";
           iap->AfterPurchase(damaged);
         };
       },
       [&] { iap->Connect(*store); }, Translations::Translate("SignatureInvalid", "SignatureInvalid")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    screen->CloseAllPopups();
    runner.Step(40);
    pf::Log::ClearCaptured();
    c.arrange();
    // Read after arrange, which may itself move the balance: in the first case it is already
    // 2147483637 here.
    const int gems = items->GetDiamondNum();
    cell->OnPurchaseButtonPressed();
    runner.Step();
    EXPECT_EQ(FrontAlertText(), c.alert);
    EXPECT_EQ(items->GetDiamondNum(), gems);
    EXPECT_TRUE(store->Pending().empty());
    EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "the purchase fails"));

    c.restore();
    screen->CloseAllPopups();
    runner.Step(40);
    const int before = items->GetDiamondNum();
    cell->OnPurchaseButtonPressed();
    runner.Step();
    EXPECT_EQ(items->GetDiamondNum(), before + 100);
    EXPECT_NE(FrontAlertText().find("100"), std::string::npos);
    EXPECT_TRUE(store->Pending().empty());
  }
}

// Initialize is not called here, so the store has no products yet. The cell, the manager and the
// button are each tried in that state.
TEST_F(ShopPurchaseTest, BeforeTheStoreIsReadyNothingIsBought) {
  PurchasableItem* cell = ShopLook::BuildDiamondCell(screen->gameObject());
  cell->priceText->text = "...";
  cell->Fill(Lists().IapItems[0]);
  EXPECT_EQ(cell->priceText->text, "...");
  EXPECT_TRUE(pf::Log::Contains("cannot find product id : gems_100"));
  EXPECT_FALSE(purchases->Purchase("gems_100", screen));
  cell->OnPurchaseButtonPressed();
  EXPECT_FALSE(screen->GetCurrentPopup());
  // ProductIds works from the product lists alone, so it answers before the store is ready.
  // sub_small is not among the ids.
  EXPECT_EQ(PurchaseManager::ProductIds(Lists()),
            (std::vector<std::string>{"gems_100", "starter_pack", "piggy_bank", "golden_week"}));
}

// One cell is filled three times, so Fill must also hide what the previous item showed: the
// popular badge is on in the first round and off in the second. When an item claims both badges,
// popular wins.
TEST_F(ShopPurchaseTest, DiamondCellShowsOneBadgeAndItsDiscount) {
  store->Initialize(Catalogue());
  PurchasableItem* cell = ShopLook::BuildDiamondCell(screen->gameObject());
  struct Case {
    bool mostPopular, bestValue;
    int discount;
    bool showsPopular, showsBest;
    std::string discountText;
  };
  for (const Case& c : std::vector<Case>{{true, true, 0, true, false, ""},
                                         {false, true, 15, false, true, "15%"},
                                         {false, false, 1, false, false, "1%"}}) {
    // A discount of 0 hides the label and 1 is the smallest that shows it. The 1200 exercises the
    // thousands separator checked after the loop.
    IapItem item{"gems_100", 0.99f, 1200, c.discount, c.mostPopular, c.bestValue, 1};
    cell->Fill(item);
    EXPECT_EQ(cell->mostPopular->activeSelf(), c.showsPopular);
    EXPECT_EQ(cell->bestValue->activeSelf(), c.showsBest);
    EXPECT_EQ(cell->discount->activeSelf(), c.discount >= 1);
    if (c.discount >= 1) {
      EXPECT_EQ(cell->discountText->text, c.discountText);
    }
  }
  EXPECT_EQ(cell->numCoinsText->text, "x1,200");
}

// Renewal, lapse and resubscription as the start-up check sees them on the store's clock.
TEST_F(ShopPurchaseTest, SubscriptionFlagsFollowTheStore) {
  const std::string flag = "is_small_subscription", claimed = flag + "_reward_claimed";
  // One program start: a new manager and a ready store, then two steps in which the start-up check
  // can update the flags.
  auto start = [&] {
    Restart();
    store->Initialize(Catalogue());
    runner.Step(2);
  };
  // Moves the clock without stepping the runner, as if the game were closed. The days add up:
  // counted from the purchase, the later starts fall on days 3, 33, 59, 61 and 101, while the
  // 30-day periods end on days 30, 60 and 90.
  auto days = [&](double n) { runner.clock().Advance(n * 24 * 3600); };
  start();
  OfferPopup* card = OpenOffer("sub_small");
  iap->RegisterSpecialItemProcessor("sub_small", card);
  iap->Purchase("sub_small");
  EXPECT_TRUE(Values::IsTriggered(flag));
  // Buying counts as the claim for the first period, so this flag is set at once and stays set
  // until a renewal clears it.
  EXPECT_TRUE(Values::IsTriggered(claimed));
  const std::string firstExpiration = PlayerPrefs::GetString(flag + "_expiration_date");
  EXPECT_EQ(firstExpiration, "2026-01-31 00:00:00");
  EXPECT_EQ(Count("purchase_subscription"), 1);
  iap->LogAllReceipts();
  EXPECT_TRUE(pf::Log::Contains("sub_small: has a receipt"));
  EXPECT_TRUE(pf::Log::Contains("sub_mid: no receipt"));

  // Next start in the same period: nothing changes.
  days(3);
  start();
  EXPECT_TRUE(Values::IsTriggered(claimed));
  EXPECT_EQ(Count("continue_subscription"), 0);
  // Renewed while the game was closed: the period reward is claimable again, once.
  days(30);
  start();
  EXPECT_TRUE(Values::IsTriggered(flag));
  EXPECT_FALSE(Values::IsTriggered(claimed));
  EXPECT_EQ(PlayerPrefs::GetString(flag + "_expiration_date"), "2026-03-02 00:00:00");
  EXPECT_EQ(Count("continue_subscription"), 1);
  EXPECT_TRUE(IapManager::ClaimSubscriptionReward(claimed, Reward_(EntityType::Gem, -1, 50)));
  // The claimed flag is the guard: the call above set it, so this one returns false.
  EXPECT_FALSE(IapManager::ClaimSubscriptionReward(claimed, Reward_(EntityType::Gem, -1, 50)));
  start();
  EXPECT_TRUE(Values::IsTriggered(claimed));
  EXPECT_EQ(Count("continue_subscription"), 1);

  // Cancelled: paid to the end of its period (2026-03-02), so the flag stays on until then.
  store->CancelSubscription("sub_small");
  start();
  EXPECT_TRUE(Values::IsTriggered(flag));
  // Day 59, one day before the paid period ends. The cancel event is counted at the lapse, not at
  // the cancellation.
  days(26);
  start();
  EXPECT_TRUE(Values::IsTriggered(flag));
  EXPECT_EQ(Count("cancel_subscription"), 0);
  // Turned back on before the end: it renews.
  store->ResumeSubscription("sub_small");
  // Day 61, just past the end on day 60, so the resumed subscription is in a new period.
  days(2);
  start();
  EXPECT_TRUE(Values::IsTriggered(flag));
  EXPECT_FALSE(Values::IsTriggered(claimed));
  EXPECT_EQ(Count("continue_subscription"), 2);
  // The saved flag lost while the store reports it running: set again.
  Values::SetTriggered(flag, 0);
  start();
  EXPECT_TRUE(Values::IsTriggered(flag));
  EXPECT_EQ(Count("resubscription"), 1);

  // Cancelled and lapsed: cleared at the first start after its period; bought again: on, from its
  // own purchase.
  store->CancelSubscription("sub_small");
  days(40);
  start();
  EXPECT_FALSE(Values::IsTriggered(flag));
  EXPECT_EQ(Count("cancel_subscription"), 1);
  // Each start replaced IapManager and with it the first card's registration, so a new card is
  // registered before buying.
  card = OpenOffer("sub_small");
  iap->RegisterSpecialItemProcessor("sub_small", card);
  iap->Purchase("sub_small");
  EXPECT_TRUE(Values::IsTriggered(flag));
  EXPECT_EQ(Count("purchase_subscription"), 2);
  // The mid subscription was never bought.
  EXPECT_FALSE(Values::IsTriggered("is_mid_subscription"));
}

// A store that takes more than the wait to initialise changes no flag in that run.
TEST_F(ShopPurchaseTest, ASlowStoreLeavesTheFlagsForTheNextStart) {
  // No purchase stands behind this flag, so a completed check would clear it. While it stays set,
  // no check has acted on it.
  Values::SetTriggered("is_small_subscription", 1);
  Restart();
  runner.StepSeconds(IapManager::kStoreWaitSeconds + 1);
  EXPECT_TRUE(pf::Log::Contains("Wait for store initialization time out!!!"));
  store->Initialize(Catalogue());
  // More than the two steps a ready start gets, so a check that was merely late would show here.
  runner.Step(5);
  EXPECT_TRUE(Values::IsTriggered("is_small_subscription"));
  // The next start with a ready store clears it (nothing was bought).
  Restart();
  store->Initialize(Catalogue());
  runner.Step(2);
  EXPECT_FALSE(Values::IsTriggered("is_small_subscription"));
}

// The period claim grants the reward's own kind, id and name.
TEST_F(ShopPurchaseTest, PeriodClaimGrantsTheRewardsOwnKindAndId) {
  const int boosters = ItemManager::GetBoosterNum(2);
  EXPECT_TRUE(IapManager::ClaimSubscriptionReward("is_mid_subscription_reward_claimed", Reward_(EntityType::Booster, 2, 3)));
  EXPECT_EQ(ItemManager::GetBoosterNum(2), boosters + 3);
  EXPECT_TRUE(Values::IsTriggered("is_mid_subscription_reward_claimed"));
}

// Both readers return something that tests false when they refuse the input, and leave a message
// in error; bad input is checked for both signs.
TEST(ProductConfigTest, ListsAndCatalogueReadFromJsonOrAreRefused) {
  // The coin reward has no id and must come back with -1. MaxLives is no product list and must not
  // cause a refusal.
  const pf::Json config = pf::Json::parse(R"({
    "IapItems": [{"StoreId": "gems", "usdPrice": 0.99, "NumCoins": 100, "Discount": 10, "MostPopular": true,
                  "BestValue": false, "CoinIcon": 1}],
    "IapPacks": [{"usdPrice": 4.99, "packageName": "StarterPack", "StoreId": "pack",
                  "iapRewards": [{"entityType": "Coin", "amount": 500}, {"entityType": "Booster", "id": 1, "amount": 3}]}],
    "SpecialIapItems": [{"SpecialOfferName": "PiggyBank", "StoreId": "piggy", "usdPrice": 2.99, "DiamondAmount": 0}],
    "subscriptionItems": [{"StoreId": "sub", "usdPrice": 5, "entryName": "is_small_subscription"}],
    "MaxLives": 5})");
  std::string error;
  auto lists = ProductConfig::ListsFromJson(config, error);
  ASSERT_TRUE(lists) << error;
  EXPECT_EQ(lists->IapItems[0].NumCoins, 100);
  EXPECT_TRUE(lists->IapItems[0].MostPopular);
  EXPECT_EQ(lists->IapPacks[0].iapRewards, (std::vector<Reward_>{{EntityType::Coin, -1, 500}, {EntityType::Booster, 1, 3}}));
  EXPECT_EQ(ProductConfig::StoreIds(*lists), (std::vector<std::string>{"gems", "pack", "piggy", "sub"}));

  // Refused in turn: a price given as text, a reward of an unknown kind, and a subscription
  // without its entryName.
  for (const char* bad : {R"({"IapItems": [{"StoreId": "gems", "usdPrice": "cheap", "NumCoins": 100}]})",
                          R"({"IapPacks": [{"usdPrice": 1, "packageName": "P", "StoreId": "p",
                                             "iapRewards": [{"entityType": "Skin", "amount": 1}]}]})",
                          R"({"subscriptionItems": [{"StoreId": "sub", "usdPrice": 5}]})"}) {
    // Emptied each time, or a message left by the previous input would satisfy the check below.
    error.clear();
    EXPECT_FALSE(ProductConfig::ListsFromJson(pf::Json::parse(bad), error)) << bad;
    EXPECT_FALSE(error.empty());
  }

  // sub has no title, so Title falls back to its id; gems has no type and is still accepted.
  auto catalogue = ProductConfig::CatalogueFromJson(
      pf::Json::parse(R"({"products": [{"id": "sub", "type": "Subscription", "price": 5},
                                       {"id": "gems", "price": 1, "title": {"English": "Gems", "Japanese": "ジェム"}}]})"),
      error);
  ASSERT_TRUE(catalogue) << error;
  EXPECT_EQ((*catalogue)[0].type, pf::ProductType::Subscription);
  EXPECT_EQ((*catalogue)[0].PriceText(), "USD 5.00");
  EXPECT_EQ((*catalogue)[0].Title("English"), "sub");
  EXPECT_EQ((*catalogue)[1].Title("Japanese"), "ジェム");
  // Refused in turn: an unknown type, a title that is not a table by language, and a title whose
  // text is a number.
  for (const char* bad : {R"({"products": [{"id": "x", "type": "Gift", "price": 1}]})",
                          R"({"products": [{"id": "x", "price": 1, "title": "Gems"}]})",
                          R"({"products": [{"id": "x", "price": 1, "title": {"English": 3}}]})"}) {
    error.clear();
    EXPECT_FALSE(ProductConfig::CatalogueFromJson(pf::Json::parse(bad), error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}
