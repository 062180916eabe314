/*
 * Simulates one play of a level by greedy search. Play seeds the random source, shuffles the
 * colours, resolves the goals that depend on them, builds the board and hands it to a RulesModel
 * whose host and listener share one bubble count. Each turn then draws a colour, scores the
 * reachable cells against the goals still open, lands the shot in the best one and runs the
 * timeline dry before the next turn reads the board. The scoring only reads the board and predicts
 * pops and falls itself; the model alone changes it.
 */
#include "game/rules/headless_player.h"

#include <algorithm>
#include <set>
#include <vector>

#include "game/board/pieces.h"
#include "game/rules/rules_model.h"
#include "platform/core/random.h"

namespace PellmoraKit {

namespace {

// Nothing left to shoot ends the level.
struct Hand : RulesHost {
  // Play takes one off per shot and its listener adds each BubblesChanged amount, which may be
  // negative, so the count can drop below zero; hence the test for <= 0.
  int left = 0;
  bool OutOfBubbles() const override { return left <= 0; }
};

// What the level's unfinished goals ask for.
struct Wants {
  std::set<ColorBubbleType> colors;
  bool fish = false;
  bool leaves = false;
};

// Collected afresh for each shot, so a goal met by the last shot stops attracting the next. A
// random goal is read through ConcreteType, so Play must have resolved it first.
Wants OpenGoals(const LevelInfo& info, const GameState& state) {
  Wants wants;
  for (const auto& goal : info.Goals) {
    if (goal->IsComplete(state)) continue;
    if (auto* g = dynamic_cast<CollectBubblesGoal*>(goal.get())) wants.colors.insert(g->Type);
    if (auto* g = dynamic_cast<CollectRandomBubblesGoal*>(goal.get())) wants.colors.insert(g->ConcreteType);
    if (dynamic_cast<CollectCollectablesGoal*>(goal.get())) wants.fish = true;
    if (dynamic_cast<CollectLeavesGoal*>(goal.get())) wants.leaves = true;
  }
  return wants;
}

// A neighbour the shot should not be seen to touch: it swallows the shot or costs bubbles.
bool IsHarmfulToTouch(const Piece& p) {
  return p.IsBlocker(BlockerBubbleType::SpikeBubble) || p.IsBlocker(BlockerBubbleType::SkullBubble) ||
         p.IsBlocker(BlockerBubbleType::LandMine);
}

// Holds a reference to the board and keeps no state of its own, so its answers follow the board as
// it stands at each call. The board must outlive it.
class Picker {
 public:
  explicit Picker(const BoardModel& b) : board(b) {}

  // The free cells a shot can reach (a shot may rest one row below the board).
  std::vector<Cell> Reachable() const {
    // Row index Rows is the extra row under the board, so the grid of marks needs Rows + 1 rows.
    // The flood starts there and spreads upwards through free cells; an enclosed pocket is never
    // entered.
    const int bottom = board.Rows;
    std::vector<std::vector<char>> seen(static_cast<size_t>(bottom + 1), std::vector<char>(board.Columns + 1, 0));
    std::vector<Cell> stack, free;
    for (int c = 0; c < board.Width(bottom); ++c) stack.push_back({bottom, c});
    while (!stack.empty()) {
      const Cell cell = stack.back();
      stack.pop_back();
      // Neighbours are pushed unchecked, so this test must come before the cell is used as an
      // index into seen.
      if (cell.row < 0 || cell.row > bottom || !board.IsValidTile(cell.row, cell.column)) continue;
      char& mark = seen[static_cast<size_t>(cell.row)][static_cast<size_t>(cell.column)];
      if (mark || board.At(cell.row, cell.column)) continue;
      mark = 1;
      free.push_back(cell);
      for (auto [r, c] : BoardModel::NeighbourCells(cell.row, cell.column)) stack.push_back({r, c});
    }
    std::vector<Cell> out;
    for (const Cell& cell : free) {
      bool resting = cell.row == 0;
      for (auto [r, c] : BoardModel::NeighbourCells(cell.row, cell.column)) resting = resting || board.At(r, c);
      if (resting) out.push_back(cell);
    }
    // Play replaces its best cell only for a strictly greater worth, so this order settles ties:
    // the highest row wins, then the leftmost column. It also keeps a seeded play repeatable.
    std::sort(out.begin(), out.end(),
              [](const Cell& a, const Cell& b) { return a.row != b.row ? a.row < b.row : a.column < b.column; });
    return out;
  }

