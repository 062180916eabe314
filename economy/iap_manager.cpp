/*
 * Takes a delivered store transaction through receipt check, reward, reports and confirmation, and
 * keeps the saved subscription flags in step with the store. Store events enter through the
 * callbacks that Connect installs. AfterPurchase checks the receipt, Grant finds the product in
 * the configured lists, and reward and bookkeeping reach ItemManager as one EconomyChange. The
 * transaction's own entry is part of that change, which is how a second delivery is recognised.
 * Subscriptions also have a path of their own: Start launches a coroutine that waits for the store
 * and then compares each listed subscription with its saved flag.
 */
#include "economy/iap_manager.h"

#include <cstdio>
#include <exception>

#include "economy/balances.h"
#include "economy/economy_links.h"
#include "economy/economy_saves.h"
#include "economy/item_manager.h"
#include "foundation/localization.h"
#include "foundation/time_manager.h"
#include "foundation/values.h"
#include "online/firebase_manager.h"
#include "online/orvik_stat.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/time.h"

using pf::PurchaseFailureReason;

// Both callbacks capture this manager, so they must not stay in the store after the manager is
// gone; OnDestroy takes them out again.
void IapManager::Connect(pf::SimulatedStore& next) {
  store = &next;
  store->onPurchaseCompleted = [this](const pf::StoreTransaction& tx) { AfterPurchase(tx); };
  store->onPurchaseFailed = [this](const std::string& id, PurchaseFailureReason why) { OnPurchaseFailed(id, why); };
}

// The callbacks are cleared before the pointer is dropped, since the store lives on and would
// otherwise call into a destroyed manager. A second call finds no store and returns.
void IapManager::OnDestroy() {
  if (!store) return;
  store->onPurchaseCompleted = nullptr;
  store->onPurchaseFailed = nullptr;
  store = nullptr;
}

// Only starts the purchase. The outcome comes through the callbacks set in Connect, so the caller
// learns nothing from the return.
void IapManager::Purchase(const std::string& storeId) {
  if (!store) {
    pf::Log::Error("no store to purchase " + storeId);
    return;
  }
  store->Purchase(storeId);
}

// One panel per product: registering a second one for the same id replaces the first. The pointer
// is not owned, so a panel has to unregister before it is destroyed.
void IapManager::RegisterSpecialItemProcessor(const std::string& storeId, ISpecialItemProcessor* processor) {
  processors[storeId] = processor;
}

// Matches by pointer, not by product, so a panel registered under several ids leaves all of them,
// and a panel that was already replaced does not remove its successor.
void IapManager::UnregisterSpecialItemProcessor(ISpecialItemProcessor* processor) {
  std::erase_if(processors, [&](const auto& entry) { return entry.second == processor; });
}

// The entry's existence is the test, not its number. Grant puts it into the same change as the
// reward, so finding it means that the reward's change was applied.
bool IapManager::IsProcessed(const std::string& transactionId) {
  return EconomySaves::ProcessedTransaction(transactionId).Exists();
}

