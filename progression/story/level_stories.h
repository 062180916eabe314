#pragma once
// The game screen's stories: the first level's aim-and-shoot lesson, the bank shot of level 2,
// the swap of level 3 and the skill orb's release once it first fills.
#include <vector>

#include "progression/story/story.h"

namespace PellmoraKit {

std::vector<Story> LevelStories();

}  // namespace PellmoraKit
