#pragma once
// The popups of the level map's locks, area list and roulettes.

namespace app {

// Registers "Popups/MapUnlockPopup", "Popups/MapSelectionPopup" and "Popups/RoulettePopup".
void ConnectLevelMapParts();

}  // namespace app
