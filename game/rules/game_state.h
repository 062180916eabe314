#pragma once
// The score and the collected counts of one game, fed through the event bus by the events the
// rules engine raises while bubbles pop and fall. The goals of the level read these counts.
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

class GameState : public GoalCounts,
                  public IEventListener<BubblesCollectedEvent>,
                  public IEventListener<CollectablesCollectedEvent>,
                  public IEventListener<LeavesCollectedEvent> {
 public:
  // Registers for the three events and starts from zero.
  GameState();
  // Leaves the event bus, so no event reaches a destroyed state.
  ~GameState() override;
  GameState(const GameState&) = delete;
  GameState& operator=(const GameState&) = delete;

  int Score = 0;
  // Popped or dropped colour bubbles per colour; every colour has an entry.
  std::map<ColorBubbleType, int> ExplodedBubbles;
  std::map<CollectableBubbleType, int> CollectedCollectables;
  int CollectedLeaves = 0;

  void Reset();
  void HandleEvent(const BubblesCollectedEvent& evt) override;
  void HandleEvent(const CollectablesCollectedEvent& evt) override;
  void HandleEvent(const LeavesCollectedEvent& evt) override;

  // Registration with the event bus. The game leaves it when it ends and joins again when it
  // is continued or restarted; both are safe to repeat.
  void Listen();
  void StopListening();
  bool IsListening() const { return listening; }

  int ExplodedCount(ColorBubbleType type) const override;
  int CollectedCount(CollectableBubbleType type) const override;
  int LeavesCount() const override { return CollectedLeaves; }

 private:
  bool listening = false;
};

}  // namespace PellmoraKit
