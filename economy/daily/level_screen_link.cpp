/*
 * Converts links to names and back through one table, where a link's number is its index.
 */
#include "economy/daily/level_screen_link.h"

#include <array>

namespace {
// Must follow the enum's order: Shop is 6, so its name sits at index 6.
constexpr std::array<std::string_view, 11> kNames{
    "BeginnerPackPopup", "PiggyBankPopup", "ChallengeLevelPopup", "DailyView", "Inventory", "CharacterView",
    "Shop",              "Gacha",          "Event",               "ProfileTab", "LevelScreenTab"};
}

std::string_view LevelScreenLinkName(LevelScreenLink link) {
  auto i = static_cast<size_t>(link);
  return i < kNames.size() ? kNames[i] : std::string_view{};
}

std::optional<LevelScreenLink> LevelScreenLinkFromName(std::string_view name) {
  for (size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return static_cast<LevelScreenLink>(i);
  return std::nullopt;
}
