/*
 * Runs the rules of a bubble-shooting round on a grid: it lands a shot, works out what that
 * destroys, drops what is cut loose, keeps score and decides the outcome. Results leave as events
 * through Emit, and steps that take time are queued on rulesTimeline and look their pieces up
 * again by id, because the board may change in between. pendingWork counts the work still in
 * flight; when ReleaseWork brings it to zero, OnRoundEnd runs once for the per-round passes and
 * again for CheckGoal. SetLevel has to come before a shot, and OnNewRound has to rearm the round
 * end before the next one.
 */
#include "game/rules/rules_model.h"

#include <algorithm>
#include <unordered_set>
#include <optional>

#include "game/board/level_utils.h"
#include "platform/core/log.h"

namespace PellmoraKit {

namespace {

const char* TrueFalse(bool value) { return value ? "True" : "False"; }

template <class T>
bool Holds(const std::vector<T>& list, const T& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

// A bubble under one of these covers still pops, losing the cover on the way. Ice is left out of
// the set because DestroyPiece keeps an iced bubble on the board. The release hook gives back the
// hold that Schedule takes, so a step queued there must not call ReleaseWork for itself.
RulesModel::RulesModel() {
  weakCoverTypes = {CoverType::Cloud, CoverType::Drop, CoverType::MinusOne, CoverType::MinusTwo, CoverType::MinusThree};
  rulesTimeline.SetReleaseHook([this] { ReleaseWork(); });
}

// ---------------------------------------------------------------------------------------------
// Events

RulesEvent RulesModel::Make(RulesEventKind kind, const Piece* piece) const {
  RulesEvent e;
  e.kind = kind;
  // The event holds its own copy of the piece, so it can still be read after the piece has left
  // the grid. With a null piece the field keeps its default.
  if (piece) e.piece = *piece;
  return e;
}

// Stamps the time on a copy, records it if asked, then calls the listener directly. The listener
// therefore runs in the middle of the rule step that sent the event, so callers finish the state
// change an event reports before they emit it.
void RulesModel::Emit(const RulesEvent& event) {
  RulesEvent e = event;
  e.time = rulesTimeline.Now();
  if (recordEvents) events.push_back(e);
  if (listener) listener(e);
}

// Adds one piece to the goal counts before the event goes out, so a listener sees the new
// progress. Pieces that are neither colour nor collectable return without an event. DestroyPiece
// and DestroyBubbleFalling call this for colours and OnBubbleExploded for collectables, which
// keeps one piece from being counted by both.
void RulesModel::Collect(const Piece& piece) {
  RulesEvent e = Make(RulesEventKind::GoalProgress, &piece);
  if (piece.IsColor()) {
    state.Count(BubblesCollectedEvent{piece.color, 1});
  } else if (piece.IsCollectable()) {
    state.Count(CollectablesCollectedEvent{piece.collectable, 1});
  } else {
    return;
  }
  Emit(e);
}

void RulesModel::CollectLeaf() {
  state.Count(LeavesCollectedEvent{1});
  RulesEvent e = Make(RulesEventKind::GoalProgress);
  // Marks the progress as a leaf's, since this event carries no piece.
  e.flag = true;
  Emit(e);
}

// ---------------------------------------------------------------------------------------------
// Set-up and lifecycle

void RulesModel::SetLevel(BoardModel board, std::shared_ptr<const LevelInfo> info, std::vector<bool> leaves) {
  // The board has to be in place before the timed blockers are counted, because that count walks
  // the grid.
  grid = std::move(board);
  level = std::move(info);
  leafColumns = std::move(leaves);
  PostInitializedTimedBlockerBubbles();
  // One search of the whole board now, so that the shots' searches look only at what they change.
  (void)grid.FloatingIslands();
}

bool RulesModel::HasLeaf(int column) const {
  // Columns outside the leaf list answer false, so callers need no range check of their own.
  return column >= 0 && column < static_cast<int>(leafColumns.size()) && leafColumns[static_cast<size_t>(column)];
}

void RulesModel::StartGameLater() {
  // Queued with After and not Schedule, so the wait is not pending work and does not set off a
  // round end when it is over.
  rulesTimeline.After(kStartDelay, [this] { StartGame(); });
}

// Puts the model back to the start of an attempt but leaves the grid, the level and the leaves
// alone; SetLevel replaces those.
void RulesModel::Reset() {
  state.Reset();
  state.Listen();
  gameStarted = gameWon = gameLost = challengeWinPending = false;
  ResetShotStatus();
  comboNum = 0;
  // Work of an abandoned attempt never comes back.
  rulesTimeline.Clear();
  // The cleared steps can no longer release what they held, so the count must go to zero with
  // them. Left at 3, say, it would not come back to zero and the next round would not end.
  pendingWork = 0;
  chainingVoids = false;
  voidCounter = 0;
  shouldChainVoids = false;
  newBubbles.clear();
  onRoundEndAction.clear();
  currentExplodingBubbles.clear();
  isRoundEnded = false;
  // The per-frame wait for free input was cleared with the timeline, so nothing is left to finish.
  postShootPending = false;
  skillClosing = false;
}

void RulesModel::OnNewRound() {
  // The last shot's status is cleared once input is free; a new shot must never start with it.
  if (postShootPending) FinishPostShootUpdate();
  // Rearms the once-per-round branch of OnRoundEnd. If it stayed true, the next shot would go
  // straight to CheckGoal and the timed blockers would miss a round.
  isRoundEnded = false;
}

// Puts an ended game back in play. EndGame stopped the goal state from listening, so it has to
// listen again or later pops would not count towards the goals.
void RulesModel::Continue() {
  gameStarted = true;
  gameWon = false;
  gameLost = false;
  state.Listen();
}

// Lifts the block that a challenge win puts on CheckGoal; until this is called, later rounds end
// without being judged.
void RulesModel::ResumeAfterChallengeWin() {
  challengeWinPending = false;
  state.Listen();
  gameStarted = true;
}

// ---------------------------------------------------------------------------------------------
// The account of pending work

void RulesModel::HoldWork() { ++pendingWork; }

// Gives back one hold. Reaching zero runs OnRoundEnd inside this very call, so a caller must have
// finished its own changes and queued any follow-up work first. A surplus release is logged and
// the count put back to zero, without ending a round.
void RulesModel::ReleaseWork() {
  if (pendingWork <= 0) {
    pf::Log::Error("rules engine released more work than it held");
    pendingWork = 0;
    return;
  }
  if (--pendingWork == 0) OnRoundEnd();
}

// Takes the hold now, not when the step runs, so the count cannot touch zero while the step is
// waiting. Whatever the step schedules is held before its own hold is given back, which is how a
// chain of steps keeps one round open.
void RulesModel::Schedule(double delay, std::function<void()> step) {
  HoldWork();
  rulesTimeline.After(delay, std::move(step), true);
}

// ---------------------------------------------------------------------------------------------
// The shot

bool RulesModel::IsPenetrationShot(int row, int column) const {
  // Only a cell with exactly five taken neighbours qualifies; four or six do not.
  int n = 0;
  for (auto [r, c] : BoardModel::NeighbourCells(row, column))
    if (grid.At(r, c)) ++n;
  return n == 5;
}

void RulesModel::Discard(Piece shot) {
  pf::Log::Warning("no free cell for the shot, it leaves the board");
  // The piece was not put in the grid, so it needs an id here for its events to name it.
  if (!shot.id) shot.id = grid.NewId();
  lastShot = shot;
  // The round still ends, once this contact has been handled.
  Schedule(0, [this, shot] { Emit(RulesEventKind::Discarded, &shot); });
}

// Puts a shot on the board and queues what follows from it. The order matters: the id is fixed
// before the delayed step captures it, the touched piece is copied into the event before the grid
// changes, and a new bottom row is added before the shot is put in it.
void RulesModel::Land(const Landing& landing) {
  collidedWithTop = landing.ceiling;
  lastTouched = landing.touched;
  const int row = landing.row, column = landing.column;
  const bool addRow = row >= grid.Rows;
  // One row past the stored ones is allowed when the shot opens a new row. With Rows and
  // Tiles.size() both 9, row 9 gives a limit of 10 and passes this bound, while row 10 is
  // discarded.
  if (row < 0 || row >= static_cast<int>(grid.Tiles.size()) + (addRow ? 1 : 0) || !grid.IsValidTile(row, column)) {
    Discard(landing.shot);
    return;
  }
  // Once set, the flag stays for the rest of the shot, until ResetShotStatus clears it.
  if (!status.penetrated) status.penetrated = IsPenetrationShot(row, column);
  Piece shot = landing.shot;
  if (!shot.id) shot.id = grid.NewId();
  shot.row = row;
  shot.column = column;
  shot.beingDestroyed = false;
  // ResetShotStatus skips the stamp 0, so a piece with 0 here counts as new in the first list that
  // takes it.
  shot.countedInShot = 0;
  lastShot = shot;
  // The scene starts the slide before the rules wait for its end.
  RulesEvent e = Make(RulesEventKind::Placed, &shot);
  e.amount = addRow ? 1 : 0;
  if (const Piece* touched = grid.Find(landing.touched)) e.other = *touched;
  e.flag = landing.ceiling;
  Emit(e);
  // Captures the id and not the piece: after the slide the step looks it up again and does nothing
  // if it has gone.
  Schedule(kSlideTime, [this, id = shot.id] { RunPostShootingLogic(id); });
  if (addRow) grid.AddBottomRow();
  grid.Put(row, column, shot);
}

// Returns the piece with the highest column in row 0, or 0 when that row is empty, which the
// callers test as "none".
PieceId RulesModel::LastInTopRow() const {
  PieceId last = 0;
  for (int c = 0; c < grid.Width(0); ++c)
    if (const Piece* p = grid.At(0, c)) last = p->id;
  return last;
}

// Settles a landed shot. A touched blocker is asked first, then the neighbouring boosters; if
// either takes the shot, clouds and colour matches are skipped. Special and bought shots then run
// their own effect.
void RulesModel::RunPostShootingLogic(PieceId id) {
  const Piece* found = grid.Find(id);
  if (!found) return;
  // A copy, because the steps below may clear the shot's cell while they still need its row,
  // column and colour.
  const Piece shot = *found;
  Emit(RulesEventKind::Settled, &shot);
  bool destroyed = ResolveTouchedBlockerBubble(shot);
  if (!destroyed) destroyed = ResolveTouchedBoosterBubbles(shot);
  if (!destroyed) {
    ResolveTouchedClouds(shot);
    if (shot.IsColor()) {
      auto matches = grid.Matches(shot);
      // Fewer than three: nothing more; the round ends once this step is done.
      if (matches.size() >= 3) DestroyTiles(std::move(matches));
    }
  }
  if (shot.IsSpecial()) {
    RunSpecialBubble(shot);
  } else if (shot.IsBought()) {
    // A shot that hit the ceiling may have touched no piece. The last piece of the top row stands
    // in for it, so a bought horizontal bomb still has a row to clear, namely row 0.
    if (collidedWithTop)
      if (PieceId last = LastInTopRow()) lastTouched = last;
    // Voids beside the cleared pieces stay voids here, so a bought shot's own list does not start
    // a void chain.
    DestroyTiles(BoughtReach(shot, lastTouched), {.transformVoids = false});
    FinishSpecialShot(shot);
  }
}

// Picks the pieces a special shot clears; propNum is the reach, in rows, columns or radius
// depending on the type. The colour type takes its colour from lastTouched, which is why a ceiling
// hit first replaces it with a top-row piece.
void RulesModel::RunSpecialBubble(const Piece& special) {
  const int propNum = special.propNum;
  if (collidedWithTop)
    if (PieceId last = LastInTopRow()) lastTouched = last;
  std::vector<PieceId> list;
  bool immediate = false;
  switch (special.special) {
    case SpecialBubbleType::RingExplode:
      list = grid.NeighboursInRadius(special.row, special.column, propNum);
      immediate = true;
      break;
    case SpecialBubbleType::ColorElimination: list = ColorElimination(special.id, lastTouched, propNum); break;
    case SpecialBubbleType::ColumnElimination: list = ColumnElimination(special.column, special.row, propNum); break;
    case SpecialBubbleType::RowElimination: list = RowElimination(special.column, special.row, propNum); break;
    case SpecialBubbleType::Rainbow: list = RainbowElimination(special.id, propNum); break;
    case SpecialBubbleType::Penetration: break;
  }
  // Penetration hands on an empty list on purpose: an empty list still runs OnPopListEnd, which
  // drops what hangs loose once the shot is gone.
  DestroyTiles(std::move(list), {.transformVoids = false, .destroyImmediate = immediate});
  FinishSpecialShot(special);
}

// Runs right after DestroyTiles, which has only queued its pops. The touched piece is therefore
// normally still there to copy, and the shot leaves the board ahead of its list; the queued step
// for the shot's own id then finds nothing to destroy.
void RulesModel::FinishSpecialShot(const Piece& shot) {
  const Piece* touched = grid.Find(lastTouched);
  RulesEvent e = Make(RulesEventKind::SpecialShotEnded, &shot);
  if (touched) e.other = *touched;
  e.flag = collidedWithTop;
  DestroyBubble(shot.id);
  Emit(e);
  // Cleared last, because the event above still reports it.
  collidedWithTop = false;
}

// ---------------------------------------------------------------------------------------------
// Handing a list on

void RulesModel::DestroyTiles(std::vector<PieceId> tiles, DestroyTilesOptions options) {
  // Takes a list of ids down one of two paths. A falling list leaves the board at once, inside
  // this call; any other list is ordered and its pops are queued.
  const auto [fall, transformVoids, forceDestroy, destroyImmediate, simulateExplode] = options;
  // A piece listed twice (a booster's reach may repeat one) is destroyed and counted once.
  std::vector<PieceId> list;
  list.reserve(tiles.size());
  std::unordered_set<PieceId> listed;
  listed.reserve(tiles.size());
  for (PieceId id : tiles)
    if (id && listed.insert(id).second) list.push_back(id);

  // PostShootUpdate reads this to keep the combo going, so pieces that merely fall do not extend
  // it.
  if (!fall) status.effective = true;
  // Each piece counts once a shot, however many lists take it.
  int fresh = 0;
  // The stamp spares a walk over the board to clear old marks. If the current stamp is 7, a rock
  // in two lists gets 7 from the first and adds one; the second list finds 7 already there and
  // adds nothing.
  for (PieceId id : list)
    if (Piece* p = grid.Find(id); p && p->countedInShot != shotStamp) {
      p->countedInShot = shotStamp;
      ++fresh;
    }
  status.destroyed += fresh;
  if (fall) {
    // A piece falls once, but it may have been counted already by a list that left it in place
    // (ice, iron, a cracked rock).
    status.falling = true;
    status.fell += static_cast<int>(list.size());
  }
  // The new list replaces the old set and is not merged with it. DestroyStones,
  // TransformVoidBubbles and the booster branch of DestroyPiece use the set to leave alone pieces
  // that the list will pop by itself.
  currentExplodingBubbles = std::move(listed);

  if (fall) {
    for (PieceId id : list) DestroyBubbleFalling(id);
    Emit(RulesEventKind::Scroll);
    return;
  }
  // With simulateExplode off, or before there has been a shot, the pieces pop in the order given.
  if (lastShot && simulateExplode) list = SimulatedRingExplodeBubbles(std::move(list));
  RingExplodeBubbles(list, transformVoids, forceDestroy, destroyImmediate);
}

// ---------------------------------------------------------------------------------------------
// Popping ring by ring

std::vector<PieceId> RulesModel::SimulatedRingExplodeBubbles(std::vector<PieceId> pieces) const {
  // Returns the same ids sorted by their ring distance from the last shot, so that pops spread
  // outwards. It relies on DestroyTiles having removed duplicates: left is counted per list entry
  // and the loop ends when it reaches zero.
  std::vector<PieceId> result;
  if (pieces.empty() || !lastShot) return result;
  const Piece& center = lastShot;
  result.reserve(pieces.size());
  size_t left = pieces.size();
  std::vector<char> taken(pieces.size(), 0);
  auto take = [&](size_t i) {
    if (taken[i]) return;
    taken[i] = 1;
    result.push_back(pieces[i]);
    --left;
  };
  // Ring 0 is the shot itself; every further ring holds the pieces of its cells, so the list's
  // pieces are found by the cell they sit in.
  for (size_t i = 0; i < pieces.size(); ++i)
    if (pieces[i] == center.id) take(i);
  const int width = std::max(grid.Columns, 1);
  const int rows = grid.Rows;
  // Maps a cell to its index in the list, with -1 for none, so a ring looks up each cell directly
  // and does not search the list. With a width of 11, row 2 and column 3 are slot 25.
  std::vector<int> slot(static_cast<size_t>(std::max(rows, 0) * width), -1);
  for (size_t i = 0; i < pieces.size(); ++i) {
    const Piece* p = grid.Find(pieces[i]);
    // A listed piece that is no longer in the grid gets no slot, so no ring can find it and the
    // limit below has to pick it up.
    if (!taken[i] && p && p->row < rows && p->column < grid.Width(p->row))
      slot[static_cast<size_t>(p->row * width + p->column)] = static_cast<int>(i);
  }
  // Widens the ring until every listed piece is taken, so the reach depends on the farthest piece
  // and not on the board's size.
  for (int radius = 1; left > 0; ++radius) {
    if (radius >= kRingLimit) {
      pf::Log::Error("This should never happen. Aborting loop.");
      pf::Log::Error(std::to_string(left));
      for (size_t i = 0; i < pieces.size(); ++i)
        if (!taken[i])
          if (const Piece* p = grid.Find(pieces[i]))
            pf::Log::Error(p->Name() + " (" + std::to_string(p->row) + ", " + std::to_string(p->column) + ")");
      // They were counted as destroyed: pop them after the rings rather than leave them.
      for (size_t i = 0; i < pieces.size(); ++i) take(i);
      break;
    }
    LevelUtils::ForEachRingCell(center.row, center.column, radius, [&](int r, int c) {
      // Rings run past the edges of the board. This test must come before the slot lookup, or the
      // index would fall outside the table or into another row.
      if (r < 0 || r >= rows || c < 0 || c >= grid.Width(r)) return;
      const int i = slot[static_cast<size_t>(r * width + c)];
      if (i >= 0) take(static_cast<size_t>(i));
    });
  }
  return result;
}

// Queues one pop per piece, a step apart in list order. OnPopListEnd is tied to the last entry,
// whether or not that entry can be destroyed, so it runs once per list. Three pieces start at 0, 1
// and 2 steps, and those that can be destroyed go kDestroyDelay later.
void RulesModel::RingExplodeBubbles(const std::vector<PieceId>& pieces, bool transformVoids, bool forceDestroy,
                                    bool destroyImmediate) {
  const double step = destroyImmediate ? kPopStepImmediate : kPopStep;
  if (pieces.empty()) {
    // Nothing to pop still ends the list: islands, scroll, a pending void chain.
    Schedule(0, [this] { OnPopListEnd(); });
    return;
  }
  // The steps act only on the same piece, still in its cell: one that left the board meanwhile
  // (popped by another list) is left alone, and so is a piece put in its cell since.
  double delay = 0;
  const size_t n = pieces.size();
  for (size_t k = 0; k < n; ++k) {
    // A skipped piece still uses up its step, so the pieces after it keep their place in the
    // spread.
    if (k > 0) delay += step;
    const PieceId id = pieces[k];
    const Piece* p = grid.Find(id);
    const bool last = k + 1 == n;
    const bool skipped = !p || p->beingDestroyed;
    // forceDestroy overrides a piece's own resistance, and the same flag travels on to
    // DestroyPiece, where it keeps a rock from merely cracking.
    const bool destroyable = !skipped && (forceDestroy || p->CanBeDestroyed());
    if (destroyable) {
      // An iced bubble loses its ice and stays, so it must not be announced as popped.
      if (p->IsColor() && p->cover != CoverType::Ice) {
        Schedule(delay, [this, id] {
          const Piece* piece = grid.Find(id);
          if (!piece || piece->beingDestroyed) return;
          Emit(RulesEventKind::Popped, piece);
        });
      }
      Schedule(delay + kDestroyDelay, [this, id, transformVoids, forceDestroy, last] {
        if (grid.Find(id)) DestroyBubble(id, {.transformVoids = transformVoids, .isForceDestroyed = forceDestroy});
        // Runs even when the piece itself has gone by now; otherwise the list would not get its
        // check for loose islands.
        if (last) OnPopListEnd();
      });
    } else if (last) {
      Schedule(delay, [this] { OnPopListEnd(); });
    }
  }
}

// Closes a popped list. Islands are searched for now that its cells are empty, and then a void
// chain starts if a pop asked for one.
void RulesModel::OnPopListEnd() {
  RemoveFloatingBubbles();
  Emit(RulesEventKind::Scroll);
  if (shouldChainVoids) {
    // Lowered before the chain starts, so that another list ending later does not start the same
    // chain again.
    shouldChainVoids = false;
    chainingVoids = true;
    Emit(RulesEventKind::VoidChainStarted);
    ++voidCounter;
    ChainVoidsStart();
  }
}

// ---------------------------------------------------------------------------------------------
// Destroying one bubble

void RulesModel::ClearCell(const Piece& piece) {
  // Only the piece's own cell: a piece that never sat in the grid must not empty another's.
  if (const Piece* p = grid.Find(piece.id)) grid.Clear(p->row, p->column);
}

void RulesModel::DestroyBubble(PieceId id, DestroyBubbleOptions options) {
  Piece* p = grid.Find(id);
  if (!p || p->beingDestroyed) return;
  // The mark goes on before any side effect, because destroying a piece can reach its neighbours
  // and come back to it. The id is remembered so that PostShootUpdate can take the mark off a
  // piece that survives, such as a cracked rock.
  p->beingDestroyed = true;
  markedThisShot.push_back(id);
  DestroyPiece(*p, true, options);
}

// Destroys a piece that has no cell, with scoring and collecting but without touching neighbours,
// leaves or voids. The id is returned because the piece may only have been given one here.
PieceId RulesModel::DestroyOffBoard(Piece piece, DestroyBubbleOptions options) {
  if (!piece.id) piece.id = grid.NewId();
  piece.beingDestroyed = true;
  DestroyPiece(piece, false, options);
  return piece.id;
}

// Works on a copy of the piece, so its events stay correct after the cell has been cleared. Two
// cases return early and leave the piece on the board unscored: a bubble under ice, and a rock
// taking its first hit.
void RulesModel::DestroyPiece(Piece piece, bool inGrid, DestroyBubbleOptions options) {
  const auto [transformVoids, isUnusedBubble, isForceDestroyed, isReplaced] = options;
  const PieceId id = piece.id;
  // Only a piece in its grid cell has neighbours and a leaf: one fired from hand at the end of a
  // level has none, whatever cell numbers it carries.
  if (inGrid && piece.row == 0 && HasLeaf(piece.column)) {
    // For a colour bubble only ice holds the leaf back: no cover, or a cover from the weak set,
    // lets it go. This has to be tested before the cover is removed further down.
    if (!piece.IsColor() || piece.cover == CoverType::None || weakCoverTypes.count(piece.cover)) {
      DestroyLeaf(piece.column);
      CollectLeaf();
    }
  }

  if (piece.IsColor()) {
    if (piece.cover == CoverType::Ice) {
      // The ice breaks; the bubble stays where it is.
      if (Piece* p = grid.Find(id)) p->beingDestroyed = false;
      RemoveCover(id, false);
      return;
    }
    // Hits the stones and rocks around the bubble, unless it is being swapped for another piece.
    if (inGrid && !isReplaced) DestroyStones(piece);
    if (weakCoverTypes.count(piece.cover)) {
      if (inGrid)
        RemoveCover(id, false);
      else
        piece.cover = CoverType::None;
    }
    // A colour bubble turns the voids beside it into its own colour. If one of the new bubbles is
    // in a group of three or more, only a flag is raised; OnPopListEnd starts the chain after the
    // rest of the list has popped.
    if (inGrid && transformVoids) {
      for (PieceId made : TransformVoidBubbles(piece))
        if (!Holds(newBubbles, made)) newBubbles.push_back(made);
      for (PieceId made : newBubbles) {
        const Piece* m = grid.Find(made);
        if (m && m->IsColor() && grid.Matches(*m).size() >= 3) {
          shouldChainVoids = true;
          break;
        }
      }
    }
    Collect(piece);
    Emit(RulesEventKind::Destroying, &piece);
  }

  if (piece.IsBlocker()) {
    ++status.blockers;
    // The first hit sets stone and stops here, before any score and with the cell still filled. A
    // later hit finds stone set and goes on to clear the cell. A forced hit skips the crack and
    // destroys the rock at once.
    if (piece.IsRock() && !piece.stone && !isForceDestroyed) {
      // The first hit cracks the rock; it keeps its mark until the shot's bookkeeping so the same
      // shot does not hit it again.
      pf::Log::Warning("Rock is attacked and downgrade to stone");
      if (Piece* p = grid.Find(id)) {
        p->stone = true;
        Emit(RulesEventKind::Cracked, p);
      }
      return;
    }
    Emit(RulesEventKind::Destroying, &piece);
  }
  if (piece.IsTimed()) {
    ++status.blockers;  // a timed blocker counts twice
    // The counter is zeroed both in the grid and in the local copy, because the events below are
    // built from the copy.
    if (Piece* p = grid.Find(id)) p->roundCount = 0;
    piece.roundCount = 0;
  }
  if (piece.IsBooster()) {
    ++status.boosters;
    if (piece.booster == BoosterBubbleType::BubbleTreasure || piece.booster == BoosterBubbleType::AddBubbleBooster)
      Emit(RulesEventKind::BoosterTouched, &piece);
    // The reach is worked out against the last shot, whose colour decides what a colour bomb
    // takes.
    auto tiles = BoosterReach(piece, lastShot);
    // Pieces of the list that is popping now are left to it. This must happen before DestroyTiles,
    // which replaces the set with the booster's own list.
    std::erase_if(tiles, [this](PieceId t) { return currentExplodingBubbles.contains(t); });
    DestroyTiles(std::move(tiles));
    Emit(RulesEventKind::Destroying, &piece);
  }
  if (!piece.IsColor() && !piece.IsBlocker() && !piece.IsBooster()) Emit(RulesEventKind::Destroying, &piece);

  OnBubbleExploded(piece, false, isUnusedBubble);
  if (inGrid) ClearCell(piece);
  RulesEvent e = Make(RulesEventKind::Destroyed, &piece);
  // Tells a listener that the piece was destroyed without ever having a cell.
  e.flag = !inGrid;
  Emit(e);
}

// Takes a loose piece off the board at once. It hits no stones, releases no leaf and turns no
// voids; sticky pieces are the exception and go through the full DestroyBubble. Collectables are
// collected inside OnBubbleExploded, so only colours are collected here.
void RulesModel::DestroyBubbleFalling(PieceId id) {
  const Piece* p = grid.Find(id);
  if (!p) return;
  if (p->IsSticky()) {
    DestroyBubble(id);
    return;
  }
  const Piece piece = *p;
  ClearCell(piece);
  OnBubbleExploded(piece, true, false);
  if (piece.IsColor()) Collect(piece);
  Emit(RulesEventKind::Fell, &piece);
}

// ---------------------------------------------------------------------------------------------
// Dropping islands

void RulesModel::RemoveFloatingBubbles() {
  // Both ways out of RemoveFloatingBubblesNow give this hold back with their own ReleaseWork, and
  // another way out would have to do the same.
  HoldWork();
  RemoveFloatingBubblesNow();
}

void RulesModel::RemoveFloatingBubblesNow() {
  std::vector<PieceId> drop;
  for (auto& island : grid.FloatingIslands()) {
    bool sticky = false, allBlockers = true;
    for (PieceId id : island) {
      const Piece* p = grid.Find(id);
      sticky = sticky || (p && p->IsSticky());
      allBlockers = allBlockers && p && p->IsBlocker();
    }
    // An island stays up only if it has two or more pieces, one of them sticky, and is not made of
    // blockers alone. One sticky piece with two colour bubbles hangs; a sticky piece alone drops.
    const bool hangs = island.size() >= 2 && sticky && !allBlockers;
    if (!hangs) drop.insert(drop.end(), island.begin(), island.end());
  }
  for (PieceId id : drop)
    if (const Piece* p = grid.Find(id)) Emit(RulesEventKind::Loosened, p);
  if (drop.empty()) {
    // Released a frame later and not here, because the count could reach zero at once and run
    // OnRoundEnd inside the caller, before OnBubbleEliminationEnd has sent its scroll or started
    // its chain.
    rulesTimeline.NextFrame([this] { ReleaseWork(); });
    return;
  }
  // Uses After without a further hold, since the one from RemoveFloatingBubbles covers the wait.
  rulesTimeline.After(kFallDelay, [this, drop = std::move(drop)] {
    // What another list destroyed meanwhile is no longer there to drop. A cracked rock keeps its
    // mark for the rest of the shot, but it is still there and falls.
    std::vector<PieceId> list;
    for (PieceId id : drop)
      if (grid.Find(id)) list.push_back(id);
    if (!list.empty()) DestroyTiles(std::move(list), {.fall = true});
    // Comes after DestroyTiles, so that work started by the falling pieces, such as a sticky one
    // being destroyed, is held before this hold goes.
    ReleaseWork();
  });
}

// Ends an elimination that did not go through the queued pop list. If asked to chain, it pops the
// void groups directly, without the delays of ChainVoidsStart.
void RulesModel::OnBubbleEliminationEnd(bool chain) {
  RemoveFloatingBubbles();
  Emit(RulesEventKind::Scroll);
  if (chain) {
    chainingVoids = true;
    ++voidCounter;
    SimulatedChainVoids();
  }
}

// ---------------------------------------------------------------------------------------------
// The end of a round

void RulesModel::OnRoundEnd() {
  // Reached whenever the pending work falls to zero, normally twice a round. The first time it
  // runs the delayed actions and the timed blockers under a hold of its own; when that work is
  // done it is reached again with isRoundEnded set, and goes on to the goals.
  pf::Log::Info(std::string("On round end, isRoundEnded : ") + TrueFalse(isRoundEnded));
  if (!isRoundEnded) {
    isRoundEnded = true;
    // The once-per-round steps run inside the account: when their own work (factory flights,
    // islands they cut loose) is done, the round ends a second time, into CheckGoal.
    HoldWork();
    // The list is moved out first, so an action that adds another one does not change the list
    // being walked.
    auto actions = std::move(onRoundEndAction);
    onRoundEndAction.clear();
    for (auto& action : actions)
      if (action) action();
    std::vector<PieceId> timed;
    for (PieceId id : GetVisibleBubbles())
      if (const Piece* p = grid.Find(id); p && p->IsTimed()) timed.push_back(id);
    // The three passes share one list, and their order matters: due bombs go off first, then due
    // factories produce, and only then are the counters moved on. Counting first would change
    // which blockers are due.
    if (!timed.empty()) {
      TimedBombPass(timed);
      FactoryPass(timed);
      UpdateTimerPass(timed);
    }
    // If the passes left nothing in flight, this call runs OnRoundEnd again straight away and the
    // goals are checked before it returns.
    ReleaseWork();
    return;
  }
  // The outcome goes out before RoundEnded, so a listener hears of a win or loss first.
  CheckGoal();
  // Nothing of the shot is left to wait for; a void chain or a scroll still holds its own lock.
  Emit(RulesEventKind::RoundEnded);
  if (skillClosing) {
    skillClosing = false;
    Emit(RulesEventKind::SkillClosed);
  }
}

// Judges the round. An outcome already decided stops it at the top, so a late round end cannot win
// or lose a second time.
void RulesModel::CheckGoal() {
  ++checkGoalCount;
  pf::Log::Info("CheckGoal!");
  if (gameWon || gameLost || challengeWinPending) return;
  // Has to come before the goals are read, because the shot's bonus is added to the score here.
  PostShootUpdate();
  bool done = true;
  if (level)
    for (const auto& goal : level->Goals)
      if (goal && !goal->IsComplete(state)) {
        done = false;
        break;
      }
  RulesOutcomeReason reason = RulesOutcomeReason::GoalsMet;
  // An empty board wins even if goals are still open, and it replaces the reason given for the
  // win.
  if (CheckEmptyLevel()) {
    Emit(RulesEventKind::GoalsForced);
    done = true;
    reason = RulesOutcomeReason::BoardCleared;
  }
  pf::Log::Info(std::string("all goals completed ? ") + TrueFalse(done) + ", GameWon " + TrueFalse(gameWon));
  if (done) {
    WinGame(reason);
    return;
  }
  // Reached only when the goals are not met, so a last shot that meets them wins even if it used
  // the last bubble.
  if (host && host->OutOfBubbles()) LoseGame(RulesOutcomeReason::OutOfBubbles);
}

void RulesModel::WinGame(RulesOutcomeReason reason) {
  RulesEvent e = Make(RulesEventKind::GameOver);
  e.outcome = RulesOutcome::Won;
  e.reason = reason;
  if (host && host->TypeOfGame() == GameType::Challenge) {
    pf::Log::Info("challengeWinGame");
    // The run goes on from level to level: the game is not won, but this win is decided once.
    challengeWinPending = true;
    // EndGame is not called here, so the goal state goes on listening between the levels of a run.
    gameStarted = false;
  } else {
    gameWon = true;
    EndGame();
  }
  Emit(e);
}

void RulesModel::LoseGame(RulesOutcomeReason reason) {
  gameLost = true;
  EndGame();
  RulesEvent e = Make(RulesEventKind::GameOver);
  e.outcome = RulesOutcome::Lost;
  e.reason = reason;
  // Sent last, so that a listener calling Continue from this event does not have its changes
  // overwritten by the lines above.
  Emit(e);
}

void RulesModel::EndGame() {
  pf::Log::Warning("Game is ended");
  gameStarted = false;
  // Nothing of this game may count any more.
  state.StopListening();
}

int RulesModel::GetBubbleNumberOnScreen() const {
  const int bottom = GetBottomRowIdx();
  if (bottom < 0) return 0;
  int n = 0;
  for (int r = bottom; r >= std::max(0, bottom - kVisibleRows); --r)
    for (int c = 0; c < grid.Width(r); ++c)
      if (grid.At(r, c)) ++n;
  return n;
}

void RulesModel::PostShootUpdate() {
  // Counts effective shots in a row: after 2, an effective shot gives 3 and any other gives 0.
  comboNum = status.effective ? comboNum + 1 : 0;
  // Lifts the mark from pieces that were hit but stayed, so the next shot can hit a cracked rock
  // again.
  for (PieceId id : markedThisShot)
    if (Piece* p = grid.Find(id)) p->beingDestroyed = false;
  markedThisShot.clear();
  RulesEvent e = Make(RulesEventKind::ShotEnded);
  e.amount = comboNum;
  // Sends the whole status now, while it still describes this shot; FinishPostShootUpdate resets
  // it.
  e.shot = status;
  Emit(e);
  if (comboNum > 0) {
    RulesEvent combo = Make(RulesEventKind::Combo);
    combo.amount = comboNum;
    Emit(combo);
  }
  ShotBonusPoint();
  // Must be set before the wait begins, since PostShootUpdateWait returns at once without it.
  postShootPending = true;
  PostShootUpdateWait();
}

// Asks again every frame while the host locks input. The wait holds no work, so it does not keep
// the round open, and the first test ends it if OnNewRound has finished the update in the
// meantime.
void RulesModel::PostShootUpdateWait() {
  if (!postShootPending) return;
  if (host && host->InputLocked()) {
    rulesTimeline.NextFrame([this] { PostShootUpdateWait(); });
    return;
  }
  FinishPostShootUpdate();
}

void RulesModel::FinishPostShootUpdate() {
  // Lowered first, so that a wait still queued for the next frame finds nothing to do. ShotCleared
  // goes out before the reset, while the status can still be read.
  postShootPending = false;
  Emit(RulesEventKind::ShotCleared);
  ResetShotStatus();
}

void RulesModel::ResetShotStatus() {
  status = ShotStatus{};
  // Moving the stamp on makes the marks on all pieces out of date at once. It skips 0 because that
  // is what Land gives a new shot.
  ++shotStamp;
  if (shotStamp == 0) shotStamp = 1;
}

// ---------------------------------------------------------------------------------------------
// Score

void RulesModel::OnBubbleExploded(const Piece& piece, bool isFall, bool isUnusedBubble) {
  // Scores one piece, popped or fallen, with the host's bonus on top of the base points.
  // scoreIncrease gathers the same points for the banner.
  if (piece.IsCollectable()) Collect(piece);
  int points = isUnusedBubble ? unusedBubbleScore : defaultBubbleScore;
  if (host) points += host->BubbleBonus(isFall);
  state.Score += points;
  scoreIncrease += points;
  RulesEvent e = Make(RulesEventKind::Scored, &piece);
  e.amount = points;
  e.total = state.Score;
  Emit(e);
}

void RulesModel::ShotBonusPoint() {
  const int bonus = host ? host->ShotBonus(status, comboNum) : 0;
  state.Score += bonus;
  scoreIncrease += bonus;
  RulesEvent e = Make(RulesEventKind::Scored);
  e.amount = bonus;
  e.total = state.Score;
  Emit(e);
  // During a void chain the banner is held back and the points keep adding up in scoreIncrease;
  // ChainVoidsEnd shows the sum later.
  if (!chainingVoids) {
    RulesEvent banner = Make(RulesEventKind::BonusBanner);
    banner.amount = scoreIncrease;
    Emit(banner);
    scoreIncrease = 0;
  }
}

// ---------------------------------------------------------------------------------------------
// Touched blockers, boosters and clouds

bool RulesModel::ResolveTouchedBlockerBubble(const Piece& shot) {
  // Applies the blocker the shot ran into. The result says whether the shot itself was destroyed,
  // which only a spike does; after any other blocker the shot goes on to match as usual.
  const Piece* found = grid.Find(lastTouched);
  if (!found || !found->IsBlocker()) return false;
  // A copy, since the cases below may remove the blocker while its cell and type are still needed.
  const Piece blocker = *found;
  auto pop = [&] { DestroyTiles({blocker.id}); };
  auto bubbles = [&](int delta) {
    RulesEvent e = Make(RulesEventKind::BubblesChanged);
    e.amount = delta;
    Emit(e);
  };
  switch (blocker.blocker) {
    case BlockerBubbleType::SpikeBubble:
      Emit(RulesEventKind::BlockerTouched, &blocker);
      DestroyBubble(shot.id);
      return true;
    case BlockerBubbleType::SkullBubble:
      Emit(RulesEventKind::BlockerTouched, &blocker);
      // The skull is not popped, so it stays and costs three bubbles again the next time it is
      // touched. The land mine below costs the same but goes with the hit.
      bubbles(-3);
      return false;
    case BlockerBubbleType::EnergyResetBubble:
      Emit(RulesEventKind::BlockerTouched, &blocker);
      pf::Log::Info("touch energy reset bubble!");
      Emit(RulesEventKind::SkillReset);
      pop();
      return false;
    case BlockerBubbleType::LandMine:
      Emit(RulesEventKind::BlockerTouched, &blocker);
      bubbles(-3);
      pop();
      return false;
    case BlockerBubbleType::SmokeBomb:
    case BlockerBubbleType::NuclearBomb: {
      const bool smoke = blocker.blocker == BlockerBubbleType::SmokeBomb;
      Emit(RulesEventKind::BlockerTouched, &blocker);
      // The covers land around the bomb's cell, empty by then.
      onRoundEndAction.push_back([this, row = blocker.row, column = blocker.column, smoke] {
        AddCoversInRadius(row, column, 2, smoke ? CoverType::Cloud : CoverType::MinusTwo);
      });
      pop();
      return false;
    }
    default: return false;
  }
}

bool RulesModel::ResolveTouchedBoosterBubbles(const Piece& shot) {
  bool destroyShot = false;
  for (PieceId n : grid.Neighbours(shot.row, shot.column)) {
    const Piece* found = grid.Find(n);
    if (!found || !found->IsBooster()) continue;
    const Piece booster = *found;
    // The treasure shakes and the add-bubble booster gives bubbles each time they are touched.
    if (!BoosterTakesShot(booster.booster)) Emit(RulesEventKind::BoosterTouched, &booster);
    auto tiles = BoosterReach(booster, shot);
    int bubbles = 0;
    switch (booster.booster) {
      case BoosterBubbleType::EnergyFillBubble: Emit(RulesEventKind::SkillFilled); break;
      case BoosterBubbleType::BubbleTreasure: bubbles = 2; break;
      case BoosterBubbleType::AddBubbleBooster: bubbles = 5; break;
      default: break;
    }
    if (bubbles) {
      RulesEvent e = Make(RulesEventKind::BubblesChanged);
      e.amount = bubbles;
      Emit(e);
    }
    // The treasure's reach is empty, but it is handed on all the same: that makes the shot
    // effective for the combo and runs the check at the end of a list.
    DestroyTiles(std::move(tiles), {.transformVoids = false});
    destroyShot = BoosterTakesShot(booster.booster);
  }
  if (destroyShot) DestroyBubble(shot.id);
  return destroyShot;
}

bool RulesModel::BoosterTakesShot(BoosterBubbleType type) {
  // The other two boosters leave the shot on the board, so it can still match colours.
  return type != BoosterBubbleType::BubbleTreasure && type != BoosterBubbleType::AddBubbleBooster;
}

// Lists what a board booster destroys, working from the booster passed in and not from a lookup,
// so it also serves a booster that is already being destroyed. Only the colour bomb looks at the
// shot.
std::vector<PieceId> RulesModel::BoosterReach(const Piece& booster, const Piece& shot) const {
  std::vector<PieceId> out;
  switch (booster.booster) {
    case BoosterBubbleType::Bomb:
      // Its neighbours, then itself.
      out = grid.Neighbours(booster.row, booster.column);
      out.push_back(booster.id);
      break;
    case BoosterBubbleType::HorizontalBomb:
      // Every piece of its row, itself among them.
      out = grid.RowPieces(booster.row);
      break;
    case BoosterBubbleType::ColorBomb:
      // Every colour piece on screen of the shot's colour, then itself.
      if (shot.IsColor())
        for (int r = 0; r < grid.Rows; ++r)
          for (int c = 0; c < grid.Width(r); ++c)
            if (const Piece* p = grid.At(r, c);
                p && p->IsColor() && p->color == shot.color && (!host || host->OnScreen(*p)))
              out.push_back(p->id);
      out.push_back(booster.id);
      break;
    case BoosterBubbleType::EnergyFillBubble: out = {booster.id}; break;
    case BoosterBubbleType::BubbleTreasure:
      // Nothing, not even itself.
      break;
    case BoosterBubbleType::AddBubbleBooster: out = {booster.id}; break;
  }
  return out;
}

// The same for boosters fired as shots. touched matters only to the horizontal bomb, which clears
// nothing if that piece has gone; the repeated ids are sorted out by DestroyTiles.
std::vector<PieceId> RulesModel::BoughtReach(const Piece& booster, PieceId touched) const {
  std::vector<PieceId> out;
  switch (booster.kind) {
    case BubbleKind::BombBooster:
      // Everything within two steps of where it landed (itself first), then itself again.
      out = grid.NeighboursInRadius(booster.row, booster.column, 2);
      out.push_back(booster.id);
      break;
    case BubbleKind::HorizontalBombBooster:
      // Every piece of the touched piece's row.
      if (const Piece* t = grid.Find(touched)) out = grid.RowPieces(t->row);
      break;
    case BubbleKind::RainbowBooster:
      // The whole colour group of every colour neighbour, then itself.
      for (PieceId n : grid.Neighbours(booster.row, booster.column))
        if (const Piece* p = grid.Find(n); p && p->IsColor()) {
          auto group = grid.Matches(*p);
          out.insert(out.end(), group.begin(), group.end());
        }
      out.push_back(booster.id);
      break;
    default: break;
  }
  return out;
}

// Landing beside a cloud is enough to lift it, with or without a match. The caller does this
// before it looks for matches.
void RulesModel::ResolveTouchedClouds(const Piece& shot) {
  for (PieceId n : grid.Neighbours(shot.row, shot.column))
    if (const Piece* p = grid.Find(n); p && p->IsColor() && p->cover == CoverType::Cloud) RemoveCover(n, false);
}

// ---------------------------------------------------------------------------------------------
// Covers

void RulesModel::RemoveCover(PieceId id, bool isForceRemove) {
  // Takes the cover off and charges for it: MinusTwo sends a change of -2 bubbles, while Cloud and
  // Ice cost nothing. A forced removal, as RemoveCovers uses, is free.
  Piece* p = grid.Find(id);
  if (!p || !p->IsColor() || p->cover == CoverType::None) {
    pf::Log::Error("has less than two childs when in remove cover, abort!");
    return;
  }
  RulesEvent e = Make(RulesEventKind::CoverRemoved, p);
  e.cover = p->cover;
  e.flag = isForceRemove;
  const CoverType old = p->cover;
  p->cover = CoverType::None;
  ++status.covers;
  Emit(e);
  int penalty = 0;
  switch (old) {
    case CoverType::MinusOne: penalty = 1; break;
    case CoverType::MinusTwo: penalty = 2; break;
    case CoverType::MinusThree: penalty = 3; break;
    default: break;
  }
  if (penalty && !isForceRemove) {
    RulesEvent change = Make(RulesEventKind::BubblesChanged);
    change.amount = -penalty;
    Emit(change);
  }
}

void RulesModel::AddCovers(const std::vector<PieceId>& pieces, CoverType coverType) {
  for (PieceId id : pieces) {
    Piece* p = grid.Find(id);
    // An existing cover is not replaced, so an id listed twice, or a bubble reached by two bombs,
    // keeps the first one.
    if (!p || !p->IsColor() || p->cover != CoverType::None) continue;
    p->cover = coverType;
    RulesEvent e = Make(RulesEventKind::CoverAdded, p);
    e.cover = coverType;
    Emit(e);
  }
}

// Covers the colour bubbles around a cell, leaving out those already marked for destruction.
void RulesModel::AddCoversInRadius(int row, int column, int radius, CoverType coverType) {
  std::vector<PieceId> targets;
  for (PieceId id : grid.NeighboursInRadius(row, column, radius))
    if (const Piece* p = grid.Find(id); p && p->IsColor() && !p->beingDestroyed) targets.push_back(id);
  AddCovers(targets, coverType);
}

void RulesModel::RemoveCovers(int rows) {
  const int bottom = GetBottomRowIdx();
  if (bottom < 0) {
    pf::Log::Error("No bubbles on board when removing covers");
    return;
  }
  // Works up from the lowest filled row. With bottom at 9 and rows at 3 it clears rows 9, 8 and 7;
  // zero or less counts as one row.
  for (int r = bottom; r >= std::max(0, bottom - std::max(1, rows) + 1); --r)
    for (int c = 0; c < grid.Width(r); ++c)
      if (const Piece* p = grid.At(r, c); p && p->IsColor() && p->cover != CoverType::None) RemoveCover(p->id, true);
  CloseSkill();
}

void RulesModel::RemoveBlockers(const std::vector<PieceId>& blockers, bool forceDestroy) {
  // The list does not spread from the last shot, so it keeps the order it was given. Its pops are
  // queued and held before CloseSkill runs, so SkillClosed waits for them.
  DestroyTiles(blockers, {.transformVoids = false, .forceDestroy = forceDestroy, .simulateExplode = false});
  CloseSkill();
}

void RulesModel::CloseSkill() {
  // Set before the release below, because that may run OnRoundEnd at once, and OnRoundEnd is what
  // reads it.
  skillClosing = true;
  // Nothing left in flight ends the round now; otherwise its last piece of work does.
  HoldWork();
  ReleaseWork();
}

void RulesModel::DestroyLeaf(int column) {
  if (!HasLeaf(column)) return;
  // The leaf is gone before the event goes out, so a column can release it only once.
  leafColumns[static_cast<size_t>(column)] = false;
  RulesEvent e = Make(RulesEventKind::LeafReleased);
  e.column = column;
  Emit(e);
}

// ---------------------------------------------------------------------------------------------
// Stones and voids

void RulesModel::DestroyStones(const Piece& piece) {
  // The neighbours are gathered first and hit afterwards, so that the cells are not read while
  // pieces are being destroyed. Pieces of the current list are left to it, and a rock this shot
  // has already cracked is skipped by its mark.
  PieceId hit[6];
  int count = 0;
  for (auto [r, c] : BoardModel::NeighbourCells(piece.row, piece.column)) {
    const Piece* b = grid.At(r, c);
    if (!b || !b->IsBlocker() || b->beingDestroyed ||
        (b->blocker != BlockerBubbleType::Stone && b->blocker != BlockerBubbleType::RockBubble))
      continue;
    if (currentExplodingBubbles.contains(b->id)) continue;
    if (std::find(hit, hit + count, b->id) == hit + count) hit[count++] = b->id;
  }
  for (int i = 0; i < count; ++i) DestroyBubble(hit[i]);
}

// Replaces each void beside the piece with a new bubble of the piece's colour and returns the new
// ids. The events follow in a second loop, so a listener sees the board with all of them already
// turned.
std::vector<PieceId> RulesModel::TransformVoidBubbles(const Piece& piece) {
  std::vector<PieceId> made;
  if (!piece.IsColor()) return made;
  std::vector<PieceId> voids;
  for (auto [r, c] : BoardModel::NeighbourCells(piece.row, piece.column)) {
    const Piece* n = grid.At(r, c);
    if (n && n->IsBlocker(BlockerBubbleType::VoidBubble) && !currentExplodingBubbles.contains(n->id) &&
        !Holds(voids, n->id))
      voids.push_back(n->id);
  }
  std::vector<std::pair<Piece, PieceId>> turned;
  for (PieceId v : voids) {
    // The void is copied before Put fills its cell with the new piece.
    const Piece old = *grid.Find(v);
    const PieceId fresh = grid.Put(old.row, old.column, Piece::Color(piece.color));
    made.push_back(fresh);
    turned.emplace_back(old, fresh);
  }
  for (auto& [old, fresh] : turned) {
    RulesEvent e = Make(RulesEventKind::VoidTransformed, &old);
    if (const Piece* p = grid.Find(fresh)) e.other = *p;
    Emit(e);
  }
  return made;
}

// First of three queued steps: wait, pop the groups, then close the chain. The round stays open
// throughout, because each step is scheduled from inside the one before it.
void RulesModel::ChainVoidsStart() {
  Schedule(kVoidChainDelay, [this] { ChainVoidsPop(); });
}

void RulesModel::PopVoidChainGroups() {
  std::vector<PieceId> taken;
  // Emptied before anything pops, so bubbles made from voids during this chain are gathered for
  // the next one.
  auto chain = std::move(newBubbles);
  newBubbles.clear();
  for (PieceId id : chain) {
    const Piece* made = grid.Find(id);
    if (!made || !made->IsColor()) continue;
    auto group = grid.Matches(*made);
    std::vector<PieceId> pop;
    // Two new bubbles may belong to one group. If A and B share a group of four, A's turn pops all
    // four and B's turn finds nothing left to pop.
    for (PieceId g : group)
      if (!Holds(taken, g)) pop.push_back(g);
    taken.insert(taken.end(), group.begin(), group.end());
    if (pop.size() >= 3) DestroyTiles(std::move(pop));
  }
}

void RulesModel::ChainVoidsPop() {
  PopVoidChainGroups();
  Schedule(kVoidChainEnd, [this] { ChainVoidsEnd(); });
}

void RulesModel::ChainVoidsEnd() {
  const int before = voidCounter;
  voidCounter = std::max(0, voidCounter - 1);
  // Only the last chain still running closes the state. With two under way, the first to end takes
  // the counter from 2 to 1 and chainingVoids stays set.
  if (before == 1) {
    pf::Log::Info("end void counter");
    chainingVoids = false;
    Emit(RulesEventKind::VoidChainEnded);
    // Shows the points that ShotBonusPoint held back while the chain was running.
    RulesEvent banner = Make(RulesEventKind::BonusBanner);
    banner.amount = scoreIncrease;
    Emit(banner);
    scoreIncrease = 0;
  }
}

// Pops and closes within one call. It sends no banner, so the points gathered stay in
// scoreIncrease for a later one.
void RulesModel::SimulatedChainVoids() {
  PopVoidChainGroups();
  const int before = voidCounter;
  voidCounter = std::max(0, voidCounter - 1);
  if (before == 1) {
    chainingVoids = false;
    Emit(RulesEventKind::VoidChainEnded);
  }
}

// ---------------------------------------------------------------------------------------------
// Timed blockers

void RulesModel::CountRound(Piece& timed, bool reset) {
  // A blocker that was due restarts at 1, not 0, so the round that resets it already counts. One
  // at 2 that is not due simply moves to 3.
  if (reset) timed.roundCount = 0;
  timed.roundCount += 1;
  Emit(RulesEventKind::TimerCounted, &timed);
}

// Gives the timed blockers in the visible rows their first count when a level is set; those
// further up do not count until they come into view.
void RulesModel::PostInitializedTimedBlockerBubbles() {
  for (PieceId id : GetVisibleBubbles())
    if (Piece* p = grid.Find(id); p && p->IsTimed()) CountRound(*p, false);
}

void RulesModel::TimedBombPass(const std::vector<PieceId>& timed) {
  for (PieceId id : timed) {
    const Piece* bomb = grid.Find(id);
    if (!bomb || !bomb->IsDue()) continue;
    CoverType cover;
    switch (bomb->blocker) {
      case BlockerBubbleType::SmokeTimedBomb: cover = CoverType::Cloud; break;
      case BlockerBubbleType::MinusSignTimedBomb: cover = CoverType::MinusOne; break;
      case BlockerBubbleType::IceTimedBomb: cover = CoverType::Ice; break;
      // Factories are left for FactoryPass.
      default: continue;
    }
    Emit(RulesEventKind::TimedBombWentOff, bomb);
    // The covers need the bomb's row and column, so it is destroyed after them.
    AddCoversInRadius(bomb->row, bomb->column, 2, cover);
    DestroyBubble(id);
  }
}

// Collects the neighbours of sticky pieces as a set, for quick lookup when FactoryPass picks its
// targets.
std::set<PieceId> RulesModel::GetBubblesNearSticky(const std::vector<PieceId>& pieces) const {
  std::set<PieceId> near;
  for (PieceId id : pieces)
    if (const Piece* p = grid.Find(id); p && p->IsSticky())
      for (PieceId n : grid.Neighbours(p->row, p->column)) near.insert(n);
  return near;
}

// Lets every due factory choose targets and send products, which land together after kFlyPeriod.
// With or without flights, finish runs once at the end, because bombs in the pass before may also
// have cut pieces loose.
void RulesModel::FactoryPass(const std::vector<PieceId>& timed) {
  auto finish = [this] {
    pf::Log::Warning("All factory productions are completed");
    RemoveFloatingBubbles();
    Emit(RulesEventKind::Scroll);
  };
  // The three timed bombs are ruled out by type, so that one of them alone does not start a
  // production pass.
  const bool anyDue = std::any_of(timed.begin(), timed.end(), [this](PieceId id) {
    const Piece* t = grid.Find(id);
    return t && t->IsDue() && t->blocker != BlockerBubbleType::IceTimedBomb &&
           t->blocker != BlockerBubbleType::MinusSignTimedBomb && t->blocker != BlockerBubbleType::SmokeTimedBomb;
  });
  if (!anyDue) {
    finish();
    return;
  }
  const std::vector<PieceId> pieces = GetVisibleBubbles();
  std::vector<PieceId> candidates;
  for (PieceId id : pieces)
    if (const Piece* p = grid.Find(id); p && p->IsColor() && p->cover == CoverType::None) candidates.push_back(id);
  const std::set<PieceId> near = GetBubblesNearSticky(pieces);
  std::vector<PieceId> notNearSticky;
  for (PieceId id : candidates)
    if (!near.count(id)) notNearSticky.push_back(id);
  // Takes chosen bubbles out of both pools, so two factories do not aim at the same one.
  auto update = [&](const std::vector<PieceId>& targets) {
    std::erase_if(candidates, [&](PieceId id) { return Holds(targets, id); });
    std::erase_if(notNearSticky, [&](PieceId id) { return Holds(targets, id); });
  };

  struct Flight {
    int number;
    PieceId target;
    std::optional<CoverType> cover;
    Piece product;
  };
  std::vector<Flight> pass;
  // All flights of the pass land together; the pass's last step waits for them.
  HoldWork();
  for (PieceId id : timed) {
    const Piece* factory = grid.Find(id);
    if (!factory || !factory->IsDue()) continue;
    // What a factory makes: either a cover or a blocker is set, not both. avoidSticky asks for
    // targets away from sticky pieces.
    struct Product {
      int count;
      std::optional<CoverType> cover;
      std::optional<BlockerBubbleType> blocker;
      bool avoidSticky;
    };
    std::optional<Product> product;
    switch (factory->blocker) {
      case BlockerBubbleType::SmokeFactory: product = Product{3, CoverType::Cloud, {}, false}; break;
      case BlockerBubbleType::IceFactory: product = Product{2, CoverType::Ice, {}, false}; break;
      case BlockerBubbleType::MinusSignFactory: product = Product{1, CoverType::MinusThree, {}, false}; break;
      case BlockerBubbleType::StoneFactory: product = Product{1, {}, BlockerBubbleType::Stone, false}; break;
      case BlockerBubbleType::RockFactory: product = Product{1, {}, BlockerBubbleType::RockBubble, true}; break;
      case BlockerBubbleType::IronFactory: product = Product{1, {}, BlockerBubbleType::IronBubble, true}; break;
      case BlockerBubbleType::SkullFactory: product = Product{1, {}, BlockerBubbleType::SkullBubble, true}; break;
      case BlockerBubbleType::SpikeFactory: product = Product{1, {}, BlockerBubbleType::SpikeBubble, true}; break;
      default: break;
    }
    if (!product) continue;
    std::vector<PieceId> targets;
    if (product->cover) {
      targets = SelectSampling(candidates, product->count);
    } else {
      // The wish is dropped if too few such bubbles are left: a rock factory needs one, and if
      // each candidate lies beside a sticky piece, it picks from all of them.
      const auto& from =
          product->avoidSticky && static_cast<int>(notNearSticky.size()) >= product->count ? notNearSticky : candidates;
      targets = SelectSampling(from, product->count);
    }
    update(targets);
    for (PieceId target : targets) {
      // The running number lets a listener pair this launch with the landing that carries the same
      // one.
      Flight flight{++flights, target, product->cover, {}};
      RulesEvent e = Make(RulesEventKind::FactoryFlight, factory);
      if (const Piece* t = grid.Find(target)) e.other = *t;
      e.flight = flight.number;
      if (product->cover) {
        e.cover = *product->cover;
      } else {
        flight.product = Piece::Blocker(*product->blocker);
        flight.product.id = grid.NewId();
        e.blocker = *product->blocker;
      }
      pass.push_back(flight);
      Emit(e);
    }
  }
  const bool anyFlight = !pass.empty();
  if (anyFlight) {
    Schedule(kFlyPeriod, [this, pass = std::move(pass)] {
      // The board may have changed during the flight, so each target is looked up again. A landing
      // is reported in any case, and flag tells whether the product took hold.
      for (const Flight& flight : pass) {
        const Piece* target = grid.Find(flight.target);
        RulesEvent e = Make(RulesEventKind::FlightLanded);
        e.flight = flight.number;
        if (target) e.other = *target;
        if (flight.cover) {
          // Its bubble left the board, or got a cover meanwhile: the cover goes back.
          if (target && target->IsColor() && target->cover == CoverType::None) {
            grid.Find(flight.target)->cover = *flight.cover;
            e.piece = *grid.Find(flight.target);
            e.cover = *flight.cover;
            e.flag = true;
          }
          Emit(e);
          continue;
        }
        if (target) {
          e.piece = flight.product;
          // A blocker takes over its target's cell even if the bubble got a cover on the way; if
          // the target has gone, the blocker is not placed.
          const PieceId made = grid.Put(target->row, target->column, flight.product);
          if (const Piece* p = grid.Find(made)) e.piece = *p;
          e.flag = made != 0;
        }
        Emit(e);
      }
    });
    // After the landings (scheduled earlier for the same moment).
    Schedule(kFlyPeriod, finish);
  } else {
    finish();
  }
  ReleaseWork();
}

void RulesModel::UpdateTimerPass(const std::vector<PieceId>& timed) {
  for (PieceId id : timed)
    if (Piece* t = grid.Find(id)) CountRound(*t, t->IsDue());
}

// Swaps one piece for another without scoring, collecting or touching neighbours. It returns the
// new id, or 0 if the target has gone.
PieceId RulesModel::Replace(PieceId target, Piece piece) {
  const Piece* old = grid.Find(target);
  if (!old) return 0;
  const Piece before = *old;
  // Cleared so that the new piece does not carry an old id into the grid.
  piece.id = 0;
  const PieceId made = grid.Put(before.row, before.column, piece);
  RulesEvent e = Make(RulesEventKind::Replaced, &before);
  if (const Piece* p = grid.Find(made)) e.other = *p;
  Emit(e);
  return made;
}

// ---------------------------------------------------------------------------------------------
// Board reading and skill selections

std::vector<PieceId> RulesModel::GetVisibleBubbles() const {
  // Lists the lowest kVisibleRows rows, counted up from the lowest filled one, from the bottom row
  // upwards and by column within a row. An empty board gives an empty list.
  std::vector<PieceId> out;
  const int bottom = GetBottomRowIdx();
  if (bottom < 0) return out;
  for (int r = bottom; r >= std::max(0, bottom - (kVisibleRows - 1)); --r)
    for (int c = 0; c < grid.Width(r); ++c)
      if (const Piece* p = grid.At(r, c)) out.push_back(p->id);
  return out;
}

// Takes n columns to either side, cut off at the edges: column 4 with n of 2 gives columns 2 to 6.
std::vector<PieceId> RulesModel::RowElimination(int column, int row, int n) const {
  std::vector<PieceId> out;
  if (row < 0 || row >= grid.Rows) return out;
  for (int c = std::max(0, column - n); c <= std::min(grid.Width(row) - 1, column + n); ++c)
    if (const Piece* p = grid.At(row, c)) out.push_back(p->id);
  return out;
}

// Rows are offset by half a bubble, so in a row of the other parity the column runs between two
// cells and both are taken. From row 4, column 3, row 5 gives columns 3 and 2, and row 6 only
// column 3; from an odd row the second cell is column 4.
std::vector<PieceId> RulesModel::ColumnElimination(int column, int row, int n) const {
  std::vector<PieceId> out;
  for (int i = std::max(0, row - n); i <= std::min(grid.Rows - 1, row + n); ++i) {
    if (const Piece* p = grid.At(i, column)) out.push_back(p->id);
    if ((row + i) % 2 != 0) {
      const int other = row % 2 != 0 ? column + 1 : column - 1;
      if (const Piece* p = grid.At(i, other)) out.push_back(p->id);
    }
  }
  return out;
}

// Takes the touched piece's colour from the lowest n rows. If the touched piece is gone or has no
// colour, only the shot itself is listed.
std::vector<PieceId> RulesModel::ColorElimination(PieceId special, PieceId touched, int n) const {
  std::vector<PieceId> out;
  const int bottom = GetBottomRowIdx();
  if (const Piece* color = grid.Find(touched); color && color->IsColor() && bottom >= 0) {
    bool onlyShot = true;
    for (int c = 0; c < grid.Width(bottom); ++c)
      if (const Piece* p = grid.At(bottom, c); p && p->id != special) onlyShot = false;
    // A bottom row holding nothing but the shot would waste one of the n rows. With bottom at 8
    // and n of 3, rows 8 to 6 are searched, or 7 to 5 when the shot is alone in row 8.
    const int start = onlyShot ? bottom - 1 : bottom;
    for (int r = start; r >= std::max(0, start - n + 1); --r)
      for (int c = 0; c < grid.Width(r); ++c)
        if (const Piece* p = grid.At(r, c); p && p->IsColor() && p->color == color->color) out.push_back(p->id);
  }
  out.push_back(special);
  return out;
}

// Takes the whole colour group of each colour bubble within n steps. Neighbours in one group add
// it more than once, which DestroyTiles evens out.
std::vector<PieceId> RulesModel::RainbowElimination(PieceId shot, int n) const {
  std::vector<PieceId> out;
  if (const Piece* s = grid.Find(shot))
    for (PieceId id : grid.NeighboursInRadius(s->row, s->column, n))
      if (const Piece* p = grid.Find(id); p && p->IsColor()) {
        auto group = grid.Matches(*p);
        out.insert(out.end(), group.begin(), group.end());
      }
  out.push_back(shot);
  return out;
}

}  // namespace PellmoraKit
