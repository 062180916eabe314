#pragma once
// "LeaderboardDemo": the map's leaderboard popup on its own, on a throw-away save, its lists
// filled with a board of made-up players (the player 14th, below the ten leaders) and the levels
// list brought to the player's row, for a look at the rows, medals, prizes and the countdown.
#include "platform/core/engine.h"

namespace app {
inline constexpr const char* kLeaderboardDemoScene = "LeaderboardDemo";
void RegisterLeaderboardDemo(pf::Engine& engine);
}  // namespace app
