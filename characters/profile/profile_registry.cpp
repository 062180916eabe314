#include "characters/profile/profile_registry.h"

#include <optional>

#include "characters/roster/character_art.h"
#include "characters/roster/character_registry.h"
#include "foundation/localization.h"

namespace {

std::optional<TitleSystem>& Titles() {
  static std::optional<TitleSystem> titles;
  return titles;
}

SpriteSet& Avatars() {
  static SpriteSet set;
  return set;
}

}  // namespace

TitleSystem& ProfileRegistry::titleSystem() {
  auto& titles = Titles();
  if (!titles) titles = TitleSystem::Shipped();
  return *titles;
}

void ProfileRegistry::SetTitleSystem(TitleSystem system) { Titles() = std::move(system); }

SpriteSet& ProfileRegistry::avatarSpriteSet() {
  SpriteSet& set = Avatars();
  if (set.sprites) return set;
  if (avatarPictures) {
    set.sprites = avatarPictures();
    return set;
  }
  set.sprites.emplace();
  for (const auto& data : CharacterRegistry::LoadAllCharacterDatas()) {
    pf::SpritePtr animal = CharacterArt::Animal(data->characterSprite);
    if (animal && animal->image())
      set.sprites->push_back(pf::Sprite::FromImage(*animal->image(), animal->pixelsPerUnit(), data->characterName));
  }
  return set;
}

void ProfileRegistry::Reset() {
  titleSystem().Reset();
  Avatars().sprites.reset();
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
