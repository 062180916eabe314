#pragma once
// Connections between folders that may not include each other, made once at start-up.
#include <string>

#include "platform/store/store_overlay.h"

class GameContext;
namespace pf {
class GameObject;
}

namespace app {

// The board's links: its sounds go to the sound player, its animation requests to the bubble
// art, its remote flags to remote configuration.
void ConnectGameBoard(GameContext& context);
// The game screen's link to the level map's, stories' and live events' services, made in the
// context (its LevelServices).
void ConnectGameScreen(GameContext& context);

// Loads the game configuration and hands the economy the numbers it takes from it (starting coins,
// lives and their refill). A configuration that can't be read leaves the shipped values in place.
void ConnectGameConfiguration();

// Screens ask the connectivity gate whether the internet is reachable.
void ConnectNetworkGate();

// The game clock reads the back-end's time through the cloud client (the device clock when it
// does not answer).
void ConnectGameClock();

// Finishes a change of the economy (a reward with its price and its paid flag) that a kill
// interrupted, once, before any scene exists or anything reads a balance.
void FinishInterruptedEconomyChange();

// The economy's popups and hooks: its templates, the not-enough alerts, the icons by art key and
// the configuration's time limits.
void ConnectEconomy();

// Lets the quantity popup show the titles and descriptions of the items in the player's stock.
void ConnectShopPopups();

// The offers' popups and settings: their templates, "Configuration/Offers" and the game
// configuration's wins, window and time limit of the piggy bank and the area pack.
void ConnectOffers();
// The roster's popups and hooks: the loading screen's pictures of the released characters and the
// icons of skins in reward views; the gacha and profile templates and the hooks of the titles.
void ConnectCharacters();
// The store and its listeners, on the managers' object: the simulated store, IapManager with the
// product lists of the game configuration, PurchaseManager, and the store's initialisation with
// its catalogue as soon as the economy is there (pending purchases are then granted). In a window
// the store asks the player through its overlay.
void AddStoreManagers(pf::GameObject* managers);
void UseStoreOverlay(bool on);
// The overlay's texts in the player's language.
pf::StoreOverlayTexts OverlayTexts();
// The store's purchase alerts and loading popup on the current screen, the shop templates.
void ConnectShop();

}  // namespace app

namespace app {

// The back-end's start-up in the loaded scene: the analytics facade, the start-up routine with the
// in-app defaults of remote configuration, the document store, the realtime database, the registry
// and the social facade's alerts. A link the game was opened with (--link) is handed over once
// start-up has subscribed to links.
void StartBackend(const std::string& openedWithLink);

}  // namespace app
