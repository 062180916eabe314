/*
 * Two independent scrollers live here. In the first, drag events place the content relative to
 * where the drag began, and LateUpdate later coasts it or springs it back by what CalculateOffset
 * reports, before handing over to the base step. Releasing a drag only arms isWaitingToStop;
 * LateUpdate raises the stop event once the speed has died down. The second collects recent
 * movement steps between pointer down and pointer up, turns them into a speed on release and lets
 * LateUpdate wear that speed down. Its step moves go through OffsetContent, which holds the clamp
 * and raises the change event.
 */
#include "ui/widgets/dynamic_scroll_rect.h"

#include <cmath>
#include <limits>

#include "platform/core/time.h"
#include "platform/render/camera.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"

namespace dynamicscroll {

void DynamicScrollRect::Awake() {
  ScrollRect::Awake();
  // The viewport is settled first because Content is searched for beneath it; references that are
  // already set are kept.
  if (!viewport)
    if (pf::GameObject* child = gameObject()->FindChild("Viewport"))
      viewport = child->GetComponent<pf::RectTransform>();
  if (!content && viewport)
    if (pf::GameObject* child = viewport->gameObject()->FindChild("Content"))
      content = child->GetComponent<pf::RectTransform>();
}

void DynamicScrollRect::OnEnable() {
  ScrollRect::OnEnable();
  if (auto* rect = GetComponent<pf::RectTransform>()) pf::LayoutRebuilder::MarkLayoutForRebuild(rect);
}

void DynamicScrollRect::InitiateVerticalScrollbar(std::function<void(float)> listener) {
  if (pf::Scrollbar* bar = dynamicVerticalScrollbar.Get()) {
    // The id kept from the previous call is removed first, so calling again replaces the listener
    // instead of adding a second one.
    bar->onValueChanged.Remove(vertical_listener_);
    vertical_listener_ = bar->onValueChanged.Add(std::move(listener));
  }
}

void DynamicScrollRect::InitiateHorizontalScrollbar(std::function<void(float)> listener) {
  if (pf::Scrollbar* bar = dynamicHorizontalScrollbar.Get()) {
    bar->onValueChanged.Remove(horizontal_listener_);
    horizontal_listener_ = bar->onValueChanged.Add(std::move(listener));
  }
}

pf::ScrollRect::Bounds DynamicScrollRect::GetViewBounds() {
  pf::RectTransform* v = viewRect();
  pf::Rect r = v ? v->rect() : pf::Rect{};
  return {r.Center(), {r.width, r.height}};
}

// The near edge is tested with the content as it stands, the far edge with clampedPosition taken
// off, so the scroll distance sets the far limit. With view and content both 100 high and
// clampedPosition.y at 300, a centre at y 320 gives bottom = 320 - 300 - 50 = -30. That lies above
// the view's -50, so the offset is -20 and leads back to 300.
pf::Vec2 DynamicScrollRect::CalculateOffset(pf::Vec2 d) const {
  pf::Vec2 offset;
  pf::RectTransform* c = content.Get();
  pf::RectTransform* view = viewRect();
  if (!needElasticReturn || !c || !view) return offset;
  // The view's own rectangle about its centre, where the stretched content's centre rests.
  pf::Rect vr = view->rect();
  Bounds v{{0, 0}, {vr.width, vr.height}};
  pf::Vec2 C = c->anchoredPosition();
  pf::Vec2 size = c->size();
  pf::Vec2 K = clampedPosition;
  if (horizontal) {
    float left = C.x - size.x / 2 + d.x;
    if (v.min().x < left) {
      offset.x = v.min().x - left;
    } else {
      float right = C.x - K.x + size.x / 2 + d.x;
      if (right < v.max().x) offset.x = v.max().x - right;
    }
  }
  if (vertical) {
    float top = C.y + size.y / 2 + d.y;
    if (top < v.max().y) {
      offset.y = v.max().y - top;
    } else {
      float bottom = C.y - K.y - size.y / 2 + d.y;
      if (bottom > v.min().y) offset.y = v.min().y - bottom;
    }
  }
  return offset;
}

void DynamicScrollRect::OnMovementStop() {
  // Cleared before the event goes out, so a listener that sets the flag again is not overruled.
  isWaitingToStop = false;
  onStopMoving.Invoke(nullptr);
}

void DynamicScrollRect::OnBeginDrag(pf::PointerEventData& e) {
  onBeginDrag.Invoke(&e);
  dragging = true;
  if (realMovementType == MovementType::Elastic) {
    if (e.button != pf::PointerButton::Left || !IsActive()) return;
    UpdateBounds();
    // OnDrag measures from this cursor and content position, so both are taken together, before
    // the content moves.
    pointerStartLocalCursor = {};
    pf::RectTransformUtility::ScreenPointToLocalPointInRectangle(*viewRect(), e.position, &pointerStartLocalCursor);
    content_start_position_ = content->anchoredPosition();
  }
  ScrollRect::OnBeginDrag(e);
}

void DynamicScrollRect::OnDrag(pf::PointerEventData& e) {
  if (realMovementType != MovementType::Elastic) {
    ScrollRect::OnDrag(e);
    return;
  }
  if (e.button != pf::PointerButton::Left || !IsActive()) return;
  pf::Vec2 local;
  if (!pf::RectTransformUtility::ScreenPointToLocalPointInRectangle(*viewRect(), e.position, &local)) return;
  UpdateBounds();
  // Working from the start of the drag, not from the previous event, keeps the resistance from
  // compounding. CalculateOffset expects a delta from the present position, hence the subtraction
  // below.
  pf::Vec2 position = content_start_position_ + (local - pointerStartLocalCursor);
  pf::Vec2 offset = CalculateOffset(position - content->anchoredPosition());
  position += offset;
  if (needElasticReturn) {
    Bounds view = GetViewBounds();
    // Adding the offset has put the content exactly on its limit; taking RubberDelta off again
    // lets it stretch past.
    if (offset.x != 0) position.x -= RubberDelta(offset.x, view.size.x);
    if (offset.y != 0) position.y -= RubberDelta(offset.y, view.size.y);
  }
  SetContentAnchoredPosition(position);
}

void DynamicScrollRect::OnEndDrag(pf::PointerEventData& e) {
  dragging = false;
  isWaitingToStop = true;
  ScrollRect::OnEndDrag(e);
  onEndDrag.Invoke(&e);
}

void DynamicScrollRect::LateUpdate() {
  if (isWaitingToStop && velocity_.Length() < 0.01f) OnMovementStop();
  if (realMovementType == MovementType::Elastic) {
    pf::RectTransform* c = content.Get();
    if (!c) return;
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    float dt = pf::Time::unscaledDeltaTime();
    pf::Vec2 offset = CalculateOffset({});
    // During a drag OnDrag sets the position, so spring and coasting stay out of its way.
    if (!dragging && (offset.SqrLength() > 1e-10f || velocity_.SqrLength() > 1e-10f)) {
      pf::Vec2 position = c->anchoredPosition();
      for (int axis = 0; axis < 2; ++axis) {
        float v = pf::VecAxis(velocity_, axis);
        float o = pf::VecAxis(offset, axis);
        float p = pf::VecAxis(position, axis);
        if (o != 0) {
          // The target p + o is the limit itself. The current speed is carried in through v, so a
          // fast release runs on into the return.
          p = pf::SmoothDamp(p, p + o, v, elasticity, std::numeric_limits<float>::infinity(), dt);
          if (std::fabs(v) < 1) v = 0;
        } else if (inertia) {
          // Raising the rate to dt makes the decay independent of the frame rate: at a rate of
          // 0.25, a speed of 100 is down to 50 after half a second. Cutting speeds below 1 to zero
          // ends the tail and lets the stop test succeed.
          v *= std::pow(decelerationRate, dt);
          if (std::fabs(v) < 1) v = 0;
          p += v * dt;
        } else {
          v = 0;
        }
        pf::SetVecAxis(velocity_, axis, v);
        pf::SetVecAxis(position, axis, p);
      }
      SetContentAnchoredPosition(position);
    }
    if (onScrollbarUpdate) onScrollbarUpdate(offset);
  } else if (onScrollbarUpdate) {
    onScrollbarUpdate({});
  }
  // The base step tracks the drag speed and raises the value change; the coasting above has
  // already moved the content, so the base must not coast it a second time.
  if (!dragging_ && realMovementType == MovementType::Elastic) {
    pf::Vec2 keep = velocity_;
    velocity_ = {};
    ScrollRect::LateUpdate();
    velocity_ = keep;
  } else {
    ScrollRect::LateUpdate();
  }
}

// ---- BaseVerticalScrollView ----

void BaseVerticalScrollView::Awake() {
  if (pf::GameObject* cameraObject = pf::GameObject::Find("Main Camera"))
    mainCamera = cameraObject->GetComponent<pf::Camera>();
  pf::GameObject* root = gameObject();
  while (root->Parent()) root = root->Parent();
  canvasRect = root->GetComponent<pf::RectTransform>();
}

// Scales screen pixels to canvas units: with a camera 1080 pixels wide and a canvas 540 wide, x
// 200 becomes 100. There is no origin shift, so it serves scroll deltas as well as positions.
pf::Vec2 BaseVerticalScrollView::ToCanvas(pf::Vec2 p) const {
  pf::Camera* camera = mainCamera ? mainCamera.Get() : pf::Camera::main();
  pf::RectTransform* canvas = canvasRect.Get();
  if (!camera || !canvas || camera->pixelWidth() <= 0 || camera->pixelHeight() <= 0) return p;
  pf::Vec2 size = canvas->size();
  return {p.x / camera->pixelWidth() * size.x, p.y / camera->pixelHeight() * size.y};
}

pf::Vec2 BaseVerticalScrollView::ConvertEventDataDrag(const pf::PointerEventData& e) const {
  return ToCanvas(e.position);
}

pf::Vec2 BaseVerticalScrollView::ConvertEventDataScroll(const pf::PointerEventData& e) const {
  return ToCanvas(e.scrollDelta) * scrollSensitivity;
}

float BaseVerticalScrollView::CaculateDeltaSize() {
  if (!content || !viewport) return 0;
  return std::max(0.f, content->size().y - viewport->size().y);
}

float BaseVerticalScrollView::verticalNormalizedPosition() {
  float d = CaculateDeltaSize();
  if (d == 0 || !content) return 0;
  return 1 - content->transform().localPosition().y / d;
}

void BaseVerticalScrollView::SetVerticalNormalizedPosition(float value) {
  if (!content) return;
  float old = verticalNormalizedPosition();
  value = pf::Clamp(value, 0.f, 1.f);
  pf::Vec3 local = content->transform().localPosition();
  // Inverse of verticalNormalizedPosition: with 300 of hidden height, 0.75 gives y = 0.25 * 300 =
  // 75.
  local.y = std::max(0.f, (1 - value) * CaculateDeltaSize());
  content->transform().SetLocalPosition(local);
  if (verticalNormalizedPosition() != old) onValueChanged.Invoke();
}

void BaseVerticalScrollView::OnPointerDown(pf::PointerEventData& e) {
  velocity = 0;
  dragCoordinates.clear();
  offsets.clear();
  dragCoordinates.push_back(ConvertEventDataDrag(e));
}

void BaseVerticalScrollView::OnDrag(pf::PointerEventData& e) {
  // OnPointerDown stored the first point, so even the first drag event has a step to measure.
  // offsetsAveraged must be at least 1, or the trim would remove the step that back() reads.
  dragCoordinates.push_back(ConvertEventDataDrag(e));
  UpdateOffsetsDrag();
  OffsetContent(offsets.back());
}

void BaseVerticalScrollView::OnScroll(pf::PointerEventData& e) {
  UpdateOffsetsScroll(ConvertEventDataScroll(e));
  OffsetContent(offsets.back());
}

void BaseVerticalScrollView::OnPointerUp(pf::PointerEventData& e) {
  dragCoordinates.push_back(ConvertEventDataDrag(e));
  UpdateOffsetsDrag();
  OffsetContent(offsets.back());
  float sum = 0;
  for (float step : offsets) sum += step;
  // Divides by the window size, not by the number of steps held, so a short flick starts slower:
  // steps 12, 8 and 0 with a window of 4 give 20 / 4 = 5.
  velocity = offsetsAveraged > 0 ? sum / offsetsAveraged : 0;
  dragCoordinates.clear();
  offsets.clear();
}

void BaseVerticalScrollView::UpdateOffsetsDrag() {
  size_t n = dragCoordinates.size();
  offsets.push_back(n >= 2 ? dragCoordinates[n - 1].y - dragCoordinates[n - 2].y : 0.f);
  if (static_cast<int>(offsets.size()) > offsetsAveraged) offsets.erase(offsets.begin());
}

void BaseVerticalScrollView::UpdateOffsetsScroll(pf::Vec2 delta) {
  offsets.push_back(delta.y);
  if (static_cast<int>(offsets.size()) > offsetsAveraged) offsets.erase(offsets.begin());
}

void BaseVerticalScrollView::OffsetContent(float givenOffset) {
  if (!content) return;
  pf::Vec3 local = content->transform().localPosition();
  float y = pf::Clamp(local.y + givenOffset, 0.f, CaculateDeltaSize());
  if (y != local.y) {
    local.y = y;
    content->transform().SetLocalPosition(local);
  }
  // Raised even when the clamp left the content in place, unlike in SetVerticalNormalizedPosition.
  onValueChanged.Invoke();
}

void BaseVerticalScrollView::LateUpdate() {
  pf::Rect v = viewport ? viewport->rect() : pf::Rect{};
  pf::Rect c = content ? content->rect() : pf::Rect{};
  // A resize may leave the content outside its new range; the OffsetContent call below then clamps
  // it again, even with an offset of 0.
  if (!(v == viewportOld) || !(c == contentOld)) {
    changesMade = true;
    viewportOld = v;
    contentOld = c;
  }
  if (velocity != 0) {
    changesMade = true;
    float sign = velocity > 0 ? 1.f : -1.f;
    // Rounding the magnitude down brings the speed to exactly 0: at 0.135, 10 becomes 8, then 6,
    // 5, 4, 3, 2, 1, 0. Flooring a negative speed directly would stick at -1, so the sign is kept
    // apart. The speed is in units per frame.
    velocity = sign * std::floor(std::fabs(velocity) * (1 - decelration));
    offset = velocity;
  }
  if (changesMade) {
    OffsetContent(offset);
    changesMade = false;
    offset = 0;
  }
}

}  // namespace dynamicscroll