// Searches the diamonds, special products, packs and subscriptions in that order. The first entry
// that takes the product decides the result. The caller uses usdPrice only after Granted.
IapManager::GrantResult IapManager::Grant(const pf::StoreTransaction& tx, float& usdPrice) {
  const std::string& id = tx.productId;
  ItemManager* items = ItemManager::Instance();
  // Unowned rather than Refused, so AfterPurchase leaves the purchase pending instead of failing
  // it. CommitPurchase relies on this test, because it uses the instance without checking it.
  if (!items) {
    pf::Log::Error("no ItemManager to grant " + id);
    return GrantResult::Unowned;
  }
  // The purchase's own bookkeeping, committed with its reward.
  EconomyChange bookkeeping;
  // Sets and adds behave differently on a repeat purchase: the flag stays at 1, while the purchase
  // counter goes up by one each time.
  bookkeeping.prefSets = {{EconomySaves::NoAd().key(), 1}};
  bookkeeping.prefAdds = {{EconomySaves::InAppPurchases().key(), 1},
                          {EconomySaves::ProcessedTransaction(tx.transactionId).key(), 1}};
  // Refused does not tell a failed save from a change that can never be taken. AfterPurchase asks
  // ItemManager::LastRefusal for that.
  auto commitWith = [&](const std::vector<IapPack::IapReward>& rewards) {
    return CommitPurchase(tx, rewards, bookkeeping) ? GrantResult::Granted : GrantResult::Refused;
  };
  for (const auto& item : GameConfig.IapItems) {
    if (item.StoreId != id) continue;
    usdPrice = item.usdPrice;
    // NumCoins is paid out as Gem, not as Coin, and -1 is the unused id. An entry with NumCoins 80
    // raises the diamond balance by 80.
    const GrantResult result = commitWith({IapPack::IapReward(EntityType::Gem, -1, item.NumCoins)});
    if (result == GrantResult::Granted)
      EconomyLinks::Get().showAlert("PurchaseDiamondAlert", std::to_string(item.NumCoins));
    return result;
  }
  for (const auto& item : GameConfig.SpecialIapItems) {
    if (item.StoreId != id) continue;
    // The null subscription means that no entry flag, claimed flag or expiration is added to the
    // change.
    const GrantResult result = GrantSpecial(tx, nullptr, bookkeeping);
    // Leaves only this loop: the packs and subscriptions are still searched for the same id, and
    // usdPrice has not been touched.
    if (result == GrantResult::Unowned) break;
    usdPrice = item.usdPrice;
    return result;
  }
  for (const auto& pack : GameConfig.IapPacks) {
    if (pack.StoreId != id) continue;
    usdPrice = pack.usdPrice;
    const GrantResult result = commitWith(pack.iapRewards);
    if (result == GrantResult::Granted) EconomyLinks::Get().showRewards(pack.iapRewards);
    return result;
  }
  for (const auto& sub : GameConfig.subscriptionItems) {
    if (sub.StoreId != id) continue;
    // Passing the entry makes GrantSpecial save the subscription's flags in the same change as the
    // reward and ask the store about it afterwards.
    const GrantResult result = GrantSpecial(tx, &sub, bookkeeping);
    if (result == GrantResult::Unowned) break;
    usdPrice = static_cast<float>(sub.usdPrice);
    return result;
  }
  return GrantResult::Unowned;
}

// Runs once the purchase is committed. The last argument selects the just-bought branch of
// CheckSubscription, and a product the store does not know arrives there as null and counts as not
// active.
void IapManager::AfterSubscriptionPurchase(const SubscriptionItem& item) {
  CheckSubscription(item.entryName, store ? store->GetProduct(item.StoreId) : nullptr, true);
}

namespace {

// The game clock's now, local time.
pf::DateTime GameNow() {
  // The engine's clock stands in while there is no TimeManager. With neither of them the result is
  // a default DateTime.
  if (auto* clock = TimeManager::Instance()) return clock->GetCurrentTimeInstant();
  if (auto* engine = pf::Engine::Current()) return engine->clock().NowLocal();
  return pf::DateTime{};
}

// Seconds since the epoch as a local date text "yyyy-MM-dd HH:mm:ss".
std::string LocalDateText(int64_t unixSeconds) {
  // The product is computed in 64 bits, as milliseconds outgrow an int. Without an engine, 86400
  // becomes 86400000 ms and the text "1970-01-02 00:00:00".
  const int64_t ms = unixSeconds * 1000;
  // The offset is asked for the converted moment, not for the present one, so a date on the other
  // side of a clock change gets its own offset.
  const int offset = pf::Engine::Current() ? pf::Engine::Current()->clock().LocalOffsetSeconds(ms) : 0;
  return TimeManager::FormatDate(pf::DateTime::FromUnixMillis(ms, offset));
}

void LogCounted(const std::string& name) {
  if (auto* firebase = FirebaseManager::Instance()) firebase->Log(name, true);
}

}  // namespace

void IapManager::Start() { CheckSubscriptions(); }

void IapManager::CheckSubscriptions() {
  // One wait at a time. A second coroutine would check every subscription again and could report
  // the same cancellation or expiry twice.
  if (storeWait && storeWait->IsRunning()) return;
  pf::Log::Warning(std::string("Check subscription! store initialized: ") +
                   (store && store->IsInitialized() ? "yes" : "no"));
  storeWait = StartCoroutine(WaitUntilStoreInitialized());
}

