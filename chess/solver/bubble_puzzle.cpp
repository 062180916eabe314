/*
 * Plays a small bubble puzzle as a game of states and moves that can be searched. Start turns a
 * board text and a hand into the first state and keeps the level, which StateTransition needs
 * later, so it must run first. Moves are the cells a flood fill from below the board can reach,
 * and a transition lets a new rules model land the shot, then wraps the resulting board and the
 * shorter hand in a new state. States are not changed once built, so several moves can be tried
 * from the same one.
 */
#include "chess/solver/bubble_puzzle.h"

#include <algorithm>

#include "game/board/board_text.h"
#include "game/board/pieces.h"
#include "game/rules/rules_model.h"

namespace Orvik::Puzzle {

using PellmoraKit::BoardModel;
using PellmoraKit::Cell;
using PellmoraKit::ColorBubbleType;
using PellmoraKit::Piece;

namespace {

const BubblePuzzleState* AsBubbleState(const IGameState& state) {
  return dynamic_cast<const BubblePuzzleState*>(&state);
}

// The free cells joined through free cells to the space below the board that touch a piece or
// the ceiling: where a shot can come to rest.
std::vector<Cell> RestingCells(const BoardModel& board) {
  // The fill starts in the row just past the last one, hence the extra row in seen.
  const int bottom = board.Rows;
  std::vector<std::vector<char>> seen(static_cast<size_t>(bottom + 1),
                                      std::vector<char>(static_cast<size_t>(board.Columns + 1), 0));
  std::vector<Cell> stack, out;
  for (int c = 0; c < board.Width(bottom); ++c) stack.push_back({bottom, c});
  while (!stack.empty()) {
    const Cell cell = stack.back();
    stack.pop_back();
    // Neighbours are pushed unchecked, so this test must come before seen is indexed; from row 0
    // they include row -1.
    if (cell.row < 0 || cell.row > bottom || !board.IsValidTile(cell.row, cell.column)) continue;
    char& mark = seen[static_cast<size_t>(cell.row)][static_cast<size_t>(cell.column)];
    // Pieces stop the fill, so a free pocket closed in by pieces is never reached and gives no
    // move.
    if (mark || board.At(cell.row, cell.column)) continue;
    mark = 1;
    bool resting = cell.row == 0;
    for (auto [r, c] : BoardModel::NeighbourCells(cell.row, cell.column)) {
      resting = resting || board.At(r, c);
      stack.push_back({r, c});
    }
    if (resting) out.push_back(cell);
  }
  // The fill finds cells in stack order; sorting makes the list of moves row by row and
  // repeatable.
  std::sort(out.begin(), out.end(),
            [](const Cell& a, const Cell& b) { return a.row != b.row ? a.row < b.row : a.column < b.column; });
  return out;
}

// The piece a shot resting in the cell leans on: its first neighbour in neighbour order.
const Piece* LeanedOn(const BoardModel& board, Cell at) {
  for (auto [r, c] : BoardModel::NeighbourCells(at.row, at.column))
    if (const Piece* p = board.At(r, c)) return p;
  return nullptr;
}

}  // namespace

BubblePuzzleState::BubblePuzzleState(BoardModel board, std::vector<ColorBubbleType> hand)
    : grid(std::move(board)), shots(std::move(hand)) {
  // Equals and Hash both rest on this key. It includes the hand, so equal boards with different
  // shots left are different states.
  key = PellmoraKit::BoardToText(grid, true) + "|";
  for (ColorBubbleType shot : shots) key += std::string(PellmoraKit::EnumNames<ColorBubbleType>::names[static_cast<size_t>(shot)]) + " ";
}

bool BubblePuzzleState::Equals(const IGameState& other) const {
  const BubblePuzzleState* state = AsBubbleState(other);
  return state && state->key == key;
}

std::shared_ptr<const BubblePuzzleState> BubblePuzzle::Start(std::string_view boardText,
                                                             std::vector<ColorBubbleType> hand, std::string* error) {
  auto info = PellmoraKit::LevelInfoFromText(boardText, error);
  if (!info) return nullptr;
  // The goals are dropped before the level is shared with the rules model; IsWin judges by the
  // board alone.
  info->Goals.clear();
  auto shared = std::make_shared<PellmoraKit::LevelInfo>(std::move(*info));
  level = shared;
  return std::make_shared<BubblePuzzleState>(PellmoraKit::BoardOfLevel(*shared, shared->AvailableColors),
                                             std::move(hand));
}

GameStatePtr BubblePuzzle::StateTransition(const IGameState& state, const IMoveInstruction& moveInstruction) {
  const BubblePuzzleState* from = AsBubbleState(state);
  const auto* move = dynamic_cast<const MoveInstruction*>(&moveInstruction);
  if (!from || !move || from->hand().empty()) return nullptr;
  // Moves hold (column, row) and cells (row, column), so the parts swap: from (3, 5) is row 5,
  // column 3.
  const Cell at{move->from.y, move->from.x};
  const std::vector<Cell> cells = RestingCells(from->board());
  if (std::find(cells.begin(), cells.end(), at) == cells.end()) return nullptr;

  PellmoraKit::RulesModel model;
  model.SetLevel(from->board(), level);
  model.StartGame();
  model.OnNewRound();
  // A row of -1 marks a shot held by the ceiling alone. No piece is looked up then, and Land gets
  // id 0 with its last flag true.
  const Piece* leaned = move->to.y >= 0 ? model.board().At(move->to.y, move->to.x) : nullptr;
  Piece shot = Piece::Color(from->hand().front());
  shot.id = model.board().NewId();
  model.Land({shot, at.row, at.column, leaned ? leaned->id : 0, leaned == nullptr});
  // The timeline has to run out before the board is read, or the new state could miss pops and
  // falls still to come.
  model.timeline().RunAll();
  return std::make_shared<BubblePuzzleState>(model.board(), std::vector<ColorBubbleType>(from->hand().begin() + 1,
                                                                                          from->hand().end()));
}

std::vector<MovePtr> BubblePuzzle::GetAllPossibleMoves(const IGameState& state) {
  std::vector<MovePtr> moves;
  const BubblePuzzleState* s = AsBubbleState(state);
  if (!s || s->hand().empty()) return moves;
  for (const Cell& cell : RestingCells(s->board())) {
    // A shot in row 2, column 4 leaning on a piece in row 1, column 4 becomes from (4, 2), to (4,
    // 1). With no neighbour in row 0 it becomes from (4, 0), to (4, -1).
    const Piece* leaned = LeanedOn(s->board(), cell);
    SerializableVector2Int to = leaned ? SerializableVector2Int(leaned->column, leaned->row)
                                       : SerializableVector2Int(cell.column, -1);
    moves.push_back(std::make_shared<MoveInstruction>(SerializableVector2Int(cell.column, cell.row), to));
  }
  return moves;
}

bool BubblePuzzle::IsWin(const IGameState& state) {
  const BubblePuzzleState* s = AsBubbleState(state);
  return s && s->board().Empty();
}

bool BubblePuzzle::IsLose(const IGameState& state) {
  const BubblePuzzleState* s = AsBubbleState(state);
  // Clearing the board with the last shot is a win, not a loss. A state of another type counts as
  // lost.
  return !s || (s->hand().empty() && !s->board().Empty());
}

}  // namespace Orvik::Puzzle
