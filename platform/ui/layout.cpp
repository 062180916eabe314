/*
 * Measures and places a tree of UI rectangles. Rebuild finishes the horizontal axis before it
 * starts the vertical, so heights can depend on settled widths; for each axis Calculate goes from
 * the leaves up, gathering sizes, and Control goes from the root down, handing them out. Layout
 * groups first queue their children's placements in pending_, and Commit then writes them if the
 * outcome differs from the last one written. PartsOf caches which components of an object take
 * part, and g_rebuilding keeps one rebuild from starting inside another.
 */
#include "platform/ui/layout.h"

#include <climits>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace pf {

namespace {
bool g_rebuilding = false;
// Forces every Rebuild, whatever its root, until ClearLayoutRebuildMarks resets it.
bool g_force_next = false;

// Clamp as layouts want it: below min gives min, then above max gives max.
float ClampLayout(float v, float lo, float hi) {
  // std::clamp is undefined when lo exceeds hi, which happens here when a flexible child's minimum
  // is larger than its group. The minimum wins: (50, 80, 60) gives 80.
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

// The components of an object that take part in layouts. Finding them takes dynamic casts, the
// bulk of a layout pass, so they are kept until the hierarchy changes (adding, destroying,
// enabling or activating anything).
struct LayoutParts {
  // The cache is keyed by address, and a new object may reuse a dead one's address; comparing this
  // token tells them apart.
  std::shared_ptr<detail::Life> life;  // of the object they belong to
  std::vector<std::pair<Component*, ILayoutElement*>> elements;
  std::vector<std::pair<Component*, ILayoutSelfController*>> controllers;
  std::vector<std::pair<Component*, ILayoutGroup*>> groups;
};

// Returns a shared pointer so that a caller can go on iterating its list even if a hierarchy
// change during the pass empties the cache.
std::shared_ptr<const LayoutParts> PartsOf(const GameObject* o) {
  static std::unordered_map<const GameObject*, std::shared_ptr<const LayoutParts>> cache;
  static uint64_t version = 0;
  if (version != detail::HierarchyVersion()) {
    cache.clear();
    version = detail::HierarchyVersion();
  }
  auto& entry = cache[o];
  if (entry && entry->life == o->LifeToken()) return entry;
  auto parts = std::make_shared<LayoutParts>();
  parts->life = o->LifeToken();
  for (auto& comp : o->Components()) {
    Component* c = comp.get();
    if (c->IsDestroyPending()) continue;
    if (auto* e = dynamic_cast<ILayoutElement*>(c)) parts->elements.emplace_back(c, e);
    if (auto* s = dynamic_cast<ILayoutSelfController*>(c)) parts->controllers.emplace_back(c, s);
    if (auto* g = dynamic_cast<ILayoutGroup*>(c)) parts->groups.emplace_back(c, g);
  }
  entry = parts;
  return parts;
}

// Whether a listed part takes part now (a part may be disabled or destroyed during the pass).
bool Takes(const Component* c) { return !c->IsDestroyPending() && c->isActiveAndEnabled(); }

// The argument which picks minimum (0), preferred (1) or flexible (2). A negative value means the
// element has no say. The highest priority wins even with a smaller value, and equal priorities
// give the larger value: 100 at priority 0 against 40 at priority 1 gives 40. If nothing answers,
// the result is 0.
float GetProperty(const RectTransform* rect, int axis, int which) {
  if (!rect) return 0;
  int best_priority = INT_MIN;
  float best = 0;
  auto parts = PartsOf(rect->gameObject());
  for (auto [c, e] : parts->elements) {
    if (!Takes(c)) continue;
    LayoutSizes s = e->GetLayoutSizes(axis);
    float v = which == 0 ? s.min : which == 1 ? s.preferred : s.flexible;
    if (v < 0) continue;
    int p = e->layoutPriority();
    if (p > best_priority) {
      best_priority = p;
      best = v;
    } else if (p == best_priority && v > best) {
      best = v;
    }
  }
  return best;
}

}  // namespace

// The anchors are numbered row by row, three to a row, so value 5 is column 2 (1.0, right) and row
// 1 (0.5, middle).
float AnchorHorizontal(TextAnchor a) { return static_cast<float>(static_cast<int>(a) % 3) * 0.5f; }
float AnchorFromTop(TextAnchor a) { return static_cast<float>(static_cast<int>(a) / 3) * 0.5f; }

LayoutSizes LayoutElement::GetLayoutSizes(int axis) const {
  if (axis == 0) return {minWidth, preferredWidth, flexibleWidth};
  return {minHeight, preferredHeight, flexibleHeight};
}

namespace LayoutUtility {
float GetMinSize(const RectTransform* rect, int axis) { return GetProperty(rect, axis, 0); }
float GetPreferredSize(const RectTransform* rect, int axis) {
  // An element may prefer less than its minimum; taking the larger keeps preferred from falling
  // below min, which the interpolation in SetChildrenAlongAxis relies on.
  return std::max(GetProperty(rect, axis, 0), GetProperty(rect, axis, 1));
}
float GetFlexibleSize(const RectTransform* rect, int axis) { return GetProperty(rect, axis, 2); }
}  // namespace LayoutUtility

// ---- LayoutGroup ----

void LayoutGroup::Awake() {
  UiSystem::EnsureInstalled();
  if (!GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
}

RectTransform* LayoutGroup::rectTransform() const { return GetComponent<RectTransform>(); }

std::vector<RectTransform*> LayoutGroup::rectChildren() const {
  std::vector<RectTransform*> out;
  CollectRectChildren(out);
  return out;
}

void LayoutGroup::CollectRectChildren(std::vector<RectTransform*>& out) const {
  out.clear();
  gameObject()->ForEachChild([&out](GameObject* child) {
    if (!child->activeSelf()) return;
    auto* rt = child->GetComponent<RectTransform>();
    if (!rt) return;
    bool ignored = false;
    child->ForEachComponent<LayoutElement>([&ignored](LayoutElement* le) {
      // A disabled LayoutElement has no say, so its child stays in the layout.
      if (le->enabled() && le->ignoreLayout) ignored = true;
    });
    if (!ignored) out.push_back(rt);
  });
}

// The list keeps its memory from one layout to the next.
void LayoutGroup::CalculateLayoutInput(int /*axis*/) { CollectRectChildren(children_); }

// These are the totals stored by the last CalculateLayoutInput; through them a group nested in
// another is measured like any other element.
LayoutSizes LayoutGroup::GetLayoutSizes(int axis) const {
  return {total_min_[axis], total_preferred_[axis], total_flexible_[axis]};
}

void LayoutGroup::SetLayoutInputForAxis(float min, float preferred, float flexible, int axis) {
  total_min_[axis] = min;
  total_preferred_[axis] = preferred;
  total_flexible_[axis] = flexible;
}

float LayoutGroup::GetAlignmentOnAxis(int axis) const {
  return axis == 0 ? AnchorHorizontal(childAlignment) : AnchorFromTop(childAlignment);
}

// Gives the distance from the left or top edge to the content. In a group 200 wide with 10 of
// padding on both sides, content of 100 leaves a surplus of 80, so centring starts it at 10 + 40 =
// 50. When the content is too big the surplus is negative, and centred or far-aligned content
// starts before the padding.
float LayoutGroup::GetStartOffset(int axis, float required_without_padding) const {
  float required = required_without_padding + (axis == 0 ? padding.horizontal() : padding.vertical());
  float available = VecAxis(rectTransform()->size(), axis);
  float surplus = available - required;
  return (axis == 0 ? padding.left : padding.top) + surplus * GetAlignmentOnAxis(axis);
}

// Queues a placement and moves nothing yet. pos runs from the left or top edge, while the anchored
// position is that of the pivot with y up: pos 10, size 40 and pivot 0.5 give 30 across and -30
// down. A negative size keeps the child's present one.
void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos, float size) {
  if (!child) return;
  if (size < 0) size = VecAxis(child->sizeDelta(), axis);
  float pivot = VecAxis(child->pivot(), axis);
  float anchored = axis == 0 ? pos + size * pivot : -pos - size * (1 - pivot);
  pending_.push_back({child, axis, anchored, size});
}

void LayoutGroup::SetLayout(int axis, bool force) {
  pending_.clear();
  LayOut(axis);
  Commit(axis, force);
}

// Compares the queue with what was last written to the children, not with where they are now, so a
// child moved by other code stays there while the layout's outcome is the same. One difference is
// enough to write the whole queue again.
void LayoutGroup::Commit(int axis, bool force) {
  bool changed = force || (axis == 1 && rewrite_heights_);
  for (const Placement& p : pending_) {
    if (changed) break;
    float anchor = p.axis == 0 ? 0.f : 1.f;
    RectTransform::Driven& d = p.child->driven();
    bool anchors_set = VecAxis(p.child->anchorMin(), p.axis) == anchor && VecAxis(p.child->anchorMax(), p.axis) == anchor;
    changed = !anchors_set || !d.has_pos[p.axis] || !d.has_size[p.axis] || d.pos[p.axis] != p.anchored ||
              d.size[p.axis] != p.size;
  }
  // A write in the horizontal pass makes the next vertical pass write too, even if its own numbers
  // are unchanged. The vertical pass then clears the flag.
  rewrite_heights_ = axis == 0 && changed;
  // Unchanged since the last write: leave whatever moved the children since.
  if (!changed) return;
  for (const Placement& p : pending_) {
    RectTransform* child = p.child;
    float anchor = p.axis == 0 ? 0.f : 1.f;
    // Both anchors go to the left or top edge first, because sizeDelta equals the size only when
    // the anchors coincide on that axis. The other axis keeps its values.
    Vec2 amin = child->anchorMin(), amax = child->anchorMax();
    SetVecAxis(amin, p.axis, anchor);
    SetVecAxis(amax, p.axis, anchor);
    child->SetAnchors(amin, amax);
    Vec2 sd = child->sizeDelta();
    SetVecAxis(sd, p.axis, p.size);
    child->SetSizeDelta(sd);
    Vec2 ap = child->anchoredPosition();
    SetVecAxis(ap, p.axis, p.anchored);
    child->SetAnchoredPosition(ap);
    RectTransform::Driven& d = child->driven();
    d.has_pos[p.axis] = d.has_size[p.axis] = true;
    d.pos[p.axis] = p.anchored;
    d.size[p.axis] = p.size;
  }
  pending_.clear();
}

// ---- Horizontal and vertical ----

namespace {
// A child whose size the group does not control counts with its present size as both minimum and
// preferred. Force expand gives any child a flexible weight of at least 1.
void GetChildSizes(const RectTransform* child, int axis, bool control, bool expand, float& min, float& pref,
                   float& flex) {
  if (!control) {
    min = VecAxis(child->sizeDelta(), axis);
    pref = min;
    flex = 0;
  } else {
    min = LayoutUtility::GetMinSize(child, axis);
    pref = LayoutUtility::GetPreferredSize(child, axis);
    flex = LayoutUtility::GetFlexibleSize(child, axis);
  }
  if (expand) flex = std::max(flex, 1.f);
}
}  // namespace

// Sums the children along the group's own direction and takes the largest across it. With padding
// 20, spacing 10 and children preferring 50 and 70, the preferred total is 150 along and 90
// across.
void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool is_vertical) {
  float pad = axis == 0 ? padding.horizontal() : padding.vertical();
  bool control = axis == 0 ? childControlWidth : childControlHeight;
  bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  float total_min = pad, total_pref = pad, total_flex = 0;
  bool along_other = is_vertical != (axis == 1);
  for (RectTransform* child : children_) {
    float min, pref, flex;
    GetChildSizes(child, axis, control, expand, min, pref, flex);
    if (along_other) {
      total_min = std::max(min + pad, total_min);
      total_pref = std::max(pref + pad, total_pref);
      total_flex = std::max(flex, total_flex);
    } else {
      total_min += min + spacing;
      total_pref += pref + spacing;
      total_flex += flex;
    }
  }
  // The loop added spacing after the last child too; an empty group has none to take back and
  // keeps just its padding.
  if (!along_other && !children_.empty()) {
    total_min -= spacing;
    total_pref -= spacing;
  }
  total_pref = std::max(total_min, total_pref);
  SetLayoutInputForAxis(total_min, total_pref, total_flex, axis);
}

