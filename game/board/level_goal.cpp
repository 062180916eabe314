/*
 * Tests level goals in two ways and reads them from level data. IsComplete compares the counts of
 * the running game with Amount, while IsAchievable looks only at the cells the level starts with.
 * ParseLevelGoal checks the keys and the amount before it builds the goal for the named kind, and
 * ReadType fills in the type where there is one. A random-bubble goal needs ResolveConcreteType
 * before IsComplete, because until then it is measured against its default colour.
 */
#include "game/board/level_goal.h"

#include <cctype>
#include <cstdint>

#include "game/board/level_info.h"

namespace PellmoraKit {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char matters: std::tolower is undefined for negative char values.
  for (auto& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return out;
}

// Counts the cells whose tile is of class Tile, or derived from it, and passes pred. An empty cell
// gives a null cast and is skipped.
template <class Tile, class Pred>
int CountCells(const LevelInfo& info, Pred pred) {
  int n = 0;
  for (const auto& row : info.Tiles)
    for (const auto& cell : row.Tiles)
      if (auto* t = dynamic_cast<const Tile*>(cell.get()); t && pred(*t)) ++n;
  return n;
}

}  // namespace

bool CollectBubblesGoal::IsComplete(const GoalCounts& state) const { return state.ExplodedCount(Type) >= Amount; }
bool CollectRandomBubblesGoal::IsComplete(const GoalCounts& state) const {
  // Counts are kept by colour, so the resolved colour is looked up, not the slot in Type.
  return state.ExplodedCount(ConcreteType) >= Amount;
}
bool CollectCollectablesGoal::IsComplete(const GoalCounts& state) const { return state.CollectedCount(Type) >= Amount; }
bool CollectLeavesGoal::IsComplete(const GoalCounts& state) const { return state.LeavesCount() >= Amount; }

void CollectRandomBubblesGoal::ResolveConcreteType(const std::vector<ColorBubbleType>& shuffledColors) {
  if (shuffledColors.empty()) return;
  // The modulo lets a slot number exceed the list: number 4 with three colours picks index 4 % 3 =
  // 1. The empty-list return above avoids a modulo by zero and leaves ConcreteType as it was.
  ConcreteType = shuffledColors[static_cast<size_t>(ToInt(Type)) % shuffledColors.size()];
}

bool CollectBubblesGoal::IsAchievable(const LevelInfo& info) const {
  return CountCells<BubbleTileInfo>(info, [&](const BubbleTileInfo& t) { return t.Type == Type; }) >= Amount;
}
std::string CollectBubblesGoal::ToString() const {
  return "Collect " + std::to_string(Amount) + " " + Lower(EnumName(Type)) + " bubbles";
}

bool CollectRandomBubblesGoal::IsAchievable(const LevelInfo& info) const {
  // Matches the random slot and not ConcreteType, so the answer is the same for every shuffle and
  // can be had before the colours are resolved.
  return CountCells<RandomBubbleTileInfo>(info, [&](const RandomBubbleTileInfo& t) { return t.Type == Type; }) >= Amount;
}
std::string CollectRandomBubblesGoal::ToString() const {
  return "Collect " + std::to_string(Amount) + " " + Lower(EnumName(Type)) + " bubbles";
}

bool CollectCollectablesGoal::IsAchievable(const LevelInfo& info) const {
  return CountCells<CollectableTileInfo>(info, [&](const CollectableTileInfo& t) { return t.Type == Type; }) >= Amount;
}
std::string CollectCollectablesGoal::ToString() const { return "Collect " + std::to_string(Amount) + " collectables"; }

bool CollectLeavesGoal::IsAchievable(const LevelInfo& info) const {
  // front() must not be called on an empty list; without rows only an amount below 1 can be
  // reached.
  if (info.Tiles.empty()) return Amount < 1;
  int n = 0;
  // Each occupied cell of the top row counts as one leaf, whatever its tile.
  for (const auto& cell : info.Tiles.front().Tiles)
    if (cell) ++n;
  return n >= Amount;
}
std::string CollectLeavesGoal::ToString() const { return "Collect " + std::to_string(Amount) + " leaves"; }

namespace {

// Reads the required "Type" name into out, which stays unchanged on failure. E is deduced from the
// goal's own field, so a name is looked up only in the enum that fits the kind.
template <class E>
bool ReadType(const pf::Json& json, E& out, std::string& error) {
  auto it = json.find("Type");
  if (it == json.end() || !it->is_string()) {
    error = "Type: missing or not a name";
    return false;
  }
  auto parsed = EnumFromName<E>(it->get<std::string>());
  if (!parsed) {
    error = "Type: unknown name \"" + it->get<std::string>() + "\"";
    return false;
  }
  out = *parsed;
  return true;
}

}  // namespace

GoalPtr ParseLevelGoal(const pf::Json& json, std::string& error) {
  if (!json.is_object()) {
    error = "not an object";
    return nullptr;
  }
  auto kind_it = json.find("Goal");
  if (kind_it == json.end() || !kind_it->is_string()) {
    error = "Goal: missing or not a name";
    return nullptr;
  }
  const std::string kind = kind_it->get<std::string>();
  // An unknown kind counts as typed, so with the usual three fields it gets past the key check and
  // is reported as an unknown kind at the end.
  bool typed = kind != "CollectLeaves";
  for (auto& [key, value] : json.items()) {
    // Keys are matched strictly: even a "Type" on CollectLeaves is refused.
    if (key != "Goal" && key != "Amount" && !(typed && key == "Type")) {
      error = key + ": not a field of " + kind;
      return nullptr;
    }
  }
  auto amount_it = json.find("Amount");
  std::optional<int> read_amount = amount_it == json.end() ? std::nullopt : pf::JsonToInt<int>(*amount_it);
  if (!read_amount || *read_amount < 1) {
    error = "Amount: missing or not a whole number from 1 to " + std::to_string(INT32_MAX);
    return nullptr;
  }
  const int amount = *read_amount;

  if (kind == "CollectBubbles") {
    auto goal = std::make_shared<CollectBubblesGoal>();
    // On failure the half-filled goal is released with the shared pointer, and the caller gets
    // null with the error set.
    if (!ReadType(json, goal->Type, error)) return nullptr;
    goal->Amount = amount;
    return goal;
  }
  if (kind == "CollectRandomBubbles") {
    auto goal = std::make_shared<CollectRandomBubblesGoal>();
    if (!ReadType(json, goal->Type, error)) return nullptr;
    goal->Amount = amount;
    return goal;
  }
  if (kind == "CollectCollectables") {
    auto goal = std::make_shared<CollectCollectablesGoal>();
    if (!ReadType(json, goal->Type, error)) return nullptr;
    goal->Amount = amount;
    return goal;
  }
  if (kind == "CollectLeaves") {
    auto goal = std::make_shared<CollectLeavesGoal>();
    goal->Amount = amount;
    return goal;
  }
  error = "Goal: unknown kind \"" + kind + "\"";
  return nullptr;
}

}  // namespace PellmoraKit
