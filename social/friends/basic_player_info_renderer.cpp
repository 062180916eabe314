/*
 * Fills a player's card with avatar, nickname, title frame and VIP mark, and can build the card's
 * objects in code. Another player's data comes packed in one full nickname, which is parsed first;
 * the local player's comes from the saved profile. Parts that are not set are skipped, so the same
 * Init calls serve cards with and without a frame.
 */
#include "social/friends/basic_player_info_renderer.h"

#include "characters/profile/profile_registry.h"
#include "characters/profile/profile_views.h"
#include "economy/item_manager.h"
#include "foundation/player_saves.h"
#include "foundation/values.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"
#include "ui/art/art.h"
#include "ui/popups/popup_look.h"

namespace {

void Show(pf::GameObject* object, bool show) {
  if (object) object->SetActive(show);
}

// Raycasts are turned off so the picture does not take clicks meant for a button around or behind
// it.
pf::UIImage* Picture(pf::GameObject* parent, const char* name, pf::SpritePtr sprite, pf::Vec2 size, pf::Color tint) {
  pf::GameObject* o = PopupLook::Place(parent, name, {0, 0}, size);
  auto* image = o->AddComponent<pf::UIImage>();
  image->SetSprite(std::move(sprite));
  image->color = tint;
  image->preserveAspect = true;
  image->raycastTarget = false;
  return image;
}

}  // namespace

void BasicPlayerInfoRenderer::Init(const std::string& fullNickName) {
  const Values::NickName parsed = Values::ParseNickName(fullNickName);
  Show(vipIndicatorObj.Get(), parsed.isSubscriber);
  pf::SpritePtr avatar = ProfileRegistry::GetAvatarSpriteByName(parsed.avatarName);
  // An avatar name the registry does not know, perhaps from another player's data, still gets a
  // picture.
  if (!avatar) avatar = ProfileRegistry::GetAvatarSpriteByName(kFallbackAvatar);
  if (pf::UIImage* image = avatarImage.Get()) image->SetSprite(avatar);
  if (pf::Text* text = playerNickNameText.Get()) text->text = parsed.nickname;
  if (avatarFrameImage) InitAvatarFrameImage(parsed.personalTitleIndex);
}

void BasicPlayerInfoRenderer::Init() {
  // Set here because the three-argument Init leaves the VIP mark as it was.
  Show(vipIndicatorObj.Get(), Values::IsTriggered(Values::IS_MID_SUBSCRIPTION));
  Init(Profile::AvatarName(), Profile::NickName(), PlayerSaves::PersonalTitleName().Get());
}

void BasicPlayerInfoRenderer::Init(const std::string& avatarName, const std::string& nickName, int personalTitleIdx) {
  if (pf::UIImage* image = avatarImage.Get()) image->SetSprite(ProfileRegistry::GetAvatarSpriteByName(avatarName));
  if (pf::Text* text = playerNickNameText.Get()) text->text = nickName;
  if (avatarFrameImage) InitAvatarFrameImage(personalTitleIdx);
}

// A negative index means no title. Without a sprite the frame object is hidden rather than left as
// a blank image, and a later call with a valid title shows it again, so a card can be reused for
// another player.
void BasicPlayerInfoRenderer::InitAvatarFrameImage(int personalTitleFrameIdx) {
  pf::UIImage* frame = avatarFrameImage.Get();
  if (!frame) return;
  pf::SpritePtr sprite;
  if (personalTitleFrameIdx >= 0)
    if (ItemManager* items = ItemManager::Instance())
      sprite = items->GetEntitySprite(EntityType::Title, personalTitleFrameIdx, 0, "");
  frame->SetSprite(sprite);
  frame->gameObject()->SetActive(sprite != nullptr);
}

BasicPlayerInfoRenderer* BasicPlayerInfoRenderer::Build(pf::GameObject* parent, pf::Vec2 center, pf::Vec2 size,
                                                        bool withFrame) {
  using PopupLook::Palette;
  pf::GameObject* card = PopupLook::Place(parent, "BasicPlayerInfo", center, size);
  auto* renderer = card->AddComponent<BasicPlayerInfoRenderer>();
  // The card's height sets the scale of everything on it. At a height of 80 the back is 72 wide,
  // the picture 62.4 and the frame 84, so the frame reaches slightly past the avatar's square.
  const float d = size.y;
  pf::GameObject* avatar = PopupLook::Place(card, "Avatar", {-size.x / 2 + d / 2, 0}, {d, d});
  Picture(avatar, "Back", Art::Sprite(PopupLook::kCircleArt), {d * 0.9f, d * 0.9f}, pf::Color{0.8f, 0.93f, 1, 1});
  renderer->avatarImage = Picture(avatar, "Picture", nullptr, {d * 0.78f, d * 0.78f}, pf::Color::White());
  if (withFrame) renderer->avatarFrameImage = Picture(avatar, "Frame", nullptr, {d * 1.05f, d * 1.05f}, pf::Color::White());
  pf::GameObject* vip = PopupLook::Place(card, "VIP", {-size.x / 2 + d * 0.85f, d * 0.36f}, {d * 0.5f, d * 0.26f});
  PopupLook::AddSlicedArt(vip, PopupLook::kAcceptArt, pf::Color{1, 0.8f, 0.2f, 1})->raycastTarget = false;
  PopupLook::AddText(vip, "Text", "VIP", {0, 1}, {d * 0.48f, d * 0.24f}, d * 0.16f, Palette::Label,
                     pf::TextAnchor::MiddleCenter, true);
  // Hidden until an Init that knows the subscription state shows it.
  vip->SetActive(false);
  renderer->vipIndicatorObj = vip;
  // The name takes what the avatar leaves. For a 300 by 80 card it starts 92 from the left edge,
  // is 208 wide and is centred at x = 46, ending at the right edge. The card has to be wider than
  // 1.15 times its height, or no width remains.
  const float nameWidth = size.x - d * 1.15f;
  renderer->playerNickNameText =
      PopupLook::AddText(card, "NickName", "", {-size.x / 2 + d * 1.15f + nameWidth / 2, 0}, {nameWidth, d * 0.6f},
                         d * 0.32f, Palette::Title, pf::TextAnchor::MiddleLeft, true);
  // Nicknames are other players' words: shown as typed, never as markup.
  renderer->playerNickNameText->richText = false;
  return renderer;
}
