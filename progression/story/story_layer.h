#pragma once
// A scene's story player and its layer in the game's look: a canvas above the screen (hidden while
// no story plays) holding the mask, the pictures' holder, the copies' holder, the dialogue box
// and the pointing hand, told by the fox and the bear.
#include "platform/core/object.h"

namespace PellmoraKit {

class StoryManager;

namespace StoryLayer {

// Above the screens and their popups, below the loading screen and the platform's overlays.
constexpr int kSortingOrder = 1000;
constexpr float kMaskAlpha = 0.6f;

// The scene's story player, with no story yet.
StoryManager* Build();

}  // namespace StoryLayer
}  // namespace PellmoraKit
