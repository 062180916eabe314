#include "economy/balances.h"

#include <algorithm>
#include <cstdint>

#include "foundation/game_context.h"
#include "platform/core/log.h"
#include "platform/storage/prefs.h"

using pf::PlayerPrefs;

namespace {
// Stores a new balance and tells the listeners.
void Store(const char* key, int value, pf::Event<int>& updated) {
  PlayerPrefs::SetInt(key, value);
  updated.Invoke(value);
}

// A stored balance; a negative one (written by an older build) counts as 0.
int Stored(const char* key, int fallback) { return std::max(PlayerPrefs::GetInt(key, fallback), 0); }

// Adds amount to a balance that must stay within 0..2^31-1; false (nothing stored) otherwise.
bool StoreSum(const char* key, int stored, int amount, pf::Event<int>& updated, bool floorAtZero = false) {
  int64_t value = static_cast<int64_t>(stored) + amount;
  if (floorAtZero && value < 0) value = 0;
  if (value < 0 || value > INT32_MAX) {
    pf::Log::Error(std::string("refused: ") + key + " " + std::to_string(stored) + " + " + std::to_string(amount) +
                   " leaves the balance out of range");
    return false;
  }
  Store(key, static_cast<int>(value), updated);
  return true;
}
}  // namespace

BalanceConfig& BalanceConfig::Current() { return GameContext::Current().Own<BalanceConfig>(); }

CoinsSystem& CoinsSystem::Instance() { return GameContext::Current().Own<CoinsSystem>(); }

int CoinsSystem::Get() const { return Stored(KEY, BalanceConfig::Current().InitialCoins); }

int CoinsSystem::Seed() {
  if (!PlayerPrefs::HasKey(KEY)) PlayerPrefs::SetInt(KEY, BalanceConfig::Current().InitialCoins);
  return Get();
}

bool CoinsSystem::BuyCoins(int amount, bool nonnegativeGuard) {
  return StoreSum(KEY, Seed(), amount, onCoinsUpdated, nonnegativeGuard);
}

void CoinsSystem::SpendCoins(int amount) {
  if (amount < 0) {
    pf::Log::Error("refused: spending a negative number of coins (" + std::to_string(amount) + ")");
    return;
  }
  StoreSum(KEY, Seed(), -amount, onCoinsUpdated, true);
}

DiamondsSystem& DiamondsSystem::Instance() { return GameContext::Current().Own<DiamondsSystem>(); }

int DiamondsSystem::Get() const { return Stored(KEY, 0); }

bool DiamondsSystem::BuyDiamonds(int amount) { return StoreSum(KEY, Get(), amount, onDiamondsUpdated); }

LivesSystem& LivesSystem::Instance() { return GameContext::Current().Own<LivesSystem>(); }

int LivesSystem::Get() const { return Stored(KEY, BalanceConfig::Current().MaxLives); }

void LivesSystem::Seed() {
  if (!PlayerPrefs::HasKey(KEY)) PlayerPrefs::SetInt(KEY, BalanceConfig::Current().MaxLives);
}

bool LivesSystem::AddLife(int amount) { return StoreSum(KEY, Get(), amount, onLivesUpdate); }

void LivesSystem::AddOneLife() {
  PlayerPrefs::SetInt(KEY, static_cast<int>(std::min<int64_t>(int64_t{Get()} + 1, BalanceConfig::Current().MaxLives)));
}

void LivesSystem::RemoveLife() { PlayerPrefs::SetInt(KEY, std::max(Get() - 1, 0)); }

void LivesSystem::Refill() { PlayerPrefs::SetInt(KEY, BalanceConfig::Current().MaxLives); }
