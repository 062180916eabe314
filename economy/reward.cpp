/*
 * Grants rewards and takes costs in coins, lives or items. A grant is first written into an
 * EconomyChange by the kind's AddTo, which draws and scales the amount, and GainReward then has
 * the ItemManager commit that change. Because AddTo is separate, several rewards can be gathered
 * in one change and committed together. Costs take another path: they use the fixed amount and go
 * straight to the coin system or the item manager.
 */
#include "economy/reward.h"

#include <cmath>
#include <cstdint>

#include "economy/balances.h"
#include "economy/economy_saves.h"
#include "economy/item_manager.h"
#include "platform/core/log.h"
#include "platform/core/random.h"

int Reward::GetRewardAmount() const {
  // A random reward draws anew on each call, so a caller that must show and grant the same number
  // has to keep the result. With limits 2 and 5 the draw is 2, 3 or 4.
  return isRandomAmount ? pf::Random::Range(randomAmountMin, randomAmountMax) : amount;
}

std::optional<int> Reward::ScaledAmount(int amount, float multiplier) {
  // The product is formed in double because a float cannot hold every int: 16777217 times 1 stays
  // 16777217. 5 times 1.5 gives 7.5 and so 7, while -1 times 0.5 floors to -1 and is refused.
  const double n = std::floor(static_cast<double>(amount) * multiplier);
  // Both comparisons are false for a NaN, so it is refused too and never reaches the cast.
  if (n >= 0 && n <= INT32_MAX) return static_cast<int>(n);
  return std::nullopt;
}

std::optional<int> Reward::Scaled(float multiplier) const {
  auto n = ScaledAmount(GetRewardAmount(), multiplier);
  if (!n) pf::Log::Error(ToString() + " x " + std::to_string(multiplier) + " is outside 0..2147483647; not granted");
  return n;
}

bool Reward::AddTo(EconomyChange&, float) const { return true; }

bool Reward::GainReward(float multiplier) {
  EconomyChange change;
  if (!AddTo(change, multiplier)) return false;
  // The base reward adds nothing, and having nothing to grant counts as success even without an
  // item manager.
  if (change.empty()) return true;
  if (auto* manager = ItemManager::Instance()) return manager->Commit(change);
  pf::Log::Error(ToString() + " not granted: no item manager");
  return false;
}

pf::SpritePtr CoinReward::GetSprite() const {
  auto* manager = ItemManager::Instance();
  return manager ? manager->coinSprite : nullptr;
}

bool CoinReward::AddTo(EconomyChange& change, float multiplier) const {
  auto n = Scaled(multiplier);
  if (n) change.prefAdds.emplace_back(CoinsSystem::KEY, *n);
  return n.has_value();
}

// The stored balance as it stands: none stored shows 0 here, not the starting coins.
int CoinReward::GetOwnedAmount() const {
  const SavedValue<int> coins = EconomySaves::Coins();
  return coins.Exists() ? coins.Get() : 0;
}

bool CoinReward::ConsumeAmount(bool nonnegativeGuard) {
  // The cost is passed on negated, so a negative one would arrive as a positive number of coins.
  // Refusing it here also keeps the smallest int from being negated, which would overflow.
  if (amount < 0) {
    pf::Log::Error(ToString() + ": a negative cost is not taken");
    return false;
  }
  return CoinsSystem::Instance().BuyCoins(-amount, nonnegativeGuard);
}

pf::SpritePtr HeartReward::GetSprite() const {
  auto* manager = ItemManager::Instance();
  return manager ? manager->heartSprite : nullptr;
}

// Lives can only be granted: this kind keeps the base's owned amount of 0 and its ConsumeAmount,
// which takes nothing.
bool HeartReward::AddTo(EconomyChange& change, float multiplier) const {
  auto n = Scaled(multiplier);
  if (n) change.prefAdds.emplace_back(LivesSystem::KEY, *n);
  return n.has_value();
}

pf::SpritePtr ItemReward::GetSprite() const {
  auto* manager = ItemManager::Instance();
  return manager ? manager->GetItemSpriteById(itemId) : nullptr;
}

bool ItemReward::AddTo(EconomyChange& change, float multiplier) const {
  auto n = Scaled(multiplier);
  // Items are collected by id in a list of their own, apart from the balances that coins and lives
  // add to.
  if (n) change.itemAdds.emplace_back(itemId, *n);
  return n.has_value();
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
  // The amount goes on with its sign unchanged, unlike the coin cost, which is negated.
  return manager->UseItem(itemId, amount, nonnegativeGuard);
}
