#pragma once
// A small puzzle of our own on the bubble rules: a board and the shots in hand, fired in order.
// Which cells to shoot them into to clear the board? A move fires the next shot into a free cell
// it can reach; the rules model plays out what pops and falls. The board is won when it is empty
// and lost when the hand is empty first.
//
// A move's from is the cell the shot rests in, to the piece it rests against, both (column, row);
// under the ceiling with nothing beside it, to is (column, -1).
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chess/solver/puzzle_game.h"
#include "game/board/board_model.h"
#include "game/board/level_info.h"

namespace Orvik::Puzzle {

class BubblePuzzleState : public IGameState {
 public:
  BubblePuzzleState(PellmoraKit::BoardModel board, std::vector<PellmoraKit::ColorBubbleType> hand);

  const PellmoraKit::BoardModel& board() const { return grid; }
  // The shots still to fire, the next first.
  const std::vector<PellmoraKit::ColorBubbleType>& hand() const { return shots; }
  // The board text, then "|" and the shots' names: what makes two states the same.
  const std::string& Key() const { return key; }

  bool IsBlack() const override { return false; }
  bool Equals(const IGameState& other) const override;
  std::size_t Hash() const override { return std::hash<std::string>{}(key); }

 private:
  PellmoraKit::BoardModel grid;
  std::vector<PellmoraKit::ColorBubbleType> shots;
  std::string key;
};

class BubblePuzzle : public IPuzzleGameManager {
 public:
  // The start of a puzzle from a board text (game/board/board_text.h) and the shots in firing
  // order; nothing, with the reason in error, for a text that is not a board.
  std::shared_ptr<const BubblePuzzleState> Start(std::string_view boardText,
                                                 std::vector<PellmoraKit::ColorBubbleType> hand,
                                                 std::string* error = nullptr);

  // A move that is not one of the state's (no shot left, a cell it cannot rest in) gives none.
  GameStatePtr StateTransition(const IGameState& state, const IMoveInstruction& moveInstruction) override;
  // One move per cell the next shot can reach and rest in, row by row.
  std::vector<MovePtr> GetAllPossibleMoves(const IGameState& state) override;
  bool IsWin(const IGameState& state) override;
  bool IsLose(const IGameState& state) override;

 private:
  std::shared_ptr<const PellmoraKit::LevelInfo> level;
};

}  // namespace Orvik::Puzzle
