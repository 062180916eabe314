// The advertisements of a level's end over the house-ad network: the interstitial before the win
// popup, and none in the continue offer of a lost level.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "economy/ads/ad_manager.h"
#include "economy/ads/google_admob_manager.h"
#include "game/popups/end_popups.h"
#include "game/popups/game_popups.h"
#include "platform/ads/ads.h"
#include "platform/ui/selectable.h"
#include "tests/game/screen/screen_scene.h"
#include "ui/popups/standard_popups.h"

namespace {

using namespace screen_test;
using PellmoraKit::AutoPlayer;
using PellmoraKit::OutOfBubblesPopup;
using PellmoraKit::WinPopup;
using pf::ads::AdFormat;
using pf::ads::MobileAds;

// Runs a whole game screen against the house-ad network. The ad state is static and shared by the
// process, so it is reset both before and after each test.
class AdOffers : public ::testing::Test {
 protected:
  void SetUp() override {
    MobileAds::Reset();
    PellmoraKit::GamePopups::RegisterTemplates();
    StandardPopups::RegisterTemplates();
    pf::GameObject* object = pf::GameObject::Create("Ads");
    object->AddComponent<GoogleAdMobManager>();
    ads = object->AddComponent<AdManager>();
    // An assertion that fails in SetUp makes gtest skip the test body, so the tests can count on
    // an initialized ad manager.
    ASSERT_TRUE(scene.runner.StepUntil(
        [&] {
          scene.runner.engine().WaitForBackgroundWork();
          return ads->IsInitialized();
        },
        20));
  }
  void TearDown() override {
    scene.runner.engine().WaitForBackgroundWork();
    // Templates are registered by key outside the scene, so they would outlive the fixture if they
    // were not removed here.
    for (const std::string& key : PellmoraKit::GamePopups::TemplateKeys()) pf::Resources::UnregisterTemplate(key);
    MobileAds::Reset();
  }
  template <class T>
  T* Front() const {
    // Null covers three cases: no screen, no popup, or a current popup of another type.
    Popup* popup = scene.screen ? scene.screen->GetCurrentPopup() : nullptr;
    return popup ? dynamic_cast<T*>(popup) : nullptr;
  }
  // Waits for background work before each check, so the frame limit does not depend on how fast
  // other threads run.
  bool Step(const std::function<bool()>& done, int frames) {
    return scene.runner.StepUntil(
        [&] {
          scene.runner.engine().WaitForBackgroundWork();
          return done();
        },
        frames);
  }

  ScreenScene scene;
  AdManager* ads = nullptr;
  pf::ads::HouseAdNetwork& network = MobileAds::Network();
};

}  // namespace

TEST_F(AdOffers, TheWinPopupOpensOnlyAfterTheInterstitialCloses) {
  scene.Open(1);
  ads->coolDownTime = 0;
  ads->LoadInterstitialAd();
  // The ad must be loaded before the level ends; otherwise the win popup would have no
  // interstitial to wait for.
  ASSERT_TRUE(Step([&] { return ads->IsInterstitialAdLoaded(); }, 10));
  scene.PlayToTheEnd(AutoPlayer::Aim::Match);
  ASSERT_TRUE(scene.Logic().GameWon());
  ASSERT_TRUE(Step([&] { return network.Showing() != nullptr; }, 600));
  scene.runner.StepSeconds(1);
  EXPECT_EQ(Front<WinPopup>(), nullptr) << "the popup waits for the ad";
  // The close button is pressed only after the full countdown has been stepped through, and the
  // press must be accepted for the popup to follow.
  scene.runner.StepSeconds(pf::ads::HouseAdNetwork::kCountdownSeconds);
  ASSERT_TRUE(network.PressClose());
  EXPECT_TRUE(Step([&] { return Front<WinPopup>() != nullptr; }, 120));
}

// A rewarded ad ready to show changes nothing in the out-of-bubbles offer: the paid continue,
// giving up and the close button are all it has.
TEST_F(AdOffers, TheOutOfBubblesOfferHasNoAdContinue) {
  scene.Open(1);
  ads->LoadRewardedAd();
  // With an ad known to be ready, a missing ad button cannot be put down to a missing ad.
  ASSERT_TRUE(Step([&] { return ads->IsRewardedAdLoaded(); }, 10));
  scene.PlayToTheEnd(AutoPlayer::Aim::Miss);
  ASSERT_TRUE(Step([&] { return Front<OutOfBubblesPopup>() != nullptr; }, 600));
  std::vector<std::string> buttons;
  for (pf::Button* button : Front<OutOfBubblesPopup>()->gameObject()->GetComponentsInChildren<pf::Button>(false))
    buttons.push_back(button->gameObject()->Name());
  // Sorting makes the check independent of the order in the hierarchy; comparing the full list
  // makes any additional button fail the test.
  std::sort(buttons.begin(), buttons.end());
  EXPECT_EQ(buttons, (std::vector<std::string>{"CloseButton", "ContinueButton", "QuitButton"}));
}
