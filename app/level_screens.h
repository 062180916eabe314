#pragma once
// The level list that opens the start popup (until the level map exists), and the scenes that
// show the win, lose, end-of-challenge and pause popups over a level for a look at them.
#include "platform/core/engine.h"

namespace app {

inline constexpr const char* kLevelScene = "LevelScreen";
inline constexpr const char* kWinPopupScene = "WinPopupDemo";
inline constexpr const char* kLosePopupScene = "LosePopupDemo";
inline constexpr const char* kEndChallengePopupScene = "EndChallengeDemo";
inline constexpr const char* kPausePopupScene = "PauseDemo";

void RegisterLevelScenes(pf::Engine& engine);

}  // namespace app
