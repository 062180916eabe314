#include "economy/iap_manager.h"

#include <cstdio>

#include "economy/balances.h"
#include "economy/item_manager.h"
#include "foundation/localization.h"
#include "foundation/values.h"
#include "online/firebase_manager.h"
#include "online/orvik_stat.h"
#include "platform/core/log.h"
#include "platform/storage/prefs.h"

using pf::PlayerPrefs;
using pf::PurchaseFailureReason;

void IapManager::Connect(pf::SimulatedStore& next) {
  store = &next;
  store->onPurchaseCompleted = [this](const pf::StoreTransaction& tx) { AfterPurchase(tx); };
  store->onPurchaseFailed = [this](const std::string& id, PurchaseFailureReason why) { OnPurchaseFailed(id, why); };
}

void IapManager::OnDestroy() {
  if (!store) return;
  store->onPurchaseCompleted = nullptr;
  store->onPurchaseFailed = nullptr;
  store = nullptr;
}

void IapManager::Purchase(const std::string& storeId) {
  if (!store) {
    pf::Log::Error("no store to purchase " + storeId);
    return;
  }
  store->Purchase(storeId);
}

void IapManager::RegisterSpecialItemProcessor(const std::string& storeId, ISpecialItemProcessor* processor) {
  processors[storeId] = processor;
}

void IapManager::UnregisterSpecialItemProcessor(ISpecialItemProcessor* processor) {
  std::erase_if(processors, [&](const auto& entry) { return entry.second == processor; });
}

bool IapManager::IsProcessed(const std::string& transactionId) {
  return PlayerPrefs::HasKey(PROCESSED_PREFIX + transactionId);
}

bool IapManager::Grant(const pf::StoreTransaction& tx, float& usdPrice) {
  const std::string& id = tx.productId;
  ItemManager* items = ItemManager::Instance();
  if (!items) {
    pf::Log::Error("no ItemManager to grant " + id);
    return false;
  }
  // The purchase's own bookkeeping, committed with its reward.
  EconomyChange bookkeeping;
  bookkeeping.prefAdds = {{IN_APP_PURCHASE, 1}, {PROCESSED_PREFIX + tx.transactionId, 1}};
  auto commitWith = [&](const std::vector<IapPack::IapReward>& rewards) { return CommitPurchase(tx, rewards, bookkeeping); };
  for (const auto& item : GameConfig.IapItems) {
    if (item.StoreId != id) continue;
    usdPrice = item.usdPrice;
    if (!commitWith({IapPack::IapReward(EntityType::Gem, -1, item.NumCoins)})) return false;
    if (showAlert) showAlert("PurchaseDiamondAlert", std::to_string(item.NumCoins));
    return true;
  }
  for (const auto& item : GameConfig.SpecialIapItems) {
    if (item.StoreId != id) continue;
    if (!GrantSpecial(tx, nullptr, bookkeeping)) break;
    usdPrice = item.usdPrice;
    return true;
  }
  for (const auto& pack : GameConfig.IapPacks) {
    if (pack.StoreId != id) continue;
    usdPrice = pack.usdPrice;
    if (!commitWith(pack.iapRewards)) return false;
    if (showRewards) showRewards(pack.iapRewards);
    return true;
  }
  for (const auto& sub : GameConfig.subscriptionItems) {
    if (sub.StoreId != id) continue;
    if (!GrantSpecial(tx, &sub, bookkeeping)) break;
    usdPrice = static_cast<float>(sub.usdPrice);
    return true;
  }
  return false;
}

bool IapManager::CommitPurchase(const pf::StoreTransaction& tx, const std::vector<IapPack::IapReward>& rewards,
                                const EconomyChange& bookkeeping) {
  PlayerPrefs::SetInt(NO_AD, 1);
  if (ItemManager::Instance()->GetIapRewards(rewards, bookkeeping)) return true;
  // Refused or partly given: whatever was committed carries the marker; otherwise the purchase
  // stays pending.
  return IsProcessed(tx.transactionId);
}

