#pragma once
// The game's scenes. Every scene the program can start with is registered in RegisterScenes;
// add new scenes there.
#include "platform/core/engine.h"

namespace app {

// The scene the program starts with when none is asked for.
inline constexpr const char* kBootScene = "Boot";

// The scene of a played level. Until the level map exists, the run command opens it on the
// level saved under "last_selected_level" (1 when none is saved).
inline constexpr const char* kGameScene = "GameScreen";

// Registers every scene and connects the services the game screen reads. Each scene that is
// left is saved as "previous_scene", where the game screen goes back to.
void RegisterScenes(pf::Engine& engine);
// The managers that live across scene loads (the game clock, the transitions), made once.
void AddManagers();
// The game screen plays that many shots by itself, then holds the aim (0: until the level ends).
void SetAutoPlay(pf::Engine& engine, int shots);

}  // namespace app
