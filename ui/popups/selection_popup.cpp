/*
 * Runs two popups: one selects a cell out of several, the other an amount on a slider. In the
 * first, the Init overloads end in the one that takes a list of cells; it listens to each cell and
 * sends taps through OnSelected, and Close reports the last index. In the second, the slider holds
 * the amount: the plus button moves only the slider, whose change handler refreshes texts and
 * button, and the purchase reads the slider again.
 */
#include "ui/popups/selection_popup.h"

#include <cmath>

#include "foundation/localization.h"
#include "platform/core/log.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "ui/widgets/animated_button.h"

namespace {
// Returns the first component that implements the interface, in component order, or null when
// there is none.
ISelectable* FindSelectable(pf::GameObject* object) {
  for (auto& component : object->Components())
    if (auto* cell = dynamic_cast<ISelectable*>(component.get())) return cell;
  return nullptr;
}
}  // namespace

void SelectionPopup::Init(pf::TemplateBuilder prefab, int selectableNum, int initialSelectedIdx,
                          CellCreated onSelectableCreated, IndexCallback onChanged, IndexCallback onEnd) {
  selectablePrefab = std::move(prefab);
  Init(selectableNum, initialSelectedIdx, std::move(onSelectableCreated), std::move(onChanged), std::move(onEnd));
}

void SelectionPopup::Init(int selectableNum, int initialSelectedIdx, CellCreated onSelectableCreated,
                          IndexCallback onChanged, IndexCallback onEnd) {
  std::vector<ISelectable*> cells;
  pf::GameObject* holder = selectablesHolderT ? selectablesHolderT.Get() : gameObject();
  // Without a prefab the loop is skipped and the popup ends up with no cells.
  for (int i = 0; i < selectableNum && selectablePrefab; ++i) {
    pf::GameObject* object = selectablePrefab(holder);
    if (!object) continue;
    object->transform().SetLocalPosition({});
    object->transform().SetLocalRotation(0);
    ISelectable* cell = FindSelectable(object);
    if (!cell) continue;
    // The index counts the cells kept, not the loop's turns, so it matches the later selection
    // index: if the second of three objects has no selectable, the third is reported as 1.
    if (onSelectableCreated) onSelectableCreated(static_cast<int>(cells.size()), object);
    cells.push_back(cell);
  }
  Init(std::move(cells), initialSelectedIdx, std::move(onChanged), std::move(onEnd));
}

void SelectionPopup::Init(std::vector<ISelectable*> cells, int initialSelectedIdx, IndexCallback onChanged,
                          IndexCallback onEnd) {
  selectables = std::move(cells);
  onSelectionIdxChanged = std::move(onChanged);
  onEndSelection = std::move(onEnd);
  currentSelectedIdx = -1;
  pf::Ref<SelectionPopup> self(this);
  for (int i = 0; i < static_cast<int>(selectables.size()); ++i) {
    ISelectable* cell = selectables[i];
    // The listener lives in the cell and may outlast the popup, so it checks the popup's reference
    // before it touches the cell.
    cell->AddSelectedListener([self, cell, i] {
      if (self && cell->IsSelectable()) self->OnSelected(i);
    });
  }
  // No cells: nothing can be selected, whatever the initial index.
  if (initialSelectedIdx < 0 || selectables.empty()) return;
  // An index past the end falls back to the first cell: with three cells 2 stays 2, but 5 becomes
  // 0.
  int index = initialSelectedIdx < static_cast<int>(selectables.size()) ? initialSelectedIdx : 0;
  // Marks the cell directly, because the popup's OnSelected would report the initial choice as a
  // change.
  selectables[index]->OnSelected();
  currentSelectedIdx = index;
}

void SelectionPopup::OnSelected(int selectedIdx) {
  // Tapping the selected cell again neither deselects it nor reports a change.
  if (selectedIdx == currentSelectedIdx) return;
  if (selectedIdx < 0 || selectedIdx >= static_cast<int>(selectables.size())) return;
  if (currentSelectedIdx >= 0) selectables[currentSelectedIdx]->OnDeselected();
  selectables[selectedIdx]->OnSelected();
  // Stored before the callback runs, so a callback that closes the popup gets the new index
  // reported at the end.
  currentSelectedIdx = selectedIdx;
  if (onSelectionIdxChanged) onSelectionIdxChanged(selectedIdx);
}

