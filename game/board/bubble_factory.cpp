/*
 * Builds the board out of pooled objects and picks the colours the player shoots.
 * PreLevelInitialize fills the list behind the level's random cells from the saved colour order,
 * so it has to run before CreateLevel, which sends each cell through CreateBubble.
 * PostLevelInitialize then rebuilds the separate shooting list, first from the finished board and
 * later from colour counts. Both sorts of bubble leave through Take, which gives them their link
 * to the rules engine.
 */
#include "game/board/bubble_factory.h"

#include <algorithm>

#include "game/board/blocker_bubble.h"
#include "game/board/board_saves.h"
#include "game/board/booster_bubble.h"
#include "game/board/color_bubble.h"
#include "game/board/level_utils.h"
#include "game/board/special_bubble.h"
#include "platform/core/log.h"
#include "platform/core/random.h"

using namespace PellmoraKit;

// The upper bound is exclusive. Shuffling 5 items draws 0 to 4 first, then 0 to 3, so an item may
// also stay where it is.
int ListShuffle::Draw(int n) { return pf::Random::Range(0, n); }

std::string BubbleFactory::ColorKey(int index) { return BoardSaves::AvailableColor(index).key(); }

// Null without a pool set or without an entry for the colour. The lists may hold such nulls, and
// Take turns them into a null bubble.
ObjectPool* BubbleFactory::ColorPool(ColorBubbleType type) const {
  return BubblePool ? BubblePool->GetColorBubblePool(type) : nullptr;
}

namespace {
// Whether the saved order holds exactly the level's colours.
bool IsPermutationOf(std::vector<ColorBubbleType> saved, std::vector<ColorBubbleType> colors) {
  // Both lists are copies, so sorting them leaves the callers' order alone. Repeats count: Red,
  // Red does not match Red, Blue.
  std::sort(saved.begin(), saved.end());
  std::sort(colors.begin(), colors.end());
  return saved == colors;
}
}  // namespace

// Shuffles the caller's own list, so levelInfo leaves here in the saved order.
void BubbleFactory::SaveColorOrder(LevelInfo& levelInfo) {
  ListShuffle::Shuffle(levelInfo.AvailableColors);
  BoardSaves::NumAvailableColors().Set(static_cast<int>(levelInfo.AvailableColors.size()));
  for (size_t i = 0; i < levelInfo.AvailableColors.size(); ++i)
    BoardSaves::AvailableColor(static_cast<int>(i)).Set(ToInt(levelInfo.AvailableColors[i]));
}

std::vector<ColorBubbleType> BubbleFactory::ReadColorOrder() {
  std::vector<ColorBubbleType> order;
  const int n = BoardSaves::NumAvailableColors().Get();
  for (int i = 0; i < n; ++i) {
    auto color = EnumFromInt<ColorBubbleType>(BoardSaves::AvailableColor(i).Get());
    // One unreadable entry drops the whole order, since a shorter list would shift the colours of
    // the random cells.
    if (!color) return {};
    order.push_back(*color);
  }
  return order;
}

void BubbleFactory::DeleteColorOrder() {
  const int n = BoardSaves::NumAvailableColors().Get();
  for (int i = 0; i < n; ++i) BoardSaves::AvailableColor(i).Delete();
  BoardSaves::NumAvailableColors().Delete();
}

void BubbleFactory::PreLevelInitialize(LevelInfo& levelInfo) {
  auto save = [&] { SaveColorOrder(levelInfo); };
  auto read = [] { return ReadColorOrder(); };
  if (!BoardSaves::NumAvailableColors().Exists()) save();

  std::vector<ColorBubbleType> order = read();
  // An order saved for another level (or a damaged one) would give random cells colours the
  // level does not have: shuffle this level's colours instead.
  if (!IsPermutationOf(order, levelInfo.AvailableColors)) {
    pf::Log::Warning("saved colour order does not fit level " + std::to_string(levelInfo.Number) +
                     ", shuffling its own colours");
    save();
    order = read();
  }
  // This list is appended to while RandomizedColors is replaced, so Reset has to come before a
  // second level. Otherwise the indices of the two would no longer match.
  for (ColorBubbleType color : order) RandomizedColorBubblePrefabs.emplace_back(ColorPool(color));
  RandomizedColors = order;

  if (!poolsInitialized) {
    poolsInitialized = true;
    for (auto& pool : RandomizedColorBubblePrefabs)
      if (pool) pool->Initialize();
    for (auto& pool : ShootingColorBubblePrefabs)
      if (pool) pool->Initialize();
  }
}

