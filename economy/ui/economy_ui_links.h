#pragma once
// What the economy's popups ask of the folders above them. `app/` fills every link once.
#include "foundation/links.h"

struct EconomyUiLinks : LinkTable {
  EconomyUiLinks() : LinkTable("EconomyUiLinks") {}

  // The description of a skin leads to where the player dresses the character in it.
  Link<void()> skinJumpLink{*this, "skinJumpLink"};

  static EconomyUiLinks& Get() { return GameContext::Current().Links<EconomyUiLinks>(); }
};
