// The solver on the bubble puzzle: real states made by the rules model, moves that fire the shots
// in hand into the cells they can reach.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chess/solver/bubble_puzzle.h"
#include "chess/solver/puzzle_game_solver.h"
#include "game/board/board_model.h"
#include "platform/core/log.h"

namespace {

using namespace Orvik::Puzzle;
using PellmoraKit::ColorBubbleType;
constexpr ColorBubbleType R = ColorBubbleType::Red, B = ColorBubbleType::Blue, G = ColorBubbleType::Green;

std::string Texts(const std::vector<MovePtr>& moves) {
  std::string out;
  for (const MovePtr& move : moves) out += (out.empty() ? "" : " ") + move->ToString();
  return out;
}

// Plays the moves from the start; the state they end in.
GameStatePtr Replay(BubblePuzzle& puzzle, GameStatePtr state, const std::vector<MovePtr>& moves) {
  // A refused move gives a null state. The check before the next move keeps it from being
  // dereferenced, and if the last move is refused the null is returned as it is.
  for (const MovePtr& move : moves) {
    if (!state) return nullptr;
    state = puzzle.StateTransition(*state, *move);
  }
  return state;
}

TEST(BubblePuzzle, MovesFireTheNextShotIntoReachableCellsAndTheRulesPlayThemOut) {
  pf::Log::SetQuiet(true);
  BubblePuzzle puzzle;
  std::string error;
  auto start = puzzle.Start("Red Red Blue\n . .", {R, B}, &error);
  ASSERT_TRUE(start) << error;
  // Row 1 is free: both its cells, resting against the piece above-left.
  EXPECT_EQ(Texts(puzzle.GetAllPossibleMoves(*start)), "(0, 1)->(0, 0) (1, 1)->(1, 0)");
  // An instruction names the piece the shot rests against, then the cell it fills. The red shot at
  // (0, 0) touches both reds above it, the three of them pop, and just the blue piece and the blue
  // shot remain.
  const MoveInstruction underReds({0, 1}, {0, 0});
  auto after = std::dynamic_pointer_cast<const BubblePuzzleState>(puzzle.StateTransition(*start, underReds));
  ASSERT_TRUE(after);
  EXPECT_EQ(PellmoraKit::BoardToText(after->board()), ". . Blue\n. .");
  EXPECT_EQ(after->hand(), std::vector<ColorBubbleType>{B});
  // A cell the shot cannot rest in is no move.
  EXPECT_EQ(puzzle.StateTransition(*start, MoveInstruction({2, 0}, {1, 0})), nullptr);
  // The same board and hand, however reached, is the same state.
  auto again = puzzle.StateTransition(*puzzle.Start("Red Red Blue\n . .", {R, B}), underReds);
  // The two states come from separate starts, so they can be equal just by content. Their hashes
  // must agree as well, or a lookup by hash would miss a state already seen.
  EXPECT_TRUE(again->Equals(*after));
  EXPECT_EQ(again->Hash(), after->Hash());
  // One piece is left with one shot still in hand, so the game is neither won nor lost.
  EXPECT_FALSE(puzzle.IsWin(*after));
  EXPECT_FALSE(puzzle.IsLose(*after));
}

// One row of the solver table: a position, the search to run on it and the answer expected. The
// name becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores.
struct SolverCase {
  const char* name;
  const char* board;
  std::vector<ColorBubbleType> hand;
  bool breadthFirst;
  size_t stateCap;
  SolveOutcome outcome;
  int moves;      // -1: any number that wins
  int stateNum;   // breadth first only; -1: not checked
};

class SolverTable : public testing::TestWithParam<SolverCase> {};

TEST_P(SolverTable, AnswersAsExpected) {
  pf::Log::SetQuiet(true);
  const SolverCase& c = GetParam();
  BubblePuzzle puzzle;
  std::string error;
  GameStatePtr start = puzzle.Start(c.board, c.hand, &error);
  ASSERT_TRUE(start) << error;
  PuzzleGameSolver solver;
  solver.stateCap = c.stateCap;
  SolveResult result = c.breadthFirst ? solver.BFSSolve(puzzle, start) : solver.DFSSolve(puzzle, start);
  // Compares the names of the outcomes, so that a failure prints words instead of numbers.
  EXPECT_EQ(SolveOutcomeName(result.outcome), std::string(SolveOutcomeName(c.outcome))) << Texts(result.moves);
  if (c.moves >= 0) {
    EXPECT_EQ(static_cast<int>(result.moves.size()), c.moves) << Texts(result.moves);
  }
  if (c.stateNum >= 0) {
    EXPECT_EQ(solver.GetStateNum(), c.stateNum);
  }
  // A solution is checked by playing it through the puzzle's own rules, independently of what the
  // solver says about it. An unsolved search must not hand back a partial path.
  if (result.solved()) {
    GameStatePtr end = Replay(puzzle, start, result.moves);
    ASSERT_TRUE(end);
    EXPECT_TRUE(puzzle.IsWin(*end)) << Texts(result.moves);
  } else {
    EXPECT_TRUE(result.moves.empty());
  }
}

// Despite its name this is the solver's default cap, so a search can still stop at it.
const size_t kNoCap = PuzzleGameSolver::kDefaultStateCap;

// ShortestBreadthFirst expects two moves although four shots are in hand. Depth first may find a
// longer path on the same board, so its length is left open. In NoSolution the two greens cannot
// make a group of three, and the search runs out of shots. The cap rows add a third green and
// allow four states, which ends the search before it can decide.
INSTANTIATE_TEST_SUITE_P(
    BubbleBoards, SolverTable,
    testing::Values(
        SolverCase{"OneMoveWin", "Red Red", {R}, true, kNoCap, SolveOutcome::Solved, 1, 1},
        SolverCase{"AlreadyWon", ". .", {R}, true, kNoCap, SolveOutcome::Solved, 0, 0},
        SolverCase{"AlreadyWonDepthFirst", ". .", {R}, false, kNoCap, SolveOutcome::Solved, 0, -1},
        SolverCase{"ShortestBreadthFirst", "Red Red Blue Blue\n . . .", {B, R, B, R}, true, kNoCap,
                   SolveOutcome::Solved, 2, -1},
        SolverCase{"DepthFirstFindsAPath", "Red Red Blue Blue\n . . .", {B, R, B, R}, false, kNoCap,
                   SolveOutcome::Solved, -1, -1},
        SolverCase{"NoSolution", "Red Red Blue", {G, G}, true, kNoCap, SolveOutcome::NoSolution, 0, -1},
        SolverCase{"CapBreadthFirst", "Red Red Blue", {G, G, G}, true, 4, SolveOutcome::StateCapReached, 0, -1},
        SolverCase{"CapDepthFirst", "Red Red Blue", {G, G, G}, false, 4, SolveOutcome::StateCapReached, 0, -1}),
    [](const testing::TestParamInfo<SolverCase>& info) { return std::string(info.param.name); });

}  // namespace
