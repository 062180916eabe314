/*
 * Drives a strip of pages that slides sideways under a window, and several small stateful buttons.
 * Arrows, dots and drags all end in SlideWindowPanel::SelectPanel, which records the index and
 * brings dots and arrows in line; MoveToPanel adds the slide of the holder. While a finger drags,
 * the holder follows it directly and the selection changes without a slide, until the release
 * settles on a page. The other buttons keep their state in an index, a saved flag or the sprite on
 * show.
 */
#include "ui/screens/page_widgets.h"

#include <algorithm>
#include <cmath>

#include "foundation/values.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "ui/animation/animation_manager.h"

namespace {
constexpr pf::Color kGray{0.5f, 0.5f, 0.5f, 1};
}

namespace Orvik::UI {

// ---- SelectableButton ----

void SelectableButton::SetSelected(bool selected) {
  if (image) image->color = selected ? pf::Color::White() : kGray;
}

void SelectableButton::OnPointerDown(pf::PointerEventData&) { onClick.Invoke(); }

// ---- PanelIndicationRenderer ----

void PanelIndicationRenderer::Init(SlideWindowPanel* slideWindowPanel, int panelNum, int initialSelectedPanelIdx) {
  parentPanel = slideWindowPanel;
  // Forget the old selection before the dots are rebuilt, or SelectPanel would use a stale index
  // to dim one of the new dots.
  currentSelectedIdx = -1;
  for (auto& old : selectableButtons)
    if (old) pf::Destroy(old->gameObject());
  selectableButtons.clear();
  for (int i = 0; i < panelNum; ++i) {
    pf::GameObject* dot = panelIndicationButtonPrefab ? panelIndicationButtonPrefab(gameObject()) : nullptr;
    auto* button = dot ? dot->GetComponent<SelectableButton>() : nullptr;
    if (!button) {
      pf::Log::Error("a page dot needs a SelectableButton");
      if (dot) pf::Destroy(dot);
      continue;
    }
    pf::Ref<SlideWindowPanel> parent(slideWindowPanel);
    button->onClick.Add([parent, i] {
      if (parent) parent->MoveToPanel(i);
    });
    // Each dot starts grey; the SelectPanel call after the loop lights the chosen one.
    button->SetSelected(false);
    selectableButtons.emplace_back(button);
  }
  SelectPanel(initialSelectedPanelIdx);
}

void PanelIndicationRenderer::SelectPanel(int panelIdx) {
  const int count = static_cast<int>(selectableButtons.size());
  if (panelIdx < 0 || panelIdx >= count) {
    pf::Log::Error("Try to select panel " + std::to_string(panelIdx) +
                   ", which is out of range of number of selectableButtons " + std::to_string(count));
    return;
  }
  if (currentSelectedIdx >= 0 && currentSelectedIdx < count)
    if (auto* old = selectableButtons[static_cast<size_t>(currentSelectedIdx)].Get()) old->SetSelected(false);
  if (auto* next = selectableButtons[static_cast<size_t>(panelIdx)].Get()) next->SetSelected(true);
  currentSelectedIdx = panelIdx;
}

// ---- SlideWindowPanel ----

void SlideWindowPanel::Init(std::vector<pf::GameObject*> pagePanels, float /*width*/, int initialPanelIndex) {
  panels.clear();
  for (pf::GameObject* p : pagePanels) panels.emplace_back(p);
  // The dots start at 0 and the MoveToPanel below moves them on to the initial page, so the panels
  // must already be stored here for their count.
  if (panelIndicationRenderer) panelIndicationRenderer->Init(this, static_cast<int>(panels.size()), 0);
  currentPanelIndex = initialPanelIndex;
  MoveToPanel(initialPanelIndex);
  UpdateMovePanelButtons();
}

pf::Vec3 SlideWindowPanel::GetPanelPosition(int panelIdx) const {
  // The holder moves left by whole pages plus half a page: with panelWidth 1080, page 0 is at -540
  // and page 2 at -2700.
  return {-(static_cast<float>(panelIdx) + 0.5f) * panelWidth, 0, 0};
}

void SlideWindowPanel::SelectPanel(int panelIdx) {
  currentPanelIndex = panelIdx;
  if (panelIndicationRenderer) panelIndicationRenderer->SelectPanel(panelIdx);
  UpdateMovePanelButtons();
}

void SlideWindowPanel::MoveToPanel(int panelIdx, std::function<void()> callback) {
  // The index, dots and arrows change at once, before the slide ends, so a further tap counts from
  // the new page.
  SelectPanel(panelIdx);
  // Two slides at once would both write the holder's position.
  if (movePanelCoroutine) StopCoroutine(movePanelCoroutine);
  if (!panelsHolderT) {
    if (callback) callback();
    return;
  }
  movePanelCoroutine = StartCoroutine(AnimationManager::ILocalMoveTo(
      panelsHolderT, panelsHolderT->localPosition(), GetPanelPosition(panelIdx), kMoveSeconds, std::move(callback)));
}

void SlideWindowPanel::UpdateMovePanelButtons() {
  const int count = static_cast<int>(panels.size());
  // Each arrow disappears at its end of the row: with 3 pages, next is hidden at index 2 and
  // previous at index 0.
  if (nextButtonObj) nextButtonObj->SetActive(currentPanelIndex + 1 != count);
  if (prevButtonObj) prevButtonObj->SetActive(currentPanelIndex != 0);
}

void SlideWindowPanel::MoveNext() {
  MoveToPanel(currentPanelIndex + 1);
  UpdateMovePanelButtons();
}

void SlideWindowPanel::MovePrev() {
  MoveToPanel(currentPanelIndex - 1);
  UpdateMovePanelButtons();
}

void SlideWindowPanel::OnBeginDrag(pf::PointerEventData& e) {
  startDragPanelIndex = currentPanelIndex;
  startDragPosition = e.position;
  if (panelsHolderT) startPanelsHolderPosition = {panelsHolderT->localPosition().x, panelsHolderT->localPosition().y};
}

int SlideWindowPanel::DragTo(const pf::PointerEventData& e, float& dx) {
  const int n = static_cast<int>(panels.size());
  // The holder's x runs from first down to last: 3 pages of 1080 give -540 and -2700. With no
  // pages last would be 540, above first, so std::min below keeps the clamp bounds in order.
  const float first = -0.5f * panelWidth, last = (0.5f - static_cast<float>(n)) * panelWidth;
  dx = e.position.x - startDragPosition.x;
  const float x = std::clamp(startPanelsHolderPosition.x + dx, std::min(last, first), first);
  if (panelsHolderT) panelsHolderT->SetLocalPosition({x, startPanelsHolderPosition.y, 0});
  // A holder dragged from -540 by -700 stands at -1240, and 700 / 1080 = 0.65 rounds to page 1; a
  // drag of -400 gives 0.37 and stays on page 0.
  return panelWidth != 0 ? static_cast<int>(std::nearbyint((first - x) / panelWidth)) : 0;
}

void SlideWindowPanel::OnDrag(pf::PointerEventData& e) {
  float dx = 0;
  const int k = DragTo(e, dx);
  // Only the selection follows the finger here; a slide would compete with the drag for the
  // holder's position.
  if (k != currentPanelIndex) SelectPanel(k);
}

void SlideWindowPanel::OnEndDrag(pf::PointerEventData& e) {
  float dx = 0;
  const int k = DragTo(e, dx);
  MoveToPanel(k);
  // Only a drag that ends on its starting page is tested for a swipe, so a long drag does not turn
  // an extra page. On a screen 1000 wide, the default threshold of 0.2 asks for 200: dx -250 turns
  // to the next page, dx 250 to the previous one.
  if (k == startDragPanelIndex && std::fabs(dx) >= swipeThreshold * static_cast<float>(pf::Screen::width())) {
    // A quick swipe turns one page even when it did not reach halfway.
    const int turned = dx > 0 ? currentPanelIndex - 1 : currentPanelIndex + 1;
    // At either end there is no page to turn to, and the slide started above brings the holder
    // back.
    if (turned >= 0 && turned < static_cast<int>(panels.size())) MoveToPanel(turned);
  }
}

}  // namespace Orvik::UI

