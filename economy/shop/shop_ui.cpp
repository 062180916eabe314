/*
 * Builds the shop's widgets in code and opens its popups on the current screen. RegisterTemplates
 * binds each popup path to a builder, which creates the objects, stores them in the public fields
 * of the popup component and wires the clicks; the popup's own Start or Init then fills in the
 * content. The shop view and the older diamond store stack cards in a scrolling column: a running
 * top offset passes by reference from card to card, and its final value becomes the content
 * height. Card heights and cell positions come from the same grid arithmetic, so the two must
 * change together.
 */
#include "economy/shop/shop_ui.h"

#include <algorithm>

#include "economy/iap_manager.h"
#include "economy/item_manager.h"
#include "economy/shop/shop_cells.h"
#include "economy/shop/shop_look.h"
#include "economy/shop/shop_popups.h"
#include "economy/shop/shop_view.h"
#include "economy/ui/economy_look.h"
#include "economy/ui/reward_views.h"
#include "foundation/localization.h"
#include "online/firebase_manager.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/particles.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "ui/art/art.h"
#include "ui/popups/popup_look.h"
#include "ui/popups/selection_popup.h"
#include "ui/screens/base_screen.h"
#include "ui/widgets/animated_button.h"

namespace ShopUi {
namespace {

// Looked up afresh for each call and possibly null, so the callers check it.
BaseScreen* Screen() { return BaseScreen::Current(); }

// The search resumes behind the inserted text, so a replacement that contains the pattern is not
// expanded again: putting "my $prop" for a "$prop" at 0 continues at 8. The pattern must not be
// empty, as an empty one matches everywhere and the loop would not end.
std::string Replace(std::string text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

}  // namespace

void ShowAlert(const std::string& token, const std::string& prop) {
  // The name goes in after translation, so each language can put $prop where its sentence needs
  // it.
  if (BaseScreen* screen = Screen()) screen->ShowAlertString(Replace(Translations::Translate(token, token), "$prop", prop));
}

// Only displays the rewards; nothing is credited here. The lambda owns copies of the text and the
// list, so it does not depend on the caller's vector.
void ShowRewards(const std::vector<IapPack::IapReward>& rewards) {
  BaseScreen* screen = Screen();
  if (!screen) return;
  const std::string description = Translations::Translate("GainIapRewardDescription", "GainIapRewardDescription");
  screen->OpenPopup<IRewardListPopup>("Popups/ObtainMailPopup", [description, rewards](IRewardListPopup* popup) {
    popup->Init(description, rewards);
  });
}

void OpenLoading() {
  if (BaseScreen* screen = Screen())
    screen->OpenPopup<ILoadingPopup>("Popups/LoadingPopup", [](ILoadingPopup* popup) { popup->Init(); });
}

void CloseLoading() {
  BaseScreen* screen = Screen();
  if (!screen) return;
  // Only the popup in front is examined. If another kind of popup is there, it stays open.
  if (dynamic_cast<ILoadingPopup*>(screen->GetCurrentPopup())) screen->CloseCurrentPopup();
}

namespace {

using namespace PellmoraKit;
using PopupLook::Palette;
using PopupLook::Tr;

// Width of each card and of the scrolled content; it must fit the 1020 wide frames that the
// builders make.
constexpr float kColumnWidth = 1000;
// Band kept free for the title. GridHeight adds it and CellPosition skips it, so both follow a
// change here.
constexpr float kHeader = 100;
// Space between one card and the next, already included in the top offset that a finished card
// leaves behind.
constexpr float kGap = 30;

// A panel of the column: a sliced card with a header, its top at y (content units, downwards).
pf::GameObject* PanelCard(pf::GameObject* content, const std::string& name, const std::string& title, float top,
                          float height) {
  // Place takes the centre, so half the height is added to the top: a card 520 high with its top
  // at 20 is centred at y = -280.
  pf::GameObject* card = PopupLook::Place(content, name, {0, -top - height / 2}, {kColumnWidth, height});
  // The art is only a backdrop; with raycastTarget off, touches pass through it.
  PopupLook::AddSlicedArt(card, PopupLook::kPanelArt, pf::Color{1, 0.99f, 0.95f, 1})->raycastTarget = false;
  PopupLook::AddText(card, "Header", title, {0, height / 2 - kHeader / 2 - 10}, {kColumnWidth - 60, kHeader}, 54,
                     Palette::Title, pf::TextAnchor::MiddleCenter, true);
  return card;
}

// Where cell index of count sits in rows of perRow under the header of a card of that height, centred.
pf::Vec2 CellPosition(size_t index, size_t count, pf::Vec2 cell, int perRow, float height) {
  // For index 4 of 5 cells sized 300 by 360, three to a row, this gives row 1, column 1. That row
  // holds two cells, so x = (1 - 0.5) * 320 = 160. In a card 900 high, y = 450 - 100 - 20 - 180 -
  // 380 = -230, measured from the card's centre.
  const int row = static_cast<int>(index) / perRow, col = static_cast<int>(index) % perRow;
  // A short last row is centred by its own number of cells. The lower bound of 1 covers an index
  // past the count, where the subtraction would give zero or less.
  const int inRow = std::max(1, std::min<int>(perRow, static_cast<int>(count) - row * perRow));
  return {(static_cast<float>(col) - (static_cast<float>(inRow) - 1) / 2) * (cell.x + 20),
          height / 2 - kHeader - 20 - cell.y / 2 - static_cast<float>(row) * (cell.y + 20)};
}

// The height must be the one the card was made with, because the rows are measured down from its
// top edge while positions start at its centre.
void Grid(const std::vector<pf::GameObject*>& cells, pf::Vec2 cell, int perRow, float height) {
  for (size_t i = 0; i < cells.size(); ++i)
    cells[i]->GetComponent<pf::RectTransform>()->SetAnchoredPosition(CellPosition(i, cells.size(), cell, perRow, height));
}

float GridHeight(size_t count, pf::Vec2 cell, int perRow) {
  // Rounds up, so a part-filled row gets full height: 5 cells by 3 make (5 + 2) / 3 = 2 rows, and
  // with cells 360 high the card is 100 + 40 + 2 * 380 = 900. No cells leave 140. perRow must be
  // above zero.
  const size_t rows = (count + static_cast<size_t>(perRow) - 1) / static_cast<size_t>(perRow);
  return kHeader + 40 + static_cast<float>(rows) * (cell.y + 20);
}

// A panel of count cells made by build(card, i), kept in the panel's list.
template <class P, class C, class Build>
P* AddCellPanel(pf::GameObject* content, float& top, const char* name, const std::string& title, size_t count,
                pf::Vec2 cellSize, int perRow, std::vector<pf::Ref<C>> P::*list, Build build) {
  // The same height goes to the card and to Grid below. The member pointer names the vector that
  // receives the cells, so one template serves panels whose lists have different names and types.
  const float height = GridHeight(count, cellSize, perRow);
  pf::GameObject* card = PanelCard(content, name, title, top, height);
  auto* panel = card->AddComponent<P>();
  std::vector<pf::GameObject*> cells;
  for (size_t i = 0; i < count; ++i) {
    C* cell = build(card, i);
    (panel->*list).emplace_back(cell);
    cells.push_back(cell->gameObject());
  }
  Grid(cells, cellSize, perRow, height);
  // Moves the caller's offset to the top of the next card: a card 520 high placed at 20 leaves
  // 570.
  top += height + kGap;
  return panel;
}

// The count only decides how many cells are made. No product data goes in here;
// IAPBuyDiamondsPopup::Start, for one, fills its cells later.
BuyDiamondPanel* AddDiamondPanel(pf::GameObject* content, float& top, size_t count) {
  return AddCellPanel(content, top, "BuyDiamondPanel", Tr("ShopDiamonds"), count, ShopLook::kDiamondCell, 3,
                      &BuyDiamondPanel::purchasableItemList,
                      [](pf::GameObject* card, size_t) { return ShopLook::BuildDiamondCell(card); });
}

// One pack to a row, so each further pack adds a whole row to the card's height.
FruitPackagePanel* AddPackPanel(pf::GameObject* content, float& top, size_t count) {
  return AddCellPanel(content, top, "FruitPackagePanel", Tr("ShopPacks"), count, ShopLook::kPackCell, 1,
                      &FruitPackagePanel::purchasableItemPackList,
                      [](pf::GameObject* card, size_t) { return ShopLook::BuildPackCell(card); });
}

// The coin exchange's offers: diamonds paid, coins given.
struct CoinOffer {
  // A picture of zero selects the single coin, any other value the pile.
  int cost, coins, picture;
};
// Larger offers give a better rate: 1000 / 20 is 50 coins a diamond, 5000 / 90 about 55.6 and
// 10000 / 170 about 58.8. Table order is cell order. A fourth offer would start a second row and
// make the card 900 high, more than the 640 of DiamondBuyCoinsPopup.
constexpr CoinOffer kCoinOffers[] = {{20, 1000, 0}, {90, 5000, 1}, {170, 10000, 1}};

// The root's 300 by 360 must match the cell size AddCoinPanel passes, or the grid spacing no
// longer fits. Amount, price and currency icon start empty; the component keeps references to
// them.
BuyCoinPanel* BuildCoinCell(pf::GameObject* parent, const CoinOffer& offer) {
  pf::GameObject* root = PopupLook::Place(parent, "BuyCoinPanel", {0, 0}, {300, 360});
  PopupLook::AddSlicedArt(root, PopupLook::kPanelArt, pf::Color{1, 0.96f, 0.82f, 1})->raycastTarget = false;
  auto* cell = root->AddComponent<BuyCoinPanel>();
  cell->entityType = EntityType::Gem;
  cell->cost = offer.cost;
  cell->rewardCoinNum = offer.coins;
  cell->coinIconImage = EconomyLook::AddIcon(root, "Coins", Art::Sprite(offer.picture ? "Economy/CoinPile" : "Economy/Coin"),
                                             {0, 60}, {170, 170});
  cell->numCoinsText = PopupLook::AddText(root, "Amount", "", {0, -50}, {280, 60}, 44, Palette::Title,
                                          pf::TextAnchor::MiddleCenter, true);
  pf::Text* label = nullptr;
  pf::Button* buy = PopupLook::AddButton(root, "BuyButton", "", {0, -125}, {240, 86}, PopupLook::kNeutralArt,
                                         pf::Color::White(), &label);
  // The label moves right and narrows to leave room for the currency icon at the button's left.
  label->rectTransform()->SetAnchoredPosition({25, 4});
  label->rectTransform()->SetSizeDelta({150, 76});
  label->fontSize = 38;
  cell->priceText = label;
  cell->priceIconImage = EconomyLook::AddIcon(buy->gameObject(), "Currency", nullptr, {-62, 3}, {56, 56});
  PopupLook::OnClick(buy, cell, [](BuyCoinPanel& c) { c.OnPurchaseButtonPressed(); });
  cell->coinsParticles = ShopLook::AddSparkles(root, {0, 60}, {1, 0.85f, 0.3f, 1});
  return cell;
}

// The number of cells comes from the table, so editing kCoinOffers is enough to change the panel.
DiamondBuyCoinPanel* AddCoinPanel(pf::GameObject* content, float& top) {
  return AddCellPanel(content, top, "DiamondBuyCoinPanel", Tr("ShopCoins"), std::size(kCoinOffers), {300, 360}, 3,
                      &DiamondBuyCoinPanel::buyCoinPanels,
                      [](pf::GameObject* card, size_t i) { return BuildCoinCell(card, kCoinOffers[i]); });
}

// The item rows are made by the panel's Init; the card is sized for the shipped rows.
BuyFruitPanel* AddItemPanel(pf::GameObject* content, float& top, const ProductSystem& products) {
  // The number of products sets the height here and the centring of the rows in the template
  // below, so it must be the list the panel will show.
  const float height = GridHeight(products.products.size(), ShopLook::kProductCell, 4);
  pf::GameObject* card = PanelCard(content, "BuyFruitPanel", Tr("ShopItems"), top, height);
  auto* panel = card->AddComponent<BuyFruitPanel>();
  panel->productSystem = products;
  // Same size and centre as the card, so positions worked out for the card also hold inside the
  // holder.
  pf::GameObject* holder = PopupLook::Place(card, "Products", {0, 0}, {kColumnWidth, height});
  panel->productsHolderT = holder;
  // Runs after this function has returned, so height and count are captured by value.
  panel->cellTemplate = [height, count = products.products.size()](pf::GameObject* parent) {
    ProductRenderer* cell = ShopLook::BuildProductCell(parent);
    // Placed by its index among the cells already made.
    const size_t index = static_cast<size_t>(parent->transform().childCount() - 1);
    // The new cell already counts as a child, so the first one gets index 0. Any other object put
    // in the holder would shift the cells along.
    cell->GetComponent<pf::RectTransform>()->SetAnchoredPosition(
        CellPosition(index, count, ShopLook::kProductCell, 4, height));
    return cell->gameObject();
  };
  top += height + kGap;
  return panel;
}

// The close button of a popup as wide as the screen: pulled in from the popup's corner so that all
// of it stays on the screen (1080 canvas units wide), a little way from its edge.
pf::Button* AddCloseButtonOnScreen(pf::GameObject* root) {
  constexpr float kScreenHalfWidth = 540, kMargin = 20;
  pf::Button* close = PopupLook::AddCloseButton(root);
  auto* rt = close->GetComponent<pf::RectTransform>();
  const pf::Vec2 at = rt->anchoredPosition();
  // Only pulls the button inwards: one 100 wide may sit no further right than 540 - 20 - 50 = 470,
  // and one already left of that stays put. Its height on the popup is unchanged.
  rt->SetAnchoredPosition({std::min(at.x, kScreenHalfWidth - kMargin - rt->sizeDelta().x / 2), at.y});
  return close;
}

// Tells when a drag of its object (a scroll list) begins.
class DragReport : public pf::Component, public pf::IBeginDragHandler {
 public:
  // May be left empty; a drag is then ignored.
  std::function<void()> onBeginDrag;
  void OnBeginDrag(pf::PointerEventData&) override {
    if (onBeginDrag) onBeginDrag();
  }
};

// A clipped frame whose content, anchored at its top, scrolls up and down.
struct ScrollColumn {
  // Does the clipping, and receives the ScrollRect once the cards are in place.
  pf::GameObject* frame;
  pf::GameObject* content;
};

// First half of a pair: make the column, add the cards, then call FinishScrollColumn with their
// total height.
ScrollColumn MakeScrollColumn(pf::GameObject* parent, const std::string& name, pf::Vec2 size) {
  pf::GameObject* frame = PopupLook::Place(parent, name, {0, 0}, size);
  // The mask needs a graphic on its own object to clip by. The image is almost clear, and
  // showMaskGraphic keeps it from being drawn.
  frame->AddComponent<pf::UIImage>()->color = pf::Color{1, 1, 1, 0.01f};
  frame->AddComponent<pf::Mask>()->showMaskGraphic = false;
  pf::GameObject* content = pf::CreateUIObject("Content", frame);
  auto* contentRT = content->GetComponent<pf::RectTransform>();
  // Anchors and pivot share the top centre, so the content hangs from the frame's top edge and a
  // greater height extends it downwards only.
  contentRT->SetAnchors({0.5f, 1}, {0.5f, 1});
  contentRT->SetPivot({0.5f, 1});
  contentRT->SetAnchoredPosition({0, 0});
  return {frame, content};
}

// Sizes the content to its cards (placed from its top) and makes it scroll.
pf::ScrollRect* FinishScrollColumn(const ScrollColumn& column, float height) {
  auto* contentRT = column.content->GetComponent<pf::RectTransform>();
  contentRT->SetSizeDelta({kColumnWidth, height});
  // The cards' positions are measured from the top edge. Anchored to the centre of a content 1000
  // high, they would all sit 500 too low.
  for (int i = 0; i < column.content->transform().childCount(); ++i)
    if (auto* rt = column.content->transform().GetChild(i)->gameObject()->GetComponent<pf::RectTransform>())
      rt->SetAnchors({0.5f, 1}, {0.5f, 1});
  auto* scroll = column.frame->AddComponent<pf::ScrollRect>();
  scroll->content = contentRT;
  scroll->horizontal = false;
  // Clamped stops the list at its ends instead of letting it overshoot.
  scroll->movementType = pf::ScrollRect::MovementType::Clamped;
  scroll->scrollSensitivity = 100;  // a wheel notch: about a third of a cell
  return scroll;
}

// The shop column inside a scroll view that fills parent.
ShopView* BuildShopView(pf::GameObject* parent, pf::Vec2 size) {
  const ScrollColumn column = MakeScrollColumn(parent, "ShopView", size);
  auto* view = column.frame->AddComponent<ShopView>();
  pf::GameObject* content = column.content;
  const IapManager* iap = IapManager::Instance();
  // Without an IapManager both counts are zero and the two panels sold for money are left out. The
  // coin and item panels are added regardless.
  const size_t diamonds = iap ? iap->GameConfig.IapItems.size() : 0, packs = iap ? iap->GameConfig.IapPacks.size() : 0;
  float top = 20;
  // Each child is placed from the content's top: the content's own centre sits at its top edge.
  if (diamonds) view->shopPanels.emplace_back(AddDiamondPanel(content, top, diamonds));
  if (packs) view->shopPanels.emplace_back(AddPackPanel(content, top, packs));
  view->shopPanels.emplace_back(AddCoinPanel(content, top));
  BuyFruitPanel* items = AddItemPanel(content, top, ProductSystem::Load());
  view->shopPanels.emplace_back(items);
  view->buyFruitPanel = items;
  // By now top has passed the last card and its gap, so it is the full content height, with 30
  // units free at the bottom.
  view->scrollRect = FinishScrollColumn(column, top);
  view->contentRT = content->GetComponent<pf::RectTransform>();
  return view;
}

// The older diamond store: packs, then diamonds, in a scrolling column.
pf::GameObject* BuildIapBuyDiamonds(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "IAPBuyDiamondsPopup", {1060, 1600});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<IAPBuyDiamondsPopup>();
  PopupLook::AddText(root, "Title", Tr("ShopDiamonds"), {0, 735}, {700, 110}, 70, Palette::Title,
                     pf::TextAnchor::MiddleCenter, true);
  // With its centre at -50 the body reaches up to 670, just under the title, whose box ends at
  // 680.
  pf::GameObject* body = PopupLook::Place(root, "Body", {0, -50}, {1020, 1440});
  const ScrollColumn column = MakeScrollColumn(body, "List", {1020, 1440});
  const IapManager* iap = IapManager::Instance();
  float top = 20;
  // An empty list gets no card at all, rather than one with only a header. The panel's cell
  // references are copied to the popup, whose Start fills those same cells by index.
  if (iap && !iap->GameConfig.IapPacks.empty())
    popup->purchasableItemPackList = AddPackPanel(column.content, top, iap->GameConfig.IapPacks.size())->purchasableItemPackList;
  if (iap && !iap->GameConfig.IapItems.empty())
    popup->purchasableItemList = AddDiamondPanel(column.content, top, iap->GameConfig.IapItems.size())->purchasableItemList;
  FinishScrollColumn(column, top);
  // Sits on the same object as the ScrollRect, so a drag that scrolls the list is also reported.
  // The popup itself sees to it that only the first one is logged.
  column.frame->AddComponent<DragReport>()->onBeginDrag = [ref = pf::Ref<IAPBuyDiamondsPopup>(popup)] {
    if (ref) ref->ScrollViewOnDragged();
  };
  pf::Button* close = AddCloseButtonOnScreen(root);
  popup->closeButtonObj = close->gameObject();
  PopupLook::OnClick(close, popup, [](IAPBuyDiamondsPopup& p) { p.OnCloseButtonPressed(); });
  return root;
}

// The older coin exchange popup.
pf::GameObject* BuildDiamondBuyCoins(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "DiamondBuyCoinsPopup", {1060, 640});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<DiamondBuyCoinsPopup>();
  float top = 0;
  pf::GameObject* content = PopupLook::Place(root, "Content", {0, 0}, {kColumnWidth, 560});
  DiamondBuyCoinPanel* panel = AddCoinPanel(content, top);
  // AddCoinPanel placed the card for a column, its centre at -520 / 2 = -260. There is no
  // scrolling here, so it is put back in the middle.
  panel->GetComponent<pf::RectTransform>()->SetAnchoredPosition({0, 0});
  // The popup's Start calls Init on each cell through this copy.
  popup->buyCoinPanels = panel->buyCoinPanels;
  pf::Button* close = AddCloseButtonOnScreen(root);
  popup->closeButtonObj = close->gameObject();
  PopupLook::OnClick(close, popup, [](DiamondBuyCoinsPopup& p) { p.Close(); });
  return root;
}

pf::GameObject* BuildShopViewPopup(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "ShopViewPopup", {1060, 1720});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<ShopViewPopup>();
  PopupLook::AddText(root, "Title", Tr("Shop"), {0, 790}, {700, 110}, 70, Palette::Title, pf::TextAnchor::MiddleCenter, true);
  pf::GameObject* body = PopupLook::Place(root, "Body", {0, -50}, {1020, 1560});
  popup->shopView = BuildShopView(body, {1020, 1560});
  pf::Button* close = AddCloseButtonOnScreen(root);
  popup->closeButtonObj = close->gameObject();
  PopupLook::OnClick(close, popup, [](ShopViewPopup& p) { p.Close(); });
  // Added during building, and so ahead of the handler ShowShopPanel adds, which needs the view
  // already initialised.
  popup->OnOpen.Add([ref = pf::Ref<ShopViewPopup>(popup)] {
    if (ref) ref->Init();
  });
  return root;
}

