#pragma once
// Skill levels: what each step of a character's three skills needs (a character level, coins and
// further coins or items), the saved skill levels, and raising a skill by one step.
//
// A step is paid as one change: everything it asks is added up per currency and per item before
// it is compared with the balances, and the price and the new level are saved together, so a
// balance never goes below zero and a skill is never raised without being paid for.
#include <optional>
#include <string>
#include <vector>

#include "economy/item_manager.h"
#include "economy/reward.h"
#include "game/skills/character_data.h"
#include "platform/core/json.h"

class SkillLevelSystem {
 public:
  static constexpr const char* kAssetPath = "Configuration/SkillLevelSystem";
  static constexpr int kSkillCount = 3;

  struct SkillLevelCondition {
    int limitLevel = 1;
    int coinNum = 0;
    std::vector<RewardPtr> constraints;  // CoinReward or ItemReward
  };

  std::vector<SkillLevelCondition> skillLevelCondition1, skillLevelCondition2, skillLevelCondition3;

  // The requirement list of skill 0, 1 or 2; null for any other index.
  const std::vector<SkillLevelCondition>* GetSkillLevelCondition(int skillIdx) const;
  // Entry `level` of the skill's list (the step from level to level + 1); null at the maximum.
  const SkillLevelCondition* GetRequirement(int skillIdx, int level) const;
  // The index of the first entry whose limitLevel exceeds the rarity's maximum level; the list's
  // length when none does. A skill at or above it is at its maximum.
  int GetSkillLevelLimit(int skillIdx, PellmoraKit::Rarity rarity) const;

  // Nothing (with the reason in error) for a malformed asset.
  static std::optional<SkillLevelSystem> FromJson(const pf::Json& json, std::string& error);
  // The asset; empty lists (every skill at its maximum, with an error line) when it can't be used.
  static SkillLevelSystem Load();
};

// The saved level of skill i (1 when never raised).
int GetSavedSkillLevel(const std::string& characterName, int skillIdx);

// What raising a skill one step asks, measured against the balances.
struct SkillUpgradeCheck {
  // "" when affordable; else the first failure: "LevelNotEnough", "CoinNotEnough", "ItemNotEnough".
  std::string result;
  // What is missing: coins first (all coins the step asks, added up), then each item in the order
  // the step first names it.
  std::vector<EntityGap> gaps;
  int coinsNeeded = 0;
  std::vector<std::pair<int, int>> itemsNeeded;  // item id, amount (added up)
};

// Nothing when the skill has no further step (or no such skill).
std::optional<SkillUpgradeCheck> CheckSkillLevelUp(const SkillLevelSystem& system,
                                                   const PellmoraKit::CharacterData& character, int skillIdx);
// Pays the step and raises the skill by one, as one saved change; false (nothing changed) when the
// step is not affordable or the change is refused. With fillShortfall (the shortfall was paid in
// diamonds) each balance gives what it has, down to zero at worst.
bool PaySkillLevelUp(const SkillLevelSystem& system, const PellmoraKit::CharacterData& character, int skillIdx,
                     bool fillShortfall = false);
