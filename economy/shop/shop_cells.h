#pragma once
// The shop's cells: a diamond product (PurchasableItem), a pack (PurchasableItemPack), the store
// purchase button that offers and packs reuse (IapPurchaseButton), and an item-shop row
// (ProductRenderer).
#include <functional>
#include <string>
#include <vector>

#include "economy/iap_manager.h"
#include "platform/core/object.h"
#include "platform/render/sprite.h"

namespace pf {
class Button;
class ParticleEmitter;
class Text;
class UIImage;
}  // namespace pf
class RewardsRenderer;

namespace PellmoraKit {

// Starts the purchase of one store product: the price text comes from the store, a click runs
// beforePurchase (an offer registers its processor there), then the purchase with the loading
// popup. The purchase completes in IapManager, routed by the product id.
class IapPurchaseButton : public pf::Component {
 public:
  std::string productId;
  pf::Ref<pf::Text> priceText;
  std::function<void()> beforePurchase;

  void Start() override { RefreshPrice(); }
  // The store's price text; left as it is while the store does not list the product.
  void RefreshPrice();
  void OnClick();
};

class PurchasableItem : public pf::Component {
 public:
  pf::Ref<pf::GameObject> mostPopular, bestValue, discount;
  pf::Ref<pf::Text> discountText, numCoinsText, priceText;
  pf::Ref<pf::UIImage> diamondImage;
  std::vector<pf::SpritePtr> coinIcons;
  pf::Ref<pf::ParticleEmitter> diamondsParticles;
  IapItem cachedItem;

  void Fill(const IapItem& item);
  // The click events of a shop purchase button.
  void BuyButtonOnClicked();
  // Buys the product through PurchaseManager; nothing while the store is not initialised.
  void OnPurchaseButtonPressed();
  void PlayDiamondParticles();
};

class PurchasableItemPack : public pf::Component {
 public:
  pf::Ref<pf::Text> titleText, priceText;
  pf::Ref<pf::ParticleEmitter> diamondsParticles;
  pf::Ref<RewardsRenderer> rewardsRenderer;
  pf::Ref<IapPurchaseButton> purchaseButton;  // the store button of the cell
  float rewardCellSide = 120;  // the reward cells are laid out in a row of this side
  IapPackItem cachedPack;
  bool isScrolled = false;

  void Fill(const IapPackItem& pack);
  void BuyButtonOnClicked();
  void PlayDiamondParticles();
};

class ProductRenderer : public pf::Component {
 public:
  pf::Ref<pf::UIImage> productImage, entityImage;
  pf::Ref<pf::Button> button;
  pf::Ref<pf::Text> priceText;

  void Init(pf::SpritePtr productSprite, pf::SpritePtr entitySprite, int price);
};

}  // namespace PellmoraKit
