/*
 * Fills the shop's panels from the product lists and runs their purchases. ShopView::Init runs the
 * panels' Init, which fills ready-made cells or builds one per product. A press on a coin offer or
 * an item goes to ItemManager::PurchaseButtonOnClick with an EconomyChange that holds what is
 * bought, and the callback then only reports, plays effects and shows the alert; for items a
 * NumberSelectionPopup asks for the quantity first. Callbacks hold a pf::Ref and look it up again,
 * since the cell, popup or screen may be gone when they run.
 */
#include "economy/shop/shop_view.h"

#include <cstdint>

#include "economy/balances.h"
#include "economy/iap_manager.h"
#include "economy/item_manager.h"
#include "economy/shop/shop_cells.h"
#include "foundation/localization.h"
#include "foundation/sound.h"
#include "online/firebase_manager.h"
#include "online/orvik_stat.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/ui/graphic.h"
#include "platform/ui/particles.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "ui/popups/selection_popup.h"
#include "ui/screens/base_screen.h"

namespace PellmoraKit {
namespace {

BaseScreen* Screen() { return BaseScreen::Current(); }

// Null without an IapManager, after an error in the log; the panels then leave their cells as the
// template made them.
const IapProductLists* Lists() {
  IapManager* iap = IapManager::Instance();
  if (!iap) pf::Log::Error("no IapManager: the shop has no products to show");
  return iap ? &iap->GameConfig : nullptr;
}

void LogCounted(const std::string& name) {
  if (auto* firebase = FirebaseManager::Instance()) firebase->Log(name, true);
}

std::string Replace(std::string text, const std::string& what, const std::string& with) {
  // The search goes on behind the inserted text, so a replacement that contains the searched word
  // isn't replaced again without end. The searched word must not be empty: find would match it at
  // every position.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

}  // namespace

// ---- Real-money panels ----

void BuyDiamondPanel::Init() {
  // Cells and products pair up by index until the shorter list ends. With 6 cells and 4 products,
  // cells 0 to 3 are filled and the last 2 stay as they were; with more products than cells, the
  // rest isn't shown.
  if (const IapProductLists* lists = Lists())
    for (size_t i = 0; i < purchasableItemList.size() && i < lists->IapItems.size(); ++i)
      if (PurchasableItem* cell = purchasableItemList[i].Get()) cell->Fill(lists->IapItems[i]);
  IsInitialized = true;
}

void FruitPackagePanel::Init() {
  if (const IapProductLists* lists = Lists())
    for (size_t i = 0; i < purchasableItemPackList.size() && i < lists->IapPacks.size(); ++i)
      if (PurchasableItemPack* cell = purchasableItemPackList[i].Get()) cell->Fill(lists->IapPacks[i]);
  IsInitialized = true;
}

// ---- Coins for diamonds ----

void BuyCoinPanel::Init(Panel*) {
  if (pf::Text* t = numCoinsText.Get()) t->text = "x" + std::to_string(rewardCoinNum);
  if (pf::Text* t = priceText.Get()) t->text = "x" + std::to_string(cost);
  if (pf::UIImage* image = priceIconImage.Get())
    if (ItemManager* items = ItemManager::Instance()) image->SetSprite(items->GetEntitySprite(entityType, -1, cost, ""));
}

void BuyCoinPanel::OnPurchaseButtonPressed() {
  ItemManager* items = ItemManager::Instance();
  if (!items) return;
  BaseScreen* screen = Screen();
  pf::Ref<BuyCoinPanel> self(this);
  pf::Ref<BaseScreen> screenRef(screen);
  // The coins come in the same change as the price goes out.
  EconomyChange coins;
  coins.prefAdds.emplace_back(CoinsSystem::KEY, rewardCoinNum);
  items->PurchaseButtonOnClick(
      screen, entityType, cost, coins,
      [self, screenRef] {
        BuyCoinPanel* cell = self.Get();
        // The coins travel in the change, not in this callback, so a missing cell costs only the
        // reports, the particles and the alert.
        if (!cell) return;
        const std::string name = "diamonds_buy_coins_" + std::to_string(cell->cost);
        if (auto* stat = OrvikStat::Instance()) stat->SendDiamondPurchase(cell->cost, name, true);
        LogCounted(name);
        LogCounted("diamonds_buy_coins");
        cell->PlayCoinsParticles();
        if (BaseScreen* s = screenRef.Get())
          s->ShowAlertString(Translations::Translate("EarnCoinAlertPrefix", "EarnCoinAlertPrefix") + " " +
                             std::to_string(cell->rewardCoinNum) + " " +
                             Translations::Translate("EarnCoinAlertSuffix", "EarnCoinAlertSuffix"));
      },
      {});
}

void BuyCoinPanel::PlayCoinsParticles() {
  if (pf::ParticleEmitter* p = coinsParticles.Get()) p->Play();
}

void DiamondBuyCoinPanel::Init() {
  for (const auto& cell : buyCoinPanels)
    if (BuyCoinPanel* c = cell.Get()) c->Init(this);
  IsInitialized = true;
}

void RefuseUnpaidDiamonds(int numDiamonds) {
  // Diamonds are sold for real money only, through the store.
  pf::Log::Warning("the diamond handler of the coin exchange credits nothing (" + std::to_string(numDiamonds) +
                   " diamonds asked)");
}

void DiamondBuyCoinPanel::OnBuyButtonPressed(int numDiamonds) { RefuseUnpaidDiamonds(numDiamonds); }

// ---- Items for coins or diamonds ----

void BuyFruitPanel::Init() {
  // Init may run again, for example with other products: the old cells go first, or the holder
  // would show both sets.
  for (const auto& cell : productRenderers)
    if (ProductRenderer* r = cell.Get()) pf::DestroyImmediate(r->gameObject());
  productRenderers.clear();
  if (!ParentScreen) ParentScreen = pf::Ref<BaseScreen>(Screen());
  pf::GameObject* holder = productsHolderT ? productsHolderT.Get() : gameObject();
  for (size_t i = 0; i < productSystem.products.size() && cellTemplate; ++i) {
    pf::GameObject* cell = cellTemplate(holder);
    ProductRenderer* renderer = cell ? cell->GetComponent<ProductRenderer>() : nullptr;
    if (!renderer) {
      pf::Log::Error("the item shop's cell has no ProductRenderer");
      // Stops instead of skipping the cell: productRenderers[i] has to belong to products[i], and
      // after a gap GetProduct would give the wrong cell.
      break;
    }
    SetupProductRenderer(renderer, static_cast<int>(i));
    productRenderers.emplace_back(renderer);
  }
  IsInitialized = true;
}

pf::GameObject* BuyFruitPanel::GetProduct(int productIdx) const {
  if (productIdx < 0 || productIdx >= static_cast<int>(productRenderers.size())) return nullptr;
  ProductRenderer* renderer = productRenderers[productIdx].Get();
  return renderer ? renderer->gameObject() : nullptr;
}

void BuyFruitPanel::SetupProductRenderer(ProductRenderer* productRenderer, int productIdx) {
  if (!productRenderer || productIdx < 0 || productIdx >= static_cast<int>(productSystem.products.size())) return;
  const auto& product = productSystem.products[productIdx];
  ItemManager* items = ItemManager::Instance();
  productRenderer->Init(items ? items->GetItemSpriteById(product.itemId) : nullptr,
                        items ? items->GetEntitySprite(product.entityType, -1, product.price, "") : nullptr,
                        product.price);
  if (pf::Button* button = productRenderer->button.Get()) {
    // Setup can be repeated on the same cell; without Clear each round would add a handler, and
    // one press would open several pickers. The handler keeps the index, so a press reads the
    // product list as it is then.
    button->onClick.Clear();
    button->onClick.Add([self = pf::Ref<BuyFruitPanel>(this), productIdx] {
      if (BuyFruitPanel* panel = self.Get()) panel->ProductOnClick(productIdx);
    });
  }
}

void BuyFruitPanel::ProductOnClick(int productIdx) {
  ItemManager* items = ItemManager::Instance();
  BaseScreen* screen = ParentScreen ? ParentScreen.Get() : Screen();
  if (!items || productIdx < 0 || productIdx >= static_cast<int>(productSystem.products.size())) return;
  // A copy, because the picker and purchase callbacks use it later, when the list may have changed
  // or the panel may be gone.
  const ProductSystem::Product product = productSystem.products[productIdx];
  const int limit = items->GetPurchaseLimit(product.entityType, product.price);
  if (limit == 0) return items->ShowNotEnoughAlert(screen, product.entityType, -1);
  if (!screen) return;
  pf::Ref<BuyFruitPanel> self(this);
  pf::Ref<BaseScreen> screenRef(screen);
  auto confirm = [self, screenRef, product](NumberSelectionPopup* picker, int n) {
    ItemManager* manager = ItemManager::Instance();
    if (!manager || n <= 0) return;
    // Both totals are worked out in 64 bits before the cast to int below. With n = 30000 and a
    // price of 100000 the total is 3000000000, above INT32_MAX (2147483647); an int product would
    // overflow, here the sale is refused before the purchase starts.
    const int64_t price = int64_t{n} * product.price, units = int64_t{n} * product.amount;
    if (price > INT32_MAX || units > INT32_MAX) {
      pf::Log::Error("item shop: " + std::to_string(n) + " of product " + std::to_string(product.itemId) +
                     " is more than a balance can hold; not sold");
      return;
    }
    pf::Ref<NumberSelectionPopup> pickerRef(picker);
    // The items come in the same change as the price goes out.
    EconomyChange bought;
    bought.itemAdds.emplace_back(product.itemId, static_cast<int>(units));
    manager->PurchaseButtonOnClick(
        screenRef.Get(), product.entityType, static_cast<int>(price), bought,
        [self, pickerRef, product, n] {
          if (NumberSelectionPopup* p = pickerRef.Get()) p->Close();
          if (BuyFruitPanel* panel = self.Get()) panel->AfterPurchasingProduct(product, n);
        },
        {});
  };
  screen->OpenPopup<NumberSelectionPopup>("Popups/NumberSelectionPopup", [items, product, limit, confirm](NumberSelectionPopup* picker) {
    picker->Init(items->GetItemSpriteById(product.itemId), product,
                 [confirm, ref = pf::Ref<NumberSelectionPopup>(picker)](int n) { confirm(ref.Get(), n); }, limit);
  });
}

void BuyFruitPanel::AfterPurchasingProduct(const ProductSystem::Product& product, int n) {
  LogCounted("buy_item_" + std::to_string(product.itemId));
  ItemManager* items = ItemManager::Instance();
  if (!items) return;
  SoundPlayer::PlaySoundFx("Buy");
  const Item* item = items->GetItemById(product.itemId);
  const std::string title = item ? Translations::Translate(item->title, item->title) : std::to_string(product.itemId);
  std::string text = Translations::Translate("ItemObtainAlert", "ItemObtainAlert");
  // For n = 3 and an amount of 5, $num becomes 15; the int product fits, as ProductOnClick has
  // refused larger totals. The title goes in last, so a $num inside it would stay as it is.
  text = Replace(Replace(text, "$num", std::to_string(n * product.amount)), "$item", title);
  if (BaseScreen* screen = ParentScreen ? ParentScreen.Get() : Screen()) screen->ShowAlertString(text);
}

// ---- The column ----

void ShopView::Start() {
  // One handler per view, however often Start is called: OnDestroy removes just the one id kept
  // here.
  if (listening) return;
  listening = true;
  diamondsListener = DiamondsSystem::Instance().onDiamondsUpdated.Add([](int) { SoundPlayer::PlaySoundFx("CoinsPopButton"); });
}

void ShopView::OnDestroy() {
  if (listening) DiamondsSystem::Instance().onDiamondsUpdated.Remove(diamondsListener);
}

void ShopView::Init() {
  for (const auto& panel : shopPanels)
    if (Panel* p = panel.Get()) p->Init();
  IsInitialized = true;
}

void ShopView::OnHide() { Panel::OnHide(); }

void ShopView::OnResume() {
  Panel::OnResume();
  for (const auto& panel : shopPanels)
    if (Panel* p = panel.Get()) p->OnResume();
  if (pf::ScrollRect* scroll = scrollRect.Get()) {
    // Left-over scroll movement is stopped first, or it would carry the column away from the
    // position set next.
    scroll->StopMovement();
    scroll->SetVerticalNormalizedPosition(1);
  }
}

void ShopView::SnapTo(pf::GameObject* target, std::function<void()> callback) {
  pf::RectTransform* content = contentRT.Get();
  pf::RectTransform* targetRT = target ? target->GetComponent<pf::RectTransform>() : nullptr;
  // A failed snap ends here without calling callback, so a caller can't count on it.
  if (!targetRT || !content) {
    pf::Log::Error("Cannot snap to null target!");
    return;
  }
  if (pf::ScrollRect* scroll = scrollRect.Get()) scroll->StopMovement();
  // Both in the content's parent (the viewport's) space: the target's top comes to the top.
  const pf::Vec2 contentPos = content->anchoredPosition();
  // Anchored y grows upwards, so a panel further down has a lower y and the content must rise by
  // as much. A target 400 high at y = -900 has its top at -900 + 200 = -700, and the content moves
  // to y = 700. Adding half the height takes the target's pivot to be in the middle.
  const float targetY = targetRT->anchoredPosition().y + targetRT->sizeDelta().y / 2;
  const pf::Vec2 to{contentPos.x, -targetY};
  StartCoroutine(MoveContent(to, std::move(callback)));
}

pf::Routine ShopView::MoveContent(pf::Vec2 to, std::function<void()> callback) {
  pf::RectTransform* content = contentRT.Get();
  // Without content both ends are the same; the wait still passes and callback is still called.
  const pf::Vec2 from = content ? content->anchoredPosition() : to;
  for (float t = 0; t < kSnapSeconds; t += pf::Time::unscaledDeltaTime()) {
    if (pf::RectTransform* c = contentRT.Get()) {
      // Ease-out: fast at first, slow at the end. After 0.25 of the 0.5 seconds k is 0.5 and e is
      // 1 - 0.5 * 0.5 = 0.75, so three quarters of the way is done.
      const float k = t / kSnapSeconds, e = 1 - (1 - k) * (1 - k);
      c->SetAnchoredPosition({from.x + (to.x - from.x) * e, from.y + (to.y - from.y) * e});
    }
    co_await pf::NextFrame{};
  }
  // The loop ends without a step at k = 1, so the exact end position is set here.
  if (pf::RectTransform* c = contentRT.Get()) c->SetAnchoredPosition(to);
  if (callback) callback();
}

void ShopViewPopup::Init() {
  if (ShopView* view = shopView.Get()) {
    view->Init();
    view->OnResume();
  }
}

void ShopViewPopup::Close() { Popup::Close(); }

// ---- The item shop popup ----

void ShopPopup::Init() {
  LogCounted("open_shop_view");
  if (BuyFruitPanel* p = panel.Get()) {
    // Products and screen go in before the panel's Init, which builds its cells from them.
    p->productSystem.products = products;
    p->ParentScreen = ParentScreen;
    p->Init();
  }
}

pf::GameObject* ShopPopup::GetProduct(int productIdx) const { return panel ? panel->GetProduct(productIdx) : nullptr; }

void ShopPopup::SetupProductRenderer(ProductRenderer* productRenderer, int productIdx) {
  if (BuyFruitPanel* p = panel.Get()) p->SetupProductRenderer(productRenderer, productIdx);
}

}  // namespace PellmoraKit
