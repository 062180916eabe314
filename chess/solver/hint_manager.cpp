/*
 * Keeps a position in a level's stored solution and tells whether a player's move matches it.
 * StartHint loads the solution and resets the position, the step methods move it, and a separate
 * flag says whether the hint is running.
 */
#include "chess/solver/hint_manager.h"

#include "chess/packages/level_package_manager.h"
#include "foundation/resource_io_manager.h"
#include "platform/core/log.h"

namespace Orvik::Puzzle {

void HintManager::StartHint(const std::string& packageName, int levelIdx) {
  pf::Log::Info("start hint");
  isInHint = true;
  instructionIdx = 0;
  solution = LoadSolution(packageName, levelIdx);
}

std::optional<Solution> HintManager::LoadSolution(const std::string& packageName, int levelIdx) {
  auto* packages = LevelPackageManager::Instance();
  const std::string packagePath = packages ? packages->PackageNameToResourcePath(packageName) : "";
  // The root has an empty path too, so its name ends here like an unknown one.
  if (packagePath.empty()) {
    pf::Log::Error("no solution for package " + packageName + ": the package tree has no such package");
    return std::nullopt;
  }
  // Level 3 of package B inside group A loads "Solutions/A/B/solution_3".
  return ResourceIOManager::LoadResource<Solution>("Solutions/" + packagePath + "/solution_" +
                                                   std::to_string(levelIdx));
}

void HintManager::RestartHint() {
  pf::Log::Info("restart hint");
  isInHint = true;
}

bool HintManager::IsSameAsInstructed(const MoveInstruction& moveInstruction) const {
  if (!solution || instructionIdx < 0 || instructionIdx >= static_cast<int>(solution->instructions.size()))
    return false;
  return solution->instructions[static_cast<size_t>(instructionIdx)] == moveInstruction;
}

void HintManager::NextInstruction() {
  const int count = solution ? static_cast<int>(solution->instructions.size()) : 0;
  // The index may reach the count but not pass it: with 3 instructions it goes from 2 to 3 and the
  // hint ends. Without a solution the count is 0 and the first call ends it.
  if (instructionIdx < count) ++instructionIdx;
  if (instructionIdx >= count) isInHint = false;
}

void HintManager::PrevInstruction() {
  if (instructionIdx > 0) --instructionIdx;
  else instructionIdx = 0;
}

}  // namespace Orvik::Puzzle
