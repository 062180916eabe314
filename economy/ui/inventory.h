#pragma once
// Item grids: the inventory popup (every owned item in a grid of slots, dragged between slots, a
// tooltip on a long press, a jump button on a tap), the consumable row of the feeding views (one
// item per tap, faster and faster while held) and the materials list of an upgrade.
#include <functional>
#include <string>
#include <vector>

#include "economy/item_manager.h"
#include "economy/reward.h"
#include "platform/core/object.h"
#include "platform/core/resources.h"
#include "platform/core/routine.h"
#include "platform/ui/event_system.h"
#include "ui/screens/popup.h"

namespace pf {
class Text;
class UIImage;
class RectTransform;
}  // namespace pf
class Inventory;

// Whether all four corners of the rectangle lie on the screen.
bool IsRectInsideScreen(const pf::RectTransform& rt);

class AmountIndicator : public pf::Component {
 public:
  pf::Ref<pf::UIImage> bgImage;
  pf::Color normalColor{1, 1, 1, 1}, insufficientColor{0.85f, 0.2f, 0.2f, 1};
  pf::Ref<pf::Text> amountText;
  pf::Color normalFontColor{0.25f, 0.18f, 0.1f, 1}, insufficientFontColor{1, 1, 1, 1};
  int limit = 9;
  int rewardCount = 0;

  void Init(int count);
  void DecreaseCount() { Init(rewardCount - 1); }
};

class RequireItemRenderer : public pf::Component {
 public:
  pf::Ref<pf::UIImage> itemImage;
  pf::Ref<pf::Text> itemNumText;
  pf::Ref<pf::UIImage> itemNumTextBgImage;
  pf::Color normalColor{1, 1, 1, 1}, insufficientColor{0.85f, 0.2f, 0.2f, 1};
  pf::Color normalFontColor{0.25f, 0.18f, 0.1f, 1}, insufficientFontColor{1, 1, 1, 1};

  // owned + "/" + required, in the insufficient colours while owned < required.
  void Init(pf::SpritePtr itemSprite, int ownedAmount, int requireAmount);
};

class Tooltip : public pf::Component {
 public:
  pf::Ref<pf::Text> titleText;
  pf::Ref<pf::Text> descriptionText;
  Item item;

  void Start() override;
  void Activate(const Item& shown, const pf::RectTransform* itemRect);
  void RenderItemInfo();
  void Deactivate() { gameObject()->SetActive(false); }
};

class ItemJumpButtonController : public pf::Component {
 public:
  std::function<void()> jumpButtonOnClick;
  // Beside the target's upper-right corner, or its upper-left one when that leaves the screen.
  void Init(const pf::RectTransform* targetRT, std::function<void()> onClick);
  void JumpButtonOnClick() {
    if (jumpButtonOnClick) jumpButtonOnClick();
  }
  void Back() { gameObject()->SetActive(false); }
};

// An item object in an inventory slot: tap, long press and drag.
class ItemData : public pf::Component,
                 public pf::IPointerDownHandler,
                 public pf::IPointerUpHandler,
                 public pf::IBeginDragHandler,
                 public pf::IDragHandler,
                 public pf::IEndDragHandler {
 public:
  Item item;
  int amount = 0;
  int slotId = 0;
  bool isDraggable = true;
  pf::Ref<Inventory> inv;
  pf::Vec2 offset;
  float longPressTime = 0.3f;
  float timeCount = 0;
  std::function<void()> shortClickAction, longPressAction, onLongPressEndAction, onClickAction;

  void Init(Inventory* inventory, bool draggable, std::function<void()> shortClick, std::function<void()> longPress,
            std::function<void()> longPressEnd, std::function<void()> onClick);
  void RedrawAmount();
  void OnPointerDown(pf::PointerEventData& e) override;
  void OnPointerUp(pf::PointerEventData& e) override;
  void OnBeginDrag(pf::PointerEventData& e) override;
  void OnDrag(pf::PointerEventData& e) override;
  void OnEndDrag(pf::PointerEventData& e) override;
  // Back into slot slotId at its centre.
  void ReturnToSlot();

 private:
  pf::Routine LongPressTimer();
  pf::RoutineHandle longPressTimer;
  bool dragging = false;
};

