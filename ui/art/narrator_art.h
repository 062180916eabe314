#pragma once
// The pictures of the story layer, drawn by code: the narrators' portraits (a fox and a bear, head
// and shoulders, facing the viewer) and the pointing hand, whose finger points to the upper left.
#include <string>

#include "platform/core/math.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite.h"

namespace art {

constexpr int kPortraitSize = 256;
constexpr int kHandSize = 192;

// "Fox" or "Bear"; any other name gives the fox.
pf::Image NarratorPortrait(const std::string& narratorName);
pf::Image PointingHand();
// Where the fingertip lies in the hand's picture, as a share of its size from the lower left
// (the hand's pivot, so that the hand's position is where it points).
pf::Vec2 HandFingertip();

// Sprites of the pictures above, made once.
pf::SpritePtr NarratorSprite(const std::string& narratorName);
pf::SpritePtr HandSprite();

}  // namespace art
