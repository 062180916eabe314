/*
 * Drives the ads SDK for the rules above it: Init starts the SDK and its partners, and each load
 * call builds a fresh ad object, subscribes to it and sends the request. The events of
 * interstitials and rewarded ads are passed on as AdCaller's. One ad of a kind is held at a time,
 * so a load first destroys the one before. Showing is a separate step, and a show call without an
 * ad raises no event. The full-screen ads' handlers point back at this manager, which is why
 * OnDestroy destroys the ads.
 */
#include "economy/ads/google_admob_manager.h"

#include "foundation/localization.h"
#include "platform/core/crash_keys.h"
#include "platform/core/json.h"
#include "platform/core/log.h"

namespace ads = pf::ads;

namespace {

// The house ads in the player's language.
std::vector<ads::HouseCreative> TranslatedCreatives() {
  // Only Init calls this, so the texts are in the language in force at that moment.
  return {{Translations::Translate("HouseAdGameTitle", "Pellmora"),
           Translations::Translate("HouseAdGameBody", "Pop three of a colour and watch the rest fall!"), 0.56f},
          {Translations::Translate("HouseAdDailyTitle", "Daily gifts"),
           Translations::Translate("HouseAdDailyBody", "Come back every day for coins and boosters."), 0.12f},
          {Translations::Translate("HouseAdAnimalsTitle", "Meet the animals"),
           Translations::Translate("HouseAdAnimalsBody", "Every animal has a skill of its own."), 0.33f}};
}

}  // namespace

void GoogleAdMobManager::Init(bool showDebugView) {
  showMediationDebugView = showDebugView;
  ads::MobileAds::SetAppPauseOnBackground(true);
  ads::MobileAds::SetRequestConfiguration({-1, {"SIMULATOR", settings.testDeviceId}});
  ads::MobileAds::Network().SetCreatives(TranslatedCreatives());
  // The completion can arrive after this manager is gone, so the callbacks hold a Ref and look it
  // up on the main thread instead of capturing this.
  pf::Ref<GoogleAdMobManager> self(this);
  ads::MobileAds::Initialize([self](const ads::InitializationStatus& status) {
    // The manager is only looked at on the main thread.
    ads::MobileAds::RunOnMainThread([self, status] {
      if (auto* manager = self.Get()) manager->HandleInitCompleteAction(status);
    });
  });
  // The partners are started without waiting for the completion above; the second one gets its key
  // before it is initialized.
  ads::MobileAds::InitializeFirstPartner(settings.partnerInitUnit);
  ads::MobileAds::SetSecondPartnerKey(settings.mediationKey);
  ads::MobileAds::InitializeSecondPartner();
}

// An adapter that is not ready does not hold up the rest: the manager counts as initialized either
// way. States other than 0 and 1 leave no log line.
void GoogleAdMobManager::HandleInitCompleteAction(const ads::InitializationStatus& status) {
  for (const auto& [name, adapter] : status) {
    if (adapter.initializationState == 0) pf::Log::Info("Adapter: " + name + " not ready.");
    if (adapter.initializationState == 1) pf::Log::Info("Adapter: " + name + " is initialized.");
  }
  // Raised before the flag is set, so a handler that asks IsInitialized() during this event still
  // gets false.
  OnInitialized();
  isInitialized = true;
  if (showMediationDebugView) ads::MobileAds::OpenMediationTestSuite();
}

ads::AdRequest GoogleAdMobManager::CreateAdRequest() const { return ads::AdRequest{{settings.requestKeyword}}; }

void GoogleAdMobManager::LogLoadAdError(const ads::AdError& error) {
  pf::Log::Info("Load error string: " + error.ToString());
  pf::Log::Info("Response info: " + error.responseInfo);
}

// ---- Banner ----