class Slot : public pf::Component {
 public:
  int id = 0;
  pf::Ref<Inventory> inv;
  void SetInventory(Inventory* inventory) { inv = pf::Ref<Inventory>(inventory); }
  // A dragged item dropped here: moves into an empty slot, trades places with another item.
  void OnDrop(ItemData& dropped);
};

class Inventory : public Popup {
 public:
  static constexpr const char* kOpenEvent = "open_inventory_view";

  int slotAmount = 24;
  int columns = 6;           // slots per row
  float slotSpacing = 162;   // canvas units between slot centres
  pf::Ref<Tooltip> tooltip;
  pf::Ref<pf::GameObject> slotPanel;  // the slots' container
  pf::TemplateBuilder inventorySlot;  // a slot
  pf::TemplateBuilder inventoryItem;  // an item object (first child: the amount text)
  std::vector<Item> items;            // one per slot; id -1 when empty
  std::vector<pf::Ref<pf::GameObject>> slots;
  pf::Ref<ItemJumpButtonController> itemJumpButtonController;

  void Init();
  void InitItemSlots();
  void InitPlayerItems();
  void AddItem(const Item& itemToAdd, int amount);
  void AddItem(int id, int amount);
  virtual void InitItemData(ItemData& data);
  void ShowUsageJumpLinkageButton(ItemData& data);
  void Close() override;
  void Update() override;
  bool CheckIfItemIsInInventory(const Item& item) const;
  // The item object in slot i, or null.
  ItemData* ItemInSlot(int slot) const;
};

// One consumable item: a tap uses one, a hold uses them faster and faster. Each use is taken from
// the items file at once (with what it gives, when useEffect says), so a crash in the middle of a
// hold loses nothing and a change made meanwhile is kept.
class ConsumableItemController : public pf::Component, public pf::IPointerDownHandler, public pf::IPointerUpHandler {
 public:
  Item item;
  int amount = 0;
  pf::Ref<AmountIndicator> amountIndicator;
  pf::Ref<pf::UIImage> itemImage;
  float timeCount = 0, timePeriod = 0.5f;
  float initialTimePeriod = 0.5f, periodDecrease = 0.05f, minimumTimePeriod = 0.1f;
  int usedItemCount = 0;
  std::function<void(int)> useItemAction;
  // What one use of the item gives, saved together with the item taken (e.g. experience).
  std::function<EconomyChange(int)> useEffect;
  // Whether the item may be used now; a refused use takes nothing (e.g. a character at its maximum).
  std::function<bool(int)> canUseItem;

  void Init(const Item& shown, int owned, std::function<void(int)> action = {});
  void OnPointerDown(pf::PointerEventData& e) override;
  void OnPointerUp(pf::PointerEventData& e) override;
  void OnApplicationQuit() override { EndPress(); }
  // Press and release from code.
  void Press();
  void EndPress();
  // Takes one item (and its effect) and tells useItemAction; nothing when none is left.
  void UseItem();
  void DecreaseItem();
  void UpateAmount(int owned);
  int GetItemId() const { return item.id; }
  bool IsPressed() const { return pressed; }

 private:
  pf::Routine HoldRoutine();
  void Redraw();
  pf::RoutineHandle holdRoutine;
  bool pressed = false;
};

class ConsumableInventory : public pf::Component {
 public:
  std::vector<int> consumableItemIds;
  pf::TemplateBuilder itemControllerTemplate;
  std::vector<pf::Ref<ConsumableItemController>> consumableItemControllers;

  // One controller per child slot and id, for the common part of both lists.
  void Init(std::function<void(int)> consumeItemAction);
  pf::GameObject* GetSlotObj(int slotIdx) const;
  void DecreaseItem(int itemId);
  void UpdateItemAmounts();
  const std::vector<int>& GetConsumableItemIds() const { return consumableItemIds; }

 private:
  bool initialised = false;
};

class ConstraintInventory : public pf::Component {
 public:
  pf::TemplateBuilder requireItemTemplate;
  pf::Ref<pf::GameObject> constraintDisplayT;  // the slots' parent (this object when unset)
  void Init(const std::vector<RewardPtr>& constraints);
};

namespace InventoryCells {
pf::GameObject* BuildSlot(pf::GameObject* parent, float side);
pf::GameObject* BuildItem(pf::GameObject* parent, float side);
pf::GameObject* BuildConsumable(pf::GameObject* parent, float side);
pf::GameObject* BuildRequirement(pf::GameObject* parent, float side);
}  // namespace InventoryCells
