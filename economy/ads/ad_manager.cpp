/*
 * Decides when interstitial and rewarded ads are loaded and shown, and runs the game's
 * continuation afterwards. Init subscribes handlers to the adapter's events. A Play call parks the
 * caller's callback in a slot marked as showing, and the adapter's later closed or failed event
 * empties that slot. An interstitial's callback runs even if no ad appears, while a rewarded ad's
 * callback runs only once a reward was earned. RewardedAdButton builds on this to give coins for a
 * watched ad and to note the day when none was ready.
 */
#include "economy/ads/ad_manager.h"

#include <algorithm>
#include <cmath>

#include "economy/ads/ads_links.h"
#include "economy/balances.h"
#include "economy/economy_saves.h"
#include "foundation/localization.h"
#include "foundation/time_manager.h"
#include "foundation/values.h"
#include "online/firebase_manager.h"
#include "online/orvik_stat.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "ui/screens/base_screen.h"

void AdManager::LogEvent(const std::string& name) {
  if (FirebaseManager* analytics = FirebaseManager::Instance()) analytics->Log(name, true);
}

float AdManager::Now() const { return static_cast<float>(pf::Time::time()); }

// Seconds before the next load attempt, doubling with each failure in a row: 2 after the first, 8
// after the third, and 64 from the sixth on.
float AdManager::RetryDelay(int failures) { return std::pow(2.f, static_cast<float>(std::min(6, failures))); }

float AdManager::RemoteCoolDownTime() {
  const bool potential = Values::IsTriggered(Values::IS_POTENTIAL_IAP_USER);
  const char* key = potential ? "ad_cooldown_period_potential_iap" : "ad_cooldown_period";
  // Used as the default of the remote lookup and also when there is no FirebaseManager at all.
  const long fallback = potential ? 90 : 45;
  FirebaseManager* analytics = FirebaseManager::Instance();
  return static_cast<float>(analytics ? analytics->GetRemoteConfigLong(key, fallback) : fallback);
}

// Overwrites coolDownTime only when the remote value differs from the one last taken, so a
// cool-down set by other means lasts until the remote value changes.
void AdManager::SyncCoolDownTime() {
  const float remote = RemoteCoolDownTime();
  if (takenRemoteCoolDown && *takenRemoteCoolDown == remote) return;
  takenRemoteCoolDown = remote;
  coolDownTime = remote;
}

// ---- Start-up ----

void AdManager::Awake() { KeepAcrossLoadsOrDestroy("AdManager"); }

// Init may have been called by hand before; running it again would subscribe every handler twice.
void AdManager::Start() {
  if (!started) Init();
}

void AdManager::Init() {
  started = true;
  bannerAdUnitId = androidBannerAdUnitId;
  interstitialAdUnitId = androidInterstitialAdUnitId;
  rewardedAdUnitId = androidRewardedAdUnitId;
  // The cool-down counts from start-up, so the first interstitial has to wait it out as well.
  adCoolDownStartTime = Now();
  SyncCoolDownTime();
  if (!adCaller) adCaller = GetComponent<AdCaller>();
  if (!adCaller) {
    pf::Log::Error("AdManager has no advertisement adapter; no ad will show");
    return;
  }
  // Subscribed before the adapter's Init is called, so the event is not missed if it fires during
  // that call. Loads do nothing until this sets initialized.
  wired.emplace_back(&adCaller->OnInitialized, adCaller->OnInitialized.Add([this] {
    initialized = true;
    // Only players who have tried a rewarded ad before get one loaded in advance.
    if (Values::IsTriggered(Values::HAS_ATTEMPT_REWARDED_AD)) LoadRewardedAd();
  }));
  adCaller->Init(showMediationDebugView);
  InitializeInterstitialAd();
  InitializeRewardedAd();
}

