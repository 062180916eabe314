#pragma once
// What the back-end start-up asks of the folders above it: the start gate's version comparison,
// the advertisement cool-down and the back-end's availability. Filled once by app/.
#include <string>

#include "foundation/links.h"

struct BackendLinks : LinkTable {
  BackendLinks() : LinkTable("BackendLinks") {}

  // The start gate's version comparison (the newest required version).
  Link<void(int newestVersion)> compareVersion{*this, "compareVersion"};
  // The advertisement cool-down in seconds.
  Link<void(float seconds)> setAdCoolDown{*this, "setAdCoolDown"};
  // The back-end's availability: FirebaseBackend::kAvailable or the status that stops start-up.
  // Unfilled, whether the start-up's cloud client reaches a back-end at all.
  Link<std::string()> dependencyCheck{*this, "dependencyCheck"};

  static BackendLinks& Get() { return GameContext::Current().Links<BackendLinks>(); }
};
