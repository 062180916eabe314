#pragma once
// Where a goal's continue-play button leads on the level map (DailyLinks::openLevelScreenLink
// opens it).
#include <map>
#include <optional>
#include <string>
#include <string_view>

// The numbers are stored in the goal catalogues, so the order is fixed.
enum class LevelScreenLink {
  BeginnerPackPopup = 0,
  PiggyBankPopup = 1,
  ChallengeLevelPopup = 2,
  DailyView = 3,
  Inventory = 4,
  CharacterView = 5,
  Shop = 6,
  Gacha = 7,
  Event = 8,
  ProfileTab = 9,
  LevelScreenTab = 10,
};

std::string_view LevelScreenLinkName(LevelScreenLink link);
std::optional<LevelScreenLink> LevelScreenLinkFromName(std::string_view name);

using LevelScreenLinkArgs = std::map<std::string, std::string>;
