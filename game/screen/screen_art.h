#pragma once
// Pictures of the game screen drawn by code: the score stars, the goal tick, the locked booster,
// the coin, the glow and the animals at the launcher. Each is painted once and kept.
#include <string>

#include "platform/render/sprite.h"

class BubblePool;

namespace ScreenArt {

enum class Picture { StarOn, StarOff, Tick, Cross, Lock, Coin, Glow, Plus, Leaf, Ring, Footprint, Bomb, Claws, Band };

pf::SpritePtr Sprite(Picture picture);
// The animal of a character template key ("Character/Fox", "Character/Elephant", ...); a fox for
// an unknown key. One world unit across per 128 pixels.
pf::SpritePtr Animal(const std::string& key);
// The arms drawn in front of the launcher, or null for animals without arms.
pf::SpritePtr Arms(const std::string& key);

// Dresses the board pools' templates in the game's art: every bubble, blocker, booster,
// collectable, cover and leaf copy shows its picture from ui/art instead of a plain shape.
void DressPools(BubblePool& bubblePool);

}  // namespace ScreenArt
