#pragma once
// "PlayerInfoDemo": the map's frame around an empty map with the profile tab's hub in front.
// "PlayerInfoPopupDemo": the same with the player-info popup open over it.
#include "platform/core/engine.h"

namespace app {

void RegisterPlayerInfoDemoScenes(pf::Engine& engine);

}  // namespace app
