#pragma once
// The saved values of the puzzle packages. The keys are stored progress: never rename one.
#include <string>

#include "foundation/saved_value.h"

struct ChessSaves {
  // The name of the chosen time control of a match ("FifteenTen"); empty until one is chosen.
  static SavedValue<std::string> TimeSettings() { return {"timeSettings", ""}; }
};
