/*
 * Checks how an element's rectangle follows from its anchors, pivot, size and position, and how it
 * reacts when a parent, the screen or the canvas tree changes. The tests build small trees with
 * the fixture's MakeCanvas and Box, change something and read the outcome through rect(),
 * worldRect(), GetWorldCorners() or Canvas::RootOf. Geometry is read straight after a change, with
 * no frame in between; only the tests of canvas scaling and of size notifications step the runner
 * first.
 */
#include <cmath>

#include "ui_test_util.h"

namespace {

using uitest::UiTest;

struct AnchorCase {
  const char* name;
  // The size is the anchor span times the parent's size plus size_delta, and the local rectangle
  // starts at minus pivot times size. For "top bar" that is 1 * 400 + 0 wide and 0 * 200 + 40
  // high, starting at (-200, -40). Its pivot lands on the middle of the parent's top edge, (300,
  // 300), so the world corner is (100, 260).
  pf::Vec2 anchor_min, anchor_max, pivot, anchored, size_delta;
  pf::Rect local;                // expected rect()
  pf::Vec2 world_min, world_max;  // expected world corners (lower-left, upper-right)
};

TEST_F(UiTest, AnchorsPivotAndSizeGiveRectAndCorners) {
  // Parent: 400 x 200 with its lower-left corner at (100, 100) on a 1:1 canvas.
  const AnchorCase cases[] = {
      {"centred point", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {-50, -25, 100, 50}, {250, 175}, {350, 225}},
      {"stretched with inset", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -10}, {-190, -95, 380, 190}, {110, 105}, {490, 295}},
      {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {50, 50}, {-50, -50, 50, 50}, {440, 240}, {490, 290}},
      {"top bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 40}, {-200, -40, 400, 40}, {100, 260}, {500, 300}},
      {"lower-left pivot", {0, 0}, {0, 0}, {0, 0}, {30, 40}, {10, 20}, {0, 0, 10, 20}, {130, 140}, {140, 160}},
      {"middle half", {0.25f, 0}, {0.75f, 1}, {0.5f, 0.5f}, {5, 0}, {0, -100}, {-100, -50, 200, 100}, {205, 150}, {405, 250}},
  };
  auto* canvas = MakeCanvas();
  auto* parent = Box(canvas, "parent", {100, 100}, {400, 200});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Children of earlier cases stay under the same parent, since siblings have no part in each
    // other's rectangles.
    auto* child = pf::CreateUIObject(c.name, parent);
    auto* rt = RT(child);
    rt->SetAnchors(c.anchor_min, c.anchor_max);
    rt->SetPivot(c.pivot);
    rt->SetSizeDelta(c.size_delta);
    rt->SetAnchoredPosition(c.anchored);
    EXPECT_EQ(rt->rect(), c.local);
    auto corners = rt->GetWorldCorners();
    EXPECT_NEAR(corners[0].x, c.world_min.x, 1e-3);
    EXPECT_NEAR(corners[0].y, c.world_min.y, 1e-3);
    EXPECT_NEAR(corners[2].x, c.world_max.x, 1e-3);
    EXPECT_NEAR(corners[2].y, c.world_max.y, 1e-3);
    // Upper-left and lower-right complete the rectangle in the documented order.
    EXPECT_NEAR(corners[1].x, c.world_min.x, 1e-3);
    EXPECT_NEAR(corners[1].y, c.world_max.y, 1e-3);
    EXPECT_NEAR(corners[3].x, c.world_max.x, 1e-3);
    EXPECT_NEAR(corners[3].y, c.world_min.y, 1e-3);
  }
}

TEST_F(UiTest, OffsetsAndParentEdgeInsets) {
  auto* canvas = MakeCanvas();
  auto* parent = Box(canvas, "parent", {0, 0}, {400, 200});
  auto* rt = RT(pf::CreateUIObject("child", parent));
  rt->Stretch();
  rt->SetOffsetMin({10, 5});
  rt->SetOffsetMax({-30, -15});
  // Offsets are measured from the anchors, here the parent's own corners: 400 - 10 - 30 = 360 wide
  // and 200 - 5 - 15 = 180 high.
  EXPECT_EQ(rt->worldRect(), (pf::Rect{10, 5, 360, 180}));
  EXPECT_EQ(rt->offsetMin(), (pf::Vec2{10, 5}));
  EXPECT_EQ(rt->offsetMax(), (pf::Vec2{-30, -15}));

  // Each call settles one axis and must leave the other alone. An inset of 20 from the top with a
  // height of 50 puts the lower edge at 200 - 20 - 50 = 130.
  rt->SetInsetAndSizeFromParentEdge(pf::RectEdge::Top, 20, 50);
  rt->SetInsetAndSizeFromParentEdge(pf::RectEdge::Left, 40, 100);
  EXPECT_EQ(rt->worldRect(), (pf::Rect{40, 130, 100, 50}));
}

