// The level list, the animals screen and the daily rewards as a player sees them in the 540 x 960
// window: labels inside their buttons' rims, buttons clear of the window's edges and of each other,
// a lone OK in the middle of its popup, tab names that stand out from their tabs.
#include <gtest/gtest.h>

#include "progression/level_map/level_screen.h"
#include "ui/screens/tabs.h"

#include <string>
#include <vector>

#include "app/daily_demo.h"
#include "app/level_screens.h"
#include "app/links.h"
#include "app/player_screens.h"
#include "app/scenes.h"
#include "characters/roster/character_views.h"
#include "economy/daily/daily_view.h"
#include "economy/ui/reward_views.h"
#include "game/skills/skill_condition_widgets.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/render/draw_passes.h"
#include "platform/storage/prefs.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "ui/screens/base_screen.h"
#include "ui/screens/tabs.h"
#include "support/screen_layout.h"

namespace {

using namespace ScreenLayout;

const pf::Rect kWindow{0, 0, kWidth, kHeight};

class ScreenLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    ASSERT_TRUE(screenRenderer.ok());
    runner = std::make_unique<pf::HeadlessRunner>();
    app::RegisterScenes(runner->engine());
    app::ConnectEconomy();
  }
  void TearDown() override { runner.reset(); }
  void Load(const char* scene) {
    ASSERT_TRUE(runner->engine().LoadSceneNow(scene));
    runner->StepSeconds(1.5);  // set up, popups opened
  }
  static pf::GameObject* Named(const std::string& name) {
    pf::GameObject* o = pf::GameObject::Find(name);
    EXPECT_TRUE(o) << "no " << name;
    return o;
  }

  WindowSizedRenderer screenRenderer;
  std::unique_ptr<pf::HeadlessRunner> runner;
};

// The tab bar under the level map: each tab's name inside its cell, every cell clear of the
// window's edges and of its neighbours.
TEST_F(ScreenLayoutTest, TheLevelMapsTabNamesFitTheirCells) {
  Load(app::kLevelScene);
  auto* map = PellmoraKit::LevelScreen::Find();
  ASSERT_TRUE(map && map->tabGroup);
  pf::Rect previous{};
  for (size_t i = 0; i < map->tabGroup->tabs.size(); ++i) {
    pf::GameObject* cell = map->tabGroup->tabs[i]->gameObject()->Parent();
    ASSERT_TRUE(cell);
    pf::Text* label = cell->GetComponentInChildren<pf::Text>();
    ASSERT_TRUE(label);
    SCOPED_TRACE(label->text);
    const pf::Rect frame = ScreenRect(cell), text = TextScreenRect(label);
    EXPECT_GT(text.width, 0);
    EXPECT_TRUE(Inside(text, frame)) << Describe(text) << " in " << Describe(frame);
    EXPECT_TRUE(Inside(frame, kWindow, 0)) << "off the window: " << Describe(frame);
    if (i > 0) {
      EXPECT_FALSE(Overlap(frame, previous));
    }
    previous = frame;
  }
}

