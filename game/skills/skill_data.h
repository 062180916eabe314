#pragma once
// Skills and the counters that charge them. A skill (SkillData) carries its charge conditions;
// the first one is the skill's charge condition. Three kinds: magic skills act on the board,
// energy-bubble skills load a special bubble into the launcher, passive skills do neither.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/board/enums.h"
#include "game/board/special_bubble.h"
#include "platform/core/json.h"

namespace PellmoraKit {

class SkillCondition {
 public:
  enum class SkillConditionType {
    ComboNum,
    EffectiveShootNum,
    NonEffectiveShootNum,
    DestroyBubbleNum,
    Passive,
    EffectiveBounceShootNum,
    EffectivePenetrateShootNum,
    FallingShootNum,
    BigShootNum,
    MegaShootNum
  };

  SkillConditionType skillConditionType = SkillConditionType::ComboNum;
  int threshold = 1;
  int count = 0;
  bool isUpdated = false;

  virtual ~SkillCondition() = default;

  void Init() { count = 0; }
  void ForceFill() {
    count = threshold;
    isUpdated = true;
  }
  float FillRatio() const { return threshold != 0 ? static_cast<float>(count) / static_cast<float>(threshold) : 0.f; }
  int GetProgress() const { return count; }
  bool IsUpdated() const { return isUpdated; }
  virtual bool IsComplete() const { return count >= threshold; }
  // One shot's charge. The falling-shot flag is passed along; no rule reads it.
  void UpdateCondition(bool isEffective, bool isBounced, bool isPenetrated, bool isFallingShoot, int destroyBubbleCount,
                       int fallingBubbleCount);
};

using SkillConditionType = SkillCondition::SkillConditionType;

class SkillData {
 public:
  std::vector<SkillCondition> skillConditions;
  std::string skillSprite;
  std::string skillName;

  virtual ~SkillData() = default;
  // Every condition's count back to 0.
  void Init() {
    for (auto& condition : skillConditions) condition.Init();
  }
  virtual std::string GetSkillTypeStr() const { return ""; }
  // The skill's number at a skill level (radius, rows, bubbles...).
  virtual int GetPropNum(int skillLevel) const { return 2 * skillLevel + 1; }
};

class MagicSkillData : public SkillData {
 public:
  enum class MagicSkillType {
    RemoveCovers,
    StrongRemoveBlockers,
    TriggerBoosters,
    AddBubble,
    WeakRemoveBlockers,
    ColorEliminationMagic,
    RandomRemoveBubbles,
    RandomExplosions,
    ColorChange,
    StrongBlockerExplosions,
    CoverExplosions,
    SelectElimination
  };
  MagicSkillType magicSkillType = MagicSkillType::RemoveCovers;

  std::string GetSkillTypeStr() const override { return "MagicSkill"; }
  int GetPropNum(int skillLevel) const override;
};

class SpecialBubbleSkillData : public SkillData {
 public:
  SpecialBubble::SpecialBubbleType specialBubbleType = SpecialBubble::SpecialBubbleType::RingExplode;
  // Key of the energy bubble's template.
  std::string skillBubblePrefab;

  std::string GetSkillTypeStr() const override { return "SpecialBubbleSkill"; }
  int GetPropNum(int skillLevel) const override;
};

class PassiveSkillData : public SkillData {
 public:
  std::string GetSkillTypeStr() const override { return "PassiveSkill"; }
};

template <>
struct EnumNames<SkillCondition::SkillConditionType> {
  static constexpr std::array<std::string_view, 10> names{"ComboNum",
                                                          "EffectiveShootNum",
                                                          "NonEffectiveShootNum",
                                                          "DestroyBubbleNum",
                                                          "Passive",
                                                          "EffectiveBounceShootNum",
                                                          "EffectivePenetrateShootNum",
                                                          "FallingShootNum",
                                                          "BigShootNum",
                                                          "MegaShootNum"};
};
template <>
struct EnumNames<MagicSkillData::MagicSkillType> {
  static constexpr std::array<std::string_view, 12> names{
      "RemoveCovers",       "StrongRemoveBlockers", "TriggerBoosters",       "AddBubble",
      "WeakRemoveBlockers", "ColorEliminationMagic", "RandomRemoveBubbles", "RandomExplosions",
      "ColorChange",        "StrongBlockerExplosions", "CoverExplosions",   "SelectElimination"};
};

// Reads a skill from its asset JSON: "kind" is "MagicSkill", "SpecialBubbleSkill" or
// "PassiveSkill". Null (with the reason in error) for anything else or a malformed field.
std::shared_ptr<SkillData> SkillDataFromJson(const pf::Json& json, std::string& error);

}  // namespace PellmoraKit
