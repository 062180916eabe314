#pragma once
// A small store catalogue and the product lists that sell it: diamonds, a pack, two special offers
// and a subscription.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "economy/iap_manager.h"
#include "platform/store/store.h"

namespace StoreProducts {

inline std::vector<pf::StoreProduct> Catalogue() {
  using T = pf::ProductType;
  return {{"gems_100", T::Consumable, 0.99}, {"starter_pack", T::Consumable, 4.99},
          {"piggy_bank", T::Consumable, 2.99}, {"golden_week", T::Consumable, 9.99},
          {"sub_small", T::Subscription, 5}, {"sub_mid", T::Subscription, 10}};
}

inline IapProductLists Lists() {
  IapProductLists lists;
  lists.IapItems = {{"gems_100", 0.99f, 100}};
  lists.IapPacks = {{4.99f, "StarterPack", "starter_pack", {{EntityType::Coin, -1, 500}, {EntityType::Booster, 1, 3}}}};
  lists.SpecialIapItems = {{"PiggyBank", "piggy_bank", 2.99f}, {"GoldenWeek", "golden_week", 9.99f}};
  lists.subscriptionItems = {{"sub_small", 5, "", "is_small_subscription"}, {"sub_mid", 10, "", "is_mid_subscription"}};
  return lists;
}

// Sells the special and subscription products of Lists(): diamonds and a bought-counter of its
// own for each ("<product>_bought"), and keeps the products no panel showed.
struct Owner : ISpecialProductOwner {
  std::map<std::string, int> diamonds = {{"piggy_bank", 7}, {"golden_week", 9}, {"sub_small", 4}, {"sub_mid", 6}};
  std::vector<std::string> unshown;
  std::optional<SpecialPurchase> PurchaseGrant(const std::string& storeId) override {
    auto it = diamonds.find(storeId);
    if (it == diamonds.end()) return std::nullopt;
    SpecialPurchase purchase;
    purchase.rewards = {IapPack::IapReward(EntityType::Gem, -1, it->second)};
    purchase.alongside.prefAdds = {{storeId + "_bought", 1}};
    return purchase;
  }
  void AfterGrant(const std::string& storeId, const SpecialPurchase&, bool shownByPanel) override {
    if (!shownByPanel) unshown.push_back(storeId);
  }
};

}  // namespace StoreProducts
