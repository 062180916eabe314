#pragma once
// The shop's templates and its connection to the economy: the purchase alerts and the loading popup
// of IapManager shown on the current screen, the open-type prefix of the purchase events, and the
// shop that ItemManager opens for a currency.
#include <string>
#include <vector>

namespace ShopUi {

// "Popups/ShopViewPopup" (the shop column), "Popups/ShopPopup" (the item shop),
// "Popups/NumberSelectionPopup" (the quantity picker), "Popups/BuyCoinsPopup" (coins for an
// advertisement), "Popups/AlertDiamondFillPopup" (diamonds for missing materials), and the older
// "Popups/IAPBuyDiamondsPopup" and "Popups/DiamondBuyCoinsPopup", which nothing in the game opens.
void RegisterTemplates();
const std::vector<std::string>& TemplateKeys();

// Sets the hooks (once at start-up, after EconomyUi::Connect).
void Connect();

}  // namespace ShopUi
