/*
 * Checks bars that turn a progress value into a ratio of their range. The two Orvik::UI bars write
 * the ratio to the mask's fill amount and keep the value in current, which some animated fills
 * leave untouched; the Orvik::View bar scales its content along x and wraps past full. The UI
 * tests use 0.125 s frames and the View tests 0.05 s, and animated values are expected to be
 * linear in time.
 */
#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/ui_system.h"
#include "ui/widgets/progress_bar.h"
#include "widget_test_support.h"

using widgettest::WidgetTest;

namespace {

class ProgressBarTest : public WidgetTest {
 protected:
  void SetUp() override {
    WidgetTest::SetUp();
    pf::GameObject* o = pf::CreateUIObject("bar");
    bar = o->AddComponent<Orvik::UI::ProgressBar>();
    seg = pf::CreateUIObject("segmented")->AddComponent<Orvik::UI::SegmentedProgressBar>();
    // The casts give the list one element type, since seg has a derived type. Each bar gets its
    // own mask, which shows the ratio, and fill, which takes the colour.
    for (Orvik::UI::ProgressBar* b : {static_cast<Orvik::UI::ProgressBar*>(bar), static_cast<Orvik::UI::ProgressBar*>(seg)}) {
      b->mask = pf::CreateUIObject("mask", b->gameObject())->AddComponent<pf::UIImage>();
      b->fill = pf::CreateUIObject("fill", b->gameObject())->AddComponent<pf::UIImage>();
    }
  }
  float Fill() const { return bar->mask->fillAmount; }

