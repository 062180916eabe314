/*
 * Keeps the title catalogue and the avatar pictures in one state owned by the current game context
 * and answers the lookups of the profile from it. Lookups go through titleSystem() or
 * avatarSpriteSet(), which fill the state when it is still empty, so no set-up call is needed. A
 * catalogue put in by SetTitleSystem beforehand is used as it is.
 */
#include "characters/profile/profile_registry.h"

#include <optional>

#include "characters/character_links.h"
#include "characters/roster/character_art.h"
#include "characters/roster/character_registry.h"
#include "foundation/game_context.h"
#include "foundation/localization.h"

namespace {

// The running game's catalogue and pictures.
struct ProfileState {
  std::optional<TitleSystem> titles;
  SpriteSet avatars;
};

ProfileState& State() { return GameContext::Current().Own<ProfileState>(); }

}  // namespace

TitleSystem& ProfileRegistry::titleSystem() {
  auto& titles = State().titles;
  if (!titles) titles = TitleSystem::Shipped();
  return *titles;
}

// Replaces the whole catalogue, so entry pointers and references taken from the old one must not
// be used afterwards. Keep names and look them up again.
void ProfileRegistry::SetTitleSystem(TitleSystem system) { State().titles = std::move(system); }

SpriteSet& ProfileRegistry::avatarSpriteSet() {
  SpriteSet& set = State().avatars;
  // When the link gives nothing, the set stays empty and the link is asked again at the next call.
  if (!set.sprites) set.sprites = CharacterLinks::Get().avatarPictures();
  return set;
}

std::vector<pf::SpritePtr> ProfileRegistry::AnimalPictures() {
  std::vector<pf::SpritePtr> pictures;
  for (const auto& data : CharacterRegistry::LoadAllCharacterDatas()) {
    // Characters without a picture are left out, so the result can be shorter than the character
    // list. The image is wrapped in a new sprite to carry the character's name, which is what
    // avatars are looked up by.
    pf::SpritePtr animal = CharacterArt::Animal(data->characterSprite);
    if (animal && animal->image())
      pictures.push_back(pf::Sprite::FromImage(*animal->image(), animal->pixelsPerUnit(), data->characterName));
  }
  return pictures;
}

pf::Color ProfileRegistry::GetTitleColor(int level) { return titleSystem().GetTitleColor(level); }

const std::vector<TitleSystem::Entry>& ProfileRegistry::GetAchievementEntries() { return titleSystem().GetAchievementEntries(); }

const TitleSystem::Entry* ProfileRegistry::GetTitleByTokenName(const std::string& titleName) {
  return titleSystem().GetTitle(titleName, 0);
}

std::string ProfileRegistry::GetTitleRankStr(int level) {
  const std::string token = TitleSystem::RankName(titleSystem().GetTitleRankInfo(level).rank);
  return Translations::Translate(token, token);
}

std::vector<const TitleSystem::Entry*> ProfileRegistry::GetOwnedTitles() { return titleSystem().GetOwnedAchievementEntries(); }

int ProfileRegistry::GetOwnedTitleNum() { return titleSystem().GetOwnedAchievementNum(); }

std::vector<pf::SpritePtr> ProfileRegistry::GetAvatarSprites() {
  const SpriteSet& set = avatarSpriteSet();
  return set.sprites ? *set.sprites : std::vector<pf::SpritePtr>{};
}

pf::SpritePtr ProfileRegistry::GetAvatarSpriteByName(const std::string& avatarName) {
  return avatarSpriteSet().GetSprite(avatarName);
}
