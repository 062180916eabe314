#pragma once
// What the balances and the lives timer take from the game configuration: the starting coins, the
// most lives, the seconds per life and the price of a refill. The configuration is read above this
// folder; the program copies these numbers here once it has loaded it. Until then (tests, or a
// configuration that could not be read) the values below hold, which are those the game ships.
struct BalanceConfig {
  int InitialCoins = 200;
  int MaxLives = 5;
  int TimeToNextLife = 1800;  // seconds per life
  int LivesRefillCost = 12;   // coins

  // The running game's record, which every balance reader and writer uses.
  static BalanceConfig& Current();
};
