#pragma once
// The shop: a scrolling column of panels (diamonds, packs, coins for diamonds, items for coins or
// diamonds), shown as a view or inside a popup, and the item shop popup.
#include <functional>
#include <string>
#include <vector>

#include "economy/entity_type.h"
#include "economy/shop/product_config.h"
#include "platform/core/event.h"
#include "platform/core/resources.h"
#include "platform/core/routine.h"
#include "ui/screens/panel.h"
#include "ui/screens/popup.h"

namespace pf {
class ParticleEmitter;
class RectTransform;
class ScrollRect;
class Text;
class UIImage;
}  // namespace pf
class BaseScreen;

namespace PellmoraKit {

class ProductRenderer;
class PurchasableItem;
class PurchasableItemPack;

// The diamond products of IapItems, one per cell of the template, in list order.
class BuyDiamondPanel : public Panel {
 public:
  std::vector<pf::Ref<PurchasableItem>> purchasableItemList;
  void Init() override;
};

// The packs of IapPacks, one per cell.
class FruitPackagePanel : public Panel {
 public:
  std::vector<pf::Ref<PurchasableItemPack>> purchasableItemPackList;
  void Init() override;
};

// One offer of coins for diamonds (or another currency).
class BuyCoinPanel : public pf::Component {
 public:
  pf::Ref<pf::Text> numCoinsText, priceText;
  pf::Ref<pf::UIImage> priceIconImage, coinIconImage;
  pf::Ref<pf::ParticleEmitter> coinsParticles;
  EntityType entityType = EntityType::Gem;
  int cost = 0;
  int rewardCoinNum = 0;

  void Init(Panel* popup);
  // Pays cost and gives rewardCoinNum coins, with the reports and the alert.
  void OnPurchaseButtonPressed();
  void PlayCoinsParticles();
};

// The handler that would credit numDiamonds without a payment: logs and gives nothing.
void RefuseUnpaidDiamonds(int numDiamonds);

class DiamondBuyCoinPanel : public Panel {
 public:
  std::vector<pf::Ref<BuyCoinPanel>> buyCoinPanels;
  void Init() override;
  // Bound to no button: a purchase of diamonds is never credited here, only logged.
  void OnBuyButtonPressed(int numDiamonds);
};

// Items for coins or diamonds: a cell per product, a quantity picker, the purchase.
class BuyFruitPanel : public Panel {
 public:
  ProductSystem productSystem;
  pf::Ref<pf::GameObject> productsHolderT;
  pf::TemplateBuilder cellTemplate;  // a cell with a ProductRenderer
  std::vector<pf::Ref<ProductRenderer>> productRenderers;
  pf::Ref<BaseScreen> ParentScreen;

  void Init() override;
  pf::GameObject* GetProduct(int productIdx) const;
  void SetupProductRenderer(ProductRenderer* productRenderer, int productIdx);
  void ProductOnClick(int productIdx);
  // After n units were bought (granted with their price, in one change): the event, the sound and
  // the alert.
  void AfterPurchasingProduct(const ProductSystem::Product& product, int n);
};

class ShopView : public Panel {
 public:
  static constexpr float kSnapSeconds = 0.5f;
  pf::Ref<pf::ScrollRect> scrollRect;
  pf::Ref<pf::RectTransform> contentRT;
  std::vector<pf::Ref<Panel>> shopPanels;  // in display order
  pf::Ref<BuyFruitPanel> buyFruitPanel;

  void Start() override;
  void OnDestroy() override;
  void Init() override;
  void OnHide() override;
  void OnResume() override;
  // Snaps to the first panel of type T; nothing (and no callback) when there is none.
  template <class T>
  void FocusOnPanel(std::function<void()> callback) {
    for (const auto& panel : shopPanels)
      if (panel && dynamic_cast<T*>(panel.Get())) return SnapTo(panel->gameObject(), std::move(callback));
  }
  void SnapTo(pf::GameObject* target, std::function<void()> callback);

 private:
  pf::Routine MoveContent(pf::Vec2 to, std::function<void()> callback);
  pf::EventHandlerId diamondsListener = 0;
  bool listening = false;
};

class ShopViewPopup : public Popup {
 public:
  pf::Ref<ShopView> shopView;
  void Init();
  ShopView* GetShopView() const { return shopView.Get(); }
  void Close() override;
};

// The item shop as a popup: the same rows and purchase as BuyFruitPanel.
class ShopPopup : public Popup {
 public:
  using Product = ProductSystem::Product;
  std::vector<Product> products;
  pf::Ref<BuyFruitPanel> panel;  // the rows and their purchase
  void Init();
  pf::GameObject* GetProduct(int productIdx) const;
  void SetupProductRenderer(ProductRenderer* productRenderer, int productIdx);
};

}  // namespace PellmoraKit