// Looks at the store before adding any time, so a store that is already initialised is checked in
// the first pass, without waiting a frame.
pf::Routine IapManager::WaitUntilStoreInitialized() {
  float waited = 0;
  for (;;) {
    if (store && store->IsInitialized()) {
      CheckAllSubscriptions();
      co_return;
    }
    // Unscaled time keeps the limit running while the game's time scale is 0. At 0.5 seconds a
    // frame the wait gives up in the 20th pass.
    waited += pf::Time::unscaledDeltaTime();
    if (waited >= kStoreWaitSeconds) {
      pf::Log::Warning("Wait for store initialization time out!!!");
      co_return;
    }
    co_await pf::NextFrame{};
  }
}

// Needs a connected store, which the waiting coroutine has just tested. A subscription the store
// does not list is skipped, so its saved flag stays as it was.
void IapManager::CheckAllSubscriptions() {
  for (const auto& item : GameConfig.subscriptionItems)
    if (const pf::StoreProduct* product = store->GetProduct(item.StoreId))
      CheckSubscription(item.entryName, product, false);
}

// Asks the store first and then takes one of four ways: just bought, active with the flag already
// set, active with the flag off, or not active. Each way only chooses the value of flag, which is
// written once at the end.
void IapManager::CheckSubscription(const std::string& entryName, const pf::StoreProduct* product, bool afterPurchase) {
  using pf::StoreAnswer;
  bool active = false;
  std::optional<pf::SubscriptionInfo> info;
  // Without a receipt, or for a product of another type, info stays empty and the subscription is
  // treated as not active.
  if (store && product && product->type == pf::ProductType::Subscription && store->HasReceipt(product->id))
    info = store->GetSubscriptionInfo(product->id);
  const SavedValue<std::string> expirationDate = EconomySaves::SubscriptionExpiration(entryName);
  // SubscriptionBookkeeping builds the same key from the same suffix, so both must change
  // together. An entryName "vip" gives "vip_reward_claimed".
  const std::string claimedKey = entryName + "_reward_claimed";
  std::string expiration;
  if (info) {
    // A cancelled subscription is paid to the end of its period and keeps its benefits until then.
    active = info->subscribed == StoreAnswer::True && info->expired != StoreAnswer::True;
    expiration = LocalDateText(info->expirationDate);
    pf::Log::Info("subscription " + product->id + " (" + entryName + "): purchased " + LocalDateText(info->purchaseDate) +
                  ", expires " + expiration + ", now " + TimeManager::FormatDate(GameNow()) +
                  (active ? ", active" : ", not active"));
  }
  int flag = 0;
  if (afterPurchase) {
    // With no answer from the store, the date already saved with the purchase is kept instead of
    // being overwritten by an empty text.
    if (!expiration.empty()) expirationDate.Set(expiration);
    // The purchase itself paid the first period's reward, so it counts as claimed until a later
    // period begins.
    Values::SetTriggered(claimedKey, 1);
    LogCounted("purchase_subscription");
    // The store's answer replaces the 1 that was committed together with the purchase.
    flag = active ? 1 : 0;
  } else if (active && Values::IsTriggered(entryName)) {
    // The saved date tells whether a period has passed since the last check. If day 30 is saved,
    // today is day 31 and the store says day 60, day 60 is saved and the reward opens once. Later
    // checks up to day 60 find a date still ahead and change nothing.
    const auto previous = TimeManager::ParseDate(expirationDate.Get());
    if (!previous) {
      pf::Log::Error("Error when converting previous expiration date time from string: '" +
                     expirationDate.Get() + "' is not a date");
    } else if (*previous < GameNow()) {
      // A new billing period: its reward can be claimed again.
      expirationDate.Set(expiration);
      Values::SetTriggered(claimedKey, 0);
      LogCounted("continue_subscription");
    }
    // The benefits stay on whatever the saved date said; the date only decides about the period
    // reward.
    flag = 1;
  } else if (active) {
    // The store reports an active subscription whose saved flag was off. The new date and the flag
    // are saved, while the claimed flag is not touched here.
    expirationDate.Set(expiration);
    LogCounted("resubscription");
    flag = 1;
  } else if (info) {
    // Cancellation is tested first, so a subscription that is both cancelled and expired reports
    // only the cancellation.
    if (info->cancelled == StoreAnswer::True) LogCounted("cancel_subscription");
    else if (info->expired == StoreAnswer::True) LogCounted("expire_subscription");
  }
  // Reached on every path. When the store gives no active subscription, flag is still 0 here, and
  // that is how a lapse gets recorded.
  Values::SetTriggered(entryName, flag);
}

