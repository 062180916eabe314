#pragma once
// The saved values of the characters and the profile: who is owned, each character's level, its
// progress to the next one and its skills' levels, the skins owned, the title slots. The keys are
// the stored progress: never rename one. An ownership flag counts once it is above 0.
#include <string>

#include "foundation/saved_value.h"
#include "foundation/values.h"

struct CharacterSaves {
  // "Has<name>".
  static SavedValue<int> Owned(const std::string& characterName) { return {"Has" + characterName, 0}; }
  static bool Owns(const std::string& characterName) { return Owned(characterName).Get() > 0; }
  static SavedValue<int> Level(const std::string& characterName) { return {characterName + "Level", 1}; }
  static SavedValue<int> LevelProgress(const std::string& characterName) {
    return {characterName + "LevelProgress", 0};
  }
  static SavedValue<int> SkillLevel(const std::string& characterName, int skillIdx) {
    return {characterName + "SkillIdx" + std::to_string(skillIdx), 1};
  }
  // "has_skin_<name>".
  static SavedValue<int> SkinOwned(const std::string& skinName) { return {"has_skin_" + skinName, 0}; }
  static bool OwnsSkin(const std::string& skinName) { return SkinOwned(skinName).Get() > 0; }
  // Above 0 once the first start gave the default character.
  static const SavedValue<int>& StartGameDefaultGiven() {
    static const SavedValue<int> v{"__start_game_default__", 0};
    return v;
  }
};

struct ProfileSaves {
  // The title shown in slot i of the card; "" for an empty slot.
  static SavedValue<std::string> TitleSlot(int slotIdx) { return {Values::GetTitleEntryName(slotIdx), ""}; }
  // A counter of the statistics panel (the names of Values::gameStatisticsKeys).
  static SavedValue<int> Statistic(const std::string& key) { return {key, 0}; }
};