pf::GameObject* BuildShopPopup(pf::GameObject* parent) {
  // Loaded once, so the popup's size, its own list and the panel's rows all rest on the same
  // products.
  const ProductSystem products = ProductSystem::Load();
  const float height = GridHeight(products.products.size(), ShopLook::kProductCell, 4);
  pf::GameObject* root = PopupLook::MakeRoot(parent, "ShopPopup", {1060, height + 160});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<ShopPopup>();
  popup->products = products.products;
  // Of the 160 units beyond the card, the shift of -40 leaves 120 above it for the close button's
  // side and 40 below.
  pf::GameObject* content = PopupLook::Place(root, "Content", {0, -40}, {kColumnWidth, height});
  float top = 0;
  BuyFruitPanel* panel = AddItemPanel(content, top, products);
  // Undoes the column placement, as the popup is sized to show all rows without scrolling.
  panel->GetComponent<pf::RectTransform>()->SetAnchoredPosition({0, 0});
  popup->panel = panel;
  pf::Button* close = AddCloseButtonOnScreen(root);
  popup->closeButtonObj = close->gameObject();
  PopupLook::OnClick(close, popup, [](ShopPopup& p) { p.Close(); });
  popup->OnOpen.Add([ref = pf::Ref<ShopPopup>(popup)] {
    if (ref) ref->Init();
  });
  return root;
}

