#pragma once
// The tabs of the player-info hub, in order: the map's profile panel and the player-info popup
// both take them from here.
#include <vector>

#include "social/hub/hub_look.h"

namespace app {

std::vector<HubLook::Tab> PlayerInfoTabs();

}  // namespace app
