#pragma once
// The advertisement rules: when an interstitial or a rewarded ad may be loaded and shown, the
// cool-down between interstitials, the "no_ad" purchase, load retries with back-off, and the
// continuation that runs after an ad.
//
// Each kind keeps its own continuation slot. A request that shows an ad fills its kind's slot;
// the close takes the continuation out and runs it once, from a routine at the end of the frame
// the close came in. A close of an ad that is not showing (a doubled event) is ignored, and a
// request of the other kind never takes this kind's continuation.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "economy/ads/ad_caller.h"
#include "foundation/singleton.h"
#include "platform/core/routine.h"

class BaseScreen;

class AdManager : public Singleton<AdManager> {
 public:
  AdCaller* adCaller = nullptr;  // the adapter (the one on this object when unset)
  std::string androidBannerAdUnitId = "house/banner", iosBannerAdUnitId;
  std::string androidInterstitialAdUnitId = "house/interstitial", iosInterstitialAdUnitId;
  std::string androidRewardedAdUnitId = "house/rewarded", iosRewardedAdUnitId;
  std::string bannerAdUnitId, interstitialAdUnitId, rewardedAdUnitId;
  float preloadAdCoolDownThreshold = 20;
  pf::RoutineHandle delayCheckLoadInterstitialCoroutine;
  pf::Ref<pf::GameObject> waitingAdViewObj;
  int interstitialRetryAttempt = 0, rewardedRetryAttempt = 0;
  float adCoolDownStartTime = 0;
  float coolDownTime = 45;
  bool forceNoAd = false;
  bool showMediationDebugView = false;
  bool isRewardGot = false;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void Init();
  bool IsInitialized() const { return initialized; }
  // Shows an interstitial when one may be shown (true); else runs callback at once (false).
  bool PlayInterstitialVideo(std::function<void()> callback);
  // Shows a rewarded ad when one is loaded (true); callback runs after the close, only when the
  // reward was earned.
  bool PlayRewardedVideo(std::function<void()> callback);
  bool IsInterstitialAdLoaded() const;
  bool IsRewardedAdLoaded() const;
  // Nothing is loaded while an ad of the kind shows (it would take that ad's close away).
  void LoadInterstitialAd();
  void LoadRewardedAd();
  void CheckLoadInterstitial();
  void CheckRewardedAdRetry();
  bool CheckAdCoolDown() const;
  float GetAdRemainCoolDownTime() const;
  // Runs the pending continuation (the interstitial's first) at the end of the current frame.
  void DelayTriggerCallback();

  // The cool-down the remote configuration gives ("ad_cooldown_period_potential_iap", default 90,
  // for a potential purchaser, else "ad_cooldown_period", default 45), in seconds.
  static float RemoteCoolDownTime();
  // Takes the remote cool-down when it changed since last taken, so a value set by hand lasts
  // until the next remote change.
  void SyncCoolDownTime();

  // The event handlers (wired to the adapter by Init).
  void OnInterstitialLoadedEvent();
  void OnInterstitialFailedEvent();
  void OnInterstitialDisplayedEvent();
  void OnInterstitialClosedEvent();
  void OnInterstitialFailedToDisplayEvent();
  void OnRewardedAdLoadedEvent();
  void OnRewardedAdFailedEvent();
  void OnRewardedAdDisplayedEvent();
  void OnRewardedAdDismissedEvent();
  void OnRewardedAdFailedToDisplayEvent();
  void OnRewardedAdReceivedRewardEvent();
  void EndOfAdDisplayed();

  // Seconds before the next load after n failures in a row: 2^min(6, n).
  static float RetryDelay(int failures);
  // An analytics event with its saved counter.
  static void LogEvent(const std::string& name);
  bool IsShowing() const { return interstitialSlot.showing || rewardedSlot.showing; }

 private:
  struct AdSlot {
    std::function<void()> continuation;
    bool showing = false;
  };
  // Calls handler on each firing until this manager is destroyed.
  void Wire(pf::Event<>& event, void (AdManager::*handler)());
  void InitializeInterstitialAd();
  void InitializeRewardedAd();
  void ShowWaiting(bool show);
  // Empties the slot and runs what it held at the end of this frame.
  void RunAtEndOfFrame(AdSlot& slot);
  pf::Routine EndOfFrameRoutine(std::function<void()> continuation);
  pf::Routine DelayCheckLoadInterstitial(float waitTime);
  float Now() const;

  bool initialized = false;
  bool started = false;
  AdSlot interstitialSlot, rewardedSlot;
  std::optional<float> takenRemoteCoolDown;
  std::vector<std::pair<pf::Event<>*, pf::EventHandlerId>> wired;
};

// The level map's button that trades a rewarded ad for coins.
class RewardedAdButton : public pf::Component {
 public:
  int coins = 0;  // the game configuration's RewardedAdCoins
  pf::Ref<BaseScreen> levelScreen;
  pf::Ref<pf::GameObject> buttonObj;

  void Start() override;
  void ShowRewardedAd();
  // Grants the coins and tells the player.
  void OnRewarded();

 private:
  pf::Routine CheckRewardedAdPeriodically();
};
