#include "app/links.h"

#include "economy/balance_config.h"
#include "game/board/game_configuration.h"
#include "platform/core/log.h"

namespace app {

void ConnectGameConfiguration() {
  auto config = PellmoraKit::GameConfiguration::Load();
  if (!config) {
    pf::Log::Warning("the balances keep their built-in starting values");
    return;
  }
  BalanceConfig& balances = BalanceConfig::Current();
  balances.InitialCoins = config->InitialCoins;
  balances.MaxLives = config->MaxLives;
  balances.TimeToNextLife = config->TimeToNextLife;
  balances.LivesRefillCost = config->LivesRefillCost;
}

}  // namespace app