// Random cells count with the colour they were given. A board starting Red, Red, Blue, Green puts
// Red, Blue, Green first in the list. The weights are not touched.
void BubbleFactory::PostLevelInitialize(const Level& level) {
  ShootingColorBubblePrefabs.clear();
  std::vector<ColorBubbleType> seen;
  for (const auto& row : level.Tiles)
    for (const auto& slot : row)
      if (auto* color = As<ColorBubble>(slot.Get());
          color && std::find(seen.begin(), seen.end(), color->Type) == seen.end()) {
        seen.push_back(color->Type);
        ShootingColorBubblePrefabs.emplace_back(ColorPool(color->Type));
      }
}

void BubbleFactory::PostLevelInitialize(const LevelInfo& levelInfo, const std::vector<ColorBubbleType>& colors,
                                        const std::map<ColorBubbleType, int>* colorBubbleCounts) {
  ShootingColorBubblePrefabs.clear();
  if (colors.empty()) {
    ResetAvailableShootingBubbles(levelInfo);
    return;
  }
  std::vector<int> weights;
  if (colorBubbleCounts && !colorBubbleCounts->empty()) {
    for (ColorBubbleType color : colors) {
      auto it = colorBubbleCounts->find(color);
      // A colour without a count weighs 0. Counts of Red 6 and Blue 2 for Red, Blue, Green give 6,
      // 2, 0.
      weights.push_back(it == colorBubbleCounts->end() ? 0 : it->second);
    }
  } else {
    weights.assign(colors.size(), 1);
  }
  colorWeights = std::move(weights);
  // Same order as the weights, because an index drawn from the weights is used in this list.
  for (ColorBubbleType color : colors) ShootingColorBubblePrefabs.emplace_back(ColorPool(color));
}

void BubbleFactory::ResetAvailableShootingBubbles(const LevelInfo& levelInfo) {
  ShootingColorBubblePrefabs.clear();
  for (ColorBubbleType color : levelInfo.AvailableColors) ShootingColorBubblePrefabs.emplace_back(ColorPool(color));
}

// Empties the lists only; the weights, poolsInitialized and the saved order stay.
void BubbleFactory::Reset() {
  RandomizedColorBubblePrefabs.clear();
  RandomizedColors.clear();
  ShootingColorBubblePrefabs.clear();
}

pf::GameObject* BubbleFactory::Take(ObjectPool* pool) {
  if (!pool) return nullptr;
  pf::GameObject* object = pool->GetObject();
  if (!object) return nullptr;
  if (auto* bubble = object->GetComponent<Bubble>()) bubble->GameLogic = GameLogic;
  return object;
}

// Walks the running sum until it passes the draw. For 6, 2, 0 the draw r is 0 to 7; r = 6 is not
// passed by 6 but is by 8, giving index 1. Negative weights count as 0. An empty list gives 0,
// which is no valid index, so the caller has to rule that out first.
int BubbleFactory::GetRandomIndexFromWeights(const std::vector<int>& weights) {
  if (weights.empty()) return 0;
  long long total = 0;
  for (int w : weights) total += std::max(w, 0);
  // The sum is kept in 64 bits and capped, because the bound handed to Range is an int.
  const long long r = total > 0 ? pf::Random::Range(0, static_cast<int>(std::min<long long>(total, INT32_MAX))) : 0;
  long long running = 0;
  for (size_t i = 0; i < weights.size(); ++i) {
    running += std::max(weights[i], 0);
    if (running > r) return static_cast<int>(i);
  }
  return static_cast<int>(weights.size()) - 1;
}

pf::GameObject* BubbleFactory::CreateRandomColorBubble() {
  const int count = static_cast<int>(ShootingColorBubblePrefabs.size());
  if (count == 0) {
    pf::Log::Error("no colours to hand out bubbles from");
    return nullptr;
  }
  // The weights only count while they match the shooting list (an empty analysis or the end
  // sequence can change the list and keep the old weights).
  int index = colorWeights && static_cast<int>(colorWeights->size()) == count ? GetRandomIndexFromWeights(*colorWeights)
                                                                              : pf::Random::Range(0, count);
  return Take(ShootingColorBubblePrefabs[static_cast<size_t>(index)].Get());
}

