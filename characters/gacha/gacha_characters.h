#pragma once
// The character look-ups the gacha makes of the roster's registry.
#include <memory>
#include <string>
#include <vector>

#include "game/skills/character_data.h"

namespace GachaCharacters {

// The character asset of that name; null when there is none.
std::shared_ptr<PellmoraKit::CharacterData> Get(const std::string& characterName);
// Those of the list released now, in the given order.
std::vector<std::shared_ptr<PellmoraKit::CharacterData>> FilterReleased(
    const std::vector<std::shared_ptr<PellmoraKit::CharacterData>>& characters);

}  // namespace GachaCharacters