// Relies on children_ and the totals that CalcAlongAxis stored for the same axis, so measuring has
// to come first.
void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool is_vertical) {
  float size = VecAxis(rectTransform()->size(), axis);
  bool control = axis == 0 ? childControlWidth : childControlHeight;
  bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
  float align = GetAlignmentOnAxis(axis);
  float pad = axis == 0 ? padding.horizontal() : padding.vertical();
  bool along_other = is_vertical != (axis == 1);
  if (along_other) {
    float inner = size - pad;
    for (RectTransform* child : children_) {
      float min, pref, flex;
      GetChildSizes(child, axis, control, expand, min, pref, flex);
      // Across the direction, a flexible child fills the inner width and others stop at their
      // preferred size. In a group of 200 with an inner width of 180, a child preferring 100 gets
      // 100, or 180 if flexible; a minimum of 220 overflows.
      float required = ClampLayout(inner, min, flex > 0 ? size : pref);
      float start = GetStartOffset(axis, required);
      if (control) {
        SetChildAlongAxis(child, axis, start, required);
      } else {
        // The child keeps its own size and is aligned inside the cell it would have filled.
        float in_cell = (required - VecAxis(child->sizeDelta(), axis)) * align;
        SetChildAlongAxis(child, axis, start + in_cell);
      }
    }
    return;
  }
  float pos = axis == 0 ? padding.left : padding.top;
  float multiplier = 0;
  // Space beyond the preferred total is shared out by flexible weight: a surplus of 60 over
  // weights 1 and 2 adds 20 and 40. With no weights, the whole block is shifted by the alignment
  // instead. The padding is taken off there because GetStartOffset adds it again.
  float surplus = size - total_preferred_[axis];
  if (surplus > 0) {
    if (total_flexible_[axis] == 0) pos = GetStartOffset(axis, total_preferred_[axis] - pad);
    else if (total_flexible_[axis] > 0) multiplier = surplus / total_flexible_[axis];
  }
  float lerp = 0;
  // Between the two totals, children grow from minimum to preferred in step: with totals of 100
  // and 200, a size of 150 puts each halfway. The test avoids dividing by zero when the totals are
  // equal; below the minimum total the children keep their minimums and overflow.
  if (total_min_[axis] != total_preferred_[axis])
    lerp = Clamp01((size - total_min_[axis]) / (total_preferred_[axis] - total_min_[axis]));
  for (RectTransform* child : children_) {
    float min, pref, flex;
    GetChildSizes(child, axis, control, expand, min, pref, flex);
    float child_size = Lerp(min, pref, lerp) + flex * multiplier;
    if (control) {
      SetChildAlongAxis(child, axis, pos, child_size);
    } else {
      float in_cell = (child_size - VecAxis(child->sizeDelta(), axis)) * align;
      SetChildAlongAxis(child, axis, pos + in_cell);
    }
    pos += child_size + spacing;
  }
}

