#pragma once
// The economy's popups and what they answer of the economy facade: the not-enough alerts, the
// icons by art key, and the popup templates "Popups/BuyLivesPopup", "Popups/ObtainItemPopup",
// "Popups/ItemDescriptionPopup" and "Popups/InventoryView".
#include <string>
#include <vector>

#include "economy/entity_type.h"
#include "platform/render/sprite.h"

class BaseScreen;

namespace EconomyUi {

void RegisterTemplates();
const std::vector<std::string>& TemplateKeys();

// The economy's links that its popups answer (the program fills EconomyLinks with them): the
// picture of an art key (null for a key the art lacks), and the not-enough alert of a currency on
// the screen, whose close leads to the lives popup (lives) or the shop (diamonds, or any price
// that fell short).
pf::SpritePtr ArtSprite(const std::string& key);
void NotEnoughAlert(BaseScreen* screen, EntityType kind, int amount);

}  // namespace EconomyUi
