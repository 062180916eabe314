#pragma once
// The advertisement adapter over the platform's ads SDK: starts the SDK and its two mediation
// partners, builds the requests, owns the ad objects and turns their events into AdCaller's.
// It holds no rules; AdManager decides when to load and show.
#include <memory>
#include <string>

#include "economy/ads/ad_caller.h"
#include "economy/ads/ad_settings.h"
#include "platform/ads/ads.h"

class GoogleAdMobManager : public AdCaller {
 public:
  std::shared_ptr<pf::ads::BannerView> bannerView;
  std::shared_ptr<pf::ads::InterstitialAd> interstitialAd;
  std::shared_ptr<pf::ads::RewardedAd> rewardedAd;
  std::shared_ptr<pf::ads::RewardedInterstitialAd> rewardedInterstitialAd;
  // The build's identifiers (the environment's settings by default).
  AdSettings settings = AdSettings::Current();

  void Init(bool showMediationDebugView) override;
  bool IsInitialized() const override { return isInitialized; }
  void LoadBannerAd(const std::string& adUnitId) override;
  void ShowBannerAd() override;
  void HideBannerAd() override;
  bool IsInterstitialAdLoaded() const override;
  void LoadInterstitialAd(const std::string& adUnitId) override;
  void ShowInterstitialAd() override;
  bool IsRewardedAdLoaded() const override;
  void LoadRewardedAd(const std::string& adUnitId) override;
  void ShowRewardedAd() override;

  // Runs on an SDK thread: the rest goes to the main thread.
  void HandleInitCompleteAction(const pf::ads::InitializationStatus& status);
  pf::ads::AdRequest CreateAdRequest() const;
  static void LogLoadAdError(const pf::ads::AdError& error);
  void DestroyBannerAd();
  void HandleOnAdLoaded();
  void DestroyInterstitialAd();
  void HandleOnRewardedAdLoaded();
  void RequestAndLoadRewardedInterstitialAd();
  void ShowRewardedInterstitialAd();

  void OnDestroy() override;

 private:
  // The first network of the mediation chain that failed, as a crash-report key.
  static void ReportMediationError(const pf::ads::FullScreenAd& ad);
  bool isInitialized = false;
  bool showMediationDebugView = false;
};
