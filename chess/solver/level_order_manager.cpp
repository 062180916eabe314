/*
 * Answers questions about the tutorial packages by searching their list by name, and writes
 * solutions to files. The count and file name lookups share one search, so all of them agree on
 * which entry a repeated name means.
 */
#include "chess/solver/level_order_manager.h"

#include "foundation/json_helper.h"
#include "foundation/resource_io_manager.h"
#include "platform/core/log.h"
#include "platform/storage/data_files.h"

namespace Orvik::Puzzle {

const TutorialPackageInfo* LevelOrderManager::GetTutorialPackageInfoByName(const std::string& name) const {
  // The pointer returned leads into the vector itself, so it must not be kept across a change to
  // the list.
  for (const TutorialPackageInfo& info : tutorialPackageInfos)
    if (info.packageName == name) return &info;
  return nullptr;
}

int LevelOrderManager::GetTutorialLevelNumInPackageByName(const std::string& name) const {
  const TutorialPackageInfo* info = GetTutorialPackageInfoByName(name);
  return info ? static_cast<int>(info->levelInfos.size()) : 0;
}

std::string LevelOrderManager::GetTutorialLevelName(const std::string& name, int levelIdx) const {
  const TutorialPackageInfo* info = GetTutorialPackageInfoByName(name);
  if (!info || levelIdx < 0 || levelIdx >= static_cast<int>(info->levelInfos.size())) return "";
  return info->levelInfos[static_cast<size_t>(levelIdx)].levelFileName;
}

bool LevelOrderManager::SaveSolution(const Solution& solution, const std::string& folerName, int levelIdx) {
  // Level 3 gives "solution_3.bytes", the same stem HintManager::LoadSolution asks for; keep the
  // two in step.
  const std::string name = "solution_" + std::to_string(levelIdx) + ".bytes";
  pf::DataFiles folder(folerName);
  // The solution becomes JSON first and is then encoded together with its type name.
  const std::string bytes = ResourceIOManager::EncodeObject(Solution::kSerialTypeName, JsonHelper::ToJson(solution));
  if (!folder.Write(name, bytes)) return false;
  pf::Log::Info("solution is saved to path : " + folder.PathOf(name));
  return true;
}

}  // namespace Orvik::Puzzle
