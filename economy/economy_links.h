#pragma once
// What the economy asks of the folders above it: the art, the screens that show its alerts and
// shops, the screens' state, the store's attribution and the configuration's time limits. `app/`
// fills every link once.
#include <optional>
#include <string>
#include <vector>

#include "economy/entity_type.h"
#include "economy/iap_reward.h"
#include "foundation/links.h"
#include "platform/render/sprite.h"

class BaseScreen;

namespace pf {
struct StoreProduct;
struct StoreTransaction;
}  // namespace pf

struct EconomyLinks : LinkTable {
  EconomyLinks() : LinkTable("EconomyLinks") {}

  // ---- Items (ItemManager) ----
  // The picture of an art key (item icons name one in the catalogue); null for an unknown key.
  Link<pf::SpritePtr(const std::string& key)> spriteResolver{*this, "spriteResolver"};
  // Icons of titles, event tokens and skins, whose catalogues live above this folder.
  Link<pf::SpritePtr(EntityType, int id, const std::string& name)> externalSprite{*this, "externalSprite"};
  // The jump of an item's usage button (item ids up to ItemManager::kLastCharacterItemId lead to
  // the characters).
  Link<void(int itemId)> itemJumpAction{*this, "itemJumpAction"};
  // Opens the coin or diamond shop on the screen (Coin or Gem).
  Link<void(BaseScreen*, EntityType currency)> showShopPanel{*this, "showShopPanel"};
  // True while an out-of-bubbles or challenge-continue popup is open.
  Link<bool()> isOutOfBubblesOpen{*this, "isOutOfBubblesOpen"};
  // The name of the live event whose event window is open, empty while none is: event tokens are
  // granted to its token balance (Values::GetEventTokenName).
  Link<std::string()> liveEventName{*this, "liveEventName"};
  // The rarity letters of a character ("N", "R", "SR"); empty for one that is not known.
  Link<std::string(const std::string& characterName)> characterRarity{*this, "characterRarity"};
  // Shows the not-enough alert of a currency on the screen and opens its shop when it closes.
  Link<void(BaseScreen*, EntityType, int amount)> notEnoughAlert{*this, "notEnoughAlert"};

  // ---- Store (IapManager) ----
  // Shows a message to the player (the diamond alert).
  Link<void(const std::string& token, const std::string& prop)> showAlert{*this, "showAlert"};
  // Reports a granted purchase to install attribution. A failure in it is logged and swallowed.
  Link<void(const pf::StoreProduct&, const pf::StoreTransaction&)> reportAttribution{*this, "reportAttribution"};
  // Shows what a pack gave.
  Link<void(const std::vector<IapPack::IapReward>&)> showRewards{*this, "showRewards"};
  // Opens "Popups/LoadingPopup" on the current screen; closes the top popup when it is one.
  Link<void()> openLoadingPopup{*this, "openLoadingPopup"};
  Link<void()> closeLoadingPopup{*this, "closeLoadingPopup"};

  // ---- Time limits (TimeLimitButton) ----
  // The configuration's time limit of a key in minutes; nothing when it has none.
  Link<std::optional<int>(const std::string& key)> timeLimitLookup{*this, "timeLimitLookup"};

  static EconomyLinks& Get() { return GameContext::Current().Links<EconomyLinks>(); }
};
