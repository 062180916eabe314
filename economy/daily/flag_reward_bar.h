#pragma once
// A reward bar whose claims are saved flags named prefix + index.
#include <functional>
#include <string>

#include "economy/iap_reward.h"

namespace Orvik::UI {
class RewardedProgressBar;
}

// Lays out the bar's reward cells for the progress: reward i is offered once its threshold is
// reached and until its flag is set, so a second tap never grants it twice.
void InitFlagRewardBar(Orvik::UI::RewardedProgressBar& bar, int progress, const std::string& flagPrefix,
                       std::function<void(const IapPack::IapReward&)> grant);
