#pragma once
// The saved values of the start gate. Keys and formats are stored progress: never rename one.
#include "foundation/saved_value.h"

struct StartSaves {
  // The version whose compensation after an update was settled; 0 before the first.
  static const SavedValue<int>& PreviousBundleVersion() {
    static const SavedValue<int> v{"previous_bundle_version", 0};
    return v;
  }
};
