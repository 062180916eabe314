#pragma once
// The catalogue of tutorial packages and their puzzle levels, and the writer of solution files.
#include <optional>
#include <string>
#include <vector>

#include "chess/solver/solution.h"
#include "foundation/singleton.h"

namespace Orvik::Puzzle {

// A puzzle level of a tutorial package (not a bubble level).
struct LevelInfo {
  int stateNum = 0;
  int stepNum = 0;
  std::string levelFileName;
  std::string description;

  LevelInfo() = default;
  explicit LevelInfo(std::string fileName) : levelFileName(std::move(fileName)) {}
};

struct TutorialPackageInfo {
  std::string packageName;
  std::vector<LevelInfo> levelInfos;
};

class LevelOrderManager : public Singleton<LevelOrderManager> {
 public:
  std::vector<TutorialPackageInfo> tutorialPackageInfos;
  // Scene settings no operation reads.
  std::string packageName, fromPackageName, toPackageName;
  int afterLevelIdx = 0;

  // The first entry of that name; null when there is none.
  const TutorialPackageInfo* GetTutorialPackageInfoByName(const std::string& name) const;
  // Its number of levels; 0 for a package that is not listed.
  int GetTutorialLevelNumInPackageByName(const std::string& name) const;
  // The level's file name; empty for a package that is not listed or an index out of range.
  std::string GetTutorialLevelName(const std::string& name, int levelIdx) const;
  // Writes folerName + "/solution_" + levelIdx + ".bytes" (created or replaced, crash-safely) in
  // the form the hint cursor loads; false, with a log line, when it cannot.
  bool SaveSolution(const Solution& solution, const std::string& folerName, int levelIdx);
};

}  // namespace Orvik::Puzzle