pf::GameObject* BubbleFactory::CreateRandomColorBubble(int randomColorIdx) {
  if (randomColorIdx >= 0 && randomColorIdx < static_cast<int>(ShootingColorBubblePrefabs.size()))
    return Take(ShootingColorBubblePrefabs[static_cast<size_t>(randomColorIdx)].Get());
  return CreateRandomColorBubble();
}

pf::GameObject* BubbleFactory::CreateColorBubble(ColorBubbleType type) { return Take(ColorPool(type)); }

pf::GameObject* BubbleFactory::CreateBubble(const TileInfo* tile) {
  if (!tile) return nullptr;
  if (!BubblePool) {
    pf::Log::Error("bubble factory has no pools");
    return nullptr;
  }
  auto covered = [&](pf::GameObject* object, CoverType cover) {
    if (!object) return object;
    // Written for None too, so a reused bubble loses any older cover type.
    if (auto* color = object->GetComponent<ColorBubble>()) color->CoverType = cover;
    if (cover != CoverType::None) AddCover(object, cover);
    return object;
  };
  if (auto* cell = dynamic_cast<const BubbleTileInfo*>(tile))
    return covered(Take(ColorPool(cell->Type)), cell->CoverType);
  if (auto* cell = dynamic_cast<const RandomBubbleTileInfo*>(tile)) {
    // Also keeps the modulo below from dividing by zero.
    if (RandomizedColorBubblePrefabs.empty()) {
      pf::Log::Error("random cell " + cell->GetTileName() + " on a level without colours");
      return nullptr;
    }
    // Numbers past the last colour wrap around: with 4 colours, 5 takes index 1. Cells of equal
    // number share a colour throughout the level.
    size_t i = static_cast<size_t>(ToInt(cell->Type)) % RandomizedColorBubblePrefabs.size();
    return covered(Take(RandomizedColorBubblePrefabs[i].Get()), cell->CoverType);
  }
  if (auto* cell = dynamic_cast<const BlockerTileInfo*>(tile)) {
    pf::GameObject* object = Take(BubblePool->GetBlockerBubblePool(cell->BubbleType));
    if (!object) return nullptr;
    // Pooled blockers may have been played before, so rocks and timed ones start afresh here.
    if (auto* rock = object->GetComponent<RockBubble>()) rock->Reset();
    if (auto* timed = object->GetComponent<TimedBlockerBubble>()) timed->ResetCount();
    return object;
  }
  if (auto* cell = dynamic_cast<const BoosterTileInfo*>(tile))
    return Take(BubblePool->GetBoosterBubblePool(cell->BubbleType));
  if (auto* cell = dynamic_cast<const CollectableTileInfo*>(tile))
    return Take(BubblePool->GetCollectableBubblePool(cell->Type));
  return nullptr;
}

void BubbleFactory::AddCover(pf::GameObject* bubble, CoverType type) {
  if (!bubble) return;
  // Set before the pool is looked up, so the bubble carries the cover type even when no cover
  // object can be had.
  if (auto* color = bubble->GetComponent<ColorBubble>()) color->CoverType = type;
  ObjectPool* pool = BubblePool ? BubblePool->GetCoverPool(type) : nullptr;
  pf::GameObject* cover = pool ? pool->GetObject() : nullptr;
  if (!cover) return;
  cover->SetParent(bubble, false);
  cover->transform().SetLocalPosition({0, 0, 0});
  // Index 1 leaves the picture as child 0.
  cover->SetSiblingIndex(1);
}

Level BubbleFactory::CreateLevel(const LevelInfo& levelInfo, ScreenLayoutInfo layout) {
  Level level(levelInfo.Rows, levelInfo.Columns);
  // Bounded by the declared rows and by the stored ones, so a short tile list leaves the remaining
  // rows unset. Cells beyond the row's width are dropped.
  for (int r = 0; r < levelInfo.Rows && r < static_cast<int>(levelInfo.Tiles.size()); ++r) {
    const auto& cells = levelInfo.Tiles[static_cast<size_t>(r)].Tiles;
    for (int c = 0; c < static_cast<int>(cells.size()) && c < level.Width(r); ++c) {
      pf::GameObject* object = CreateBubble(cells[static_cast<size_t>(c)].get());
      Bubble* bubble = object ? object->GetComponent<Bubble>() : nullptr;
      if (!bubble) continue;
      bubble->Row = r;
      bubble->Column = c;
      pf::Vec2 at = LevelUtils::CalculatePosition(layout, r, c);
      bubble->transform().SetPosition({at.x, at.y, 0});
      level.SetTile(r, c, bubble);
    }
  }
  return level;
}
