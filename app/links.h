#pragma once
// Connections between folders that may not include each other, made once at start-up.
#include <string>

#include "foundation/game_context.h"
#include "platform/store/store_overlay.h"

class GameContext;
namespace pf {
class GameObject;
}
namespace PellmoraKit {
class LevelServices;
}

namespace app {

// The board's links: its sounds go to the sound player, its animation requests to the bubble
// art, its remote flags to remote configuration.
void ConnectGameBoard(GameContext& context);
// The game screen's link to the level map's, stories' and live events' services, made in the
// context (its LevelServices).
void ConnectGameScreen(GameContext& context);

// Loads the game configuration and hands the economy the numbers it takes from it (starting coins,
// lives and their refill, the coins of a rewarded advertisement). A configuration that can't be
// read leaves the shipped values in place.
void ConnectGameConfiguration();

// Screens ask the connectivity gate whether the internet is reachable.
void ConnectNetworkGate();

// The view stack and the host bridge's menu follow the level screens' story player; the host
// bridge runs stand-alone (no host app on this platform).
void ConnectScreens();

// The game clock reads the back-end's time through the cloud client (the device clock when it
// does not answer).
void ConnectGameClock();

// Finishes a change of the economy (a reward with its price and its paid flag) that a kill
// interrupted, once, before any scene exists or anything reads a balance.
void FinishInterruptedEconomyChange();

// The economy's popups and links (EconomyLinks, EconomyUiLinks, DailyLinks): its templates, the
// not-enough alerts, the icons by art key and of skins and titles, the configuration's time
// limits, the goals' jumps to the screens the level list reaches, the titles and their frames.
void ConnectEconomy();

// Lets the quantity popup show the titles and descriptions of the items in the player's stock.
void ConnectShopPopups();

// The offers' popups and settings: their templates, "Configuration/Offers" and the game
// configuration's wins, window and time limit of the piggy bank and the area pack.
void ConnectOffers();
// The roster's popups and hooks: the loading screen's pictures of the released characters and the
// icons of skins in reward views; the gacha and profile templates and the hooks of the titles; the
// characters' links (avatars, the diamond fill of a skill step, the way to the gacha, the story and
// the chat, the gacha reveal's share panel).
void ConnectCharacters();
// The popups of the invitations and the rate-us prompt.
void ConnectShare();
// The level map's, story's and event's services of the game on this context (made on first use),
// the game screen's services while the context lives.
PellmoraKit::LevelServices& GameLevelServices(GameContext& context);
// The store and its listeners, on the managers' object: the game's simulated store (one per game,
// made on first use), IapManager with the product lists of the game configuration,
// PurchaseManager, and the store's initialisation with its catalogue as soon as the economy is
// there (pending purchases are then granted). In a window the store asks the player through its
// overlay.
void AddStoreManagers(pf::GameObject* managers);
void UseStoreOverlay(bool on);
// The overlay's texts in the player's language.
pf::StoreOverlayTexts OverlayTexts();
// The store's purchase alerts and loading popup on the current screen, the shop that the economy
// opens for a currency, the rewarded advertisement of the coin popup (ShopLinks), the shop
// templates.
void ConnectShop();

}  // namespace app

namespace app {

// The online services' and the back-end start-up's links: the social facade's alerts on the
// scene's screen, the purchases' open-type prefix, the start gate's version comparison, the
// advertisement cool-down and the back-end's availability.
void ConnectBackend();

// The back-end's start-up in the loaded scene: the analytics facade, the start-up routine with the
// in-app defaults of remote configuration, the document store, the realtime database and the
// registry. A link the game was opened with (--link) is handed over once start-up has subscribed
// to links.
void StartBackend(const std::string& openedWithLink);

}  // namespace app
