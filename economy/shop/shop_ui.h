#pragma once
// The shop's templates and its connection to the economy: the purchase alerts and the loading popup
// of IapManager shown on the current screen, the open-type prefix of the purchase events, and the
// shop that ItemManager opens for a currency.
#include <string>
#include <vector>

#include "economy/entity_type.h"
#include "economy/iap_reward.h"

#include "platform/core/math.h"
#include "platform/core/object.h"

class BaseScreen;
namespace PellmoraKit {
class ShopView;
}  // namespace PellmoraKit

namespace ShopUi {

// "Popups/ShopViewPopup" (the shop column), "Popups/ShopPopup" (the item shop),
// "Popups/NumberSelectionPopup" (the quantity picker), "Popups/BuyCoinsPopup" (coins for an
// advertisement), "Popups/AlertDiamondFillPopup" (diamonds for missing materials), and the older
// "Popups/IAPBuyDiamondsPopup" and "Popups/DiamondBuyCoinsPopup", which nothing in the game opens.
void RegisterTemplates();
const std::vector<std::string>& TemplateKeys();
// The shop column (the level map's shop tab, the shop popup's body) under parent, of that size; its
// products are the store manager's at the time of the call.
PellmoraKit::ShopView* BuildShopTab(pf::GameObject* parent, pf::Vec2 size);

// The economy's links that the shop answers (the program fills EconomyLinks with them): the
// shop popup on the screen, scrolled to the panel of a currency (Coin or Gem); an alert text on the
// current screen; what a pack gave; the loading popup opened, and closed when it is in front.
void ShowShopPanel(BaseScreen* screen, EntityType currency);
void ShowAlert(const std::string& token, const std::string& prop);
void ShowRewards(const std::vector<IapPack::IapReward>& rewards);
void OpenLoading();
void CloseLoading();

}  // namespace ShopUi
