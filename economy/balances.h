#pragma once
// The three balances: coins, diamonds and lives, each one integer in the preference store, with
// an event after every change. One store of each kind serves the running game (its context).
//
// A balance that was never stored reads as its starting value (BalanceConfig::InitialCoins coins,
// 0 diamonds, BalanceConfig::MaxLives lives) on every path: readers, grants and spends alike. A
// balance stays within 0..2^31-1: a change that would leave that range is refused with an error
// line and changes nothing, and a negative stored value reads as 0.
#include "economy/balance_config.h"
#include "platform/core/event.h"

class CoinsSystem {
 public:
  static CoinsSystem& Instance();
  static inline const char* const KEY = "num_coins";

  pf::Event<int> onCoinsUpdated;

  // The balance; the starting coins when none is stored.
  int Get() const;
  // Adds (or, negative, takes) coins. With the guard a balance that would go below 0 becomes 0;
  // without it, and above the range, the change is refused: false.
  bool BuyCoins(int amount, bool nonnegativeGuard);
  // Takes coins, never below 0.
  void SpendCoins(int amount);
  // Stores the starting coins when no balance is stored; returns the balance.
  int Seed();
};

class DiamondsSystem {
 public:
  static DiamondsSystem& Instance();
  static inline const char* const KEY = "num_diamonds";

  pf::Event<int> onDiamondsUpdated;

  int Get() const;  // 0 when none is stored
  // Adds (or, negative, takes) diamonds. An amount that would leave the balance below 0 is
  // refused with an error line: false, nothing changes.
  bool BuyDiamonds(int amount);
};

class LivesSystem {
 public:
  static LivesSystem& Instance();
  static inline const char* const KEY = "num_lives";

  pf::Event<int> onLivesUpdate;

  // The balance; the most lives when none is stored.
  int Get() const;
  // Stores the most lives when no balance is stored.
  void Seed();
  // Adds lives without a cap (rewards); tells the listeners. An amount that would leave the
  // balance below 0 is refused with an error line: false, nothing changes.
  bool AddLife(int amount);
  // One refilled life, capped at the most lives.
  void AddOneLife();
  // One life less, never below 0.
  void RemoveLife();
  // Back to the most lives.
  void Refill();
};
