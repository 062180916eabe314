#pragma once
// The saved values of the screens. Keys and formats are stored progress: never rename one.
#include <string>

#include "foundation/saved_value.h"

struct ScreenSaves {
  // The tab the next navigation group opens on ("Shop", "Character", "Gacha"), taken once; "" for
  // its default tab.
  static const SavedValue<std::string>& Suggestion() {
    static const SavedValue<std::string> v{"suggestion", ""};
    return v;
  }
  // A count or flag named by authored data (a condition's entry, a tab's reward count).
  static SavedValue<int> Entry(const std::string& name) { return {name, 0}; }
};
