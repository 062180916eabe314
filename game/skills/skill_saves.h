#pragma once
// The saved values the skills write. The key is the game's shared name (Values, which the
// achievements read); never rename it.
#include "foundation/saved_value.h"
#include "foundation/values.h"

struct SkillSaves {
  // Skills released over all games.
  static const SavedValue<int>& SkillReleaseNum() {
    static const SavedValue<int> v{Values::SKILL_RELEASE_NUM, 0};
    return v;
  }
  // Whether the story of a charged skill has been told (once per install).
  static const SavedValue<int>& SkillReleaseIntroTold() {
    static const SavedValue<int> v{"skillReleaseIntroOnSkillRenderer", 0};
    return v;
  }
};
