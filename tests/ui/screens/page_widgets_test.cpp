/*
 * Drives paged panels with pointer events and stepped time, then checks small buttons and sprite
 * lookups by direct calls. After a drag, the page index, the holder's position, the selected dot
 * and the next and previous buttons must all agree. A slide advances only while the runner is
 * stepped, so enough time is stepped before a resting position is compared. Captured log lines are
 * cleared before each test because bad indices and missing sprites are recognised by their
 * messages.
 */
#include "ui/screens/page_widgets.h"

#include <gtest/gtest.h>

#include "foundation/values.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/render/camera.h"
#include "platform/storage/prefs.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_system.h"
#include "ui/art/art.h"

namespace {

using Orvik::UI::SlideWindowPanel;

class PageWidgetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  }
  // Three pages 1000 wide, with dots and page buttons.
  SlideWindowPanel* MakePages() {
    pf::GameObject* root = pf::CreateUIObject("Pool");
    auto* pages = root->AddComponent<SlideWindowPanel>();
    pages->panelWidth = 1000;
    // The swipe rows travel 0.25 and 0.1 of the screen width, one on each side of this value.
    pages->swipeThreshold = 0.2f;
    pages->panelsHolderT = &pf::GameObject::Create("Holder", root)->transform();
    auto* dots = pf::CreateUIObject("Dots", root)->AddComponent<Orvik::UI::PanelIndicationRenderer>();
    // The selected state is shown by colouring the button's image, so the prefab has to assign
    // that image itself.
    dots->panelIndicationButtonPrefab = [](pf::GameObject* parent) {
      pf::GameObject* dot = pf::CreateUIObject("Dot", parent);
      auto* button = dot->AddComponent<Orvik::UI::SelectableButton>();
      button->image = dot->AddComponent<pf::UIImage>();
      return dot;
    };
    pages->panelIndicationRenderer = dots;
    pages->nextButtonObj = pf::GameObject::Create("Next", root);
    pages->prevButtonObj = pf::GameObject::Create("Prev", root);
    std::vector<pf::GameObject*> list;
    for (int i = 0; i < 3; ++i) list.push_back(pf::GameObject::Create("Page", pages->panelsHolderT->gameObject()));
    pages->Init(list, 123, 0);
    // Lets a slide started by Init finish, so callers receive pages at rest.
    runner.StepSeconds(0.4);
    return pages;
  }
  pf::HeadlessRunner runner;
};

TEST_F(PageWidgetsTest, DragsAndSwipesTurnPages) {
  const float screen = static_cast<float>(pf::Screen::width());
  // Negative dx drags left, towards higher pages. A drag of -600 covers more than half of a 1000
  // wide page and lands on page 1; -5000 would run past the end and is held at index 2.
  const struct {
    const char* name;
    int from;
    float dx;
    int to;
  } cases[] = {
      {"a quick swipe left turns one page", 0, -0.25f * screen, 1},
      {"a short drag stays", 0, -0.1f * screen, 0},
      {"past halfway goes to the nearest page", 0, -600, 1},
      {"beyond the last page holds at the last", 0, -5000, 2},
      {"a swipe right from the first page stays", 0, 0.25f * screen, 0},
      {"a quick swipe right turns back", 2, 0.25f * screen, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SlideWindowPanel* pages = MakePages();
    // The move to the starting page must end before the drag begins, or the drag would start from
    // a moving holder.
    pages->MoveToPanel(c.from);
    runner.StepSeconds(0.4);
    pf::PointerEventData e;
    e.position = {500, 500};
    // The same event object is moved between the calls, so the drag distance is exactly dx. No
    // time is stepped before the release, which makes the swipe quick.
    pages->OnBeginDrag(e);
    e.position.x += c.dx;
    pages->OnDrag(e);
    pages->OnEndDrag(e);
    runner.StepSeconds(SlideWindowPanel::kMoveSeconds + 0.1);
    EXPECT_EQ(pages->currentPanelIndex, c.to);
    // A page rests with its centre at the origin: page 0 puts the holder at -500, page 2 at -2500.
    EXPECT_FLOAT_EQ(pages->panelsHolderT->localPosition().x, -(c.to + 0.5f) * 1000);
    EXPECT_EQ(pages->panelIndicationRenderer->currentSelectedIdx, c.to);
    // Next is hidden on the last page and Prev on the first; page 1 shows both.
    EXPECT_EQ(pages->nextButtonObj->activeSelf(), c.to != 2);
    EXPECT_EQ(pages->prevButtonObj->activeSelf(), c.to != 0);
    pf::Destroy(pages->gameObject());
    // Gives the destruction a step to take effect before the next row builds its own pages.
    runner.Step();
  }
}

TEST_F(PageWidgetsTest, PressingADotMovesThereAndBadIndicesAreLogged) {
  SlideWindowPanel* pages = MakePages();
  auto& dots = pages->panelIndicationRenderer->selectableButtons;
  ASSERT_EQ(dots.size(), 3u);
  pf::PointerEventData e;
  dots[2]->OnPointerDown(e);
  runner.StepSeconds(0.4);
  EXPECT_EQ(pages->currentPanelIndex, 2);
  EXPECT_EQ(dots[2]->image->color, pf::Color::White());
  EXPECT_NE(dots[0]->image->color, pf::Color::White());
  // Three dots have indices 0 to 2, so 3 is the first bad one. It is logged and the selection
  // stays where it was.
  pages->panelIndicationRenderer->SelectPanel(3);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "Try to select panel 3"));
  EXPECT_EQ(pages->panelIndicationRenderer->currentSelectedIdx, 2);
}

