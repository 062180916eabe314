#pragma once
// The daily view's and the goals' own saved values. Keys and formats are every player's stored
// progress: never rename one.
#include <string>

#include "foundation/saved_value.h"

struct DailySaves {
  // Days logged in one after another, 0 to 6 (the login track's day).
  static const SavedValue<int>& ContinuousLoginDays() {
    static const SavedValue<int> v{"ContinuousLoginDayNum", 0};
    return v;
  }
  // The rewards ready in the daily view, as the level map's badge shows them.
  static const SavedValue<int>& DailyRewardCount() {
    static const SavedValue<int> v{"daily_reward_count", 0};
    return v;
  }
  // The sum of the achievement levels reached.
  static const SavedValue<int>& Proficiency() {
    static const SavedValue<int> v{"proficiency", 0};
    return v;
  }
  // A goal's plain counter, saved under the name the goal measures.
  static SavedValue<int> GoalCounter(const std::string& name) { return {name, 0}; }
};
