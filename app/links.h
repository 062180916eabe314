#pragma once
// Connections between folders that may not include each other, made once at start-up.
namespace pf {
class GameObject;
}

namespace app {

// Loads the game configuration and hands the economy the numbers it takes from it (starting coins,
// lives and their refill). A configuration that can't be read leaves the shipped values in place.
void ConnectGameConfiguration();

// Screens ask the connectivity gate whether the internet is reachable.
void ConnectNetworkGate();

// The economy's popups and hooks: its templates, the not-enough alerts, the icons by art key and
// the configuration's time limits.
void ConnectEconomy();

// Lets the quantity popup show the titles and descriptions of the items in the player's stock.
void ConnectShopPopups();

// The characters' hooks and templates: the loading screen's pictures of the released characters,
// the gacha and profile templates and the pictures they draw with.
void ConnectCharacters();
// The store and its listeners, on the managers' object: the simulated store, IapManager with the
// product lists of the game configuration, PurchaseManager, and the store's initialisation with
// its catalogue as soon as the economy is there (pending purchases are then granted). In a window
// the store asks the player through its overlay.
void AddStoreManagers(pf::GameObject* managers);
void UseStoreOverlay(bool on);
// The store's purchase alerts and loading popup on the current screen, the shop templates.
void ConnectShop();

}  // namespace app