pf::GameObject* BuildNumberSelection(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "NumberSelectionPopup", {860, 900});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<NumberSelectionPopup>();
  // Icons and texts are created empty and handed to the popup, which knows the item only when it
  // is opened for one.
  popup->itemImage = EconomyLook::AddIcon(root, "Item", nullptr, {0, 270}, {200, 200});
  popup->itemTitleText = PopupLook::AddText(root, "Title", "", {0, 130}, {760, 80}, 54, Palette::Title,
                                            pf::TextAnchor::MiddleCenter, true);
  popup->itemDescriptionText = PopupLook::AddText(root, "Description", "", {0, 40}, {760, 100}, 36, Palette::Body,
                                                  pf::TextAnchor::MiddleCenter);
  // The amount slider with a plus button beside it.
  pf::GameObject* track = PopupLook::Place(root, "Slider", {-50, -80}, {560, 40});
  PopupLook::AddSlicedArt(track, PopupLook::kDeclineArt);
  pf::GameObject* fill = PopupLook::Place(track, "Fill", {0, 0}, {0, 0});  // the slider sets its anchors
  // The fill takes no touches, so a press on the coloured part of the bar still lands on the track
  // that carries the slider.
  PopupLook::AddSlicedArt(fill, PopupLook::kAcceptArt)->raycastTarget = false;
  pf::GameObject* handle = PopupLook::Place(track, "Handle", {0, 0}, {70, 70});
  handle->AddComponent<pf::UIImage>()->SetSprite(Art::Sprite(PopupLook::kCircleArt));
  auto* slider = track->AddComponent<pf::Slider>();
  slider->fillRect = fill->GetComponent<pf::RectTransform>();
  slider->handleRect = handle->GetComponent<pf::RectTransform>();
  // Amounts are whole items, so the slider must not stop between two numbers.
  slider->SetWholeNumbers(true);
  popup->slider = slider;
  pf::GameObject* plus = PopupLook::Place(root, "PlusButton", {290, -80}, {90, 90});
  PopupLook::AddSlicedArt(plus, PopupLook::kNeutralArt);
  PopupLook::AddText(plus, "Plus", "+", {0, 4}, {90, 90}, 60, Palette::Label, pf::TextAnchor::MiddleCenter, true);
  popup->plusButton = plus->AddComponent<AnimatedButton>();
  // The plus button is built with the activated art, so it starts out looking usable; the second
  // sprite is for the state in which it is not.
  popup->activatedPlusButtonSprite = Art::Sprite(PopupLook::kNeutralArt);
  popup->inactivatedPlusButtonSprite = Art::Sprite(PopupLook::kDeclineArt);
  popup->itemAmountText = PopupLook::AddText(root, "Amount", "", {0, -170}, {300, 80}, 56, Palette::Title,
                                             pf::TextAnchor::MiddleCenter, true);
  pf::Text* label = nullptr;
  pf::Button* buy = PopupLook::AddButton(root, "PurchaseButton", "", {0, -320}, {380, 130}, PopupLook::kAcceptArt,
                                         pf::Color::White(), &label);
  label->rectTransform()->SetAnchoredPosition({35, 6});
  label->rectTransform()->SetSizeDelta({220, 110});
  popup->entityAmountText = label;
  popup->entityImage = EconomyLook::AddIcon(buy->gameObject(), "Currency", nullptr, {-110, 4}, {80, 80});
  popup->purchaseButtonObj = buy->gameObject();
  PopupLook::OnClick(buy, popup, [](NumberSelectionPopup& p) { p.PurchaseButtonOnClicked(); });
  // Covers the purchase button exactly. Being added last, it lies over the label and icon; it
  // starts hidden, and the popup keeps the reference to switch it.
  pf::GameObject* mask = PopupLook::Place(buy->gameObject(), "Mask", {0, 0}, {380, 130});
  PopupLook::AddSlicedArt(mask, PopupLook::kDeclineArt, pf::Color{1, 1, 1, 0.85f});
  mask->SetActive(false);
  popup->buttonMaskObj = mask;
  // The plain corner button will do here: half of 860 is 430, well inside the 540 from the
  // screen's centre to its edge.
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  PopupLook::OnClick(close, popup, [](NumberSelectionPopup& p) { p.Close(); });
  return root;
}

