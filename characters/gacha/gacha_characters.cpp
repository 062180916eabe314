/*
 * Fetches character data by name through its loader, and copies lists of it with null entries
 * dropped; order and duplicates are kept, and the copies share the same objects.
 */
#include "characters/gacha/gacha_characters.h"

namespace GachaCharacters {

std::shared_ptr<PellmoraKit::CharacterData> Get(const std::string& characterName) {
  return PellmoraKit::CharacterData::Load(characterName);
}

std::vector<std::shared_ptr<PellmoraKit::CharacterData>> FilterReleased(
    const std::vector<std::shared_ptr<PellmoraKit::CharacterData>>& characters) {
  std::vector<std::shared_ptr<PellmoraKit::CharacterData>> released;
  for (const auto& c : characters)
    if (c) released.push_back(c);
  return released;
}

}  // namespace GachaCharacters
