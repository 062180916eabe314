#pragma once
// The saved values of the map's locks and roulettes. Keys are stored progress: never rename one.
#include <string>

#include "foundation/saved_value.h"

namespace PellmoraKit {

struct MapSaves {
  // Set (1) once the lock standing on that map was opened.
  static SavedValue<int> MapUnlocked(int mapIndex) { return {"map_unlock_" + std::to_string(mapIndex), 0}; }
  // Set (1) once the area roulette of that level was spun.
  static SavedValue<int> RouletteSpun(int levelIdx) {
    return {"has_spinned_roulette_level_" + std::to_string(levelIdx), 0};
  }
  // Set (1) once today's daily roulette paid its prize.
  static const SavedValue<int>& DailyRouletteClaimed() {
    static const SavedValue<int> v{"IsDailyRouletteClaimed", 0};
    return v;
  }
  // Counter of the coin unlocks, kept with its analytics event.
  static constexpr const char* kCoinUnlockEvent = "coin_unlock_map";
};

}  // namespace PellmoraKit
