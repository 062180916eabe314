#pragma once
// The screens a player reaches from the level list (until the level map holds them as tabs): the
// characters, the gacha, the profile and the achievements, each over the player's own save, with
// a way back to the level list.
#include "platform/core/engine.h"

namespace app {

inline constexpr const char* kCharactersScene = "Characters";
inline constexpr const char* kGachaScene = "Gacha";
inline constexpr const char* kProfileScene = "Profile";
inline constexpr const char* kAchievementsScene = "Achievements";

void RegisterPlayerScenes(pf::Engine& engine);

}  // namespace app
