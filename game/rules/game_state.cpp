#include "game/rules/game_state.h"

namespace PellmoraKit {

void GameState::Reset() {
  Score = 0;
  CollectedLeaves = 0;
  ExplodedBubbles.clear();
  CollectedCollectables.clear();
  for (int i = 0; i < EnumCount<ColorBubbleType>(); ++i) ExplodedBubbles[static_cast<ColorBubbleType>(i)] = 0;
  for (int i = 0; i < EnumCount<CollectableBubbleType>(); ++i)
    CollectedCollectables[static_cast<CollectableBubbleType>(i)] = 0;
}

bool IsGoalComplete(const LevelGoal& goal, const GameState& state) {
  auto count = [](const auto& map, auto key) {
    auto it = map.find(key);
    return it == map.end() ? 0 : it->second;
  };
  if (auto* g = dynamic_cast<const CollectBubblesGoal*>(&goal))
    return count(state.ExplodedBubbles, g->Type) >= g->Amount;
  if (auto* g = dynamic_cast<const CollectRandomBubblesGoal*>(&goal))
    return count(state.ExplodedBubbles, g->ConcreteType) >= g->Amount;
  if (auto* g = dynamic_cast<const CollectCollectablesGoal*>(&goal))
    return count(state.CollectedCollectables, g->Type) >= g->Amount;
  if (auto* g = dynamic_cast<const CollectLeavesGoal*>(&goal)) return state.CollectedLeaves >= g->Amount;
  return false;
}

}  // namespace PellmoraKit
