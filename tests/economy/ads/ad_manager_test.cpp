// The advertisement rules on the fake clock, through the adapter, over the house-ad network.
#include "economy/ads/ad_manager.h"
#include "economy/ads/ads_links.h"

#include <gtest/gtest.h>

#include <thread>

#include "economy/ads/google_admob_manager.h"
#include "economy/balances.h"
#include "economy/economy_saves.h"
#include "foundation/time_manager.h"
#include "foundation/values.h"
#include "online/firebase_manager.h"
#include "platform/ads/ads.h"
#include "platform/core/crash_keys.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/core/time.h"
#include "platform/storage/prefs.h"

using pf::PlayerPrefs;
using namespace pf::ads;

namespace {

// Runs AdManager over the real adapter and the house-ad network. Tests script how the network
// answers loads and shows, step the fake clock, and count the loads that were asked for.
class AdManagerTest : public ::testing::Test {
 protected:
  // The network is reset before the adapter is added, so no scripted answer or load from an
  // earlier test reaches it. The adapter is added before the AdManager on the same object.
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::CrashKeys::Clear();
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    MobileAds::Reset();
    analytics = pf::GameObject::Create("Firebase")->AddComponent<FirebaseManager>();
    pf::GameObject* object = pf::GameObject::Create("Ads");
    adapter = object->AddComponent<GoogleAdMobManager>();
    ads = object->AddComponent<AdManager>();
    // The link reads the member at each call, so a test can leave the game screen simply by
    // changing inGame.
    AdsLinks::Get().isInGameScreen = [this] { return inGame; };
    ASSERT_TRUE(Settle([&] { return ads->IsInitialized(); }));
  }
  void TearDown() override {
    // Background answers must be finished before the reset, or one could still arrive while the
    // network is being cleared.
    runner.engine().WaitForBackgroundWork();
    MobileAds::Reset();
  }
  // Steps (letting the network's worker answers in) until the condition holds.
  bool Settle(const std::function<bool()>& done, int frames = 20) {
    // The condition is tested before each frame, so nothing is stepped when it already holds, and
    // once more after the last frame. Waiting for the worker before the step lets its answers be
    // handled in that same frame.
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      runner.engine().WaitForBackgroundWork();
      runner.Step();
    }
    return done();
  }
  // The condition never holds, so this steps exactly four frames. It is for letting events run
  // through when there is nothing particular to wait for.
  void Settle() { Settle([] { return false; }, 4); }
  // Counts requests, whether they were filled or not, and starts from the last network reset.
  // Tests therefore compare with a number taken beforehand.
  size_t LoadsOf(AdFormat format) const {
    size_t n = 0;
    for (const auto& asked : MobileAds::Network().LoadsAsked()) n += asked.format == format;
    return n;
  }
  void LoadInterstitial() {
    ads->LoadInterstitialAd();
    ASSERT_TRUE(Settle([&] { return ads->IsInterstitialAdLoaded(); }));
  }
  void LoadRewarded() {
    ads->LoadRewardedAd();
    ASSERT_TRUE(Settle([&] { return ads->IsRewardedAdLoaded(); }));
  }
  // One second more than the cool-down, so frame rounding cannot leave it just short.
  void PastCoolDown() { runner.StepSeconds(ads->coolDownTime + 1); }

  pf::HeadlessRunner runner;
  // Bound when the fixture is built, which is before SetUp resets the ads. It relies on the reset
  // keeping the same network object.
  HouseAdNetwork& network = MobileAds::Network();
  FirebaseManager* analytics = nullptr;
  GoogleAdMobManager* adapter = nullptr;
  AdManager* ads = nullptr;
  bool inGame = true;
};

}  // namespace

