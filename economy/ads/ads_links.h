#pragma once
// What the advertisement rules ask of the game above them. `app/` fills every link once.
#include "foundation/links.h"

struct AdsLinks : LinkTable {
  AdsLinks() : LinkTable("AdsLinks") {}

  // Whether a level is being played (the delayed preload of an interstitial loads only then).
  Link<bool()> isInGameScreen{*this, "isInGameScreen"};

  static AdsLinks& Get() { return GameContext::Current().Links<AdsLinks>(); }
};