  // The worth of a shot of this colour resting in the cell.
  double Worth(Cell at, ColorBubbleType color, const Wants& wants) const {
    std::vector<const Piece*> touching;
    for (auto [r, c] : BoardModel::NeighbourCells(at.row, at.column))
      if (const Piece* p = board.At(r, c)) touching.push_back(p);
    // A cell with harmful neighbours alone ranks below the others but stays selectable. One
    // harmless neighbour is enough to escape the penalty, because Play then reports that one as
    // touched.
    if (!touching.empty() &&
        std::all_of(touching.begin(), touching.end(), [](const Piece* p) { return IsHarmfulToTouch(*p); }))
      return -100;

    // The group the shot would join.
    std::set<PieceId> group;
    for (const Piece* p : touching)
      if (p->IsColor() && p->color == color && !group.count(p->id))
        for (PieceId member : board.Matches(*p)) group.insert(member);
    double worth = 0;
    if (std::any_of(touching.begin(), touching.end(), [](const Piece* p) { return p->IsBooster(); })) worth += 4;
    // The shot itself counts towards the three needed. Beside one matching bubble in row 4 the
    // worth is 0.5 - 0.05 * 4 = 0.3; with no match there it is -0.2.
    if (group.size() + 1 < 3) {
      // No pop: keep the board short, and prefer to start a pair.
      return worth + (group.empty() ? 0.0 : 0.5) - 0.05 * at.row;
    }

    // What pops, and what no longer hangs once it has gone.
    std::set<PieceId> removed;
    // An iced bubble counts towards the group's size but is not removed, so it can still hold up
    // others in Dropped.
    for (PieceId id : group)
      if (board.Find(id)->cover != CoverType::Ice) removed.insert(id);
    // Goal bonuses add to a base of 1 for a pop or 1.5 for a fall. Completing a trio with two
    // bubbles of a wanted colour gives 2 * 6 + 1 = 13, and one plain piece falling with them makes
    // it 14.5.
    auto value = [&](const Piece& p, bool fell) {
      double v = fell ? 1.5 : 1.0;
      if (p.IsColor() && wants.colors.count(p.color)) v += 5;
      if (wants.fish && p.IsCollectable()) v += 25;
      if (wants.leaves && p.row == 0) v += 8;
      return v;
    };
    for (PieceId id : removed) worth += value(*board.Find(id), false);
    worth += 1;  // the shot itself
    for (const Piece* p : Dropped(removed)) worth += value(*p, true);
    return worth;
  }

  // The pieces that would fall once the removed ones are gone: those no longer joined to the
  // ceiling, but for an island that a sticky bubble holds.
  std::vector<const Piece*> Dropped(const std::set<PieceId>& removed) const {
    const int rows = board.Rows;
    // Marks: 0 is not visited, 1 is joined to the ceiling, 2 is already taken into a loose island.
    std::vector<std::vector<char>> hung(static_cast<size_t>(rows), std::vector<char>(board.Columns + 1, 0));
    auto present = [&](int r, int c) -> const Piece* {
      const Piece* p = board.At(r, c);
      return p && !removed.count(p->id) ? p : nullptr;
    };
    std::vector<Cell> stack;
    for (int c = 0; c < board.Width(0); ++c)
      if (present(0, c)) stack.push_back({0, c});
    while (!stack.empty()) {
      const Cell cell = stack.back();
      stack.pop_back();
      char& mark = hung[static_cast<size_t>(cell.row)][static_cast<size_t>(cell.column)];
      if (mark) continue;
      mark = 1;
      for (auto [r, c] : BoardModel::NeighbourCells(cell.row, cell.column))
        if (r >= 0 && r < rows && present(r, c) && !hung[static_cast<size_t>(r)][static_cast<size_t>(c)])
          stack.push_back({r, c});
    }
    // The loose pieces, island by island.
    std::vector<const Piece*> out;
    for (int r0 = 0; r0 < rows; ++r0)
      for (int c0 = 0; c0 < board.Width(r0); ++c0) {
        if (!present(r0, c0) || hung[static_cast<size_t>(r0)][static_cast<size_t>(c0)]) continue;
        std::vector<const Piece*> island;
        stack.push_back({r0, c0});
        // Marked when pushed, not when popped as in the ceiling pass. This loop has no check after
        // the pop, so a piece pushed twice would be listed, and scored, twice.
        hung[static_cast<size_t>(r0)][static_cast<size_t>(c0)] = 2;
        while (!stack.empty()) {
          const Cell cell = stack.back();
          stack.pop_back();
          island.push_back(present(cell.row, cell.column));
          for (auto [r, c] : BoardModel::NeighbourCells(cell.row, cell.column))
            if (r >= 0 && r < rows && present(r, c) && !hung[static_cast<size_t>(r)][static_cast<size_t>(c)]) {
              hung[static_cast<size_t>(r)][static_cast<size_t>(c)] = 2;
              stack.push_back({r, c});
            }
        }
        const bool sticky = std::any_of(island.begin(), island.end(), [](const Piece* p) { return p->IsSticky(); });
        const bool allBlockers =
            std::all_of(island.begin(), island.end(), [](const Piece* p) { return p->IsBlocker(); });
        // An island stays up only with at least two pieces, one of them sticky and not all of them
        // blockers. A lone sticky bubble therefore falls.
        if (!(island.size() >= 2 && sticky && !allBlockers)) out.insert(out.end(), island.begin(), island.end());
      }
    return out;
  }

