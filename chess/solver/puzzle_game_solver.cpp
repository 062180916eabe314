/*
 * Searches the states reachable through a game's moves for a won one and returns the moves leading
 * there. Both solves share one loop over a deque of states still to expand: taking from the front
 * gives breadth first, taking from the back gives depth first. The map of known states stops
 * repeats and also serves as the trail from which the path is read backwards.
 */
#include "chess/solver/puzzle_game_solver.h"

#include <algorithm>
#include <deque>
#include <string>
#include <unordered_map>

#include "platform/core/log.h"

namespace Orvik::Puzzle {

namespace {

struct StateHash {
  std::size_t operator()(const GameStatePtr& state) const { return state->Hash(); }
};
// Compares positions by content, so two separately made objects for the same position find one map
// entry.
struct StateEqual {
  bool operator()(const GameStatePtr& a, const GameStatePtr& b) const { return a->Equals(*b); }
};
// How a known state was first reached; no parent for the start.
struct Reached {
  GameStatePtr parent;
  MovePtr move;
};
using KnownStates = std::unordered_map<GameStatePtr, Reached, StateHash, StateEqual>;

std::vector<MovePtr> PathTo(const KnownStates& known, GameStatePtr state) {
  std::vector<MovePtr> moves;
  // Walks from the won state back to the start, whose null parent ends the loop. For S -a-> A -b->
  // B it collects b, a, which the reversal turns into a, b.
  for (auto it = known.find(state); it != known.end() && it->second.parent; it = known.find(it->second.parent))
    moves.push_back(it->second.move);
  std::reverse(moves.begin(), moves.end());
  return moves;
}

}  // namespace

const char* SolveOutcomeName(SolveOutcome outcome) {
  switch (outcome) {
    case SolveOutcome::Solved: return "solved";
    case SolveOutcome::NoSolution: return "no solution";
    case SolveOutcome::StateCapReached: return "state cap reached";
  }
  return "?";
}

SolveResult PuzzleGameSolver::BFSSolve(IPuzzleGameManager& puzzleGameManager, const GameStatePtr& state) {
  return Search(puzzleGameManager, state, true);
}

SolveResult PuzzleGameSolver::DFSSolve(IPuzzleGameManager& puzzleGameManager, const GameStatePtr& state) {
  return Search(puzzleGameManager, state, false);
}

SolveResult PuzzleGameSolver::Search(IPuzzleGameManager& game, const GameStatePtr& start, bool breadthFirst) {
  SolveResult result;
  if (breadthFirst) stateNum = 0;
  if (!start) return result;
  if (game.IsWin(*start)) {
    result.outcome = SolveOutcome::Solved;
    return result;
  }
  KnownStates known;
  known.emplace(start, Reached{});
  std::deque<GameStatePtr> open{start};
  while (!open.empty()) {
    GameStatePtr state;
    if (breadthFirst) {
      ++stateNum;
      state = open.front();
      open.pop_front();
    } else {
      state = open.back();
      open.pop_back();
    }
    // A lost state is dropped only here, after its win test, so a state that is both won and lost
    // counts as won.
    if (game.IsLose(*state)) continue;
    for (const MovePtr& move : game.GetAllPossibleMoves(*state)) {
      GameStatePtr next = game.StateTransition(*state, *move);
      if (!next) continue;
      auto found = known.find(next);
      if (found == known.end()) {
        // Tested before the insert, so the map never outgrows the cap. With a cap of 1 the first
        // new successor ends the search, even a won one.
        if (known.size() >= stateCap) {
          pf::Log::Warning("solver stopped at its cap of " + std::to_string(stateCap) + " known states");
          result.outcome = SolveOutcome::StateCapReached;
          return result;
        }
        // Marked as known when made, not when taken out, so no state is queued twice.
        known.emplace(next, Reached{state, move});
        open.push_back(next);
      } else {
        next = found->first;
      }
      if (game.IsWin(*next)) {
        if (breadthFirst) pf::Log::Warning("expand state num : " + std::to_string(stateNum));
        result.outcome = SolveOutcome::Solved;
        result.moves = PathTo(known, next);
        return result;
      }
    }
  }
  return result;
}

}  // namespace Orvik::Puzzle
