#pragma once
// Popups that let the player pick: one cell out of a row or grid (avatars, titles), and a
// quantity of one shop item with a slider and a plus button.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/resources.h"
#include "platform/render/sprite.h"
#include "ui/popups/popup_links.h"
#include "ui/screens/popup.h"

namespace pf {
class Slider;
class Text;
class UIImage;
}  // namespace pf
namespace PellmoraKit {
class AnimatedButton;
}

// A cell of a SelectionPopup. The cell calls the tap listener when it is tapped.
class ISelectable {
 public:
  virtual ~ISelectable() = default;
  virtual bool IsSelectable() = 0;
  virtual void OnSelected() = 0;
  virtual void OnDeselected() = 0;
  virtual void AddSelectedListener(std::function<void()> action) = 0;
};

class SelectionPopup : public Popup {
 public:
  using CellCreated = std::function<void(int index, pf::GameObject* cell)>;
  using IndexCallback = std::function<void(int index)>;

  pf::Ref<pf::GameObject> selectablesHolderT;
  pf::TemplateBuilder selectablePrefab;
  int currentSelectedIdx = -1;
  std::vector<ISelectable*> selectables;
  IndexCallback onSelectionIdxChanged;
  IndexCallback onEndSelection;

  void Init(pf::TemplateBuilder prefab, int selectableNum, int initialSelectedIdx, CellCreated onSelectableCreated,
            IndexCallback onSelectionIdxChanged, IndexCallback onEndSelection);
  // Builds selectableNum cells of selectablePrefab under the holder; objects without an
  // ISelectable are skipped.
  void Init(int selectableNum, int initialSelectedIdx, CellCreated onSelectableCreated,
            IndexCallback onSelectionIdxChanged, IndexCallback onEndSelection);
  void Init(std::vector<ISelectable*> cells, int initialSelectedIdx, IndexCallback onSelectionIdxChanged,
            IndexCallback onEndSelection);
  // Moves the selection to cell i and reports it; an index without a cell is ignored.
  void OnSelected(int selectedIdx);
  // Closes, then reports the final index (-1 when nothing was selected).
  void Close() override;
};

class NumberSelectionPopup : public Popup {
 public:
  // Shop item data the popup shows, supplied by the economy through PopupLinks.
  using ItemTexts = PopupItemTexts;

  pf::Ref<pf::UIImage> itemImage;
  pf::Ref<pf::Text> itemTitleText, itemDescriptionText;
  pf::Ref<pf::Text> itemAmountText;
  pf::Ref<pf::Slider> slider;
  pf::Ref<PellmoraKit::AnimatedButton> plusButton;
  pf::SpritePtr activatedPlusButtonSprite, inactivatedPlusButtonSprite;
  pf::Ref<pf::UIImage> entityImage;
  pf::Ref<pf::Text> entityAmountText;
  pf::Ref<pf::GameObject> buttonMaskObj;
  pf::Ref<pf::GameObject> purchaseButtonObj;
  std::function<void(int)> purchaseCallback;
  int productPrice = 0;

  void Init(pf::SpritePtr itemSprite, int entityType, int itemId, int price, std::function<void(int)> callback,
            int limit);
  // Any product record with entityType, itemId and price.
  template <class Product>
  void Init(pf::SpritePtr itemSprite, const Product& product, std::function<void(int)> callback, int limit) {
    Init(std::move(itemSprite), static_cast<int>(product.entityType), product.itemId, product.price,
         std::move(callback), limit);
  }

  void OnAmountSliderValueChange();
  void PlusButtonOnClick();
  void PurchaseButtonOnClicked();
  void UpdatePlusButton();

 private:
  int SliderAmount() const;
  // Connects the slider and the plus button to their handlers, once.
  void HookControls();
  bool hooked_ = false;
};
