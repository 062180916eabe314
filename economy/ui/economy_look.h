#pragma once
// Small building helpers of the economy's views, on top of the popups' look.
#include <string>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/render/sprite.h"
#include "ui/popups/popup_look.h"

namespace pf {
class UIImage;
class Text;
}  // namespace pf

namespace EconomyLook {

using PopupLook::Place;
// A picture keeping its aspect, that lets pointer hits through.
pf::UIImage* AddIcon(pf::GameObject* parent, const std::string& name, pf::SpritePtr sprite, pf::Vec2 center, pf::Vec2 size);
// Whole numbers with grouped thousands: 1234567 reads "1,234,567".
std::string Grouped(int value);
using PopupLook::Tr;

}  // namespace EconomyLook
