#include "economy/balances.h"

#include <algorithm>

#include "platform/storage/prefs.h"

using pf::PlayerPrefs;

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
  PlayerPrefs::SetInt(KEY, value);
  onCoinsUpdated.Invoke(value);
}

void CoinsSystem::SpendCoins(int amount) {
  int value = std::max(Seed() - amount, 0);
  PlayerPrefs::SetInt(KEY, value);
  onCoinsUpdated.Invoke(value);
}

DiamondsSystem& DiamondsSystem::Instance() {
  static DiamondsSystem store;
  return store;
}

void DiamondsSystem::BuyDiamonds(int amount) {
  int value = PlayerPrefs::GetInt(KEY, 0) + amount;
  PlayerPrefs::SetInt(KEY, value);
  onDiamondsUpdated.Invoke(value);
}

LivesSystem& LivesSystem::Instance() {
  static LivesSystem store;
  return store;
}

void LivesSystem::AddLife(int amount) {
  int value = PlayerPrefs::GetInt(KEY, 0) + amount;
  PlayerPrefs::SetInt(KEY, value);
  onLivesUpdate.Invoke(value);
}

void LivesSystem::AddOneLife(int maxLives) {
  PlayerPrefs::SetInt(KEY, std::min(PlayerPrefs::GetInt(KEY, 0) + 1, maxLives));
}

void LivesSystem::RemoveLife() { PlayerPrefs::SetInt(KEY, std::max(PlayerPrefs::GetInt(KEY, 0) - 1, 0)); }

void LivesSystem::Refill(int maxLives) { PlayerPrefs::SetInt(KEY, maxLives); }