void SelectionPopup::Close() {
  if (IsClosing()) return;
  // The close may destroy this popup at once.
  IndexCallback report = onEndSelection;
  int index = currentSelectedIdx;
  Popup::Close();
  // Reports -1 when no cell was ever selected.
  if (report) report(index);
}

void NumberSelectionPopup::Init(pf::SpritePtr itemSprite, int entityType, int itemId, int price,
                                std::function<void(int)> callback, int limit) {
  purchaseCallback = std::move(callback);
  HookControls();
  if (auto* image = itemImage.Get()) image->SetSprite(std::move(itemSprite));

  ItemTexts texts = PopupLinks::Get().itemLookup(itemId);
  if (auto* label = itemTitleText.Get()) label->text = Translations::Translate(texts.title);
  // The token is the title with "Description" added: a title "Hammer" looks up "HammerDescription"
  // and falls back to the item's own description.
  if (auto* label = itemDescriptionText.Get())
    label->text = Translations::Translate(texts.title + "Description", texts.description);

  if (auto* image = entityImage.Get()) image->SetSprite(PopupLinks::Get().entitySprite(entityType));
  productPrice = price;
  if (auto* label = entityAmountText.Get()) label->text = std::to_string(price);

  // A limit below 0 counts as 0: nothing can be bought.
  int top = limit > 0 ? limit : 0;
  if (auto* mask = buttonMaskObj.Get()) mask->SetActive(top == 0);
  // A limit of 5 gives a slider from 1 to 5 that starts at 1; a limit of 0 pins it to 0 under the
  // mask.
  int start = top == 0 ? 0 : 1;
  if (auto* s = slider.Get()) {
    s->SetMaxValue(static_cast<float>(top));
    s->SetMinValue(static_cast<float>(start));
    // Set without notifying, so the change handler does not run for it; the amount text and the
    // plus button are brought up to date by hand afterwards.
    s->SetValueWithoutNotify(static_cast<float>(start));
  }
  if (auto* label = itemAmountText.Get()) label->text = std::to_string(start);
  UpdatePlusButton();
}

void NumberSelectionPopup::HookControls() {
  // Init may run again on the same popup; a second set of handlers would make one press of plus
  // add 2. The slider and the button must be assigned before the first Init, since later calls
  // hook up nothing.
  if (hooked_) return;
  hooked_ = true;
  pf::Ref<NumberSelectionPopup> self(this);
  if (auto* s = slider.Get()) s->onValueChanged += [self](float) {
    if (self) self->OnAmountSliderValueChange();
  };
  if (auto* button = plusButton.Get()) button->onClick += [self] {
    if (self) self->PlusButtonOnClick();
  };
}

int NumberSelectionPopup::SliderAmount() const {
  // Rounds to the nearest whole number, as a plain cast would turn 2.9999 into 2. Without a slider
  // the amount is 0.
  return slider ? static_cast<int>(std::lround(slider->value())) : 0;
}

void NumberSelectionPopup::OnAmountSliderValueChange() {
  int n = SliderAmount();
  pf::Log::Info("slider value is now set to be " + std::to_string(n));
  if (auto* label = itemAmountText.Get()) label->text = std::to_string(n);
  // Shows the total, not the unit price: 3 pieces at 30 read 90.
  if (auto* label = entityAmountText.Get()) label->text = std::to_string(productPrice * n);
  UpdatePlusButton();
}

void NumberSelectionPopup::PlusButtonOnClick() {
  pf::Log::Info("plus button onclick");
  if (!slider) return;
  pf::Log::Warning("plus button onclicked, value : " + std::to_string(slider->value()));
  // Goes through the notifying setter, so the handler updates the texts and the total.
  slider->SetValue(slider->value() + 1);
  pf::Log::Warning("after plus button onclicked, value : " + std::to_string(slider->value()));
}

void NumberSelectionPopup::PurchaseButtonOnClicked() {
  int n = SliderAmount();
  pf::Log::Info("int val of slider : " + std::to_string(n));
  // The popup stays open here; closing is left to others.
  if (purchaseCallback) purchaseCallback(n);
}

void NumberSelectionPopup::UpdatePlusButton() {
  // At a limit of 1 the slider starts at its maximum, so plus is off from the beginning; it is
  // also off without a slider.
  bool below = slider && slider->value() < slider->maxValue();
  if (auto* button = plusButton.Get()) {
    button->Interactable = below;
    if (auto* image = button->GetComponent<pf::UIImage>())
      image->SetSprite(below ? activatedPlusButtonSprite : inactivatedPlusButtonSprite);
  }
}
