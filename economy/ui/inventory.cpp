/*
 * Shows owned items in a grid and lets the player move, inspect and use them. The grid's state
 * lives in two places that must agree: the inventory's records by slot index, and the slotId of
 * the item object lying in that slot. Opening builds the slots first and then fills them from the
 * item manager, because adding an item indexes the slots. A press on an item turns into a tap, a
 * long press or a drag, and a drop updates the records before the object is moved. Consumables
 * instead commit a change to the item manager for a use, then show the count it reports.
 */
#include "economy/ui/inventory.h"

#include <algorithm>

#include "economy/ui/economy_look.h"
#include "foundation/localization.h"
#include "online/firebase_manager.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/render/camera.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "ui/art/art.h"
#include "ui/popups/popup_look.h"
#include "ui/screens/base_screen.h"
#include "ui/screens/top_canvas_handler.h"

using EconomyLook::Tr;

namespace {

void SetText(const pf::Ref<pf::Text>& ref, const std::string& text) {
  if (pf::Text* t = ref.Get()) t->text = text;
}

ItemManager* Manager() { return ItemManager::Instance(); }

pf::SpritePtr ItemSprite(int id) {
  ItemManager* manager = Manager();
  return manager ? manager->GetItemSpriteById(id) : nullptr;
}

// Places the object's pivot at a world point.
void PlaceAt(pf::GameObject* object, pf::Vec2 pivot, pf::Vec3 world) {
  auto* rt = object->GetComponent<pf::RectTransform>();
  if (!rt) return;
  rt->SetPivot(pivot);
  object->transform().SetPosition(world);
}

// The interface takes "hide", so the flag is inverted here. A parent screen that does not
// implement it, or no parent screen, makes the cast null and the call does nothing.
void ShowTopCanvas(Popup& popup, bool show) {
  if (auto* handler = dynamic_cast<ITopCanvasHandler*>(popup.ParentScreen.Get())) handler->HideTopCanvas(!show);
}

}  // namespace

// The edges count as inside: on a screen 1080 wide, a rectangle at x 900 with width 180 fits, and
// one with width 181 does not.
bool IsRectInsideScreen(const pf::RectTransform& rt) {
  pf::Rect r = rt.screenRect();
  const float w = static_cast<float>(pf::Screen::width()), h = static_cast<float>(pf::Screen::height());
  return r.x >= 0 && r.y >= 0 && r.x + r.width <= w && r.y + r.height <= h;
}

// ---- Small widgets ----

void AmountIndicator::Init(int count) {
  rewardCount = count;
  // With the default limit of 9, a count of 9 reads "9" and a count of 10 reads "9+". rewardCount
  // keeps the real number, so DecreaseCount works from it and not from the text.
  SetText(amountText, count > limit ? std::to_string(limit) + "+" : std::to_string(count));
  bool empty = count == 0;
  if (pf::UIImage* bg = bgImage.Get()) bg->color = empty ? insufficientColor : normalColor;
  if (pf::Text* text = amountText.Get()) text->color = empty ? insufficientFontColor : normalFontColor;
}

void RequireItemRenderer::Init(pf::SpritePtr itemSprite, int ownedAmount, int requireAmount) {
  if (pf::UIImage* image = itemImage.Get()) image->SetSprite(std::move(itemSprite));
  SetText(itemNumText, std::to_string(ownedAmount) + "/" + std::to_string(requireAmount));
  // Owning exactly the required amount is enough: 5/5 gets the normal colours, 4/5 the
  // insufficient ones.
  bool short_ = ownedAmount < requireAmount;
  if (pf::UIImage* bg = itemNumTextBgImage.Get()) bg->color = short_ ? insufficientColor : normalColor;
  if (pf::Text* text = itemNumText.Get()) text->color = short_ ? insufficientFontColor : normalFontColor;
}

void Tooltip::Start() { gameObject()->SetActive(false); }

