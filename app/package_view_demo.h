#pragma once
// The puzzle packages' views on their own, for developers: the package tree that ships, opened at
// its root through the view manager, with the story player the views start stories on. Only a
// developer build (no release flag) has the scene "PackageViewDemo".
#include "platform/core/engine.h"

namespace app {

inline constexpr const char* kPackageViewScene = "PackageViewDemo";

// Registers the scene when the running game has no release flag.
void RegisterPackageViewScene(pf::Engine& engine);

}  // namespace app