TEST_F(UiTest, TransformMovesAreReadBackAndParentResizesKeepAnchors) {
  auto* canvas = MakeCanvas();
  auto* parent = Box(canvas, "parent", {0, 0}, {400, 200});
  auto* rt = RT(pf::CreateUIObject("child", parent));
  rt->SetAnchors({1, 1}, {1, 1});
  rt->SetPivot({1, 1});
  rt->SetSizeDelta({50, 50});
  rt->SetAnchoredPosition({-10, -10});

  // A tween (or any code) moving the Transform moves the element; the anchored position follows.
  pf::Vec3 world = rt->transform().position();
  // The pivot is the upper-right corner, at x = 400 - 10 = 390. Moved to 290 it lies 110 left of
  // the anchor, and the left edge is 290 - 50 = 240.
  rt->transform().SetPosition({world.x - 100, world.y, world.z});
  EXPECT_EQ(rt->anchoredPosition(), (pf::Vec2{-110, -10}));
  EXPECT_NEAR(rt->worldRect().x, 240, 1e-3);

  // The parent grows: the element stays anchored to its top-right corner.
  RT(parent)->SetSizeDelta({600, 300});
  EXPECT_EQ(rt->anchoredPosition(), (pf::Vec2{-110, -10}));
  // The anchor is now at (600, 300), so the unchanged offset puts the pivot at (490, 290) and the
  // lower-left corner at (440, 240).
  EXPECT_NEAR(rt->worldRect().x, 440, 1e-3);
  EXPECT_NEAR(rt->worldRect().y, 240, 1e-3);
}

TEST_F(UiTest, RootCanvasScalesReferenceResolutionToTheScreen) {
  struct Case {
    pf::Vec2 screen;
    float match;
    float scale;
    pf::Vec2 canvas_size;
  };
  // The match blends the width ratio (0) and the height ratio (1) to the 1080 x 1920 reference as
  // powers. In the last case the ratios are 2 and 1, and halfway gives sqrt(2), not the plain
  // average 1.5. The canvas size is the screen divided by the scale, as in 1080 / 0.5625 = 1920.
  const Case cases[] = {
      {{540, 960}, 0, 0.5f, {1080, 1920}},
      {{1080, 1080}, 0, 1, {1080, 1080}},
      {{1080, 1080}, 1, 0.5625f, {1920, 1920}},
      {{2160, 1920}, 0.5f, std::sqrt(2.f), {2160 / std::sqrt(2.f), 1920 / std::sqrt(2.f)}},
  };
  auto* canvas_object = MakeCanvas();
  auto* canvas = canvas_object->GetComponent<pf::Canvas>();
  // An element pinned to the top-right corner of the canvas.
  auto* corner = RT(pf::CreateUIObject("corner", canvas_object));
  corner->SetAnchors({1, 1}, {1, 1});
  corner->SetPivot({1, 1});
  corner->SetSizeDelta({100, 100});
  for (const auto& c : cases) {
    pf::UiSystem::SetScreenSize(c.screen);
    canvas->matchWidthOrHeight = c.match;
    // Screen and match are both set before the frame, so the canvas is judged on the new pair and
    // not on a mix with the previous case.
    runner.Step();
    EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4);
    EXPECT_NEAR(canvas->size().x, c.canvas_size.x, 1e-2);
    EXPECT_NEAR(canvas->size().y, c.canvas_size.y, 1e-2);
    pf::Rect r = corner->worldRect();
    // World rectangles are in screen pixels: the pinned corner must meet the screen's edge at
    // every scale, while its 100 units shrink to 50 pixels at scale 0.5.
    EXPECT_NEAR(r.x + r.width, c.screen.x, 1e-2);
    EXPECT_NEAR(r.y + r.height, c.screen.y, 1e-2);
    EXPECT_NEAR(r.width, 100 * c.scale, 1e-2);
  }
}

// Counts the calls instead of setting a flag, so that a repeated report shows up as well as a
// missing one.
struct SizeWatcher : pf::Component, pf::IRectTransformDimensionsChangeHandler {
  int calls = 0;
  void OnRectTransformDimensionsChange() override { ++calls; }
};

