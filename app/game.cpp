#include "app/game.h"

#include "app/ads_setup.h"
#include "app/boot_scenes.h"
#include "app/links.h"
#include "app/scenes.h"
#include "foundation/backend_client.h"
#include "platform/cloud/cloud.h"
#include "platform/core/engine.h"
#include "platform/storage/prefs.h"

namespace app {

void DeclareLinkTables(GameContext& context) {
  (void)context;
}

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
