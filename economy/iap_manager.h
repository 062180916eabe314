#pragma once
// Turns completed store purchases into rewards and bookkeeping.
//
// One pipeline: a completed transaction's receipt is checked and read, and the purchase it signs is
// routed by its product id to the list entry that owns it (diamonds, packs, or the owner of the
// special and subscription products). The reward, the offer's own saved state, the "no_ad" flag,
// the "in_app_purchase" counter and the processed transaction id are committed as one change; then
// the reports go out; only then is the purchase confirmed to the store. An offer panel registered
// for the product only shows what was bought. A product no handler owns stays pending in the store
// and is tried again at the next start. A signed transaction already processed is confirmed again
// and grants nothing. A receipt that does not verify, or names another transaction or product than
// the one delivered, and a grant the economy refuses, fail the purchase: it leaves the store's
// pending list and the failure goes the way of the store's own failures.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "economy/iap_reward.h"
#include "economy/item_manager.h"
#include "foundation/singleton.h"
#include "platform/core/routine.h"
#include "platform/store/store.h"

struct IapItem {
  std::string StoreId;
  float usdPrice = 0;
  int NumCoins = 0;  // diamonds granted
  int Discount = 0;
  bool MostPopular = false;
  bool BestValue = false;
  int CoinIcon = 0;
};

struct IapPackItem {
  float usdPrice = 0;
  std::string packageName;  // localization token of the title
  std::string StoreId;
  std::vector<IapPack::IapReward> iapRewards;
};

struct SpecialIapItem {
  std::string SpecialOfferName;
  std::string StoreId;
  float usdPrice = 0;
  int DiamondAmount = 0;
};

struct SubscriptionItem {
  std::string StoreId;
  int usdPrice = 0;
  std::string purchaseSucceedAlertToken;
  std::string entryName;  // the subscription's flag key
};

// The four product lists of the game configuration.
struct IapProductLists {
  std::vector<IapItem> IapItems;
  std::vector<IapPackItem> IapPacks;
  std::vector<SpecialIapItem> SpecialIapItems;
  std::vector<SubscriptionItem> subscriptionItems;
};

// An offer panel that shows the purchase of its own product (already granted when it is called).
class ISpecialItemProcessor {
 public:
  virtual ~ISpecialItemProcessor() = default;
  // Shows what the purchase gave; true when shown.
  virtual bool AfterPurchaseCompleted() = 0;
};

// What a special or subscription product gives, decided by the product alone.
struct SpecialPurchase {
  std::vector<IapPack::IapReward> rewards;
  EconomyChange alongside;  // the offer's own saved state (bought flags, counters, a new window)
};

// The seller of the special and subscription products: what each gives, whether or not one of its
// popups is open.
class ISpecialProductOwner {
 public:
  virtual ~ISpecialProductOwner() = default;
  // What buying the product gives now; nothing for a product this owner does not sell.
  virtual std::optional<SpecialPurchase> PurchaseGrant(const std::string& storeId) = 0;
  // After the grant was committed: the offer's reports, and its display when no panel showed it.
  virtual void AfterGrant(const std::string& storeId, const SpecialPurchase& purchase, bool shownByPanel) = 0;
};

class IapManager : public Singleton<IapManager> {
 public:
  IapProductLists GameConfig;
  // Told of every failed purchase after this manager reported it (the purchase buttons' alerts).
  std::function<void(const std::string& productId, pf::PurchaseFailureReason)> purchaseFailedListener;
  // Seconds the start-up subscription check waits for the store.
  static constexpr float kStoreWaitSeconds = 10;

  // Binds the store's events to this manager (before the store is initialised, so pending
  // purchases reach it). The store outlives the manager.
  void Connect(pf::SimulatedStore& store);
  pf::SimulatedStore* Store() const { return store; }
  // Starts a purchase through the connected store; logged and ignored without one.
  void Purchase(const std::string& storeId);

  // The owner of the special and subscription products (null: none; such purchases stay pending).
  void SetSpecialProductOwner(ISpecialProductOwner* owner) { productOwner = owner; }
  ISpecialProductOwner* SpecialProductOwner() const { return productOwner; }
  // The panel shows the purchases of this product until it unregisters.
  void RegisterSpecialItemProcessor(const std::string& storeId, ISpecialItemProcessor* processor);
  void UnregisterSpecialItemProcessor(ISpecialItemProcessor* processor);

  void OpenLoadingPopup() const;
  void CloseLoadingPopup() const;

  // The purchase-completed event.
  void AfterPurchase(const pf::StoreTransaction& tx);
  // The purchase-failed event: the statistics report for a configured product; shows nothing.
  void OnPurchaseFailed(const std::string& productId, pf::PurchaseFailureReason reason);
  // The text the player sees for a failure reason (translated where a translation exists).
  static std::string FailureText(pf::PurchaseFailureReason reason);

  static bool IsProcessed(const std::string& transactionId);

  // Waits up to kStoreWaitSeconds for the store, then checks every subscription of the lists
  // (nothing more while such a wait runs).
  void CheckSubscriptions();
  // Brings one subscription's saved flags up to date with the store: a new billing period makes
  // its period reward claimable again, a lapse clears the flag, a resubscription sets it. A
  // cancelled subscription stays on until the end of the period it was paid for.
  void CheckSubscription(const std::string& entryName, const pf::StoreProduct* product, bool afterPurchase);
  // The period reward of a subscription: granted through the reward's own kind, id and name with
  // the claimed flag set in the same change; false (nothing given) when already claimed or refused.
  static bool ClaimSubscriptionReward(const std::string& claimedFlag, const IapPack::IapReward& reward);
  // For each catalogue product, its id and whether the store holds a receipt for it.
  void LogAllReceipts() const;

  void Start() override;
  void OnDestroy() override;

 private:
  enum class GrantResult { Granted, Refused, Unowned };
  // Grants through the entry that owns the product, with its price in usdPrice: Refused when the
  // economy would not take the change, Unowned when no entry took it.
  GrantResult Grant(const pf::StoreTransaction& tx, float& usdPrice);
  // Fails a delivered purchase: the line is logged, the store drops it, the failure is reported.
  void FailPurchase(const pf::StoreTransaction& tx, pf::PurchaseFailureReason reason, const std::string& line);
  void LogPurchaseEvent(const pf::StoreTransaction& tx, float usdPrice, bool firstPurchase, const std::string& prefix);
  // The rewards with the bookkeeping as one change; false when nothing of it was committed.
  bool CommitPurchase(const pf::StoreTransaction& tx, const std::vector<IapPack::IapReward>& rewards,
                      const EconomyChange& bookkeeping);
  // A special or subscription product through its owner; the subscription's flags ride along.
  GrantResult GrantSpecial(const pf::StoreTransaction& tx, const SubscriptionItem* subscription, EconomyChange bookkeeping);
  // The subscription's flags and expiration, saved with its purchase.
  void SubscriptionBookkeeping(const SubscriptionItem& item, EconomyChange& change) const;
  void AfterSubscriptionPurchase(const SubscriptionItem& item);
  pf::Routine WaitUntilStoreInitialized();
  void CheckAllSubscriptions();

  pf::SimulatedStore* store = nullptr;
  ISpecialProductOwner* productOwner = nullptr;
  std::map<std::string, ISpecialItemProcessor*> processors;
  pf::RoutineHandle storeWait;
};
