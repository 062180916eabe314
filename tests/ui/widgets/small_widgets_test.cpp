/*
 * Drives four small UI widgets through a headless engine and checks what they show after a known
 * number of frames. Each test builds its objects in code, steps the fixture's runner, then reads a
 * counter, a label, image colours or the captured log. Engine time moves only through runner.Step,
 * so the expected values follow from counting frames.
 */
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "ui/widgets/small_widgets.h"
#include "widget_test_support.h"

using widgettest::WidgetTest;

namespace {

class SmallWidgetsTest : public WidgetTest {
 protected:
  // Frames of 0.25 s are exact in binary, so four steps add up to exactly one second.
  SmallWidgetsTest() : WidgetTest(0.25) {}
};

TEST_F(SmallWidgetsTest, AutoShakeReplaysAfterEachCoolDownWhileEnabled) {
  pf::GameObject* o = pf::CreateUIObject("shaker");
  // Kept inactive until the widget's fields are set, so the cool-down is counted from
  // SetActive(true) below.
  o->SetActive(false);
  auto* animator = o->AddComponent<pf::Animator>();
  animator->AddState("Idle", 10, true);
  animator->AddState("Shake", 0.25f);
  // Going back to Idle when Shake ends makes each replay a fresh entry into the state, which is
  // what the counter counts.
  animator->AddTransition("Shake", "Idle").AtExitTime(1);
  int shakes = 0;
  animator->onStateEnter.Add([&](const std::string& s) { shakes += s == "Shake"; });
  auto* shaker = o->AddComponent<AutoShakeUI>();
  shaker->animator = animator;
  shaker->animationName = "Shake";
  shaker->animationCoolDown = 1;
  o->SetActive(true);
  runner.Step(3);  // 0.75 s
  EXPECT_EQ(shakes, 0);
  runner.Step(1);  // one cool-down after enabling
  EXPECT_EQ(shakes, 1);
  runner.Step(4);
  EXPECT_EQ(shakes, 2);
  shaker->SetEnabled(false);
  runner.Step(8);
  EXPECT_EQ(shakes, 2);
  // Enabling again starts a whole new cool-down; the eight disabled frames count for nothing.
  shaker->SetEnabled(true);
  runner.Step(4);
  EXPECT_EQ(shakes, 3);
}

TEST_F(SmallWidgetsTest, WaitingTextCyclesDots) {
  struct Case {
    int max_dots;
    std::vector<std::string> expected;  // after every 1.25 s (five frames: strictly past the period)
  };
  const std::vector<Case> cases = {
      {3, {"Loading.", "Loading..", "Loading...", "Loading", "Loading."}},
      {0, {"Loading", "Loading", "Loading"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max_dots);
    pf::GameObject* o = pf::CreateUIObject("waiting");
    auto* label = o->AddComponent<pf::Text>();
    auto* waiting = o->AddComponent<WaitingTextController>();
    waiting->waitingText = label;
    waiting->maxDotCount = c.max_dots;
    o->SetActive(false);
    waiting->Init("Loading");
    EXPECT_TRUE(o->activeSelf());
    EXPECT_EQ(label->text, "Loading");
    for (const std::string& expected : c.expected) {
      runner.Step(4);  // exactly the period: not yet
      runner.Step(1);
      EXPECT_EQ(label->text, expected);
    }
    pf::Destroy(o);
  }
}

TEST_F(SmallWidgetsTest, LoadingPanelMovesTheGrayHighlightRound) {
  pf::GameObject* o = pf::CreateUIObject("loading");
  auto* panel = o->AddComponent<LoadingPanel>();
  std::vector<pf::UIImage*> circles;
  for (int i = 0; i < 3; ++i) {
    circles.push_back(pf::CreateUIObject("circle", o)->AddComponent<pf::UIImage>());
    panel->circleImages.push_back(circles.back());
  }
  circles[0]->color = pf::Color::Gray();
  panel->changeCirclePeriod = 0.5f;
  // Index of the only gray circle, -1 if none is gray and -2 if several are, so a lost or doubled
  // highlight also fails the comparison.
  auto gray_index = [&] {
    int found = -1;
    for (int i = 0; i < 3; ++i)
      if (circles[i]->color == pf::Color::Gray()) found = found == -1 ? i : -2;
    return found;
  };
  std::vector<int> seen;
  for (int frame = 0; frame < 8; ++frame) {
    runner.Step();
    seen.push_back(gray_index());
  }
  // The period of 0.5 s is two frames: the highlight moves in frames 2, 4, 6 and 8, and wraps from
  // circle 2 to circle 0 in frame 6.
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 1, 2, 2, 0, 0, 1}));

  // No circles: nothing to move, nothing to crash on.
  panel->circleImages.clear();
  runner.Step(4);
  EXPECT_EQ(panel->currentCircleIdx, 1);
}

TEST_F(SmallWidgetsTest, RectChangeDetectorLogsNewSizes) {
  pf::GameObject* canvas = pf::GameObject::Create("Canvas");
  canvas->AddComponent<pf::Canvas>();
  pf::GameObject* o = pf::CreateUIObject("rect", canvas);
  o->AddComponent<RectChangeDetector>();
  runner.Step();
  EXPECT_FALSE(pf::Log::Contains("rect is changed to size"));
  o->GetComponent<pf::RectTransform>()->SetSizeDelta({300, 40});
  runner.Step();
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "rect is changed to size (300.00, 40.00)"));
}

}  // namespace