pf::GameObject* BuildBuyCoins(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "BuyCoinsPopup", {860, 760});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<BuyCoinsPopup>();
  PopupLook::AddText(root, "Title", Tr("FreeCoins"), {0, 280}, {720, 110}, 64, Palette::Title,
                     pf::TextAnchor::MiddleCenter, true);
  EconomyLook::AddIcon(root, "Coins", Art::Sprite("Economy/CoinPile"), {0, 70}, {260, 260});
  // Left empty because BuyCoinsPopup::Start writes the amount, "X" and the coins of one
  // advertisement.
  popup->rewardText = PopupLook::AddText(root, "Reward", "", {0, -110}, {400, 90}, 64, Palette::Title,
                                         pf::TextAnchor::MiddleCenter, true);
  pf::Button* watch = PopupLook::AddButton(root, "WatchButton", Tr("WatchAdForCoins"), {0, -255}, {560, 130},
                                           PopupLook::kAcceptArt);
  // The button only starts the advertisement; the coins are added in OnRewarded.
  PopupLook::OnClick(watch, popup, [](BuyCoinsPopup& p) { p.ShowRewardedAd(); });
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  PopupLook::OnClick(close, popup, [](BuyCoinsPopup& p) { p.Close(); });
  return root;
}

pf::GameObject* BuildDiamondFill(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "AlertDiamondFillPopup", {860, 800});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<AlertDiamondFillPopup>();
  PopupLook::AddText(root, "Title", Tr("DiamondFillTitle"), {0, 300}, {720, 110}, 60, Palette::Title,
                     pf::TextAnchor::MiddleCenter, true);
  // Text, gap cells and price all wait for AlertDiamondFillPopup::Init, which must run before the
  // popup is of use.
  popup->textLabel = PopupLook::AddText(root, "Text", "", {0, 180}, {740, 120}, 40, Palette::Body,
                                        pf::TextAnchor::MiddleCenter);
  pf::GameObject* gaps = PopupLook::Place(root, "Gaps", {0, -10}, {740, 220});
  auto* rewards = gaps->AddComponent<RewardsRenderer>();
  // Init passes the same 150 to RewardCells::LayOutRow, so change both together.
  rewards->rewardCellTemplate = [](pf::GameObject* holder) { return RewardCells::BuildRewardCell(holder, 150); };
  popup->rewardsRenderer = rewards;
  pf::Text* label = nullptr;
  pf::Button* fill = PopupLook::AddButton(root, "FillButton", "", {0, -270}, {380, 130}, PopupLook::kAcceptArt,
                                          pf::Color::White(), &label);
  label->rectTransform()->SetAnchoredPosition({35, 6});
  label->rectTransform()->SetSizeDelta({220, 110});
  popup->buttonText = label;
  EconomyLook::AddIcon(fill->gameObject(), "Gem", Art::Sprite("Economy/Gem"), {-110, 4}, {80, 80});
  PopupLook::OnClick(fill, popup, [](AlertDiamondFillPopup& p) { p.OnButtonPressed(); });
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  PopupLook::OnClick(close, popup, [](AlertDiamondFillPopup& p) { p.OnCloseButtonPressed(); });
  return root;
}

}  // namespace