  Orvik::UI::ProgressBar* bar = nullptr;
  Orvik::UI::SegmentedProgressBar* seg = nullptr;
};

TEST_F(ProgressBarTest, RatioTable) {
  struct Case {
    const char* name;
    float minimum, maximum;
    bool segmented, evenly;
    std::vector<float> segments;
    float progress, expected;
  };
  // With even distribution each of the three segments takes a third of the bar: 20 lies halfway
  // from 10 to 30, so the ratio is (2 + 0.5) / 3 = 0.833, where a linear bar gives 0.667.
  const std::vector<float> bounds = {5, 10, 30};
  const std::vector<Case> cases = {
      {"plain middle", 0, 30, false, false, {}, 15, 0.5f},
      {"plain is not clamped below", 0, 30, false, false, {}, -3, -0.1f},
      {"plain is not clamped above", 0, 30, false, false, {}, 45, 1.5f},
      {"plain offset range", 20, 60, false, false, {}, 30, 0.25f},
      {"segment bound 5", 0, 30, true, true, bounds, 5, 1.f / 3},
      {"inside the last segment", 0, 30, true, true, bounds, 20, (2 + 10.f / 20) / 3},
      {"exactly on bound 10 fills its segment", 0, 30, true, true, bounds, 10, 2.f / 3},
      {"half of the first segment", 0, 30, true, true, bounds, 2.5f, 0.5f / 3},
      {"at the maximum", 0, 30, true, true, bounds, 30, 1},
      {"past the maximum", 0, 30, true, true, bounds, 40, 1},
      {"past the last bound below the maximum", 0, 40, true, true, bounds, 35, 1},
      {"not evenly distributed: linear", 0, 30, true, false, bounds, 20, 2.f / 3},
      {"no segments: linear", 0, 30, true, true, {}, 20, 2.f / 3},
      {"first segment without width at its bound", 0, 30, true, true, {0, 10, 30}, 0, 1.f / 3},
      {"empty range: 0, no division", 10, 10, false, false, {}, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Orvik::UI::ProgressBar* b = c.segmented ? seg : bar;
    b->minimum = c.minimum;
    b->maximum = c.maximum;
    seg->isEvenlyDistributed = c.evenly;
    seg->segments = c.segments;
    float r = b->GetProgressRatio(c.progress);
    EXPECT_TRUE(std::isfinite(r));
    EXPECT_NEAR(r, c.expected, 1e-5);
  }
  EXPECT_TRUE(pf::Log::Contains("start calculate seg ratio"));
}

TEST_F(ProgressBarTest, ImmediateOperationsAndWhatTheyStore) {
  bar->Init(50, 100, 0);  // the range is in place before the fill is computed
  EXPECT_FLOAT_EQ(Fill(), 0.5f);
  EXPECT_EQ(bar->current, 50);
  bar->Init(0, 100, 0);
  EXPECT_EQ(Fill(), 0);

  // The numbers are value, maximum and minimum: (30 - 20) / (60 - 20) = 0.25.
  bar->Init(pf::Color::Red(), 30, 60, 20);
  EXPECT_FLOAT_EQ(Fill(), 0.25f);
  EXPECT_EQ(bar->fill->color, pf::Color::Red());
  EXPECT_EQ(bar->fillColor, pf::Color::Red());
  bar->SetFillColor(pf::Color::Blue());
  EXPECT_EQ(bar->fill->color, pf::Color::Blue());
  // SetFillColor recolours the image but leaves the fillColor stored by Init.
  EXPECT_EQ(bar->fillColor, pf::Color::Red());

  bar->UpdateRatio(0.5f);
  EXPECT_EQ(Fill(), 0.5f);
  // The ratio is turned back into a value: 20 + 0.5 x 40 = 40.
  EXPECT_EQ(bar->current, 40);
  bar->UpdateProgress(60);
  EXPECT_EQ(Fill(), 1);
  EXPECT_EQ(bar->current, 60);
}

TEST_F(ProgressBarTest, AnimatedFillsAreLinearAndLeaveCurrentAsDocumented) {
  bar->Init(7, 10, 0);
  bar->InitWithFillFromZero(3, 10, 0);
  EXPECT_EQ(Fill(), 0);  // the start is shown at once
  runner.Step(2);
  // Halfway through a 0.5 s fill from 0 to 0.3; current keeps the 7 from Init throughout.
  EXPECT_NEAR(Fill(), 0.15f, 1e-5);
  runner.Step(2);
  EXPECT_NEAR(Fill(), 0.3f, 1e-5);
  EXPECT_EQ(bar->current, 7);

  // Starts from the old current, not from what the fill showed.
  int calls = 0;
  bar->UpdateProgressWithAnimation(5, 0.25f, [&] { ++calls; });
  // Since current is still 7, the fill jumps from 0.3 to 0.7 before running down to 0.5 in two
  // frames.
  EXPECT_NEAR(Fill(), 0.7f, 1e-5);
  runner.Step();
  EXPECT_NEAR(Fill(), 0.6f, 1e-5);
  EXPECT_EQ(calls, 0);
  runner.Step();
  EXPECT_NEAR(Fill(), 0.5f, 1e-5);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(bar->current, 7);

  bar->MoveFill(2, 8);
  EXPECT_NEAR(Fill(), 0.2f, 1e-5);
  runner.Step(4);
  EXPECT_NEAR(Fill(), 0.8f, 1e-5);

  bar->UpdateRatioWithAnimation(0.9f, 0.25f, [&] { ++calls; });
  // The fill starts at 0.7 again, although MoveFill left it at 0.8, because current is still 7.
  EXPECT_NEAR(Fill(), 0.7f, 1e-5);
  runner.Step(2);
  EXPECT_NEAR(Fill(), 0.9f, 1e-5);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(bar->current, 7);

  bar->Init(20, 60, 20);
  bar->UpdateRatioWithAnimation(0.1f, 0.6f, 0.25f, [&] { ++calls; });
  // The target becomes 20 + 0.6 x 40 = 44; unlike the animations above, the form with a start
  // ratio stores it.
  EXPECT_FLOAT_EQ(bar->current, 44);  // stored at the start
  EXPECT_NEAR(Fill(), 0.1f, 1e-5);
  runner.Step(2);
  EXPECT_NEAR(Fill(), 0.6f, 1e-5);
  EXPECT_EQ(calls, 3);
  runner.Step(4);
  EXPECT_EQ(calls, 3);
}

TEST_F(ProgressBarTest, EmptyRangeLeavesTheFillAndStillAnswersCallers) {
  // A marker value: with minimum equal to maximum, no call below may change the fill.
  bar->mask->fillAmount = 0.4f;
  bar->Init(5, 10, 10);
  EXPECT_EQ(Fill(), 0.4f);
  EXPECT_EQ(bar->current, 5);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "empty range"));

