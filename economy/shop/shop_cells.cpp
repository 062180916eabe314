/*
 * Fills the shop's cells from product records and passes their clicks on to PurchaseManager. Fill
 * keeps a copy of its record, which the later click handlers use for the product id and the logged
 * price, so a cell must be filled before it can be pressed. Widget references may be unset or
 * gone; each is checked before use. Price labels take their text from the store, not from the
 * record's usdPrice.
 */
#include "economy/shop/shop_cells.h"

#include "economy/shop/purchase_manager.h"
#include "economy/ui/economy_look.h"
#include "economy/ui/reward_views.h"
#include "foundation/localization.h"
#include "online/firebase_manager.h"
#include "platform/core/log.h"
#include "platform/ui/graphic.h"
#include "platform/ui/particles.h"
#include "platform/ui/text.h"
#include "ui/screens/base_screen.h"

namespace PellmoraKit {
namespace {

BaseScreen* Screen() { return BaseScreen::Current(); }

void SetActive(const pf::Ref<pf::GameObject>& object, bool on) {
  if (pf::GameObject* o = object.Get()) o->SetActive(on);
}

// The store's price text in the label; false (label unchanged) when the store lacks the product.
bool ShowPrice(const pf::Ref<pf::Text>& label, const std::string& storeId) {
  PurchaseManager* manager = PurchaseManager::Instance();
  auto price = manager ? manager->GetLocalizedPriceStr(storeId) : std::nullopt;
  if (!price) return false;
  if (pf::Text* text = label.Get()) text->text = *price;
  return true;
}

void Play(const pf::Ref<pf::ParticleEmitter>& particles) {
  if (pf::ParticleEmitter* p = particles.Get()) p->Play();
}

void LogClick(float usdPrice) {
  if (auto* firebase = FirebaseManager::Instance()) firebase->LogIapButtonOnClicked(usdPrice, "iap_product_onclicked", true);
}

}  // namespace

// The result is ignored on purpose: without a store price the label keeps its present text.
void IapPurchaseButton::RefreshPrice() { ShowPrice(priceText, productId); }

void IapPurchaseButton::OnClick() {
  PurchaseManager* manager = PurchaseManager::Instance();
  // Checked here as well as in Purchase, so that beforePurchase does not run for a purchase that
  // cannot start.
  if (!manager || !manager->Controller()) {
    pf::Log::Warning("the store is not initialised; " + productId + " cannot be bought now");
    return;
  }
  if (beforePurchase) beforePurchase();
  manager->Purchase(productId, Screen());
}

void PurchasableItem::Fill(const IapItem& item) {
  cachedItem = item;
  if (pf::Text* t = numCoinsText.Get()) t->text = "x" + EconomyLook::Grouped(item.NumCoins);
  // A discount of 25 shows the badge with "25%"; 0 or less hides it and leaves its old text alone.
  SetActive(discount, item.Discount >= 1);
  if (item.Discount >= 1)
    if (pf::Text* t = discountText.Get()) t->text = std::to_string(item.Discount) + "%";
  // At most one badge: most popular before best value.
  SetActive(mostPopular, item.MostPopular);
  // BuildDiamondCell puts both badges in the same place, so showing both would make them overlap.
  SetActive(bestValue, !item.MostPopular && item.BestValue);
  // An index outside coinIcons leaves the current picture. With the three icons of DiamondIcons, 0
  // to 2 are valid and 3 changes nothing.
  if (pf::UIImage* image = diamondImage.Get())
    if (item.CoinIcon >= 0 && item.CoinIcon < static_cast<int>(coinIcons.size())) image->SetSprite(coinIcons[item.CoinIcon]);
  // ShowPrice is also false while there is no PurchaseManager or the store is not initialised, so
  // this line does not prove that the id is unknown.
  if (!ShowPrice(priceText, item.StoreId)) pf::Log::Error("cannot find product id : " + item.StoreId);
}

// Only logs the click; the purchase is the separate OnPurchaseButtonPressed, which
// BuildDiamondCell calls right after it.
void PurchasableItem::BuyButtonOnClicked() { LogClick(cachedItem.usdPrice); }

void PurchasableItem::OnPurchaseButtonPressed() {
  if (PurchaseManager* manager = PurchaseManager::Instance()) manager->Purchase(cachedItem.StoreId, Screen());
}

void PurchasableItem::PlayDiamondParticles() { Play(diamondsParticles); }

void PurchasableItemPack::Fill(const IapPackItem& pack) {
  cachedPack = pack;
  if (RewardsRenderer* rewards = rewardsRenderer.Get()) {
    rewards->Reset();
    // Points at the cell's own copy, not at the parameter, so the rewards stay in place after the
    // caller's pack is gone. This is why cachedPack is assigned first.
    rewards->Init(&cachedPack.iapRewards);
    RewardCells::LayOutRow(rewards->gameObject(), rewardCellSide, 16, 5);
  }
  if (pf::Text* t = titleText.Get()) t->text = Translations::Translate(pack.packageName, pack.packageName);
  // BuildPackCell creates the button without a product; a click can buy the right pack only after
  // this assignment.
  if (IapPurchaseButton* button = purchaseButton.Get()) button->productId = pack.StoreId;
  if (!ShowPrice(priceText, pack.StoreId)) pf::Log::Error("cannot find product id : " + pack.StoreId);
}

// Runs as the button's beforePurchase hook, so a pack click is logged only when the store is
// ready, whereas a diamond cell logs each click.
void PurchasableItemPack::BuyButtonOnClicked() { LogClick(cachedPack.usdPrice); }

void PurchasableItemPack::PlayDiamondParticles() { Play(diamondsParticles); }

void ProductRenderer::Init(pf::SpritePtr productSprite, pf::SpritePtr entitySprite, int price) {
  if (pf::UIImage* image = productImage.Get()) image->SetSprite(std::move(productSprite));
  if (pf::UIImage* image = entityImage.Get()) image->SetSprite(std::move(entitySprite));
  if (pf::Text* text = priceText.Get()) text->text = std::to_string(price);
}

}  // namespace PellmoraKit
