#pragma once
// A tab that holds claimable rewards: the daily view's tabs, the event popup's and the player
// information view's.
#include <functional>

class IRewardPanel {
 public:
  virtual ~IRewardPanel() = default;
  // Builds the tab and answers how many rewards wait to be claimed. getRewardCallback runs once
  // per claim (the host's badge bookkeeping). While counting, tabs may skip drawing.
  virtual int Init(std::function<void()> getRewardCallback, bool isCountingReward) = 0;
};
