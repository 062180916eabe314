/*
 * Turns the catalogue's JSON into an ordered list of level names and keeps the player's challenge
 * progress in saved values. A catalogue is taken whole or not at all: Load gives up at the first
 * entry without a name, so a bad entry can't shift the numbers of the levels after it. The
 * progress functions are static and need no catalogue; they share one next-level value and one
 * star count per level.
 */
#include "progression/challenge/challenge_level_system.h"

#include <algorithm>

#include "foundation/values.h"
#include "game/board/level_info.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"

namespace PellmoraKit {

std::string ChallengeLevelSystem::GetLevelName(int index) const {
  // Level numbers start at 1 and the list at 0: of three levels, 1 reads element 0 and 3 reads
  // element 2, while 0 and 4 give "".
  if (index < 1 || index > LevelCount()) return "";
  return levelAnnotations[static_cast<size_t>(index - 1)].levelName;
}

std::vector<std::shared_ptr<LevelInfo>> ChallengeLevelSystem::GetLevelInfos() const {
  std::vector<std::shared_ptr<LevelInfo>> levels;
  levels.reserve(levelAnnotations.size());
  for (const LevelAnnotation& annotation : levelAnnotations)
    levels.push_back(FileUtils::LoadLevel(kLevelFolder + annotation.levelName));
  return levels;
}

std::shared_ptr<ChallengeLevelSystem> ChallengeLevelSystem::Load(const std::string& key) {
  auto text = pf::Resources::LoadText(key + ".json");
  if (!text) {
    pf::Log::Error("challenge catalogue " + key + ".json is missing");
    return nullptr;
  }
  // Parsing is told not to throw, so malformed text yields a value that is no object and ends in
  // the refusal below.
  pf::Json json = pf::Json::parse(*text, nullptr, false);
  const pf::Json* list = json.is_object() && json.contains("levelAnnotations") ? &json["levelAnnotations"] : nullptr;
  if (!list || !list->is_array()) {
    pf::Log::Error("challenge catalogue " + key + ".json refused: no list levelAnnotations");
    return nullptr;
  }
  auto system = std::make_shared<ChallengeLevelSystem>();
  for (const pf::Json& entry : *list) {
    LevelAnnotation annotation;
    // An entry is {levelName, levelDescription}, or the bare name.
    if (entry.is_string()) {
      annotation.levelName = entry.get<std::string>();
    } else if (entry.is_object() && entry.contains("levelName") && entry["levelName"].is_string()) {
      annotation.levelName = entry["levelName"].get<std::string>();
      if (entry.contains("levelDescription") && entry["levelDescription"].is_string())
        annotation.levelDescription = entry["levelDescription"].get<std::string>();
    }
    // Also catches entries of any other type, whose name was never filled. The number logged
    // counts from 1: after two accepted entries it is 3.
    if (annotation.levelName.empty()) {
      pf::Log::Error("challenge catalogue " + key + ".json refused: entry " +
                     std::to_string(system->levelAnnotations.size() + 1) + " has no level name");
      return nullptr;
    }
    system->levelAnnotations.push_back(std::move(annotation));
  }
  return system;
}

SavedValue<int> ChallengeSaves::NextLevel() { return {Values::GetNextLevelEntryName("Challenge"), 0}; }

SavedValue<int> ChallengeSaves::Stars(int level) { return {"challenge_level_stars_" + std::to_string(level), 0}; }

int ChallengeSaves::CurrentLevel() {
  const int saved = NextLevel().Get();
  return saved <= 0 ? 1 : saved;
}

void ChallengeSaves::RecordWin(int level, int stars) {
  if (level < 1) return;
  const SavedValue<int> best = Stars(level);
  // At least one star is stored, since 0 stands for a level never won.
  const int earned = std::clamp(stars, 1, 3);
  // The stars first: a level behind the current one always has its stars.
  if (best.Get() < earned) best.Set(earned);
  // With current level 4, winning 4 moves it to 5, while replaying 2 leaves it at 4 and can only
  // raise the stars of 2.
  if (CurrentLevel() <= level) NextLevel().Set(level + 1);
}

}  // namespace PellmoraKit
