/*
 * Shows rewards as cells and tiles, and opens the popups that describe or announce them. Lists are
 * filled by making one object per record, from a template if one is set and from the built-in
 * cells otherwise. A click on a cell or tile goes through the current screen, which opens the
 * description popup and fills it from a copied record or id. Granting is kept apart from showing:
 * the item manager is asked first, and the popup merely reports.
 */
#include "economy/ui/reward_views.h"

#include <algorithm>
#include <cctype>

#include "economy/item_manager.h"
#include "economy/ui/economy_look.h"
#include "economy/ui/economy_ui_links.h"
#include "foundation/localization.h"
#include "platform/core/log.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "ui/art/art.h"
#include "ui/popups/popup_look.h"
#include "ui/screens/base_screen.h"

using EconomyLook::Tr;

namespace {

BaseScreen* Screen() { return BaseScreen::Current(); }

pf::SpritePtr SpriteOf(const IapPack::IapReward& reward) {
  auto* manager = ItemManager::Instance();
  return manager ? manager->GetEntitySprite(reward) : nullptr;
}

void SetText(const pf::Ref<pf::Text>& ref, const std::string& text) {
  if (pf::Text* t = ref.Get()) t->text = text;
}

void SetSprite(const pf::Ref<pf::UIImage>& ref, pf::SpritePtr sprite) {
  if (pf::UIImage* image = ref.Get()) image->SetSprite(std::move(sprite));
}

// A destroyed child can stay in its parent's list for a while, marked as pending. Counting it
// would give stale cells and gaps in a row.
bool Alive(const pf::GameObject* o) { return o && !o->IsDestroyPending(); }

}  // namespace

// ---- RewardPanelRenderer ----

void RewardPanelRenderer::Init(const IapPack::IapReward& record) {
  // Keeping the record lets a later click describe skins and boosters, which an item id alone
  // could not.
  reward = record;
  Init(SpriteOf(record), "x" + std::to_string(record.amount), true, record.id);
}

// Leaves the stored record untouched, and ShowItemInformation prefers that record over the item
// id. An id below zero means there is no item to describe.
void RewardPanelRenderer::Init(pf::SpritePtr rewardSprite, const std::string& rewardTextStr, bool isAvailable,
                               int item) {
  itemId = item;
  if (pf::GameObject* mask = maskObj.Get()) mask->SetActive(!isAvailable);
  SetSprite(rewardImg, std::move(rewardSprite));
  SetText(rewardText, rewardTextStr);
}

void RewardPanelRenderer::ShowItemInformation() {
  if (!reward && itemId < 0) return;
  BaseScreen* screen = Screen();
  if (!screen) return;
  if (reward) {
    if (!ItemDescriptionPopup::IsItemHavingDescription(reward->entityType)) return;
    // Copied into the callback, so the popup can be filled even if it opens after this cell is
    // gone.
    IapPack::IapReward record = *reward;
    screen->OpenPopup<ItemDescriptionPopup>("Popups/ItemDescriptionPopup",
                                            [record](ItemDescriptionPopup* p) { p->Init(record); });
    return;
  }
  int id = itemId;
  screen->OpenPopup<ItemDescriptionPopup>("Popups/ItemDescriptionPopup", [id](ItemDescriptionPopup* p) { p->Init(id); });
}

// ---- RewardsRenderer ----

RewardPanelRenderer* RewardsRenderer::MakeCell() {
  pf::GameObject* holder = iapRewardsHolderT ? iapRewardsHolderT.Get() : gameObject();
  pf::GameObject* cell = rewardCellTemplate ? rewardCellTemplate(holder) : RewardCells::BuildRewardCell(holder, 150);
  auto* renderer = cell ? cell->GetComponent<RewardPanelRenderer>() : nullptr;
  if (!renderer) pf::Log::Error("reward cell template has no RewardPanelRenderer");
  // Null when the template lacks the component; the callers test for it and skip that reward.
  return renderer;
}

// Adds to the cells already there. Call Reset first to replace them.
void RewardsRenderer::Init(const std::vector<IapPack::IapReward>* iapRewards) {
  if (!iapRewards) return;
  for (const auto& reward : *iapRewards)
    if (RewardPanelRenderer* cell = MakeCell()) cell->Init(reward);
}

void RewardsRenderer::Init(const std::vector<RewardPtr>* rewards, const std::vector<IapPack::IapReward>* iapRewards) {
  if (rewards)
    for (const auto& reward : *rewards) {
      if (!reward) continue;
      // Only an item reward carries an item id. The others get -1, so a click on their cell, which
      // has no record either, opens nothing.
      auto* item = dynamic_cast<const ItemReward*>(reward.get());
      if (RewardPanelRenderer* cell = MakeCell())
        cell->Init(reward->GetSprite(), "X" + std::to_string(reward->amount), true, item ? item->itemId : -1);
    }
  Init(iapRewards);
}