 private:
  const BoardModel& board;
};

}  // namespace

HeadlessPlayResult HeadlessPlayer::Play(const std::shared_ptr<LevelInfo>& level, uint64_t seed) const {
  HeadlessPlayResult result;
  // Without a level the default result comes back: neither won nor lost, with no shots.
  if (!level) return result;
  pf::Random::Seed(seed);
  // The play's colour order, shuffled as the start popup shuffles it.
  std::vector<ColorBubbleType> order = level->AvailableColors;
  // Shuffles from the back, with Range's upper bound taken as exclusive: for n = 3, k is 0 to 2
  // and trades places with index 2, then n = 2 settles index 1. The seed must be set before this,
  // as the order uses up draws.
  for (size_t n = order.size(); n > 1;) {
    const size_t k = static_cast<size_t>(pf::Random::Range(0, static_cast<int>(n)));
    --n;
    std::swap(order[k], order[n]);
  }
  // This changes the goals of the shared level, and must come before OpenGoals reads their
  // colours.
  for (const auto& goal : level->Goals)
    if (auto* random = dynamic_cast<CollectRandomBubblesGoal*>(goal.get())) random->ResolveConcreteType(order);

  BoardModel board = BoardOfLevel(*level, order);
  // One entry per top-row column, true where a piece hangs at the start. It stays empty when the
  // level has no leaf goal.
  std::vector<bool> leaves;
  const bool hasLeaves = std::any_of(level->Goals.begin(), level->Goals.end(), [](const GoalPtr& goal) {
    return dynamic_cast<CollectLeavesGoal*>(goal.get()) != nullptr;
  });
  if (hasLeaves)
    for (int c = 0; c < board.Width(0); ++c) leaves.push_back(board.At(0, c) != nullptr);

  // Declared before the model, so it is destroyed after it: the model keeps a pointer to it and a
  // listener that refers to it.
  Hand hand;
  hand.left = level->NumBubbles;
  RulesModel model;
  model.host = &hand;
  model.defaultBubbleScore = defaultBubbleScore;
  model.unusedBubbleScore = unusedBubbleScore;
  model.listener = [&hand](const RulesEvent& e) {
    if (e.kind == RulesEventKind::BubblesChanged) hand.left += e.amount;
  };
  model.SetLevel(std::move(board), level, std::move(leaves));
  model.StartGame();

  size_t sequence = 0;
  while (model.GameStarted() && !model.GameWon() && !model.GameLost() && hand.left > 0 &&
         result.shots < shotLimit) {
    const BoardModel& grid = model.board();
    // The colours on the board in reading order: what the launcher hands out.
    std::vector<ColorBubbleType> colors = grid.ColorsInReadingOrder();
    if (colors.empty()) colors = order;
    if (colors.empty()) break;
    int index = -1;
    // An entry is used up even if its index doesn't fit. With two colours left, an entry of 3 is
    // skipped and the colour is drawn at random instead.
    if (sequence < level->randomBubbleSequence.size()) index = level->randomBubbleSequence[sequence++];
    if (index < 0 || index >= static_cast<int>(colors.size()))
      index = pf::Random::Range(0, static_cast<int>(colors.size()));
    const ColorBubbleType color = colors[static_cast<size_t>(index)];

    const Picker picker(grid);
    const std::vector<Cell> cells = picker.Reachable();
    if (cells.empty()) break;
    const Wants wants = OpenGoals(*level, model.gameState());
    Cell best = cells.front();
    // Lower than the -100 of a harmful cell, so such a cell is still taken when nothing better is
    // open.
    double bestWorth = -1e9;
    for (const Cell& cell : cells)
      if (double w = picker.Worth(cell, color, wants); w > bestWorth) {
        bestWorth = w;
        best = cell;
      }
    // The piece it is seen to touch: a harmless one when it can.
    const Piece* touched = nullptr;
    // The first neighbour found is kept unless it is harmful and a later one isn't. With no
    // neighbour at all, the shot lands with id 0 and the ceiling flag set.
    for (auto [r, c] : BoardModel::NeighbourCells(best.row, best.column))
      if (const Piece* p = grid.At(r, c); p && (!touched || (IsHarmfulToTouch(*touched) && !IsHarmfulToTouch(*p))))
        touched = p;

    model.OnNewRound();
    // Spent before the shot lands, so that OutOfBubbles already counts it when the rules resolve
    // the last shot.
    --hand.left;
    ++result.shots;
    Piece shot = Piece::Color(color);
    shot.id = model.board().NewId();
    model.Land({shot, best.row, best.column, touched ? touched->id : 0, touched == nullptr});
    // Plays out everything the landing scheduled, so the loop's tests and the next choice see a
    // settled board.
    model.timeline().RunAll();
  }
  // Both stay false when play stopped undecided, for example at shotLimit or with no reachable
  // cell.
  result.won = model.GameWon();
  result.lost = model.GameLost();
  result.bubblesLeft = std::max(hand.left, 0);
  result.score = model.gameState().Score;
  result.board = BoardToText(model.board());
  return result;
}

}  // namespace PellmoraKit
