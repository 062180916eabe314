#include <string>
#include <vector>

#include "platform/core/input.h"
#include "platform/core/time.h"
#include "platform/ui/ui.h"
#include "ui/widgets/animated_button.h"
#include "widget_test_support.h"

using widgettest::WidgetTest;

namespace {

// A 200 x 200 button at the lower-left corner of a root canvas, driven by injected pointer input.
class AnimatedButtonTest : public WidgetTest {
 protected:
  AnimatedButtonTest() : WidgetTest(0.05) {}
  void SetUp() override {
    WidgetTest::SetUp();
    pf::GameObject* canvas = pf::GameObject::Create("Canvas");
    canvas->AddComponent<pf::Canvas>();
    object = pf::CreateUIObject("button", canvas);
    auto* rt = object->GetComponent<pf::RectTransform>();
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetPivot({0, 0});
    rt->SetSizeDelta({200, 200});
    object->AddComponent<pf::UIImage>();
    animator = object->AddComponent<pf::Animator>();
    animator->AddState("Idle", 1, true);
    animator->AddState("Pressed", 0.1f);
    animator->AddTransition(pf::Animator::kAnyState, "Pressed").OnTrigger("Pressed");
    button = object->AddComponent<PellmoraKit::AnimatedButton>();
    button->onClick.Add([this] { clicks.push_back(pf::Time::time()); });
    runner.Step();  // Start: the button finds its animator
  }
  void Click(int pointer_button = 0) {
    pf::Input::InjectPointerDown({100, 100}, pointer_button);
    pf::Input::InjectPointerUp({100, 100}, pointer_button);
  }
  // Runs frames up to the given time since set-up, clicking at the given times.
  void RunTimeline(const std::vector<std::pair<double, int>>& clicks_at, double until) {
    const double start = pf::Time::time();
    size_t next = 0;
    while (pf::Time::time() - start < until - 1e-9) {
      if (next < clicks_at.size() && pf::Time::time() - start >= clicks_at[next].first - 1e-9) {
        Click(clicks_at[next].second);
        ++next;
      }
      runner.Step();
    }
    for (double& c : clicks) c -= start;
  }

  pf::GameObject* object = nullptr;
  pf::Animator* animator = nullptr;
  PellmoraKit::AnimatedButton* button = nullptr;
  std::vector<double> clicks;
};

TEST_F(AnimatedButtonTest, ClickTimelines) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, int>> clicks;  // (time, pointer button)
    bool trigger_once;
    std::vector<double> expected;  // onClick times; a click injected at t is handled at t + 0.1 (two frames)
  };
  const std::vector<Case> cases = {
      {"one click: onClick 0.1 s later", {{0, 0}}, false, {0.2}},
      {"two clicks 0.1 s apart: once", {{0, 0}, {0.1, 0}}, false, {0.2}},
      {"two clicks 0.3 s apart: twice", {{0, 0}, {0.3, 0}}, false, {0.2, 0.5}},
      {"right and middle buttons do nothing", {{0, 1}, {0.3, 2}}, false, {}},
      {"trigger once", {{0, 0}, {0.3, 0}}, true, {0.2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clicks.clear();
    button->Interactable = true;
    button->TriggerOnce = c.trigger_once;
    RunTimeline(c.clicks, 1);
    ASSERT_EQ(clicks.size(), c.expected.size());
    for (size_t i = 0; i < clicks.size(); ++i) EXPECT_NEAR(clicks[i], c.expected[i], 1e-4) << i;
    EXPECT_FALSE(button->blockInput);
    EXPECT_EQ(button->Interactable, !c.trigger_once || c.expected.empty());
  }
}

TEST_F(AnimatedButtonTest, PressPlaysTheAnimationAndBlocksForAFifthOfASecond) {
  Click();
  runner.Step(2);
  EXPECT_TRUE(button->blockInput);
  EXPECT_TRUE(animator->IsInState("Pressed"));
  runner.Step(3);  // 0.15 s
  EXPECT_TRUE(button->blockInput);
  runner.Step(1);  // 0.2 s after the press
  EXPECT_FALSE(button->blockInput);
}

TEST_F(AnimatedButtonTest, NotInteractableOrDisabledButtonsStayQuiet) {
  for (pf::PointerButton b : {pf::PointerButton::Right, pf::PointerButton::Middle}) {
    pf::PointerEventData e;
    e.button = b;
    button->OnPointerClick(e);
    EXPECT_FALSE(button->blockInput);
  }
  button->Interactable = false;
  Click();
  runner.Step(6);
  EXPECT_TRUE(clicks.empty());

  // Press from code skips the filters, but not while the button is inactive.
  button->Press();
  runner.Step(3);
  EXPECT_EQ(clicks.size(), 1u);
  object->SetActive(false);
  button->Press();
  object->SetActive(true);
  runner.Step(4);
  EXPECT_EQ(clicks.size(), 1u);

  // Hiding the button during the wait drops the pending click and clears the block.
  button->Interactable = true;
  Click();
  runner.Step(2);
  EXPECT_TRUE(button->blockInput);
  object->SetActive(false);
  EXPECT_FALSE(button->blockInput);
  runner.Step(4);
  object->SetActive(true);
  runner.Step(4);
  EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(AnimatedButtonTest, WithoutAPressedAnimationThePressShrinksTheButtonUntilTheClick) {
  pf::GameObject* plain = pf::CreateUIObject("plain", object->Parent());
  plain->transform().SetLocalScale({2, 2, 1});
  auto* other = plain->AddComponent<PellmoraKit::AnimatedButton>();
  int fired = 0;
  other->onClick.Add([&] { ++fired; });
  runner.Step();
  other->Press();
  EXPECT_TRUE(other->ShowsPressedLook());
  EXPECT_FLOAT_EQ(plain->transform().localScale().x, 1.8f);
  runner.Step(2);  // 0.1 s
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(other->ShowsPressedLook());
  EXPECT_FLOAT_EQ(plain->transform().localScale().x, 2.f);

  // The button with a "Pressed" animation leaves its scale to the animation.
  button->Press();
  EXPECT_FALSE(button->ShowsPressedLook());
  EXPECT_FLOAT_EQ(object->transform().localScale().x, 1.f);
}

}  // namespace
