#pragma once
// The saved values the rules in the scene write: the shot statistics counted over all games
// (the achievements and the statistics read them), the outcome of a won main level for the map,
// the challenge counters. The keys are the game's shared names (Values); never rename one.
#include "foundation/saved_value.h"
#include "foundation/values.h"

struct RulesSaves {
  static const SavedValue<int>& EffectiveShotNum() {
    static const SavedValue<int> v{Values::EFFECTIVE_SHOT_NUM, 0};
    return v;
  }
  static const SavedValue<int>& BouncedEffectiveShotNum() {
    static const SavedValue<int> v{Values::BOUNCED_EFFECTIVE_SHOT_NUM, 0};
    return v;
  }
  static const SavedValue<int>& PenetratedShotNum() {
    static const SavedValue<int> v{Values::PENETRATED_SHOT_NUM, 0};
    return v;
  }
  // Shots that took 10 bubbles or more, and 20 or more.
  static const SavedValue<int>& BigShotNum() {
    static const SavedValue<int> v{Values::BIG_SHOT_NUM, 0};
    return v;
  }
  static const SavedValue<int>& MegaShotNum() {
    static const SavedValue<int> v{Values::MEGA_SHOT_NUM, 0};
    return v;
  }
  static const SavedValue<int>& DestroyedBlockerNum() {
    static const SavedValue<int> v{Values::DESTROYED_BLOCKER_NUM, 0};
    return v;
  }
  static const SavedValue<int>& DestroyedBoosterNum() {
    static const SavedValue<int> v{Values::DESTROYED_BOOSTER_NUM, 0};
    return v;
  }
  static const SavedValue<int>& DestroyedCoverNum() {
    static const SavedValue<int> v{Values::DESTROYED_COVER_NUM, 0};
    return v;
  }
  static const SavedValue<int>& DestroyedBubbleNum() {
    static const SavedValue<int> v{Values::DESTROYED_BUBBLE_NUM, 0};
    return v;
  }
  static const SavedValue<int>& FallBubbleNum() {
    static const SavedValue<int> v{Values::FALL_BUBBLE_NUM, 0};
    return v;
  }
  // 1 when the last won main level opened the next one, else 0.
  static const SavedValue<int>& UnlockedNextLevel() {
    static const SavedValue<int> v{Values::UNLOCKED_NEXT_LEVEL, 0};
    return v;
  }
  static const SavedValue<int>& CompletedChallengeLevelNum() {
    static const SavedValue<int> v{Values::COMPLETED_CHALLENGE_LEVEL_NUM, 0};
    return v;
  }
  // Continues left in the challenge run.
  static const SavedValue<int>& ChallengeContinueChance() {
    static const SavedValue<int> v{Values::CHALLENGE_CONTINUE_CHANCE, 0};
    return v;
  }

  // Adds to a counter; adding 0 writes nothing.
  static void Add(const SavedValue<int>& value, int amount) {
    if (amount != 0) value.Set(value.Get() + amount);
  }
};