void RewardsRenderer::Reset() {
  pf::GameObject* holder = iapRewardsHolderT ? iapRewardsHolderT.Get() : gameObject();
  // The old cells may still be listed under the holder right after this call, which is why Cells
  // filters them.
  for (pf::GameObject* child : holder->Children()) pf::Destroy(child);
}

std::vector<RewardPanelRenderer*> RewardsRenderer::Cells() const {
  std::vector<RewardPanelRenderer*> cells;
  pf::GameObject* holder = iapRewardsHolderT ? iapRewardsHolderT.Get() : gameObject();
  for (pf::GameObject* child : holder->Children())
    if (Alive(child))
      if (auto* cell = child->GetComponent<RewardPanelRenderer>()) cells.push_back(cell);
  return cells;
}

// The result tells whether the rewards were granted and says nothing about the popup. The callback
// is handed on to ShowRewards.
bool RewardsRenderer::GetRewards(BaseScreen* screen, const std::vector<IapPack::IapReward>& iapRewards,
                                 std::function<void()> callback) {
  // Granted and saved first: nothing depends on a popup opening.
  bool granted = false;
  if (auto* manager = ItemManager::Instance())
    granted = manager->GetIapRewards(iapRewards);
  else
    pf::Log::Error("rewards not granted: no item manager");
  ShowRewards(screen, iapRewards, std::move(callback));
  return granted;
}

void RewardsRenderer::ShowRewards(BaseScreen* screen, const std::vector<IapPack::IapReward>& iapRewards,
                                  std::function<void()> callback) {
  if (!screen) {
    // With no screen to show anything on, the callback still runs, so whatever waits for it can go
    // on.
    if (callback) callback();
    return;
  }
  std::string description = Tr("GainIapRewardDescription");
  // Shared with the popup callback, which may run after this function has returned; a plain local
  // would be gone by then.
  auto shown = std::make_shared<bool>(false);
  screen->OpenPopup<IRewardListPopup>(
      "Popups/ObtainMailPopup",
      [description, iapRewards, shown](IRewardListPopup* popup) {
        *shown = true;
        popup->Init(description, iapRewards);
      },
      callback);
  // Asked for before the templates exist it opens later; an unknown template never opens.
  if (!*shown && ResourceManager::IsPopupRegistryReady() && !PopupPrefab::FromKey("Popups/ObtainMailPopup")) {
    pf::Log::Warning("no reward list popup to show the rewards");
    if (callback) callback();
  }
}

// ---- RewardIndicator ----

void RewardIndicator::Init(int count) {
  rewardCount = count;
  // With a limit of 9, a count of 10 reads "9+". At zero or below the badge is hidden altogether.
  SetText(rewardCountText, count > limit ? std::to_string(limit) + "+" : std::to_string(count));
  if (pf::GameObject* badge = rewardIndicatorObj.Get()) badge->SetActive(count > 0);
}

// ---- ItemDisplayPanel ----

void ItemDisplayRenderer::Init(const IapPack::IapReward& record, std::function<void()> onClick) {
  item = record;
  SetSprite(tileImage, SpriteOf(record));
  itemOnClickAction = std::move(onClick);
}

void ItemDisplayRenderer::ItemOnClicked() {
  // A renderer without its own action falls back to the panel's description popup, the same one
  // the panel's tiles open.
  if (itemOnClickAction)
    itemOnClickAction();
  else
    ItemDisplayPanel::TileOnClicked(item);
}

void ItemDisplayPanel::Init(const std::vector<IapPack::IapReward>* items) {
  if (!items) return;
  for (const auto& record : *items) {
    pf::GameObject* tile = tileTemplate ? tileTemplate(gameObject()) : RewardCells::BuildTile(gameObject(), 150);
    auto* renderer = tile ? tile->GetComponent<ItemDisplayRenderer>() : nullptr;
    if (!renderer) continue;
    // The lambda holds its own copy of the record, so the caller's list need not outlive the
    // tiles.
    renderer->Init(record, [record] { TileOnClicked(record); });
  }
}

void ItemDisplayPanel::TileOnClicked(const IapPack::IapReward& item) {
  BaseScreen* screen = Screen();
  if (!screen || !ItemDescriptionPopup::IsItemHavingDescription(item.entityType)) return;
  screen->OpenPopup<ItemDescriptionPopup>("Popups/ItemDescriptionPopup",
                                          [item](ItemDescriptionPopup* p) { p->Init(item); });
}