// Gives the view without a popup around it. Unlike BuildShopViewPopup, it adds no OnOpen handler,
// so initialising the view is up to the caller.
ShopView* BuildShopTab(pf::GameObject* parent, pf::Vec2 size) { return BuildShopView(parent, size); }

void ShowShopPanel(BaseScreen* screen, EntityType currency) {
  if (!screen) {
    pf::Log::Warning("no screen to open the shop on");
    return;
  }
  // Coin leads to the coin exchange; every other currency leads to the diamonds. The lambda holds
  // the currency by value because it is also used later, when a new popup opens.
  auto focus = [currency](ShopView* view) {
    if (!view) return;
    if (currency == EntityType::Coin) view->FocusOnPanel<DiamondBuyCoinPanel>({});
    else view->FocusOnPanel<BuyDiamondPanel>({});
  };
  // Already open in front: it scrolls to the panel.
  if (auto* open = dynamic_cast<ShopViewPopup*>(screen->GetCurrentPopup()); open && !open->IsClosing())
    return focus(open->GetShopView());
  screen->OpenPopup<ShopViewPopup>("Popups/ShopViewPopup", [focus](ShopViewPopup* popup) {
    // After the popup's own Init when it opens.
    popup->OnOpen.Add([ref = pf::Ref<ShopViewPopup>(popup), focus] { focus(ref ? ref->GetShopView() : nullptr); });
  });
}

