#pragma once
// Character experience: the experience each level needs and the maximum level of each rarity.
// Read from "Configuration/ExperienceSystem"; one instance serves every screen that shows levels.
#include <optional>
#include <string>

#include "game/skills/character_data.h"
#include "platform/core/json.h"

class ExperienceSystem {
 public:
  static constexpr const char* kAssetPath = "Configuration/ExperienceSystem";

  // Experience from level L to L + 1: floor(a L^2 + b L + c), cut down to a multiple of rounding.
  float quadraticTerm = 2;
  float linearTerm = 20;
  float constantTerm = 50;
  int rounding = 10;

  // 30 Normal, 40 Rare, 50 SuperRare, 30 for anything else.
  static int GetLevelThreshold(PellmoraKit::Rarity rarity);
  // The rarity is accepted for every caller but one curve serves them all.
  int GetLevelUpExperience(PellmoraKit::Rarity rarity, int level) const;
  void LogExpCurve() const {}

  // Nothing (with the reason in error) for a malformed asset or a rounding below 1.
  static std::optional<ExperienceSystem> FromJson(const pf::Json& json, std::string& error);
  // The asset; the built-in terms (with one error line) when it is missing or refused.
  static ExperienceSystem Load();
};
