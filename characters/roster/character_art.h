#pragma once
// The animals drawn by code, one picture per character template key ("Character/Fox", ...), shown
// in play, in the character screens and on the loading screen.
#include <string>
#include <vector>

#include "platform/render/sprite.h"

namespace CharacterArt {

// The keys that have a picture of their own.
const std::vector<std::string>& AnimalKeys();
bool HasAnimal(const std::string& key);
// The animal of a key; a fox for an unknown key. One world unit across per 128 pixels.
pf::SpritePtr Animal(const std::string& key);

}  // namespace CharacterArt
