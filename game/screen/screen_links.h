#pragma once
// The game screen's link table: what it asks of the folders above it, filled by app/.
#include "foundation/links.h"

namespace PellmoraKit {

class GameScreenServices;

struct GameScreenLinks : LinkTable {
  GameScreenLinks() : LinkTable("GameScreenLinks") {}
  // The level map's, stories' and live events' services (GameScreenServices::Current); none:
  // the defaults, no challenge catalogue, no event, no story.
  Link<GameScreenServices*()> services{*this, "services"};
  static GameScreenLinks& Get() { return GameContext::Current().Links<GameScreenLinks>(); }
};

}  // namespace PellmoraKit