bool IapManager::ClaimSubscriptionReward(const std::string& claimedFlag, const IapPack::IapReward& reward) {
  if (Values::IsTriggered(claimedFlag)) return false;
  ItemManager* items = ItemManager::Instance();
  if (!items) {
    pf::Log::Error("no ItemManager to grant the reward of " + claimedFlag);
    return false;
  }
  EconomyChange claimed;
  // The flag travels in the reward's own change, so a kill in between cannot leave the reward
  // given and the flag unset.
  claimed.prefAdds = {{claimedFlag, 1}};
  if (items->GetIapRewards({reward}, claimed)) return true;
  // The flag is read again after a false, so a claim that turns out to be recorded by then still
  // counts as made.
  return Values::IsTriggered(claimedFlag);
}

void IapManager::LogAllReceipts() const {
  if (!store) {
    pf::Log::Info("no store: no receipts");
    return;
  }
  for (const auto& product : store->Products())
    pf::Log::Info(product.id + (store->HasReceipt(product.id) ? ": has a receipt" : ": no receipt"));
}

void IapManager::OpenLoadingPopup() const {
  EconomyLinks::Get().openLoadingPopup();
}

void IapManager::CloseLoadingPopup() const {
  EconomyLinks::Get().closeLoadingPopup();
}

// Needs an ItemManager, which Grant has checked before any path leads here.
bool IapManager::CommitPurchase(const pf::StoreTransaction&, const std::vector<IapPack::IapReward>& rewards,
                                const EconomyChange& bookkeeping) {
  return ItemManager::Instance()->GetIapRewards(rewards, bookkeeping);
}

// Asks the owner what the product gives, commits it, and only then updates the subscription and
// shows the result. The bookkeeping is a copy, so what is appended here does not reach Grant's
// own.
IapManager::GrantResult IapManager::GrantSpecial(const pf::StoreTransaction& tx, const SubscriptionItem* subscription,
                                                 EconomyChange bookkeeping) {
  const std::string& id = tx.productId;
  // Empty both when no owner is set and when the owner does not sell the product. Nothing has been
  // changed yet, so Grant can go on searching.
  std::optional<SpecialPurchase> purchase = productOwner ? productOwner->PurchaseGrant(id) : std::nullopt;
  if (!purchase) {
    pf::Log::Error("No special item processor!!!");
    return GrantResult::Unowned;
  }
  // The offer's own state joins the reward, so an offer cannot be marked as bought without its
  // reward being given, or the other way round.
  bookkeeping.Append(purchase->alongside);
  if (subscription) SubscriptionBookkeeping(*subscription, bookkeeping);
  if (!CommitPurchase(tx, purchase->rewards, bookkeeping)) return GrantResult::Refused;
  // The flag as the store answers, and the subscription's report.
  if (subscription) AfterSubscriptionPurchase(*subscription);
  // The panel of this product shows it, never whichever popup is on top.
  ISpecialItemProcessor* panel = nullptr;
  if (auto it = processors.find(id); it != processors.end()) panel = it->second;
  // False both without a registered panel and when the panel did not show the purchase. The owner
  // is told, so that it can display the purchase itself.
  const bool shown = panel && panel->AfterPurchaseCompleted();
  productOwner->AfterGrant(id, *purchase, shown);
  return GrantResult::Granted;
}