// Remembers each subscription so that OnDestroy can remove it. The handler captures this, and one
// left behind would call into a destroyed manager.
void AdManager::Wire(pf::Event<>& event, void (AdManager::*handler)()) {
  wired.emplace_back(&event, event.Add([this, handler] { (this->*handler)(); }));
}

void AdManager::InitializeInterstitialAd() {
  // Without an ad unit id none of this kind's events are wired; PlayInterstitialVideo then just
  // runs the callback.
  if (interstitialAdUnitId.empty()) return;
  Wire(adCaller->OnInterstitialAdLoadedEvent, &AdManager::OnInterstitialLoadedEvent);
  Wire(adCaller->OnInterstitialAdFailedToLoadEvent, &AdManager::OnInterstitialFailedEvent);
  Wire(adCaller->OnInterstitialAdClosedEvent, &AdManager::OnInterstitialClosedEvent);
  Wire(adCaller->OnInterstitialAdFailedToShowEvent, &AdManager::OnInterstitialFailedToDisplayEvent);
  Wire(adCaller->OnInterstitialAdOpeningEvent, &AdManager::OnInterstitialDisplayedEvent);
}

void AdManager::InitializeRewardedAd() {
  if (rewardedAdUnitId.empty()) return;
  Wire(adCaller->OnRewardedAdLoadedEvent, &AdManager::OnRewardedAdLoadedEvent);
  Wire(adCaller->OnRewardedAdFailedToLoadEvent, &AdManager::OnRewardedAdFailedEvent);
  Wire(adCaller->OnRewardedAdClosedEvent, &AdManager::OnRewardedAdDismissedEvent);
  Wire(adCaller->OnRewardedAdFailedToShowEvent, &AdManager::OnRewardedAdFailedToDisplayEvent);
  Wire(adCaller->OnRewardedAdOpeningEvent, &AdManager::OnRewardedAdDisplayedEvent);
  Wire(adCaller->OnUserEarnedRewardEvent, &AdManager::OnRewardedAdReceivedRewardEvent);
}

void AdManager::OnDestroy() {
  // The adapter may be on another object that lives on.
  for (auto& [event, id] : wired) event->Remove(id);
  wired.clear();
}

// ---- Queries ----

bool AdManager::IsInterstitialAdLoaded() const { return !forceNoAd && adCaller && adCaller->IsInterstitialAdLoaded(); }
bool AdManager::IsRewardedAdLoaded() const { return !forceNoAd && adCaller && adCaller->IsRewardedAdLoaded(); }
bool AdManager::CheckAdCoolDown() const { return coolDownTime <= Now() - adCoolDownStartTime; }
// Turns negative once the cool-down is over. With 45 seconds started at 100, it gives 15 at time
// 130 and -5 at 150.
float AdManager::GetAdRemainCoolDownTime() const { return coolDownTime - (Now() - adCoolDownStartTime); }

void AdManager::ShowWaiting(bool show) {
  if (auto* waiting = waitingAdViewObj.Get()) waiting->SetActive(show);
}

void AdManager::EndOfAdDisplayed() { ShowWaiting(false); }

// ---- Continuations ----

void AdManager::RunAtEndOfFrame(AdSlot& slot) {
  // The slot is emptied before the continuation runs, so the continuation may itself start another
  // ad in the same slot. The explicit nullptr is needed because a moved-from std::function has no
  // specified content.
  std::function<void()> continuation = std::move(slot.continuation);
  slot.continuation = nullptr;
  slot.showing = false;
  if (continuation) StartCoroutine(EndOfFrameRoutine(std::move(continuation)));
}

// Takes the callback by value, so the coroutine frame owns it across the wait.
pf::Routine AdManager::EndOfFrameRoutine(std::function<void()> continuation) {
  co_await pf::WaitForEndOfFrame{};
  continuation();
}

void AdManager::DelayTriggerCallback() {
  // Releases one slot per call, the interstitial one first if it holds a callback.
  RunAtEndOfFrame(interstitialSlot.continuation ? interstitialSlot : rewardedSlot);
}

