/*
 * Scrolls the board by the change in the level's ground since the last update. PerformScroll locks
 * input and waits, UpdateScroll works out the row difference, ScrollLevel or FixBubblePositions
 * queues a motion per object, and Update carries the motions out frame by frame. The tile
 * positions and the scrolled height jump to their final values at once, while the objects follow
 * over kMoveTime. The lock ends with the ceiling line's motion, or by a timer when there is no
 * line.
 */
#include "game/board/game_scroll.h"

#include <limits>

#include "game/board/bubble.h"
#include "game/board/level.h"
#include "game/board/level_utils.h"
#include "game/board/board_links.h"
#include "platform/core/time.h"
#include "platform/render/camera.h"

void GameScroll::SetGameInfo(Level* lvl, float tileH, std::vector<std::vector<pf::Vec2>>* positions,
                             pf::GameObject* line, std::vector<pf::Ref<pf::GameObject>>* levelLeaves,
                             int visibleBubbleRowsNum) {
  level = lvl;
  tileHeight = tileH;
  tilePositions = positions;
  topLine = line;
  leaves = levelLeaves;
  // With 20 rows and 10 visible ones this starts at 24; a ground of 21 then scrolls by -3 rows,
  // which is downward.
  prevLevelGround = (lvl ? lvl->Rows : 0) + visibleBubbleRowsNum - 6;
  LevelUtils::SetScrolledHeight(0);
  UpdateScroll();
}

void GameScroll::PerformScroll() {
  // A call during the delay restarts it, so quick repeats end in one scroll.
  if (updateScrollCoroutine && updateScrollCoroutine->IsRunning()) StopCoroutine(updateScrollCoroutine);
  updateScrollCoroutine = StartCoroutine(DelayedUpdate());
}

pf::Routine GameScroll::DelayedUpdate() {
  if (gameScreen) gameScreen->LockInput(InputLockReason::Scroll);
  co_await pf::NextFrame{};
  co_await pf::WaitForSeconds{kDelay};
  UpdateScroll();
}

bool GameScroll::IsScrolling() const {
  return (updateScrollCoroutine && updateScrollCoroutine->IsRunning()) || !moves.empty() || unlockPending;
}

void GameScroll::UpdateScroll() {
  if (isScrollDisabled) {
    if (gameScreen) gameScreen->UnlockInput(InputLockReason::Scroll);
    return;
  }
  const int ground = level ? level->GetGround() : -1;
  ScrollLevel(ground - prevLevelGround);
  prevLevelGround = ground;
}

float GameScroll::PinLine() {
  pf::Camera* camera = pf::Camera::main();
  // Minus infinity lies below every row, so without a camera the board is not pinned.
  if (!camera) return -std::numeric_limits<float>::infinity();
  return camera->ScreenToWorld({0, kPinShare * static_cast<float>(camera->pixelHeight()), 0}).y;
}

void GameScroll::ShiftPositions(float dy) {
  LevelUtils::SetScrolledHeight(LevelUtils::ScrolledHeight() + dy);
  if (!tilePositions) return;
  for (auto& row : *tilePositions)
    for (auto& p : row) p.y += dy;
}

void GameScroll::MoveY(pf::GameObject* object, float toY, bool unlocks) {
  if (!object) return;
  moves.push_back(
      Motion{pf::Ref<pf::GameObject>(object), object->transform().position().y, toY, pf::Time::time(), unlocks});
}

void GameScroll::ScrollLevel(int rows) {
  // Rows lie 0.85 of a tile height apart: with tileHeight 2, 3 rows move the board by 5.1.
  const float s = tileHeight * static_cast<float>(rows) * 0.85f;
  ShiftPositions(s);
  const float line = PinLine();
  if (tilePositions && !tilePositions->empty() && !tilePositions->front().empty()) {
    const float y0 = tilePositions->front().front().y;
    // The top row's new position is tested before any motion is queued, so the objects get only
    // the pinned targets and not a scroll target as well.
    if (y0 <= line) {
      FixBubblePositions(y0);
      isScrollDisabled = true;
      return;
    }
  }
  isScrollDisabled = false;
  if (level)
    for (const auto& row : level->Tiles)
      for (const auto& slot : row)
        if (Bubble* b = slot.Get()) MoveY(b->gameObject(), b->transform().position().y + s, false);
  if (topLine) MoveY(topLine.Get(), topLine->transform().position().y + s, true);
  if (leaves)
    for (auto& leaf : *leaves)
      if (leaf) MoveY(leaf.Get(), leaf->transform().position().y + s, false);
  EndUpdate();
}

// Takes its targets from the pin line and not from where the objects are now. With the line at 3
// and tileHeight 1, row 2 goes to 1.3; a temptativePosY of 2.5 shifts the stored positions by 0.5,
// which puts their top row on the line too.
void GameScroll::FixBubblePositions(float temptativePosY) {
  const float line = PinLine();
  if (level)
    for (int r = 0; r < static_cast<int>(level->Tiles.size()); ++r)
      for (const auto& slot : level->Tiles[static_cast<size_t>(r)])
        if (Bubble* b = slot.Get()) MoveY(b->gameObject(), line - 0.85f * tileHeight * static_cast<float>(r), false);
  if (topLine) MoveY(topLine.Get(), line + 0.6f * tileHeight, true);
  if (leaves)
    for (auto& leaf : *leaves)
      if (leaf) MoveY(leaf.Get(), line + tileHeight, false);
  ShiftPositions(line - temptativePosY);
  EndUpdate();
}

void GameScroll::EndUpdate() {
  // Without a ceiling line nothing carries the unlock: the update still ends with input free.
  if (!topLine) {
    unlockPending = true;
    unlockAt = pf::Time::time() + kMoveTime;
  }
}

void GameScroll::Update() {
  const double now = pf::Time::time();
  bool unlock = false;
  for (size_t i = 0; i < moves.size();) {
    Motion& m = moves[i];
    pf::GameObject* o = m.object.Get();
    const double t = std::min(1.0, (now - m.start) / kMoveTime);
    if (o && o->activeInHierarchy()) {
      pf::Vec3 p = o->transform().position();
      p.y = m.fromY + (m.toY - m.fromY) * static_cast<float>(t);
      o->transform().SetPosition(p);
    }
    // A bubble that left the board (back in its pool, maybe lent out again) is no longer moved.
    if (!o || !o->activeInHierarchy() || t >= 1.0) {
      // The unlock is noted before the erase ends the reference, and also when the line is gone or
      // inactive, so input does not stay locked. The index stays put because the next motion
      // slides into this place.
      unlock = unlock || m.unlocks;
      moves.erase(moves.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    ++i;
  }
  if (unlockPending && now >= unlockAt) {
    unlockPending = false;
    unlock = true;
  }
  if (unlock && gameScreen) gameScreen->UnlockInput(InputLockReason::Scroll);
}
