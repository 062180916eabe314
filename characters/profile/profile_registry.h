#pragma once
// The registry's titles and avatars: the title catalogue and the avatar pictures (one per
// character, named after it), asked for by the profile, the achievement tab and the player rows.
// Both are the running game's, held by its context.
#include <string>
#include <vector>

#include "characters/profile/title_system.h"
#include "platform/render/sprite.h"
#include "ui/screens/page_widgets.h"

class ProfileRegistry {
 public:
  ProfileRegistry() = delete;

  // The catalogue, read from its asset on first use (empty, with an error line, when unreadable).
  static TitleSystem& titleSystem();
  static void SetTitleSystem(TitleSystem system);
  // The avatar pictures, asked of CharacterLinks::avatarPictures on first use.
  static SpriteSet& avatarSpriteSet();
  // One animal picture per character asset, named after the character (what the game shows).
  static std::vector<pf::SpritePtr> AnimalPictures();

  static pf::Color GetTitleColor(int level);
  static const std::vector<TitleSystem::Entry>& GetAchievementEntries();
  // The first title of that name, whatever its level; null when none.
  static const TitleSystem::Entry* GetTitleByTokenName(const std::string& titleName);
  // The translated rank name of that level ("Beginner" ... "Legendary", clamped to the table).
  static std::string GetTitleRankStr(int level);
  static std::vector<const TitleSystem::Entry*> GetOwnedTitles();
  static int GetOwnedTitleNum();
  static std::vector<pf::SpritePtr> GetAvatarSprites();
  // Null when the set has no picture of that name.
  static pf::SpritePtr GetAvatarSpriteByName(const std::string& avatarName);
};