void GoogleAdMobManager::LoadBannerAd(const std::string& adUnitId) {
  pf::Log::Info("Requesting Banner Ad.");
  // The old view goes first, so two banners are never held at once; if the new load fails, the
  // earlier banner does not come back.
  DestroyBannerAd();
  bannerView = std::make_shared<ads::BannerView>(adUnitId, ads::AdPosition::Top);
  bannerView->OnBannerAdFailedToLoad += [](const ads::AdError& e) { LogLoadAdError(e); };
  bannerView->LoadAd(CreateAdRequest());
}

void GoogleAdMobManager::ShowBannerAd() {
  if (bannerView) bannerView->Show();
}

void GoogleAdMobManager::HideBannerAd() {
  if (bannerView) bannerView->Hide();
}

// Clearing the pointer turns later show and hide calls into no-ops until the next load. Without a
// banner this does nothing.
void GoogleAdMobManager::DestroyBannerAd() {
  if (bannerView) bannerView->Destroy();
  bannerView.reset();
}

// ---- Interstitial ----

bool GoogleAdMobManager::IsInterstitialAdLoaded() const { return interstitialAd && interstitialAd->IsLoaded(); }

// Must not be called while an interstitial is showing, since destroying that ad takes its close
// event away; AdManager keeps to this. The handlers are subscribed before LoadAd so that a quick
// result is not missed.
void GoogleAdMobManager::LoadInterstitialAd(const std::string& adUnitId) {
  DestroyInterstitialAd();
  interstitialAd = std::make_shared<ads::InterstitialAd>(adUnitId);
  ads::InterstitialAd& ad = *interstitialAd;
  ad.OnAdLoaded += [this] { HandleOnAdLoaded(); };
  ad.OnAdLoaded += [this] { OnInterstitialAdLoadedEvent(); };
  ad.OnAdFailedToLoad += [this](const ads::AdError&) { OnInterstitialAdFailedToLoadEvent(); };
  ad.OnAdFailedToLoad += [](const ads::AdError& e) { LogLoadAdError(e); };
  ad.OnAdFailedToShow += [this](const ads::AdError&) { OnInterstitialAdFailedToShowEvent(); };
  ad.OnAdOpening += [this] { OnInterstitialAdOpeningEvent(); };
  ad.OnAdClosed += [this] { OnInterstitialAdClosedEvent(); };
  ad.LoadAd(CreateAdRequest());
}

void GoogleAdMobManager::ShowInterstitialAd() {
  if (IsInterstitialAdLoaded())
    interstitialAd->Show();
  else
    pf::Log::Info("Interstitial ad is not ready yet");
}

void GoogleAdMobManager::DestroyInterstitialAd() {
  if (interstitialAd) interstitialAd->Destroy();
  interstitialAd.reset();
}

void GoogleAdMobManager::HandleOnAdLoaded() {
  if (interstitialAd) ReportMediationError(*interstitialAd);
}

// ---- Rewarded ----

bool GoogleAdMobManager::IsRewardedAdLoaded() const { return rewardedAd && rewardedAd->IsLoaded(); }

void GoogleAdMobManager::LoadRewardedAd(const std::string& adUnitId) {
  // The previous ad is dropped, not destroyed: its events can no longer reach us.
  if (rewardedAd) rewardedAd->Destroy();
  rewardedAd = std::make_shared<ads::RewardedAd>(adUnitId);
  ads::RewardedAd& ad = *rewardedAd;
  ad.OnAdLoaded += [this] { HandleOnRewardedAdLoaded(); };
  ad.OnAdLoaded += [this] { OnRewardedAdLoadedEvent(); };
  ad.OnAdFailedToLoad += [this](const ads::AdError&) { OnRewardedAdFailedToLoadEvent(); };
  ad.OnAdFailedToLoad += [](const ads::AdError& e) { LogLoadAdError(e); };
  ad.OnAdOpening += [this] { OnRewardedAdOpeningEvent(); };
  ad.OnAdFailedToShow += [this](const ads::AdError&) { OnRewardedAdFailedToShowEvent(); };
  ad.OnAdClosed += [this] { OnRewardedAdClosedEvent(); };
  // The network's reward amount is dropped: only the fact is passed on, and RewardedAdButton has
  // its own configured coins.
  ad.OnUserEarnedReward += [this](const ads::AdReward&) { OnUserEarnedRewardEvent(); };
  ad.LoadAd(CreateAdRequest());
}