bool IapManager::GrantSpecial(const pf::StoreTransaction& tx, const SubscriptionItem* subscription,
                              EconomyChange bookkeeping) {
  const std::string& id = tx.productId;
  std::optional<SpecialPurchase> purchase = productOwner ? productOwner->PurchaseGrant(id) : std::nullopt;
  if (!purchase) {
    pf::Log::Error("No special item processor!!!");
    return false;
  }
  bookkeeping.Append(purchase->alongside);
  if (subscription) SubscriptionBookkeeping(*subscription, bookkeeping);
  if (!CommitPurchase(tx, purchase->rewards, bookkeeping)) return false;
  // The panel of this product shows it, never whichever popup is on top.
  ISpecialItemProcessor* panel = nullptr;
  if (auto it = processors.find(id); it != processors.end()) panel = it->second;
  const bool shown = panel && panel->AfterPurchaseCompleted();
  if (subscription)
    if (auto* firebase = FirebaseManager::Instance()) firebase->Log("purchase_subscription", true);
  productOwner->AfterGrant(id, *purchase, shown);
  return true;
}

void IapManager::SubscriptionBookkeeping(const SubscriptionItem& item, EconomyChange& change) const {
  std::optional<pf::SubscriptionInfo> info = store ? store->GetSubscriptionInfo(item.StoreId) : std::nullopt;
  // The purchase is not confirmed yet, so the store still reports it pending: the period starts now.
  const time_t expiration =
      info ? info->expirationDate : time(nullptr) + pf::SimulatedStore::kSubscriptionPeriod;
  char text[32];
  std::tm local{};
  localtime_r(&expiration, &local);
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  change.textSets.emplace_back(item.entryName + "_expiration_date", text);
  change.prefSets.emplace_back(item.entryName + "_reward_claimed", 1);
  change.prefSets.emplace_back(item.entryName, 1);
}

void IapManager::LogPurchaseEvent(const pf::StoreTransaction& tx, float usdPrice, bool firstPurchase, const std::string& prefix) {
  if (auto* firebase = FirebaseManager::Instance()) {
    if (firstPurchase) firebase->Log("first_purchase");
    firebase->Log(IN_APP_PURCHASE);  // its counter went up with the reward
    if (!prefix.empty()) firebase->Log(prefix + IN_APP_PURCHASE, true);
  }
  if (auto* stat = OrvikStat::Instance()) {
    const OrvikStat::Product product{tx.productId, tx.transactionId, tx.receipt};
    std::optional<OrvikStat::GameProgress> progress;
    if (!prefix.empty()) progress = OrvikStat::GameProgress(product, true);
    stat->SendIapPurchase(product, usdPrice, true, progress);
    stat->CheckSendCumulativeRevenueLog(usdPrice);
  }
}

void IapManager::AfterPurchase(const pf::StoreTransaction& tx) {
  // A grant that a crash interrupted is finished first, with its marker.
  if (ItemManager* items = ItemManager::Instance()) items->RecoverJournal();
  if (IsProcessed(tx.transactionId)) {
    pf::Log::Info("transaction " + tx.transactionId + " of " + tx.productId + " already granted; confirmed again");
    if (store) store->ConfirmPendingPurchase(tx.transactionId);
    return;
  }
  if (store && !store->VerifyReceipt(tx.receipt)) {
    pf::Log::Error("receipt of " + tx.productId + " does not verify; not granted");
    return;
  }
  ItemManager* items = ItemManager::Instance();
  const std::string prefix = items ? items->GetOpenTypePrefix() : "";
  const bool first = PlayerPrefs::GetInt(IN_APP_PURCHASE, 0) == 0;
  float usdPrice = 0;
  if (!Grant(tx, usdPrice)) {
    pf::Log::Error("No corresponding product is found under storeId : " + tx.productId + "#");
    return;  // stays pending in the store
  }
  LogPurchaseEvent(tx, usdPrice, first, prefix);
  if (store) store->ConfirmPendingPurchase(tx.transactionId);
}

void IapManager::OnPurchaseFailed(const std::string& productId, PurchaseFailureReason reason) {
  pf::Log::Info(std::string("purchase failed: ") + productId + " " + pf::ReasonName(reason));
  auto report = [&](float price) {
    if (auto* stat = OrvikStat::Instance()) stat->SendIapPurchase({productId, "", ""}, price, false, std::nullopt);
  };
  for (const auto& item : GameConfig.IapItems)
    if (item.StoreId == productId) return report(item.usdPrice);
  for (const auto& pack : GameConfig.IapPacks)
    if (pack.StoreId == productId) return report(pack.usdPrice);
  for (const auto& item : GameConfig.SpecialIapItems)
    if (item.StoreId == productId) return report(item.usdPrice);
}

std::string IapManager::FailureText(PurchaseFailureReason reason) {
  if (reason == PurchaseFailureReason::UserCancelled) return "User cancelled.";
  return Translations::Translate(pf::ReasonName(reason));
}
