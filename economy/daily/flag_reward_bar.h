#pragma once
// A reward bar whose claims are saved flags named prefix + index.
#include <functional>
#include <string>

#include "economy/iap_reward.h"
#include "economy/item_manager.h"

namespace Orvik::UI {
class RewardedProgressBar;
}

// Lays out the bar's reward cells for the progress: reward i is offered once its threshold is
// reached and until its flag is set, so a second tap never grants it twice. `grant` gives the
// reward with `claimed` (the flag set) in the same change, and answers whether it did.
void InitFlagRewardBar(Orvik::UI::RewardedProgressBar& bar, int progress, const std::string& flagPrefix,
                       std::function<bool(const IapPack::IapReward&, const EconomyChange& claimed)> grant);
