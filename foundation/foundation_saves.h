#pragma once
// The saved values of foundation's own subsystems: the game clock's marks, the player's region,
// the sound switches, the language and the host bridge's mirrors. Keys and formats are stored
// progress: never rename one.
#include <string>

#include "foundation/saved_value.h"

// The region the account plays in: 1 JP, 2 US, anything else the rest of the world. Written by the
// boot sequence; each reader says what a missing one means to it.
struct RegionSaves {
  static const SavedValue<int>& Country() {
    static const SavedValue<int> v{"__Country__", 0};
    return v;
  }
  // The same entry read with another answer for a missing one.
  static SavedValue<int> CountryOr(int missing) { return {Country().key(), missing}; }
};

struct ClockSaves {
  // The latest time of the game clock in decimal milliseconds: Unix time, and local wall time read
  // as UTC fields; "" before the first save.
  static const SavedValue<std::string>& LatestUnixMs() {
    static const SavedValue<std::string> v{"game_clock_latest_unix_ms", ""};
    return v;
  }
  static const SavedValue<std::string>& LatestWallMs() {
    static const SavedValue<std::string> v{"game_clock_latest_wall_ms", ""};
    return v;
  }
};

struct SoundSaves {
  static constexpr const char* kSoundEnabled = "sound_enabled";
  static constexpr const char* kMusicEnabled = "music_enabled";
  // The sound system's switches: 1 on, anything else off; written as 1 when missing.
  static const SavedValue<int>& SoundEnabled() {
    static const SavedValue<int> v{kSoundEnabled, 0};
    return v;
  }
  static const SavedValue<int>& MusicEnabled() {
    static const SavedValue<int> v{kMusicEnabled, 0};
    return v;
  }
  // The older sound component's switches: on when above 0.
  static const SavedValue<int>& IsSoundOn() {
    static const SavedValue<int> v{"isSoundOn", 1};
    return v;
  }
  static const SavedValue<int>& IsMusicOn() {
    static const SavedValue<int> v{"isMusicOn", 1};
    return v;
  }
};

struct LanguageSaves {
  // The player's language ("Japanese", "English", "Chinese"); "" before the first start.
  static const SavedValue<std::string>& CurrentLanguage() {
    static const SavedValue<std::string> v{"current_language", ""};
    return v;
  }
};

// The host bridge's mirrors of the host app's state.
struct HostBridgeSaves {
  // 1 while the player has not finished the tutorial.
  static const SavedValue<int>& IsRookie() {
    static const SavedValue<int> v{"ISROOKIE", 0};
    return v;
  }
  static const SavedValue<int>& NumLife() {
    static const SavedValue<int> v{"NUMLIFE", 0};
    return v;
  }
  // The next life's refill time, as local wall-clock fields.
  static const SavedValue<int>& RecoverYear() {
    static const SavedValue<int> v{"RECOVERYEAR", 0};
    return v;
  }
  static const SavedValue<int>& RecoverMonth() {
    static const SavedValue<int> v{"RECOVERMONTH", 0};
    return v;
  }
  static const SavedValue<int>& RecoverDay() {
    static const SavedValue<int> v{"RECOVERDAY", 0};
    return v;
  }
  static const SavedValue<int>& RecoverHour() {
    static const SavedValue<int> v{"RECOVERHOUR", 0};
    return v;
  }
  static const SavedValue<int>& RecoverMinute() {
    static const SavedValue<int> v{"RECOVERMINUTE", 0};
    return v;
  }
  static const SavedValue<int>& RecoverSecond() {
    static const SavedValue<int> v{"RECOVERSECOND", 0};
    return v;
  }
};
