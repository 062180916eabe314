#pragma once
// The saved values the launcher reads. The key is the game's shared name (Values); never rename it.
#include "foundation/saved_value.h"
#include "foundation/values.h"

struct ShootingSaves {
  // The elite mode the level start popup turns on: the launcher slides from side to side.
  static const SavedValue<int>& EliteMode() {
    static const SavedValue<int> v{Values::IS_ELITE_MODE, 0};
    return v;
  }
};
