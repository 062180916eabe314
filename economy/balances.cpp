/*
 * Keeps the coin, diamond and life balances in saved values. Sums go through one range check that
 * either stores the result and tells the listeners or refuses and changes nothing, and reads count
 * a negative save as 0. Seeding, AddOneLife, RemoveLife and Refill write directly and raise no
 * event.
 */
#include "economy/balances.h"

#include <algorithm>
#include <cstdint>

#include "economy/economy_saves.h"
#include "foundation/game_context.h"
#include "platform/core/log.h"

namespace {
// Stores a new balance and tells the listeners.
void Store(const SavedValue<int>& balance, int value, pf::Event<int>& updated) {
  // Saved first, so a listener that reads the balance already gets the new value.
  balance.Set(value);
  updated.Invoke(value);
}

// A stored balance; a negative one (written by an older build) counts as 0.
int Stored(const SavedValue<int>& balance) { return std::max(balance.Get(), 0); }

// Adds amount to a balance that must stay within 0..2^31-1; false (nothing stored) otherwise.
bool StoreSum(const SavedValue<int>& balance, int stored, int amount, pf::Event<int>& updated,
              bool floorAtZero = false) {
  // Summed in 64 bits so that 2147483647 + 1 is seen as out of range instead of overflowing. With
  // floorAtZero, 5 - 8 is stored as 0; without it, the change is refused.
  int64_t value = static_cast<int64_t>(stored) + amount;
  if (floorAtZero && value < 0) value = 0;
  if (value < 0 || value > INT32_MAX) {
    pf::Log::Error("refused: " + balance.key() + " " + std::to_string(stored) + " + " + std::to_string(amount) +
                   " leaves the balance out of range");
    return false;
  }
  Store(balance, static_cast<int>(value), updated);
  return true;
}
}  // namespace

BalanceConfig& BalanceConfig::Current() { return GameContext::Current().Own<BalanceConfig>(); }

CoinsSystem& CoinsSystem::Instance() { return GameContext::Current().Own<CoinsSystem>(); }

int CoinsSystem::Get() const { return Stored(EconomySaves::Coins()); }

int CoinsSystem::Seed() {
  const SavedValue<int> coins = EconomySaves::Coins();
  // Writes the starting value only when nothing is saved, so a balance spent down to 0 is not
  // filled up again.
  if (!coins.Exists()) coins.Set(coins.fallback());
  return Get();
}

bool CoinsSystem::BuyCoins(int amount, bool nonnegativeGuard) {
  return StoreSum(EconomySaves::Coins(), Seed(), amount, onCoinsUpdated, nonnegativeGuard);
}

void CoinsSystem::SpendCoins(int amount) {
  // Negated below, a negative amount would add coins. Spending more than is held is not refused:
  // 25 out of 10 leaves 0.
  if (amount < 0) {
    pf::Log::Error("refused: spending a negative number of coins (" + std::to_string(amount) + ")");
    return;
  }
  StoreSum(EconomySaves::Coins(), Seed(), -amount, onCoinsUpdated, true);
}

DiamondsSystem& DiamondsSystem::Instance() { return GameContext::Current().Own<DiamondsSystem>(); }

int DiamondsSystem::Get() const { return Stored(EconomySaves::Diamonds()); }

bool DiamondsSystem::BuyDiamonds(int amount) {
  return StoreSum(EconomySaves::Diamonds(), Get(), amount, onDiamondsUpdated);
}

LivesSystem& LivesSystem::Instance() { return GameContext::Current().Own<LivesSystem>(); }

int LivesSystem::Get() const { return Stored(EconomySaves::Lives()); }

void LivesSystem::Seed() {
  const SavedValue<int> lives = EconomySaves::Lives();
  if (!lives.Exists()) lives.Set(lives.fallback());
}

// Not capped: 5 lives plus 3 give 8 even with MaxLives at 5, whereas AddOneLife stops at the
// limit.
bool LivesSystem::AddLife(int amount) { return StoreSum(EconomySaves::Lives(), Get(), amount, onLivesUpdate); }

void LivesSystem::AddOneLife() {
  EconomySaves::Lives().Set(static_cast<int>(std::min<int64_t>(int64_t{Get()} + 1, BalanceConfig::Current().MaxLives)));
}

void LivesSystem::RemoveLife() { EconomySaves::Lives().Set(std::max(Get() - 1, 0)); }

void LivesSystem::Refill() { EconomySaves::Lives().Set(BalanceConfig::Current().MaxLives); }
