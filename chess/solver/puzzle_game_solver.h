#pragma once
// Breadth-first and depth-first search for a sequence of moves from a start state to a won one,
// through the puzzle's own rules. Each known state is kept once with the state and move it was
// first reached by; lost states are kept but not expanded. A start that is already won answers
// at once with no moves; a search whose map of known states fills up to the cap stops and says so.
#include <cstddef>
#include <vector>

#include "chess/solver/puzzle_game.h"

namespace Orvik::Puzzle {

enum class SolveOutcome {
  Solved,           // moves leads to a won state (none when the start is won)
  NoSolution,       // every reachable state was searched
  StateCapReached,  // the search gave up with stateCap states known
};

const char* SolveOutcomeName(SolveOutcome outcome);

struct SolveResult {
  SolveOutcome outcome = SolveOutcome::NoSolution;
  // From the first move to the last.
  std::vector<MovePtr> moves;
  bool solved() const { return outcome == SolveOutcome::Solved; }
};

class PuzzleGameSolver {
 public:
  static constexpr std::size_t kDefaultStateCap = 100000;
  // The most states the map of known states may hold, the start included; a puzzle with
  // unbounded positions ends here.
  std::size_t stateCap = kDefaultStateCap;

  // Successors are tested for a win as they are made; the first won one answers. The breadth-
  // first answer is a shortest one, in move order of first discovery.
  SolveResult BFSSolve(IPuzzleGameManager& puzzleGameManager, const GameStatePtr& state);
  // The same with a stack: the successor of the last move is taken first. Leaves stateNum alone.
  SolveResult DFSSolve(IPuzzleGameManager& puzzleGameManager, const GameStatePtr& state);
  // The states the last breadth-first search took from its queue.
  int GetStateNum() const { return stateNum; }

 private:
  SolveResult Search(IPuzzleGameManager& game, const GameStatePtr& start, bool breadthFirst);
  int stateNum = 0;
};

}  // namespace Orvik::Puzzle