TEST_F(PageWidgetsTest, SmallButtons) {
  // Three states cycle, each click raising the event of the state it leaves.
  pf::GameObject* o = pf::CreateUIObject("Speed");
  auto* states = o->AddComponent<StateSwitchingButton>();
  states->image = o->AddComponent<pf::UIImage>();
  std::vector<int> raised;
  // The index is captured by value because the loop variable is gone by the time a click runs the
  // callback.
  for (int i = 0; i < 3; ++i) states->stateEventPairs.push_back({Art::BubbleSprite(i), [&raised, i] { raised.push_back(i); }});
  runner.Step();
  // From state 0, four clicks raise 0, 1, 2 and 0 again, leaving index 4 % 3 = 1 and that state's
  // sprite on the image.
  for (int i = 0; i < 4; ++i) states->ButtonOnClick();
  EXPECT_EQ(raised, (std::vector<int>{0, 1, 2, 0}));
  EXPECT_EQ(states->stateIdx, 1);
  EXPECT_EQ(states->image->sprite, Art::BubbleSprite(1));

  // The toggle flips its saved flag.
  pf::GameObject* t = pf::CreateUIObject("Toggle");
  auto* toggle = t->AddComponent<ToggleButtonController>();
  toggle->bgImg = t->AddComponent<pf::UIImage>();
  toggle->toggleVariableName = "vibration_enabled";
  runner.Step();
  // The new store holds no flag yet, so the toggle must start in a colour other than the on
  // colour.
  EXPECT_NE(toggle->bgImg->color, ToggleButtonController::kOnColor);
  toggle->Toggle();
  EXPECT_TRUE(Values::IsTriggered("vibration_enabled"));
  EXPECT_EQ(toggle->bgImg->color, ToggleButtonController::kOnColor);
  toggle->Toggle();
  EXPECT_FALSE(Values::IsTriggered("vibration_enabled"));

  // Sprites by name; a missing list is logged.
  SpriteSet set;
  // A list that was never set and a list without a match both give null; the error is expected for
  // the first.
  EXPECT_EQ(set.GetSprite("x"), nullptr);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "sprites are null!"));
  set.sprites = std::vector<pf::SpritePtr>{Art::BubbleSprite(0), Art::BubbleSprite(3)};
  EXPECT_EQ(set.GetSprite(Art::BubbleSprite(3)->name()), Art::BubbleSprite(3));
  EXPECT_EQ(set.GetSprite("no such sprite"), nullptr);

  pf::GameObject* s = pf::CreateUIObject("Music");
  s->AddComponent<pf::UIImage>();
  auto* swapper = s->AddComponent<SpriteSwapper>();
  swapper->enabledSprite = Art::BubbleSprite(0);
  swapper->disabledSprite = Art::BubbleSprite(1);
  // Starting from enabled, the first swap must show the disabled sprite and the second bring the
  // enabled one back. The image is never assigned here, so the swapper has to find it on its own
  // object.
  swapper->SetEnabled(true);
  swapper->SwapSprite();
  EXPECT_EQ(swapper->image->sprite, swapper->disabledSprite);
  swapper->SwapSprite();
  EXPECT_EQ(swapper->image->sprite, swapper->enabledSprite);
}

}  // namespace
