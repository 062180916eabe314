/*
 * Puts the game together at its start: the back-end client, then the connections between the
 * modules, then the scenes. Modules reach each other through link tables that the Connect calls
 * fill, and BuildGame returns the names of links still empty. UnfilledLinksLine turns those names
 * into one line for the caller to show.
 */
#include "app/game.h"

#include "app/ads_setup.h"
#include "app/boot_scenes.h"
#include "app/level_map_parts.h"
#include "app/links.h"
#include "app/scenes.h"
#include "characters/character_links.h"
#include "economy/ads/ads_links.h"
#include "economy/daily/daily_links.h"
#include "economy/economy_links.h"
#include "economy/shop/shop_links.h"
#include "economy/ui/economy_ui_links.h"
#include "foundation/backend_client.h"
#include "foundation/foundation_links.h"
#include "online/online_links.h"
#include "platform/cloud/cloud.h"
#include "game/board/board_links.h"
#include "game/screen/screen_links.h"
#include "platform/core/engine.h"
#include "platform/storage/prefs.h"
#include "start/account/account_links.h"
#include "start/backend/backend_links.h"
#include "ui/popups/popup_links.h"
#include "ui/screens/screen_links.h"

namespace app {

// The results are dropped on purpose: asking for a table is what makes it known to the context, so
// that MissingLinks can look through it. A new link table has to be added here as well.
void DeclareLinkTables(GameContext& context) {
  context.Links<CharacterLinks>();
  context.Links<EconomyLinks>();
  context.Links<EconomyUiLinks>();
  context.Links<ShopLinks>();
  context.Links<DailyLinks>();
  context.Links<AdsLinks>();
  context.Links<FoundationLinks>();
  context.Links<OnlineLinks>();
  context.Links<ScreenLinks>();
  context.Links<PopupLinks>();
  context.Links<AccountLinks>();
  context.Links<BackendLinks>();
  context.Links<PellmoraKit::BoardLinks>();
  context.Links<PellmoraKit::GameScreenLinks>();
}

// An empty result means that every declared link is connected. The declaring comes after the
// Connect calls and right before the question, so the answer shows the finished state.
std::vector<std::string> BuildGame(pf::Engine& engine, const GameOptions& options) {
  GameContext& context = GameContext::Of(engine);
  // The game's client to the back-end, made first so that it goes last.
  const std::string folder = engine.dataFolder().empty() ? pf::PlayerPrefs::DataFolder() : engine.dataFolder();
  BackendClient::Use(context, pf::cloud::Cloud::FromSetting(pf::cloud::Cloud::ServerSetting(), folder));
  // Before anything reads a balance: the level list makes only an ItemManager, which reads the
  // items file (and would finish the change) no sooner than its first item question.
  FinishInterruptedEconomyChange();
  ConnectGameConfiguration();
  ConnectNetworkGate();
  ConnectScreens();
  ConnectGameClock();
  ConnectEconomy();
  ConnectShop();
  ConnectShopPopups();
  ConnectOffers();
  ConnectStartGate();
  ConnectBackend();
  ConnectCharacters();
  ConnectShare();
  ConnectLevelMapParts();
  ConnectAds(options.headless);
  RegisterScenes(engine);
  DeclareLinkTables(context);
  return context.MissingLinks();
}

// Puts the separator before each name but the first: "A" and "B" end the line as "A, B". With
// nothing missing the result is empty, so it can be tested as a sign of success.
std::string UnfilledLinksLine(const std::vector<std::string>& missing) {
  if (missing.empty()) return {};
  std::string names;
  for (const auto& name : missing) names += (names.empty() ? "" : ", ") + name;
  return "the game can't start, a link is not connected: " + names;
}

}  // namespace app
