#pragma once
// The score and the collected counts of one game, fed by the events the rules engine raises
// while bubbles pop and fall, and the test of a level goal against them.
#include <map>

#include "game/board/enums.h"
#include "game/board/level_goal.h"

namespace PellmoraKit {

struct BubblesCollectedEvent {
  ColorBubbleType Type = ColorBubbleType::Black;
  int Amount = 1;
};
struct CollectablesCollectedEvent {
  CollectableBubbleType Type = CollectableBubbleType::Fish;
  int Amount = 1;
};
struct LeavesCollectedEvent {
  int Amount = 1;
};

class GameState {
 public:
  GameState() { Reset(); }

  int Score = 0;
  // Popped or dropped colour bubbles per colour; every colour has an entry.
  std::map<ColorBubbleType, int> ExplodedBubbles;
  std::map<CollectableBubbleType, int> CollectedCollectables;
  int CollectedLeaves = 0;

  void Reset();
  void HandleEvent(const BubblesCollectedEvent& evt) { ExplodedBubbles[evt.Type] += evt.Amount; }
  void HandleEvent(const CollectablesCollectedEvent& evt) { CollectedCollectables[evt.Type] += evt.Amount; }
  void HandleEvent(const LeavesCollectedEvent& evt) { CollectedLeaves += evt.Amount; }
};

// Whether the counts of the game reach the goal.
bool IsGoalComplete(const LevelGoal& goal, const GameState& state);

}  // namespace PellmoraKit
