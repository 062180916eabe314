#pragma once
// The saved values of the level map's stories. The keys are the stored progress: never rename one.
#include <string>

#include "foundation/saved_value.h"

struct ProgressionSaves {
  // Set (above 0) once the introduction story of that name has been started.
  static SavedValue<int> StoryFinished(const std::string& storyName) { return {"FinishStory" + storyName, 0}; }
};