// ---- Small buttons ----

void StateSwitchingButton::Start() { SetImageIdx(0); }

// An index outside the list is still stored, but the old sprite stays.
void StateSwitchingButton::SetImageIdx(int idx) {
  stateIdx = idx;
  if (image && idx >= 0 && idx < static_cast<int>(stateEventPairs.size()))
    image->SetSprite(stateEventPairs[static_cast<size_t>(idx)].sprite);
}

void StateSwitchingButton::ButtonOnClick() {
  if (stateEventPairs.empty()) return;
  if (stateIdx >= 0 && stateIdx < static_cast<int>(stateEventPairs.size()))
    if (auto& onClick = stateEventPairs[static_cast<size_t>(stateIdx)].stateButtonOnClick) onClick();
  // The state advances after its action has run and wraps round: with 3 states, 2 leads to 0.
  SetImageIdx((stateIdx + 1) % static_cast<int>(stateEventPairs.size()));
}

void ToggleButtonController::Start() { SetToggle(Values::IsTriggered(toggleVariableName)); }

// Flips the saved flag and repaints from it; SetToggle alone changes only the look.
void ToggleButtonController::Toggle() {
  const bool on = !Values::IsTriggered(toggleVariableName);
  Values::SetTriggered(toggleVariableName, on ? 1 : 0);
  SetToggle(on);
}

void ToggleButtonController::SetToggle(bool on) {
  if (!bgImg) return;
  bgImg->color = on ? kOnColor : kGray;
  auto* rt = bgImg->GetComponent<pf::RectTransform>();
  if (!rt || !handlerT) return;
  // The knob goes to one side of the background: with anchored x 0 and offsets -50 and 50, it
  // stands at 50 when on and -50 when off.
  const float x = rt->anchoredPosition().x + (on ? rt->offsetMax().x : rt->offsetMin().x);
  handlerT->SetLocalPosition({x, 0, 0});
}

// Returns the first sprite with that name, skipping empty entries. A missing list is logged, while
// an unknown name just gives null.
pf::SpritePtr SpriteSet::GetSprite(const std::string& spriteName) const {
  if (!sprites) {
    pf::Log::Error("sprites are null!");
    return nullptr;
  }
  for (const pf::SpritePtr& s : *sprites)
    if (s && s->name() == spriteName) return s;
  return nullptr;
}

void SpriteSwapper::Awake() { image = GetComponent<pf::UIImage>(); }

void SpriteSwapper::SetEnabled(bool enabled) {
  if (image) image->SetSprite(enabled ? enabledSprite : disabledSprite);
}

void SpriteSwapper::SwapSprite() {
  // A sprite that is neither of the two counts as disabled, so the first swap shows enabledSprite.
  if (image) image->SetSprite(image->sprite == enabledSprite ? disabledSprite : enabledSprite);
}
