#include "economy/reward.h"

#include <cmath>

#include "economy/balances.h"
#include "economy/item_manager.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/storage/prefs.h"

int Reward::GetRewardAmount() const {
  return isRandomAmount ? pf::Random::Range(randomAmountMin, randomAmountMax) : amount;
}

int Reward::ScaledAmount(int amount, float multiplier) {
  return static_cast<int>(std::floor(static_cast<double>(amount) * multiplier));
}

int Reward::Scaled(float multiplier) const { return ScaledAmount(GetRewardAmount(), multiplier); }

void Reward::GainReward(float) {}

pf::SpritePtr CoinReward::GetSprite() const {
  auto* manager = ItemManager::Instance();
  return manager ? manager->coinSprite : nullptr;
}

void CoinReward::GainReward(float multiplier) { CoinsSystem::Instance().BuyCoins(Scaled(multiplier), false); }

int CoinReward::GetOwnedAmount() const { return pf::PlayerPrefs::GetInt(CoinsSystem::KEY, 0); }

bool CoinReward::ConsumeAmount(bool nonnegativeGuard) {
  CoinsSystem::Instance().BuyCoins(-amount, nonnegativeGuard);
  return true;
}

pf::SpritePtr HeartReward::GetSprite() const {
  auto* manager = ItemManager::Instance();
  return manager ? manager->heartSprite : nullptr;
}

void HeartReward::GainReward(float multiplier) { LivesSystem::Instance().AddLife(Scaled(multiplier)); }

pf::SpritePtr ItemReward::GetSprite() const {
  auto* manager = ItemManager::Instance();
  return manager ? manager->GetItemSpriteById(itemId) : nullptr;
}

void ItemReward::GainReward(float multiplier) {
  int n = Scaled(multiplier);
  if (auto* manager = ItemManager::Instance())
    manager->AddItem(itemId, n);
  else
    pf::Log::Error("item reward " + std::to_string(itemId) + " x" + std::to_string(n) + " lost: no item manager");
}

int ItemReward::GetOwnedAmount() const {
  auto* manager = ItemManager::Instance();
  return manager ? manager->GetItemAmount(itemId) : 0;
}

bool ItemReward::ConsumeAmount(bool nonnegativeGuard) {
  auto* manager = ItemManager::Instance();
  if (!manager) {
    pf::Log::Error("item cost " + std::to_string(itemId) + " not taken: no item manager");
    return false;
  }
  return manager->UseItem(itemId, amount, nonnegativeGuard);
}
