#include "app/game.h"

#include "app/ads_setup.h"
#include "app/boot_scenes.h"
#include "app/links.h"
#include "app/scenes.h"
#include "characters/character_links.h"
#include "economy/ads/ads_links.h"
#include "economy/daily/daily_links.h"
#include "economy/economy_links.h"
#include "economy/shop/shop_links.h"
#include "economy/ui/economy_ui_links.h"
#include "platform/core/engine.h"

namespace app {

void DeclareLinkTables(GameContext& context) {
  context.Links<CharacterLinks>();
  context.Links<EconomyLinks>();
  context.Links<EconomyUiLinks>();
  context.Links<ShopLinks>();
  context.Links<DailyLinks>();
  context.Links<AdsLinks>();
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

std::string UnfilledLinksLine(const std::vector<std::string>& missing) {
  if (missing.empty()) return {};
  std::string names;
  for (const auto& name : missing) names += (names.empty() ? "" : ", ") + name;
  return "the game can't start, a link is not connected: " + names;
}

}  // namespace app
