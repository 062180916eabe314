#pragma once
// The board's own saved values: the scroll offset and the play's colour order of random cells.
// Keys and formats are stored progress: never rename one.
#include <string>

#include "foundation/saved_value.h"

struct BoardSaves {
  // The board's scroll offset, in world units.
  static const SavedValue<float>& ScrolledHeight() {
    static const SavedValue<float> v{"scrolled_height", 0.f};
    return v;
  }
  // How many colours the saved shuffled order of the level's random cells holds; 0 when none is.
  static const SavedValue<int>& NumAvailableColors() {
    static const SavedValue<int> v{"num_available_colors", 0};
    return v;
  }
  // The colour (its number) at a place of that order; -1 when missing.
  static SavedValue<int> AvailableColor(int index) { return {"available_colors_" + std::to_string(index), -1}; }
};