// ---- Interstitial ----

bool AdManager::PlayInterstitialVideo(std::function<void()> callback) {
  // True means an ad was started and the callback follows later; false means the callback has
  // already run inside this call. Callers must not continue by themselves in either case.
  SyncCoolDownTime();
  if (forceNoAd || EconomySaves::NoAd().Get()) {
    pf::Log::Error("No ad, abort");
  } else if (interstitialAdUnitId.empty()) {
    pf::Log::Warning("interstitialAdUnitId has not been set");
  } else {
    ShowWaiting(true);
    // A second request while one is showing is turned down, since filling the slot again would
    // lose the first callback.
    if (adCaller && adCaller->IsInterstitialAdLoaded() && CheckAdCoolDown() && !interstitialSlot.showing) {
      // Filled before the ad is shown, because the event handlers act only on a slot marked as
      // showing.
      interstitialSlot = {std::move(callback), true};
      if (OrvikStat* stat = OrvikStat::Instance()) stat->SendOpenInterstitialAd(interstitialAdUnitId, 0);
      adCaller->ShowInterstitialAd();
      return true;
    }
    ShowWaiting(false);
    // Only a missing ad leads to a load; one held back by the cool-down stays ready for the next
    // request.
    if (!adCaller || !adCaller->IsInterstitialAdLoaded()) {
      LogEvent("intersitial_not_loaded_when_user_request");
      LoadInterstitialAd();
    }
  }
  if (callback) callback();
  return false;
}

void AdManager::CheckLoadInterstitial() {
  pf::Log::Warning("Check load interstitial!");
  if (EconomySaves::NoAd().Get()) {
    pf::Log::Warning("aborting interstitial load check, since no ad is triggered");
    return;
  }
  if (IsInterstitialAdLoaded()) {
    pf::Log::Warning("Intersisital is already loaded, abort");
    return;
  }
  SyncCoolDownTime();
  // Loading starts a little before the cool-down ends. With 45 seconds remaining and a threshold
  // of 10, for example, the check comes back in 35.
  const float wait = GetAdRemainCoolDownTime() - preloadAdCoolDownThreshold;
  if (wait <= 0) {
    LoadInterstitialAd();
    return;
  }
  // Keeps a single delayed check pending; repeated calls replace it instead of piling up.
  if (delayCheckLoadInterstitialCoroutine) StopCoroutine(delayCheckLoadInterstitialCoroutine);
  delayCheckLoadInterstitialCoroutine = StartCoroutine(DelayCheckLoadInterstitial(wait));
}

pf::Routine AdManager::DelayCheckLoadInterstitial(float waitTime) {
  pf::Log::Warning("Delay check load interstitial!");
  co_await pf::WaitForSeconds{waitTime};
  // Cleared before the check runs again, because CheckLoadInterstitial may schedule a new wait and
  // would otherwise stop the very coroutine it is called from.
  delayCheckLoadInterstitialCoroutine.reset();
  if (AdsLinks::Get().isInGameScreen())
    CheckLoadInterstitial();
  else
    pf::Log::Warning("When in Delay check load interstitial, abort since not in game screen");
}

void AdManager::LoadInterstitialAd() {
  pf::Log::Warning("Load interstitial!");
  LogEvent("request_interstitial");
  // A new load would drop the ad on screen, and its close with it.
  if (interstitialSlot.showing) return;
  if (initialized && adCaller) adCaller->LoadInterstitialAd(interstitialAdUnitId);
}

void AdManager::OnInterstitialLoadedEvent() {
  LogEvent("interstitial_loaded");
  interstitialRetryAttempt = 0;
}

void AdManager::OnInterstitialFailedEvent() {
  ++interstitialRetryAttempt;
  // The failure count grows until a load succeeds, which sets it back to 0 and the delay with it.
  Invoke([this] { LoadInterstitialAd(); }, RetryDelay(interstitialRetryAttempt));
}

