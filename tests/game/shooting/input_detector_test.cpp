// Presses looked at before the aim: the swap icon swaps, the energy orb is a skill press (a short
// tap on a ready orb releases, a long press or an orb that is not ready shows the description),
// anything else switches the aim on; an open popup takes presses for itself.
#include <gtest/gtest.h>

#include "game/shooting/input_detector.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "tests/game/shooting/launcher_scene.h"

namespace {

using namespace shooting_test;

// Plays pointer presses through a launcher scene with two UI buttons wired to the detector, then
// judges each press by three results: which bubble is in front, how often the skill callbacks ran,
// and whether the shooter still accepts input. The fixture builds the board, then the buttons, and
// steps once before it measures the points that the tests press. The popup flag and the ready flag
// are plain fields, so a test can change them between presses.
struct PopupScreen : PellmoraKit::GameScreenLink {
  bool popup = false;
  bool HasOpenPopup() const override { return popup; }
};

class InputDetectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Same 540 x 960 as the scene's camera, so one pointer position fits both the buttons and the
    // board.
    pf::UiSystem::SetScreenSize({540, 960});
    scene.Load(R"(Red Blue Green Red Blue Green Red Blue Green
                    Red Blue Green Red Blue Green Red Blue)",
               10);
    auto* canvas = pf::GameObject::Create("Canvas");
    canvas->AddComponent<pf::Canvas>();
    detector = pf::GameObject::Create("Input")->AddComponent<PellmoraKit::InputDetector>();
    detector->gameScreen = &screen;
    detector->playerBubbles = scene.bubbles;
    detector->shooter = scene.shooter;
    detector->swapBubblesIcon = Button(canvas, "Swap", {20, 20});
    detector->energyOrb = Button(canvas, "Orb", {420, 20});
    scene.bubbles->SwapBubblesIcon = detector->swapBubblesIcon;
    detector->onSkillTap = [this](pf::GameObject*) { ++taps; };
    detector->onSkillDescription = [this](pf::GameObject*) { ++descriptions; };
    // Reads the field at call time, so a test may change it after SetUp.
    detector->isMainSkillReady = [this] { return ready; };
    // Must come before the two centres are read, as they come from the laid-out rectangles.
    scene.board.runner.Step();  // the canvas lays out its elements
    swapIcon = Centre(detector->swapBubblesIcon.Get());
    orb = Centre(detector->energyOrb.Get());
  }
  // The size is static state and would otherwise carry over into later tests.
  void TearDown() override { pf::UiSystem::SetScreenSize({0, 0}); }

  static pf::GameObject* Button(pf::GameObject* canvas, const std::string& name, pf::Vec2 at) {
    pf::GameObject* o = pf::CreateUIObject(name, canvas);
    auto* rect = o->GetComponent<pf::RectTransform>();
    // With anchors and pivot at zero, `at` is the button's corner: {20, 20} with size 100 spans 20
    // to 120, centre 70.
    rect->SetAnchors({0, 0}, {0, 0});
    rect->SetPivot({0, 0});
    rect->SetSizeDelta({100, 100});
    rect->SetAnchoredPosition(at);
    o->AddComponent<pf::UIImage>();
    return o;
  }
  static pf::Vec2 Centre(pf::GameObject* o) {
    auto r = o->GetComponent<pf::RectTransform>()->screenRect();
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
  // A press at a screen point held for the given seconds.
  void Press(pf::Vec2 at, double seconds = 0.1) {
    scene.board.runner.PointerDown(at);
    // The press gets a frame of its own before the hold time starts.
    scene.board.runner.Step();
    scene.board.runner.StepSeconds(seconds);
    scene.board.runner.PointerUp(at);
    scene.board.runner.Step();
  }

  LauncherScene scene;
  PopupScreen screen;
  PellmoraKit::InputDetector* detector = nullptr;
  int taps = 0, descriptions = 0;
  bool ready = true;
  pf::Vec2 swapIcon, orb;
  // Between the buttons, which end at x = 120 and start at x = 420. At 60 pixels per unit, y = 30
  // is world -7.5, under the launcher at -6.
  const pf::Vec2 belowLauncher{270, 30};
};

TEST_F(InputDetectorTest, SwapIconSwapsAndSwitchesTheAimOffAnyOtherPressSwitchesItOn) {
  pf::GameObject* first = scene.bubbles->PrimaryBubble();
  Press(swapIcon);
  // Gives the swap time to finish before the bubbles are compared.
  scene.board.runner.StepSeconds(0.3);
  EXPECT_FALSE(scene.shooter->IsInputEnabled());
  EXPECT_EQ(scene.bubbles->SecondaryBubble(), first);
  Press(belowLauncher);  // no shot, but the aim is on again
  EXPECT_TRUE(scene.shooter->IsInputEnabled());
  EXPECT_EQ(scene.bubbles->NumBubblesLeft(), 10);
}

TEST_F(InputDetectorTest, OrbReleasesTheSkillOnlyOnAShortTapWhenReady) {
  struct Case {
    const char* name;
    bool ready;
    double held;
    int taps, descriptions;
  };
  const Case cases[] = {
      {"short tap on a ready orb", true, 0.2, 1, 0},
      {"orb not ready", false, 0.2, 0, 1},
      {"held for a second", true, 1.1, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The callbacks only add to these counters, so each case starts from zero.
    taps = descriptions = 0;
    ready = c.ready;
    Press(orb, c.held);
    EXPECT_EQ(taps, c.taps);
    EXPECT_EQ(descriptions, c.descriptions);
    EXPECT_FALSE(scene.shooter->IsInputEnabled());
  }
}

TEST_F(InputDetectorTest, PressesGoToAnOpenPopup) {
  pf::GameObject* first = scene.bubbles->PrimaryBubble();
  screen.popup = true;
  Press(swapIcon);
  Press(orb);
  // Long enough for a swap to show, had one started.
  scene.board.runner.StepSeconds(0.3);
  EXPECT_EQ(scene.bubbles->PrimaryBubble(), first);
  EXPECT_TRUE(scene.shooter->IsInputEnabled());
  // Neither counter can go below zero, so a zero sum means that neither callback ran.
  EXPECT_EQ(taps + descriptions, 0);
}

}  // namespace
