/*
 * Loads characters from JSON and works out the bonus points their shots earn. Load keeps one
 * shared CharacterData per name in the current game's context; on a miss it fetches the record and
 * lets FromJson check and fill it. For a shot, GetShotBonusPoint adds up several bonus kinds, and
 * GetBonusPoint passes each to the PropertySystem together with the character's rarity. Holders of
 * a loaded character share one object, so a change made through one is seen by the others.
 */
#include "game/skills/character_data.h"

#include <cmath>
#include <map>

#include "foundation/game_context.h"
#include "foundation/resource_io_manager.h"
#include "foundation/values.h"
#include "platform/core/log.h"

namespace PellmoraKit {

// nearbyint follows the current rounding mode, by default to nearest with ties to even: 2.5 gives
// 2 and 3.5 gives 4.
int RoundHalfToEven(float x) { return static_cast<int>(std::nearbyint(x)); }

// Rarity scales the growth per level, not the basic bonus. For Rare the increment is rounded
// before it is multiplied: with basic 10, increment 5 and level 3, 7.5 becomes 8 and the result is
// 34, against 25 for Normal and 40 for SuperRare.
int PropertySystem::Property::GetBonusPointByLevel(Rarity rarity, int level) const {
  switch (rarity) {
    case Rarity::Normal:
      return basicBonus + incrementBonus * level;
    case Rarity::Rare:
      return basicBonus + RoundHalfToEven(1.5f * static_cast<float>(incrementBonus)) * level;
    case Rarity::SuperRare:
      return basicBonus + 2 * incrementBonus * level;
  }
  return basicBonus;
}

// The first match wins if a kind is listed twice; the caller gets a copy.
std::optional<PropertySystem::Property> PropertySystem::GetProperty(SkillConditionType type) const {
  for (const auto& property : properties)
    if (property.skillConditionType == type) return property;
  return std::nullopt;
}

// A missing kind logs an error and yields -1, not 0.
int PropertySystem::GetBonusPointByLevel(SkillConditionType type, Rarity rarity, int level) const {
  auto property = GetProperty(type);
  if (!property) {
    pf::Log::Error("no such property with condition : " + std::string(EnumName(type)));
    return -1;
  }
  return property->GetBonusPointByLevel(rarity, level);
}

void CharacterData::Init() {
  for (auto& skill : skillDatas)
    if (skill) skill->Init();
}

std::string CharacterData::GetRarityString() const {
  switch (rarity) {
    case Rarity::Rare:
      return "R";
    case Rarity::SuperRare:
      return "SR";
    default:
      return "N";
  }
}

// Binds the character's own rarity, so callers supply only the kind and the level.
int CharacterData::GetBonusPoint(SkillConditionType type, int level) const {
  return propertySystem.GetBonusPointByLevel(type, rarity, level);
}

// Looks the level up by characterName and leaves the sum to the overload below.
int CharacterData::GetShotBonusPoint(bool isEffective, bool isBounced, bool isPenetrated, int destroyBubbleNum,
                                     int comboNum) const {
  return GetShotBonusPoint(Values::GetCharacterLevel(characterName), isEffective, isBounced, isPenetrated,
                           destroyBubbleNum, comboNum);
}

int CharacterData::GetShotBonusPoint(int level, bool isEffective, bool isBounced, bool isPenetrated,
                                     int destroyBubbleNum, int comboNum) const {
  using T = SkillConditionType;
  // A shot without effect earns this one kind alone; bounces, penetration, size and combo are not
  // looked at.
  if (!isEffective) return GetBonusPoint(T::NonEffectiveShootNum, level);
  int bonus = GetBonusPoint(T::EffectiveShootNum, level);
  if (isBounced) bonus += GetBonusPoint(T::EffectiveBounceShootNum, level);
  if (isPenetrated) bonus += GetBonusPoint(T::EffectivePenetrateShootNum, level);
  // The size bonuses stack: 9 bubbles earn neither, 10 to 19 the big one, 20 or more both.
  if (destroyBubbleNum >= 10) {
    bonus += GetBonusPoint(T::BigShootNum, level);
    if (destroyBubbleNum >= 20) bonus += GetBonusPoint(T::MegaShootNum, level);
  }
  // Each combo step past the first adds a tenth: combo 1 gives factor 1.0, combo 3 gives 1.2. If
  // the kinds are worth 10 for the effective shot, 5 for the bounce, 20 for big, 30 for mega and
  // 15 for combo, a bounced shot of 25 bubbles at combo 3 earns 10 + 5 + 20 + 30 + 18 = 83.
  const float factor = 1.0f + static_cast<float>(comboNum - 1) * 0.1f;
  bonus += RoundHalfToEven(factor * static_cast<float>(GetBonusPoint(T::ComboNum, level)));
  return bonus;
}

// Wider than what GetShotBonusPoint reads: DestroyBubbleNum and FallingShootNum are not used
// there.
const std::vector<SkillConditionType>& CharacterData::BonusKindsReadInPlay() {
  using T = SkillConditionType;
  static const std::vector<T> kinds{T::ComboNum,        T::EffectiveShootNum,       T::NonEffectiveShootNum,
                                    T::DestroyBubbleNum, T::EffectiveBounceShootNum, T::EffectivePenetrateShootNum,
                                    T::FallingShootNum, T::BigShootNum,             T::MegaShootNum};
  return kinds;
}

namespace {

// Data may give an enum by name or by number; any other JSON type counts as unknown.
template <class E>
std::optional<E> EnumOf(const pf::Json& v) {
  if (v.is_string()) return EnumFromName<E>(v.get<std::string>());
  if (v.is_number_integer()) return EnumFromInt<E>(v.get<int>());
  return std::nullopt;
}

// A missing field and one that is not a string both come back empty, so a wrongly typed prefab or
// sprite name raises no error.
std::string Text(const pf::Json& json, const char* field) {
  auto it = json.find(field);
  return it != json.end() && it->is_string() ? it->get<std::string>() : std::string{};
}

}  // namespace

// Stops at the first bad entry, puts the reason in error and returns nothing, so a half-filled
// character never gets out. Only characterName is required; absent lists stay empty.
std::optional<CharacterData> CharacterData::FromJson(const pf::Json& json, std::string& error) {
  if (!json.is_object()) {
    error = "a character is not an object";
    return std::nullopt;
  }
  CharacterData data;
  data.characterPrefab = Text(json, "characterPrefab");
  data.armsPrefab = Text(json, "armsPrefab");
  data.characterName = Text(json, "characterName");
  data.characterSprite = Text(json, "characterSprite");
  data.characterIconSprite = Text(json, "characterIconSprite");
  data.characterSquareIconSprite = Text(json, "characterSquareIconSprite");
  if (data.characterName.empty()) {
    error = "characterName is missing";
    return std::nullopt;
  }
  // An absent rarity keeps the default, but one that is present and unknown rejects the character.
  if (json.contains("rarity")) {
    auto rarity = EnumOf<Rarity>(json.at("rarity"));
    if (!rarity) {
      error = "unknown rarity " + json.at("rarity").dump();
      return std::nullopt;
    }
    data.rarity = *rarity;
  }
  if (auto it = json.find("skillDatas"); it != json.end()) {
    if (!it->is_array()) {
      error = "skillDatas is not a list";
      return std::nullopt;
    }
    for (const pf::Json& entry : *it) {
      auto skill = SkillDataFromJson(entry, error);
      if (!skill) return std::nullopt;
      data.skillDatas.push_back(std::move(skill));
    }
  }
  if (auto it = json.find("propertySystem"); it != json.end()) {
    // A propertySystem without properties reads as an empty list.
    const pf::Json& list = it->value("properties", pf::Json::array());
    if (!list.is_array()) {
      error = "properties is not a list";
      return std::nullopt;
    }
    for (const pf::Json& entry : list) {
      PropertySystem::Property property;
      auto type = entry.is_object() && entry.contains("skillConditionType")
                      ? EnumOf<SkillConditionType>(entry.at("skillConditionType"))
                      : std::nullopt;
      // An absent bonus counts as 0, while a fraction or a string fails the check below. An entry
      // that is not an object has no type and ends in the same error.
      const pf::Json basic = entry.is_object() ? entry.value("basicBonus", pf::Json(0)) : pf::Json();
      const pf::Json increment = entry.is_object() ? entry.value("incrementBonus", pf::Json(0)) : pf::Json();
      if (!type || !basic.is_number_integer() || !increment.is_number_integer()) {
        error = "malformed bonus property " + entry.dump();
        return std::nullopt;
      }
      property.skillConditionType = *type;
      property.basicBonus = basic.get<int>();
      property.incrementBonus = increment.get<int>();
      data.propertySystem.properties.push_back(property);
    }
  }
  if (auto it = json.find("bonusConditions"); it != json.end()) {
    if (!it->is_array()) {
      error = "bonusConditions is not a list";
      return std::nullopt;
    }
    for (const pf::Json& entry : *it) {
      auto type = EnumOf<SkillConditionType>(entry);
      if (!type) {
        error = "unknown bonus condition " + entry.dump();
        return std::nullopt;
      }
      data.bonusConditions.push_back(*type);
    }
  }
  return data;
}

namespace {

// The resource reader's record form of a character asset.
struct CharacterRecord {
  pf::Json json;
  // Accepts any JSON unchanged, so checking is left to CharacterData::FromJson, which can say what
  // is wrong.
  static std::optional<CharacterRecord> FromJson(const pf::Json& json) { return CharacterRecord{json}; }
  pf::Json ToJson() const { return json; }
};

// The animals loaded in the running game: play changes their skill progress, so each game has
// its own.
struct LoadedCharacters {
  std::map<std::string, std::shared_ptr<CharacterData>> byName;
};
std::map<std::string, std::shared_ptr<CharacterData>>& Loaded() {
  return GameContext::Current().Own<LoadedCharacters>().byName;
}

}  // namespace

// The cache key is the requested name, not the characterName inside the data. Failures return null
// and are not cached, so the next call tries again.
std::shared_ptr<CharacterData> CharacterData::Load(const std::string& characterName) {
  auto& loaded = Loaded();
  if (auto it = loaded.find(characterName); it != loaded.end()) return it->second;
  auto record = ResourceIOManager::LoadCharacterData<CharacterRecord>(characterName);
  if (!record) {
    pf::Log::Error("no character data for '" + characterName + "'");
    return nullptr;
  }
  std::string error;
  auto data = FromJson(record->json, error);
  if (!data) {
    pf::Log::Error("character data 'Characters/" + characterName + "' is unusable: " + error);
    return nullptr;
  }
  auto shared = std::make_shared<CharacterData>(std::move(*data));
  loaded[characterName] = shared;
  return shared;
}

// Drops only the cache's own references: a character still held elsewhere lives on, and the next
// Load builds a separate, fresh object.
void CharacterData::ClearLoaded() { Loaded().clear(); }

}  // namespace PellmoraKit