void AdManager::OnInterstitialDisplayedEvent() {
  LogEvent("interstitial_displayed");
  ShowWaiting(false);
}

void AdManager::OnInterstitialClosedEvent() {
  ShowWaiting(false);
  // A repeated close, or one after DelayTriggerCallback released the slot, must neither run a
  // continuation again nor restart the cool-down.
  if (!interstitialSlot.showing) {
    pf::Log::Warning("an interstitial closed that was not showing; ignored");
    return;
  }
  RunAtEndOfFrame(interstitialSlot);
  // The cool-down is measured from the close, so the time spent watching does not count towards
  // it.
  adCoolDownStartTime = Now();
}

void AdManager::OnInterstitialFailedToDisplayEvent() {
  LogEvent("interstitial_failed_to_display");
  // The game goes on although no ad was seen, and the cool-down is not restarted. This has to come
  // before the load, which is refused while the slot is marked as showing.
  if (interstitialSlot.showing) RunAtEndOfFrame(interstitialSlot);
  LoadInterstitialAd();
  ShowWaiting(false);
}

// ---- Rewarded ----

bool AdManager::PlayRewardedVideo(std::function<void()> callback) {
  // Whenever this returns false the callback is dropped without being run, unlike for
  // interstitials, because it stands for the reward. The caller has to tell the player itself.
  if (rewardedAdUnitId.empty()) {
    pf::Log::Error("nonMonetaryRewardedAdUnitId has not been set");
    return false;
  }
  ShowWaiting(true);
  if (adCaller && adCaller->IsRewardedAdLoaded() && !rewardedSlot.showing) {
    rewardedSlot = {std::move(callback), true};
    isRewardGot = false;  // a reward belongs to the ad that earns it
    if (OrvikStat* stat = OrvikStat::Instance()) stat->SendOpenRewardedAd(0);
    pf::Log::Info("send open rewarded ad");
    adCaller->ShowRewardedAd();
    return true;
  }
  LogEvent("rewarded_video_not_loaded_when_user_request");
  LoadRewardedAd();
  ShowWaiting(false);
  return false;
}

void AdManager::LoadRewardedAd() {
  pf::Log::Warning("Load rewarded ad!");
  LogEvent("request_rewarded_video");
  if (rewardedSlot.showing) return;  // its close loads the next one
  if (initialized && adCaller) adCaller->LoadRewardedAd(rewardedAdUnitId);
}

void AdManager::OnRewardedAdLoadedEvent() {
  LogEvent("rewarded_video_loaded");
  rewardedRetryAttempt = 0;
}

void AdManager::OnRewardedAdFailedEvent() {
  ++rewardedRetryAttempt;
  Invoke([this] { LoadRewardedAd(); }, RetryDelay(rewardedRetryAttempt));
}

void AdManager::OnRewardedAdDisplayedEvent() { LogEvent("rewarded_video_displayed"); }

void AdManager::OnRewardedAdReceivedRewardEvent() {
  if (!rewardedSlot.showing) {
    pf::Log::Warning("a reward came for no rewarded ad showing; ignored");
    return;
  }
  // Only noted here; the callback waits for the dismissal, so the reward is not handed out while
  // the ad still covers the game.
  isRewardGot = true;
  pf::Log::Warning("after receiving reward, set isRewarded got to true");
  ShowWaiting(false);
}

void AdManager::OnRewardedAdDismissedEvent() {
  pf::Log::Warning("rewarded ad dismissed");
  ShowWaiting(false);
  if (!rewardedSlot.showing) {
    pf::Log::Warning("a rewarded ad closed that was not showing; ignored");
    return;
  }
  if (isRewardGot) {
    isRewardGot = false;
    pf::Log::Warning("fire reward callback in ad dismissed event");
    RunAtEndOfFrame(rewardedSlot);
  } else {
    // Closed without a reward: the callback is discarded unrun.
    rewardedSlot = {};
  }
  // Both branches have cleared the showing mark by now, without which this load would be turned
  // away.
  LoadRewardedAd();
}

