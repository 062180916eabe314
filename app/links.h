#pragma once
// Connections between folders that may not include each other, made once at start-up.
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

}  // namespace app