TEST_F(UiTest, SizeChangesAreReportedOncePerChange) {
  auto* canvas = MakeCanvas();
  auto* box = Box(canvas, "box", {0, 0}, {100, 100});
  auto* watcher = box->AddComponent<SizeWatcher>();
  runner.Step(2);
  // The first layout of a new element does not count as a change.
  EXPECT_EQ(watcher->calls, 0);
  RT(box)->SetSizeDelta({120, 100});
  // More frames than needed for one report: a handler called again each frame would raise the
  // count above 1.
  runner.Step(3);
  EXPECT_EQ(watcher->calls, 1);
}

// Rectangles, world corners and root canvases are kept between reads: each change that can alter a
// stretched grandchild shows in its next read.
TEST_F(UiTest, KeptRectanglesFollowEveryChangeAboveThem) {
  struct Case {
    const char* name;
    // The lambdas below capture nothing and so convert to plain function pointers. Each is given
    // both objects and uses the one it changes.
    void (*change)(pf::GameObject* outer, pf::GameObject* inner);
    float width, left;  // the grandchild's, in canvas units
  };
  // Both inner levels are stretched, so the leaf covers what its ancestors leave it. Outer spans x
  // 100 to 300: moving its left edge to 150 keeps the right edge and leaves 150, while anchoring
  // inner to the right half gives 100 + 0.5 * 200 = 200. Resizing and scaling hold the left edge
  // at 100 because the pivot of a Box is its lower-left corner.
  const Case cases[] = {
      {"unchanged", [](auto*, auto*) {}, 200, 100},
      {"outer resized", [](auto* outer, auto*) { RT(outer)->SetSizeDelta({300, 100}); }, 300, 100},
      {"outer sized on one axis",
       [](auto* outer, auto*) { RT(outer)->SetSizeWithCurrentAnchors(pf::RectAxis::Horizontal, 250); }, 250, 100},
      {"outer edge moved", [](auto* outer, auto*) { RT(outer)->SetOffsetMin({150, 100}); }, 150, 150},
      {"inner anchored to the right half", [](auto*, auto* inner) { RT(inner)->SetAnchors({0.5f, 0}, {1, 1}); }, 100, 200},
      {"outer scaled", [](auto* outer, auto*) { outer->transform().SetLocalScale({2, 2, 1}); }, 400, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh tree for each case, destroyed at its end, keeps one change from leaking into the
    // next.
    auto* canvas = MakeCanvas();
    auto* outer = Box(canvas, "outer", {100, 100}, {200, 100});
    auto* inner = pf::CreateUIObject("inner", outer);
    RT(inner)->Stretch();
    auto* leaf = pf::CreateUIObject("leaf", inner);
    RT(leaf)->Stretch();
    // Read first, so the change has kept values to make stale.
    (void)RT(leaf)->rect();
    (void)RT(leaf)->worldRect();
    c.change(outer, inner);
    // No frame is run after the change: the read itself has to notice that the kept values are
    // stale.
    const pf::Rect world = RT(leaf)->worldRect();
    EXPECT_NEAR(world.width, c.width, 1e-3);
    EXPECT_NEAR(world.x, c.left, 1e-3);
    pf::DestroyImmediate(canvas);
  }
}

// The root is the outermost enabled canvas above an object, so it must be found anew after a
// reparenting, a switch-off or an added canvas.
TEST_F(UiTest, TheRootCanvasFollowsCanvasesAddedAndSwitchedOff) {
  auto* lower = MakeCanvas(0, "lower");
  auto* upper = MakeCanvas(0, "upper");
  auto* box = Box(lower, "box", {0, 0}, {10, 10});
  EXPECT_EQ(pf::Canvas::RootOf(box), lower->GetComponent<pf::Canvas>());
  lower->SetParent(upper, false);
  EXPECT_EQ(pf::Canvas::RootOf(box), upper->GetComponent<pf::Canvas>());
  upper->GetComponent<pf::Canvas>()->SetEnabled(false);
  // Upper is still the parent of lower, but a disabled canvas is passed over.
  EXPECT_EQ(pf::Canvas::RootOf(box), lower->GetComponent<pf::Canvas>());
  auto* nested = Box(box, "nested", {0, 0}, {5, 5});
  nested->AddComponent<pf::Canvas>();
  // A canvas on the object itself does not make it the root while an enabled one lies above it.
  EXPECT_EQ(pf::Canvas::RootOf(nested), lower->GetComponent<pf::Canvas>());
  pf::DestroyImmediate(upper);
  EXPECT_EQ(pf::Canvas::RootOf(nullptr), nullptr);
}

}  // namespace
