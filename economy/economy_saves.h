#pragma once
// The economy's own saved values: the balances, the booster stocks, the change under way, the
// lives timer and the store's bookkeeping. Keys and formats are every player's stored progress:
// never rename one.
#include <string>

#include "economy/balance_config.h"
#include "economy/balances.h"
#include "foundation/saved_value.h"

struct EconomySaves {
  // The balances. One never stored reads as its starting value: the balance config's coins and
  // lives, no diamonds.
  static SavedValue<int> Coins() { return {CoinsSystem::KEY, BalanceConfig::Current().InitialCoins}; }
  static const SavedValue<int>& Diamonds() {
    static const SavedValue<int> v{DiamondsSystem::KEY, 0};
    return v;
  }
  static SavedValue<int> Lives() { return {LivesSystem::KEY, BalanceConfig::Current().MaxLives}; }

  // The stock of a booster by its index; one never stored reads as the stock every player starts
  // with.
  static constexpr int kDefaultBoosterNum = 2;
  static SavedValue<int> Booster(int index) { return {"num_boosters_" + std::to_string(index), kDefaultBoosterNum}; }

  // The targets of a change under way (ItemManager::Commit) as JSON; absent when none is.
  static const SavedValue<std::string>& Journal() {
    static const SavedValue<std::string> v{"economy_journal", ""};
    return v;
  }
  // When the next life comes (CheckForFreeLives::EncodeMoment); absent until a life is missing.
  static const SavedValue<std::string>& NextLifeTime() {
    static const SavedValue<std::string> v{"next_life_time", ""};
    return v;
  }

  // The store's bookkeeping: purchases granted, the flag the first one sets (no interstitials
  // from then on), the marker of each processed transaction and the last expiration date of a
  // subscription (by the entry name of its flag).
  static const SavedValue<int>& InAppPurchases() {
    static const SavedValue<int> v{"in_app_purchase", 0};
    return v;
  }
  static const SavedValue<bool>& NoAd() {
    static const SavedValue<bool> v{"no_ad", false};
    return v;
  }
  static SavedValue<int> ProcessedTransaction(const std::string& transactionId) {
    return {"iap_processed_" + transactionId, 0};
  }
  static SavedValue<std::string> SubscriptionExpiration(const std::string& entryName) {
    return {entryName + "_expiration_date", ""};
  }
};
