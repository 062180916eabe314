/*
 * Supplies the economy views with picture and number helpers that add no state of their own.
 */
#include "economy/ui/economy_look.h"

#include <cstdlib>

#include "foundation/localization.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace EconomyLook {

pf::UIImage* AddIcon(pf::GameObject* parent, const std::string& name, pf::SpritePtr sprite, pf::Vec2 center,
                     pf::Vec2 size) {
  auto* image = Place(parent, name, center, size)->AddComponent<pf::UIImage>();
  image->SetSprite(std::move(sprite));
  image->preserveAspect = true;
  image->raycastTarget = false;
  return image;
}

std::string Grouped(int value) {
  // Widened before taking the absolute value, because the lowest int has no positive counterpart
  // in int.
  std::string digits = std::to_string(std::llabs(static_cast<long long>(value)));
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: 1234567 gets one before the 2
    // and one before the 5.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return value < 0 ? "-" + out : out;
}


}  // namespace EconomyLook
