#pragma once
// Automatic layout: layout elements report min, preferred and flexible sizes; layout groups
// place their active children; content size fitters size their own rectangle.
//
// The UI pass recomputes layouts every frame before drawing (widths first, then heights, since
// text height depends on width). A controller writes a child only when its result changed since
// it last wrote, so a tween moving a laid-out child is not undone by an unchanged layout.
// LayoutRebuilder::ForceRebuild applies a layout now and writes unconditionally.
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace pf {

class RectTransform;

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight
};
// Horizontal share (0, 0.5, 1) and vertical share from the top (0, 0.5, 1) of an anchor.
float AnchorHorizontal(TextAnchor a);
float AnchorFromTop(TextAnchor a);

// -1 means "not given".
struct LayoutSizes {
  float min = -1, preferred = -1, flexible = -1;
};

class ILayoutElement {
 public:
  virtual ~ILayoutElement() = default;
  // axis 0: width, 1: height.
  virtual LayoutSizes GetLayoutSizes(int axis) const = 0;
  virtual int layoutPriority() const { return 0; }
  // Called children-first before sizes are read for an axis.
  virtual void CalculateLayoutInput(int /*axis*/) {}
};

class ILayoutController {
 public:
  virtual ~ILayoutController() = default;
  virtual void SetLayout(int axis, bool force) = 0;
};
// Controls its own rectangle (runs before the groups on the same object).
class ILayoutSelfController : public ILayoutController {};
// Controls its children.
class ILayoutGroup : public ILayoutController {};

// Overrides the sizes the other components of its object report.
class LayoutElement : public Component, public ILayoutElement {
 public:
  bool ignoreLayout = false;
  float minWidth = -1, minHeight = -1;
  float preferredWidth = -1, preferredHeight = -1;
  float flexibleWidth = -1, flexibleHeight = -1;
  int priority = 1;

  LayoutSizes GetLayoutSizes(int axis) const override;
  int layoutPriority() const override { return priority; }
};

struct RectOffset {
  float left = 0, right = 0, top = 0, bottom = 0;
  float horizontal() const { return left + right; }
  float vertical() const { return top + bottom; }
};

// A group computes all its children's places for an axis, then writes them only when one of
// them changed since its last write (or when forced); a change on the width pass rewrites the
// heights too.
class LayoutGroup : public Component, public ILayoutElement, public ILayoutGroup {
 public:
  RectOffset padding;
  TextAnchor childAlignment = TextAnchor::UpperLeft;

  void Awake() override;
  LayoutSizes GetLayoutSizes(int axis) const override;
  void CalculateLayoutInput(int axis) override;
  void SetLayout(int axis, bool force) final;

  RectTransform* rectTransform() const;
  // Active children that take part (no LayoutElement with ignoreLayout).
  std::vector<RectTransform*> rectChildren() const;
  void CollectRectChildren(std::vector<RectTransform*>& out) const;

 protected:
  void SetLayoutInputForAxis(float min, float preferred, float flexible, int axis);
  // Offset of a block of requiredSpace (without padding) placed by childAlignment.
  float GetStartOffset(int axis, float required_space_without_padding) const;
  float GetAlignmentOnAxis(int axis) const;
  // Places the children along one axis with SetChildAlongAxis.
  virtual void LayOut(int axis) = 0;
  // Places a child: pos from the left / top edge; size < 0 keeps the child's size.
  void SetChildAlongAxis(RectTransform* child, int axis, float pos, float size = -1);

  float total_min_[2] = {0, 0}, total_preferred_[2] = {0, 0}, total_flexible_[2] = {0, 0};
  std::vector<RectTransform*> children_;  // filled by CalculateLayoutInput

 private:
  struct Placement {
    RectTransform* child;
    int axis;
    float anchored, size;
  };
  void Commit(int axis, bool force);
  std::vector<Placement> pending_;
  bool rewrite_heights_ = false;
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  float spacing = 0;
  bool childForceExpandWidth = false;
  bool childForceExpandHeight = false;
  bool childControlWidth = false;
  bool childControlHeight = false;

 protected:
  void CalcAlongAxis(int axis, bool is_vertical);
  void SetChildrenAlongAxis(int axis, bool is_vertical);
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  void CalculateLayoutInput(int axis) override;

 protected:
  void LayOut(int axis) override { SetChildrenAlongAxis(axis, false); }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
 public:
  void CalculateLayoutInput(int axis) override;

 protected:
  void LayOut(int axis) override { SetChildrenAlongAxis(axis, true); }
};

class GridLayoutGroup : public LayoutGroup {
 public:
  enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
  enum class Axis { Horizontal, Vertical };
  enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };
  Vec2 cellSize{100, 100};
  Vec2 spacing{0, 0};
  Corner startCorner = Corner::UpperLeft;
  Axis startAxis = Axis::Horizontal;
  Constraint constraint = Constraint::Flexible;
  int constraintCount = 2;

  void CalculateLayoutInput(int axis) override;

 protected:
  void LayOut(int axis) override;
};

class ContentSizeFitter : public Component, public ILayoutSelfController {
 public:
  enum class FitMode { Unconstrained, MinSize, PreferredSize };
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;

  void Awake() override;
  void SetLayout(int axis, bool force) override;

 private:
  float last_[2] = {0, 0};
  bool has_last_[2] = {false, false};
};

namespace LayoutUtility {
// The sizes of an object as its layout group sees them: the highest-priority components that
// give a value; preferred is at least min; flexible is 0 when none gives one.
float GetMinSize(const RectTransform* rect, int axis);
float GetPreferredSize(const RectTransform* rect, int axis);
float GetFlexibleSize(const RectTransform* rect, int axis);
}  // namespace LayoutUtility

class LayoutRebuilder {
 public:
  // Computes and applies the layout of rect's subtree now.
  static void ForceRebuild(RectTransform* rect);
  static void ForceRebuildLayoutImmediate(RectTransform* rect) { ForceRebuild(rect); }
  // Asks for the subtree to be written unconditionally on the next pass.
  static void MarkLayoutForRebuild(RectTransform* rect);
  static bool IsRebuilding();
  // The UI pass: one subtree, widths then heights.
  static void Rebuild(RectTransform* root, bool force);
};

namespace detail {
// Ends a UI pass: marks from MarkLayoutForRebuild have been served.
void ClearLayoutRebuildMarks();
}  // namespace detail

}  // namespace pf
