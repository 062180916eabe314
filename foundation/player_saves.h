#pragma once
// The saved values that several subsystems read: the player's place in the levels, who they play
// as and the scene they came from. A subsystem's own values live with that subsystem. Keys and
// their formats are the stored progress: never rename one.
#include <string>

#include "foundation/saved_value.h"

struct ProgressSaves {
  // The level being played or last chosen on the map; 0 before the first choice.
  static const SavedValue<int>& LastSelectedLevel() {
    static const SavedValue<int> v{"last_selected_level", 0};
    return v;
  }
  // The first level not yet passed; 0 before any level was passed.
  static const SavedValue<int>& NextLevel() {
    static const SavedValue<int> v{"next_level", 0};
    return v;
  }
  // The package (an event's or a challenge's set of levels) of the chosen level; "" for the map.
  static const SavedValue<std::string>& LastSelectedPackage() {
    static const SavedValue<std::string> v{"last_selected_package", ""};
    return v;
  }
  static const SavedValue<int>& CompletedLevelNum() {
    static const SavedValue<int> v{"completed_level_num", 0};
    return v;
  }
  static const SavedValue<int>& PassedLevelNum() {
    static const SavedValue<int> v{"passed_level_num", 0};
    return v;
  }
  static const SavedValue<int>& ChallengeLevelHighScore() {
    static const SavedValue<int> v{"challenge_level_high_score", 0};
    return v;
  }
  static const SavedValue<int>& WeeklyCumulativeLoginNum() {
    static const SavedValue<int> v{"weekly_cumulative_login_num", 0};
    return v;
  }
};

struct PlayerSaves {
  // The nickname the back-end has; "" until one is set.
  static const SavedValue<std::string>& NickName() {
    static const SavedValue<std::string> v{"nick_name", ""};
    return v;
  }
  static const SavedValue<std::string>& AvatarName() {
    static const SavedValue<std::string> v{"avatar_name", "Fox"};
    return v;
  }
  // The title shown with the name; -1 for none.
  static const SavedValue<int>& PersonalTitleName() {
    static const SavedValue<int> v{"personal_title_name", -1};
    return v;
  }
  // The character played; "" before the first choice (the roster then names its first one).
  static const SavedValue<std::string>& CurrentCharacter() {
    static const SavedValue<std::string> v{"current_character", ""};
    return v;
  }
};

struct SceneSaves {
  // The scene the player came from, for the way back; "" when none was kept.
  static const SavedValue<std::string>& PreviousScene() {
    static const SavedValue<std::string> v{"previous_scene", ""};
    return v;
  }
};
