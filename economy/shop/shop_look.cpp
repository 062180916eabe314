/*
 * Builds the shop's cells and purchase buttons in code: each builder places a root object, adds
 * the cell component, creates the widgets and stores references to them in the component. The
 * cells come out without product data; PurchasableItem::Fill, PurchasableItemPack::Fill or
 * ProductRenderer::Init supplies it later. Click handlers hold weak references or go through
 * PopupLook::OnClick, and lead to the purchase code in the cells. Child positions are offsets from
 * the parent's centre, so the sizes in the header and the offsets here must change together.
 */
#include "economy/shop/shop_look.h"

#include "economy/shop/shop_cells.h"
#include "economy/ui/economy_look.h"
#include "economy/ui/reward_views.h"
#include "platform/ui/graphic.h"
#include "platform/ui/particles.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "ui/art/art.h"
#include "ui/popups/popup_look.h"

namespace ShopLook {
namespace {

using PopupLook::Palette;
using PellmoraKit::IapPurchaseButton;

// A pack's reward: a cell of the shared look, larger, its amount inside the frame (long amounts,
// "x10000", shrink a little rather than run over it).
constexpr pf::Vec2 kPackReward{190, 200};

// Serves as the rewardCellTemplate of a pack's RewardsRenderer. It starts from the shared square
// cell, 190 on a side, and then stretches it to 190 by 200 and moves the contents to suit.
pf::GameObject* BuildPackReward(pf::GameObject* holder) {
  pf::GameObject* cell = RewardCells::BuildRewardCell(holder, kPackReward.x);
  cell->GetComponent<pf::RectTransform>()->SetSizeDelta(kPackReward);
  auto* renderer = cell->GetComponent<RewardPanelRenderer>();
  if (pf::UIImage* icon = renderer->rewardImg.Get()) {
    icon->rectTransform()->SetAnchoredPosition({0, 28});
    icon->rectTransform()->SetSizeDelta({100, 100});
  }
  if (pf::Text* amount = renderer->rewardText.Get()) {
    amount->rectTransform()->SetAnchoredPosition({0, -50});
    // Leaves 20 units free on either side of the amount: 190 - 40 gives a width of 150. Best fit
    // may shrink the text from 40 down to 24 to stay within it.
    amount->rectTransform()->SetSizeDelta({kPackReward.x - 40, 50});
    amount->resizeTextForBestFit = true;
    amount->resizeTextMaxSize = amount->fontSize = 40;
    amount->resizeTextMinSize = 24;
  }
  // The mask is a separate rectangle and has to be resized with the cell, or it would keep the
  // size of the shared one.
  if (pf::GameObject* mask = renderer->maskObj.Get()) mask->GetComponent<pf::RectTransform>()->SetSizeDelta(kPackReward);
  return cell;
}

// A ribbon across a cell's top corner with a short text.
pf::GameObject* AddBadge(pf::GameObject* parent, const std::string& name, const std::string& text, pf::Vec2 at,
                         pf::Color color, pf::Text** label = nullptr) {
  pf::GameObject* badge = PopupLook::Place(parent, name, at, {170, 60});
  // Badges are decoration, so their art is taken out of pointer hits and cannot catch a press
  // meant for something below.
  PopupLook::AddSlicedArt(badge, PopupLook::kDeclineArt, color)->raycastTarget = false;
  pf::Text* t = PopupLook::AddText(badge, "Text", text, {0, 2}, {160, 56}, 30, Palette::Label,
                                   pf::TextAnchor::MiddleCenter, true);
  // Only a caller that changes the text later needs the label, as the discount badge does; the
  // other badges keep the text given here.
  if (label) *label = t;
  return badge;
}

}  // namespace

pf::ParticleEmitter* AddSparkles(pf::GameObject* parent, pf::Vec2 at, pf::Color color) {
  pf::GameObject* o = PopupLook::Place(parent, "Sparkles", at, {10, 10});
  auto* particles = o->AddComponent<pf::ParticleEmitter>();
  // The emitter stays silent until Play is called, and without looping each call gives one burst.
  // With the steady rate at 0, particles come from the burst list alone.
  particles->playOnAwake = false;
  particles->loop = false;
  particles->duration = 0.6f;
  particles->rateOverTime = 0;
  particles->bursts = {{0, 24}};
  particles->startLifetime = {0.7f};
  particles->startSpeed = {260};
  particles->startSize = {16};
  particles->startColor = color;
  particles->shape = pf::ParticleEmitter::Shape::Circle;
  return particles;
}

IapPurchaseButton* AddPurchaseButton(pf::GameObject* parent, const std::string& name, const std::string& storeId,
                                     pf::Vec2 center, pf::Vec2 size) {
  pf::Text* label = nullptr;
  pf::Button* button = PopupLook::AddButton(parent, name, "", center, size, PopupLook::kAcceptArt, pf::Color::White(), &label);
  // The font follows the button's height up to a limit of 38: a height of 90 gives 32.4, while 110
  // would give 39.6 and is held at 38.
  label->fontSize = std::min(38.f, size.y * 0.36f);
  auto* purchase = button->gameObject()->AddComponent<IapPurchaseButton>();
  // The component's Start calls RefreshPrice, which needs both the id and the label, so they are
  // set as soon as it is added. The label is empty until then.
  purchase->productId = storeId;
  purchase->priceText = label;
  // The handler keeps a weak reference, so a click after the component is gone does nothing.
  button->onClick.Add([ref = pf::Ref<IapPurchaseButton>(purchase)] {
    if (IapPurchaseButton* b = ref.Get()) b->OnClick();
  });
  return purchase;
}

std::vector<pf::SpritePtr> DiamondIcons() {
  // The order is the meaning of CoinIcon in the configuration: 0 is the gem, 1 the pile, 2 the
  // chest. Reordering the list changes the picture of existing products.
  return {Art::Sprite("Economy/Gem"), Art::Sprite("Economy/GemPile"), Art::Sprite("Economy/GemChest")};
}

PellmoraKit::PurchasableItem* BuildDiamondCell(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::Place(parent, "DiamondCell", {0, 0}, kDiamondCell);
  PopupLook::AddSlicedArt(root, PopupLook::kPanelArt, pf::Color{0.93f, 0.97f, 1, 1})->raycastTarget = false;
  auto* cell = root->AddComponent<PellmoraKit::PurchasableItem>();
  cell->coinIcons = DiamondIcons();
  // Starts with the first icon, which is also what a newly built cell keeps if its product's
  // CoinIcon is out of range.
  cell->diamondImage = EconomyLook::AddIcon(root, "Diamond", cell->coinIcons[0], {0, 55}, {190, 170});
  cell->numCoinsText = PopupLook::AddText(root, "Amount", "", {0, -60}, {280, 64}, 46, Palette::Title,
                                          pf::TextAnchor::MiddleCenter, true);
  pf::Text* priceLabel = nullptr;
  pf::Button* buy = PopupLook::AddButton(root, "BuyButton", "", {0, -140}, {250, 90}, PopupLook::kAcceptArt,
                                         pf::Color::White(), &priceLabel);
  priceLabel->fontSize = 34;
  cell->priceText = priceLabel;
  // Both steps read cachedItem, so the click depends on an earlier Fill. The click is logged
  // first, whether or not the purchase can then start.
  PopupLook::OnClick(buy, cell, [](PellmoraKit::PurchasableItem& c) {
    c.BuyButtonOnClicked();
    c.OnPurchaseButtonPressed();
  });
  // The two badges share one position because Fill shows at most one of them. The discount badge
  // sits apart and can appear with either.
  cell->mostPopular = AddBadge(root, "MostPopular", PopupLook::Tr("MostPopular"), {-55, 172}, {1, 0.5f, 0.45f, 1});
  cell->bestValue = AddBadge(root, "BestValue", PopupLook::Tr("BestValue"), {-55, 172}, {0.6f, 0.5f, 1, 1});
  pf::Text* discountLabel = nullptr;
  cell->discount = AddBadge(root, "Discount", "", {85, 120}, {1, 0.75f, 0.2f, 1}, &discountLabel);
  // AddBadge makes every badge 170 wide; a short text such as "25%" needs less, so this one is
  // narrowed to 110.
  cell->discount->GetComponent<pf::RectTransform>()->SetSizeDelta({110, 60});
  cell->discountText = discountLabel;
  cell->diamondsParticles = AddSparkles(root, {0, 55}, {0.6f, 0.9f, 1, 1});
  return cell;
}

PellmoraKit::PurchasableItemPack* BuildPackCell(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::Place(parent, "PackCell", {0, 0}, kPackCell);
  PopupLook::AddSlicedArt(root, PopupLook::kPanelArt, pf::Color{1, 0.95f, 0.85f, 1})->raycastTarget = false;
  auto* cell = root->AddComponent<PellmoraKit::PurchasableItemPack>();
  // The title, the contents in a row across the cell, the price button below them.
  const float top = kPackCell.y / 2;
  cell->titleText = PopupLook::AddText(root, "Title", "", {0, top - 50}, {900, 70}, 48, Palette::Title,
                                       pf::TextAnchor::MiddleCenter, true);
  // With a cell height of 460, top is 230, and the centres of title, rewards and button lie at
  // 180, 30 and -140. The reward row spans 130 to -70, which leaves 15 units to the title above
  // and 15 to the button below.
  pf::GameObject* rewards = PopupLook::Place(root, "Rewards", {0, top - 200}, {900, kPackReward.y});
  auto* renderer = rewards->AddComponent<RewardsRenderer>();
  // Must be set before the cell is filled, because Fill has the renderer create its reward cells.
  renderer->rewardCellTemplate = BuildPackReward;
  cell->rewardsRenderer = renderer;
  // Replaces the default of 120 so that Fill lays out the row with the real width of these larger
  // cells.
  cell->rewardCellSide = kPackReward.x;
  IapPurchaseButton* buy = AddPurchaseButton(root, "BuyButton", "", {0, top - 370}, {300, 110});
  // The button calls back into the cell through a weak reference. This hook only logs the click;
  // the button itself then starts the purchase.
  buy->beforePurchase = [ref = pf::Ref<PellmoraKit::PurchasableItemPack>(cell)] {
    if (auto* c = ref.Get()) c->BuyButtonOnClicked();
  };
  cell->purchaseButton = buy;
  // Cell and button share one label, so Fill and the button's own RefreshPrice write the price to
  // the same place.
  cell->priceText = buy->priceText;
  cell->diamondsParticles = AddSparkles(root, {0, 0}, {0.6f, 0.9f, 1, 1});
  return cell;
}

PellmoraKit::ProductRenderer* BuildProductCell(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::Place(parent, "ProductCell", {0, 0}, kProductCell);
  PopupLook::AddSlicedArt(root, PopupLook::kPanelArt, pf::Color{0.96f, 1, 0.92f, 1})->raycastTarget = false;
  auto* cell = root->AddComponent<PellmoraKit::ProductRenderer>();
  // The product picture and the currency icon below have no sprite until ProductRenderer::Init
  // sets them.
  cell->productImage = EconomyLook::AddIcon(root, "Product", nullptr, {0, 45}, {150, 150});
  pf::Text* label = nullptr;
  pf::Button* button = PopupLook::AddButton(root, "BuyButton", "", {0, -95}, {190, 80}, PopupLook::kAcceptArt,
                                            pf::Color::White(), &label);
  // Moves the price 22 units right of the button's centre to make room for the currency icon,
  // which is centred 55 units to the left.
  label->rectTransform()->SetAnchoredPosition({22, 4});
  label->rectTransform()->SetSizeDelta({120, 70});
  label->fontSize = 36;
  cell->priceText = label;
  cell->entityImage = EconomyLook::AddIcon(button->gameObject(), "Currency", nullptr, {-55, 3}, {54, 54});
  // No click handler is attached here; the stored reference lets the code that uses the cell add
  // its own.
  cell->button = button;
  return cell;
}

}  // namespace ShopLook
