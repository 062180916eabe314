#pragma once
// The popups beside the shop: coins for a rewarded advertisement, and diamonds to fill a shortfall
// of materials.
#include <functional>
#include <string>
#include <vector>

#include "economy/iap_reward.h"
#include "economy/reward.h"
#include "economy/shop/shop_links.h"
#include "platform/core/event.h"
#include "ui/screens/popup.h"

namespace pf {
class Text;
}
class RewardsRenderer;

namespace PellmoraKit {

class BuyCoinsPopup : public Popup {
 public:
  pf::Ref<pf::Text> rewardText;
  // Coins of one advertisement (the configuration's, ShopSettings).
  int RewardedAdCoins = ShopSettings::Current().rewardedAdCoins;

  void Start() override;
  // Plays a rewarded advertisement (ShopLinks::playRewardedVideo); the coins come once it has
  // given its reward.
  void ShowRewardedAd();
  // The advertisement gave its reward: closes, gives the coins, and the screen says so.
  void OnRewarded();
};

class AlertDiamondFillPopup : public Popup {
 public:
  pf::Ref<RewardsRenderer> rewardsRenderer;
  pf::Ref<pf::Text> textLabel, buttonText;
  std::function<void()> fullfillAction;
  int fillDiamondAmount = 0;

  void Init(const std::vector<EntityGap>& entityGaps, const std::string& text, std::function<void()> fullfillAction,
            bool hideCloseButton);
  // Pays the diamonds; then the report, the action and the close.
  void OnButtonPressed();
  void OnCloseButtonPressed() { Close(); }
  // Closes and shows the parent screen's top bar again.
  void Close() override;

 private:
  std::vector<IapPack::IapReward> gapRewards;
};

class BuyCoinPanel;
class PurchasableItem;
class PurchasableItemPack;

// The older diamond store: diamond and pack cells filled from the product lists. Its purchases
// complete in IapManager like every other; it grants nothing itself.
class IAPBuyDiamondsPopup : public Popup {
 public:
  std::vector<pf::Ref<PurchasableItem>> purchasableItemList;
  std::vector<pf::Ref<PurchasableItemPack>> purchasableItemPackList;
  pf::Ref<PurchasableItem> currentPurchasableItem;
  bool isScrolled = false;
  std::string openTypePrefix;

  // Fills the cells from the lists.
  void Start() override;
  // "open_iap_buy_diamonds_popup", and prefixed with a prefix.
  void Init(const std::string& prefix);
  // The first drag of the list: "iap_store_scrolled", and prefixed.
  void ScrollViewOnDragged();
  void SetCurrentPurchasableItem(PurchasableItem* item);
  void OpenLoadingPopup();
  void CloseLoadingPopup();
  void OnCloseButtonPressed() { Close(); }
  // Bound to no button: diamonds are never credited here, only logged.
  void OnBuyButtonPressed(int numDiamonds);
};

// The older coin exchange popup: the coin cells of the shop's exchange.
class DiamondBuyCoinsPopup : public Popup {
 public:
  std::vector<pf::Ref<BuyCoinPanel>> buyCoinPanels;

  void Start() override;
  void OnDestroy() override;
  // Bound to no button: diamonds are never credited here, only logged.
  void OnBuyButtonPressed(int numDiamonds);

 private:
  pf::EventHandlerId diamondsListener = 0;
  bool listening = false;
};

}  // namespace PellmoraKit