void HorizontalLayoutGroup::CalculateLayoutInput(int axis) {
  // Refreshes children_, which CalcAlongAxis reads next.
  LayoutGroup::CalculateLayoutInput(axis);
  CalcAlongAxis(axis, false);
}

void VerticalLayoutGroup::CalculateLayoutInput(int axis) {
  LayoutGroup::CalculateLayoutInput(axis);
  CalcAlongAxis(axis, true);
}

// ---- Grid ----

void GridLayoutGroup::CalculateLayoutInput(int axis) {
  // The flexible size is reported as -1, so GetProperty passes over it. A grid without a fixed
  // count can shrink to one column and prefers a nearly square shape: 10 children ask for 4
  // columns.
  LayoutGroup::CalculateLayoutInput(axis);
  int count = static_cast<int>(children_.size());
  int n = std::max(1, constraintCount);
  if (axis == 0) {
    int min_cols, pref_cols;
    if (constraint == Constraint::FixedColumnCount) {
      min_cols = pref_cols = n;
    } else if (constraint == Constraint::FixedRowCount) {
      min_cols = pref_cols = static_cast<int>(std::ceil(count / static_cast<float>(n)));
    } else {
      min_cols = 1;
      pref_cols = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
    }
    SetLayoutInputForAxis(padding.horizontal() + (cellSize.x + spacing.x) * min_cols - spacing.x,
                          padding.horizontal() + (cellSize.x + spacing.x) * pref_cols - spacing.x, -1, 0);
    return;
  }
  int min_rows;
  if (constraint == Constraint::FixedColumnCount) {
    min_rows = static_cast<int>(std::ceil(count / static_cast<float>(n) - 0.001f));
  } else if (constraint == Constraint::FixedRowCount) {
    min_rows = n;
  } else {
    // The parent has already settled this width in the horizontal pass. One spacing is added
    // because n cells have n - 1 gaps: cells of 100 with spacing 10 fit three times into 320, as
    // 330 / 110. The 0.001 keeps an exact fit from rounding down to two.
    float width = rectTransform()->size().x;
    int cols = std::max(1, static_cast<int>(std::floor((width - padding.horizontal() + spacing.x + 0.001f) /
                                                       (cellSize.x + spacing.x))));
    min_rows = static_cast<int>(std::ceil(count / static_cast<float>(cols)));
  }
  float space = padding.vertical() + (cellSize.y + spacing.y) * min_rows - spacing.y;
  SetLayoutInputForAxis(space, space, -1, 1);
}

