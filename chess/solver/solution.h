#pragma once
// A stored solution of a puzzle level: its moves in playing order. Saved and loaded as a byte
// asset ("solution_<level>.bytes").
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chess/solver/puzzle_game.h"
#include "platform/core/json.h"

namespace Orvik::Puzzle {

class Solution {
 public:
  static constexpr std::string_view kSerialTypeName = "Solution";

  std::vector<MoveInstruction> instructions;

  Solution() = default;
  explicit Solution(std::vector<MoveInstruction> moves) : instructions(std::move(moves)) {}
  // The moves of a solver's answer; a move that is not a MoveInstruction is left out.
  static Solution FromMoves(const std::vector<MovePtr>& moves);

  // The instructions' texts joined by "/n" (a slash and the letter n).
  std::string ToString() const;

  pf::OrderedJson ToJson() const;
  // Nothing when the JSON is not a solution.
  static std::optional<Solution> FromJson(const pf::Json& json);
};

}  // namespace Orvik::Puzzle
