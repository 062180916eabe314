#pragma once
// The prize popup of a leaderboard ("Popups/RankRewardPopup"): one row per prize bracket and the
// countdown to the board's reset.
#include <string>

#include "foundation/time_manager.h"
#include "platform/core/object.h"
#include "platform/core/resources.h"
#include "social/leaderboard/leaderboard_reward_system.h"
#include "ui/screens/popup.h"

namespace pf {
class Text;
}
class RewardsRenderer;

// One prize row: the ranks and their rewards.
class PrizeDescriptionEntry : public pf::Component {
 public:
  pf::Ref<pf::Text> rankingRangeText;
  pf::Ref<RewardsRenderer> rewardsRenderer;
  float rewardCellSide = 120;  // the cells' width, for laying them out in a row

  void Init(const LeaderboardRewardSystem::LeaderboardReward& leaderboardReward);
  // "No.1" for a bracket of one rank, "No.2 - 3" for more (in the current language).
  static std::string RangeText(int fromRank, int toRank);
};

class RankRewardPopup : public Popup {
 public:
  static constexpr const char* kKey = "Popups/RankRewardPopup";

  pf::Ref<pf::Text> titleText;
  pf::Ref<pf::Text> timeText;
  const LeaderboardRewardSystem* leaderboardRewardSystem = nullptr;
  pf::TemplateBuilder prizeDescriptionTemplate;  // a row with a PrizeDescriptionEntry
  pf::Ref<pf::GameObject> prizeDescriptionsHolderT;
  TimeManager::TaskHandle timeCountingTask;

  // leaderboardType: the class's name, whose translation is the title.
  void Init(const std::string& leaderboardType, const LeaderboardRewardSystem* table);
  // Closes like every popup, then stops the countdown.
  void Close() override;
  void RenderRemainTime(TimeManager::TimeSpan remainTime);
  void OnCloseButtonPressed() { Close(); }
};
