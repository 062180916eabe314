#pragma once
// The rectangle of a UI object: anchors in the parent's rectangle, a pivot, an anchored position
// and a size delta. The object's Transform keeps the pivot's local position, so tweens and code
// that move the Transform move the UI element too; the rectangle picks such moves up the next
// time it is read.
//
// A new RectTransform starts centred in its parent (anchors, pivot 0.5; anchored position 0;
// size 100 x 100). Units are canvas units; a root canvas scales them to screen pixels, so world positions of UI
// objects are screen pixels (origin lower-left, y up).
#include <array>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace pf {

enum class RectAxis { Horizontal = 0, Vertical = 1 };
enum class RectEdge { Left, Right, Top, Bottom };

// Components on the same object that want to hear when the rectangle's size changed.
class IRectTransformDimensionsChangeHandler {
 public:
  virtual ~IRectTransformDimensionsChangeHandler() = default;
  virtual void OnRectTransformDimensionsChange() = 0;
};

class RectTransform : public Component {
 public:
  void Awake() override;

  Vec2 anchorMin() const { return anchor_min_; }
  Vec2 anchorMax() const { return anchor_max_; }
  Vec2 pivot() const { return pivot_; }
  Vec2 sizeDelta() const { return size_delta_; }
  Vec2 anchoredPosition() const;
  void SetAnchorMin(Vec2 v);
  void SetAnchorMax(Vec2 v);
  void SetAnchors(Vec2 min, Vec2 max);
  void SetPivot(Vec2 v);
  void SetSizeDelta(Vec2 v);
  void SetAnchoredPosition(Vec2 v);

  // Edges relative to the anchors: lower-left and upper-right corner offsets.
  Vec2 offsetMin() const;
  Vec2 offsetMax() const;
  void SetOffsetMin(Vec2 v);
  void SetOffsetMax(Vec2 v);

  // The rectangle in local units relative to the pivot (x, y: lower-left corner).
  Rect rect() const;
  Vec2 size() const { Rect r = rect(); return {r.width, r.height}; }
  void SetSizeWithCurrentAnchors(RectAxis axis, float size);
  // Anchors the rectangle to one parent edge at an inset, with a size along that axis.
  void SetInsetAndSizeFromParentEdge(RectEdge edge, float inset, float size);
  // Anchors to the parent's corners with no offsets: fills the parent.
  void Stretch();

  // Corners in order lower-left, upper-left, upper-right, lower-right.
  std::array<Vec3, 4> GetLocalCorners() const;
  std::array<Vec3, 4> GetWorldCorners() const;
  void GetWorldCorners(Vec3 out[4]) const;
  // Axis-aligned bounds of the world corners (screen pixels for overlay canvases).
  Rect worldRect() const;
  // Axis-aligned bounds of the corners on the screen.
  Rect screenRect() const;

  RectTransform* parentRect() const;

  // Re-reads a Transform moved from outside and writes the Transform after anchor or parent
  // changes. Getters call it; the UI pass runs it for every element each frame.
  void Sync() const;
  // Syncs the ancestors first (world queries).
  void SyncUpwards() const;

  // Layout bookkeeping: the last values a layout controller wrote, so an unchanged layout does
  // not overwrite what a tween did since.
  struct Driven {
    bool has_pos[2] = {false, false};
    bool has_size[2] = {false, false};
    float pos[2] = {0, 0};
    float size[2] = {0, 0};
  };
  Driven& driven() { return driven_; }
  // Size-change notification (called by the UI pass).
  void CheckDimensionsChanged();

 private:
  Vec2 AnchorReference() const;
  void Push();

  Vec2 anchor_min_{0.5f, 0.5f};
  Vec2 anchor_max_{0.5f, 0.5f};
  Vec2 pivot_{0.5f, 0.5f};
  Vec2 size_delta_{100, 100};
  mutable Vec2 anchored_{};
  mutable Vec2 mirror_{};
  mutable bool mirrored_ = false;
  Vec2 last_size_{};
  bool size_seen_ = false;
  Driven driven_;
  // The parent's RectTransform, looked up again when the parent changes.
  mutable Ref<RectTransform> parent_rect_;
  mutable const GameObject* parent_rect_owner_ = nullptr;
  // The rectangle, and the last Sync, as of the scene and rectangle versions they were made at:
  // nothing needs working out again until something moved or was resized.
  mutable Rect rect_;
  mutable uint64_t rect_scene_at_ = ~0ull, rect_at_ = ~0ull;
  mutable uint64_t synced_scene_at_ = ~0ull, synced_at_ = ~0ull;
};

namespace RectTransformUtility {
// The screen point in the rectangle's local space (relative to its pivot); false when the
// rectangle has no area on screen.
bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screen, Vec2* local);
bool RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screen);
}  // namespace RectTransformUtility

inline float VecAxis(Vec2 v, int axis) { return axis == 0 ? v.x : v.y; }
inline void SetVecAxis(Vec2& v, int axis, float value) { (axis == 0 ? v.x : v.y) = value; }

}  // namespace pf
