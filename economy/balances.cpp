#include "economy/balances.h"

#include <algorithm>
#include <cstdint>

#include "platform/core/log.h"
#include "platform/storage/prefs.h"

using pf::PlayerPrefs;

namespace {
// Stores a new balance and tells the listeners.
void Store(const char* key, int value, pf::Event<int>& updated) {
  PlayerPrefs::SetInt(key, value);
  updated.Invoke(value);
}

// Adds amount to a balance that must stay at 0 or above; false (nothing stored) otherwise.
bool StoreSum(const char* key, int stored, int amount, pf::Event<int>& updated) {
  int64_t value = static_cast<int64_t>(stored) + amount;
  if (value < 0 || value > INT32_MAX) {
    pf::Log::Error(std::string("refused: ") + key + " " + std::to_string(stored) + " + " + std::to_string(amount) +
                   " leaves the balance out of range");
    return false;
  }
  Store(key, static_cast<int>(value), updated);
  return true;
}
}  // namespace

BalanceConfig& BalanceConfig::Current() {
  static BalanceConfig config;
  return config;
}

CoinsSystem& CoinsSystem::Instance() {
  static CoinsSystem store;
  return store;
}

int CoinsSystem::Get() const { return PlayerPrefs::GetInt(KEY, BalanceConfig::Current().InitialCoins); }

int CoinsSystem::Seed() {
  if (!PlayerPrefs::HasKey(KEY)) PlayerPrefs::SetInt(KEY, BalanceConfig::Current().InitialCoins);
  return Get();
}

void CoinsSystem::BuyCoins(int amount, bool nonnegativeGuard) {
  int value = Seed() + amount;
  if (nonnegativeGuard) value = std::max(value, 0);
  Store(KEY, value, onCoinsUpdated);
}

void CoinsSystem::SpendCoins(int amount) { Store(KEY, std::max(Seed() - amount, 0), onCoinsUpdated); }

DiamondsSystem& DiamondsSystem::Instance() {
  static DiamondsSystem store;
  return store;
}

int DiamondsSystem::Get() const { return PlayerPrefs::GetInt(KEY, 0); }

bool DiamondsSystem::BuyDiamonds(int amount) { return StoreSum(KEY, Get(), amount, onDiamondsUpdated); }

LivesSystem& LivesSystem::Instance() {
  static LivesSystem store;
  return store;
}

int LivesSystem::Get() const { return PlayerPrefs::GetInt(KEY, BalanceConfig::Current().MaxLives); }

void LivesSystem::Seed() {
  if (!PlayerPrefs::HasKey(KEY)) PlayerPrefs::SetInt(KEY, BalanceConfig::Current().MaxLives);
}

bool LivesSystem::AddLife(int amount) { return StoreSum(KEY, Get(), amount, onLivesUpdate); }

void LivesSystem::AddOneLife() { PlayerPrefs::SetInt(KEY, std::min(Get() + 1, BalanceConfig::Current().MaxLives)); }

void LivesSystem::RemoveLife() { PlayerPrefs::SetInt(KEY, std::max(Get() - 1, 0)); }

void LivesSystem::Refill() { PlayerPrefs::SetInt(KEY, BalanceConfig::Current().MaxLives); }
