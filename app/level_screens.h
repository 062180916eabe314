#pragma once
// The level map (the scene LevelScreen), and the scenes that
// show the win, lose, end-of-challenge and pause popups over a level for a look at them.
#include <string>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace app {

inline constexpr const char* kLevelScene = "LevelScreen";
inline constexpr const char* kWinPopupScene = "WinPopupDemo";
inline constexpr const char* kLosePopupScene = "LosePopupDemo";
inline constexpr const char* kEndChallengePopupScene = "EndChallengeDemo";
inline constexpr const char* kPausePopupScene = "PauseDemo";

void RegisterLevelScenes(pf::Engine& engine);

// A screen's base over the player's own save: the standard popups, the resource and item
// managers, and a 1080x1920 canvas filled with background. The canvas object.
pf::GameObject* BuildScreenCanvas(pf::Color background);
// Goes to a scene through the loading screen (directly without a transition manager).
void GoToScene(const std::string& scene);

}  // namespace app
