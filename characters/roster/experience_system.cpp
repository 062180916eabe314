/*
 * Turns a level into the experience its next step costs, using a quadratic curve whose terms come
 * from an asset, and holds the maximum level per rarity. Load passes the asset to FromJson, which
 * returns either a checked system or a reason for refusing it; on refusal the built-in terms stand
 * in.
 */
#include "characters/roster/experience_system.h"

#include <climits>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/resources.h"

using PellmoraKit::Rarity;

int ExperienceSystem::GetLevelThreshold(Rarity rarity) {
  switch (rarity) {
    case Rarity::Normal:
      return 30;
    case Rarity::Rare:
      return 40;
    case Rarity::SuperRare:
      return 50;
  }
  return 30;
}

int ExperienceSystem::GetLevelUpExperience(Rarity, int level) const {
  const float l = static_cast<float>(level);
  // A NaN curve fails the first comparison below and so becomes INT_MIN, like a value that is too
  // low.
  const float curve = std::floor(quadraticTerm * l * l + linearTerm * l + constantTerm);
  // Out-of-range curves are clamped rather than cast (a cast would be undefined).
  const int whole = !(curve > static_cast<float>(INT_MIN)) ? INT_MIN
                    : curve >= static_cast<float>(INT_MAX) ? INT_MAX
                                                          : static_cast<int>(curve);
  const int step = rounding >= 1 ? rounding : 1;
  // Integer division drops the remainder: level 1 with the built-in terms gives 2 + 20 + 50 = 72,
  // cut down to 70.
  return whole / step * step;
}

std::optional<ExperienceSystem> ExperienceSystem::FromJson(const pf::Json& json, std::string& error) {
  if (!json.is_object()) {
    error = "the experience system is not an object";
    return std::nullopt;
  }
  ExperienceSystem system;
  for (auto [field, target] : {std::pair{"quadraticTerm", &system.quadraticTerm},
                               std::pair{"linearTerm", &system.linearTerm},
                               std::pair{"constantTerm", &system.constantTerm}}) {
    auto it = json.find(field);
    // An absent term keeps its built-in value, so an asset may override just some of them.
    if (it == json.end()) continue;
    if (!it->is_number() || !std::isfinite(it->get<double>())) {
      error = std::string(field) + " is not a number";
      return std::nullopt;
    }
    *target = it->get<float>();
  }
  if (auto it = json.find("rounding"); it != json.end()) {
    auto rounding = pf::JsonToInt<int>(*it);
    if (!rounding) {
      error = "rounding is not a whole number";
      return std::nullopt;
    }
    system.rounding = *rounding;
  }
  // GetLevelUpExperience would treat such a rounding as 1, but an asset that carries one is
  // refused as a whole.
  if (system.rounding < 1) {
    error = "rounding " + std::to_string(system.rounding) + " is below 1";
    return std::nullopt;
  }
  return system;
}

ExperienceSystem ExperienceSystem::Load() {
  auto json = pf::Resources::LoadJson(kAssetPath);
  if (!json) {
    pf::Log::Error(std::string("no ") + kAssetPath + ": the built-in experience curve is used");
    return {};
  }
  std::string error;
  auto system = FromJson(*json, error);
  if (!system) {
    pf::Log::Error(std::string(kAssetPath) + " refused: " + error + "; the built-in experience curve is used");
    return {};
  }
  return *system;
}
