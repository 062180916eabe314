#include "characters/profile/profile_registry.h"

#include <optional>

#include "foundation/localization.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"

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
  if (!titles) {
    std::string error = "not readable JSON";
    auto json = pf::Resources::LoadJson(TitleSystem::kAsset);
    if (json) titles = TitleSystem::FromJson(*json, error);
    if (!titles) {
      pf::Log::Error(std::string(TitleSystem::kAsset) + " refused: " + error);
      titles = TitleSystem{};
    }
  }
  return *titles;
}

void ProfileRegistry::SetTitleSystem(TitleSystem system) { Titles() = std::move(system); }

SpriteSet& ProfileRegistry::avatarSpriteSet() {
  SpriteSet& set = Avatars();
  if (!set.sprites && avatarPictures) set.sprites = avatarPictures();
  return set;
}

void ProfileRegistry::Reset() {
  titleSystem().Reset();
  Avatars().sprites.reset();
}

pf::Color ProfileRegistry::GetTitleColor(int level) { return titleSystem().GetTitleColor(level); }

const std::vector<TitleEntry>& ProfileRegistry::GetAchievementEntries() { return titleSystem().GetAchievementEntries(); }

const TitleEntry* ProfileRegistry::GetTitleByTokenName(const std::string& titleName) {
  return titleSystem().GetTitle(titleName, 0);
}

std::string ProfileRegistry::GetTitleRankStr(int level) {
  const std::string token = TitleSystem::RankName(titleSystem().GetTitleRankInfo(level).rank);
  return Translations::Translate(token, token);
}

std::vector<const TitleEntry*> ProfileRegistry::GetOwnedTitles() { return titleSystem().GetOwnedAchievementEntries(); }

int ProfileRegistry::GetOwnedTitleNum() { return titleSystem().GetOwnedAchievementNum(); }

std::vector<pf::SpritePtr> ProfileRegistry::GetAvatarSprites() {
  const SpriteSet& set = avatarSpriteSet();
  return set.sprites ? *set.sprites : std::vector<pf::SpritePtr>{};
}

pf::SpritePtr ProfileRegistry::GetAvatarSpriteByName(const std::string& avatarName) {
  return avatarSpriteSet().GetSprite(avatarName);
}
