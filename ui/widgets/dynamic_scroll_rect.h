#pragma once
// The scroll view that the recycling scroll list drives. The list lays out its entries itself and
// tells the view where the far end of the content lies (clampedPosition) and when it has run past
// an end (needElasticReturn); the view then pulls the content back elastically, with rubber-band
// resistance while dragging. It reports drag begin and end, the moment the content comes to rest,
// and has a per-frame hook for scrollbars.
#include <functional>

#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/ui/scroll_rect.h"

namespace pf {
class Camera;
class Scrollbar;
}  // namespace pf

namespace dynamicscroll {

// Raised with the pointer data; empty (null) for onStopMoving.
using DynamicScrollRectEvent = pf::Event<const pf::PointerEventData*>;

class DynamicScrollRect : public pf::ScrollRect {
 public:
  pf::Ref<pf::Scrollbar> dynamicVerticalScrollbar;
  pf::Ref<pf::Scrollbar> dynamicHorizontalScrollbar;
  DynamicScrollRectEvent onEndDrag;
  DynamicScrollRectEvent onBeginDrag;
  DynamicScrollRectEvent onStopMoving;
  std::function<void(pf::Vec2)> onScrollbarUpdate;
  MovementType realMovementType = MovementType::Elastic;
  bool needElasticReturn = false;
  pf::Vec2 clampedPosition;
  bool dragging = false;
  bool isWaitingToStop = false;
  pf::Vec2 pointerStartLocalCursor;

  // Finds "Viewport" and its child "Content" when they are not set.
  void Awake() override;
  void OnEnable() override;
  void LateUpdate() override;
  void OnBeginDrag(pf::PointerEventData& e) override;
  void OnDrag(pf::PointerEventData& e) override;
  void OnEndDrag(pf::PointerEventData& e) override;

  // Attaches the listener to the dynamic scrollbar's value changes, once.
  void InitiateVerticalScrollbar(std::function<void(float)> listener);
  void InitiateHorizontalScrollbar(std::function<void(float)> listener);

  float dynamicVerticalNormalizedPosition() { return verticalNormalizedPosition(); }
  void SetDynamicVerticalNormalizedPosition(float v) { ScrollRect::SetNormalizedPosition(v, 1); }
  Bounds GetViewBounds();
  // How far the content must move to stay within [0, clampedPosition.y] (vertical) or
  // [clampedPosition.x, 0] (horizontal) after moving by delta; zero unless needElasticReturn.
  pf::Vec2 CalculateOffset(pf::Vec2 delta) const override;
  void OnMovementStop();
  void StopMovement() { ScrollRect::StopMovement(); }
  // The content's anchored position, through the base step.
  void SetContentPosition(pf::Vec2 p) { SetContentAnchoredPosition(p); }

 private:
  pf::EventHandlerId vertical_listener_ = 0, horizontal_listener_ = 0;
};

// A self-contained vertical scroller: drags and wheel scrolls move the content directly, the
// release speed is the average of the last drag steps, and the speed loses a fixed share each
// frame. The content's local y runs from 0 (top) to content height - viewport height.
class BaseVerticalScrollView : public pf::Component,
                               public pf::IPointerDownHandler,
                               public pf::IPointerUpHandler,
                               public pf::IDragHandler,
                               public pf::IScrollHandler {
 public:
  using OnValueChanged = pf::Event<>;

  pf::Ref<pf::Camera> mainCamera;
  pf::Ref<pf::RectTransform> canvasRect;
  pf::Ref<pf::RectTransform> viewport;
  pf::Ref<pf::RectTransform> content;
  std::vector<pf::Vec2> dragCoordinates;
  std::vector<float> offsets;
  int offsetsAveraged = 4;
  float offset = 0;
  float velocity = 0;
  bool changesMade = false;
  float decelration = 0.135f;
  float scrollSensitivity = 1;
  OnValueChanged onValueChanged;

  void Awake() override;
  void LateUpdate() override;

  void OnPointerDown(pf::PointerEventData& e) override;
  void OnPointerUp(pf::PointerEventData& e) override;
  void OnDrag(pf::PointerEventData& e) override;
  void OnScroll(pf::PointerEventData& e) override;

  // 1 at the top, 0 at the bottom.
  float verticalNormalizedPosition();
  void SetVerticalNormalizedPosition(float value);
  float CaculateDeltaSize();
  pf::Vec2 ConvertEventDataDrag(const pf::PointerEventData& e) const;
  pf::Vec2 ConvertEventDataScroll(const pf::PointerEventData& e) const;
  void UpdateOffsetsDrag();
  void UpdateOffsetsScroll(pf::Vec2 delta);
  void OffsetContent(float givenOffset);

 private:
  pf::Vec2 ToCanvas(pf::Vec2 screen) const;
  pf::Rect viewportOld, contentOld;
};

}  // namespace dynamicscroll
