/*
 * Runs full-screen ads, a banner and the SDK's initialisation against the built-in ad network,
 * which either plays answers scripted in advance or shows its own countdown overlay. Events
 * subscribes to an ad and records what it raises, and most tests compare that list with the
 * expected order. Answers come from background work and reach the ad in a later frame, so a test
 * must settle or step before it looks. The network is state shared by the whole process, which the
 * fixture resets before and after each test.
 */
#include "platform/ads/ads.h"

#include <gtest/gtest.h>

#include <thread>

#include "nlohmann/json.hpp"
#include "platform/core/runner.h"
#include "platform/ui/canvas.h"

using namespace pf::ads;

namespace {

// What an ad raised, in order, and whether each came on the test's (main) thread.
struct Events {
  std::vector<std::string> seen;
  bool allOnMain = true;
  std::thread::id main = std::this_thread::get_id();
  void Note(const std::string& what) {
    seen.push_back(what);
    // Once false it stays false, so a single event on another thread is enough to fail the check.
    allOnMain = allOnMain && std::this_thread::get_id() == main;
  }
  // The handlers hold `this`, so the Events object has to stay in place for as long as the ad can
  // raise anything.
  void Attach(FullScreenAd& ad) {
    ad.OnAdLoaded += [this] { Note("loaded"); };
    ad.OnAdFailedToLoad += [this](const AdError& e) { Note("failed to load: " + e.message); };
    ad.OnAdOpening += [this] { Note("opening"); };
    ad.OnAdFailedToShow += [this](const AdError&) { Note("failed to show"); };
    ad.OnAdClosed += [this] { Note("closed"); };
    ad.OnUserEarnedReward += [this](const AdReward&) { Note("reward"); };
  }
};

class AdsSdkTest : public ::testing::Test {
 protected:
  void SetUp() override { MobileAds::Reset(); }
  void TearDown() override {
    // Work still running could deliver into the network after the reset, so it is waited for
    // first.
    runner.engine().WaitForBackgroundWork();
    MobileAds::Reset();
  }
  // Steps until the background answers have come in.
  void Settle(int frames = 3) {
    // Each round first lets the workers finish and then steps the frame that delivers their
    // answers. Several rounds are needed because one answer can start the next piece of work: a
    // load that fills leads to a show, which leads to a close.
    for (int i = 0; i < frames; ++i) {
      runner.engine().WaitForBackgroundWork();
      runner.Step();
    }
  }
  pf::HeadlessRunner runner;
  // Bound when the fixture is constructed, before SetUp calls Reset. Reset therefore has to clear
  // this same network object and not put another in its place.
  HouseAdNetwork& network = MobileAds::Network();
};

}  // namespace

