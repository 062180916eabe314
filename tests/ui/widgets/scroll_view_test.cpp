/*
 * Checks two scroll components. For DynamicScrollRect, drag events go straight to its handlers,
 * and the runner then steps the elastic return or the coasting until a stop is reported. For
 * BaseVerticalScrollView, drags move the content at once, the release speed decays over the
 * following frames, and offsets are held to the content's range. The fixtures count stop and
 * change events, so a repeated report shows as well as a lost one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "ui/widgets/dynamic_scroll_rect.h"
#include "widget_test_support.h"

namespace {

using dynamicscroll::BaseVerticalScrollView;
using dynamicscroll::DynamicScrollRect;

// A 600 x 1000 view centred on a reference-size canvas, its content stretched over it.
class DynamicScrollRectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::GameObject* viewObject = widgettest::ElementOnCanvas("View", {600, 1000});
    pf::GameObject* viewport = pf::CreateUIObject("Viewport", viewObject);
    Stretch(viewport->GetComponent<pf::RectTransform>());
    content = pf::CreateUIObject("Content", viewport)->GetComponent<pf::RectTransform>();
    Stretch(content);
    scroll = viewObject->AddComponent<DynamicScrollRect>();
    scroll->horizontal = false;
    // Unrestricted keeps the ordinary limits out of the way; the elastic behaviour rests on
    // realMovementType, the 0 to 3000 range in clampedPosition and the needElasticReturn flag.
    scroll->movementType = pf::ScrollRect::MovementType::Unrestricted;
    scroll->realMovementType = pf::ScrollRect::MovementType::Elastic;
    scroll->clampedPosition = {0, 3000};
    scroll->onStopMoving += [this](const pf::PointerEventData*) { ++stops; };
    runner.Step();
  }
  static void Stretch(pf::RectTransform* rt) {
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetSizeDelta({0, 0});
    rt->SetAnchoredPosition({0, 0});
  }
  // Screen point of a canvas point (the canvas is at the reference size, centred view).
  static pf::Vec2 Screen(float dy) { return {540, 960 + dy}; }
  void Begin(pf::PointerEventData& e) {
    e.position = Screen(0);
    scroll->OnBeginDrag(e);
  }
  void DragTo(pf::PointerEventData& e, float dy) {
    e.position = Screen(dy);
    scroll->OnDrag(e);
  }

  pf::HeadlessRunner runner{1, 1.0 / 60};
  DynamicScrollRect* scroll = nullptr;
  pf::RectTransform* content = nullptr;
  int stops = 0;
};

TEST_F(DynamicScrollRectTest, RubberBandResistsPullsPastAnEnd) {
  struct Case {
    float startY, pull;
    bool elastic;
    float expectedY;
  };
  // 1000 x (1 - 1 / (1 + 0.55 x over / 1000)) of an over-stretch shows.
  const Case cases[] = {
      {0, -100, true, -52.13f},     // past the top
      {0, -1000, true, -354.84f},   // far past the top
      {0, 300, true, 300},          // inside the range: no resistance
      {3000, 100, true, 3052.13f},  // past the far end
      {0, -100, false, -100},       // not flagged: the list has not seen an end
  };
  for (const Case& c : cases) {
    content->SetAnchoredPosition({0, c.startY});
    // Resistance depends on this flag: a pull of 100 past the top shows 1000 x (1 - 1 / 1.055) =
    // 52.13 with it and the full 100 without it.
    scroll->needElasticReturn = c.elastic;
    pf::PointerEventData e;
    Begin(e);
    DragTo(e, c.pull);
    EXPECT_NEAR(content->anchoredPosition().y, c.expectedY, 0.01f) << "start " << c.startY << " pull " << c.pull;
    // Ends the drag before the next case sets a new position; no frame runs in between.
    scroll->OnEndDrag(e);
  }
}

TEST_F(DynamicScrollRectTest, ReleasedPastTheTopReturnsWithoutOvershootAndStopsOnce) {
  scroll->needElasticReturn = true;
  pf::PointerEventData e;
  Begin(e);
  DragTo(e, -200);
  scroll->OnEndDrag(e);
  float last = content->anchoredPosition().y;
  // A pull of 200 past the end shows as about 99, so the return has a real distance to cover.
  ASSERT_LT(last, -50);
  // For two seconds of frames y may rise towards 0 or rest there, but not fall back or pass it.
  for (int i = 0; i < 120; ++i) {
    runner.Step();
    float y = content->anchoredPosition().y;
    EXPECT_GE(y, last - 1e-4f) << "frame " << i;
    EXPECT_LE(y, 1e-4f) << "no overshoot past the top";
    last = y;
  }
  EXPECT_NEAR(last, 0, 1e-3);
  EXPECT_EQ(scroll->velocity(), pf::Vec2{});
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(scroll->isWaitingToStop);
}

TEST_F(DynamicScrollRectTest, ATapWithoutDragNeverReportsAStop) {
  runner.Tap(Screen(0));
  runner.Step(30);
  EXPECT_EQ(stops, 0);
}

TEST_F(DynamicScrollRectTest, FreeContentCoastsAndSlowsDown) {
  scroll->SetVelocity({0, 600});
  // No drag came before, so the flag that lets a stop be reported is set by hand.
  scroll->isWaitingToStop = true;
  runner.Step();
  float first = content->anchoredPosition().y;
  // The speed is damped before the move: 600 x 0.967 / 60 = 9.67.
  EXPECT_NEAR(first, 600 * std::pow(0.135f, 1 / 60.f) / 60, 0.01);
  runner.Step(600);
  // Damping alone would leave a tiny speed after 10 s, so an exact zero needs a cut-off.
  EXPECT_EQ(scroll->velocity(), pf::Vec2{});
  EXPECT_EQ(stops, 1);
  EXPECT_GT(content->anchoredPosition().y, first);
}

class BaseVerticalScrollViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::GameObject* viewObject = widgettest::ElementOnCanvas("Viewport", {600, 500});
    content = pf::CreateUIObject("Content", viewObject)->GetComponent<pf::RectTransform>();
    // Content of 2000 in a view of 500 gives y a range of 0 to 1500.
    content->SetSizeDelta({600, 2000});
    content->transform().SetLocalPosition({0, 0, 0});
    view = viewObject->AddComponent<BaseVerticalScrollView>();
    view->viewport = viewObject->GetComponent<pf::RectTransform>();
    view->content = content;
    view->onValueChanged += [this] { ++changes; };
    runner.Step();
  }
  float Y() const { return content->transform().localPosition().y; }

  pf::HeadlessRunner runner;
  BaseVerticalScrollView* view = nullptr;
  pf::RectTransform* content = nullptr;
  int changes = 0;
};

TEST_F(BaseVerticalScrollViewTest, ReleaseSpeedAveragesStepsAndDecaysInWholeUnits) {
  pf::PointerEventData e;
  e.position = {300, 100};
  view->OnPointerDown(e);
  e.position = {300, 120};
  view->OnDrag(e);
  e.position = {300, 160};
  view->OnDrag(e);
  view->OnPointerUp(e);  // a release where the drag ended adds a step of 0
  EXPECT_FLOAT_EQ(view->velocity, 15);
  EXPECT_FLOAT_EQ(Y(), 60);

  std::vector<float> moves;
  for (int i = 0; i < 12; ++i) {
    float before = Y();
    runner.Step();
    moves.push_back(Y() - before);
  }
  // The speed is cut before the first move. A factor of 0.85 with the fraction dropped fits this
  // row: 15 gives 12.75 and moves 12, 12 gives 10.2 and moves 10, and 1 ends at 0.
  EXPECT_EQ(moves, (std::vector<float>{12, 10, 8, 6, 5, 4, 3, 2, 1, 0, 0, 0}));
  EXPECT_EQ(view->velocity, 0);
}

TEST_F(BaseVerticalScrollViewTest, ContentStaysInRangeAndStillReportsChanges) {
  changes = 0;
  view->OffsetContent(-50);
  EXPECT_EQ(Y(), 0);
  // The position was held at 0, yet the change is reported.
  EXPECT_EQ(changes, 1);
  view->OffsetContent(5000);
  EXPECT_EQ(Y(), 1500);
  // The normalized position counts from the bottom: 0 at y 1500, 1 at y 0.
  EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 0);
  view->SetVerticalNormalizedPosition(2);  // clamped to the top
  EXPECT_EQ(Y(), 0);
  EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 1);
}

}  // namespace