// Both passes work out the full cell arrangement, but each queues positions for its own axis.
void GridLayoutGroup::LayOut(int axis) {
  int count = static_cast<int>(children_.size());
  if (count == 0) return;
  Vec2 size = rectTransform()->size();
  int n = std::max(1, constraintCount);
  int cells_x = 1, cells_y = 1;
  if (constraint == Constraint::FixedColumnCount) {
    cells_x = n;
    if (count > cells_x) cells_y = count / cells_x + (count % cells_x > 0 ? 1 : 0);
  } else if (constraint == Constraint::FixedRowCount) {
    cells_y = n;
    if (count > cells_y) cells_x = count / cells_y + (count % cells_y > 0 ? 1 : 0);
  } else {
    // Cells that take up no room would divide by zero; the huge count is cut to the number of
    // children further down.
    cells_x = cellSize.x + spacing.x <= 0
                  ? INT_MAX
                  : std::max(1, static_cast<int>(std::floor((size.x - padding.horizontal() + spacing.x + 0.001f) /
                                                            (cellSize.x + spacing.x))));
    cells_y = cellSize.y + spacing.y <= 0
                  ? INT_MAX
                  : std::max(1, static_cast<int>(std::floor((size.y - padding.vertical() + spacing.y + 0.001f) /
                                                            (cellSize.y + spacing.y))));
  }
  // The start corner splits into a horizontal part (1 starts at the right) and a vertical part (1
  // starts at the bottom).
  int corner_x = static_cast<int>(startCorner) % 2;
  int corner_y = static_cast<int>(startCorner) / 2;
  int per_main, actual_x, actual_y;
  if (startAxis == Axis::Horizontal) {
    per_main = cells_x;
    // Counts the cells really used, so that alignment moves the filled block: two children in a
    // row with room for five are centred as a block two cells wide.
    actual_x = std::clamp(cells_x, 1, count);
    actual_y = std::clamp(cells_y, 1, static_cast<int>(std::ceil(count / static_cast<float>(per_main))));
  } else {
    per_main = cells_y;
    actual_y = std::clamp(cells_y, 1, count);
    actual_x = std::clamp(cells_x, 1, static_cast<int>(std::ceil(count / static_cast<float>(per_main))));
  }
  Vec2 required{actual_x * cellSize.x + (actual_x - 1) * spacing.x, actual_y * cellSize.y + (actual_y - 1) * spacing.y};
  Vec2 start{GetStartOffset(0, required.x), GetStartOffset(1, required.y)};
  for (int i = 0; i < count; ++i) {
    int px, py;
    if (startAxis == Axis::Horizontal) {
      px = i % per_main;
      py = i / per_main;
    } else {
      px = i / per_main;
      py = i % per_main;
    }
    // Mirrors the index within the used cells: with three columns, the first child goes to column
    // 2.
    if (corner_x == 1) px = actual_x - 1 - px;
    if (corner_y == 1) py = actual_y - 1 - py;
    if (axis == 0) SetChildAlongAxis(children_[i], 0, start.x + (cellSize.x + spacing.x) * px, cellSize.x);
    else SetChildAlongAxis(children_[i], 1, start.y + (cellSize.y + spacing.y) * py, cellSize.y);
  }
}

