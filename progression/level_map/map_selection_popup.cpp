/*
 * Fills the map selection popup with one row per area of a world and pages between worlds. Init
 * picks the world of the last selected level and passes it to InitWorldMap, which clears the old
 * rows, builds new ones and works out whether there are neighbouring worlds. ToPreviousWorld and
 * ToNextWorld rely on those two flags, so they do nothing until a world has been set up. A press
 * on an open row sends the map to the row's first level and closes the popup.
 */
#include "progression/level_map/map_selection_popup.h"

#include <algorithm>
#include <map>

#include "foundation/level_saves.h"
#include "foundation/player_saves.h"
#include "game/board/game_configuration.h"
#include "game/board/level_system.h"
#include "platform/core/log.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"
#include "progression/level_map/level_map_host.h"
#include "progression/level_map/level_map_look.h"
#include "ui/popups/popup_look.h"
#include "ui/screens/base_screen.h"

namespace PellmoraKit {

namespace {

const pf::Color kGrey{0.55f, 0.55f, 0.55f, 1};

std::string TrOr(const std::string& token, const std::string& fallback) {
  std::string text = PopupLook::Tr(token);
  return text.empty() ? fallback : text;
}

}  // namespace

// ---- Area row ----

int AreaInfoRenderer::NormalStars(int start, int end) {
  // Both ends count, and an end below start gives 0.
  int stars = 0;
  for (int n = start; n <= end; ++n) stars += LevelSaves::Stars(n).Get();
  return stars;
}

int AreaInfoRenderer::PurpleStars(int start, int end) {
  int stars = 0;
  // Difficult mode is all or nothing: any saved value other than 0 is worth 3 stars.
  for (int n = start; n <= end; ++n) stars += LevelSaves::DifficultStars(n).Get() != 0 ? 3 : 0;
  return stars;
}

void AreaInfoRenderer::Init(const std::vector<std::string>& newTileNames, const std::vector<pf::SpritePtr>& newTileSprites,
                            pf::SpritePtr areaBackgroundSprite, int start, int end, bool available) {
  startLevelIdx = start;
  endLevelIdx = end;
  isAreaAvailable = available;
  tileNames = newTileNames;
  if (pf::UIImage* background = areaBackgroundImage.Get()) {
    background->color = available ? pf::Color::White() : kGrey;
    background->SetSprite(std::move(areaBackgroundSprite));
  }
  if (pf::GameObject* panel = tileDisplayPanel.Get()) LevelMapLook::ShowTiles(panel, newTileSprites);
  if (pf::Text* range = levelRangeText.Get())
    range->text = TrOr("Level", "Level") + " " + std::to_string(start) + " - " + std::to_string(end);
  // Three stars per level, both ends included: levels 21 to 40 give " / 60".
  const std::string outOf = " / " + std::to_string(3 * (end - start + 1));
  if (pf::Text* normal = normalStarNumText.Get()) normal->text = std::to_string(NormalStars(start, end)) + outOf;
  if (pf::Text* purple = purpleStarNumText.Get()) purple->text = std::to_string(PurpleStars(start, end)) + outOf;
}

void AreaInfoRenderer::AreaOnClick() {
  if (!isAreaAvailable) return;
  if (LevelMapHost* map = LevelMapHost::Current()) map->JumpToLevel(startLevelIdx);
  if (BaseScreen* screen = BaseScreen::Current()) screen->CloseCurrentPopup();
}

// ---- Popup ----

void MapSelectionPopup::Init() {
  if (!gameConfig) gameConfig = GameConfiguration::Load();
  if (!levelSystem) levelSystem = LevelSystem::Load();
  if (!tileSystem) tileSystem = TileSystem::Load();
  const int perWorld = gameConfig ? gameConfig->MapNumPerWorld * gameConfig->LevelNumPerMap : 0;
  // Dividing by the world size needs it above 0. World 0 is still set up, so that the title is
  // filled and old rows go away.
  if (perWorld <= 0) {
    pf::Log::Error("map selection without a world size in the game configuration");
    InitWorldMap(0);
    return;
  }
  InitWorldMap((ProgressSaves::LastSelectedLevel().Get() - 1) / perWorld);
}

std::vector<AreaInfoRenderer*> MapSelectionPopup::Rows() const {
  std::vector<AreaInfoRenderer*> rows;
  if (pf::GameObject* holder = areaInfosHolderT.Get())
    for (pf::GameObject* child : holder->Children())
      if (auto* row = child->GetComponent<AreaInfoRenderer>(); row) rows.push_back(row);
  return rows;
}

void MapSelectionPopup::InitWorldMap(int world) {
  worldIdx = world;
  pf::GameObject* holder = areaInfosHolderT.Get();
  // Goes from the last child to the first, since removing one shifts those behind it. The removal
  // is immediate, so the layout at the end meets only new rows.
  if (holder)
    for (int i = holder->ChildCount() - 1; i >= 0; --i) pf::DestroyImmediate(holder->GetChild(i));

  if (pf::Text* title = titleText.Get()) title->text = TrOr("Map", "Map") + " " + std::to_string(worldIdx + 1);

  const int perMap = gameConfig ? gameConfig->LevelNumPerMap : 0;
  const int mapsPerWorld = gameConfig ? gameConfig->MapNumPerWorld : 0;
  const int levelCount = levelSystem ? levelSystem->LevelCount() : 0;
  // The number of levels before this world: with 5 maps of 20 levels, world 1 gives 100.
  const int first = mapsPerWorld * perMap * worldIdx;
  // Counts full maps only: 150 levels with 100 before this world leave 50 / 20 = 2 areas. A world
  // beyond the last level gives 0 or less, and the loop does not run.
  const int areas = perMap > 0 ? std::min((levelCount - first) / perMap, mapsPerWorld) : 0;

  std::map<std::string, pf::SpritePtr> tileSprites;
  // When a tile name is listed twice, emplace keeps the first picture.
  if (tileSystem)
    for (const auto& pair : tileSystem->tileNameSpritePairs) tileSprites.emplace(pair.tileName, LevelMapLook::TileSprite(pair.sprite));
  std::vector<LevelSystem::TileIntro> intros;
  if (levelSystem) intros = levelSystem->tileIntros;
  // The cursor below only moves forward, so the tiles must be in level order. The stable sort
  // keeps tiles of the same level in their listed order.
  std::stable_sort(intros.begin(), intros.end(), [](const auto& a, const auto& b) { return a.levelIdx < b.levelIdx; });

  const std::vector<std::string> noBackgrounds;
  const std::vector<std::string>& backgrounds = levelSystem ? levelSystem->mapAreaBackgroundSprites : noBackgrounds;
  if (areas > 0 && backgrounds.empty()) pf::Log::Warning("the level catalogue lists no area backgrounds; the areas show none");

  const int nextLevel = ProgressSaves::NextLevel().Get();
  size_t cursor = 0;
  for (int i = 0; i < areas && holder; ++i) {
    pf::SpritePtr background =
        backgrounds.empty() ? nullptr : LevelMapLook::AreaSprite(backgrounds[static_cast<size_t>(i) % backgrounds.size()]);
    pf::GameObject* rowObj = areaInfoTemplate ? areaInfoTemplate(holder) : LevelMapLook::BuildAreaRow(holder);
    auto* row = rowObj ? rowObj->GetComponent<AreaInfoRenderer>() : nullptr;
    // f is the number of levels before the area, so the row starts at f + 1: in world 0 with 20
    // per map, the second area has f 20 and end 40 and shows 21 - 40.
    const int f = first + i * perMap;
    const int end = std::min(f + perMap, levelCount);
    std::vector<std::string> names;
    std::vector<pf::SpritePtr> sprites;
    while (cursor < intros.size() && intros[cursor].levelIdx <= f) ++cursor;
    // Takes the tiles introduced after f and up to end: one at level 40 belongs to the area 21 -
    // 40, one at 41 to the next.
    while (cursor < intros.size() && intros[cursor].levelIdx <= end) {
      names.push_back(intros[cursor].tileName);
      // A tile without a picture keeps its name but adds no sprite, so the two lists can differ in
      // length and must not be paired by index.
      if (auto it = tileSprites.find(intros[cursor].tileName); it != tileSprites.end() && it->second)
        sprites.push_back(it->second);
      ++cursor;
    }
    // Checked after the cursor has passed this area's tiles, so skipping the row does not shift
    // tiles into the next one.
    if (!row) {
      pf::Log::Error("the area row template made no area row");
      continue;
    }
    // The area is open once the next level reaches its first one: with f 20, from a next level of
    // 21.
    row->Init(names, sprites, background, f + 1, end, f < nextLevel);
  }
  if (holder) LevelMapLook::LayOutRows(holder);

  hasPreviousWorld = worldIdx != 0;
  // One level past this world is enough: with 100 levels per world, world 0 has a next world from
  // 101 levels on.
  hasNextWorld = levelCount >= (worldIdx + 1) * mapsPerWorld * perMap + 1;
  if (pf::UIImage* prev = prevWorldButtonImage.Get()) prev->color = hasPreviousWorld ? pf::Color::White() : kGrey;
  if (pf::UIImage* next = nextWorldButtonImage.Get()) next->color = hasNextWorld ? pf::Color::White() : kGrey;
}

void MapSelectionPopup::ToPreviousWorld() {
  if (hasPreviousWorld) InitWorldMap(worldIdx - 1);
}

void MapSelectionPopup::ToNextWorld() {
  if (hasNextWorld) InitWorldMap(worldIdx + 1);
}

}  // namespace PellmoraKit
