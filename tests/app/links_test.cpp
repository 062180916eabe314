#include "app/links.h"

#include <gtest/gtest.h>

#include "economy/balance_config.h"
#include "game/board/game_configuration.h"
#include "platform/core/log.h"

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

}  // namespace
