#pragma once
// The popup that shows what a mail or a list of rewards gave: a description over a row of reward
// cells. Its template is "Popups/ObtainMailPopup".
#include "economy/ui/reward_views.h"

class ObtainMailPopup : public IRewardListPopup {
 public:
  pf::Ref<pf::Text> descriptionText;
  pf::Ref<RewardsRenderer> rewardsRenderer;

  void Init(const std::string& description, const std::vector<IapPack::IapReward>& rewards) override;

  static void RegisterTemplate();
};