TEST_F(AdsSdkTest, ScriptedAnswersRaiseTheirEventsOnTheMainThreadAfterTheCall) {
  struct Case {
    const char* name;
    LoadAnswer load;
    ShowAnswer show;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"watched", LoadAnswer::Fill(), {ShowAnswer::Kind::Watch}, {"loaded", "opening", "reward", "closed"}},
      {"skipped", LoadAnswer::Fill(), {ShowAnswer::Kind::Skip}, {"loaded", "opening", "closed"}},
      {"fails to show", LoadAnswer::Fill(), {ShowAnswer::Kind::FailToShow}, {"loaded", "failed to show"}},
      {"closed twice", LoadAnswer::Fill(), {ShowAnswer::Kind::DoubleClose}, {"loaded", "opening", "reward", "closed", "closed"}},
      {"no fill", LoadAnswer::NoFill(), {}, {"failed to load: No fill."}},
      {"from another thread", {LoadAnswer::Kind::Fill, true}, {ShowAnswer::Kind::Watch, true},
       {"loaded", "opening", "reward", "closed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    network.ScriptLoad(AdFormat::Rewarded, c.load);
    // A load without fill doesn't get as far as Show, so an answer scripted for it would be left
    // over for a later case.
    if (c.load.kind == LoadAnswer::Kind::Fill) network.ScriptShow(AdFormat::Rewarded, c.show);
    auto ad = std::make_shared<RewardedAd>("unit-r");
    Events events;
    events.Attach(*ad);
    // Shows the ad from inside its own loaded event, after Attach has subscribed, so "loaded" is
    // noted first.
    ad->OnAdLoaded += [&] { ad->Show(); };
    ad->LoadAd({{"game"}});
    EXPECT_TRUE(events.seen.empty()) << "nothing is raised inside the call";
    Settle();
    EXPECT_EQ(events.seen, c.expected);
    EXPECT_TRUE(events.allOnMain);
    // True in every case for one of two reasons: the load failed, or the show used the ad up.
    EXPECT_FALSE(ad->IsLoaded());
  }
  ASSERT_FALSE(network.LoadsAsked().empty());
  EXPECT_EQ(network.LoadsAsked()[0].unitId, "unit-r");
  EXPECT_EQ(network.LoadsAsked()[0].keywords, std::vector<std::string>{"game"});
}

TEST_F(AdsSdkTest, AnInterstitialEarnsNothingAndADestroyedAdRaisesNothing) {
  // The same Watch answer that earns a reward on a rewarded ad; here the list must come out
  // without one.
  network.ScriptShow(AdFormat::Interstitial, {ShowAnswer::Kind::Watch});
  auto ad = std::make_shared<InterstitialAd>("unit-i");
  Events events;
  events.Attach(*ad);
  ad->LoadAd({});
  Settle();
  ASSERT_TRUE(ad->IsLoaded());
  ad->Show();
  Settle();
  EXPECT_EQ(events.seen, (std::vector<std::string>{"loaded", "opening", "closed"}));

  auto gone = std::make_shared<InterstitialAd>("unit-i");
  Events none;
  none.Attach(*gone);
  gone->LoadAd({});
  // Destroyed while its load is still unanswered. The answer that comes in during Settle must
  // neither raise an event nor mark the ad as loaded.
  gone->Destroy();
  Settle();
  EXPECT_TRUE(none.seen.empty());
  EXPECT_FALSE(gone->IsLoaded());
}

TEST_F(AdsSdkTest, TheResponseInfoNamesTheFirstNetworksError) {
  // The ad fills, but the first network asked reports an error. The response info then lists two
  // networks: entry 0 with "Timeout" and entry 1, without an error.
  network.ScriptLoad(AdFormat::Interstitial, {LoadAnswer::Kind::Fill, false, "Timeout"});
  auto ad = std::make_shared<InterstitialAd>("unit-i");
  ad->LoadAd({});
  Settle();
  auto info = ad->GetResponseInfo();
  ASSERT_TRUE(info);
  auto j = nlohmann::json::parse(info->text);
  EXPECT_EQ(j["Adapter Responses"][0]["Ad Error"], "Timeout");
  EXPECT_FALSE(j["Adapter Responses"][1].contains("Ad Error"));
}

TEST_F(AdsSdkTest, TheOverlayCountsDownThenTheRewardAndTheCloseButton) {
  for (AdFormat format : {AdFormat::Rewarded, AdFormat::Interstitial}) {
    SCOPED_TRACE(FormatName(format));
    // The two branches have different pointer types, so the first is converted to the base type by
    // hand to give the conditional a common one.
    std::shared_ptr<FullScreenAd> ad = format == AdFormat::Rewarded
                                           ? std::shared_ptr<FullScreenAd>(std::make_shared<RewardedAd>("u"))
                                           : std::make_shared<InterstitialAd>("u");
    Events events;
    events.Attach(*ad);
    // No answer is scripted in this test, so showing the ad brings up the real overlay with its
    // countdown.
    ad->LoadAd({});
    Settle();
    ad->Show();
    runner.Step();
    EXPECT_EQ(network.Showing(), ad.get());
    // Only the interstitial holds its close button back. A rewarded ad can be closed early at the
    // price of its reward, which ARewardedAdClosedEarlyEarnsNothing covers.
    if (format == AdFormat::Interstitial) {
      EXPECT_FALSE(network.PressClose()) << "no close before the countdown ends";
    }
    runner.StepSeconds(HouseAdNetwork::kCountdownSeconds + 0.2);
    EXPECT_TRUE(network.PressClose());
    runner.Step();
    const std::vector<std::string> expected =
        format == AdFormat::Rewarded ? std::vector<std::string>{"loaded", "opening", "reward", "closed"}
                                     : std::vector<std::string>{"loaded", "opening", "closed"};
    EXPECT_EQ(events.seen, expected);
    EXPECT_EQ(network.Showing(), nullptr);
    EXPECT_FALSE(network.PressClose()) << "the overlay is gone";
  }
}

TEST_F(AdsSdkTest, ARewardedAdClosedEarlyEarnsNothing) {
  auto ad = std::make_shared<RewardedAd>("u");
  Events events;
  events.Attach(*ad);
  ad->LoadAd({});
  Settle();
  ad->Show();
  runner.StepSeconds(1);
  EXPECT_TRUE(network.PressClose());
  // Steps a whole countdown after the close, so a reward timer left running would show up in the
  // list.
  runner.StepSeconds(HouseAdNetwork::kCountdownSeconds);
  EXPECT_EQ(events.seen, (std::vector<std::string>{"loaded", "opening", "closed"}));
}

TEST_F(AdsSdkTest, InitialisationCompletesOnAWorkerAndTheExecutorMovesToTheMainThread) {
  MobileAds::InitializeFirstPartner("unit");
  std::thread::id doneOn, executorOn;
  InitializationStatus status;
  MobileAds::Initialize([&](const InitializationStatus& s) {
    doneOn = std::this_thread::get_id();
    // The status is copied into the task because this runs later on the main thread, when the
    // worker's `s` may be gone. The other variables are captured by reference and outlive it, as
    // Settle runs before the test returns.
    MobileAds::RunOnMainThread([&, s] {
      status = s;
      executorOn = std::this_thread::get_id();
    });
  });
  Settle();
  EXPECT_TRUE(MobileAds::IsInitialized());
  EXPECT_NE(doneOn, std::this_thread::get_id());
  EXPECT_EQ(executorOn, std::this_thread::get_id());
  EXPECT_EQ(status["HouseAdNetwork"].initializationState, 1);
  EXPECT_EQ(status["FirstPartnerAdapter"].initializationState, 1);
  // Only the first partner was initialised above, so the second reports 0.
  EXPECT_EQ(status["SecondPartnerAdapter"].initializationState, 0);
}

TEST_F(AdsSdkTest, ABannerShowsAStripOnlyWhileLoadedAndVisible) {
  auto banner = std::make_shared<BannerView>("b", AdPosition::Top);
  int loaded = 0;
  banner->OnBannerAdLoaded += [&] { ++loaded; };
  // The strip is found by counting canvases, compared with the count before the load so that other
  // canvases don't matter.
  auto strips = [] { return pf::GameObject::FindObjectsOfType<pf::Canvas>().size(); };
  const size_t before = strips();
  banner->LoadAd({});
  runner.Step(2);
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(strips(), before + 1);
  banner->Hide();
  // The strip goes or comes with the next frame, so a step is needed after each change before
  // counting.
  runner.Step();
  EXPECT_EQ(strips(), before);
  banner->Show();
  runner.Step();
  EXPECT_EQ(strips(), before + 1);
  banner->Destroy();
  runner.Step();
  EXPECT_EQ(strips(), before);
}
