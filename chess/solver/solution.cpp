/*
 * Converts a solver's moves into a storable solution, and that solution into text or JSON and
 * back.
 */
#include "chess/solver/solution.h"

#include <exception>

namespace Orvik::Puzzle {

Solution Solution::FromMoves(const std::vector<MovePtr>& moves) {
  Solution solution;
  // The cast gives null for another kind of move, so the result can be shorter than the input.
  for (const MovePtr& move : moves)
    if (auto* instruction = dynamic_cast<const MoveInstruction*>(move.get())) solution.instructions.push_back(*instruction);
  return solution;
}

std::string Solution::ToString() const {
  std::string text;
  for (size_t i = 0; i < instructions.size(); ++i) text += (i ? "/n" : "") + instructions[i].ToString();
  return text;
}

pf::OrderedJson Solution::ToJson() const {
  pf::OrderedJson list = pf::OrderedJson::array();
  for (const MoveInstruction& instruction : instructions) {
    pf::OrderedJson move;
    to_json(move, instruction);
    list.push_back(std::move(move));
  }
  return {{"instructions", std::move(list)}};
}

std::optional<Solution> Solution::FromJson(const pf::Json& json) {
  // An empty array passes and gives a solution without moves.
  if (!json.is_object() || !json.contains("instructions") || !json.at("instructions").is_array()) return std::nullopt;
  Solution solution;
  // Reading is all or nothing: a move without from or to throws, and the moves read before it are
  // dropped too.
  try {
    for (const pf::Json& move : json.at("instructions")) solution.instructions.push_back(move.get<MoveInstruction>());
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return solution;
}

}  // namespace Orvik::Puzzle
