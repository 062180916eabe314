/*
 * Keeps a content rectangle positioned inside a view in response to drags, the wheel, scrollbar
 * changes and its own coasting. Input handlers move the content at once, while LateUpdate does the
 * time-based part: it springs or coasts the content, measures the drag speed, then refreshes the
 * scrollbars and raises onValueChanged. Limits are worked out from view_bounds_ and
 * content_bounds_, both in the view's local space, so UpdateBounds has to run before an offset is
 * calculated and again after the content moves. The scrollbars are written without notification,
 * which stops their own listeners from moving the content back.
 */
#include "platform/ui/scroll_rect.h"

#include <cmath>
#include <limits>

#include "platform/core/time.h"
#include "platform/ui/canvas.h"
#include "platform/ui/layout.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"

namespace pf {

// Follows a critically damped spring, with e standing in for exp(-x) through a cheap polynomial.
// From 0 towards 10 at rest, with smooth_time 0.1 and dt 0.02, x is 0.4, e is about 0.67, the
// result about 0.62 and the new velocity about 53.6. The caller must pass the same velocity
// variable back on the next call.
float SmoothDamp(float current, float target, float& velocity, float smooth_time, float max_speed, float dt) {
  // The floor keeps omega finite when the smoothing time is zero.
  smooth_time = std::max(0.0001f, smooth_time);
  float omega = 2 / smooth_time;
  float x = omega * dt;
  float e = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
  float change = current - target;
  float original_target = target;
  float max_change = max_speed * smooth_time;
  // Limiting the distance limits the speed. An infinite max_speed leaves change as it is.
  change = Clamp(change, -max_change, max_change);
  target = current - change;
  float temp = (velocity + omega * change) * dt;
  velocity = (velocity - omega * temp) * e;
  float out = target + (change + temp) * e;
  // True when the step has passed the real target, or when there was no distance to cover. The
  // result then lands on the target and the speed drops to zero, so there is no swing back.
  if ((original_target - current > 0) == (out > original_target)) {
    out = original_target;
    velocity = dt > 0 ? (out - original_target) / dt : 0;
  }
  return out;
}

void ScrollRect::Awake() {
  UiSystem::EnsureInstalled();
  if (!GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
}

// The scrollbar is remembered with its listener id, so OnDisable removes the listener from the bar
// that got it even if the public field has been pointed at another bar since.
void ScrollRect::OnEnable() {
  has_rebuilt_layout_ = false;
  if (Scrollbar* h = horizontalScrollbar.Get()) {
    h_listener_ = h->onValueChanged.Add([this](float v) { SetNormalizedPosition(v, 0); });
    h_listened_ = h;
  }
  if (Scrollbar* v = verticalScrollbar.Get()) {
    v_listener_ = v->onValueChanged.Add([this](float value) { SetNormalizedPosition(value, 1); });
    v_listened_ = v;
  }
}

void ScrollRect::OnDisable() {
  if (Scrollbar* h = h_listened_.Get()) h->onValueChanged.Remove(h_listener_);
  if (Scrollbar* v = v_listened_.Get()) v->onValueChanged.Remove(v_listener_);
  h_listened_.Reset();
  v_listened_.Reset();
  // A drag cut off by disabling must not resume, nor old speed carry on, when the view is enabled
  // again.
  dragging_ = false;
  scrolling_ = false;
  velocity_ = {};
}

RectTransform* ScrollRect::viewRect() const {
  if (RectTransform* v = viewport.Get()) return v;
  return GetComponent<RectTransform>();
}

bool ScrollRect::IsActive() const { return isActiveAndEnabled() && content; }

// Forces one layout pass per enabling, so the first bounds aren't measured on stale sizes. During
// a rebuild or canvas update it does nothing and leaves the flag unset, so a later call tries
// again.
void ScrollRect::EnsureLayoutHasRebuilt() {
  if (!has_rebuilt_layout_ && !LayoutRebuilder::IsRebuilding() && !UiSystem::IsUpdatingCanvases()) {
    Canvas::ForceUpdateCanvases();
    has_rebuilt_layout_ = true;
  }
}

ScrollRect::Bounds ScrollRect::GetBounds() const {
  RectTransform* c = content.Get();
  RectTransform* v = viewRect();
  if (!c || !v) return {};
  auto corners = c->GetWorldCorners();
  v->SyncUpwards();
  // Starting from inverted extremes lets the first corner set both ends. Taking the minimum and
  // maximum of all corners gives an upright box even when the content is rotated relative to the
  // view.
  Vec2 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
  Vec2 hi{-lo.x, -lo.y};
  for (auto& w : corners) {
    Vec3 p = v->transform().InverseTransformPoint(w);
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  return {(lo + hi) / 2, hi - lo};
}

void ScrollRect::UpdateBounds() {
  RectTransform* v = viewRect();
  Rect vr = v ? v->rect() : Rect{};
  view_bounds_ = {vr.Center(), {vr.width, vr.height}};
  content_bounds_ = GetBounds();
  RectTransform* c = content.Get();
  if (!c) return;
  // Content smaller than the view counts as the view's size, placed by its pivot.
  Vec2 size = content_bounds_.size, pos = content_bounds_.center, pivot = c->pivot();
  // Padding grows the box around the content's pivot. With a view 200 wide, content 100 wide and
  // pivot 0, excess is 100 and the centre moves right by 50, so the left edge stays put and the
  // extra room lies on the right.
  Vec2 excess = view_bounds_.size - size;
  if (excess.x > 0) {
    pos.x -= excess.x * (pivot.x - 0.5f);
    size.x = view_bounds_.size.x;
  }
  if (excess.y > 0) {
    pos.y -= excess.y * (pivot.y - 0.5f);
    size.y = view_bounds_.size.y;
  }
  content_bounds_ = {pos, size};
}

Vec2 ScrollRect::InternalCalculateOffset(const Bounds& view, const Bounds& content_bounds, bool h, bool v,
                                         MovementType movement, Vec2 delta) {
  Vec2 offset;
  // A zero offset also switches off the elastic and clamping steps in the callers, since they act
  // on this result.
  if (movement == MovementType::Unrestricted) return offset;
  Vec2 min = content_bounds.min(), max = content_bounds.max();
  if (h) {
    min.x += delta.x;
    max.x += delta.x;
    float max_offset = view.max().x - max.x;
    float min_offset = view.min().x - min.x;
    // A negative min_offset means a gap at the left: with the view at 0..100 and content at
    // 10..210, the offset is -10. If both sides have gaps, the left edges are aligned here and the
    // top edges in the vertical case. The small tolerance stops rounding noise from counting as a
    // gap.
    if (min_offset < -0.001f) offset.x = min_offset;
    else if (max_offset > 0.001f) offset.x = max_offset;
  }
  if (v) {
    min.y += delta.y;
    max.y += delta.y;
    float max_offset = view.max().y - max.y;
    float min_offset = view.min().y - min.y;
    if (max_offset > 0.001f) offset.y = max_offset;
    else if (min_offset < -0.001f) offset.y = min_offset;
  }
  return offset;
}

// The result grows with the over-stretch but stays below view_size. In a view of 200, a pull of
// 100 gives (1 - 1 / 1.275) * 200, about 43, with the sign of the pull.
float ScrollRect::RubberDelta(float over, float view_size) {
  if (view_size == 0) return 0;
  float sign = over > 0 ? 1.f : (over < 0 ? -1.f : 0.f);
  return (1 - 1 / (std::fabs(over) * 0.55f / view_size + 1)) * view_size * sign;
}

Vec2 ScrollRect::CalculateOffset(Vec2 delta) const {
  return InternalCalculateOffset(view_bounds_, content_bounds_, horizontal, vertical, movementType, delta);
}

void ScrollRect::SetContentAnchoredPosition(Vec2 position) {
  RectTransform* c = content.Get();
  if (!c) return;
  Vec2 now = c->anchoredPosition();
  // An axis that is switched off keeps its present position, whatever the caller worked out for
  // it.
  if (!horizontal) position.x = now.x;
  if (!vertical) position.y = now.y;
  if (position == now) return;
  c->SetAnchoredPosition(position);
  UpdateBounds();
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
  if (e.button != PointerButton::Left) return;
  // Stops coasting without waiting for a drag to begin.
  velocity_ = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  if (e.button != PointerButton::Left || !IsActive()) return;
  UpdateBounds();
  pointer_start_local_cursor_ = {};
  RectTransformUtility::ScreenPointToLocalPointInRectangle(*viewRect(), e.position, &pointer_start_local_cursor_);
  // OnDrag measures from this fixed start, not from the previous event, so rounding errors don't
  // add up during a long drag.
  content_start_position_ = content->anchoredPosition();
  dragging_ = true;
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
  if (e.button != PointerButton::Left) return;
  dragging_ = false;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (!dragging_ || e.button != PointerButton::Left || !IsActive()) return;
  Vec2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*viewRect(), e.position, &local)) return;
  UpdateBounds();
  Vec2 position = content_start_position_ + (local - pointer_start_local_cursor_);
  // The bounds describe the content where it is now, so the delta is taken from the current
  // position and not from the start of the drag.
  Vec2 offset = CalculateOffset(position - content->anchoredPosition());
  position += offset;
  // Adding the offset has put the content on the edge; this gives back a shortened stretch. A pull
  // 100 too far right in a view of 200 has offset -100, and subtracting about -43 leaves the
  // content 43 past the edge.
  if (movementType == MovementType::Elastic) {
    if (offset.x != 0) position.x -= RubberDelta(offset.x, view_bounds_.size.x);
    if (offset.y != 0) position.y -= RubberDelta(offset.y, view_bounds_.size.y);
  }
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnScroll(PointerEventData& e) {
  if (!IsActive()) return;
  EnsureLayoutHasRebuilt();
  UpdateBounds();
  Vec2 delta = e.scrollDelta;
  delta.y *= -1;  // wheel up shows what lies above
  // With one axis enabled, the stronger wheel direction drives it, so a sideways wheel can scroll
  // a vertical list.
  if (vertical && !horizontal) {
    if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
    delta.x = 0;
  }
  if (horizontal && !vertical) {
    if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
    delta.y = 0;
  }
  scrolling_ = true;
  Vec2 position = content->anchoredPosition() + delta * scrollSensitivity;
  // Elastic content may pass the edge here, as LateUpdate springs it back.
  if (movementType == MovementType::Clamped) position += CalculateOffset(position - content->anchoredPosition());
  SetContentAnchoredPosition(position);
  UpdateBounds();
}

void ScrollRect::LateUpdate() {
  RectTransform* c = content.Get();
  if (!c) return;
  EnsureLayoutHasRebuilt();
  UpdateBounds();
  float dt = Time::unscaledDeltaTime();
  Vec2 offset = CalculateOffset({});
  // A held content is left to OnDrag; otherwise the spring would pull against the pointer.
  if (!dragging_ && (offset.SqrLength() > 1e-10f || velocity_.SqrLength() > 1e-10f)) {
    Vec2 position = c->anchoredPosition();
    for (int axis = 0; axis < 2; ++axis) {
      float v = VecAxis(velocity_, axis);
      float o = VecAxis(offset, axis);
      if (movementType == MovementType::Elastic && o != 0) {
        // Wheel input in this frame triples the smoothing time, for instance from 0.1 to 0.3
        // seconds, so the spring resists the wheel less.
        float smooth = scrolling_ ? elasticity * 3 : elasticity;
        float p = VecAxis(position, axis);
        SetVecAxis(position, axis, SmoothDamp(p, p + o, v, smooth, std::numeric_limits<float>::infinity(), dt));
        if (std::fabs(v) < 1) v = 0;
      } else if (inertia) {
        // Raising the rate to dt makes the slowdown independent of frame rate: at 0.135, a speed
        // of 1000 falls to 135 after one second however many frames that took. Speeds below 1 are
        // cut to zero, as decay alone would not end.
        v *= std::pow(decelerationRate, dt);
        if (std::fabs(v) < 1) v = 0;
        SetVecAxis(position, axis, VecAxis(position, axis) + v * dt);
      } else {
        v = 0;
      }
      SetVecAxis(velocity_, axis, v);
    }
    // The content hasn't been moved yet, so the delta still matches the bounds. The new offset
    // also goes on to UpdateScrollbars.
    if (movementType == MovementType::Clamped) {
      offset = CalculateOffset(position - c->anchoredPosition());
      position += offset;
    }
    SetContentAnchoredPosition(position);
  }
  // Blends the measured drag speed into velocity_, which is what the content coasts with after
  // release. A frame of 0.02 seconds takes 20% of the new speed; frames of 0.1 seconds or longer
  // take all of it.
  if (dragging_ && inertia && dt > 0) {
    Vec2 fresh = (c->anchoredPosition() - prev_position_) / dt;
    velocity_ = Vec2::Lerp(velocity_, fresh, std::min(1.f, dt * 10));
  }
  if (!(view_bounds_ == prev_view_bounds_) || !(content_bounds_ == prev_content_bounds_) ||
      !(c->anchoredPosition() == prev_position_)) {
    UpdateScrollbars(offset);
    onValueChanged.Invoke(normalizedPosition());
    // Saved after the event, so a move made by a handler becomes part of the new baseline.
    UpdatePrevData();
  }
  scrolling_ = false;
}

void ScrollRect::UpdatePrevData() {
  prev_position_ = content ? content->anchoredPosition() : Vec2{};
  prev_view_bounds_ = view_bounds_;
  prev_content_bounds_ = content_bounds_;
}

void ScrollRect::UpdateScrollbars(Vec2 offset) {
  if (Scrollbar* h = horizontalScrollbar.Get()) {
    // The handle shows the visible share and shrinks while over-stretched: view 200 and content
    // 800 give 0.25, and an offset of 40 lowers that to 0.2.
    h->SetSize(content_bounds_.size.x > 0
                   ? Clamp01((view_bounds_.size.x - std::fabs(offset.x)) / content_bounds_.size.x)
                   : 1.f);
    h->SetValueWithoutNotify(horizontalNormalizedPosition());
  }
  if (Scrollbar* v = verticalScrollbar.Get()) {
    v->SetSize(content_bounds_.size.y > 0
                   ? Clamp01((view_bounds_.size.y - std::fabs(offset.y)) / content_bounds_.size.y)
                   : 1.f);
    v->SetValueWithoutNotify(verticalNormalizedPosition());
  }
}

float ScrollRect::horizontalNormalizedPosition() {
  UpdateBounds();
  // With nothing hidden the division below would be by zero or a negative size, so the answer is
  // one of the two ends.
  if (content_bounds_.size.x <= view_bounds_.size.x || Approximately(content_bounds_.size.x, view_bounds_.size.x))
    return view_bounds_.min().x > content_bounds_.min().x ? 1.f : 0.f;
  // With the view at 0..200 and content at -150..650, 150 of the 600 hidden units lie to the left,
  // giving 0.25.
  return (view_bounds_.min().x - content_bounds_.min().x) / (content_bounds_.size.x - view_bounds_.size.x);
}

float ScrollRect::verticalNormalizedPosition() {
  UpdateBounds();
  if (content_bounds_.size.y <= view_bounds_.size.y || Approximately(content_bounds_.size.y, view_bounds_.size.y))
    return view_bounds_.min().y > content_bounds_.min().y ? 1.f : 0.f;
  return (view_bounds_.min().y - content_bounds_.min().y) / (content_bounds_.size.y - view_bounds_.size.y);
}

Vec2 ScrollRect::normalizedPosition() { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }

void ScrollRect::SetNormalizedPosition(Vec2 v) {
  SetNormalizedPosition(v.x, 0);
  SetNormalizedPosition(v.y, 1);
}

// Reverses the normalized position: for 0.25 with 600 hidden and the view starting at 0, the
// content's low edge belongs at -150, and the content shifts by the difference. The value isn't
// clamped, and the local position is written directly, so this also moves an axis whose scrolling
// is off.
void ScrollRect::SetNormalizedPosition(float value, int axis) {
  RectTransform* c = content.Get();
  if (!c) return;
  EnsureLayoutHasRebuilt();
  UpdateBounds();
  float hidden = VecAxis(content_bounds_.size, axis) - VecAxis(view_bounds_.size, axis);
  float content_min = VecAxis(view_bounds_.min(), axis) - value * hidden;
  Vec3 local = c->transform().localPosition();
  float now = axis == 0 ? local.x : local.y;
  float wanted = now + content_min - VecAxis(content_bounds_.min(), axis);
  if (std::fabs(now - wanted) > 0.01f) {
    if (axis == 0) local.x = wanted;
    else local.y = wanted;
    c->transform().SetLocalPosition(local);
    // Without this, leftover speed would carry the content away from the requested place.
    SetVecAxis(velocity_, axis, 0);
    UpdateBounds();
  }
}

}  // namespace pf
