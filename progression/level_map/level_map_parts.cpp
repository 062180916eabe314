/*
 * Prepares the locks and roulette buttons of one world's map pictures in two backward walks over
 * the same children, each with its own map count. MakeMapParts does the work and returns
 * references to what it set up; InitMapLocksAndRoulettes moves them into the screen. Roulette
 * buttons are looked up in the pictures, while locks are made during the second walk.
 */
#include "progression/level_map/level_map_parts.h"

#include "game/board/game_configuration.h"
#include "platform/core/log.h"
#include "progression/level_map/level_screen.h"
#include "progression/level_map/map_lock.h"
#include "progression/level_map/roulette_popup.h"

namespace PellmoraKit {

namespace {

constexpr const char* kMapPictureName = "LevelMap";

}  // namespace

MapParts MakeMapParts(pf::Transform* maps, int startMapIdx, std::shared_ptr<GameConfiguration> config,
                      BaseScreen* screen, const MapLockTemplate& lockTemplate) {
  MapParts parts;
  if (!maps) {
    pf::Log::Warning("the level map has no map pictures to put locks and roulettes on");
    return parts;
  }
  const int perMap = config ? config->LevelNumPerMap : 0;

  // The last child is the world's first map.
  int mapCounter = startMapIdx;
  int rouletteIdx = 0;
  for (int i = maps->childCount() - 1; i >= 0; --i, ++mapCounter) {
    pf::Transform* map = maps->GetChild(i);
    if (map->childCount() == 0) continue;
    auto* button = map->GetChild(0)->gameObject()->GetComponent<RouletteButtonRenderer>();
    if (!button) continue;
    // The counter steps in the loop header, so a picture without a button still takes up its map
    // number. The level passed is the middle of the map: map 5 with 20 levels per map gives 5 * 20
    // + 10 = 110.
    button->Init(rouletteIdx++, mapCounter * perMap + perMap / 2);
    parts.rouletteButtons.emplace_back(button);
  }

  // The world's last map (the first child) carries no lock.
  mapCounter = startMapIdx;
  for (int i = maps->childCount() - 1; i >= 1; --i) {
    pf::Transform* map = maps->GetChild(i);
    if (map->gameObject()->Name() != kMapPictureName) continue;
    // Taken before the lock is made, so a failed lock still uses up its number, while children
    // with another name use none.
    const int mapIndex = mapCounter++;
    pf::GameObject* lockObj = lockTemplate ? lockTemplate(map) : BuildMapLock(map);
    MapLock* lock = lockObj ? lockObj->GetComponent<MapLock>() : nullptr;
    if (!lock) {
      pf::Log::Error("the map lock template made no lock");
      continue;
    }
    lock->gameConfig = config;
    lock->Init(mapIndex, screen);
    parts.maplockObjs.emplace_back(lockObj);
  }
  return parts;
}

void InitMapLocksAndRoulettes(LevelScreen& screen, int startMapIdx) {
  if (!screen.gameConfig) screen.gameConfig = GameConfiguration::Load();
  MapParts parts =
      MakeMapParts(screen.levelMapsHolderT.Get(), startMapIdx, screen.gameConfig, &screen, screen.mapLockTemplate);
  screen.rouletteButtons = std::move(parts.rouletteButtons);
  screen.maplockObjs = std::move(parts.maplockObjs);
}

}  // namespace PellmoraKit
