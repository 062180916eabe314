#pragma once
// The advertisement adapter as the rules see it: twelve events without arguments and the
// operations on the network's ads. GoogleAdMobManager is its one implementation.
#include <string>

#include "platform/core/event.h"
#include "platform/core/object.h"

class AdCaller : public pf::Component {
 public:
  pf::Event<> OnInitialized;
  pf::Event<> OnInterstitialAdLoadedEvent;
  pf::Event<> OnInterstitialAdFailedToLoadEvent;
  pf::Event<> OnInterstitialAdOpeningEvent;
  pf::Event<> OnInterstitialAdFailedToShowEvent;
  pf::Event<> OnInterstitialAdClosedEvent;
  pf::Event<> OnRewardedAdLoadedEvent;
  pf::Event<> OnRewardedAdFailedToLoadEvent;
  pf::Event<> OnRewardedAdOpeningEvent;
  pf::Event<> OnRewardedAdFailedToShowEvent;
  pf::Event<> OnRewardedAdClosedEvent;
  pf::Event<> OnUserEarnedRewardEvent;

  virtual void Init(bool showMediationDebugView) = 0;
  virtual bool IsInitialized() const = 0;
  virtual void LoadBannerAd(const std::string& adUnitId) = 0;
  virtual void ShowBannerAd() = 0;
  virtual void HideBannerAd() = 0;
  virtual bool IsInterstitialAdLoaded() const = 0;
  virtual void LoadInterstitialAd(const std::string& adUnitId) = 0;
  virtual void ShowInterstitialAd() = 0;
  virtual bool IsRewardedAdLoaded() const = 0;
  virtual void LoadRewardedAd(const std::string& adUnitId) = 0;
  virtual void ShowRewardedAd() = 0;
};
