#pragma once
// What the shop asks of the folders beside and above it, and the numbers it takes from the game
// configuration. `app/` fills every link once and copies the numbers in at start-up.
#include <functional>

#include "foundation/links.h"

struct ShopLinks : LinkTable {
  ShopLinks() : LinkTable("ShopLinks") {}

  // Plays a rewarded advertisement and runs onRewarded only once it has given its reward; when none
  // can play, onRewarded never runs.
  Link<void(std::function<void()> onRewarded)> playRewardedVideo{*this, "playRewardedVideo"};

  static ShopLinks& Get() { return GameContext::Current().Links<ShopLinks>(); }
};

// The game configuration's numbers of the shop; until the program copies them in, those below.
struct ShopSettings {
  int rewardedAdCoins = 0;  // coins of one rewarded advertisement

  // The running game's.
  static ShopSettings& Current() { return GameContext::Current().Own<ShopSettings>(); }
};
