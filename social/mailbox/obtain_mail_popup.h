#pragma once
// The popup that shows what a mail or a list of rewards gave: a description over a row of reward
// cells. Its template is "Popups/ObtainMailPopup". The record form only shows (the caller has
// granted); the level reward form shows and grants, all of it in one saved change.
#include <string>
#include <vector>

#include "economy/reward.h"
#include "economy/ui/reward_views.h"

class ObtainMailPopup : public IRewardListPopup {
 public:
  pf::Ref<pf::Text> descriptionText;
  pf::Ref<RewardsRenderer> rewardsRenderer;  // the holder of the reward cells

  // Shows the records; nothing is granted.
  void Init(const std::string& descriptionStr, const std::vector<IapPack::IapReward>& iapRewards) override;
  // Shows the level rewards, then grants them.
  void Init(const std::string& descriptionStr, const std::vector<RewardPtr>& rewards);
  void SetRewards(const std::vector<RewardPtr>& rewards);
  // Grants each reward once (multiplier 1), all as one change; false when it was refused.
  bool GainRewards(const std::vector<RewardPtr>& rewards);

  static void RegisterTemplate();
};
