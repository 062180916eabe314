#pragma once
// The game screen's own saved values: the run of failed attempts at one level, and the best
// stars and score of each main level (per-level keys, the game's shared names). Keys and formats
// are stored progress: never rename one.
#include <string>

#include "foundation/saved_value.h"
#include "foundation/values.h"

struct GameScreenSaves {
  // The level and package of the last attempt left or lost, and how many times in a row.
  static const SavedValue<int>& PrevFailedLevelIdx() {
    static const SavedValue<int> v{"prev_failed_level_Idx", -1};
    return v;
  }
  static const SavedValue<std::string>& PrevFailedPackage() {
    static const SavedValue<std::string> v{"prev_failed_package", ""};
    return v;
  }
  static const SavedValue<int>& PrevLevelFailedCount() {
    static const SavedValue<int> v{"prev_level_failed_count", 0};
    return v;
  }
  // The stars (2 or 3) and the best score of a won main level; 0 before.
  static SavedValue<int> LevelStars(int level) { return {Values::GetLevelStarEntryName(level), 0}; }
  static SavedValue<int> LevelHighScore(int level) { return {Values::GetLevelHighScoreEntryName(level), 0}; }
};