// ---- ItemDescriptionPopup ----

void ItemDescriptionPopup::Init(int itemId) {
  // Hidden first for whatever is shown; the skin case of the other overload turns it on again.
  if (pf::GameObject* button = jumpLinkButton.Get()) button->SetActive(false);
  auto* manager = ItemManager::Instance();
  const Item* item = manager ? manager->GetItemById(itemId) : nullptr;
  // An unknown id leaves the picture and texts as they were. The test also covers a missing
  // manager, so the manager can be used freely below.
  if (!item) {
    pf::Log::Error("no description for item " + std::to_string(itemId) + ": not in the catalogue");
    return;
  }
  SetSprite(itemImage, manager->GetItemSpriteById(itemId));
  SetText(itemTitleText, Tr(item->title));
  SetText(itemDescriptionText, Translations::Translate(item->title + "Description", item->description));
}

void ItemDescriptionPopup::Init(const IapPack::IapReward& reward) {
  if (pf::GameObject* button = jumpLinkButton.Get()) button->SetActive(false);
  switch (reward.entityType) {
    case EntityType::Skin: {
      // Must come before name[0] is changed, which needs at least one character.
      if (reward.entityName.empty()) return;
      SetSprite(itemImage, SpriteOf(reward));
      std::string name = reward.entityName;
      // The key starts with a capital: "knight" becomes "Knight". The cast to unsigned char is
      // needed because toupper is undefined for negative values other than EOF.
      name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
      // Only the name is translated; "Skin" is appended to the result as it stands.
      SetText(itemTitleText, Tr(name) + "Skin");
      SetText(jumpLinkButtonText, Tr("DressUp"));
      if (pf::GameObject* button = jumpLinkButton.Get()) button->SetActive(true);
      break;
    }
    case EntityType::Booster: {
      SetSprite(itemImage, SpriteOf(reward));
      // The name serves as the title key and, with "Description" appended, as the key of the text.
      std::string name = ItemManager::BoosterName(reward.id);
      SetText(itemTitleText, Tr(name));
      SetText(itemDescriptionText, Tr(name + "Description"));
      break;
    }
    // Items are described from the catalogue by id, so the amount in the record plays no part.
    case EntityType::Item:
      Init(reward.id);
      break;
    default:
      break;
  }
}

void ItemDescriptionPopup::SkinJumpLinkButtonOnClicked() {
  EconomyUiLinks::Get().skinJumpLink();
}

// ---- ObtainItemPopup ----

namespace {

// The OK button in the middle when it is alone, else on the left of the function button.
void PlaceOkButton(const pf::Ref<pf::GameObject>& ok, const pf::Ref<pf::GameObject>& function, bool withFunction) {
  auto* okRT = ok ? ok->GetComponent<pf::RectTransform>() : nullptr;
  auto* functionRT = function ? function->GetComponent<pf::RectTransform>() : nullptr;
  if (!okRT || !functionRT) return;
  const pf::Vec2 at = okRT->anchoredPosition();
  // Mirrors the function button around the centre: with that button at x = 150, OK goes to -150,
  // and alone it goes to 0. Its height is kept. If either button is missing, nothing moves.
  okRT->SetAnchoredPosition({withFunction ? -functionRT->anchoredPosition().x : 0, at.y});
}

}  // namespace

void ObtainItemPopup::Init(const std::string& descriptionStr, pf::SpritePtr itemSprite, int amount) {
  // This form has no second button, so it is hidden and OK moves to the middle, even if the popup
  // was last shown with both.
  if (pf::GameObject* button = functionalButtonObj.Get()) button->SetActive(false);
  PlaceOkButton(okButtonObj, functionalButtonObj, false);
  SetText(descriptionText, descriptionStr);
  SetSprite(itemImage, std::move(itemSprite));
  SetText(amountText, "X" + std::to_string(amount));
}

void ObtainItemPopup::Init(const std::string& descriptionStr, pf::SpritePtr itemSprite, int amount,
                           const std::string& functionalButtonStr, std::function<void()> onClick) {
  // Stored until FunctionalButtonOnClick runs it; an empty action makes the button do nothing.
  functionalButtonOnClick = std::move(onClick);
  if (pf::GameObject* button = functionalButtonObj.Get()) button->SetActive(true);
  PlaceOkButton(okButtonObj, functionalButtonObj, true);
  SetText(functionButtonText, functionalButtonStr);
  SetText(descriptionText, descriptionStr);
  SetSprite(itemImage, std::move(itemSprite));
  SetText(amountText, "X" + std::to_string(amount));
}