// The item is stored first because RenderItemInfo reads its texts from there. Without an item
// rectangle the tooltip still opens, at the place it already had.
void Tooltip::Activate(const Item& shown, const pf::RectTransform* itemRect) {
  item = shown;
  RenderItemInfo();
  gameObject()->SetActive(true);
  if (!itemRect) return;
  auto corners = itemRect->GetWorldCorners();
  // Only the height follows the item; x stays that of the tooltip itself. corners[0] is a lower
  // corner of the item, corners[1] an upper one.
  pf::Vec3 below{transform().position().x, corners[0].y, 0};
  // A pivot of {0.5, 1} is the middle of the tooltip's top edge, so it hangs from the item's lower
  // edge.
  PlaceAt(gameObject(), {0.5f, 1}, below);
  auto* rt = GetComponent<pf::RectTransform>();
  // If it would leave the screen there, the pivot moves to the bottom edge and the tooltip stands
  // on the item's upper edge instead. This second place is not tested again.
  if (rt && !IsRectInsideScreen(*rt)) PlaceAt(gameObject(), {0.5f, 0}, {below.x, corners[1].y, 0});
}

void Tooltip::RenderItemInfo() {
  SetText(titleText, Tr(item.title));
  // The translation key is the title with "Description" appended, so a title "Apple" looks up
  // "AppleDescription"; the item's own description is passed along with it.
  SetText(descriptionText, Translations::Translate(item.title + "Description", item.description));
}

// One button serves the whole grid, so a new target replaces the action of the previous one. A
// null target shows the button where it already stands.
void ItemJumpButtonController::Init(const pf::RectTransform* targetRT, std::function<void()> onClick) {
  jumpButtonOnClick = std::move(onClick);
  gameObject()->SetActive(true);
  if (!targetRT) return;
  pf::Log::Debug("item jump button init with target rt : " + targetRT->gameObject()->Name());
  auto corners = targetRT->GetWorldCorners();
  // The pivot lies 2% of the button's width outside its left edge, which leaves a small gap
  // between the item's right side and the button. The tops are level.
  PlaceAt(gameObject(), {-0.02f, 1}, corners[2]);
  auto* rt = GetComponent<pf::RectTransform>();
  if (rt && !IsRectInsideScreen(*rt)) {
    pf::Log::Debug("right top doesn't fit in screen, try left top!");
    // The mirror image: a pivot 2% beyond the right edge puts the button to the left of the item
    // with the same gap.
    PlaceAt(gameObject(), {1.02f, 1}, corners[1]);
  }
}

// ---- ItemData ----

void ItemData::Init(Inventory* inventory, bool draggable, std::function<void()> shortClick,
                    std::function<void()> longPress, std::function<void()> longPressEnd, std::function<void()> onClick) {
  // An empty callback is allowed, since the handlers below test each one before calling it.
  inv = pf::Ref<Inventory>(inventory);
  isDraggable = draggable;
  shortClickAction = std::move(shortClick);
  longPressAction = std::move(longPress);
  onLongPressEndAction = std::move(longPressEnd);
  onClickAction = std::move(onClick);
}

// Relies on the amount text lying in the first child, as BuildItem arranges; an inventoryItem
// template must do the same. An object without children is left as it is.
void ItemData::RedrawAmount() {
  if (gameObject()->ChildCount() == 0) return;
  if (auto* text = gameObject()->GetChild(0)->GetComponentInChildren<pf::Text>()) text->text = std::to_string(amount);
}

pf::Routine ItemData::LongPressTimer() {
  // Time is added after each frame's wait. With frames of 0.125 s and the default 0.3 s, the count
  // goes 0.125, 0.25, 0.375 and the action fires in the third frame. The count then stays above
  // longPressTime, which is how OnPointerUp recognises a long press.
  while (timeCount <= longPressTime) {
    co_await pf::NextFrame{};
    timeCount += pf::Time::deltaTime();
  }
  pf::Log::Debug("long press action!");
  if (longPressAction) longPressAction();
  // The finished routine clears its own handle, so OnPointerUp does not stop it again and the next
  // press can start a new timer.
  longPressTimer = nullptr;
}

void ItemData::OnPointerDown(pf::PointerEventData& e) {
  if (onClickAction) onClickAction();
  pf::Vec3 p = transform().position();
  // Remembers where the item was grabbed, so it does not jump to the pointer. With the item at
  // (300, 200) and the pointer at (320, 190) the offset is (-20, 10); moving the pointer to (400,
  // 300) puts the item at (380, 310).
  offset = pf::Vec2{p.x, p.y} - e.position;
  timeCount = 0;
  if (!longPressTimer) longPressTimer = StartCoroutine(LongPressTimer());
}

