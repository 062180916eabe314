#include "app/game.h"

#include "app/ads_setup.h"
#include "app/boot_scenes.h"
#include "app/links.h"
#include "app/scenes.h"
#include "game/board/board_links.h"
#include "game/screen/screen_links.h"
#include "platform/core/engine.h"

namespace app {

void DeclareLinkTables(GameContext& context) {
  context.Links<PellmoraKit::BoardLinks>();
  context.Links<PellmoraKit::GameScreenLinks>();
}

std::vector<std::string> BuildGame(pf::Engine& engine, const GameOptions& options) {
  GameContext& context = GameContext::Of(engine);
  // Before anything reads a balance: the level list makes only an ItemManager, which reads the
  // items file (and would finish the change) no sooner than its first item question.
  FinishInterruptedEconomyChange();
  ConnectGameConfiguration();
  ConnectNetworkGate();
  ConnectGameClock();
  ConnectEconomy();
  ConnectShop();
  ConnectShopPopups();
  ConnectOffers();
  ConnectStartGate();
  ConnectCharacters();
  ConnectAds(options.headless);
  RegisterScenes(engine);
  DeclareLinkTables(context);
  return context.MissingLinks();
}

}  // namespace app
