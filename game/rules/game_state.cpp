/*
 * Tallies what one game collects: Count adds an event's amount only while listening is on, and the
 * getters read the tallies back.
 */
#include "game/rules/game_state.h"

namespace PellmoraKit {

GameState::GameState() { Reset(); }

// Leaves the listening flag as it was, so after StopListening a reset game counts nothing until
// Listen is called.
void GameState::Reset() {
  Score = 0;
  CollectedLeaves = 0;
  ExplodedBubbles.clear();
  CollectedCollectables.clear();
  for (int i = 0; i < EnumCount<ColorBubbleType>(); ++i) ExplodedBubbles[static_cast<ColorBubbleType>(i)] = 0;
  for (int i = 0; i < EnumCount<CollectableBubbleType>(); ++i)
    CollectedCollectables[static_cast<CollectableBubbleType>(i)] = 0;
}

void GameState::Count(const BubblesCollectedEvent& evt) {
  // Events that come while listening is off are dropped, not held for later.
  if (listening) ExplodedBubbles[evt.Type] += evt.Amount;
}
void GameState::Count(const CollectablesCollectedEvent& evt) {
  if (listening) CollectedCollectables[evt.Type] += evt.Amount;
}
void GameState::Count(const LeavesCollectedEvent& evt) {
  if (listening) CollectedLeaves += evt.Amount;
}

int GameState::ExplodedCount(ColorBubbleType type) const {
  // find, unlike operator[], works in a const method and adds no entry.
  auto it = ExplodedBubbles.find(type);
  return it == ExplodedBubbles.end() ? 0 : it->second;
}

int GameState::CollectedCount(CollectableBubbleType type) const {
  auto it = CollectedCollectables.find(type);
  return it == CollectedCollectables.end() ? 0 : it->second;
}

}  // namespace PellmoraKit