void AdManager::OnRewardedAdFailedToDisplayEvent() {
  LogEvent("rewarded_video_failed_to_display");
  // Nothing was earned, so the callback goes unrun, and the emptied slot lets the load below
  // proceed.
  rewardedSlot = {};
  LoadRewardedAd();
  ShowWaiting(false);
}

// ---- Retry metric ----

void AdManager::CheckRewardedAdRetry() {
  const std::string& entry = Values::REWARDED_AD_NOT_LOADED_DATE_STR;
  if (!Values::HasPrevDateString(entry)) return;
  TimeManager* clock = TimeManager::Instance();
  // An entry from the same day is kept, since the player may still retry. It is logged once a
  // later day is reached, then cleared so that it counts only once. A successful play clears it
  // earlier in ShowRewardedAd.
  if (!clock || clock->GetDateDifferenceWithPreviousEntry(entry) <= 0) return;
  LogEvent("no_rewarded_ad_retry_within_one_day");
  Values::ClearPrevDateTimeString(entry);
}

// ---- The rewarded-ad button ----

void RewardedAdButton::Start() {
  if (AdManager::Instance()) {
    StartCoroutine(CheckRewardedAdPeriodically());
  } else if (auto* button = buttonObj.Get()) {
    button->SetActive(false);
  }
}

pf::Routine RewardedAdButton::CheckRewardedAdPeriodically() {
  for (;;) {
    AdManager* ads = AdManager::Instance();
    // Until the first tap the button shows even with no ad ready, as nothing is loaded in advance
    // for such players. After that it follows whether an ad is loaded.
    const bool visible = !Values::IsTriggered(Values::HAS_ATTEMPT_REWARDED_AD) || (ads && ads->IsRewardedAdLoaded());
    if (auto* button = buttonObj.Get()) button->SetActive(visible);
    co_await pf::WaitForSeconds{0.3f};
  }
}

void RewardedAdButton::ShowRewardedAd() {
  // Set whether or not an ad plays; from the next start on, it makes AdManager load one as soon as
  // the adapter is ready.
  Values::SetTriggered(Values::HAS_ATTEMPT_REWARDED_AD);
  AdManager* ads = AdManager::Instance();
  // The button may be destroyed while the ad is on screen, so the callback looks it up through the
  // reference instead of keeping a raw pointer.
  pf::Ref<RewardedAdButton> self(this);
  if (ads && ads->PlayRewardedVideo([self] {
        if (auto* button = self.Get()) button->OnRewarded();
      })) {
    Values::ClearPrevDateTimeString(Values::REWARDED_AD_NOT_LOADED_DATE_STR);
    return;
  }
  if (auto* screen = levelScreen.Get()) screen->ShowAlertWithToken("RewardedAdNotLoadedAlert");
  AdManager::LogEvent("rewarded_ad_button_onclick_when_not_loaded");
  // Marks the day of the failed attempt for CheckRewardedAdRetry.
  if (TimeManager* clock = TimeManager::Instance()) clock->SetCurrentDateOnEntry(Values::REWARDED_AD_NOT_LOADED_DATE_STR);
}

// Runs as the continuation of an earned ad, at the end of the frame in which it was released. The
// coins are added before the screen is looked up, so they do not depend on it still being there.
void RewardedAdButton::OnRewarded() {
  CoinsSystem::Instance().BuyCoins(coins, false);
  if (auto* screen = levelScreen.Get())
    screen->ShowAlertString(Translations::Translate("EarnCoinAlertPrefix") + " " + std::to_string(coins) + " " +
                            Translations::Translate("EarnCoinAlertSuffix"));
  AdManager::LogEvent("coin_rewarded_video_onclick");
}