// Writes nothing itself, only adds to the change. When the store has no information, the
// expiration is left out and the saved one stays.
void IapManager::SubscriptionBookkeeping(const SubscriptionItem& item, EconomyChange& change) const {
  // The card's rewards stand for the first period; the store's check after the commit confirms
  // the flag.
  if (std::optional<pf::SubscriptionInfo> info = store ? store->GetSubscriptionInfo(item.StoreId) : std::nullopt)
    change.textSets.emplace_back(EconomySaves::SubscriptionExpiration(item.entryName).key(),
                                 LocalDateText(info->expirationDate));
  // Sets, not adds, so buying again after a lapse leaves both flags at 1 and never at 2.
  change.prefSets.emplace_back(item.entryName + "_reward_claimed", 1);
  change.prefSets.emplace_back(item.entryName, 1);
}

// Called only for a granted purchase. Whether it was the first one, and the prefix, must be passed
// in, because the grant has already raised the counter by now.
void IapManager::LogPurchaseEvent(const pf::StoreTransaction& tx, float usdPrice, bool firstPurchase, const std::string& prefix) {
  if (auto* firebase = FirebaseManager::Instance()) {
    if (firstPurchase) firebase->Log("first_purchase");
    // The event is named after the purchase counter, which went up with the reward.
    const std::string& purchase = EconomySaves::InAppPurchases().key();
    firebase->Log(purchase);
    firebase->LogIapProductByPrice(purchase, usdPrice);
    // The prefixed events come on top of the plain ones, so the totals under the plain name also
    // include these purchases.
    if (!prefix.empty()) {
      firebase->LogIapProductByPrice(prefix + purchase, usdPrice);
      firebase->Log(prefix + purchase, true);
    }
  }
  if (auto* stat = OrvikStat::Instance()) {
    const OrvikStat::Product product{tx.productId, tx.transactionId, tx.receipt};
    std::optional<OrvikStat::GameProgress> progress;
    if (!prefix.empty()) progress = OrvikStat::GameProgress(product, true);
    stat->SendIapPurchase(product, usdPrice, true, progress);
    stat->CheckSendCumulativeRevenueLog(usdPrice);
  }
}

// For deliveries that would fail again in the same way. The store drops the purchase first, then
// the failure is reported through the function that also serves the store's own failures.
void IapManager::FailPurchase(const pf::StoreTransaction& tx, PurchaseFailureReason reason, const std::string& line) {
  pf::Log::Error(line + "; the purchase fails");
  if (store) store->DiscardPendingPurchase(tx.transactionId);
  OnPurchaseFailed(tx.productId, reason);
}