// ---- ContentSizeFitter ----

void ContentSizeFitter::Awake() {
  UiSystem::EnsureInstalled();
  if (!GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
}

// Writes when the fitted size differs from the last one written, so a size set by other code holds
// until then or until a forced pass. Unconstrained forgets that size, so switching fitting back on
// writes again.
void ContentSizeFitter::SetLayout(int axis, bool force) {
  FitMode fit = axis == 0 ? horizontalFit : verticalFit;
  if (fit == FitMode::Unconstrained) {
    has_last_[axis] = false;
    return;
  }
  RectTransform* rt = GetComponent<RectTransform>();
  float size = fit == FitMode::MinSize ? LayoutUtility::GetMinSize(rt, axis) : LayoutUtility::GetPreferredSize(rt, axis);
  if (!force && has_last_[axis] && last_[axis] == size) return;
  rt->SetSizeWithCurrentAnchors(static_cast<RectAxis>(axis), size);
  last_[axis] = size;
  has_last_[axis] = true;
}

// ---- Rebuilding ----

namespace {

// Children go first because a group adds up sizes that its children must already have measured.
// Inactive or dying objects are skipped with everything below them.
void Calculate(GameObject* o, int axis) {
  if (!o->activeSelf() || o->IsDestroyPending()) return;
  o->ForEachChild([axis](GameObject* child) { Calculate(child, axis); });
  auto parts = PartsOf(o);
  for (auto [c, e] : parts->elements)
    if (Takes(c)) e->CalculateLayoutInput(axis);
}

// Self controllers run before groups, so a group on the same object divides the fitted size, and
// children follow once their parent has placed them.
void Control(GameObject* o, int axis, bool force) {
  if (!o->activeSelf() || o->IsDestroyPending()) return;
  auto parts = PartsOf(o);
  for (auto [c, s] : parts->controllers)
    if (Takes(c)) s->SetLayout(axis, force);
  for (auto [c, g] : parts->groups)
    if (Takes(c)) g->SetLayout(axis, force);
  o->ForEachChild([axis, force](GameObject* child) { Control(child, axis, force); });
}

}  // namespace

void LayoutRebuilder::Rebuild(RectTransform* root, bool force) {
  // A call made from inside a running pass is dropped, not queued.
  if (!root || g_rebuilding) return;
  force = force || g_force_next;
  g_rebuilding = true;
  for (int axis = 0; axis < 2; ++axis) {
    Calculate(root->gameObject(), axis);
    Control(root->gameObject(), axis, force);
  }
  g_rebuilding = false;
}

void LayoutRebuilder::ForceRebuild(RectTransform* rect) { Rebuild(rect, true); }
// The rectangle is ignored: the mark is global.
void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* /*rect*/) { g_force_next = true; }
bool LayoutRebuilder::IsRebuilding() { return g_rebuilding; }

namespace detail {
void ClearLayoutRebuildMarks() { g_force_next = false; }
}  // namespace detail

}  // namespace pf
