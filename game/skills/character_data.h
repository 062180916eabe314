#pragma once
// A playable animal: its name (the key of all its saved progress), its pictures, its rarity,
// its skills and its table of score bonuses. Assets live under "Characters/" + name.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/skills/skill_data.h"
#include "platform/core/json.h"

namespace PellmoraKit {

enum class Rarity { Normal, Rare, SuperRare };

template <>
struct EnumNames<Rarity> {
  static constexpr std::array<std::string_view, 3> names{"Normal", "Rare", "SuperRare"};
};

// The integer nearest to x, a half going to the even neighbour, on single-precision floats.
int RoundHalfToEven(float x);

class PropertySystem {
 public:
  struct Property {
    SkillConditionType skillConditionType = SkillConditionType::ComboNum;
    int basicBonus = 0;
    int incrementBonus = 0;
    int GetBonusPointByLevel(Rarity rarity, int level) const;
  };
  std::vector<Property> properties;

  // The first property of that kind; none when there is none.
  std::optional<Property> GetProperty(SkillConditionType type) const;
  // -1 (and one error line) when the table lacks the kind.
  int GetBonusPointByLevel(SkillConditionType type, Rarity rarity, int level) const;
};

class CharacterData {
 public:
  // Template and picture keys.
  std::string characterPrefab;
  std::string armsPrefab;
  std::string characterName;
  std::string characterSprite;
  std::string characterIconSprite;
  std::string characterSquareIconSprite;
  std::vector<std::shared_ptr<SkillData>> skillDatas;
  Rarity rarity = Rarity::Normal;
  PropertySystem propertySystem;
  std::vector<SkillConditionType> bonusConditions;

  // Every condition count of every skill back to 0.
  void Init();
  std::string GetRarityString() const;
  int GetBonusPoint(SkillConditionType type, int level) const;
  // The extra score of one shot at the saved character level.
  int GetShotBonusPoint(bool isEffective, bool isBounced, bool isPenetrated, int destroyBubbleNum, int comboNum) const;
  int GetShotBonusPoint(int level, bool isEffective, bool isBounced, bool isPenetrated, int destroyBubbleNum,
                        int comboNum) const;

  // The asset's JSON; nothing (with the reason in error) when a field is malformed.
  static std::optional<CharacterData> FromJson(const pf::Json& json, std::string& error);
  // The bonus kinds the game asks of every character.
  static const std::vector<SkillConditionType>& BonusKindsReadInPlay();

  // The loaded asset "Characters/" + name, shared by every user in the running game (the charge
  // counts are the asset's); null (with one log line) when there is none or it is unusable.
  static std::shared_ptr<CharacterData> Load(const std::string& characterName);
  // Forgets the animals loaded in the running game (tests).
  static void ClearLoaded();
};

}  // namespace PellmoraKit