// The order of the steps matters: finish an old change, check the receipt, look for a repeat,
// grant, report, confirm. A return without a confirmation or FailPurchase leaves the transaction
// pending in the store.
void IapManager::AfterPurchase(const pf::StoreTransaction& delivered) {
  CloseLoadingPopup();
  // A grant that a crash interrupted is finished first, with its marker.
  if (ItemManager* items = ItemManager::Instance()) items->RecoverJournal();
  if (!store) {
    pf::Log::Error("no store to check the receipt of " + delivered.productId + "; not granted");
    return;
  }
  // What the receipt signs is what is granted, and only when it is what was delivered.
  std::string why;
  const std::optional<pf::SignedPurchase> signedPurchase = store->ReadReceipt(delivered.receipt, &why);
  if (!signedPurchase)
    return FailPurchase(delivered, PurchaseFailureReason::SignatureInvalid,
                        "receipt of " + delivered.productId + " (" + delivered.transactionId + ") refused: " + why);
  // A receipt can verify and still belong to another purchase, for example when transaction T2
  // arrives with the receipt of T1. Both ids must agree before anything is granted.
  if (signedPurchase->transactionId != delivered.transactionId || signedPurchase->productId != delivered.productId)
    return FailPurchase(delivered, PurchaseFailureReason::SignatureInvalid,
                        "transaction " + delivered.transactionId + " of " + delivered.productId + " carries the receipt of " +
                            signedPurchase->transactionId + " of " + signedPurchase->productId);
  const pf::StoreTransaction tx{signedPurchase->transactionId, signedPurchase->productId, delivered.receipt};
  // Must come after RecoverJournal. An interrupted grant may have its entry only in the journal,
  // and testing earlier would grant the same transaction a second time.
  if (IsProcessed(tx.transactionId)) {
    pf::Log::Info("transaction " + tx.transactionId + " of " + tx.productId + " already granted; confirmed again");
    // Gets here when an earlier run committed the reward but did not get as far as the
    // confirmation.
    store->ConfirmPendingPurchase(tx.transactionId);
    return;
  }
  ItemManager* items = ItemManager::Instance();
  // Prefix and counter are both read before Grant. Afterwards the counter would stand at 1 for a
  // first purchase, and a reward screen might already be open.
  const std::string prefix = items ? items->GetOpenTypePrefix() : "";
  const bool first = EconomySaves::InAppPurchases().Get() == 0;
  float usdPrice = 0;
  const GrantResult result = Grant(tx, usdPrice);
  if (result == GrantResult::Refused) {
    // Not saved now (the items file, an interrupted change): the purchase stays with the store and
    // is granted when it is delivered again, at the latest at the next start.
    if (items && items->LastRefusal() == ItemManager::Refusal::Passing) {
      pf::Log::Error("the grant of " + tx.productId + " (" + tx.transactionId +
                     ") could not be saved; it stays pending for the next delivery");
      return;
    }
    // A lasting refusal would come back at every delivery, so the purchase is failed here instead
    // of being left pending.
    return FailPurchase(tx, PurchaseFailureReason::Unknown,
                        "the grant of " + tx.productId + " (" + tx.transactionId + ") was refused");
  }
  const bool granted = result == GrantResult::Granted;
  if (granted) LogPurchaseEvent(tx, usdPrice, first, prefix);
  else pf::Log::Error("No corresponding product is found under storeId : " + tx.productId + "#");
  if (auto* firebase = FirebaseManager::Instance()) {
    const int days = TimeManager::Instance() ? TimeManager::Instance()->GetDateDifferenceWithPreviousEntry(
                                                   Values::REGISTRATION_DATE_STR)
                                             : TimeManager::kNotReady;
    if (days >= 0) firebase->LogPurchaseDateEvent(days);
  }
  // The product stays null when nothing was granted, so the attribution report goes out only for a
  // granted purchase the store knows.
  if (const pf::StoreProduct* product = granted ? store->GetProduct(tx.productId) : nullptr;
      product) {
    // The reward is already committed here. An exception leaving this function would skip the
    // confirmation below, so a failing report is only logged.
    try {
      EconomyLinks::Get().reportAttribution(*product, tx);
    } catch (const std::exception& e) {
      pf::Log::Error(std::string("attribution report failed: ") + e.what());
    }
  }
  // Unowned: stays pending in the store and is tried again at the next start.
  if (granted) store->ConfirmPendingPurchase(tx.transactionId);
}

// Reached from the store's event and from FailPurchase, so both kinds of failure close the popup,
// are reported and reach the listener in the same way.
void IapManager::OnPurchaseFailed(const std::string& productId, PurchaseFailureReason reason) {
  CloseLoadingPopup();
  pf::Log::Info(std::string("purchase failed: ") + productId + " " + pf::ReasonName(reason));
  // The first match wins, in the order diamonds, packs, special products. An id in none of these
  // lists leaves the price empty, and no statistics report is sent.
  std::optional<float> price;
  for (const auto& item : GameConfig.IapItems)
    if (!price && item.StoreId == productId) price = item.usdPrice;
  for (const auto& pack : GameConfig.IapPacks)
    if (!price && pack.StoreId == productId) price = pack.usdPrice;
  for (const auto& item : GameConfig.SpecialIapItems)
    if (!price && item.StoreId == productId) price = item.usdPrice;
  if (price)
    if (auto* stat = OrvikStat::Instance()) stat->SendIapPurchase({productId, "", ""}, *price, false, std::nullopt);
  if (purchaseFailedListener) purchaseFailedListener(productId, reason);
}

// The cancel text is fixed and not looked up. For the other reasons the name serves as token and
// as fallback, so a missing translation shows the reason's name.
std::string IapManager::FailureText(PurchaseFailureReason reason) {
  if (reason == PurchaseFailureReason::UserCancelled) return "User cancelled.";
  return Translations::Translate(pf::ReasonName(reason), pf::ReasonName(reason));
}
