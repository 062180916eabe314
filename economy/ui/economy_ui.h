#pragma once
// The economy's popups and their connection to the economy facade: the not-enough alerts, the
// icons by art key, and the popup templates "Popups/BuyLivesPopup", "Popups/ObtainItemPopup",
// "Popups/ItemDescriptionPopup" and "Popups/InventoryView".
#include <string>
#include <vector>

namespace EconomyUi {

void RegisterTemplates();
const std::vector<std::string>& TemplateKeys();
// Sets ItemManager's alert, shop and icon hooks (once at start-up).
void Connect();

}  // namespace EconomyUi
