/*
 * Builds the pictures and labels of the characters' templates by leaving the placing and text
 * setup to PopupLook and adding only the settings these templates share.
 */
#include "characters/character_look.h"

#include "platform/ui/graphic.h"
#include "platform/ui/text.h"

namespace CharacterLook {

pf::UIImage* AddImage(pf::GameObject* parent, const std::string& name, pf::SpritePtr sprite, pf::Vec2 center,
                      pf::Vec2 size, pf::Color tint) {
  pf::GameObject* o = PopupLook::Place(parent, name, center, size);
  auto* image = o->AddComponent<pf::UIImage>();
  image->SetSprite(std::move(sprite));
  image->color = tint;
  image->preserveAspect = true;
  // Taps pass through the picture, so it can lie over a button without blocking it.
  image->raycastTarget = false;
  return image;
}

pf::Text* Label(pf::GameObject* parent, const std::string& name, const std::string& text, pf::Vec2 center, pf::Vec2 size,
                float fontSize, pf::Color color, bool bold) {
  return PopupLook::AddText(parent, name, text, center, size, fontSize, color, pf::TextAnchor::MiddleCenter, bold);
}

}  // namespace CharacterLook
