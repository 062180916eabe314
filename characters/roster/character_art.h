#pragma once
// The animals drawn by code, one picture per character template key ("Character/Fox", ...), shown
// in play, in the character screens and on the loading screen, and the skins they wear.
#include <string>
#include <vector>

#include "platform/render/sprite.h"

namespace CharacterArt {

// The keys that have a picture of their own.
const std::vector<std::string>& AnimalKeys();
bool HasAnimal(const std::string& key);
// The animal of a key; a fox for an unknown key. One world unit across per 128 pixels.
pf::SpritePtr Animal(const std::string& key);

// The skins drawn by code, by skin name ("Crown", "Glasses", ...).
const std::vector<std::string>& SkinNames();
bool HasSkin(const std::string& name);
// The skin's picture; null (with one log line) for an unknown name.
pf::SpritePtr Skin(const std::string& name);

}  // namespace CharacterArt
