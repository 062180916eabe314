// The achievement tab (titles in a recycled list, the owned-title bar) and the full achievement
// view (score table, proficiency).
#include <gtest/gtest.h>

#include "economy/daily/achievement_panel.h"
#include "economy/daily/achievement_view.h"
#include "economy/daily/daily_links.h"
#include "economy/daily/daily_saves.h"
#include "economy/daily/daily_templates.h"
#include "economy/economy_links.h"
#include "economy/item_manager.h"
#include "economy/ui/economy_ui.h"
#include "economy/ui/rewarded_progress_bar.h"
#include "foundation/values.h"
#include "online/resource_manager.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui.h"
#include "support/temp_dir.h"
#include "ui/popups/standard_popups.h"
#include "ui/screens/base_screen.h"

using pf::PlayerPrefs;
using Entry = AchievementView::AchievementEntry;

namespace {

// Builds a title of level 1 that pays coins; the kind of reward is left at the entry's default.
Entry Title(const std::string& name, const std::string& counter, int threshold, int coins) {
  Entry e;
  e.achievementName = name;
  e.packageName = counter;
  e.threshold = threshold;
  e.rewardAmount = coins;
  e.level = 1;
  return e;
}

class AchievementPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    StandardPopups::RegisterTemplates();
    EconomyUi::RegisterTemplates();
    EconomyLinks::Get().spriteResolver = EconomyUi::ArtSprite;
    EconomyLinks::Get().notEnoughAlert = EconomyUi::NotEnoughAlert;
    items = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
    items->dataFolder = temp.path.string();
    pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>()->InitPopupPrefabDict();
    canvas = pf::CreateUIObject("Canvas");
    canvas->AddComponent<pf::Canvas>()->referenceResolution = {1080, 1920};
    canvas->AddComponent<BaseScreen>()->Canvas = canvas->GetComponent<pf::Canvas>();
    // Four titles: one for ten bubbles, two sharing the completed-level counter, and one whose 99
    // levels are not reached in these tests. Their number is also the maximum of the owned-title
    // bar.
    DailyLinks::Get().titleEntries = [] {
      return std::vector<Entry>{Title("T_Pop", "destroyed_bubble_num", 10, 100), Title("T_Win", "completed_level_num", 1, 50),
                                Title("T_Owned", "completed_level_num", 1, 70), Title("T_Far", "passed_level_num", 99, 10)};
    };
  }
  // Looks a row up by its title and not by its position, since the order of rows in the list is
  // not something to rely on. Gives null when no row currently shows that title, so callers check
  // before pressing.
  PellmoraAchievementRenderer* Row(AchievementPanel* panel, const std::string& name) {
    PellmoraAchievementRenderer* found = nullptr;
    for (auto* row : panel->achievementsHolderT->GetComponentsInChildren<PellmoraAchievementRenderer>())
      if (row->achievementEntry.achievementName == name) found = row;
    return found;
  }

  // Members are destroyed in reverse order, so the runner goes before the temporary folder the
  // item manager was pointed at. The two pointers below do not own their objects.
  TempDir temp;
  pf::HeadlessRunner runner;
  ItemManager* items = nullptr;
  pf::GameObject* canvas = nullptr;
};

TEST_F(AchievementPanelTest, TheTabCountsReadyTitlesOnceAndAClaimOwnsTheTitleAndMovesTheBar) {
  PlayerPrefs::SetInt(Values::DESTROYED_BUBBLE_NUM, 12);
  PlayerPrefs::SetInt(Values::COMPLETED_LEVEL_NUM, 1);
  Values::SetTriggered("T_Owned");  // reached and owned: not counted
  AchievementPanel* panel = DailyTemplates::BuildAchievementPanel(canvas, {1000, 1480});
  int badge = 0;
  // The callback takes one off the badge for each claim and refers to the local variable, which
  // gets its starting value from the returned count on the next line.
  const int count = panel->Init([&] { --badge; }, true);
  badge = count;
  // T_Pop has 12 of 10 bubbles and T_Win 1 of 1 level. T_Owned is reached but already owned, and
  // T_Far has none of its 99.
  EXPECT_EQ(count, 2);
  // A second Init answers -1 instead of counting again. The badge check further down also shows
  // that its callback was not added to the first: one claim takes 2 to 1, not to 0.
  EXPECT_EQ(panel->Init([&] { --badge; }, true), -1);
  runner.Step(2);
  EXPECT_EQ(AchievementPanel::GetOwnedTitleNum(), 1);

  PellmoraAchievementRenderer* pop = Row(panel, "T_Pop");
  ASSERT_NE(pop, nullptr);
  const int coins = items->GetCoinNum();
  pop->rewardButton->Press();
  // Pressed twice without a step between, so the second press must be refused by the saved flag or
  // the row's state at once; one payment of 100 is expected.
  pop->rewardButton->Press();
  EXPECT_EQ(items->GetCoinNum(), coins + 100);
  EXPECT_TRUE(Values::IsTriggered("T_Pop"));
  EXPECT_EQ(badge, 1);
  EXPECT_EQ(AchievementPanel::GetOwnedTitleNum(), 2);
  // The bar shows two of four titles; its fill moves up from one.
  Orvik::UI::RewardedProgressBar* bar = panel->rewardedProgressBar.Get();
  EXPECT_FLOAT_EQ(bar->maximum, 4);
  // The fill is animated, so the bar is compared after the movement has had time to end, and with
  // a small tolerance.
  runner.StepSeconds(0.6);
  EXPECT_NEAR(bar->mask->fillAmount, bar->GetProgressRatio(2), 1e-4);

  // A title not reached leads on, never pays.
  PellmoraAchievementRenderer* far = Row(panel, "T_Far");
  ASSERT_NE(far, nullptr);
  far->rewardButton->Press();
  EXPECT_FALSE(Values::IsTriggered("T_Far"));
}

