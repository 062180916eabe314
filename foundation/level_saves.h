#pragma once
// The saved values of each main level (numbered from 1), read by the game screen, its popups and
// the level statistics. Keys and formats are stored progress: never rename one.
#include <string>

#include "foundation/saved_value.h"

struct LevelSaves {
  // The stars won on the level; 0 before its first pass.
  static SavedValue<int> Stars(int level) { return {"level_stars_" + std::to_string(level), 0}; }
  static SavedValue<int> DifficultStars(int level) { return {"difficult_level_stars_" + std::to_string(level), 0}; }
  static SavedValue<int> HighScore(int level) { return {"highscore_level_" + std::to_string(level), 0}; }
  // The fewest shots of a pass; 100000 before the first one.
  static SavedValue<int> OperationNum(int level) {
    return {"operation_num_level_" + std::to_string(level), 100000};
  }
  // Flags, set (1) once: the level was tried; its first-pass reward was taken.
  static SavedValue<int> Attempted(int level) { return {"level_attempted_" + std::to_string(level), 0}; }
  static SavedValue<int> FirstPassRewardClaimed(int level) {
    return {"level_first_pass_" + std::to_string(level), 0};
  }
  // How often the level was continued for diamonds.
  static SavedValue<int> DiamondContinue(int level) {
    return {"diamond_continue_level_" + std::to_string(level), 0};
  }
};