void ItemData::OnPointerUp(pf::PointerEventData&) {
  if (longPressTimer) StopCoroutine(longPressTimer);
  longPressTimer = nullptr;
  // The release of a drag belongs to OnEndDrag and must not also count as a tap or a long press.
  if (dragging) return;
  // The same comparison as in LongPressTimer, so a release counts as a tap exactly while the timer
  // has not yet run out.
  if (timeCount <= longPressTime) {
    pf::Log::Debug("short click action!");
    if (shortClickAction) shortClickAction();
  } else {
    pf::Log::Debug("long click end action!");
    if (onLongPressEndAction) onLongPressEndAction();
  }
}

void ItemData::OnBeginDrag(pf::PointerEventData& e) {
  if (!isDraggable || item.id < 0) return;
  dragging = true;
  // Stopping the timer keeps the tooltip from opening in the middle of a drag.
  if (longPressTimer) {
    StopCoroutine(longPressTimer);
    longPressTimer = nullptr;
  }
  // Closes the tooltip if the long press had already opened it. This also runs when it had not, so
  // the callback must tolerate that.
  if (onLongPressEndAction) onLongPressEndAction();
  // Above every slot while dragged, and not in the way of the ray that finds the slot under it.
  if (Inventory* inventory = inv.Get())
    if (pf::GameObject* panel = inventory->slotPanel.Get()) gameObject()->SetParent(panel, true);
  if (auto* image = GetComponent<pf::UIImage>()) image->raycastTarget = false;
  // Moves the item at once; dragging must already be set, or OnDrag would return.
  OnDrag(e);
}

void ItemData::OnDrag(pf::PointerEventData& e) {
  if (!dragging) return;
  pf::Vec2 p = e.position + offset;
  transform().SetPosition({p.x, p.y, transform().position().z});
}

void ItemData::OnEndDrag(pf::PointerEventData& e) {
  if (!dragging) return;
  dragging = false;
  for (const auto& hit : pf::EventSystem::RaycastAll(e.position)) {
    // A hit may be an item or a picture inside a slot, so the search climbs the parents until it
    // meets a Slot. The first one found takes the drop, and the goto leaves both loops.
    for (pf::GameObject* o = hit.gameObject.Get(); o; o = o->Parent())
      if (auto* slot = o->GetComponent<Slot>()) {
        slot->OnDrop(*this);
        goto dropped;
      }
  }
dropped:
  // Runs with or without a drop. OnDrop changes slotId at most, and this call moves the object to
  // whichever slot that now names: the new one, or the old one when nothing took it.
  ReturnToSlot();
}

void ItemData::ReturnToSlot() {
  // Undone before the early returns below, so the item can be picked up again even when it has no
  // slot to return to.
  if (auto* image = GetComponent<pf::UIImage>()) image->raycastTarget = true;
  Inventory* inventory = inv.Get();
  if (!inventory || slotId < 0 || slotId >= static_cast<int>(inventory->slots.size())) return;
  pf::GameObject* slot = inventory->slots[slotId].Get();
  if (!slot) return;
  gameObject()->SetParent(slot, false);
  if (auto* rt = GetComponent<pf::RectTransform>()) rt->SetAnchoredPosition({0, 0});
}

// ---- Slot ----

void Slot::OnDrop(ItemData& dropped) {
  // Changes the records and slotIds, and moves only the displaced item. The dragged object is
  // moved by ReturnToSlot when OnEndDrag finishes.
  Inventory* inventory = inv.Get();
  if (!inventory || dropped.slotId == id) return;
  const int from = dropped.slotId;
  // Moving from slot 2 to empty slot 5 clears items[2], writes items[5] and sets slotId to 5. The
  // record is written from the dragged object, so clearing the old place first loses nothing.
  if (inventory->items[id].id == -1) {
    inventory->items[from] = Item{};
    inventory->items[id] = dropped.item;
    dropped.slotId = id;
    return;
  }
  ItemData* other = inventory->ItemInSlot(id);
  // With no object to trade with, nothing has changed yet, and the dragged item goes back to its
  // old slot.
  if (!other) return;
  // In a trade between slots 2 and 5, the item lying in 5 gets slotId 2 and moves there now, since
  // no drag will end for it. Swapping the two records keeps them in line with the slotIds.
  other->slotId = from;
  other->ReturnToSlot();
  dropped.slotId = id;
  std::swap(inventory->items[id], inventory->items[from]);
}

// ---- Inventory ----

