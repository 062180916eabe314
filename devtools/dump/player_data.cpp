/*
 * Collects saved values from the preferences, the character registry and the item manager, and
 * turns them into one JSON text. PlayerData::Setup has to run before ToString, which writes what
 * Setup gathered and reads the items through the pointer it stored. GameStatistics keeps its
 * counters as text pairs, and Init converts them to numbers as a separate step.
 */
#include "devtools/dump/player_data.h"

#include "characters/roster/character_registry.h"
#include "economy/item_manager.h"
#include "foundation/values.h"
#include "platform/storage/prefs.h"

namespace PellmoraKit {

void GameStatistics::Setup() {
  preferenceKeyValuePairs.clear();
  for (const std::string& key : Values::gameStatisticsKeys)
    preferenceKeyValuePairs.push_back({key, kIntType, std::to_string(pf::PlayerPrefs::GetInt(key, 0))});
}

void GameStatistics::Init() {
  if (initialized) return;
  initialized = true;
  for (const PreferenceKeyValuePair& pair : preferenceKeyValuePairs) {
    if (pair.typeStr != kIntType) continue;
    // stoi throws on text that is not a number or does not fit an int; such a counter is left out
    // of the map and the others still load.
    try {
      dict[pair.key] = std::stoi(pair.valueStr);
    } catch (const std::exception&) {
    }
  }
}

pf::OrderedJson GameStatistics::ToJson() const {
  pf::OrderedJson pairs = pf::OrderedJson::array();
  for (const PreferenceKeyValuePair& pair : preferenceKeyValuePairs)
    pairs.push_back({{"key", pair.key}, {"typeStr", pair.typeStr}, {"valueStr", pair.valueStr}});
  return {{"preferenceKeyValuePairs", pairs}};
}

void PlayerData::Setup() {
  // A fresh object also drops the old map and its initialized flag, so Init can convert the new
  // pairs.
  gameStatistics = GameStatistics{};
  gameStatistics.Setup();
  ownedCharacterNames.clear();
  for (const CharacterDataPtr& data : CharacterRegistry::LoadAllCharacterDatas())
    if (Values::HasCharacter(data->characterName)) ownedCharacterNames.push_back(data->characterName);
  ItemManager* items = ItemManager::Instance();
  // This points at the manager's own record, so ToString shows item changes made after Setup, and
  // the pointer must not be used once that record is gone.
  playerItems = items ? &items->GetPlayerItems() : nullptr;
  playerAvatarIconName = pf::PlayerPrefs::GetString(Values::AVATAR_NAME, "");
  playerNickName = pf::PlayerPrefs::GetString(Values::NICK_NAME, "");
  currentTitleName = pf::PlayerPrefs::GetString(Values::CURRENT_TITLE_NAME, "");
}

std::string PlayerData::ToString() const {
  pf::OrderedJson json;
  json["gameStatistics"] = gameStatistics.ToJson();
  json["playerAvatarIconName"] = playerAvatarIconName;
  json["playerNickName"] = playerNickName;
  json["currentTitleName"] = currentTitleName;
  json["ownedCharacterNames"] = ownedCharacterNames;
  // Exceptions are turned off for this parse, so unreadable items text does not stop the dump;
  // without an item manager the field is null.
  json["playerItems"] = playerItems ? pf::OrderedJson::parse(playerItems->ToFileText(), nullptr, false) : pf::OrderedJson();
  return json.dump();
}

}  // namespace PellmoraKit
