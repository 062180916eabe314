#pragma once
// The three balances: coins, diamonds and lives, each one integer in the preference store, with
// an event after every change. One store of each kind serves the whole run.
#include "platform/core/event.h"

class CoinsSystem {
 public:
  static CoinsSystem& Instance();
  static inline const char* const KEY = "num_coins";

  int InitialCoins = 200;  // the game configuration's starting coins
  pf::Event<int> onCoinsUpdated;

  // Adds (or, negative, takes) coins; a missing balance starts at InitialCoins. With the guard
  // the balance never goes below 0.
  void BuyCoins(int amount, bool nonnegativeGuard);
  // Takes coins, never below 0.
  void SpendCoins(int amount);
  // The balance, seeding a missing one.
  int Seed();
};

class DiamondsSystem {
 public:
  static DiamondsSystem& Instance();
  static inline const char* const KEY = "num_diamonds";

  pf::Event<int> onDiamondsUpdated;

  void BuyDiamonds(int amount);
};

class LivesSystem {
 public:
  static LivesSystem& Instance();
  static inline const char* const KEY = "num_lives";

  pf::Event<int> onLivesUpdate;

  // Adds lives without a cap (rewards); tells the listeners.
  void AddLife(int amount);
  // One refilled life, capped at maxLives.
  void AddOneLife(int maxLives);
  // One life less, never below 0.
  void RemoveLife();
  void Refill(int maxLives);
};