// Only checks that an ad object exists, not that it has loaded; IsRewardedAdLoaded answers that.
void GoogleAdMobManager::ShowRewardedAd() {
  if (rewardedAd)
    rewardedAd->Show();
  else
    pf::Log::Info("Rewarded ad is not ready yet.");
}

void GoogleAdMobManager::HandleOnRewardedAdLoaded() {
  if (rewardedAd) ReportMediationError(*rewardedAd);
}

// Reads the response text as JSON and takes the error of the first entry only. With the adapter
// class name "A" and the text {"Adapter Responses":[{"Ad Error":"No fill"}]}, the crash key A
// becomes "No fill". When the first entry has no error text nothing is recorded, even if a later
// entry has one.
void GoogleAdMobManager::ReportMediationError(const ads::FullScreenAd& ad) {
  const auto info = ad.GetResponseInfo();
  if (!info) return;
  const std::string adapterClassName = info->mediationAdapterClassName;
  pf::Log::Info("ToString " + info->text);
  // Parsing with exceptions off gives a non-object for text that is not JSON, which the next line
  // turns away.
  const auto parsed = pf::Json::parse(info->text, nullptr, false);
  if (!parsed.is_object()) return;
  auto list = parsed.find("Adapter Responses");
  if (list == parsed.end() || !list->is_array() || list->empty() || !(*list)[0].is_object()) return;
  auto error = (*list)[0].find("Ad Error");
  if (error == (*list)[0].end() || !error->is_string()) return;
  const std::string text = error->get<std::string>();
  pf::Log::Info(adapterClassName + ", " + text);
  pf::CrashKeys::SetCustomKey(adapterClassName, text);
}

// ---- Rewarded interstitial (no caller in the game) ----

void GoogleAdMobManager::RequestAndLoadRewardedInterstitialAd() {
  pf::Log::Info("Requesting Rewarded Interstitial Ad.");
  if (rewardedInterstitialAd) rewardedInterstitialAd->Destroy();
  // The unit comes from the settings, not from the caller, and this ad's events end in the log:
  // none reaches AdCaller, and an earned reward grants nothing.
  rewardedInterstitialAd = std::make_shared<ads::RewardedInterstitialAd>(settings.rewardedInterstitialUnit);
  ads::RewardedInterstitialAd& ad = *rewardedInterstitialAd;
  ad.OnAdFailedToLoad += [](const ads::AdError& e) {
    pf::Log::Info("RewardedInterstitialAd load failed, error: " + e.ToString());
  };
  ad.OnAdLoaded += [] { pf::Log::Info("RewardedInterstitialAd loaded"); };
  ad.OnAdOpening += [] { pf::Log::Info("Rewarded Interstitial presented."); };
  ad.OnAdClosed += [this] {
    pf::Log::Info("Rewarded Interstitial dismissed.");
    rewardedInterstitialAd.reset();
  };
  ad.OnAdFailedToShow += [this](const ads::AdError&) {
    pf::Log::Info("Rewarded Interstitial failed to present.");
    rewardedInterstitialAd.reset();
  };
  ad.OnUserEarnedReward += [](const ads::AdReward& reward) {
    pf::Log::Info("User Rewarded: " + std::to_string(reward.amount));
  };
  ad.LoadAd(CreateAdRequest());
}

void GoogleAdMobManager::ShowRewardedInterstitialAd() {
  if (!rewardedInterstitialAd || !rewardedInterstitialAd->IsLoaded()) {
    pf::Log::Info("Rewarded ad is not ready yet.");
    return;
  }
  rewardedInterstitialAd->Show();
}

void GoogleAdMobManager::OnDestroy() {
  DestroyBannerAd();
  DestroyInterstitialAd();
  if (rewardedAd) rewardedAd->Destroy();
  if (rewardedInterstitialAd) rewardedInterstitialAd->Destroy();
}
