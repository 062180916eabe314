#include "economy/balances.h"

#include <algorithm>

#include "platform/storage/prefs.h"

using pf::PlayerPrefs;

namespace {
// Stores a new balance and tells the listeners.
void Store(const char* key, int value, pf::Event<int>& updated) {
  PlayerPrefs::SetInt(key, value);
  updated.Invoke(value);
}
}  // namespace

CoinsSystem& CoinsSystem::Instance() {
  static CoinsSystem store;
  return store;
}

int CoinsSystem::Seed() {
  if (!PlayerPrefs::HasKey(KEY)) PlayerPrefs::SetInt(KEY, InitialCoins);
  return PlayerPrefs::GetInt(KEY, 0);
}

void CoinsSystem::BuyCoins(int amount, bool nonnegativeGuard) {
  int value = Seed() + amount;
  if (nonnegativeGuard) value = std::max(value, 0);
  Store(KEY, value, onCoinsUpdated);
}

void CoinsSystem::SpendCoins(int amount) {
  Store(KEY, std::max(Seed() - amount, 0), onCoinsUpdated);
}

DiamondsSystem& DiamondsSystem::Instance() {
  static DiamondsSystem store;
  return store;
}

void DiamondsSystem::BuyDiamonds(int amount) {
  Store(KEY, PlayerPrefs::GetInt(KEY, 0) + amount, onDiamondsUpdated);
}

LivesSystem& LivesSystem::Instance() {
  static LivesSystem store;
  return store;
}

void LivesSystem::AddLife(int amount) {
  Store(KEY, PlayerPrefs::GetInt(KEY, 0) + amount, onLivesUpdate);
}

void LivesSystem::AddOneLife(int maxLives) {
  PlayerPrefs::SetInt(KEY, std::min(PlayerPrefs::GetInt(KEY, 0) + 1, maxLives));
}

void LivesSystem::RemoveLife() { PlayerPrefs::SetInt(KEY, std::max(PlayerPrefs::GetInt(KEY, 0) - 1, 0)); }

void LivesSystem::Refill(int maxLives) { PlayerPrefs::SetInt(KEY, maxLives); }