void Inventory::Init() {
  // The top canvas stays hidden while the inventory is open; Close shows it again.
  ShowTopCanvas(*this, false);
  if (auto* analytics = FirebaseManager::Instance()) analytics->Log(kOpenEvent, true);
  if (ItemJumpButtonController* jump = itemJumpButtonController.Get()) jump->Back();
  InitItemSlots();
  InitPlayerItems();
}

void Inventory::InitItemSlots() {
  pf::GameObject* panel = slotPanel ? slotPanel.Get() : gameObject();
  // Destroyed immediately, not at a later point, so the old slots are gone before new ones join
  // the same parent.
  for (pf::GameObject* child : panel->Children()) pf::DestroyImmediate(child);
  items.clear();
  slots.clear();
  for (int i = 0; i < slotAmount; ++i) {
    items.push_back(Item{});
    pf::GameObject* slot = inventorySlot ? inventorySlot(panel) : InventoryCells::BuildSlot(panel, 150);
    auto* component = slot->GetComponent<Slot>();
    // A slot template may lack the component, but a drop finds its target by it, so it is added
    // here.
    if (!component) component = slot->AddComponent<Slot>();
    component->SetInventory(this);
    component->id = i;
    if (auto* rt = slot->GetComponent<pf::RectTransform>()) {
      // Rows are rounded up and the grid is centred on the panel. With 24 slots in 6 columns there
      // are (24 + 5) / 6 = 4 rows; slot 8 is row 1, column 2, at x = (2 - 2.5) * 162 = -81 and y =
      // (1.5 - 1) * 162 = 81.
      const int rows = (slotAmount + columns - 1) / columns, row = i / columns, col = i % columns;
      rt->SetAnchoredPosition({(static_cast<float>(col) - (columns - 1) / 2.f) * slotSpacing,
                               ((rows - 1) / 2.f - static_cast<float>(row)) * slotSpacing});
    }
    slots.emplace_back(slot);
  }
}

void Inventory::InitPlayerItems() {
  // Resets the records alone, not the item objects. InitItemSlots must run before this, so that
  // the slots are empty and exist for AddItem to index.
  items.assign(static_cast<size_t>(slotAmount), Item{});
  ItemManager* manager = Manager();
  if (!manager) {
    pf::Log::Error("the inventory finds no item manager");
    return;
  }
  for (const auto& status : manager->GetPlayerItems().itemStatuses) {
    pf::Log::Debug("item : " + std::to_string(status.item.id) + ", amount : " + std::to_string(status.amount));
    // An item whose amount has fallen to zero takes up no slot.
    if (status.amount > 0) AddItem(status.item.id, status.amount);
  }
}

// An item being dragged hangs under slotPanel, so its home slot reports null until the drag ends.
// Objects already marked for destruction are passed over.
ItemData* Inventory::ItemInSlot(int slot) const {
  if (slot < 0 || slot >= static_cast<int>(slots.size()) || !slots[slot]) return nullptr;
  for (pf::GameObject* child : slots[slot]->Children())
    if (!child->IsDestroyPending())
      if (auto* data = child->GetComponent<ItemData>()) return data;
  return nullptr;
}

void Inventory::AddItem(int id, int amount) {
  ItemManager* manager = Manager();
  const Item* known = manager ? manager->GetItemById(id) : nullptr;
  if (!known) {
    pf::Log::Error("no item with id : " + std::to_string(id));
    return;
  }
  AddItem(*known, amount);
}

void Inventory::AddItem(const Item& itemToAdd, int amount) {
  // An id occupies one slot at most: adding 3 of an item that already shows 2 makes its amount 5
  // and uses no new slot.
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].id == itemToAdd.id) {
      if (ItemData* data = ItemInSlot(static_cast<int>(i))) {
        data->amount += amount;
        data->RedrawAmount();
      }
      return;
    }
  auto empty = std::find_if(items.begin(), items.end(), [](const Item& it) { return it.id == -1; });
  if (empty == items.end()) return;  // more items than slots
  int slot = static_cast<int>(empty - items.begin());
  *empty = itemToAdd;
  pf::GameObject* holder = slots[slot].Get();
  pf::GameObject* object = inventoryItem ? inventoryItem(holder) : InventoryCells::BuildItem(holder, 150);
  auto* data = object->GetComponent<ItemData>();
  if (!data) data = object->AddComponent<ItemData>();
  // A virtual call, so a derived inventory can give its items other callbacks. The amount and item
  // are set after it, and the callbacks read them when they run.
  InitItemData(*data);
  data->amount = amount;
  data->item = itemToAdd;
  data->slotId = slot;
  if (auto* image = object->GetComponent<pf::UIImage>()) image->SetSprite(ItemSprite(itemToAdd.id));
  data->RedrawAmount();
  object->SetName("Item: " + itemToAdd.title);
  holder->SetName("Slot: " + itemToAdd.title);
}

