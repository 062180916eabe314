#pragma once
// The score and the collected counts of one game, kept by the rules as bubbles pop and fall. The
// goals of the level read these counts. The collection events also go out on the event bus
// (EventManager), where the goal widgets count them.
#include <map>

#include "game/board/enums.h"
#include "game/board/level_goal.h"
#include "game/rules/event_manager.h"

namespace PellmoraKit {

// Every event of the game has amount 1.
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

class GameState : public GoalCounts {
 public:
  // Counting, from zero.
  GameState();

  int Score = 0;
  // Popped or dropped colour bubbles per colour; every colour has an entry.
  std::map<ColorBubbleType, int> ExplodedBubbles;
  std::map<CollectableBubbleType, int> CollectedCollectables;
  int CollectedLeaves = 0;

  void Reset();
  // One more collected, while the game counts.
  void Count(const BubblesCollectedEvent& evt);
  void Count(const CollectablesCollectedEvent& evt);
  void Count(const LeavesCollectedEvent& evt);

  // The game stops counting when it ends and counts again when it is continued or restarted;
  // both are safe to repeat.
  void Listen() { listening = true; }
  void StopListening() { listening = false; }
  bool IsListening() const { return listening; }

  int ExplodedCount(ColorBubbleType type) const override;
  int CollectedCount(CollectableBubbleType type) const override;
  int LeavesCount() const override { return CollectedLeaves; }

 private:
  bool listening = true;
};

}  // namespace PellmoraKit
