#pragma once
// The level map's story of the player's first visit: the fox and the bear say hello and tell how
// the path opens, and the hand points at the player's next level, whose press opens it and ends
// the story.
#include "progression/story/story.h"

namespace PellmoraKit {

class LevelScreen;

// The map's "Intro" story; its last message waits for the next level's button (looked up when
// the message starts).
Story IntroStory(LevelScreen& map);

}  // namespace PellmoraKit
