#pragma once
// The player card shown wherever players are listed (friends, requests, recommendations, top
// lists, chat): avatar, avatar frame of the personal title, subscriber mark and name, drawn from a
// player's full nickname or from the own saved profile.
#include <string>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace pf {
class Text;
class UIImage;
}  // namespace pf

class BasicPlayerInfoRenderer : public pf::Component {
 public:
  // The avatar shown when a nickname names none, or one the game has no picture of.
  static constexpr const char* kFallbackAvatar = "Fox";

  pf::Ref<pf::GameObject> vipIndicatorObj;
  pf::Ref<pf::UIImage> avatarImage;
  pf::Ref<pf::UIImage> avatarFrameImage;  // optional
  pf::Ref<pf::Text> playerNickNameText;

  // Another player, from the full nickname ("name_avatar_title1_title2@frame@P"); the text comes
  // from the network and is only displayed.
  void Init(const std::string& fullNickName);
  // The own player, from the saved profile.
  void Init();
  // Avatar, name and frame as given: no fallback avatar, the subscriber mark untouched.
  void Init(const std::string& avatarName, const std::string& nickName, int personalTitleIdx);
  // The frame of a personal title; hidden for a negative index or one without a picture.
  void InitAvatarFrameImage(int personalTitleFrameIdx);

  // The card's look under parent, centred at center: the avatar at the left, the name beside it.
  // Its height sets the avatar's size; withFrame false leaves the card without a frame image.
  static BasicPlayerInfoRenderer* Build(pf::GameObject* parent, pf::Vec2 center, pf::Vec2 size, bool withFrame = true);
};
