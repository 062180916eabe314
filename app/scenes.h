#pragma once
// The game's scenes. Every scene the program can start with is registered in RegisterScenes;
// add new scenes there.
#include "platform/core/engine.h"

namespace app {

// The scene the program starts with when none is asked for.
inline constexpr const char* kBootScene = "Boot";

void RegisterScenes(pf::Engine& engine);

}  // namespace app
