/*
 * Keeps a UI rectangle's anchors, pivot, size and anchored position in step with its Transform,
 * which other code may also move. Sync compares the Transform with the last position written here:
 * a difference flows into the anchored position, otherwise anchors and parent drive the Transform.
 * Placement setters Sync first, change their fields, then Push the result out. Rectangles and
 * syncs are cached against the scene version and a shared rectangle version, so a change to
 * anchors, pivot or size has to raise the latter through Resized.
 */
#include "platform/ui/rect_transform.h"

#include <algorithm>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/ui_system.h"

namespace pf {

namespace {
// Bumped by every change of anchors, pivot or size of any rectangle.
uint64_t g_rect_version = 0;
// One counter serves all rectangles because a resize can reach any descendant; raising it makes
// each cached result stale without searching for the affected ones.
void Resized() { ++g_rect_version; }
}  // namespace

void RectTransform::Awake() {
  UiSystem::EnsureInstalled();
  // A new element sits at its anchors (the middle of its parent).
  anchored_ = {};
  // Overwrites the local x and y the Transform had before; z is kept.
  Push();
}

// Looks only at the direct parent, so a plain object in between cuts the chain. A miss is not
// cached, which lets a RectTransform added to the parent later be found.
RectTransform* RectTransform::parentRect() const {
  GameObject* parent = gameObject() ? gameObject()->Parent() : nullptr;
  if (!parent) return nullptr;
  if (parent == parent_rect_owner_)
    if (RectTransform* cached = parent_rect_.Get(); cached && !cached->IsDestroyPending()) return cached;
  RectTransform* found = parent->GetComponent<RectTransform>();
  parent_rect_ = found;
  parent_rect_owner_ = found ? parent : nullptr;
  return found;
}

// The point, in the parent's local space, that the anchored position is measured from. For a
// parent 200 wide with pivot 0.5, anchors 0 to 1 and own pivot 0.25 give x = -100 + 200 * 0.25 =
// -50.
Vec2 RectTransform::AnchorReference() const {
  RectTransform* parent = parentRect();
  if (!parent) return {};
  Rect p = parent->rect();
  Vec2 a{Lerp(anchor_min_.x, anchor_max_.x, pivot_.x), Lerp(anchor_min_.y, anchor_max_.y, pivot_.y)};
  return {p.x + p.width * a.x, p.y + p.height * a.y};
}

void RectTransform::Sync() const {
  // An outside move is noticed only if it raised the scene version.
  if (synced_scene_at_ == detail::g_scene_version && synced_at_ == g_rect_version) return;
  Vec3 local = transform().localPosition();
  Vec2 ref = AnchorReference();
  // With reference 50 and anchored 10 the mirror holds 60; a tween to 75 makes the anchored
  // position 25. Before the first write there is no mirror to compare, so the anchors win.
  if (mirrored_ && (local.x != mirror_.x || local.y != mirror_.y)) {
    // Moved through the Transform: the anchored position follows.
    anchored_ = Vec2{local.x, local.y} - ref;
    mirror_ = {local.x, local.y};
  } else {
    Vec2 want = ref + anchored_;
    if (local.x != want.x || local.y != want.y) transform().SetLocalPosition({want.x, want.y, local.z});
    mirror_ = want;
  }
  mirrored_ = true;
  // Recorded after the write above, so a version raised by that write counts as already handled.
  synced_scene_at_ = detail::g_scene_version;
  synced_at_ = g_rect_version;
}

void RectTransform::SyncUpwards() const {
  // The root first, down to this one.
  if (const RectTransform* parent = parentRect()) parent->SyncUpwards();
  Sync();
}

// Writes without reading the Transform back, so an outside move not yet taken in by Sync would be
// lost.
void RectTransform::Push() {
  Resized();
  Vec2 want = AnchorReference() + anchored_;
  Vec3 local = transform().localPosition();
  transform().SetLocalPosition({want.x, want.y, local.z});
  mirror_ = want;
  mirrored_ = true;
}

Vec2 RectTransform::anchoredPosition() const {
  Sync();
  return anchored_;
}

void RectTransform::SetAnchoredPosition(Vec2 v) {
  Sync();
  anchored_ = v;
  Push();
}

// Sync comes before the change so that a pending outside move is measured against the old anchors.
// The anchored position and size delta are kept, so the element may move and resize.
void RectTransform::SetAnchorMin(Vec2 v) {
  Sync();
  if (v == anchor_min_) return;  // unchanged: nothing moves
  anchor_min_ = v;
  Push();
}

void RectTransform::SetAnchorMax(Vec2 v) {
  Sync();
  if (v == anchor_max_) return;  // unchanged: nothing moves
  anchor_max_ = v;
  Push();
}

void RectTransform::SetAnchors(Vec2 min, Vec2 max) {
  Sync();
  if (min == anchor_min_ && max == anchor_max_) return;  // unchanged: nothing moves
  anchor_min_ = min;
  anchor_max_ = max;
  Push();
}

// The anchored position is kept, so the rectangle shifts around it: at width 100, going from pivot
// 0.5 to 0 moves the left edge from -50 to 0 relative to that point.
void RectTransform::SetPivot(Vec2 v) {
  Sync();
  if (v == pivot_) return;  // unchanged: nothing moves
  pivot_ = v;
  Push();
}

// No Push is needed, because the pivot's position does not depend on the element's own size.
void RectTransform::SetSizeDelta(Vec2 v) {
  if (v.x == size_delta_.x && v.y == size_delta_.y) return;
  size_delta_ = v;
  Resized();
}

Vec2 RectTransform::offsetMin() const {
  Vec2 a = anchoredPosition();
  return {a.x - size_delta_.x * pivot_.x, a.y - size_delta_.y * pivot_.y};
}

Vec2 RectTransform::offsetMax() const {
  Vec2 a = anchoredPosition();
  return {a.x + size_delta_.x * (1 - pivot_.x), a.y + size_delta_.y * (1 - pivot_.y)};
}

// Keeps the upper-right corner still. With size 100, pivot 0.5 and anchored 0, moving the offset
// from -50 to -30 gives size 80 and anchored 10, so the far edge remains at 50.
void RectTransform::SetOffsetMin(Vec2 v) {
  Vec2 d = v - offsetMin();
  size_delta_ -= d;
  Resized();
  Vec2 a = anchoredPosition();
  SetAnchoredPosition({a.x + d.x * (1 - pivot_.x), a.y + d.y * (1 - pivot_.y)});
}

// The mirror case: the lower-left corner stays, so the pivot moves by its own share of the change.
void RectTransform::SetOffsetMax(Vec2 v) {
  Vec2 d = v - offsetMax();
  size_delta_ += d;
  Resized();
  Vec2 a = anchoredPosition();
  SetAnchoredPosition({a.x + d.x * pivot_.x, a.y + d.y * pivot_.y});
}

Rect RectTransform::rect() const {
  if (rect_scene_at_ == detail::g_scene_version && rect_at_ == g_rect_version) return rect_;
  Vec2 parent_size;
  if (RectTransform* parent = parentRect()) {
    Rect p = parent->rect();
    parent_size = {p.width, p.height};
  }
  // The anchors' span of the parent plus the delta: parent 400, anchors 0.25 to 0.75 and delta -20
  // give 180.
  float w = parent_size.x * (anchor_max_.x - anchor_min_.x) + size_delta_.x;
  float h = parent_size.y * (anchor_max_.y - anchor_min_.y) + size_delta_.y;
  rect_ = {-pivot_.x * w, -pivot_.y * h, w, h};
  rect_scene_at_ = detail::g_scene_version;
  rect_at_ = g_rect_version;
  return rect_;
}

void RectTransform::SetSizeWithCurrentAnchors(RectAxis axis, float size) {
  int a = static_cast<int>(axis);
  float parent = 0;
  if (RectTransform* p = parentRect()) parent = VecAxis(p->size(), a);
  // Solves the formula in rect() for the delta: size 100 in a parent of 400 with anchors 0 to 1
  // needs -300. The delta is then fixed, so a later parent resize changes the size again.
  const float want = size - parent * (VecAxis(anchor_max_, a) - VecAxis(anchor_min_, a));
  if (VecAxis(size_delta_, a) == want) return;
  SetVecAxis(size_delta_, a, want);
  Resized();
}

void RectTransform::SetInsetAndSizeFromParentEdge(RectEdge edge, float inset, float size) {
  int axis = (edge == RectEdge::Top || edge == RectEdge::Bottom) ? 1 : 0;
  bool end = edge == RectEdge::Top || edge == RectEdge::Right;
  float anchor = end ? 1.f : 0.f;
  Sync();
  SetVecAxis(anchor_min_, axis, anchor);
  SetVecAxis(anchor_max_, axis, anchor);
  SetVecAxis(size_delta_, axis, size);
  float p = VecAxis(pivot_, axis);
  // Places the pivot inward from the edge: inset 10, size 100 and pivot 0.5 give 60 from the left
  // or -60 from the right.
  SetVecAxis(anchored_, axis, end ? -inset - size * (1 - p) : inset + size * p);
  Push();
}

void RectTransform::Stretch() {
  Sync();
  anchor_min_ = {0, 0};
  anchor_max_ = {1, 1};
  size_delta_ = {0, 0};
  anchored_ = {0, 0};
  Push();
}

std::array<Vec3, 4> RectTransform::GetLocalCorners() const {
  Rect r = rect();
  return {Vec3{r.x, r.y, 0}, Vec3{r.x, r.y + r.height, 0}, Vec3{r.x + r.width, r.y + r.height, 0},
          Vec3{r.x + r.width, r.y, 0}};
}

std::array<Vec3, 4> RectTransform::GetWorldCorners() const {
  // TransformPoint goes through the whole parent chain, so an ancestor with a stale Transform
  // would misplace the corners.
  SyncUpwards();
  auto corners = GetLocalCorners();
  for (auto& c : corners) c = transform().TransformPoint(c);
  return corners;
}

void RectTransform::GetWorldCorners(Vec3 out[4]) const {
  auto corners = GetWorldCorners();
  std::copy(corners.begin(), corners.end(), out);
}

namespace {
// For a rotated rectangle the box is larger than the rectangle itself: a 100 square turned 45
// degrees gives about 141 a side.
Rect Bounds2D(const std::array<Vec3, 4>& c) {
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (auto& p : c) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

Rect RectTransform::worldRect() const { return Bounds2D(GetWorldCorners()); }

// Without a root canvas the world corners are taken as screen positions.
Rect RectTransform::screenRect() const {
  auto corners = GetWorldCorners();
  if (Canvas* root = Canvas::RootOf(gameObject()))
    for (auto& c : corners) {
      Vec2 s = root->WorldToScreen(c);
      c = {s.x, s.y, 0};
    }
  return Bounds2D(corners);
}

// The first call only records the size. The new size is stored before handlers run, so a resize
// made inside one is reported by the next call.
void RectTransform::CheckDimensionsChanged() {
  Vec2 s = size();
  if (size_seen_ && s == last_size_) return;
  bool notify = size_seen_;
  size_seen_ = true;
  last_size_ = s;
  if (!notify) return;
  for (auto* handler : gameObject()->GetComponents<IRectTransformDimensionsChangeHandler>())
    if (auto* c = dynamic_cast<Component*>(handler); c && c->isActiveAndEnabled()) handler->OnRectTransformDimensionsChange();
}

namespace RectTransformUtility {

bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screen, Vec2* local) {
  rect.SyncUpwards();
  Vec3 s = rect.transform().lossyScale();
  // A zero scale has no inverse; local is left unwritten.
  if (s.x == 0 || s.y == 0) return false;
  Canvas* root = Canvas::RootOf(rect.gameObject());
  Vec3 world = root ? root->ScreenToWorld(screen) : Vec3{screen.x, screen.y, 0};
  Vec3 p = rect.transform().InverseTransformPoint(world);
  if (local) *local = {p.x, p.y};
  return true;
}

// Tests in local space, so a rotated rectangle is matched by its true shape and not by its bounds.
bool RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screen) {
  Vec2 local;
  return ScreenPointToLocalPointInRectangle(rect, screen, &local) && rect.rect().Contains(local);
}

}  // namespace RectTransformUtility

}  // namespace pf
