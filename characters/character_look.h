#pragma once
// Small building blocks of the characters' templates, on the popups' look.
#include <string>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/render/sprite.h"
#include "ui/popups/popup_look.h"

namespace pf {
class Text;
class UIImage;
}  // namespace pf

namespace CharacterLook {

// A picture at a place relative to the parent's centre; it keeps its aspect and takes no taps.
pf::UIImage* AddImage(pf::GameObject* parent, const std::string& name, pf::SpritePtr sprite, pf::Vec2 center,
                      pf::Vec2 size, pf::Color tint = pf::Color::White());
// A centred label.
pf::Text* Label(pf::GameObject* parent, const std::string& name, const std::string& text, pf::Vec2 center, pf::Vec2 size,
                float fontSize, pf::Color color = PopupLook::Palette::Title, bool bold = true);

}  // namespace CharacterLook
