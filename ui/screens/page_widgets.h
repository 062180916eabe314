#pragma once
// A swipeable row of pages with page dots (SlideWindowPanel, PanelIndicationRenderer,
// SelectableButton), and small buttons that cycle states, toggle a saved flag or swap sprites.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/render/sprite.h"
#include "platform/ui/event_system.h"

namespace pf {
class UIImage;
}

namespace Orvik::UI {

class SlideWindowPanel;

// A page dot: reacts to the press, not the release.
class SelectableButton : public pf::Component, public pf::IPointerDownHandler {
 public:
  pf::Ref<pf::UIImage> image;
  pf::Event<> onClick;

  void SetSelected(bool selected);
  void OnPointerDown(pf::PointerEventData& e) override;
};

class PanelIndicationRenderer : public pf::Component {
 public:
  // Makes one dot under the given parent; the dot carries a SelectableButton.
  std::function<pf::GameObject*(pf::GameObject* parent)> panelIndicationButtonPrefab;
  pf::Ref<SlideWindowPanel> parentPanel;
  std::vector<pf::Ref<SelectableButton>> selectableButtons;
  int currentSelectedIdx = -1;

  void Init(SlideWindowPanel* slideWindowPanel, int panelNum, int initialSelectedPanelIdx);
  void SelectPanel(int panelIdx);
};

class SlideWindowPanel : public pf::Component,
                         public pf::IBeginDragHandler,
                         public pf::IDragHandler,
                         public pf::IEndDragHandler {
 public:
  static constexpr float kMoveSeconds = 0.3f;

  float panelWidth = 1080;
  std::vector<pf::Ref<pf::GameObject>> panels;
  pf::Transform* panelsHolderT = nullptr;
  pf::Ref<PanelIndicationRenderer> panelIndicationRenderer;
  pf::Ref<pf::GameObject> nextButtonObj, prevButtonObj;
  float swipeThreshold = 0.2f;
  int currentPanelIndex = 0;
  pf::RoutineHandle movePanelCoroutine;
  int startDragPanelIndex = 0;
  pf::Vec2 startDragPosition;
  pf::Vec2 startPanelsHolderPosition;

  // The width argument is not used: positions use panelWidth.
  void Init(std::vector<pf::GameObject*> pagePanels, float width, int initialPanelIndex);
  void MoveToPanel(int panelIdx, std::function<void()> callback = {});
  void SelectPanel(int panelIdx);
  void UpdateMovePanelButtons();
  void MoveNext();
  void MovePrev();
  pf::Vec3 GetPanelPosition(int panelIdx) const;

  void OnBeginDrag(pf::PointerEventData& e) override;
  void OnDrag(pf::PointerEventData& e) override;
  void OnEndDrag(pf::PointerEventData& e) override;

 private:
  // Follows the pointer (clamped to the first and last page); the page nearest the holder.
  int DragTo(const pf::PointerEventData& e, float& dx);
};

}  // namespace Orvik::UI

// Cycles through states; a click raises the event of the state it leaves.
class StateSwitchingButton : public pf::Component {
 public:
  struct StateEventPair {
    pf::SpritePtr sprite;
    std::function<void()> stateButtonOnClick;
  };
  std::vector<StateEventPair> stateEventPairs;
  pf::Ref<pf::UIImage> image;
  int stateIdx = 0;

  void Start() override;
  void SetImageIdx(int idx);
  void ButtonOnClick();
};

// A switch over a one-shot flag of the saved values.
class ToggleButtonController : public pf::Component {
 public:
  static constexpr pf::Color kOnColor{1.0f, 200.0f / 255.0f, 120.0f / 255.0f, 1};  // #FFC878

  pf::Transform* handlerT = nullptr;
  pf::Ref<pf::UIImage> bgImg;
  std::string toggleVariableName;

  void Start() override;
  void Toggle();
  void SetToggle(bool on);
};

// Sprites looked up by name.
struct SpriteSet {
  std::optional<std::vector<pf::SpritePtr>> sprites;  // nullopt: the list is missing
  pf::SpritePtr GetSprite(const std::string& spriteName) const;
};

class SpriteSwapper : public pf::Component {
 public:
  pf::SpritePtr enabledSprite, disabledSprite;
  pf::Ref<pf::UIImage> image;

  void Awake() override;
  void SetEnabled(bool enabled);
  void SwapSprite();
};