// The same seven paths as in RegisterTemplates; a popup added to one list belongs in the other
// too. The vector is built on the first call and lives on, so the returned reference stays valid.
const std::vector<std::string>& TemplateKeys() {
  static const std::vector<std::string> keys = {"Popups/ShopViewPopup", "Popups/ShopPopup",
                                                "Popups/NumberSelectionPopup", "Popups/BuyCoinsPopup",
                                                "Popups/AlertDiamondFillPopup", "Popups/IAPBuyDiamondsPopup",
                                                "Popups/DiamondBuyCoinsPopup"};
  return keys;
}

// Must run before any of these popups is opened, since ShowShopPanel, for one, asks for its popup
// by path alone.
void RegisterTemplates() {
  pf::Resources::RegisterTemplate("Popups/ShopViewPopup", BuildShopViewPopup);
  pf::Resources::RegisterTemplate("Popups/ShopPopup", BuildShopPopup);
  pf::Resources::RegisterTemplate("Popups/NumberSelectionPopup", BuildNumberSelection);
  pf::Resources::RegisterTemplate("Popups/BuyCoinsPopup", BuildBuyCoins);
  pf::Resources::RegisterTemplate("Popups/AlertDiamondFillPopup", BuildDiamondFill);
  pf::Resources::RegisterTemplate("Popups/IAPBuyDiamondsPopup", BuildIapBuyDiamonds);
  pf::Resources::RegisterTemplate("Popups/DiamondBuyCoinsPopup", BuildDiamondBuyCoins);
}

}  // namespace ShopUi
