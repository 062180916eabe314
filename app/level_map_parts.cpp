/*
 * Registers the map's popup templates by handing over to LevelMapPopups.
 */
#include "app/level_map_parts.h"

#include "progression/level_map/level_map_parts.h"

namespace app {

void ConnectLevelMapParts() { PellmoraKit::LevelMapPopups::RegisterTemplates(); }

}  // namespace app
