#pragma once
// The challenge catalogue ("Configuration/ChallengeLevelSystem": the levels of a challenge run,
// in order, under Levels/Challenge) and the progress its numbered buttons show: the current
// challenge level and the stars of each one won.
#include <memory>
#include <string>
#include <vector>

#include "foundation/saved_value.h"

namespace PellmoraKit {

class LevelInfo;

class ChallengeLevelSystem {
 public:
  struct LevelAnnotation {
    std::string levelName;  // the asset's name under Levels/Challenge
    std::string levelDescription;
  };
  std::vector<LevelAnnotation> levelAnnotations;

  // The asset name of challenge level index (from 1); "" outside 1 to the count.
  std::string GetLevelName(int index) const;
  int LevelCount() const { return static_cast<int>(levelAnnotations.size()); }
  // Every level of the catalogue, in order; a missing asset is a null entry.
  std::vector<std::shared_ptr<LevelInfo>> GetLevelInfos() const;

  // Null (with one log line) when the catalogue is missing or broken.
  static std::shared_ptr<ChallengeLevelSystem> Load(const std::string& key = kDefaultKey);
  static constexpr const char* kDefaultKey = "Configuration/ChallengeLevelSystem";
  static constexpr const char* kLevelFolder = "Challenge/";
};

// What the challenge buttons and the challenge popup keep. Stored keys: never rename one.
struct ChallengeSaves {
  // The furthest challenge level reached: one past the highest won ("ChallengeNextLevel").
  static SavedValue<int> NextLevel();
  // The stars of challenge level n, the best of its wins (1 to 3; 0 while never won).
  static SavedValue<int> Stars(int level);
  // Milestone k of the challenge popup is claimed.
  static SavedValue<int> RewardClaimed(int milestone) { return {"challenge_reward" + std::to_string(milestone), 0}; }
  // The current challenge level of the buttons: the saved one, 1 while none is saved.
  static int CurrentLevel();
  // Challenge level n was won in a run with these stars: its best stars are kept and the
  // current level moves past it (never back).
  static void RecordWin(int level, int stars);
};

}  // namespace PellmoraKit
