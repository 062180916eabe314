#pragma once
// The shop's side of store purchases: starts the purchases of the shop's cells and offers through
// the store once it has initialised, gives the price texts, and shows the player why a purchase
// it started failed. Completed purchases are granted by IapManager's one pipeline, routed by
// product id, whoever started them.
#include <optional>
#include <string>
#include <vector>

#include "economy/iap_manager.h"
#include "foundation/singleton.h"
#include "platform/store/store.h"

class BaseScreen;

namespace PellmoraKit {

class PurchaseManager : public Singleton<PurchaseManager> {
 public:
  // Kept across scene loads; a later one destroys itself.
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // The store once it reports its initialisation; null before (purchases then do nothing).
  pf::SimulatedStore* Controller() const;
  // The product's ISO currency code, a blank and its price ("USD 4.99"); nothing for an id the
  // store does not list.
  std::optional<std::string> GetLocalizedPriceStr(const std::string& storeId) const;
  // The ids this listener sells: every IapItems, IapPacks and SpecialIapItems entry (not the
  // subscriptions), in that order.
  static std::vector<std::string> ProductIds(const IapProductLists& lists);

  // Starts a purchase of the product; a failure is shown on the screen (when given). False, doing
  // nothing, while the store is not initialised.
  bool Purchase(const std::string& storeId, BaseScreen* screen);
  // A purchase failed: the text of its reason on the screen of the purchase started here.
  void OnPurchaseFailed(const std::string& productId, pf::PurchaseFailureReason reason);
  // The text shown for a reason; "Unknown error." for a value outside the list.
  static std::string FailureText(pf::PurchaseFailureReason reason);

 private:
  void Listen();
  struct Started {
    std::string productId;
    pf::Ref<BaseScreen> screen;
  };
  Started last;  // the latest purchase started here
  bool listening = false;
};

}  // namespace PellmoraKit
