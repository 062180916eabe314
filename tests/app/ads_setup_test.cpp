// The house-ad scene through the advertisement rules, and the preload at each game start.
#include "app/ads_setup.h"

#include <gtest/gtest.h>

#include "app/scenes.h"
#include "economy/ads/ad_manager.h"
#include "online/online_links.h"
#include "online/orvik_stat.h"
#include "platform/ads/ads.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"

namespace {

using pf::ads::MobileAds;

TEST(AdsSetupTest, TheHouseAdSceneShowsARewardedAdUntilThePlayerClosesIt) {
  pf::Log::SetQuiet(true);
  pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  // The ad network is shared by the whole process, so it is reset here and again at the end to
  // keep this test's ad away from others.
  MobileAds::Reset();
  pf::HeadlessRunner runner;
  app::ConnectAds(true);
  app::RegisterScenes(runner.engine());
  ASSERT_TRUE(runner.engine().LoadSceneNow("HouseAdDemo"));
  auto& network = MobileAds::Network();
  ASSERT_TRUE(runner.StepUntil(
      [&] {
        // Loading finishes before each look, so the wait does not depend on the machine's speed.
        runner.engine().WaitForBackgroundWork();
        return network.Showing() != nullptr;
      },
      60));
  // Twice the countdown gives the ad ample time to close by itself; that it still shows proves
  // that it waits for PressClose.
  runner.StepSeconds(pf::ads::HouseAdNetwork::kCountdownSeconds * 2);
  EXPECT_NE(network.Showing(), nullptr) << "the scene waits for the player, even headless";
  ASSERT_TRUE(network.PressClose());
  runner.Step();
  EXPECT_EQ(network.Showing(), nullptr);
  EXPECT_FALSE(AdManager::Instance()->IsShowing());

  // Every game start asks the rules to preload an interstitial.
  pf::Log::ClearCaptured();
  const auto& beforeGameStart = OnlineLinks::Get().beforeGameStart;
  ASSERT_TRUE(beforeGameStart.filled());
  beforeGameStart();
  EXPECT_TRUE(pf::Log::Contains("Check load interstitial!"));
  // The preload's background work ends before the network is reset beneath it.
  runner.engine().WaitForBackgroundWork();
  MobileAds::Reset();
}

}  // namespace
