#pragma once
// A scroll view: a content rectangle moved inside a viewport by drags and the mouse wheel, held
// to the viewport's edges (elastic or clamped), coasting on after a release (inertia), with
// optional scrollbars. The steps are virtual and the state protected, so scroll views with their
// own rules can derive from it.
#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/ui/event_system.h"

namespace pf {

class RectTransform;
class Scrollbar;

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
 public:
  enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

  struct Bounds {
    Vec2 center, size;
    Vec2 min() const { return center - size / 2; }
    Vec2 max() const { return center + size / 2; }
    bool operator==(const Bounds&) const = default;
  };

  Ref<RectTransform> content;
  Ref<RectTransform> viewport;  // this object's rectangle when empty
  bool horizontal = true;
  bool vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;         // smoothing time of the elastic return, seconds
  bool inertia = true;
  float decelerationRate = 0.135f;  // share of the speed kept per second
  float scrollSensitivity = 40;     // canvas units per wheel notch
  Ref<Scrollbar> horizontalScrollbar;
  Ref<Scrollbar> verticalScrollbar;
  // Raised with the normalized position whenever the content or the bounds move.
  Event<Vec2> onValueChanged;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  void OnScroll(PointerEventData& e) override;

  RectTransform* viewRect() const;
  Vec2 velocity() const { return velocity_; }
  void SetVelocity(Vec2 v) { velocity_ = v; }
  bool isDragging() const { return dragging_; }
  void StopMovement() { velocity_ = {}; }

  // 0 at the left / bottom end, 1 at the right / top end.
  Vec2 normalizedPosition();
  void SetNormalizedPosition(Vec2 v);
  float horizontalNormalizedPosition();
  float verticalNormalizedPosition();
  void SetHorizontalNormalizedPosition(float v) { SetNormalizedPosition(v, 0); }
  void SetVerticalNormalizedPosition(float v) { SetNormalizedPosition(v, 1); }

  // How far the content must move (on the enabled axes) to be back in range after moving by
  // delta; zero when unrestricted.
  static Vec2 InternalCalculateOffset(const Bounds& view, const Bounds& content, bool horizontal, bool vertical,
                                      MovementType movement, Vec2 delta);
  // Rubber-band resistance: how far an over-stretch of overStretching shows in a view of viewSize.
  static float RubberDelta(float over_stretching, float view_size);

 protected:
  virtual void SetContentAnchoredPosition(Vec2 position);
  virtual void SetNormalizedPosition(float value, int axis);
  virtual Vec2 CalculateOffset(Vec2 delta) const;
  void UpdateBounds();
  Bounds GetBounds() const;
  void EnsureLayoutHasRebuilt();
  void UpdatePrevData();
  void UpdateScrollbars(Vec2 offset);
  bool IsActive() const;

  Bounds view_bounds_, content_bounds_, prev_view_bounds_, prev_content_bounds_;
  Vec2 velocity_;
  Vec2 content_start_position_;
  Vec2 pointer_start_local_cursor_;
  Vec2 prev_position_;
  bool dragging_ = false;
  bool scrolling_ = false;
  bool has_rebuilt_layout_ = false;

 private:
  EventHandlerId h_listener_ = 0, v_listener_ = 0;
  Ref<Scrollbar> h_listened_, v_listened_;
};

// Critically damped smoothing of current towards target with a speed kept between calls.
float SmoothDamp(float current, float target, float& velocity, float smooth_time, float max_speed, float dt);

}  // namespace pf
