#include "economy/reward.h"

#include <cmath>

#include "economy/balances.h"
#include "economy/item_manager.h"
#include "platform/core/log.h"
#include "platform/core/random.h"

int Reward::GetRewardAmount() const {
  return isRandomAmount ? pf::Random::Range(randomAmountMin, randomAmountMax) : amount;
}

int Reward::Scaled(float multiplier) const {
  return static_cast<int>(std::floor(static_cast<double>(GetRewardAmount()) * multiplier));
}

void Reward::GainReward(float) {}

void CoinReward::GainReward(float multiplier) { CoinsSystem::Instance().BuyCoins(Scaled(multiplier), false); }

void HeartReward::GainReward(float multiplier) { LivesSystem::Instance().AddLife(Scaled(multiplier)); }

void ItemReward::GainReward(float multiplier) {
  int n = Scaled(multiplier);
  if (auto* manager = ItemManager::Instance())
    manager->AddItem(itemId, n);
  else
    pf::Log::Error("item reward " + std::to_string(itemId) + " x" + std::to_string(n) + " lost: no item manager");
}
