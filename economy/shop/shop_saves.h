#pragma once
// The offers' own saved values. Keys and formats are every player's stored progress: never rename
// one.
#include "foundation/saved_value.h"

struct ShopSaves {
  // The map whose unlocking last offered the area pack (its bundle grows with it); 0 before any.
  static const SavedValue<int>& AreaPackLevel() {
    static const SavedValue<int> v{"area_pack_level", 0};
    return v;
  }
};