void Inventory::InitItemData(ItemData& data) {
  // The callbacks capture references and test them before use instead of keeping bare pointers,
  // since they are stored in the item and run later.
  pf::Ref<Inventory> self(this);
  pf::Ref<ItemData> ref(&data);
  data.Init(
      this, true,
      [self, ref] {
        if (self && ref) self->ShowUsageJumpLinkageButton(*ref);
      },
      [self, ref] {
        if (self && ref && self->tooltip)
          self->tooltip->Activate(ref->item, ref->GetComponent<pf::RectTransform>());
      },
      [self] {
        if (self && self->tooltip) self->tooltip->Deactivate();
      },
      {});
}

void Inventory::ShowUsageJumpLinkageButton(ItemData& data) {
  ItemJumpButtonController* jump = itemJumpButtonController.Get();
  if (!jump) return;
  // The id is copied, so the button's action does not depend on the item object still being there
  // when it is pressed.
  int id = data.item.id;
  jump->Init(data.GetComponent<pf::RectTransform>(), [id] {
    if (ItemManager* manager = Manager()) manager->ItemJumpAction(id);
  });
}

void Inventory::Close() {
  Popup::Close();
  ShowTopCanvas(*this, true);
}

void Inventory::Update() {
  ItemJumpButtonController* jump = itemJumpButtonController.Get();
  // Hides the jump button on a press elsewhere. A tap on another item therefore hides it on the
  // press and shows it beside the new item on the release.
  if (!jump || !jump->gameObject()->activeSelf() || !pf::Input::GetMouseButtonDown(0)) return;
  auto hits = pf::EventSystem::RaycastAll(pf::Input::mousePosition());
  if (hits.empty()) return;
  // The front hit decides, with its parents, so a press on the button's label counts as the
  // button. Hiding it then would take it away before its click is done.
  for (pf::GameObject* o = hits.front().gameObject.Get(); o; o = o->Parent())
    if (o->GetComponent<ItemJumpButtonController>()) return;
  pf::Log::Debug("hide jump button since raycast not hit on button");
  jump->Back();
}

bool Inventory::CheckIfItemIsInInventory(const Item& item) const {
  return std::any_of(items.begin(), items.end(), [&](const Item& it) { return it.id == item.id; });
}

// ---- Consumables ----

void ConsumableItemController::Init(const Item& shown, int owned, std::function<void(int)> action) {
  item = shown;
  amount = owned;
  // An empty action keeps the one set before, so the controller can be refilled without naming it
  // again.
  if (action) useItemAction = std::move(action);
  if (pf::UIImage* image = itemImage.Get()) image->SetSprite(ItemSprite(item.id));
  Redraw();
}

void ConsumableItemController::Redraw() {
  if (AmountIndicator* badge = amountIndicator.Get()) badge->Init(amount);
}

void ConsumableItemController::OnPointerDown(pf::PointerEventData&) { Press(); }
void ConsumableItemController::OnPointerUp(pf::PointerEventData&) { EndPress(); }

void ConsumableItemController::Press() {
  pf::Log::Debug("on pointer down!!!");
  // A second press before the release is ignored, so two hold routines cannot run side by side.
  if (pressed) return;
  pressed = true;
  usedItemCount = 0;
  timeCount = 0;
  timePeriod = initialTimePeriod;
  holdRoutine = StartCoroutine(HoldRoutine());
}

pf::Routine ConsumableItemController::HoldRoutine() {
  pf::Log::Debug("has amount : " + std::to_string(amount));
  // The waits shrink with each round: 0.5 s, 0.45 s, 0.4 s and so on, down to 0.1 s after the
  // eighth. A steady hold thus uses items at about 0.5, 0.95 and 1.35 s, until none is left.
  while (amount > 0) {
    co_await pf::NextFrame{};
    timeCount += pf::Time::deltaTime();
    if (timeCount < timePeriod) continue;
    timeCount = 0;
    UseItem();
    timePeriod = std::max(timePeriod - periodDecrease, minimumTimePeriod);
  }
  holdRoutine = nullptr;
}

