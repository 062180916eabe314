#pragma once
// What the level map puts on its maps: a lock between two maps and a roulette button on each
// map; the walks over the shown world's map pictures that make and set them up; and the popups
// of those parts.
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/object.h"

class BaseScreen;

namespace PellmoraKit {

class GameConfiguration;
class LevelScreen;
class RouletteButtonRenderer;

// What the walks over a world's map pictures made.
struct MapParts {
  std::vector<pf::Ref<RouletteButtonRenderer>> rouletteButtons;
  std::vector<pf::Ref<pf::GameObject>> maplockObjs;
};
using MapLockTemplate = std::function<pf::GameObject*(pf::Transform* parent)>;
MapParts MakeMapParts(pf::Transform* levelMapsHolder, int startMapIdx, std::shared_ptr<GameConfiguration> config,
                      BaseScreen* screen, const MapLockTemplate& lockTemplate);

// Fills screen.rouletteButtons and screen.maplockObjs for the world whose first map is
// startMapIdx: the children of levelMapsHolderT from the last (the world's first map) to the
// first; a roulette button is the first child of a map picture; a lock is made from
// mapLockTemplate (BuildMapLock when unset) on every map named "LevelMap" but the world's last.
void InitMapLocksAndRoulettes(LevelScreen& screen, int startMapIdx);

// A lock object (with a MapLock) under parent, at its anchor.
pf::GameObject* BuildMapLock(pf::Transform* parent);
// A roulette button (with a RouletteButtonRenderer) made the first child of a map picture.
pf::GameObject* BuildRouletteButton(pf::Transform* mapPicture);

namespace LevelMapPopups {
// "Popups/MapUnlockPopup", "Popups/MapSelectionPopup", "Popups/RoulettePopup".
void RegisterTemplates();
}  // namespace LevelMapPopups

}  // namespace PellmoraKit