// The animals screen: its info button and the screen's Back button apart and on the screen; each
// bonus inside its cell's frame, clear of the cell's picture even at the top of its pulse.
TEST_F(ScreenLayoutTest, TheAnimalsScreensButtonsAndBonusesKeepApart) {
  Load(app::kCharactersScene);
  pf::GameObject* info = Named("InfoButton");
  pf::GameObject* back = Named("BackButton");
  ASSERT_TRUE(info && back);
  EXPECT_FALSE(Overlap(ScreenRect(info), ScreenRect(back))) << Describe(ScreenRect(info)) << " and "
                                                           << Describe(ScreenRect(back));
  EXPECT_TRUE(Inside(ScreenRect(info), kWindow, 0));
  EXPECT_TRUE(Inside(ScreenRect(back), kWindow, 0));

  auto* view = pf::GameObject::FindObjectOfType<CharacterView>();
  ASSERT_TRUE(view);
  ASSERT_FALSE(view->propertyCells.empty());
  for (const auto& ref : view->propertyCells) {
    pf::GameObject* cell = ref.Get();
    auto* property = cell->GetComponent<PellmoraKit::SkillConditionController>();
    pf::Text* bonus = property->conditionText.Get();
    SCOPED_TRACE(bonus->text);
    const pf::Rect inside = FrameInside(cell), text = TextScreenRect(bonus);
    EXPECT_GT(text.width, 0);
    EXPECT_TRUE(Inside(text, inside)) << Describe(text) << " in " << Describe(inside);
    // The picture at its largest, whatever the pulse shows now.
    pf::UIImage* icon = property->skillConditionImage.Get();
    const pf::Rect now = ScreenRect(icon->gameObject());
    const float grow = PellmoraKit::SkillConditionController::kPulseScale / icon->transform().localScale().x;
    const pf::Vec2 c = now.Center();
    const pf::Rect largest{c.x - now.width * grow / 2, c.y - now.height * grow / 2, now.width * grow, now.height * grow};
    EXPECT_TRUE(Inside(largest, inside)) << Describe(largest) << " in " << Describe(inside);
    EXPECT_FALSE(Overlap(largest, text)) << Describe(largest) << " over " << Describe(text);
  }
}

// Claiming the day's login reward shows what was given with its OK in the middle of the popup; with
// a second button the two sit side by side.
TEST_F(ScreenLayoutTest, TheClaimPopupsOkSitsInTheMiddle) {
  Load(DailyDemoScreen::kDailyScene);
  auto* view = pf::GameObject::FindObjectOfType<DailyView>();
  ASSERT_TRUE(view);
  pf::GameObject* claim = view->dailyLoginPanel->claimButtonObj.Get();
  ASSERT_TRUE(claim && claim->activeInHierarchy());
  pf::Input::InjectTap(ScreenCenter(claim));
  runner->StepSeconds(1.5);
  auto* screen = pf::GameObject::FindObjectOfType<BaseScreen>();
  auto* obtained = dynamic_cast<ObtainItemPopup*>(screen->GetCurrentPopup());
  ASSERT_TRUE(obtained) << "the claim shows what it gave";
  pf::GameObject* ok = obtained->okButtonObj.Get();
  ASSERT_TRUE(ok);
  EXPECT_NEAR(ScreenCenter(ok).x, ScreenCenter(obtained->gameObject()).x, 1);
  EXPECT_TRUE(Inside(ScreenRect(ok), kWindow, 0));

  obtained->Init("", nullptr, 1, "Go", [] {});
  const pf::Rect left = ScreenRect(ok), right = ScreenRect(obtained->functionalButtonObj.Get());
  EXPECT_FALSE(Overlap(left, right));
  EXPECT_LT(left.x, right.x);
  EXPECT_NEAR(left.Center().x + right.Center().x, 2 * ScreenCenter(obtained->gameObject()).x, 1);
}

// The names of the tabs not shown stand out from their tabs as plainly as text should (a contrast
// of 4.5 or more), read from the drawn frame.
TEST_F(ScreenLayoutTest, TheDailyViewsOtherTabsAreReadable) {
  if (!pf::DrawPasses::IsAttached(runner->engine())) pf::DrawPasses::Attach(runner->engine());
  Load(DailyDemoScreen::kDailyScene);
  auto* view = pf::GameObject::FindObjectOfType<DailyView>();
  ASSERT_TRUE(view);
  runner->Step();
  const pf::Image frame = screenRenderer.renderer().ReadPixels();
  int unselected = 0;
  for (const auto& tab : view->tabSystemController->tabs) {
    TabButtonController* button = tab.tabButton.Get();
    if (!button->maskObj || !button->maskObj->activeInHierarchy()) continue;
    ++unselected;
    // The name on top: the last label drawn on the tab.
    pf::Text* name = nullptr;
    for (pf::Text* t : button->gameObject()->GetComponentsInChildren<pf::Text>())
      if (t->gameObject()->Name() == "Label") name = t;
    ASSERT_TRUE(name);
    SCOPED_TRACE(name->text);
    EXPECT_GE(TextContrast(frame, TextScreenRect(name)), 4.5f);
  }
  EXPECT_EQ(unselected, 2);
}

}  // namespace