void ConsumableItemController::EndPress() {
  // Makes the call harmless without a press, which matters because OnApplicationQuit calls it too.
  if (!pressed) return;
  pf::Log::Debug("on pointer up!!!");
  // A tap is released before the first period has passed, so its single use happens here. After a
  // hold that has used something, the release takes nothing more.
  if (usedItemCount == 0 && amount > 0) UseItem();
  if (holdRoutine) StopCoroutine(holdRoutine);
  holdRoutine = nullptr;
  pressed = false;
}

void ConsumableItemController::UseItem() {
  if (amount <= 0) return;
  if (canUseItem && !canUseItem(item.id)) return;
  ItemManager* manager = Manager();
  if (!manager) {
    pf::Log::Error("item " + std::to_string(item.id) + " not used: no item manager");
    return;
  }
  EconomyChange change = useEffect ? useEffect(item.id) : EconomyChange{};
  // The item taken joins the same change as what it gives, so both are committed together or not
  // at all.
  change.itemAdds.emplace_back(item.id, -1);
  if (!manager->Commit(change)) {
    // The file holds fewer than shown (changed elsewhere): show what is there.
    UpateAmount(manager->GetItemAmount(item.id));
    return;
  }
  pf::Log::Debug("use item");
  ++usedItemCount;
  // Read back from the manager instead of counted down, so a change made elsewhere shows up as
  // well.
  amount = manager->GetItemAmount(item.id);
  Redraw();
  // Told last, when the amount and the badge are already up to date.
  if (useItemAction) useItemAction(item.id);
}

void ConsumableItemController::DecreaseItem() {
  // The use already took it from the file; the badge follows the file.
  if (ItemManager* manager = Manager()) amount = manager->GetItemAmount(item.id);
  Redraw();
}

void ConsumableItemController::UpateAmount(int owned) {
  amount = owned;
  Redraw();
}

void ConsumableInventory::Init(std::function<void(int)> consumeItemAction) {
  consumableItemControllers.clear();
  ItemManager* manager = Manager();
  if (!manager) return;
  // Extra ids or extra child slots are left out: 3 slots and 5 ids give 3 controllers at most.
  const int n = std::min(gameObject()->ChildCount(), static_cast<int>(consumableItemIds.size()));
  for (int i = 0; i < n; ++i) {
    auto status = manager->GetItemStatus(consumableItemIds[i]);
    // An id without a status is skipped and adds no controller, so positions in the controller
    // list can differ from the child slots.
    if (!status) continue;
    pf::GameObject* slot = gameObject()->GetChild(i);
    pf::GameObject* object = itemControllerTemplate ? itemControllerTemplate(slot) : InventoryCells::BuildConsumable(slot, 150);
    auto* controller = object->GetComponent<ConsumableItemController>();
    if (!controller) continue;
    controller->Init(status->item, status->amount, consumeItemAction);
    consumableItemControllers.emplace_back(controller);
  }
  initialised = true;
}

pf::GameObject* ConsumableInventory::GetSlotObj(int slotIdx) const {
  // The index counts the controllers that were made, not the children of this object.
  if (slotIdx < 0 || slotIdx >= static_cast<int>(consumableItemControllers.size())) return nullptr;
  ConsumableItemController* c = consumableItemControllers[slotIdx].Get();
  return c ? c->gameObject() : nullptr;
}

void ConsumableInventory::DecreaseItem(int itemId) {
  for (const auto& ref : consumableItemControllers)
    if (ref && ref->GetItemId() == itemId) ref->DecreaseItem();
}

void ConsumableInventory::UpdateItemAmounts() {
  if (!initialised) return;
  ItemManager* manager = Manager();
  if (!manager) return;
  for (const auto& ref : consumableItemControllers)
    if (ref) ref->UpateAmount(manager->GetItemAmount(ref->GetItemId()));
}

void ConstraintInventory::Init(const std::vector<RewardPtr>& constraints) {
  pf::GameObject* parent = constraintDisplayT ? constraintDisplayT.Get() : gameObject();
  const int n = std::min(parent->ChildCount(), static_cast<int>(constraints.size()));
  for (int i = 0; i < n; ++i) {
    pf::GameObject* slot = parent->GetChild(i);
    // Clears the earlier cell, so the list can be filled again without stacking cells in a slot.
    for (pf::GameObject* child : slot->Children()) pf::DestroyImmediate(child);
    pf::GameObject* cell = requireItemTemplate ? requireItemTemplate(slot) : InventoryCells::BuildRequirement(slot, 150);
    if (auto* renderer = cell->GetComponent<RequireItemRenderer>())
      renderer->Init(constraints[i]->GetSprite(), constraints[i]->GetOwnedAmount(), constraints[i]->amount);
  }
}

