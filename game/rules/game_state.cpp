#include "game/rules/game_state.h"

namespace PellmoraKit {

GameState::GameState() {
  Listen();
  Reset();
}

GameState::~GameState() { StopListening(); }

void GameState::Listen() {
  if (listening) return;
  listening = true;
  EventManager::RegisterListener<BubblesCollectedEvent>(this);
  EventManager::RegisterListener<CollectablesCollectedEvent>(this);
  EventManager::RegisterListener<LeavesCollectedEvent>(this);
}

void GameState::StopListening() {
  if (!listening) return;
  listening = false;
  EventManager::UnregisterListener<BubblesCollectedEvent>(this);
  EventManager::UnregisterListener<CollectablesCollectedEvent>(this);
  EventManager::UnregisterListener<LeavesCollectedEvent>(this);
}

void GameState::Reset() {
  Score = 0;
  CollectedLeaves = 0;
  ExplodedBubbles.clear();
  CollectedCollectables.clear();
  for (int i = 0; i < EnumCount<ColorBubbleType>(); ++i) ExplodedBubbles[static_cast<ColorBubbleType>(i)] = 0;
  for (int i = 0; i < EnumCount<CollectableBubbleType>(); ++i)
    CollectedCollectables[static_cast<CollectableBubbleType>(i)] = 0;
}

void GameState::HandleEvent(const BubblesCollectedEvent& evt) { ExplodedBubbles[evt.Type] += evt.Amount; }
void GameState::HandleEvent(const CollectablesCollectedEvent& evt) { CollectedCollectables[evt.Type] += evt.Amount; }
void GameState::HandleEvent(const LeavesCollectedEvent& evt) { CollectedLeaves += evt.Amount; }

int GameState::ExplodedCount(ColorBubbleType type) const {
  auto it = ExplodedBubbles.find(type);
  return it == ExplodedBubbles.end() ? 0 : it->second;
}

int GameState::CollectedCount(CollectableBubbleType type) const {
  auto it = CollectedCollectables.find(type);
  return it == CollectedCollectables.end() ? 0 : it->second;
}

}  // namespace PellmoraKit