  int calls = 0;
  bar->UpdateProgressWithAnimation(8, 0.5f, [&] { ++calls; });
  bar->UpdateRatioWithAnimation(0.5f, 0.5f, [&] { ++calls; });
  EXPECT_EQ(calls, 2);  // at once: nothing to animate
  bar->MoveFill(0, 20);
  bar->InitWithFillFromZero(3, 10, 10);
  // Six frames are 0.75 s, long enough for a 0.5 s animation to show if one had started.
  runner.Step(6);
  EXPECT_EQ(Fill(), 0.4f);
  EXPECT_EQ(calls, 2);
}

TEST_F(ProgressBarTest, MissingMaskIsSkippedButCallbacksRun) {
  bar->mask = nullptr;
  bar->Init(5, 10, 0);
  int calls = 0;
  bar->UpdateProgressWithAnimation(8, 0.25f, [&] { ++calls; });
  // The 0.25 s animation takes two frames; the third would show a second call.
  runner.Step(3);
  EXPECT_EQ(calls, 1);
}

class ViewProgressBarTest : public WidgetTest {
 protected:
  ViewProgressBarTest() : WidgetTest(0.05) {}
  void SetUp() override {
    WidgetTest::SetUp();
    bar = pf::GameObject::Create("bar")->AddComponent<Orvik::View::ProgressBar>();
    bar->progressContentT = &pf::GameObject::Create("content", bar->gameObject())->transform();
  }
  float X() const { return bar->progressContentT->localScale().x; }
  Orvik::View::ProgressBar* bar = nullptr;
};

TEST_F(ViewProgressBarTest, IncreasePastFullWrapsAtOneSpeed) {
  bar->SetRatio(0.8f);
  EXPECT_EQ(bar->progressContentT->localScale(), (pf::Vec3{0.8f, 1, 0}));
  int full = 0;
  // The target lies below the start, so the bar fills up and starts over: 0.2 to full plus 0.3
  // makes 0.5 in 1 s, and full is reached after 0.4 s.
  bar->IncreaseToRatio(0.3f, 1, [&] { ++full; });
  runner.Step(4);  // 0.2 s
  EXPECT_NEAR(X(), 0.9f, 1e-4);
  runner.Step(3);
  EXPECT_EQ(full, 0);
  runner.Step();  // 0.4 s: full, the action, and the second leg starts from 0
  EXPECT_EQ(full, 1);
  EXPECT_EQ(X(), 0);
  runner.Step(6);  // 0.7 s
  EXPECT_NEAR(X(), 0.15f, 1e-4);
  runner.Step(6);  // 1.0 s
  EXPECT_FLOAT_EQ(X(), 0.3f);
  EXPECT_TRUE(bar->increaseCoroutine->IsDone());
  EXPECT_EQ(full, 1);
}

TEST_F(ViewProgressBarTest, ANewIncreaseCutsTheOldOneWhereItStands) {
  bar->SetRatio(0);
  int full = 0;
  bar->IncreaseToRatio(1, 1, [&] { ++full; });
  runner.Step(10);  // 0.5 s
  EXPECT_NEAR(X(), 0.5f, 1e-4);
  bar->IncreaseToRatio(0.7f, 0.2f);
  // The new run starts from 0.5 and covers 0.2 in 0.2 s, or 0.05 a frame.
  runner.Step(2);
  EXPECT_NEAR(X(), 0.6f, 1e-4);
  runner.Step(2);
  EXPECT_FLOAT_EQ(X(), 0.7f);
  // One more second outlasts the old run, whose movement and full action must not return.
  runner.Step(20);
  EXPECT_FLOAT_EQ(X(), 0.7f);
  EXPECT_EQ(full, 0);

  // The same ratio only takes its time.
  bar->IncreaseToRatio(0.7f, 0.5f);
  // An equal ratio does not wrap: ten frames pass with the bar at rest before the run is done.
  runner.Step(5);
  EXPECT_FALSE(bar->increaseCoroutine->IsDone());
  runner.Step(5);
  EXPECT_TRUE(bar->increaseCoroutine->IsDone());
  EXPECT_FLOAT_EQ(X(), 0.7f);
}

}  // namespace
