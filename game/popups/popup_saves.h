#pragma once
// The saved values the level popups read and write: a level's stars, its difficult-mode stars, its
// first-pass flag and its continues, the free continues of the day, the difficult mode and the
// sound switches. The keys are the stored progress (built by Values where other parts read them
// too): never rename one. A flag counts once it is above 0.
#include <string>

#include "foundation/saved_value.h"
#include "foundation/sound.h"
#include "foundation/values.h"

struct LevelPopupSaves {
  // The stars the level was won with; 0 before a win.
  static SavedValue<int> Stars(int level) { return {Values::GetLevelStarEntryName(level), 0}; }
  // The stars of the level's last win in the difficult mode.
  static SavedValue<int> DifficultStars(int level) { return {Values::GetDifficultStarEntryName(level), 0}; }
  // Set once the level's first-pass reward was paid.
  static SavedValue<int> FirstPassRewardClaimed(int level) {
    return {Values::GetLevelFirstPassRewardClaimedEntryName(level), 0};
  }
  // How often the level was continued for diamonds.
  static SavedValue<int> DiamondContinues(int level) { return {Values::GetContinueLevelEntryName(level), 0}; }
  // The subscription's free continues used today.
  static const SavedValue<int>& FreeContinuesToday() {
    static const SavedValue<int> v{Values::MID_SUBSCRIPTION_FREE_CONTINUE_LEVEL, 0};
    return v;
  }
  // The difficult mode chosen on the start popup.
  static const SavedValue<int>& EliteMode() {
    static const SavedValue<int> v{Values::IS_ELITE_MODE, 0};
    return v;
  }
  static const SavedValue<bool>& MusicOn() {
    static const SavedValue<bool> v{PellmoraKit::SoundSystem::MUSIC_ENABLED, true};
    return v;
  }
  static const SavedValue<bool>& SoundOn() {
    static const SavedValue<bool> v{PellmoraKit::SoundSystem::SOUND_ENABLED, true};
    return v;
  }
};
