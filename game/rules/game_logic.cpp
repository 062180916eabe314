#include "game/rules/game_logic.h"

#include <algorithm>
#include <limits>

#include "foundation/object_pool.h"
#include "foundation/values.h"
#include "game/board/blocker_bubble.h"
#include "game/board/board_effects.h"
#include "game/board/booster_bubble.h"
#include "game/board/bubble.h"
#include "game/board/bubble_factory.h"
#include "game/board/bubble_pools.h"
#include "game/board/color_bubble.h"
#include "game/board/falling.h"
#include "game/board/game_configuration.h"
#include "game/board/game_scroll.h"
#include "game/board/level_info.h"
#include "game/board/special_bubble.h"
#include "online/firebase_manager.h"
#include "online/orvik_stat.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/render/sprite.h"
#include "platform/storage/prefs.h"

namespace PellmoraKit {

namespace {

const char* TrueFalse(bool value) { return value ? "True" : "False"; }

template <class T>
bool Holds(const std::vector<T*>& list, const T* item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

bool IsSticky(const Bubble* b) {
  auto* blocker = As<BlockerBubble>(b);
  return blocker && blocker->Type == BlockerBubbleType::StickyBubble;
}

// Gives a pooled object back to its pool, or destroys one that has none.
void ReturnToPool(pf::GameObject* object) {
  if (!object) return;
  auto* marker = object->GetComponent<PooledObject>();
  if (ObjectPool* pool = marker ? marker->Pool.Get() : nullptr)
    pool->ReturnObject(object);
  else
    pf::Destroy(object);
}

void SetSortingLayer(pf::GameObject* object, const std::string& layer) {
  if (!object) return;
  for (auto* renderer : object->GetComponentsInChildren<pf::SpriteRenderer>(true)) renderer->SetSortingLayerName(layer);
}

pf::Vec3 PositionOf(const Bubble* b) { return b ? b->transform().position() : pf::Vec3{}; }

// The pool marker of a bubble, looked up once: the pool adds it when it makes the copy.
PooledObject* PoolMarker(Bubble* b) {
  if (!b->poolMarkerKnown) {
    b->poolMarker = b->GetComponent<PooledObject>();
    b->poolMarkerKnown = true;
  }
  return b->poolMarker;
}

// One life of a bubble, for the steps that run later: a copy that went back to its pool and was
// lent out again (a void turning into a colour takes one) is another bubble.
using BubbleLife = PooledRef<Bubble>;
BubbleLife LifeOf(Bubble* b) { return b ? BubbleLife(b, PoolMarker(b)) : BubbleLife(); }

}  // namespace

GameLogic::GameLogic() {
  weakCoverTypes = {CoverType::Cloud, CoverType::Drop, CoverType::MinusOne, CoverType::MinusTwo, CoverType::MinusThree};
  rulesTimeline.SetClock([] { return pf::Engine::Current() ? pf::Time::time() : 0.0; });
  rulesTimeline.SetReleaseHook([this] { ReleaseWork(); });
}

void GameLogic::Update() { rulesTimeline.Advance(pf::Time::time()); }

// ---------------------------------------------------------------------------------------------
// Set-up and lifecycle

void GameLogic::SetGameInfo(Level* lvl, std::shared_ptr<const LevelInfo> lvlInfo, float tileW, float tileH,
                            float totalW, float totalH, std::vector<std::vector<pf::Vec2>>* positions,
                            std::vector<pf::Ref<pf::GameObject>>* levelLeaves) {
  level = lvl;
  levelInfo = std::move(lvlInfo);
  tileWidth = tileW;
  tileHeight = tileH;
  totalWidth = totalW;
  totalHeight = totalH;
  tilePositions = positions;
  leaves = levelLeaves;
  ResolveRandomGoals();
  PostInitializedTimedBlockerBubbles();
  UpdateColorInfo();
}

void GameLogic::ResolveRandomGoals() {
  if (!levelInfo) return;
  const std::vector<ColorBubbleType>& order =
      bubbleFactory && !bubbleFactory->RandomizedColors.empty() ? bubbleFactory->RandomizedColors
                                                                : levelInfo->AvailableColors;
  for (const auto& goal : levelInfo->Goals)
    if (auto* random = dynamic_cast<CollectRandomBubblesGoal*>(goal.get())) random->ResolveConcreteType(order);
}

void GameLogic::Reset() {
  state.Reset();
  state.Listen();
  gameStarted = gameWon = gameLost = challengeWinPending = false;
  bubbleUsage = 0;
  operationNum = 0;
  ResetShotStatus();
  comboNum = 0;
  // Work of an abandoned attempt never comes back.
  rulesTimeline.Clear();
  pendingWork = 0;
  chainingVoids = false;
  voidCounter = 0;
  shouldChainVoids = false;
  newBubbles.clear();
  onRoundEndAction.clear();
  currentExplodingBubbles.clear();
  isRoundEnded = false;
  postShootPending = false;
  skillClosing = false;
  UpdateSkillReleasedStatus();
}

void GameLogic::OnNewRound() {
  // The last shot's status is cleared once input is free; a new shot must never start with it.
  if (postShootPending) FinishPostShootUpdate();
  isRoundEnded = false;
}

Bubble* GameLogic::LastShotBubble() const {
  return playerBubbles ? playerBubbles->LastShotBubble() : lastShotBubble.Get();
}

// ---------------------------------------------------------------------------------------------
// The account of pending work

void GameLogic::HoldWork() { ++pendingWork; }

void GameLogic::ReleaseWork() {
  if (pendingWork <= 0) {
    pf::Log::Error("rules engine released more work than it held");
    pendingWork = 0;
    return;
  }
  if (--pendingWork == 0) OnRoundEnd();
}

void GameLogic::Schedule(double delay, std::function<void()> step) {
  HoldWork();
  rulesTimeline.After(delay, std::move(step), true);
}

// ---------------------------------------------------------------------------------------------
// Snapping

void GameLogic::HandleMatches(Bubble* shotColorBubble, Bubble* touchedBubble) {
  // A shot that touched a bubble did not stop at the ceiling, whatever an earlier shot did.
  didBubbleCollideWithTop = false;
  lastShotBubble = shotColorBubble;
  lastTouchedBubble = touchedBubble;
  if (!shotColorBubble || !level) return;
  if (touchedBubble) {
    HandleMatches(shotColorBubble, touchedBubble->Row, touchedBubble->Column);
    return;
  }
  // A contact that names no bubble: the shot rests around the cell nearest to it, and its
  // round runs as any other.
  const pf::Vec2 at = shotColorBubble->transform().position().xy();
  int row = 0, column = 0;
  float bestDistance = std::numeric_limits<float>::infinity();
  for (int r = 0; r < level->Rows; ++r)
    for (int c = 0; c < level->Width(r); ++c)
      if (float d = pf::Vec2::Distance(at, CellPosition(r, c)); d < bestDistance) {
        bestDistance = d;
        row = r;
        column = c;
      }
  HandleMatches(shotColorBubble, row, column);
}

float GameLogic::TieTolerance() const { return kTieTolerance * std::max(tileWidth, 1e-3f); }

pf::Vec2 GameLogic::CellPosition(int row, int column) const {
  if (tilePositions && row >= 0 && row < static_cast<int>(tilePositions->size())) {
    const auto& cells = (*tilePositions)[static_cast<size_t>(row)];
    if (column >= 0 && column < static_cast<int>(cells.size())) return cells[static_cast<size_t>(column)];
  }
  return LevelUtils::CalculatePosition(Layout(), row, column);
}

bool GameLogic::IsPenetrationShot(const Level& lvl, int row, int col) { return lvl.GetNeighbors(row, col).size() == 5; }

std::optional<LevelUtils::EmptyTileInfo> GameLogic::NearestFreeCell(int row, int column, pf::Vec2 from) const {
  // Breadth first from the touched cell over the cells of rows 0 .. Rows (one row below the
  // board may be added); of the first ring that holds free cells, the one nearest the shot.
  const int rows = level->Rows;
  const int width = std::max(level->Columns, 1);
  std::vector<unsigned char> seen(static_cast<size_t>((rows + 1) * width), 0);
  auto mark = [&](int r, int c) {
    if (r < 0 || r > rows || !level->IsValidTile(r, c)) return false;
    auto& s = seen[static_cast<size_t>(r * width + c)];
    if (s) return false;
    s = 1;
    return true;
  };
  std::vector<std::pair<int, int>> ring;
  if (mark(row, column)) ring.emplace_back(row, column);
  while (!ring.empty()) {
    std::optional<LevelUtils::EmptyTileInfo> best;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (auto [r, c] : ring) {
      if (level->GetTile(r, c)) continue;
      auto info = LevelUtils::GenerateEmptyTileInfo(Layout(), r, c);
      float d = pf::Vec2::Distance(info.Position, from);
      if (d < bestDistance) {
        bestDistance = d;
        best = info;
      }
    }
    if (best) return best;
    std::vector<std::pair<int, int>> next;
    for (auto [r, c] : ring)
      for (auto [nr, nc] : LevelUtils::NeighbourCells(r, c))
        if (mark(nr, nc)) next.emplace_back(nr, nc);
    ring = std::move(next);
  }
  return std::nullopt;
}

void GameLogic::DiscardShot(Bubble* shot) {
  pf::Log::Warning("no free cell for the shot, it leaves the board");
  shot->ForceStop();
  // The round still ends, once this contact has been handled.
  Schedule(0, [life = LifeOf(shot)] {
    if (Bubble* b = life.Get()) ReturnToPool(b->gameObject());
  });
}

void GameLogic::HandleMatches(Bubble* shot, int touchedRow, int touchedColumn) {
  if (!shot || !level) return;
  const pf::Vec2 from = shot->transform().position().xy();
  std::optional<LevelUtils::EmptyTileInfo> best;
  float bestDistance = std::numeric_limits<float>::infinity();
  // Of equal distances (up to rounding) the earlier candidate wins.
  const float tie = TieTolerance();
  for (const auto& candidate : LevelUtils::GetEmptyNeighbours(*level, touchedRow, touchedColumn, Layout())) {
    if (candidate.Row < 0) continue;
    float d = pf::Vec2::Distance(candidate.Position, from);
    if (d < bestDistance - tie) {
      bestDistance = d;
      best = candidate;
    }
  }
  if (!best) best = NearestFreeCell(touchedRow, touchedColumn, from);
  if (!best) {
    DiscardShot(shot);
    return;
  }
  const int row = best->Row, column = best->Column;
  if (!isPenetrated) isPenetrated = IsPenetrationShot(*level, row, column);

  rulesTimeline.Move(shot->gameObject(), {best->Position.x, best->Position.y, 0}, kSlideTime);
  Schedule(kSlideTime, [this, life = LifeOf(shot)] {
    if (Bubble* b = life.Get()) RunPostShootingLogic(b);
  });

  if (row >= level->Rows) level->AddBottomRow();
  level->SetTile(row, column, shot);
  shot->Row = row;
  shot->Column = column;

  float shake = 0;
  if (gameScreen) {
    gameScreen->MoveNeighbours(shot, row - 2, 0.025f);
    gameScreen->MoveNeighbours(shot, row - 1, 0.05f);
    gameScreen->MoveNeighbours(shot, row + 1, 0.05f);
    gameScreen->MoveNeighbours(shot, row + 2, 0.025f);
    shake = gameScreen->ShakeBubble(shot, playerBubbles ? playerBubbles->LastShotDir() : pf::Vec2{0, 1}, 0.05f);
  }
  rulesTimeline.After(shake, [this] {
    if (gameScroll) gameScroll->PerformScroll();
  });
}

void GameLogic::HandleTopRowMatches(Bubble* bubble) {
  if (!gameStarted) {
    pf::Log::Info("handle top row matches when game is not even started!!! -> Ignore handling");
    return;
  }
  // A shot already handed over (it touched a bubble in the same step) is not handled twice.
  if (!bubble || !bubble->Shooting()) return;
  bubble->ForceStop();
  didBubbleCollideWithTop = true;
  lastShotBubble = bubble;
  lastTouchedBubble = nullptr;
  if (!level || level->Tiles.empty()) return;
  const pf::Vec2 at = bubble->transform().position().xy();
  int column = 0;
  float bestDistance = std::numeric_limits<float>::infinity();
  // Of equal distances the later (right-hand) column wins. Distances to two cells that are
  // equally far differ in their last bits, so "equal" allows for rounding.
  const float tie = TieTolerance();
  const int count = static_cast<int>(level->Tiles.front().size());
  for (int c = 0; c < count; ++c) {
    float d = pf::Vec2::Distance(at, CellPosition(0, c));
    if (d <= bestDistance + tie) {
      bestDistance = std::min(bestDistance, d);
      column = c;
    }
  }
  HandleMatches(bubble, 0, column);
}

// ---------------------------------------------------------------------------------------------
// Resolving a settled shot

void GameLogic::RunPostShootingLogic(Bubble* shot) {
  BoardSound::Play("Bubble");
  bool destroyed = ResolveTouchedBlockerBubble(shot);
  if (!destroyed) destroyed = ResolveTouchedBoosterBubbles(shot);
  if (!destroyed) {
    ResolveTouchedClouds(shot);
    if (auto* color = As<ColorBubble>(shot)) {
      auto matches = LevelUtils::GetMatches(*level, color);
      // Fewer than three: nothing more; the round ends once this step is done.
      if (matches.size() >= 3) DestroyTiles({matches.begin(), matches.end()});
    }
  }
  if (auto* special = As<SpecialBubble>(shot)) {
    RunSpecialBubble(special);
  } else if (auto* booster = As<PurchasableBoosterBubble>(shot)) {
    if (didBubbleCollideWithTop) {
      Bubble* last = nullptr;
      for (int c = 0; c < level->Width(0); ++c)
        if (Bubble* b = level->GetTile(0, c)) last = b;
      if (last) lastTouchedBubble = last;
    }
    DestroyTiles(booster->Resolve(*level, shot, lastTouchedBubble.Get()), {.transformVoids = false});
    FinishSpecialShot(shot);
  }
}

void GameLogic::RunSpecialBubble(SpecialBubble* special) {
  const int propNum = special->propNum;
  if (didBubbleCollideWithTop) {
    Bubble* last = nullptr;
    for (int c = 0; c < level->Width(0); ++c)
      if (Bubble* b = level->GetTile(0, c)) last = b;
    if (last) lastTouchedBubble = last;
  }
  std::vector<Bubble*> list;
  bool immediate = false;
  switch (special->specialBubbleType) {
    case SpecialBubble::SpecialBubbleType::RingExplode:
      list = LevelUtils::GetNeighboursInRadius(*level, special, propNum);
      immediate = true;
      break;
    case SpecialBubble::SpecialBubbleType::ColorElimination:
      list = ColorElimination(special, lastTouchedBubble.Get(), propNum);
      break;
    case SpecialBubble::SpecialBubbleType::ColumnElimination:
      list = ColumnElimination(special->Column, special->Row, propNum);
      break;
    case SpecialBubble::SpecialBubbleType::RowElimination:
      list = RowElimination(special->Column, special->Row, propNum);
      break;
    case SpecialBubble::SpecialBubbleType::Rainbow:
      list = RainbowElimination(special, propNum);
      break;
    case SpecialBubble::SpecialBubbleType::Penetration:
      break;
  }
  DestroyTiles(std::move(list), {.transformVoids = false, .destroyImmediate = immediate});
  FinishSpecialShot(special);
}

void GameLogic::FinishSpecialShot(Bubble* shot) {
  const pf::Vec3 shotAt = PositionOf(shot);
  DestroyBubble(shot);
  if (fxPool) {
    auto* purchasable = As<PurchasableBoosterBubble>(shot);
    ObjectPool* pool = purchasable && purchasable->Type == PurchasableBoosterBubbleType::HorizontalBomb
                           ? fxPool->GetBoosterBubbleParticlePool(BoosterBubbleType::HorizontalBomb)
                           : fxPool->EnergyBubblePool.Get();
    if (didBubbleCollideWithTop)
      PlaceEffect(pool, shotAt);
    else if (Bubble* touched = lastTouchedBubble.Get())
      PlaceEffect(pool, PositionOf(touched));
  }
  if (playerBubbles) playerBubbles->OnSpecialBubbleShot();
  didBubbleCollideWithTop = false;
}

// ---------------------------------------------------------------------------------------------
// Handing a list on

void GameLogic::DestroyTiles(std::vector<Bubble*> tiles, DestroyTilesOptions options) {
  const auto [fall, transformVoids, forceDestroy, destroyImmediate, simulateExplode] = options;
  // A bubble listed twice (a booster's reach may repeat one) is destroyed and counted once.
  std::vector<Bubble*> list;
  list.reserve(tiles.size());
  for (Bubble* b : tiles)
    if (b && !Holds(list, b)) list.push_back(b);

  if (!fall) isEffectiveShoot = true;
  // Each bubble counts once a shot, however many lists take it.
  int fresh = 0;
  for (Bubble* b : list)
    if (b->countedInShot != shotStamp) {
      b->countedInShot = shotStamp;
      ++fresh;
    }
  destroyBubbleCount += fresh;
  if (fall) {
    // A bubble falls once, but it may have been counted already by a list that left it in
    // place (ice, iron, a cracked rock).
    isFallingShot = true;
    fallingBubbleCount += static_cast<int>(list.size());
  }
  currentExplodingBubbles = list;

  if (fall) {
    for (Bubble* b : list) DestroyBubbleFalling(b);
    if (gameScroll) gameScroll->PerformScroll();
    return;
  }
  if (LastShotBubble() && simulateExplode) list = SimulatedRingExplodeBubbles(std::move(list));
  RingExplodeBubbles(list, transformVoids, forceDestroy, destroyImmediate);
}

// ---------------------------------------------------------------------------------------------
// Popping ring by ring

std::vector<Bubble*> GameLogic::SimulatedRingExplodeBubbles(std::vector<Bubble*> bubbles) {
  std::vector<Bubble*> result;
  Bubble* center = LastShotBubble();
  if (bubbles.empty() || !level || !center) return result;
  result.reserve(bubbles.size());
  size_t left = bubbles.size();
  std::vector<char> taken(bubbles.size(), 0);
  auto take = [&](size_t i) {
    if (taken[i]) return;
    taken[i] = 1;
    result.push_back(bubbles[i]);
    --left;
  };
  // Ring 0 is the shot itself; every further ring holds the live bubbles of its cells, so the
  // list's bubbles are found by the cell they sit in.
  for (size_t i = 0; i < bubbles.size(); ++i)
    if (bubbles[i] == center) take(i);
  const int width = std::max(level->Columns, 1);
  const int rows = level->Rows;
  std::vector<int> slot(static_cast<size_t>(std::max(rows, 0) * width), -1);
  for (size_t i = 0; i < bubbles.size(); ++i) {
    Bubble* b = bubbles[i];
    if (!taken[i] && b->Row >= 0 && b->Row < rows && b->Column >= 0 && b->Column < level->Width(b->Row) &&
        level->GetTile(b->Row, b->Column) == b)
      slot[static_cast<size_t>(b->Row * width + b->Column)] = static_cast<int>(i);
  }
  for (int radius = 1; left > 0; ++radius) {
    if (radius >= kRingLimit) {
      pf::Log::Error("This should never happen. Aborting loop.");
      pf::Log::Error(std::to_string(left));
      for (size_t i = 0; i < bubbles.size(); ++i)
        if (!taken[i])
          pf::Log::Error(bubbles[i]->GetBubbleName() + " (" + std::to_string(bubbles[i]->Row) + ", " +
                         std::to_string(bubbles[i]->Column) + ")");
      // They were counted as destroyed: pop them after the rings rather than leave them.
      for (size_t i = 0; i < bubbles.size(); ++i) take(i);
      break;
    }
    LevelUtils::ForEachRingCell(center->Row, center->Column, radius, [&](int r, int c) {
      if (r < 0 || r >= rows || c < 0 || c >= level->Width(r)) return;
      const int i = slot[static_cast<size_t>(r * width + c)];
      if (i >= 0) take(static_cast<size_t>(i));
    });
  }
  return result;
}

void GameLogic::RingExplodeBubbles(const std::vector<Bubble*>& bubbles, bool transformVoids, bool forceDestroy,
                                   bool destroyImmediate) {
  const double step = destroyImmediate ? kPopStepImmediate : kPopStep;
  if (bubbles.empty()) {
    // Nothing to pop still ends the list: islands, scroll, a pending void chain.
    Schedule(0, [this] { OnPopListEnd(); });
    return;
  }
  // The callbacks act only on the same life of the bubble, still in its cell: one that left the
  // board meanwhile (popped by another list, back in its pool, perhaps lent out again) is left
  // alone.
  auto onBoard = [this](Bubble* b) {
    return b && level && b->Row >= 0 && b->Row < static_cast<int>(level->Tiles.size()) && b->Column >= 0 &&
           b->Column < static_cast<int>(level->Tiles[static_cast<size_t>(b->Row)].size()) &&
           level->Tiles[static_cast<size_t>(b->Row)][static_cast<size_t>(b->Column)].Get() == b;
  };
  double delay = 0;
  const size_t n = bubbles.size();
  for (size_t k = 0; k < n; ++k) {
    if (k > 0) delay += step;
    Bubble* b = bubbles[k];
    const bool last = k + 1 == n;
    const bool skipped = b->IsBeingDestroyed;
    const bool destroyable = !skipped && (forceDestroy || b->CanBeDestroyed());
    const BubbleLife life = LifeOf(b);
    if (destroyable) {
      auto* color = As<ColorBubble>(b);
      if (color && color->CoverType != CoverType::Ice) {
        Schedule(delay, [this, life, onBoard] {
          Bubble* bubble = life.Get();
          if (!onBoard(bubble) || bubble->IsBeingDestroyed) return;
          bubble->Explode();
          BoardAnimation::Trigger(bubble->gameObject()->GetChild(0), "Explode");
          if (!Popped.Empty()) Popped(bubble);
        });
      }
      Schedule(delay + kDestroyDelay, [this, life, onBoard, transformVoids, forceDestroy, last] {
        Bubble* bubble = life.Get();
        if (onBoard(bubble))
          DestroyBubble(bubble, {.transformVoids = transformVoids, .isForceDestroyed = forceDestroy});
        if (last) OnPopListEnd();
      });
    } else if (last) {
      Schedule(delay, [this] { OnPopListEnd(); });
    }
  }
}

void GameLogic::OnPopListEnd() {
  RemoveFloatingBubbles();
  if (gameScroll) gameScroll->PerformScroll();
  if (shouldChainVoids) {
    shouldChainVoids = false;
    chainingVoids = true;
    if (gameScreen) gameScreen->LockInput(InputLockReason::VoidChain);
    ++voidCounter;
    ChainVoidsStart();
  }
}

// ---------------------------------------------------------------------------------------------
// Destroying one bubble

void GameLogic::ClearCell(Bubble* bubble) {
  // Only the bubble's own cell: a bubble that never sat in the grid must not empty another's.
  if (!level || !bubble || bubble->Row < 0 || bubble->Row >= static_cast<int>(level->Tiles.size())) return;
  auto& slots = level->Tiles[static_cast<size_t>(bubble->Row)];
  if (bubble->Column < 0 || bubble->Column >= static_cast<int>(slots.size())) return;
  if (slots[static_cast<size_t>(bubble->Column)].Get() == bubble) slots[static_cast<size_t>(bubble->Column)].Reset();
}

void GameLogic::DestroyBubble(Bubble* bubble, DestroyBubbleOptions options) {
  const auto [transformVoids, isUnusedBubble, isForceDestroyed, isReplaced] = options;
  if (!bubble || bubble->IsBeingDestroyed) return;
  // A bubble already dropping has left the board.
  if (bubble->IsFalling) return;
  bubble->IsBeingDestroyed = true;
  bubble->SetColliderEnabled(false);

  auto* color = As<ColorBubble>(bubble);
  // Only a bubble in its grid cell has neighbours and a leaf: one fired from hand at the end of
  // a level has none, whatever cell numbers it carries.
  const bool inGrid = level && level->GetTile(bubble->Row, bubble->Column) == bubble;
  if (inGrid && bubble->Row == 0 && leaves && bubble->Column >= 0 && bubble->Column < static_cast<int>(leaves->size()) &&
      (*leaves)[static_cast<size_t>(bubble->Column)]) {
    if (!color || color->CoverType == CoverType::None || weakCoverTypes.count(color->CoverType)) {
      DestroyLeaf(bubble->Column);
      EventManager::RaiseEvent(LeavesCollectedEvent{1});
    }
  }

  if (color) {
    if (color->CoverType == CoverType::Ice) {
      // The ice breaks; the bubble stays where it is.
      bubble->SetColliderEnabled(true);
      RemoveCover(bubble->gameObject(), false);
      bubble->IsBeingDestroyed = false;
      return;
    }
    if (inGrid && !isReplaced) DestroyStones(bubble);
    if (weakCoverTypes.count(color->CoverType)) RemoveCover(bubble->gameObject(), false);
    if (inGrid && transformVoids) {
      for (Bubble* made : TransformVoidBubbles(bubble))
        if (std::none_of(newBubbles.begin(), newBubbles.end(), [made](const pf::Ref<Bubble>& r) { return r == made; }))
          newBubbles.emplace_back(made);
      for (auto& ref : newBubbles) {
        auto* made = As<ColorBubble>(ref.Get());
        if (made && LevelUtils::GetMatches(*level, made).size() >= 3) {
          shouldChainVoids = true;
          break;
        }
      }
    }
    EventManager::RaiseEvent(BubblesCollectedEvent{color->Type, 1});
    BoardSound::Play("Explode");
  }

  if (auto* blocker = As<BlockerBubble>(bubble)) {
    ++destroyBlockerCount;
    if (auto* rock = As<RockBubble>(blocker)) {
      BoardSound::Play("Stone");
      if (!rock->isStone && !isForceDestroyed) {
        // The first hit cracks the rock; it keeps its mark until the shot's bookkeeping so the
        // same shot does not hit it again.
        rock->SetColliderEnabled(true);
        pf::Log::Warning("Rock is attacked and downgrade to stone");
        rock->Downgrade();
        if (fxPool) PlaceEffect(fxPool->GetBlockerBubbleParticlePool(BlockerBubbleType::Stone), PositionOf(rock));
        return;
      }
    } else if (blocker->Type == BlockerBubbleType::StickyBubble) {
      BoardSound::Play("Sticky");
    } else if (blocker->Type == BlockerBubbleType::Stone) {
      BoardSound::Play("Stone");
    }
  }
  if (auto* timed = As<TimedBlockerBubble>(bubble)) {
    ++destroyBlockerCount;  // a timed blocker counts twice
    timed->ResetCount();
  }
  if (bubble->CanBeDestroyed()) bubble->ShowExplosionFx(fxPool.Get());
  if (auto* booster = As<BoosterBubble>(bubble)) {
    ++destroyBoosterCount;
    auto tiles = booster->ResolveWhenDestroyed(*level, lastShotBubble.Get());
    std::erase_if(tiles, [this](Bubble* t) { return Holds(currentExplodingBubbles, t); });
    DestroyTiles(std::move(tiles));
  }
  if (auto* booster = As<BoosterBubble>(bubble)) {
    if (booster->Type == BoosterBubbleType::Bomb)
      BoardSound::Play("Bomb");
    else if (booster->Type == BoosterBubbleType::HorizontalBomb)
      BoardSound::Play("BombHorizontal");
    else if (booster->Type == BoosterBubbleType::ColorBomb)
      BoardSound::Play("ColorBomb");
  }

  OnBubbleExploded(bubble, false, isUnusedBubble);
  if (!Destroyed.Empty()) Destroyed(bubble);
  if (PooledObject* marker = PoolMarker(bubble)) {
    if (auto* rock = As<RockBubble>(bubble)) rock->Reset();
    if (ObjectPool* pool = marker->Pool.Get())
      pool->ReturnObject(bubble->gameObject());
    else
      pf::Destroy(bubble->gameObject());
  } else {
    pf::Destroy(bubble->gameObject());
  }
  ClearCell(bubble);
}

void GameLogic::DestroyBubbleFalling(Bubble* bubble) {
  if (!bubble) return;
  if (IsSticky(bubble)) {
    DestroyBubble(bubble);
    return;
  }
  ClearCell(bubble);
  if (auto* falling = bubble->GetComponent<Falling>()) falling->Fall();
  OnBubbleExploded(bubble, true, false);
  if (auto* color = As<ColorBubble>(bubble)) EventManager::RaiseEvent(BubblesCollectedEvent{color->Type, 1});
  if (!Dropped.Empty()) Dropped(bubble);
}

// ---------------------------------------------------------------------------------------------
// Dropping islands

void GameLogic::RemoveFloatingBubbles() {
  HoldWork();
  RemoveFloatingBubblesNow();
}

void GameLogic::RemoveFloatingBubblesNow() {
  std::vector<Bubble*> drop;
  if (level) {
    for (auto& island : LevelUtils::FindFloatingIslands(*level)) {
      const bool sticky = std::any_of(island.begin(), island.end(), IsSticky);
      const bool allBlockers =
          std::all_of(island.begin(), island.end(), [](Bubble* b) { return As<BlockerBubble>(b) != nullptr; });
      const bool hangs = island.size() >= 2 && sticky && !allBlockers;
      if (!hangs) drop.insert(drop.end(), island.begin(), island.end());
    }
  }
  for (Bubble* b : drop) {
    if (auto* blocker = As<BlockerBubble>(b)) {
      if (blocker->Type != BlockerBubbleType::IronBubble) blocker->ShowExplosionFx(fxPool.Get());
    } else if (As<ColorBubble>(b)) {
      BoardAnimation::Trigger(b->gameObject(), "Falling");
    }
  }
  if (drop.empty()) {
    rulesTimeline.NextFrame([this] { ReleaseWork(); });
    return;
  }
  std::vector<BubbleLife> lives;
  lives.reserve(drop.size());
  for (Bubble* b : drop) lives.push_back(LifeOf(b));
  rulesTimeline.After(kFallDelay, [this, lives = std::move(lives)] {
    // What another list destroyed meanwhile is no longer there to drop. A cracked rock keeps
    // its mark for the rest of the shot, but it is still there and falls.
    std::vector<Bubble*> list;
    for (auto& life : lives) {
      Bubble* b = life.Get();
      if (b && level && level->GetTile(b->Row, b->Column) == b) list.push_back(b);
    }
    if (!list.empty()) DestroyTiles(std::move(list), {.fall = true});
    ReleaseWork();
  });
}

void GameLogic::OnBubbleEliminationEnd(bool chain) {
  RemoveFloatingBubbles();
  if (gameScroll) gameScroll->PerformScroll();
  if (chain) {
    chainingVoids = true;
    ++voidCounter;
    SimulatedChainVoids();
  }
}

// ---------------------------------------------------------------------------------------------
// The end of a round

void GameLogic::OnRoundEnd() {
  pf::Log::Info(std::string("On round end, isRoundEnded : ") + TrueFalse(isRoundEnded));
  if (!isRoundEnded) {
    isRoundEnded = true;
    // The once-per-round steps run inside the account: when their own work (factory flights,
    // islands they cut loose) is done, the round ends a second time, into CheckGoal.
    HoldWork();
    auto actions = std::move(onRoundEndAction);
    onRoundEndAction.clear();
    for (auto& action : actions)
      if (action) action();
    std::vector<TimedBlockerBubble*> timed;
    for (Bubble* b : GetVisibleBubbles())
      if (auto* t = As<TimedBlockerBubble>(b)) timed.push_back(t);
    if (!timed.empty()) {
      TimedBombPass(timed);
      FactoryPass(timed);
      UpdateTimerPass(timed);
    }
    ReleaseWork();
    return;
  }
  CheckGoal();
  // Nothing of the shot is left to wait for; a void chain or a scroll still holds its own lock.
  if (gameScreen) gameScreen->UnlockInput(InputLockReason::Shot);
  if (skillClosing) {
    skillClosing = false;
    if (gameScreen) gameScreen->UnlockInput(InputLockReason::Skill);
    if (playerBubbles) playerBubbles->AfterSkillReleased();
  }
}

void GameLogic::CheckGoal() {
  ++checkGoalCount;
  pf::Log::Info("CheckGoal!");
  if (gameWon || gameLost || challengeWinPending) return;
  PostShootUpdate();
  bool done = true;
  if (levelInfo)
    for (const auto& goal : levelInfo->Goals)
      if (goal && !goal->IsComplete(state)) {
        done = false;
        break;
      }
  if (CheckEmptyLevel()) {
    if (gameScreen) gameScreen->ForceCompleteGoals();
    done = true;
  }
  pf::Log::Info(std::string("all goals completed ? ") + TrueFalse(done) + ", GameWon " + TrueFalse(gameWon));
  if (done) {
    WinGame();
    return;
  }
  if (playerBubbles) {
    const int left = playerBubbles->NumBubblesLeft();
    if (left <= 0 || (left <= 1 && !playerBubbles->HasBubblesLeftToShoot())) LoseGame();
  }
}

bool GameLogic::CheckEmptyLevel() const {
  if (!level) return true;
  for (const auto& row : level->Tiles)
    for (const auto& slot : row)
      if (slot) return false;
  return true;
}

void GameLogic::WinGame() {
  switch (gameScreen ? gameScreen->gameType() : GameType::Main) {
    case GameType::Event:
      EventWinGame();
      break;
    case GameType::Challenge:
      ChallengeWinGame();
      break;
    case GameType::Main:
    case GameType::TimeChallenge:
      MainWinGame();
      break;
  }
}

void GameLogic::MainWinGame() {
  gameWon = true;
  EndGame();
  const int next = pf::PlayerPrefs::GetInt(Values::NEXT_LEVEL, 0);
  // The program opens level 1 while no level has been chosen.
  const int levelNum = pf::PlayerPrefs::GetInt(Values::LAST_SELECTED_LEVEL, 1);
  Values::IncreaseEntry(Values::COMPLETED_LEVEL_NUM);
  pf::Log::Warning("bubble usage : " + std::to_string(bubbleUsage));
  if (gameScreen) gameScreen->AttemptMainLevel(levelNum, true, bubbleUsage);
  const int nextOrFirst = next == 0 ? 1 : next;
  pf::Log::Warning("Main win game, nextLevel " + std::to_string(nextOrFirst) + ", lastSelectedLevel " +
                   std::to_string(levelNum));
  if (levelNum == nextOrFirst) {
    pf::PlayerPrefs::SetInt(Values::NEXT_LEVEL, levelNum + 1);
    pf::PlayerPrefs::SetInt(Values::UNLOCKED_NEXT_LEVEL, 1);
  } else {
    pf::PlayerPrefs::SetInt(Values::UNLOCKED_NEXT_LEVEL, 0);
  }
  if (!gameScreen) return;
  if (!playerBubbles || playerBubbles->NumBubblesLeft() <= 0) {
    gameScreen->OpenWinPopupAsync();
  } else {
    gameScreen->OpenLevelCompletedAnimation();
    playerBubbles->PlayEndOfGameSequence();
  }
}

void GameLogic::ChallengeWinGame() {
  pf::Log::Info("challengeWinGame");
  // The run goes on from level to level: the game is not won, but this win is decided once.
  challengeWinPending = true;
  Values::IncreaseEntry(Values::COMPLETED_CHALLENGE_LEVEL_NUM);
  Values::IncreaseWinInPackage("FinishChallengeDaily");
  gameStarted = false;
  if (!gameScreen) return;
  pf::Ref<GameLogic> self(this);
  gameScreen->WinChallengeAsync(
      [self] {
        GameLogic* logic = self.Get();
        if (!logic || !logic->gameScreen) return;
        const int won = logic->completeChallengeNum + 1;
        logic->gameScreen->OnGameRestarted();
        logic->completeChallengeNum = won;
        logic->gameScreen->InitChallengeLevel();
      },
      [self] {
        if (GameLogic* logic = self.Get()) {
          logic->challengeWinPending = false;
          logic->state.Listen();
          logic->gameStarted = true;
        }
      });
}

void GameLogic::EventWinGame() {
  gameWon = true;
  EndGame();
  Values::IncreaseWinInPackage("FinishChallengeDaily");
  if (!gameScreen) return;
  gameScreen->PassEventLevel(playerBubbles ? playerBubbles->NumBubblesLeft() : 0);
  gameScreen->OpenWinEventPopupAsync();
}

void GameLogic::LoseGame() {
  gameLost = true;
  EndGame();
  if (gameScreen) gameScreen->OnLevelLose();
}

void GameLogic::EndGame() {
  if (gameScreen) gameScreen->EndStory();
  pf::Log::Warning("Game is ended");
  gameStarted = false;
  // Nothing of this game may count any more.
  state.StopListening();
  if (playerBubbles) playerBubbles->OnGameEnded();
}

void GameLogic::DebugWinGame() {
  if (Values::IsReleaseVersion) return;
  WinGame();
}

void GameLogic::StartGameLater() {
  rulesTimeline.After(kStartDelay, [this] { StartGame(); });
}

void GameLogic::RestartGame() {
  if (OrvikStat* stat = OrvikStat::Instance()) stat->SendGameStart();
  const GameType type = gameScreen ? gameScreen->gameType() : GameType::Main;
  if (FirebaseManager* analytics = FirebaseManager::Instance()) {
    if (type == GameType::Event)
      analytics->Log("event_level_gameplay", true);
    else if (type == GameType::Challenge)
      analytics->Log("challenge_gameplay", true);
    else
      analytics->LogGamePlay();
  }
  Values::IncreaseWinInPackage("GamePlayDaily");
  if (gameScreen) {
    gameScreen->OnGameRestarted();
    gameScreen->InitializeLevel();
  }
  StartGameLater();
}

void GameLogic::ContinueGame() {
  gameStarted = true;
  gameWon = false;
  gameLost = false;
  state.Listen();
  if (gameScreen) gameScreen->OnGameContinued();
  if (playerBubbles) playerBubbles->OnGameContinued();
}

void GameLogic::ContinueEventLevel() { ContinueGame(); }

void GameLogic::ContinueChallengeLevel() {
  Values::DecreaseEntryName(Values::CHALLENGE_CONTINUE_CHANCE);
  if (gameScreen) {
    gameScreen->OnGameRestarted();
    gameScreen->InitChallengeLevel();
    gameScreen->CloseTopCanvas();
  }
  StartGameLater();
}

int GameLogic::GetRemainedBubbleNumber() const {
  int n = 0;
  if (level)
    for (const auto& row : level->Tiles)
      for (const auto& slot : row)
        if (slot) ++n;
  return n;
}

int GameLogic::GetBubbleNumberOnScreen() const {
  const int bottom = GetBottomRowIdx();
  if (bottom < 0) return 0;
  int n = 0;
  for (int r = bottom; r >= std::max(0, bottom - kVisibleRows); --r)
    for (int c = 0; c < level->Width(r); ++c)
      if (level->GetTile(r, c)) ++n;
  return n;
}

void GameLogic::PostShootUpdate() {
  comboNum = isEffectiveShoot ? comboNum + 1 : 0;
  if (level)
    for (const auto& row : level->Tiles)
      for (const auto& slot : row)
        if (Bubble* b = slot.Get()) b->IsBeingDestroyed = false;
  RecordGameStatistics();
  RenderShotStatus();
  ShotBonusPoint(destroyBubbleCount);
  postShootPending = true;
  PostShootUpdateWait();
}

void GameLogic::PostShootUpdateWait() {
  if (!postShootPending) return;
  if (gameScreen && gameScreen->IsInputLocked()) {
    rulesTimeline.NextFrame([this] { PostShootUpdateWait(); });
    return;
  }
  FinishPostShootUpdate();
}

void GameLogic::FinishPostShootUpdate() {
  postShootPending = false;
  UpdateColorInfo();
  UpdateSkillReleasedStatus();
  ResetShotStatus();
}

void GameLogic::RecordGameStatistics() {
  // Adding 0 changes nothing stored, so those writes are skipped.
  auto add = [](const std::string& key, int amount) {
    if (amount != 0) Values::IncreaseEntry(key, amount);
  };
  if (isEffectiveShoot) {
    add(Values::EFFECTIVE_SHOT_NUM, 1);
    if (isBounced) add(Values::BOUNCED_EFFECTIVE_SHOT_NUM, 1);
    if (isPenetrated) add(Values::PENETRATED_SHOT_NUM, 1);
    if (destroyBubbleCount >= 10) add(Values::BIG_SHOT_NUM, 1);
    if (destroyBubbleCount >= 20) add(Values::MEGA_SHOT_NUM, 1);
  }
  add(Values::DESTROYED_BLOCKER_NUM, destroyBlockerCount);
  add(Values::DESTROYED_BOOSTER_NUM, destroyBoosterCount);
  add(Values::DESTROYED_COVER_NUM, destroyCoverCount);
  add(Values::DESTROYED_BUBBLE_NUM, destroyBubbleCount);
  add(Values::FALL_BUBBLE_NUM, fallingBubbleCount);
}

void GameLogic::RenderShotStatus() {
  if (comboNum > 0 && gameScreen) gameScreen->ShowComboText(comboNum);
}

void GameLogic::ResetShotStatus() {
  isEffectiveShoot = isBounced = isPenetrated = isFallingShot = false;
  destroyBubbleCount = fallingBubbleCount = destroyCoverCount = destroyBlockerCount = destroyBoosterCount = 0;
  ++shotStamp;
  if (shotStamp == 0) shotStamp = 1;
}

// ---------------------------------------------------------------------------------------------
// Score

int GameLogic::GetBonusPointForDestroyingBubble(bool isFall) {
  if (!currentCharacter) return 0;
  return currentCharacter->DestroyBubbleBonus() + (isFall ? currentCharacter->FallingShootBonus() : 0);
}

int GameLogic::GetShotBonus(int destroyBubbleNum) {
  if (!currentCharacter) return 0;
  return currentCharacter->ShotBonus(isEffectiveShoot, isBounced, isPenetrated, destroyBubbleNum, comboNum);
}

void GameLogic::OnBubbleExploded(Bubble* bubble, bool isFall, bool isUnusedBubble) {
  if (auto* collectable = As<CollectableBubble>(bubble)) EventManager::RaiseEvent(CollectablesCollectedEvent{collectable->Type, 1});
  int points = 0;
  if (gameConfig) points = isUnusedBubble ? gameConfig->UnusedBubbleScore : gameConfig->DefaultBubbleScore;
  points += GetBonusPointForDestroyingBubble(isFall);
  state.Score += points;
  scoreIncrease += points;
  if (gameScreen) {
    gameScreen->UpdateScore(state.Score);
    gameScreen->ShowScoreText(PositionOf(bubble), points);
  }
}

void GameLogic::ShotBonusPoint(int destroyBubbleNum) {
  const int bonus = GetShotBonus(destroyBubbleNum);
  state.Score += bonus;
  scoreIncrease += bonus;
  if (gameScreen) gameScreen->UpdateScore(state.Score);
  if (!chainingVoids) {
    if (gameScreen) gameScreen->ShowBonusPointAnimation(scoreIncrease);
    scoreIncrease = 0;
  }
}

// ---------------------------------------------------------------------------------------------
// Touched blockers, boosters and clouds

void GameLogic::CheckPlayTriggerAnimation(BlockerBubble* blockerBubble) {
  if (blockerBubble) BoardAnimation::Trigger(blockerBubble->gameObject()->GetChild(0), "Trigger");
}

bool GameLogic::ResolveTouchedBlockerBubble(Bubble* shot) {
  auto* blocker = As<BlockerBubble>(lastTouchedBubble.Get());
  if (!blocker) return false;
  auto pop = [&] { DestroyTiles({blocker}); };
  auto minusThreeFx = [&] {
    if (fxPool) PlaceEffect(fxPool->GetCoverParticlePool(CoverType::MinusThree), PositionOf(blocker));
  };
  switch (blocker->Type) {
    case BlockerBubbleType::SpikeBubble:
      BoardSound::Play("Spike");
      CheckPlayTriggerAnimation(blocker);
      DestroyBubble(shot);
      return true;
    case BlockerBubbleType::SkullBubble:
      BoardSound::Play("StatusDown");
      CheckPlayTriggerAnimation(blocker);
      minusThreeFx();
      if (playerBubbles) playerBubbles->ChangeBubbleNum(-3);
      return false;
    case BlockerBubbleType::EnergyResetBubble:
      BoardSound::Play("StatusDown");
      pf::Log::Info("touch energy reset bubble!");
      if (playerBubbles) playerBubbles->ResetSkillProgress();
      pop();
      return false;
    case BlockerBubbleType::LandMine:
      BoardSound::Play("LandMine");
      minusThreeFx();
      if (playerBubbles) playerBubbles->ChangeBubbleNum(-3);
      pop();
      return false;
    case BlockerBubbleType::SmokeBomb:
    case BlockerBubbleType::NuclearBomb: {
      const bool smoke = blocker->Type == BlockerBubbleType::SmokeBomb;
      BoardSound::Play(smoke ? "SmokeBomb" : "NuclearBomb");
      pf::Ref<Bubble> bomb(blocker);
      onRoundEndAction.push_back([this, bomb, smoke] {
        if (Bubble* b = bomb.Get()) AddCoversInRadius(b, 2, smoke ? CoverType::Cloud : CoverType::MinusTwo);
      });
      pop();
      return false;
    }
    default:
      return false;
  }
}

bool GameLogic::ResolveTouchedBoosterBubbles(Bubble* shot) {
  bool destroyShot = false;
  for (Bubble* n : LevelUtils::GetNeighbours(*level, shot)) {
    auto* booster = As<BoosterBubble>(n);
    if (!booster) continue;
    auto tiles = booster->Resolve(*level, shot);
    switch (booster->Type) {
      case BoosterBubbleType::EnergyFillBubble:
        if (playerBubbles) playerBubbles->FillSkillProgress();
        break;
      case BoosterBubbleType::BubbleTreasure:
        if (playerBubbles) playerBubbles->ChangeBubbleNum(2);
        break;
      case BoosterBubbleType::AddBubbleBooster:
        if (playerBubbles) playerBubbles->ChangeBubbleNum(5);
        break;
      default:
        break;
    }
    DestroyTiles(std::move(tiles), {.transformVoids = false});
    destroyShot = booster->ResolveShotBubble();
  }
  if (destroyShot) DestroyBubble(shot);
  return destroyShot;
}

void GameLogic::ResolveTouchedClouds(Bubble* shot) {
  for (Bubble* n : LevelUtils::GetNeighbours(*level, shot))
    if (auto* color = As<ColorBubble>(n); color && color->CoverType == CoverType::Cloud)
      RemoveCover(color->gameObject(), false);
}

// ---------------------------------------------------------------------------------------------
// Covers

void GameLogic::RemoveCover(pf::GameObject* object, bool isForceRemove) {
  if (!object || object->ChildCount() < 2) {
    pf::Log::Error("has less than two childs when in remove cover, abort!");
    return;
  }
  auto* color = object->GetComponent<ColorBubble>();
  const CoverType old = color ? color->CoverType : CoverType::None;
  const pf::Vec3 at = object->transform().position();
  if (color) color->CoverType = CoverType::None;
  ++destroyCoverCount;
  auto penalty = [&](int amount) {
    BoardSound::Play("StatusDown");
    if (!isForceRemove && playerBubbles) playerBubbles->ChangeBubbleNum(-amount);
  };
  switch (old) {
    case CoverType::Ice:
      BoardSound::Play("Ice");
      break;
    case CoverType::Cloud:
      BoardSound::Play("Cloud");
      break;
    case CoverType::MinusOne:
      penalty(1);
      break;
    case CoverType::MinusTwo:
      penalty(2);
      break;
    case CoverType::MinusThree:
      penalty(3);
      break;
    default:
      break;
  }
  pf::GameObject* cover = object->GetChild(1);
  BoardAnimation::Trigger(cover, "Explode");
  pf::Ref<pf::GameObject> coverRef(cover), owner(object);
  rulesTimeline.After(kDestroyDelay, [this, coverRef, owner, old, at] {
    if (fxPool) PlaceEffect(fxPool->GetCoverParticlePool(old), at);
    // Only while it still hangs under that bubble: a bubble gone to its pool took its cover along.
    pf::GameObject* c = coverRef.Get();
    if (c && owner && c->Parent() == owner.Get()) ReturnToPool(c);
  });
}

void GameLogic::AddCovers(const std::vector<ColorBubble*>& colorBubbles, CoverType coverType) {
  ObjectPool* pool = bubblePool ? bubblePool->GetCoverPool(coverType) : nullptr;
  for (ColorBubble* b : colorBubbles) {
    if (!b || b->CoverType != CoverType::None) continue;
    b->CoverType = coverType;
    if (pf::GameObject* cover = pool ? pool->GetObject() : nullptr) {
      cover->SetParent(b->gameObject(), false);
      cover->transform().SetLocalPosition({0, 0, 0});
      cover->SetSiblingIndex(1);
    }
  }
}

void GameLogic::AddCoversInRadius(Bubble* refBubble, int radius, CoverType coverType) {
  std::vector<ColorBubble*> targets;
  for (Bubble* b : LevelUtils::GetNeighboursInRadius(*level, refBubble, radius))
    if (auto* color = As<ColorBubble>(b); color && !color->IsBeingDestroyed) targets.push_back(color);
  AddCovers(targets, coverType);
}

void GameLogic::RemoveCovers(int rows) {
  const int bottom = GetBottomRowIdx();
  if (bottom < 0) {
    pf::Log::Error("No bubbles on board when removing covers");
    return;
  }
  for (int r = bottom; r >= std::max(0, bottom - std::max(1, rows) + 1); --r)
    for (int c = 0; c < level->Width(r); ++c)
      if (auto* color = As<ColorBubble>(level->GetTile(r, c)); color && color->CoverType != CoverType::None)
        RemoveCover(color->gameObject(), true);
  CloseSkill();
}

void GameLogic::RemoveBlockers(const std::vector<Bubble*>& blockersToDestroy, bool forceDestroy) {
  DestroyTiles(blockersToDestroy, {.transformVoids = false, .forceDestroy = forceDestroy, .simulateExplode = false});
  CloseSkill();
}

void GameLogic::CloseSkill() {
  skillClosing = true;
  // Nothing left in flight ends the round now; otherwise its last piece of work does.
  HoldWork();
  ReleaseWork();
}

void GameLogic::DestroyLeaf(int column) {
  if (!leaves || column < 0 || column >= static_cast<int>(leaves->size())) return;
  auto& entry = (*leaves)[static_cast<size_t>(column)];
  pf::GameObject* leafObject = entry.Get();
  if (!leafObject) return;
  BoardAnimation::Trigger(leafObject, "Release");
  if (auto* leaf = leafObject->GetComponent<Leaf>()) leaf->Destroy();
  entry.Reset();
  BoardSound::Play("Leaf");
}

// ---------------------------------------------------------------------------------------------
// Stones and voids

void GameLogic::DestroyStones(Bubble* bubble) {
  Bubble* hit[6];
  int count = 0;
  for (auto [r, c] : LevelUtils::NeighbourCells(bubble->Row, bubble->Column)) {
    auto* blocker = As<BlockerBubble>(level->GetTile(r, c));
    if (!blocker || blocker->IsBeingDestroyed ||
        (blocker->Type != BlockerBubbleType::Stone && blocker->Type != BlockerBubbleType::RockBubble))
      continue;
    if (Holds(currentExplodingBubbles, static_cast<Bubble*>(blocker))) continue;
    if (std::find(hit, hit + count, blocker) == hit + count) hit[count++] = blocker;
  }
  for (int i = 0; i < count; ++i) DestroyBubble(hit[i]);
}

std::vector<Bubble*> GameLogic::TransformVoidBubbles(Bubble* bubble) {
  std::vector<Bubble*> made;
  auto* color = As<ColorBubble>(bubble);
  if (!color || !bubbleFactory) return made;
  std::vector<Bubble*> voids;
  for (auto [r, c] : LevelUtils::NeighbourCells(bubble->Row, bubble->Column)) {
    Bubble* n = level->GetTile(r, c);
    auto* blocker = As<BlockerBubble>(n);
    if (blocker && blocker->Type == BlockerBubbleType::VoidBubble && !Holds(currentExplodingBubbles, n) &&
        !Holds(voids, n))
      voids.push_back(n);
  }
  if (voids.empty()) return made;
  for (Bubble* v : voids) {
    pf::GameObject* object = bubbleFactory->CreateColorBubble(color->Type);
    Bubble* fresh = object ? object->GetComponent<Bubble>() : nullptr;
    if (!fresh) continue;
    fresh->Row = v->Row;
    fresh->Column = v->Column;
    fresh->transform().SetPosition(v->transform().position());
    fresh->GameLogic = pf::Ref<GameLogic>(this);
    made.push_back(fresh);
    level->SetTile(v->Row, v->Column, fresh);
  }
  for (Bubble* v : voids) {
    v->ShowExplosionFx(fxPool.Get());
    ReturnToPool(v->gameObject());
    BoardSound::Play("Void");
  }
  return made;
}

void GameLogic::ChainVoidsStart() {
  Schedule(kVoidChainDelay, [this] { ChainVoidsPop(); });
}

void GameLogic::PopVoidChainGroups() {
  std::vector<ColorBubble*> taken;
  auto chain = std::move(newBubbles);
  newBubbles.clear();
  for (auto& ref : chain) {
    auto* made = As<ColorBubble>(ref.Get());
    if (!made || level->GetTile(made->Row, made->Column) != made) continue;
    auto group = LevelUtils::GetMatches(*level, made);
    std::vector<Bubble*> pop;
    for (ColorBubble* g : group)
      if (!Holds(taken, g)) pop.push_back(g);
    taken.insert(taken.end(), group.begin(), group.end());
    if (pop.size() >= 3) DestroyTiles(std::move(pop));
  }
}

void GameLogic::ChainVoidsPop() {
  PopVoidChainGroups();
  Schedule(kVoidChainEnd, [this] { ChainVoidsEnd(); });
}

void GameLogic::ChainVoidsEnd() {
  const int before = voidCounter;
  voidCounter = std::max(0, voidCounter - 1);
  if (before == 1) {
    pf::Log::Info("end void counter");
    chainingVoids = false;
    if (gameScreen) {
      gameScreen->UnlockInput(InputLockReason::VoidChain);
      gameScreen->ShowBonusPointAnimation(scoreIncrease);
    }
    scoreIncrease = 0;
  }
}

void GameLogic::SimulatedChainVoids() {
  PopVoidChainGroups();
  const int before = voidCounter;
  voidCounter = std::max(0, voidCounter - 1);
  if (before == 1) {
    chainingVoids = false;
    if (gameScreen) gameScreen->UnlockInput(InputLockReason::VoidChain);
  }
}

// ---------------------------------------------------------------------------------------------
// Timed blockers

void GameLogic::PostInitializedTimedBlockerBubbles() {
  for (Bubble* b : GetVisibleBubbles())
    if (auto* timed = As<TimedBlockerBubble>(b)) timed->IncreaseCount();
}

void GameLogic::TimedBombPass(const std::vector<TimedBlockerBubble*>& timed) {
  for (TimedBlockerBubble* bomb : timed) {
    if (!bomb->IsDue()) continue;
    CoverType cover;
    switch (bomb->Type) {
      case BlockerBubbleType::SmokeTimedBomb:
        cover = CoverType::Cloud;
        break;
      case BlockerBubbleType::MinusSignTimedBomb:
        cover = CoverType::MinusOne;
        break;
      case BlockerBubbleType::IceTimedBomb:
        cover = CoverType::Ice;
        break;
      default:
        continue;
    }
    BoardSound::Play("LandMine");
    AddCoversInRadius(bomb, 2, cover);
    DestroyBubble(bomb);
  }
}

std::set<Bubble*> GameLogic::GetBubblesNearSticky(const std::vector<Bubble*>& bubbles) const {
  std::set<Bubble*> near;
  for (Bubble* b : bubbles)
    if (IsSticky(b))
      for (Bubble* n : LevelUtils::GetNeighbours(*level, b)) near.insert(n);
  return near;
}

bool GameLogic::FlyThenLand(Bubble* source, const std::vector<Bubble*>& targets,
                            std::function<pf::GameObject*()> getter,
                            std::function<void(pf::GameObject*, Bubble*)> onFlyEnd) {
  std::vector<std::pair<pf::Ref<pf::GameObject>, BubbleLife>> flights;
  for (Bubble* target : targets) {
    pf::GameObject* object = getter();
    if (!object) continue;
    object->transform().SetPosition(PositionOf(source));
    SetSortingLayer(object, "GameHover");
    rulesTimeline.Move(object, PositionOf(target), kFlyPeriod);
    flights.emplace_back(object, LifeOf(target));
  }
  if (flights.empty()) return false;
  Schedule(kFlyPeriod, [flights = std::move(flights), onFlyEnd = std::move(onFlyEnd)] {
    for (auto& [objectRef, target] : flights) {
      pf::GameObject* object = objectRef.Get();
      if (!object) continue;
      onFlyEnd(object, target.Get());
      SetSortingLayer(object, "Game");
    }
  });
  return true;
}

void GameLogic::FactoryPass(const std::vector<TimedBlockerBubble*>& timed) {
  auto finish = [this] {
    pf::Log::Warning("All factory productions are completed");
    RemoveFloatingBubbles();
    if (gameScroll) gameScroll->PerformScroll();
  };
  const bool anyDue = std::any_of(timed.begin(), timed.end(), [](TimedBlockerBubble* t) {
    return t->IsDue() && t->Type != BlockerBubbleType::IceTimedBomb &&
           t->Type != BlockerBubbleType::MinusSignTimedBomb && t->Type != BlockerBubbleType::SmokeTimedBomb;
  });
  if (!anyDue) {
    finish();
    return;
  }
  const std::vector<Bubble*> bubbles = GetVisibleBubbles();
  std::vector<Bubble*> candidates;
  for (Bubble* b : bubbles)
    if (auto* color = As<ColorBubble>(b); color && color->CoverType == CoverType::None) candidates.push_back(b);
  const std::set<Bubble*> near = GetBubblesNearSticky(bubbles);
  std::vector<Bubble*> notNearSticky;
  for (Bubble* b : candidates)
    if (!near.count(b)) notNearSticky.push_back(b);
  auto update = [&](const std::vector<Bubble*>& targets) {
    std::erase_if(candidates, [&](Bubble* b) { return Holds(targets, b); });
    std::erase_if(notNearSticky, [&](Bubble* b) { return Holds(targets, b); });
  };

  // All flights of the pass land together; the pass's last step waits for them.
  HoldWork();
  bool anyFlight = false;
  for (TimedBlockerBubble* factory : timed) {
    if (!factory->IsDue()) continue;
    struct Product {
      int count;
      std::optional<CoverType> cover;
      std::optional<BlockerBubbleType> blocker;
      bool avoidSticky;
    };
    std::optional<Product> product;
    switch (factory->Type) {
      case BlockerBubbleType::SmokeFactory:
        product = Product{3, CoverType::Cloud, {}, false};
        break;
      case BlockerBubbleType::IceFactory:
        product = Product{2, CoverType::Ice, {}, false};
        break;
      case BlockerBubbleType::MinusSignFactory:
        product = Product{1, CoverType::MinusThree, {}, false};
        break;
      case BlockerBubbleType::StoneFactory:
        product = Product{1, {}, BlockerBubbleType::Stone, false};
        break;
      case BlockerBubbleType::RockFactory:
        product = Product{1, {}, BlockerBubbleType::RockBubble, true};
        break;
      case BlockerBubbleType::IronFactory:
        product = Product{1, {}, BlockerBubbleType::IronBubble, true};
        break;
      case BlockerBubbleType::SkullFactory:
        product = Product{1, {}, BlockerBubbleType::SkullBubble, true};
        break;
      case BlockerBubbleType::SpikeFactory:
        product = Product{1, {}, BlockerBubbleType::SpikeBubble, true};
        break;
      default:
        break;
    }
    if (!product) continue;
    if (product->cover) {
      auto targets = SelectSampling(candidates, product->count);
      update(targets);
      const CoverType cover = *product->cover;
      ObjectPool* pool = bubblePool ? bubblePool->GetCoverPool(cover) : nullptr;
      anyFlight |= FlyThenLand(
          factory, targets, [pool] { return pool ? pool->GetObject() : nullptr; },
          [cover](pf::GameObject* object, Bubble* target) {
            auto* color = As<ColorBubble>(target);
            if (!color || !color->gameObject()->activeInHierarchy() || color->CoverType != CoverType::None) {
              ReturnToPool(object);  // its bubble left the board, or got a cover meanwhile
              return;
            }
            color->CoverType = cover;
            object->SetParent(color->gameObject(), false);
            object->transform().SetLocalPosition({0, 0, 0});
            object->SetSiblingIndex(1);
          });
    } else {
      const auto& from =
          product->avoidSticky && static_cast<int>(notNearSticky.size()) >= product->count ? notNearSticky : candidates;
      auto targets = SelectSampling(from, product->count);
      update(targets);
      const BlockerBubbleType type = *product->blocker;
      ObjectPool* pool = bubblePool ? bubblePool->GetBlockerBubblePool(type) : nullptr;
      anyFlight |= FlyThenLand(
          factory, targets,
          [this, pool]() -> pf::GameObject* {
            pf::GameObject* object = pool ? pool->GetObject() : nullptr;
            if (!object) return nullptr;
            if (auto* b = object->GetComponent<Bubble>()) {
              b->SetColliderEnabled(false);
              b->GameLogic = pf::Ref<GameLogic>(this);
            }
            if (auto* rock = object->GetComponent<RockBubble>()) rock->Reset();
            if (auto* t = object->GetComponent<TimedBlockerBubble>()) t->ResetCount();
            return object;
          },
          [this](pf::GameObject* object, Bubble* target) {
            Bubble* blocker = object->GetComponent<Bubble>();
            if (!blocker || !target || level->GetTile(target->Row, target->Column) != target) {
              ReturnToPool(object);
              return;
            }
            ReplaceExistedBubble(*level, target, blocker);
            blocker->SetColliderEnabled(true);
          });
    }
  }
  // After the landings (scheduled earlier for the same moment), or at once when none flies.
  if (anyFlight)
    Schedule(kFlyPeriod, finish);
  else
    finish();
  ReleaseWork();
}

void GameLogic::UpdateTimerPass(const std::vector<TimedBlockerBubble*>& timed) {
  for (TimedBlockerBubble* t : timed) {
    if (t->IsDue()) t->ResetCount();
    t->IncreaseCount();
  }
}

void GameLogic::ReplaceExistedBubble(Level& lvl, Bubble* target, Bubble* newBubble) {
  if (!target || !newBubble) return;
  newBubble->transform().SetPosition(target->transform().position());
  newBubble->Row = target->Row;
  newBubble->Column = target->Column;
  // The old bubble leaves whole, cover and all: it is not popped, scores nothing, and no ice
  // keeps it on the board outside its cell.
  target->IsBeingDestroyed = true;
  target->SetColliderEnabled(false);
  if (auto* color = As<ColorBubble>(target); color && color->CoverType != CoverType::None) {
    color->ReturnCoverObject();
    color->CoverType = CoverType::None;
  }
  ClearCell(target);
  if (auto* rock = As<RockBubble>(target)) rock->Reset();
  ReturnToPool(target->gameObject());
  lvl.SetTile(newBubble->Row, newBubble->Column, newBubble);
}

// ---------------------------------------------------------------------------------------------
// Board reading and skill selections

int GameLogic::GetBottomRowIdx() const { return level ? level->GetGround() : -1; }

std::vector<Bubble*> GameLogic::GetVisibleBubbles() const {
  std::vector<Bubble*> out;
  const int bottom = GetBottomRowIdx();
  if (bottom < 0) return out;
  for (int r = bottom; r >= std::max(0, bottom - (kVisibleRows - 1)); --r)
    for (int c = 0; c < level->Width(r); ++c)
      if (Bubble* b = level->GetTile(r, c)) out.push_back(b);
  return out;
}

std::vector<Bubble*> GameLogic::RowElimination(int column, int row, int n) const {
  std::vector<Bubble*> out;
  if (!level || row < 0 || row >= level->Rows) return out;
  for (int c = std::max(0, column - n); c <= std::min(level->Width(row) - 1, column + n); ++c)
    if (Bubble* b = level->GetTile(row, c)) out.push_back(b);
  return out;
}

std::vector<Bubble*> GameLogic::ColumnElimination(int column, int row, int n) const {
  std::vector<Bubble*> out;
  if (!level) return out;
  for (int i = std::max(0, row - n); i <= std::min(level->Rows - 1, row + n); ++i) {
    if (Bubble* b = level->GetTile(i, column)) out.push_back(b);
    if ((row + i) % 2 != 0) {
      const int other = row % 2 != 0 ? column + 1 : column - 1;
      if (Bubble* b = level->GetTile(i, other)) out.push_back(b);
    }
  }
  return out;
}

std::vector<Bubble*> GameLogic::ColorElimination(Bubble* special, Bubble* touched, int n) const {
  std::vector<Bubble*> out;
  const int bottom = GetBottomRowIdx();
  if (auto* color = As<ColorBubble>(touched); color && bottom >= 0) {
    bool onlyShot = true;
    for (int c = 0; c < level->Width(bottom); ++c)
      if (Bubble* b = level->GetTile(bottom, c); b && b != special) onlyShot = false;
    const int start = onlyShot ? bottom - 1 : bottom;
    for (int r = start; r >= std::max(0, start - n + 1); --r)
      for (int c = 0; c < level->Width(r); ++c)
        if (auto* b = As<ColorBubble>(level->GetTile(r, c)); b && b->Type == color->Type) out.push_back(b);
  }
  out.push_back(special);
  return out;
}

std::vector<Bubble*> GameLogic::RainbowElimination(Bubble* shot, int n) const {
  std::vector<Bubble*> out;
  for (Bubble* b : LevelUtils::GetNeighboursInRadius(*level, shot, n))
    if (auto* color = As<ColorBubble>(b)) {
      auto group = LevelUtils::GetMatches(*level, color);
      out.insert(out.end(), group.begin(), group.end());
    }
  out.push_back(shot);
  return out;
}

}  // namespace PellmoraKit
