// The level list's daily button counts the day's rewards and opens the daily view; the two daily
// scenes build and show their views.
#include <gtest/gtest.h>

#include "app/daily_demo.h"
#include "app/level_screens.h"
#include "app/links.h"
#include "app/scenes.h"
#include "economy/daily/achievement_panel.h"
#include "economy/daily/daily_saves.h"
#include "economy/daily/daily_view.h"
#include "economy/ui/reward_views.h"
#include "foundation/values.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/selectable.h"
#include "ui/screens/base_screen.h"

namespace {

template <class T>
T* FindInScene(pf::HeadlessRunner& runner) {
  for (pf::GameObject* root : runner.engine().activeScene().GetRootGameObjects())
    if (auto* found = root->GetComponentInChildren<T>(true)) return found;
  return nullptr;
}

class DailyScenesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    app::RegisterScenes(runner.engine());
    app::ConnectEconomy();
  }
  pf::HeadlessRunner runner;
};

TEST_F(DailyScenesTest, TheLevelListsDailyButtonShowsTheCountAndOpensTheView) {
  ASSERT_TRUE(runner.engine().LoadSceneNow(app::kLevelScene));
  runner.Step(3);
  auto* button = FindInScene<DailyViewButtonRenderer>(runner);
  ASSERT_NE(button, nullptr);
  const int count = DailySaves::DailyRewardCount().Get();
  EXPECT_GE(count, 1);  // today's login reward on a first start
  EXPECT_EQ(dynamic_cast<RewardIndicator*>(button->rewardIndicator.Get())->rewardCount, count);
  auto* screen = FindInScene<BaseScreen>(runner);
  // What the map's first checks open (the announcements, the level offer) is closed until nothing
  // more comes, so that none comes up over the daily view after the press.
  for (int i = 0; i < 8; ++i) {
    screen->CloseAllPopups(true);
    if (!runner.StepUntil([&] { return screen->GetCurrentPopup() != nullptr; }, 120)) break;
  }
  runner.StepSeconds(1);
  button->GetComponent<pf::Button>()->Press();
  runner.Step(2);
  auto* view = dynamic_cast<DailyView*>(screen->GetCurrentPopup());
  ASSERT_NE(view, nullptr);
  // Claiming today's reward and closing the view redraws the badge one lower.
  view->dailyLoginPanel->AutoClaimLoginReward();
  runner.StepSeconds(0.7);
  view->Close();
  runner.Step();
  EXPECT_EQ(dynamic_cast<RewardIndicator*>(button->rewardIndicator.Get())->rewardCount, count - 1);
}

TEST_F(DailyScenesTest, TheDailyScenesShowTheirViews) {
  ASSERT_TRUE(runner.engine().LoadSceneNow(DailyDemoScreen::kDailyScene));
  ASSERT_TRUE(runner.StepUntil([&] {
    auto* screen = FindInScene<BaseScreen>(runner);
    return screen && dynamic_cast<DailyView*>(screen->GetCurrentPopup()) != nullptr;
  }, 120));
  ASSERT_TRUE(runner.engine().LoadSceneNow(DailyDemoScreen::kAchievementScene));
  runner.Step(3);
  auto* panel = FindInScene<AchievementPanel>(runner);
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->IsInitialized);
  EXPECT_GT(panel->mVerticalDynamicScroll.objectPool.size(), 3u);
}

}  // namespace