void ObtainItemPopup::FunctionalButtonOnClick() {
  if (functionalButtonOnClick) functionalButtonOnClick();
}

void ItemRenderer::Init(pf::SpritePtr itemSprite, const std::string& numString) {
  SetSprite(itemImage, std::move(itemSprite));
  SetText(itemNumText, numString);
}

// ---- Cells ----

namespace RewardCells {

pf::GameObject* BuildRewardCell(pf::GameObject* parent, float side) {
  pf::GameObject* cell = EconomyLook::Place(parent, "RewardCell", {0, 0}, {side, side * 1.25f});
  PopupLook::AddSlicedArt(cell, PopupLook::kPanelArt, pf::Color{0.93f, 0.87f, 0.76f, 1});
  auto* renderer = cell->AddComponent<RewardPanelRenderer>();
  // Made without a picture; Init sets the sprite through this reference later.
  renderer->rewardImg = pf::Ref<pf::UIImage>(EconomyLook::AddIcon(cell, "Icon", nullptr, {0, side * 0.15f}, {side * 0.68f, side * 0.68f}));
  // Sized for five characters ("x1500") across the cell, clear of its frame.
  renderer->rewardText = pf::Ref<pf::Text>(PopupLook::AddText(cell, "Amount", "", {0, -side * 0.37f},
                                                              {side * 0.96f, side * 0.32f}, side * 0.21f,
                                                              PopupLook::Palette::Title, pf::TextAnchor::MiddleCenter, true));
  // Covers the whole cell and comes after the icon and amount, so that it dims them. It stays off
  // until Init is told that the reward is not available.
  pf::GameObject* mask = EconomyLook::Place(cell, "Mask", {0, 0}, {side, side * 1.25f});
  mask->AddComponent<pf::UIImage>()->color = pf::Color{0, 0, 0, 0.45f};
  mask->SetActive(false);
  renderer->maskObj = pf::Ref<pf::GameObject>(mask);
  auto* button = cell->AddComponent<pf::Button>();
  button->transition = pf::Selectable::Transition::Scale;
  // The click handler tests this reference before using it, so it does not rely on a bare pointer.
  pf::Ref<RewardPanelRenderer> ref(renderer);
  button->onClick.Add([ref] {
    if (ref) ref->ShowItemInformation();
  });
  return cell;
}

pf::GameObject* BuildTile(pf::GameObject* parent, float side) {
  pf::GameObject* tile = EconomyLook::Place(parent, "Tile", {0, 0}, {side, side});
  PopupLook::AddSlicedArt(tile, PopupLook::kPanelArt, pf::Color{0.93f, 0.87f, 0.76f, 1});
  auto* renderer = tile->AddComponent<ItemDisplayRenderer>();
  renderer->tileImage = pf::Ref<pf::UIImage>(EconomyLook::AddIcon(tile, "Icon", nullptr, {0, 0}, {side * 0.8f, side * 0.8f}));
  auto* button = tile->AddComponent<pf::Button>();
  button->transition = pf::Selectable::Transition::Scale;
  pf::Ref<ItemDisplayRenderer> ref(renderer);
  // Goes through ItemOnClicked, so an action given later by Init takes effect without touching the
  // button.
  button->onClick.Add([ref] {
    if (ref) ref->ItemOnClicked();
  });
  return tile;
}

void LayOutRow(pf::GameObject* container, float cellSide, float gap, int perRow) {
  std::vector<pf::GameObject*> cells;
  // Gathered before any position is worked out, because the centring depends on the number of
  // living cells.
  for (pf::GameObject* child : container->Children())
    if (Alive(child)) cells.push_back(child);
  int n = static_cast<int>(cells.size());
  // Keeps the divisions below from dividing by zero.
  perRow = std::max(perRow, 1);
  int rows = (n + perRow - 1) / perRow;
  for (int i = 0; i < n; ++i) {
    // Each row is centred by its own length. Five cells, three per row, with side 100 and gap 20,
    // leave two in row 1; they stand at x = -0.5 * 120 = -60 and x = 60.
    int row = i / perRow, inRow = std::min(perRow, n - row * perRow), col = i % perRow;
    float x = (static_cast<float>(col) - (inRow - 1) / 2.f) * (cellSide + gap);
    // The step is 1.3 sides because a reward cell is 1.25 sides tall. In the same example the rows
    // are 130 + 20 = 150 apart, at y = 75 and y = -75.
    float y = ((rows - 1) / 2.f - static_cast<float>(row)) * (cellSide * 1.3f + gap);
    if (auto* rt = cells[i]->GetComponent<pf::RectTransform>()) rt->SetAnchoredPosition({x, y});
  }
}

}  // namespace RewardCells
