#pragma once
// The goals of a level. Goals are level data; the rules engine tests them against the counts of
// the running game.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/board/enums.h"
#include "platform/core/json.h"

namespace PellmoraKit {

class LevelInfo;

// What a game has collected so far, as the goals read it (the rules engine's GameState).
class GoalCounts {
 public:
  virtual ~GoalCounts() = default;
  virtual int ExplodedCount(ColorBubbleType type) const = 0;
  virtual int CollectedCount(CollectableBubbleType type) const = 0;
  virtual int LeavesCount() const = 0;
};

class LevelGoal {
 public:
  virtual ~LevelGoal() = default;
  // Whether the counts of the game reach the goal.
  virtual bool IsComplete(const GoalCounts& state) const = 0;
  // Whether the level's cells hold enough to reach the goal.
  virtual bool IsAchievable(const LevelInfo& levelInfo) const = 0;
  virtual std::string ToString() const = 0;
  // The goal kind's name in level files ("CollectBubbles", ...).
  virtual std::string KindName() const = 0;
};

class CollectBubblesGoal final : public LevelGoal {
 public:
  bool IsComplete(const GoalCounts& state) const override;
  bool IsAchievable(const LevelInfo& levelInfo) const override;
  std::string ToString() const override;
  std::string KindName() const override { return "CollectBubbles"; }

  ColorBubbleType Type = ColorBubbleType::Black;
  int Amount = 0;
};

class CollectRandomBubblesGoal final : public LevelGoal {
 public:
  bool IsComplete(const GoalCounts& state) const override;
  bool IsAchievable(const LevelInfo& levelInfo) const override;
  std::string ToString() const override;
  std::string KindName() const override { return "CollectRandomBubbles"; }

  RandomBubbleType Type = RandomBubbleType::Random1;
  // The colour behind the slot in this play, with the bubble factory's rule for random cells
  // (the slot's number modulo the level's colours, in the play's shuffled colour order).
  ColorBubbleType ConcreteType = ColorBubbleType::Black;
  void ResolveConcreteType(const std::vector<ColorBubbleType>& shuffledColors);
  int Amount = 0;
};

class CollectCollectablesGoal final : public LevelGoal {
 public:
  bool IsComplete(const GoalCounts& state) const override;
  bool IsAchievable(const LevelInfo& levelInfo) const override;
  std::string ToString() const override;
  std::string KindName() const override { return "CollectCollectables"; }

  CollectableBubbleType Type = CollectableBubbleType::Fish;
  int Amount = 0;
};

class CollectLeavesGoal final : public LevelGoal {
 public:
  bool IsComplete(const GoalCounts& state) const override;
  bool IsAchievable(const LevelInfo& levelInfo) const override;
  std::string ToString() const override;
  std::string KindName() const override { return "CollectLeaves"; }

  int Amount = 0;
};

using GoalPtr = std::shared_ptr<LevelGoal>;

// A goal from its level-file form, {"Goal": kind, "Type": name, "Amount": n}. On failure the
// error names the field and says what is wrong.
GoalPtr ParseLevelGoal(const pf::Json& json, std::string& error);

}  // namespace PellmoraKit