TEST_F(AchievementPanelTest, TitleBarRewardsPayOnceWhenEnoughTitlesAreOwned) {
  AchievementPanel* panel = DailyTemplates::BuildAchievementPanel(canvas, {1000, 1480});
  panel->Init();
  Orvik::UI::RewardedProgressBar* bar = panel->rewardedProgressBar.Get();
  // The bar's own steps are replaced by 1 and 3 titles, which puts the first reward in reach with
  // one owned title and the second out of reach.
  bar->segments = {1, 3};
  bar->SetRewards({IapPack::IapReward(EntityType::Gem, -1, 5), IapPack::IapReward(EntityType::Gem, -1, 9)});
  Values::SetTriggered("T_Win");
  // The title was marked as owned behind the panel's back, after Init, so the panel has to read
  // the saved flags again before the rewards can open.
  panel->OnResume();
  ASSERT_EQ(bar->segmentRewardRenderers.size(), 2u);
  const int gems = items->GetDiamondNum();
  // The second reward is pressed first, with 1 of 3 titles, and must pay nothing.
  bar->segmentRewardRenderers[1]->rewardButton->Press();
  bar->segmentRewardRenderers[0]->rewardButton->Press();
  // Another refresh from the saved state must not reopen the reward just claimed: the total stays
  // at 5 gems.
  panel->OnResume();
  bar->segmentRewardRenderers[0]->rewardButton->Press();
  EXPECT_EQ(items->GetDiamondNum(), gems + 5);
  EXPECT_TRUE(Values::IsTriggered("title_progress_reward0"));
  EXPECT_FALSE(Values::IsTriggered("title_progress_reward1"));
}

TEST_F(AchievementPanelTest, TheFullViewWeighsTheDaysCountersAndSavesTheProficiencyOfCompletedLevels) {
  AchievementView* view = DailyTemplates::BuildAchievementView(canvas, {1040, 1800});
  view->resultEntries.clear();
  AchievementView::ResultEntry result;
  result.packageName = "PassLevelDaily";
  // Each win counts three points, so the 4 wins added below make the total of 12.
  result.score = 3;
  result.resultText = view->totalScoreText;  // any label will do
  view->resultEntries.push_back(result);
  Values::IncreaseWinInPackage("PassLevelDaily", 4);
  AchievementView::AchievementCategory popper{"Popper", "", "", "destroyed_bubble_num", 10, 0, false, 0};
  view->achievementCategories = {popper};
  // The category reads the win counter, not the plain number. The next threshold after 10 is 50,
  // so level 4 stays open.
  Values::IncreaseWinInPackage("destroyed_bubble_num", 10);  // levels 1 to 3 (1, 5, 10) reached
  std::vector<std::string> stories;
  DailyLinks::Get().startIntroductionStory = [&](const std::string& name) { stories.push_back(name); };
  view->Init();
  EXPECT_EQ(view->totalScoreText->text, "12");
  // Each reached level adds its own number to the proficiency, 6 in all.
  EXPECT_EQ(DailySaves::Proficiency().Get(), 1 + 2 + 3);
  EXPECT_EQ(stories, std::vector<std::string>{"AchievementIntro"});
  // Rows are not limited to reached levels: three are reached and four are shown.
  EXPECT_EQ(view->achievementsHolderT->GetComponentsInChildren<AchievementEntryRenderer>().size(), 4u);
}

}  // namespace
