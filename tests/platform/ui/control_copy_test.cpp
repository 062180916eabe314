// The copy of a live control on a higher layer: it covers the control, draws it again above what
// lies between them, and a press on it runs the control's own click handlers, then its own.
#include <gtest/gtest.h>

#include "platform/ui/control_copy.h"
#include "ui_test_util.h"

namespace uitest {
namespace {

class ControlCopyTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    pf::GameObject* screen = MakeCanvas(0, "Screen");
    holder = Box(screen, "Holder", {100, 300}, {600, 400});
    // The control's button sits on a child of the object copied, as a label's parent might hold it.
    control = Box(holder, "Control", {50, 60}, {240, 100});
    control->AddComponent<pf::UIImage>()->color = {0, 0, 1, 1};
    pf::GameObject* face = ImageBox(control, "Face", {0, 0}, {240, 100});
    face->AddComponent<pf::Button>()->onClick.Add([this] { ++pressed; });
    pf::GameObject* layer = MakeCanvas(10, "Layer");
    pf::GameObject* blocker = Box(layer, "Blocker", {0, 0}, {1080, 1920});
    blocker->AddComponent<pf::UIImage>()->color = {0, 0, 0, 0.5f};
    copy = pf::CreateUIObject("Copy", layer)->AddComponent<pf::ControlCopy>();
    copy->onClick.Add([this] { copied.push_back(pressed); });
    copy->SetSource(control);
    runner.Step();
  }

  pf::GameObject* holder = nullptr;
  pf::GameObject* control = nullptr;
  pf::ControlCopy* copy = nullptr;
  int pressed = 0;
  std::vector<int> copied;  // the control's presses seen by each of the copy's
};

TEST_F(ControlCopyTest, ThePressRunsTheControlsHandlersFirstAndTheBlockerKeepsTheRestAway) {
  EXPECT_EQ(copy->ClickTarget(), control->FindChild("Face"));
  runner.Tap({250, 410});  // the control's centre: (100 + 50 + 120, 300 + 60 + 50)
  runner.Step(2);
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(copied, std::vector<int>{1});
  runner.Tap({600, 1200});
  runner.Step(2);
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(copied.size(), 1u);
}

TEST_F(ControlCopyTest, TheCopyFollowsTheControlAndDrawsItAboveTheBlocker) {
  RT(holder)->SetAnchoredPosition({200, 500});
  runner.Step();
  EXPECT_EQ(RT(copy->gameObject())->screenRect(), RT(control)->screenRect());
  RecordingRenderer r;
  pf::UiSystem::DrawCanvases(r);
  const pf::Rect at = RT(control)->screenRect();
  std::vector<size_t> drawnAt;  // indices of the fills over the control's rectangle
  size_t blocker = 0;
  for (size_t i = 0; i < r.calls.size(); ++i) {
    const DrawCall& c = r.calls[i];
    if (c.kind != "rect") continue;
    if (c.rect.width == 1080) blocker = i;
    if (c.rect == at && c.color == pf::Color{0, 0, 1, 1}) drawnAt.push_back(i);
  }
  ASSERT_EQ(drawnAt.size(), 2u);  // the control itself, and its copy
  EXPECT_LT(drawnAt[0], blocker);
  EXPECT_GT(drawnAt[1], blocker);
  // A hidden control leaves its copy blank and its press only the copy's.
  control->SetActive(false);
  r.calls.clear();
  pf::UiSystem::DrawCanvases(r);
  for (const DrawCall& c : r.calls) EXPECT_FALSE(c.kind == "rect" && c.rect == at);
  runner.Tap(at.Center());
  runner.Step(2);
  EXPECT_EQ(pressed, 0);
  EXPECT_EQ(copied, std::vector<int>{0});
}

}  // namespace
}  // namespace uitest
