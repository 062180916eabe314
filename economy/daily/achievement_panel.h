#pragma once
// The achievement tab of the player-information view: every title in a recycled list, and a bar
// of extra rewards for the number of titles owned (a title is owned once its claim flag is set).
#include <functional>
#include <vector>

#include "economy/daily/goal_rows.h"
#include "economy/daily/reward_panel.h"
#include "economy/iap_reward.h"
#include "platform/core/object.h"
#include "platform/core/resources.h"
#include "ui/screens/panel.h"
#include "ui/widgets/dynamic_scroll.h"

namespace Orvik::UI {
class RewardedProgressBar;
}

// A title row: the frame of its level around the row (DailyLinks::initFrame), then the goal.
class PellmoraAchievementRenderer : public DynamicAchievementEntryRenderer {
 public:
  pf::Ref<pf::UIImage> frameRenderer;
  bool Init(const Entry& entry, bool useWin, bool useTranslation, std::function<void()> callback,
            std::function<int()> winCount) override;
  using DynamicAchievementEntryRenderer::Init;
};

class AchievementPanel : public Panel, public IRewardPanel {
 public:
  static constexpr float kRowSpacing = 24;
  static constexpr const char* kTitleRewardKey = "title_progress_reward";

  pf::Ref<Orvik::UI::RewardedProgressBar> rewardedProgressBar;
  pf::TemplateBuilder achievementPrefab;  // a row with a PellmoraAchievementRenderer
  pf::Ref<pf::GameObject> achievementsHolderT;
  pf::Ref<dynamicscroll::DynamicScrollRect> verticalScroll;
  dynamicscroll::DynamicScroll<AchievementEntryData, PellmoraAchievementRenderer> mVerticalDynamicScroll;

  // Every title, levelled ones first (DailyLinks::titleEntries).
  static std::vector<AchievementView::AchievementEntry> Titles();
  static int GetOwnedTitleNum();

  // Once per panel: the claimable count; -1 on later calls.
  int Init(std::function<void()> getRewardCallback, bool isCountingReward) override;
  void Init() override;
  void OnResume() override;
  void InitTitleProgressBar(bool increaseFromPrev);
  // Grants a title bar reward with `claimed` (its flag) in one change; false when refused.
  bool GetTitleReward(const IapPack::IapReward& reward, const EconomyChange& claimed);
  bool InitAchievementEntry(const AchievementView::AchievementEntry& entry, std::function<void()> claimRewardCallback);

 private:
  int Build(std::function<void()> hostCallback);
};
