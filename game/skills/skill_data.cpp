/*
 * Counts the charge of skill conditions shot by shot, gives the strength of a skill at a level,
 * and builds skills from JSON. The reader makes the object that fits the kind, fills its own
 * fields, then the common ones and the conditions. Any error it detects drops the whole skill and
 * leaves the reason in error.
 */
#include "game/skills/skill_data.h"

namespace PellmoraKit {

// The count is raised without a cap at the threshold. isUpdated starts true and is cleared when a
// counting kind gains nothing from the shot; Passive leaves the count alone and the flag true.
void SkillCondition::UpdateCondition(bool isEffective, bool isBounced, bool isPenetrated, bool /*isFallingShoot*/,
                                     int destroyBubbleCount, int fallingBubbleCount) {
  isUpdated = true;
  switch (skillConditionType) {
    // A miss breaks an unfinished combo but not a full one: with threshold 5, a count of 3 falls
    // to 0 while a count of 5 stays. The reset to 0 is a change too, so isUpdated remains true for
    // it.
    case SkillConditionType::ComboNum:
      if (isEffective) {
        ++count;
      } else if (count == 0 || count >= threshold) {
        isUpdated = false;
      } else {
        count = 0;
      }
      break;
    case SkillConditionType::EffectiveShootNum:
      if (isEffective)
        ++count;
      else
        isUpdated = false;
      break;
    case SkillConditionType::NonEffectiveShootNum:
      if (!isEffective)
        ++count;
      else
        isUpdated = false;
      break;
    // Charges by bubbles, not by shots, so one shot can overshoot: a count of 8 and 5 destroyed
    // bubbles give 13.
    case SkillConditionType::DestroyBubbleNum:
      count += destroyBubbleCount;
      if (destroyBubbleCount == 0) isUpdated = false;
      break;
    case SkillConditionType::Passive:
      break;
    case SkillConditionType::EffectiveBounceShootNum:
      if (isEffective && isBounced)
        ++count;
      else
        isUpdated = false;
      break;
    case SkillConditionType::EffectivePenetrateShootNum:
      if (isEffective && isPenetrated)
        ++count;
      else
        isUpdated = false;
      break;
    // Goes by the number of fallen bubbles; the falling flag of the shot is not consulted.
    case SkillConditionType::FallingShootNum:
      count += fallingBubbleCount;
      if (fallingBubbleCount == 0) isUpdated = false;
      break;
    // The limits of 10 here and 20 below are inclusive and independent, so an effective shot
    // destroying 25 bubbles charges both kinds.
    case SkillConditionType::BigShootNum:
      if (isEffective && destroyBubbleCount >= 10)
        ++count;
      else
        isUpdated = false;
      break;
    case SkillConditionType::MegaShootNum:
      if (isEffective && destroyBubbleCount >= 20)
        ++count;
      else
        isUpdated = false;
      break;
  }
}

// At level 3, AddBubble gives 3, RandomRemoveBubbles 30, RandomExplosions 4, ColorChange 8, and a
// kind without its own case 7.
int MagicSkillData::GetPropNum(int L) const {
  switch (magicSkillType) {
    case MagicSkillType::AddBubble:
      return L;
    case MagicSkillType::RandomRemoveBubbles:
      return 10 * L;
    case MagicSkillType::RandomExplosions:
    case MagicSkillType::SelectElimination:
      return L + 1;
    case MagicSkillType::ColorChange:
    case MagicSkillType::StrongBlockerExplosions:
    case MagicSkillType::CoverExplosions:
      return 2 * L + 2;
    default:
      return 2 * L + 1;
  }
}

// At level 2, Rainbow gives 2, ColorElimination 6 and a kind without its own case 5.
int SpecialBubbleSkillData::GetPropNum(int L) const {
  using T = SpecialBubble::SpecialBubbleType;
  switch (specialBubbleType) {
    case T::RingExplode:
    case T::Rainbow:
      return L;
    case T::ColorElimination:
      return 2 * L + 2;
    default:
      return 2 * L + 1;
  }
}

namespace {

// An absent field is no error and leaves out at its default. A name or a whole number is accepted;
// any other type or an unknown value fails, with out untouched.
template <class E>
bool ReadEnum(const pf::Json& json, const char* field, E& out, std::string& error) {
  if (!json.contains(field)) return true;
  const pf::Json& v = json.at(field);
  std::optional<E> value;
  if (v.is_string())
    value = EnumFromName<E>(v.get<std::string>());
  else if (v.is_number_integer())
    value = EnumFromInt<E>(v.get<int>());
  if (!value) {
    error = std::string("unknown ") + field + " " + v.dump();
    return false;
  }
  out = *value;
  return true;
}

}  // namespace

std::shared_ptr<SkillData> SkillDataFromJson(const pf::Json& json, std::string& error) {
  if (!json.is_object()) {
    error = "a skill is not an object";
    return nullptr;
  }
  const std::string kind = json.value("kind", std::string{});
  std::shared_ptr<SkillData> skill;
  if (kind == "MagicSkill") {
    // Held by its own type until the field that only this kind has is read, then stored as a plain
    // SkillData.
    auto magic = std::make_shared<MagicSkillData>();
    if (!ReadEnum(json, "magicSkillType", magic->magicSkillType, error)) return nullptr;
    skill = magic;
  } else if (kind == "SpecialBubbleSkill") {
    auto special = std::make_shared<SpecialBubbleSkillData>();
    if (!ReadEnum(json, "specialBubbleType", special->specialBubbleType, error)) return nullptr;
    special->skillBubblePrefab = json.value("skillBubblePrefab", std::string{});
    skill = special;
  } else if (kind == "PassiveSkill") {
    skill = std::make_shared<PassiveSkillData>();
  } else {
    error = "unknown skill kind '" + kind + "'";
    return nullptr;
  }
  skill->skillName = json.value("skillName", std::string{});
  skill->skillSprite = json.value("skillSprite", std::string{});
  if (json.contains("skillConditions")) {
    const pf::Json& list = json.at("skillConditions");
    if (!list.is_array()) {
      error = "skillConditions is not a list";
      return nullptr;
    }
    for (const pf::Json& entry : list) {
      SkillCondition condition;
      if (!entry.is_object()) {
        error = "a skill condition is not an object";
        return nullptr;
      }
      if (!ReadEnum(entry, "skillConditionType", condition.skillConditionType, error)) return nullptr;
      // Fetched as JSON, not as an int, so that the type can be checked before conversion: 2.5 is
      // refused instead of being cut to 2. A missing threshold counts as 1.
      const pf::Json threshold = entry.value("threshold", pf::Json(1));
      if (!threshold.is_number_integer()) {
        error = "threshold is not a whole number";
        return nullptr;
      }
      condition.threshold = threshold.get<int>();
      skill->skillConditions.push_back(condition);
    }
  }
  return skill;
}

}  // namespace PellmoraKit
