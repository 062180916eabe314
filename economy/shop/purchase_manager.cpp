/*
 * Starts store purchases for the shop and brings their failures back to the screen that asked.
 * Purchase remembers the product and screen, then hands over to the current IapManager; a failure
 * returns through that manager's purchaseFailedListener to OnPurchaseFailed. Because this object
 * outlives scenes while IapManager may change with them, the listener is attached again before
 * each purchase.
 */
#include "economy/shop/purchase_manager.h"

#include "foundation/localization.h"
#include "platform/core/log.h"
#include "ui/screens/base_screen.h"

namespace PellmoraKit {

void PurchaseManager::Awake() { KeepAcrossLoadsOrDestroy("PurchaseManager"); }

void PurchaseManager::Start() { Listen(); }

void PurchaseManager::Listen() {
  // The manager of the current scene (a new one comes with each scene that holds one).
  if (IapManager* iap = IapManager::Instance()) {
    // The callback holds a pf::Ref instead of a raw this, so a failure that arrives after this
    // object is gone is ignored.
    pf::Ref<PurchaseManager> self(this);
    iap->purchaseFailedListener = [self](const std::string& id, pf::PurchaseFailureReason why) {
      if (PurchaseManager* manager = self.Get()) manager->OnPurchaseFailed(id, why);
    };
    listening = true;
  }
}

void PurchaseManager::OnDestroy() {
  // A duplicate that is destroyed before it ever listened must not clear the listener of the
  // manager that stays.
  if (!listening) return;
  if (IapManager* iap = IapManager::Instance()) iap->purchaseFailedListener = nullptr;
}

pf::SimulatedStore* PurchaseManager::Controller() const {
  IapManager* iap = IapManager::Instance();
  pf::SimulatedStore* store = iap ? iap->Store() : nullptr;
  // Null covers three cases: no IapManager, no store in it, or a store that is not initialised
  // yet. A non-null result therefore also proves that IapManager::Instance() exists, which
  // Purchase relies on.
  return store && store->IsInitialized() ? store : nullptr;
}

std::optional<std::string> PurchaseManager::GetLocalizedPriceStr(const std::string& storeId) const {
  pf::SimulatedStore* store = Controller();
  const pf::StoreProduct* product = store ? store->GetProduct(storeId) : nullptr;
  if (!product) return std::nullopt;
  return product->PriceText();
}

std::vector<std::string> PurchaseManager::ProductIds(const IapProductLists& lists) {
  std::vector<std::string> ids;
  for (const auto& e : lists.IapItems) ids.push_back(e.StoreId);
  for (const auto& e : lists.IapPacks) ids.push_back(e.StoreId);
  for (const auto& e : lists.SpecialIapItems) ids.push_back(e.StoreId);
  return ids;
}

bool PurchaseManager::Purchase(const std::string& storeId, BaseScreen* screen) {
  pf::SimulatedStore* store = Controller();
  if (!store) {
    pf::Log::Warning("the store is not initialised; " + storeId + " cannot be bought now");
    return false;
  }
  Listen();
  // Set before the purchase starts, so that even a failure reported during the call finds its
  // screen. Only the latest purchase is kept: after starting A and then B, a failure of A is
  // ignored.
  last = {storeId, pf::Ref<BaseScreen>(screen)};
  IapManager::Instance()->OpenLoadingPopup();
  IapManager::Instance()->Purchase(storeId);
  return true;
}

void PurchaseManager::OnPurchaseFailed(const std::string& productId, pf::PurchaseFailureReason reason) {
  if (last.productId != productId) return;
  BaseScreen* screen = last.screen.Get();
  // The screen is taken out first, then the record is cleared, so a repeated report for this
  // product does not show a second alert.
  last = {};
  if (screen) screen->ShowAlertString(FailureText(reason));
}

std::string PurchaseManager::FailureText(pf::PurchaseFailureReason reason) {
  // There is no default case, so a compiler that checks enum switches can point out a reason left
  // out here. A value outside the enum falls through to the last line.
  switch (reason) {
    case pf::PurchaseFailureReason::PurchasingUnavailable:
    case pf::PurchaseFailureReason::ExistingPurchasePending:
    case pf::PurchaseFailureReason::ProductUnavailable:
    case pf::PurchaseFailureReason::SignatureInvalid:
    case pf::PurchaseFailureReason::UserCancelled:
    case pf::PurchaseFailureReason::PaymentDeclined:
    case pf::PurchaseFailureReason::DuplicateTransaction:
    case pf::PurchaseFailureReason::Unknown:
      return IapManager::FailureText(reason);
  }
  return "Unknown error.";
}

}  // namespace PellmoraKit