// ---- Cells ----

namespace InventoryCells {

pf::GameObject* BuildSlot(pf::GameObject* parent, float side) {
  pf::GameObject* slot = EconomyLook::Place(parent, "Slot", {0, 0}, {side, side});
  PopupLook::AddSlicedArt(slot, PopupLook::kPanelArt, pf::Color{0.86f, 0.78f, 0.66f, 1});
  slot->AddComponent<Slot>();
  return slot;
}

pf::GameObject* BuildItem(pf::GameObject* parent, float side) {
  pf::GameObject* item = EconomyLook::Place(parent, "Item", {0, 0}, {side * 0.86f, side * 0.86f});
  auto* image = item->AddComponent<pf::UIImage>();
  image->preserveAspect = true;
  // The amount on a dark badge, bottom right; the first child.
  pf::GameObject* badge = EconomyLook::Place(item, "Amount", {side * 0.26f, -side * 0.3f}, {side * 0.4f, side * 0.26f});
  auto* back = badge->AddComponent<pf::UIImage>();
  back->SetSprite(Art::Sprite("UI/Circle"));
  back->color = pf::Color{0.2f, 0.14f, 0.1f, 0.8f};
  // The badge lets the pointer ray through, so a press on it reaches the item underneath.
  back->raycastTarget = false;
  PopupLook::AddText(badge, "Number", "", {0, 0}, {side * 0.4f, side * 0.3f}, side * 0.2f, pf::Color::White(),
                     pf::TextAnchor::MiddleCenter, true);
  item->AddComponent<ItemData>();
  return item;
}

pf::GameObject* BuildConsumable(pf::GameObject* parent, float side) {
  pf::GameObject* o = EconomyLook::Place(parent, "Consumable", {0, 0}, {side, side});
  auto* image = o->AddComponent<pf::UIImage>();
  image->preserveAspect = true;
  auto* controller = o->AddComponent<ConsumableItemController>();
  // Init and Redraw reach the picture and badge through these references and skip unset ones, so a
  // template must wire them as this builder does.
  controller->itemImage = pf::Ref<pf::UIImage>(image);
  pf::GameObject* badge = EconomyLook::Place(o, "Badge", {side * 0.34f, -side * 0.34f}, {side * 0.4f, side * 0.3f});
  auto* indicator = badge->AddComponent<AmountIndicator>();
  indicator->bgImage = pf::Ref<pf::UIImage>(PopupLook::AddSlicedArt(badge, PopupLook::kPanelArt));
  indicator->amountText = pf::Ref<pf::Text>(PopupLook::AddText(badge, "Amount", "", {0, 0}, {side * 0.4f, side * 0.3f},
                                                               side * 0.2f, pf::Color::White(),
                                                               pf::TextAnchor::MiddleCenter, true));
  controller->amountIndicator = pf::Ref<AmountIndicator>(indicator);
  return o;
}

pf::GameObject* BuildRequirement(pf::GameObject* parent, float side) {
  pf::GameObject* o = EconomyLook::Place(parent, "Requirement", {0, 0}, {side, side});
  auto* renderer = o->AddComponent<RequireItemRenderer>();
  renderer->itemImage = pf::Ref<pf::UIImage>(EconomyLook::AddIcon(o, "Icon", nullptr, {0, side * 0.1f}, {side * 0.7f, side * 0.7f}));
  pf::GameObject* bg = EconomyLook::Place(o, "NumberBg", {0, -side * 0.36f}, {side * 0.8f, side * 0.28f});
  renderer->itemNumTextBgImage = pf::Ref<pf::UIImage>(PopupLook::AddSlicedArt(bg, PopupLook::kPanelArt));
  renderer->itemNumText = pf::Ref<pf::Text>(PopupLook::AddText(bg, "Number", "", {0, 0}, {side * 0.8f, side * 0.28f},
                                                               side * 0.2f, pf::Color::White(),
                                                               pf::TextAnchor::MiddleCenter, true));
  return o;
}

}  // namespace InventoryCells
