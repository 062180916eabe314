#include "app/links.h"

#include <gtest/gtest.h>

#include "app/game.h"
#include "economy/balance_config.h"
#include "foundation/game_context.h"
#include "game/board/board_links.h"
#include "game/board/game_configuration.h"
#include "game/screen/screen_links.h"
#include "game/screen/screen_services.h"
#include "online/remote_config.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"

namespace {

TEST(LinksTest, TheBalancesTakeTheirNumbersFromTheGameConfiguration) {
  pf::Log::SetQuiet(true);
  const BalanceConfig before = BalanceConfig::Current();
  BalanceConfig::Current() = {1, 1, 1, 1};
  app::ConnectGameConfiguration();
  auto config = PellmoraKit::GameConfiguration::Load();
  ASSERT_NE(config, nullptr);
  const BalanceConfig& now = BalanceConfig::Current();
  EXPECT_EQ(now.InitialCoins, config->InitialCoins);
  EXPECT_EQ(now.MaxLives, config->MaxLives);
  EXPECT_EQ(now.TimeToNextLife, config->TimeToNextLife);
  EXPECT_EQ(now.LivesRefillCost, config->LivesRefillCost);
  BalanceConfig::Current() = before;
}

TEST(LinksTest, TheGameFillsTheBoardsAndTheGameScreensLinks) {
  pf::Log::SetQuiet(true);
  pf::HeadlessRunner runner;
  for (const std::string& link : app::BuildGame(runner.engine(), {})) {
    EXPECT_NE(link.rfind("BoardLinks::", 0), 0u) << link;
    EXPECT_NE(link.rfind("GameScreenLinks::", 0), 0u) << link;
  }
  GameContext& context = GameContext::Of(runner.engine());
  // The level data's remote flags are remote configuration's.
  RemoteConfig::SetDefaults({{"regions_with_star_conditions", "true"}});
  PellmoraKit::GameConfiguration config;
  config.LevelNumPerMap = 20;
  EXPECT_TRUE(config.IsBlockedByMapLock(41));
  RemoteConfig::Reset();
  EXPECT_FALSE(context.Links<PellmoraKit::BoardLinks>().remoteFlag("regions_with_star_conditions"));
  // The game screen's services are the level map's, stories' and events'.
  EXPECT_EQ(&PellmoraKit::GameScreenServices::Current(), context.Links<PellmoraKit::GameScreenLinks>().services());
  EXPECT_NE(context.Links<PellmoraKit::GameScreenLinks>().services(), nullptr);
}

}  // namespace
