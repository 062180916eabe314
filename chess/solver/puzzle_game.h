#pragma once
// What the puzzle solver and the hints know of a move-based puzzle: a position, a move and the
// rules between them. A game implements the three interfaces; MoveInstruction is the one move
// the stored solutions hold.
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/serializable_vector2_int.h"
#include "platform/core/json.h"

namespace Orvik::Puzzle {

// A position of the puzzle. States are keys of the solver's map: equal states must hash alike.
class IGameState {
 public:
  virtual ~IGameState() = default;
  // Whether black is to move (a one-player puzzle always answers the same).
  virtual bool IsBlack() const = 0;
  virtual bool Equals(const IGameState& other) const = 0;
  virtual std::size_t Hash() const = 0;
};
using GameStatePtr = std::shared_ptr<const IGameState>;

class IMoveInstruction {
 public:
  virtual ~IMoveInstruction() = default;
  virtual std::string ToString() const = 0;
};
using MovePtr = std::shared_ptr<const IMoveInstruction>;

// A move from one board square to another (column, row). Its text is "(4, 1)->(4, 3)"; two moves
// are equal when their texts are, and its hash is that of its text.
class MoveInstruction : public IMoveInstruction {
 public:
  SerializableVector2Int from;
  SerializableVector2Int to;

  MoveInstruction() = default;
  MoveInstruction(SerializableVector2Int from_, SerializableVector2Int to_) : from(from_), to(to_) {}

  std::string ToString() const override { return from.ToString() + "->" + to.ToString(); }
  bool operator==(const MoveInstruction& other) const { return ToString() == other.ToString(); }
  std::size_t GetHashCode() const { return std::hash<std::string>{}(ToString()); }
};

inline void to_json(pf::OrderedJson& json, const MoveInstruction& m) {
  pf::OrderedJson from, to;
  to_json(from, m.from);
  to_json(to, m.to);
  json = {{"from", from}, {"to", to}};
}
inline void from_json(const pf::Json& json, MoveInstruction& m) {
  if (!json.is_object() || !json.contains("from") || !json.contains("to"))
    throw std::invalid_argument("a move has a from and a to");
  from_json(json.at("from"), m.from);
  from_json(json.at("to"), m.to);
}

// The rules: the state after a move, the moves of a state, and whether it is won or lost.
class IPuzzleGameManager {
 public:
  virtual ~IPuzzleGameManager() = default;
  virtual GameStatePtr StateTransition(const IGameState& state, const IMoveInstruction& moveInstruction) = 0;
  virtual std::vector<MovePtr> GetAllPossibleMoves(const IGameState& state) = 0;
  virtual bool IsWin(const IGameState& state) = 0;
  virtual bool IsLose(const IGameState& state) = 0;
};

}  // namespace Orvik::Puzzle

template <>
struct std::hash<Orvik::Puzzle::MoveInstruction> {
  size_t operator()(const Orvik::Puzzle::MoveInstruction& m) const { return m.GetHashCode(); }
};