TEST_F(AdManagerTest, AnInterstitialShowsOnlyWhenAllowedLoadedAndPastTheCoolDown) {
  struct Case {
    const char* name;
    bool noAdFlag, forceNoAd, loaded, pastCoolDown;
    bool shows;
    bool requestsLoad;  // at once, or after a failed show
    ShowAnswer::Kind answer = ShowAnswer::Kind::Watch;
  };
  const Case cases[] = {
      {"ready", false, false, true, true, true, false},
      {"inside the cool-down: kept for later", false, false, true, false, false, false},
      {"none loaded: a load starts", false, false, false, true, false, true},
      {"the no_ad purchase", true, false, true, true, false, false},
      {"switched off", false, true, true, true, false, false},
      {"fails to show: the continuation still runs once", false, false, true, true, true, true,
       ShowAnswer::Kind::FailToShow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EconomySaves::NoAd().Set(c.noAdFlag);
    if (c.loaded) LoadInterstitial();
    // Set after the load on purpose: while it is on, no ad counts as loaded and the wait inside
    // LoadInterstitial would fail.
    ads->forceNoAd = c.forceNoAd;
    // Moves the start into the past instead of stepping the clock. With the default of 45 s it
    // lies 46 s back when the cool-down should be over, and 1 s back when it should still hold.
    ads->adCoolDownStartTime = static_cast<float>(pf::Time::time()) - (c.pastCoolDown ? ads->coolDownTime + 1 : 1);
    // An answer is scripted only when a show is expected, because an unused one would be left over
    // for the next case.
    if (c.shows) network.ScriptShow(AdFormat::Interstitial, {c.answer});
    const size_t loadsBefore = LoadsOf(AdFormat::Interstitial);
    int ran = 0;
    EXPECT_EQ(ads->PlayInterstitialVideo([&] { ++ran; }), c.shows);
    // A shown ad holds the continuation back until it closes, so the count is still 0 here. A
    // refusal runs it before the call returns.
    EXPECT_EQ(ran, c.shows ? 0 : 1) << "without an ad the continuation runs at once";
    Settle();
    EXPECT_EQ(LoadsOf(AdFormat::Interstitial) > loadsBefore, c.requestsLoad);
    EXPECT_EQ(ran, 1);
    // Asks the adapter, not the AdManager, since forceNoAd may still be on and would hide the
    // loaded ad. A new load fills during Settle, so an ad is also present when a load was
    // requested, but none is after a normal view.
    EXPECT_EQ(adapter->IsInterstitialAdLoaded(), (c.loaded && !c.shows) || c.requestsLoad)
        << "a refused ad stays loaded";
    // The next case starts clean.
    ads->forceNoAd = false;
    // An ad left from a refused case would make the next "none loaded" case false.
    if (adapter->interstitialAd) adapter->DestroyInterstitialAd();
  }
}

TEST_F(AdManagerTest, TheCoolDownComesFromRemoteConfigurationAndRestartsAtTheClose) {
  EXPECT_EQ(ads->coolDownTime, 45) << "the default";
  Values::SetTriggered("is_potential_iap_user");
  ads->SyncCoolDownTime();
  EXPECT_EQ(ads->coolDownTime, 90) << "a potential purchaser's default";
  // Remote values arrive as text under a key that depends on the kind of player. The sync reads
  // the key for potential purchasers while the trigger is set.
  analytics->remoteConfig["ad_cooldown_period_potential_iap"] = "30";
  ads->SyncCoolDownTime();
  EXPECT_EQ(ads->coolDownTime, 30);
  ads->coolDownTime = 0;  // set by hand (the debug menu): lasts until the remote value changes
  // The remote value is still 30, the same as at the last sync, so the 0 set by hand survives.
  ads->SyncCoolDownTime();
  EXPECT_EQ(ads->coolDownTime, 0);
  // Clearing the trigger brings the ordinary key back into use. Its 12 is a changed value, so it
  // replaces the 0.
  Values::SetTriggered("is_potential_iap_user", 0);
  analytics->remoteConfig["ad_cooldown_period"] = "12";
  ads->SyncCoolDownTime();
  EXPECT_EQ(ads->coolDownTime, 12);

  // The first interstitial of a launch waits a full cool-down; a close starts the next one.
  LoadInterstitial();
  // Refused although an ad is loaded. The refusal keeps that ad, and the second attempt shows it
  // without another load.
  EXPECT_FALSE(ads->PlayInterstitialVideo({}));
  runner.StepSeconds(12);
  network.ScriptShow(AdFormat::Interstitial, {ShowAnswer::Kind::Watch});
  EXPECT_TRUE(ads->PlayInterstitialVideo({}));
  Settle();
  EXPECT_FALSE(ads->CheckAdCoolDown());
  // The small tolerance covers the frames stepped by Settle after the close.
  EXPECT_NEAR(ads->GetAdRemainCoolDownTime(), 12, 0.2);
}

TEST_F(AdManagerTest, TheLevelStartPreloadWaitsUntilTwentySecondsBeforeTheCoolDownEnds) {
  struct Case {
    const char* name;
    double startedAfter;
    bool inGame;
    int loadsAtOnce, loadsLater;
  };
  // Preloading may begin 45 - 20 = 25 s after the cool-down started. After 10 s there are 15 s
  // left to wait, and after 30 s the mark has already passed.
  const Case cases[] = {
      {"10 s after launch: 15 s later", 10, true, 0, 1},
      {"30 s after launch: at once", 30, true, 1, 1},
      {"left the level before the wait ended", 10, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Restarts the cool-down for each case, so startedAfter counts from here.
    ads->adCoolDownStartTime = static_cast<float>(pf::Time::time());
    runner.StepSeconds(c.startedAfter);
    inGame = c.inGame;
    const size_t before = LoadsOf(AdFormat::Interstitial);
    ads->CheckLoadInterstitial();
    EXPECT_EQ(LoadsOf(AdFormat::Interstitial) - before, static_cast<size_t>(c.loadsAtOnce));
    // Steps to half a second before the mark: 45 - 20 - 10 - 0.5 = 14.5 s in the first case. For
    // the 30 s case the result is negative and is raised to 0. The load count must not have moved
    // yet.
    runner.StepSeconds(std::max(0.0, 45 - 20 - c.startedAfter - 0.5));
    EXPECT_EQ(LoadsOf(AdFormat::Interstitial) - before, static_cast<size_t>(c.loadsAtOnce));
    // One more second crosses the mark by half a second, and the delayed load must now have been
    // asked for, unless the player is outside the game screen.
    runner.StepSeconds(1);
    Settle();
    EXPECT_EQ(LoadsOf(AdFormat::Interstitial) - before, static_cast<size_t>(c.loadsLater));
    if (c.loadsLater) {
      ads->CheckLoadInterstitial();
      EXPECT_EQ(LoadsOf(AdFormat::Interstitial) - before, 1u) << "a loaded one is not loaded again";
    }
    if (adapter->interstitialAd) adapter->DestroyInterstitialAd();
  }
  EconomySaves::NoAd().Set(true);
  // Long enough to be past the 25 s mark, so the purchase is the only reason left for not loading.
  runner.StepSeconds(60);
  const size_t before = LoadsOf(AdFormat::Interstitial);
  ads->CheckLoadInterstitial();
  EXPECT_EQ(LoadsOf(AdFormat::Interstitial), before) << "no_ad preloads nothing";
}

TEST_F(AdManagerTest, FailedLoadsRetryWithABackOffThatASuccessResets) {
  // Three empty answers are queued. The fourth load has no script and is filled.
  for (int i = 0; i < 3; ++i) network.ScriptLoad(AdFormat::Interstitial, LoadAnswer::NoFill());
  ads->LoadInterstitialAd();
  Settle();  // the first failure: next load after 2 s
  // Each wait is a tenth of a second longer than the delay it has to outlast.
  runner.StepSeconds(2.1);
  Settle();  // the second: after 4 s
  runner.StepSeconds(4.1);
  Settle();  // the third: after 8 s
  EXPECT_EQ(ads->interstitialRetryAttempt, 3);
  const size_t before = LoadsOf(AdFormat::Interstitial);
  // Stops short of the 8 s delay to show that no load comes early; the next 0.6 s crosses it.
  runner.StepSeconds(7.5);
  EXPECT_EQ(LoadsOf(AdFormat::Interstitial), before);
  runner.StepSeconds(0.6);
  EXPECT_EQ(LoadsOf(AdFormat::Interstitial), before + 1);
  Settle();
  EXPECT_EQ(ads->interstitialRetryAttempt, 0) << "the fourth filled";
  EXPECT_TRUE(ads->IsInterstitialAdLoaded());
  // The delay doubles with each attempt, 2, 4, 8 and so on, and stops growing at the sixth: 2 to
  // the power of 6 is 64, and attempt 20 gives the same.
  EXPECT_EQ(AdManager::RetryDelay(6), 64);
  EXPECT_EQ(AdManager::RetryDelay(20), 64);
}

TEST_F(AdManagerTest, EachRewardedContinuationRunsOnceOnTheMainThreadAtTheEndOfTheCloseFrame) {
  struct Case {
    const char* name;
    ShowAnswer answer;
    int runs;
  };
  const Case cases[] = {
      {"watched", {ShowAnswer::Kind::Watch}, 1},
      {"closed without reward", {ShowAnswer::Kind::Skip}, 0},
      {"failed to show", {ShowAnswer::Kind::FailToShow}, 0},
      {"closed twice", {ShowAnswer::Kind::DoubleClose}, 1},
      {"events from another thread", {ShowAnswer::Kind::Watch, true}, 1},
      {"closed twice from another thread", {ShowAnswer::Kind::DoubleClose, true}, 1},
  };
  const std::thread::id main = std::this_thread::get_id();
  // A value of -1 means that no close has been seen in this case yet.
  long long closeFrame = -1;
  bool ranInsideClose = false;
  int runs = 0;
  // This handler runs during the close event. If runs is already above 0 here, the continuation
  // was called inside the event instead of after it.
  adapter->OnRewardedAdClosedEvent += [&] {
    // Keeps the frame of the first close, so a second close does not move the frame that the
    // continuation is compared with.
    if (closeFrame < 0) closeFrame = pf::Time::frameCount();
    ranInsideClose = ranInsideClose || runs > 0;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadRewarded();
    network.ScriptShow(AdFormat::Rewarded, c.answer);
    closeFrame = -1;
    runs = 0;
    ranInsideClose = false;
    long long runFrame = -1;
    std::thread::id runThread;
    // Taken after LoadRewarded, so the load that prepared this case is not counted as the one that
    // follows the view.
    const size_t loadsBefore = LoadsOf(AdFormat::Rewarded);
    ASSERT_TRUE(ads->PlayRewardedVideo([&] {
      ++runs;
      runFrame = pf::Time::frameCount();
      runThread = std::this_thread::get_id();
    }));
    Settle();
    EXPECT_EQ(runs, c.runs);
    EXPECT_FALSE(ranInsideClose) << "never inside the adapter's event";
    if (c.runs) {
      EXPECT_EQ(runThread, main);
      // Together with the check on ranInsideClose, this places the continuation after the event
      // but still within the same frame.
      EXPECT_EQ(runFrame, closeFrame);
    }
    // Exactly one more, even when the ad closes twice: the second close must not ask for another
    // ad.
    EXPECT_EQ(LoadsOf(AdFormat::Rewarded), loadsBefore + 1) << "the next ad is requested after each view";
    EXPECT_FALSE(ads->IsShowing());
  }
}

TEST_F(AdManagerTest, AContinuationNeverRunsForAnotherAdOrTwice) {
  // An interstitial shows (the player watches); meanwhile a rewarded request finds no ad.
  LoadInterstitial();
  // The first interstitial also waits for a full cool-down, so the time has to pass before it can
  // show.
  PastCoolDown();
  int interstitialRuns = 0, rewardRuns = 0;
  ASSERT_TRUE(ads->PlayInterstitialVideo([&] { ++interstitialRuns; }));
  // No answer is scripted here, so the ad stays open until the test presses its close button.
  Settle();
  EXPECT_FALSE(ads->PlayRewardedVideo([&] { ++rewardRuns; }));
  // The close button is pressed after the countdown has run out, with half a second to spare.
  runner.StepSeconds(HouseAdNetwork::kCountdownSeconds + 0.5);
  ASSERT_TRUE(network.PressClose());
  Settle();
  EXPECT_EQ(interstitialRuns, 1);
  EXPECT_EQ(rewardRuns, 0) << "the interstitial's close does not grant the rewarded request";

  // A second rewarded request while one shows neither replaces its continuation nor drops the ad.
  LoadRewarded();
  ASSERT_TRUE(ads->PlayRewardedVideo([&] { ++rewardRuns; }));
  Settle();
  const size_t loads = LoadsOf(AdFormat::Rewarded);
  // Adding 100 instead of 1 makes the source visible: a final count of 1 proves that the first
  // continuation ran and this one did not.
  EXPECT_FALSE(ads->PlayRewardedVideo([&] { rewardRuns += 100; }));
  // An unchanged count shows that the refused request did not treat the open ad as missing and ask
  // for a new one.
  EXPECT_EQ(LoadsOf(AdFormat::Rewarded), loads);
  runner.StepSeconds(HouseAdNetwork::kCountdownSeconds + 0.5);
  ASSERT_TRUE(network.PressClose());
  Settle();
  EXPECT_EQ(rewardRuns, 1);
  rewardRuns = 0;

  // A stray close of the interstitial later runs nothing again.
  adapter->OnInterstitialAdClosedEvent();
  Settle();
  EXPECT_EQ(interstitialRuns, 1);

  // A reward event that comes after its ad closed does not carry over to the next ad.
  LoadRewarded();
  network.ScriptShow(AdFormat::Rewarded, {ShowAnswer::Kind::Skip});
  ASSERT_TRUE(ads->PlayRewardedVideo([&] { ++rewardRuns; }));
  Settle();
  // Raised by hand once the skipped ad has closed. If the flag stayed set, the next ad, which is
  // skipped too, would pay out.
  adapter->OnUserEarnedRewardEvent();
  LoadRewarded();
  network.ScriptShow(AdFormat::Rewarded, {ShowAnswer::Kind::Skip});
  ASSERT_TRUE(ads->PlayRewardedVideo([&] { ++rewardRuns; }));
  Settle();
  EXPECT_EQ(rewardRuns, 0);
  EXPECT_FALSE(ads->isRewardGot);
}

TEST_F(AdManagerTest, RewardedAdsIgnoreNoAdAndAMissingAdStartsALoad) {
  EconomySaves::NoAd().Set(true);
  int runs = 0;
  // Differs from an interstitial, whose continuation runs at once when there is no ad. Here the
  // callback hands out a reward, so it must not run without a view.
  EXPECT_FALSE(ads->PlayRewardedVideo([&] { ++runs; }));
  Settle();
  EXPECT_EQ(runs, 0) << "no ad: the callback does not run";
  EXPECT_TRUE(ads->IsRewardedAdLoaded()) << "the request started a load";
  network.ScriptShow(AdFormat::Rewarded, {ShowAnswer::Kind::Watch});
  EXPECT_TRUE(ads->PlayRewardedVideo([&] { ++runs; }));
  Settle();
  EXPECT_EQ(runs, 1);
  ads->forceNoAd = true;
  // The view above asked for the next ad and Settle let it in, so forceNoAd is what makes this
  // false. The no_ad purchase did not hide rewarded ads.
  EXPECT_FALSE(ads->IsRewardedAdLoaded());
  EXPECT_FALSE(ads->IsInterstitialAdLoaded());
}

TEST_F(AdManagerTest, TheAdapterInitialisesThePartnersAndLogsNoBuiltInIdentifier) {
  pf::Log::ClearCaptured();
  // A second adapter is used because the fixture's own one has already been initialised, and the
  // settings must be in place before Init.
  auto* other = pf::GameObject::Create("Other")->AddComponent<GoogleAdMobManager>();
  // The trailing spaces are deliberate: the check further down expects the partner to receive the
  // key untrimmed.
  other->settings.mediationKey = "secret-mediation-key  ";
  other->settings.partnerInitUnit = "0123456789abcdef0123456789abcdef";
  other->Init(true);
  Settle();
  EXPECT_TRUE(other->IsInitialized());
  EXPECT_EQ(MobileAds::MediationTestSuiteOpened(), 1);
  const auto& partners = MobileAds::GetPartners();
  EXPECT_TRUE(partners.firstInitialized && partners.secondInitialized);
  EXPECT_EQ(partners.secondKey, "secret-mediation-key  ") << "passed as it stands";
  EXPECT_EQ(MobileAds::GetRequestConfiguration().testDeviceIds[0], "SIMULATOR");
  EXPECT_EQ(MobileAds::GetRequestConfiguration().testDeviceIds[1], other->settings.testDeviceId);
  // Loads with errors and diagnostics log plenty; never an identifier.
  network.ScriptLoad(AdFormat::Rewarded, {LoadAnswer::Kind::Fill, false, "Timeout"});
  other->LoadRewardedAd("u");
  network.ScriptLoad(AdFormat::Interstitial, LoadAnswer::NoFill());
  other->LoadInterstitialAd("u");
  Settle();
  for (const auto& line : pf::Log::Captured()) {
    // Searches for the first 12 characters only, so an identifier that was cut short in a log line
    // is found as well.
    for (const std::string& secret : {other->settings.mediationKey, other->settings.partnerInitUnit,
                                      other->settings.testDeviceId, other->settings.attributionKey})
      EXPECT_EQ(line.text.find(secret.substr(0, 12)), std::string::npos) << line.text;
  }
  EXPECT_TRUE(pf::Log::Contains("Adapter: HouseAdNetwork is initialized."));
  EXPECT_TRUE(pf::Log::Contains("Load error string: "));
  // The load itself was filled. The error belongs to a network that was tried on the way, and it
  // is stored under that network's name.
  EXPECT_EQ(pf::CrashKeys::Get("HouseAdNetwork"), "Timeout") << "the first network's error as a crash key";
}

TEST_F(AdManagerTest, ASecondInterstitialLoadDestroysTheLoadedOne) {
  LoadInterstitial();
  // A weak pointer does not keep the ad alive, so the test can see whether the adapter let go of
  // it.
  std::weak_ptr<InterstitialAd> first = adapter->interstitialAd;
  adapter->LoadInterstitialAd("house/interstitial");
  // Either the object is gone or it is marked as destroyed. The order matters, because lock gives
  // a null pointer once the ad has expired.
  EXPECT_TRUE(first.expired() || first.lock()->destroyed());
  // No frame has been stepped since the request, so its answer cannot have been handled yet.
  EXPECT_FALSE(adapter->IsInterstitialAdLoaded()) << "the new one is still loading";
}

TEST_F(AdManagerTest, TheCoinButtonShowsUntilTriedThenOnlyWithAnAdAndGrantsItsCoins) {
  // The clock is set before the TimeManager is created, so the note written below carries this
  // date.
  runner.clock().SetNowUnixMillis(pf::DateTime{2026, 3, 10, 12, 0, 0}.ToUnixMillis(0));
  pf::GameObject::Create("Clock")->AddComponent<TimeManager>();
  pf::GameObject* holder = pf::GameObject::Create("Offer");
  auto* offer = holder->AddComponent<RewardedAdButton>();
  offer->coins = 50;
  // The visible button is a child of the object that carries the component. Hiding the child
  // leaves the component active, so it can show the button again.
  offer->buttonObj = pf::Ref<pf::GameObject>(pf::GameObject::Create("Button", holder));
  runner.StepSeconds(0.4);
  EXPECT_TRUE(offer->buttonObj->activeSelf()) << "never tried: shown without an ad";

  // The first tap finds no ad: noted with the date, and the button now waits for one.
  offer->ShowRewardedAd();
  EXPECT_TRUE(Values::IsTriggered(Values::HAS_ATTEMPT_REWARDED_AD));
  EXPECT_TRUE(Values::HasPrevDateString(Values::REWARDED_AD_NOT_LOADED_DATE_STR));
  EXPECT_EQ(PlayerPrefs::GetInt("rewarded_ad_button_onclick_when_not_loaded", 0), 1);
  // The tap has started a load that could fill while time passes. Switching ads off keeps the
  // button in the state without an ad.
  ads->forceNoAd = true;  // nothing counts as loaded
  runner.StepSeconds(0.4);
  EXPECT_FALSE(offer->buttonObj->activeSelf());
  ads->forceNoAd = false;
  ASSERT_TRUE(Settle([&] { return ads->IsRewardedAdLoaded(); }));  // the tap started a load
  runner.StepSeconds(0.4);
  EXPECT_TRUE(offer->buttonObj->activeSelf());

  // Read just before the view, so the check is on the 50 coins gained and does not depend on the
  // starting balance.
  const int coins = CoinsSystem::Instance().Get();
  network.ScriptShow(AdFormat::Rewarded, {ShowAnswer::Kind::Watch});
  offer->ShowRewardedAd();
  // Checked before Settle, so the note goes away when the ad is shown, while the coins are not
  // checked until the close has been handled.
  EXPECT_FALSE(Values::HasPrevDateString(Values::REWARDED_AD_NOT_LOADED_DATE_STR)) << "a view clears the note";
  Settle();
  EXPECT_EQ(CoinsSystem::Instance().Get(), coins + 50);
  // The count is 1 after two taps, because the tap that found no ad went to the other counter.
  EXPECT_EQ(PlayerPrefs::GetInt("coin_rewarded_video_onclick", 0), 1);
}

TEST_F(AdManagerTest, TheRetryMetricCountsANoteFromAnEarlierDayOnly) {
  Values::SetPrevDateTimeString(Values::REWARDED_AD_NOT_LOADED_DATE_STR, "2026-03-09 23:00:00");
  // There is no TimeManager yet, so the current day is unknown and the note is neither counted nor
  // removed.
  ads->CheckRewardedAdRetry();
  EXPECT_TRUE(Values::HasPrevDateString(Values::REWARDED_AD_NOT_LOADED_DATE_STR)) << "no clock: kept";
  // Half an hour after the note and still on 9 March.
  runner.clock().SetNowUnixMillis(pf::DateTime{2026, 3, 9, 23, 30, 0}.ToUnixMillis(0));
  pf::GameObject::Create("Clock")->AddComponent<TimeManager>();
  runner.Step();
  ads->CheckRewardedAdRetry();
  EXPECT_TRUE(Values::HasPrevDateString(Values::REWARDED_AD_NOT_LOADED_DATE_STR)) << "the same day: kept";
  // 23:30 plus 40 minutes is 00:10 on 10 March. Only 70 minutes have passed since the note, so the
  // change of date decides and not a full day.
  runner.StepSeconds(40 * 60);  // past the local midnight
  ads->CheckRewardedAdRetry();
  EXPECT_FALSE(Values::HasPrevDateString(Values::REWARDED_AD_NOT_LOADED_DATE_STR));
  EXPECT_EQ(PlayerPrefs::GetInt("no_rewarded_ad_retry_within_one_day", 0), 1);
}

TEST_F(AdManagerTest, TheRewardedInterstitialLoadsTheTestUnitAndIsDroppedAfterItsShow) {
  pf::Log::ClearCaptured();
  // Showing without a loaded ad just logs a message. No load is started by it, which is why the
  // request below is made separately.
  adapter->ShowRewardedInterstitialAd();
  EXPECT_TRUE(pf::Log::Contains("Rewarded ad is not ready yet."));
  adapter->RequestAndLoadRewardedInterstitialAd();
  Settle();
  EXPECT_TRUE(pf::Log::Contains("RewardedInterstitialAd loaded"));
  EXPECT_EQ(network.LoadsAsked().back().unitId, adapter->settings.rewardedInterstitialUnit);
  network.ScriptShow(AdFormat::RewardedInterstitial, {ShowAnswer::Kind::Watch});
  adapter->ShowRewardedInterstitialAd();
  Settle();
  EXPECT_TRUE(pf::Log::Contains("User Rewarded: "));
  EXPECT_TRUE(pf::Log::Contains("Rewarded Interstitial dismissed."));
  // The adapter lets go of the ad once it is dismissed, so another show needs a new load.
  EXPECT_EQ(adapter->rewardedInterstitialAd, nullptr);
}
