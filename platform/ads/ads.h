#pragma once
// The advertisement SDK: initialisation, interstitial, rewarded, rewarded-interstitial and banner
// ads with their events.
//
// Every event of an ad object is raised on the main thread: an answer the network gives on another
// thread is queued and delivered at the start of the next frame. The embedded network shows house
// ads of our own art as a full-screen overlay with a countdown and a close button; tests and
// headless runs script its answers (fill, no fill, failure to show, close with or without reward, a
// doubled close, answers from another thread).
//
//   auto ad = std::make_shared<pf::ads::RewardedAd>("house-rewarded");
//   ad->OnAdLoaded += [ad] { ad->Show(); };
//   ad->OnUserEarnedReward += [](const pf::ads::AdReward& r) { /* grant */ };
//   ad->LoadAd(pf::ads::AdRequest{});
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/object.h"

namespace pf::ads {

enum class AdFormat { Banner, Interstitial, Rewarded, RewardedInterstitial };
const char* FormatName(AdFormat format);

struct AdError {
  int code = 0;
  std::string message;
  std::string responseInfo;  // the response information's text
  std::string ToString() const;
};

struct AdReward {
  std::string type = "reward";
  double amount = 1;
};

// What the mediation chain said about a load: the network that filled it and a JSON text with
// "Adapter Responses" (one object per network tried, with "Ad Error" when that one failed).
struct ResponseInfo {
  std::string mediationAdapterClassName;
  std::string text;
};

struct RequestConfiguration {
  int tagForChildDirectedTreatment = -1;  // unspecified
  std::vector<std::string> testDeviceIds;
};

struct AdRequest {
  std::vector<std::string> keywords;
};

// 0: not ready, 1: ready.
struct AdapterStatus {
  int initializationState = 0;
  std::string description;
};
using InitializationStatus = std::map<std::string, AdapterStatus>;

// How the embedded network answers the next load of a format.
struct LoadAnswer {
  enum class Kind { Fill, NoFill } kind = Kind::Fill;
  bool fromOtherThread = false;
  // Set: the chain's first network failed with this text before the house network filled.
  std::string firstNetworkError;
  static LoadAnswer Fill() { return {}; }
  static LoadAnswer NoFill() { return {Kind::NoFill}; }
};

// How the embedded network answers the next show of a format.
//   Player: the overlay waits for the player (countdown, then the close button).
//   Watch: watched to the end (a rewarded kind earns its reward), then closed.
//   Skip: closed before the end, without reward.
//   FailToShow: the show fails.
//   DoubleClose: watched, then the closed event comes twice.
struct ShowAnswer {
  enum class Kind { Player, Watch, Skip, FailToShow, DoubleClose } kind = Kind::Player;
  bool fromOtherThread = false;
};

// A house ad: texts and colours of one creative, drawn by code.
struct HouseCreative {
  std::string title;
  std::string body;
  float hue = 0.55f;  // 0..1 of the colour wheel
};

class FullScreenAd;
class BannerView;

// The embedded network's scripted answers and what it was asked. Main thread only.
class HouseAdNetwork {
 public:
  static constexpr float kCountdownSeconds = 5;
  // No player to press the close button (headless runs): the overlay closes itself when its
  // countdown ends, a rewarded ad with its reward.
  bool autoCloseAfterCountdown = false;

  void ScriptLoad(AdFormat format, LoadAnswer answer) { loads[format].push_back(answer); }
  void ScriptShow(AdFormat format, ShowAnswer answer) { shows[format].push_back(answer); }
  // The creatives shown in turn (the built-in English ones until set).
  void SetCreatives(std::vector<HouseCreative> list);
  const std::vector<HouseCreative>& Creatives() const { return creatives; }

  // What was asked, for tests.
  struct Asked {
    AdFormat format;
    std::string unitId;
    std::vector<std::string> keywords;
  };
  const std::vector<Asked>& LoadsAsked() const { return asked; }
  int ShowsStarted() const { return showsStarted; }

  // The ad showing in the overlay, or null.
  FullScreenAd* Showing() const;
  // The overlay's close button, as the player presses it (tests; main thread).
  bool PressClose();

  void Reset();

 private:
  friend class FullScreenAd;
  friend class BannerView;
  LoadAnswer NextLoad(AdFormat format);
  ShowAnswer NextShow(AdFormat format);
  const HouseCreative& NextCreative();

  std::map<AdFormat, std::deque<LoadAnswer>> loads;
  std::map<AdFormat, std::deque<ShowAnswer>> shows;
  std::vector<HouseCreative> creatives;
  size_t nextCreative = 0;
  std::vector<Asked> asked;
  int showsStarted = 0;
  std::weak_ptr<FullScreenAd> showing;
};

class MobileAds {
 public:
  // A setting the other mobile platform honours; kept only.
  static void SetAppPauseOnBackground(bool pause);
  static void SetRequestConfiguration(RequestConfiguration configuration);
  static const RequestConfiguration& GetRequestConfiguration();
  // Starts the SDK; done runs on an SDK worker thread with the status of every adapter (the
  // caller moves to the main thread with RunOnMainThread). Without a running engine, at once.
  static void Initialize(std::function<void(const InitializationStatus&)> done);
  static bool IsInitialized();
  // The SDK's executor: fn runs on the main thread at the start of the next frame.
  static void RunOnMainThread(std::function<void()> fn);
  // The mediation test suite (the embedded SDK notes that it was opened).
  static void OpenMediationTestSuite();
  static int MediationTestSuiteOpened();

  // The two mediation partners, only initialised. The unit and key are held, never logged.
  static void InitializeFirstPartner(const std::string& initUnitId);
  static void SetSecondPartnerKey(const std::string& sdkKey);
  static void InitializeSecondPartner();
  struct Partners {
    std::string firstUnit, secondKey;
    bool firstInitialized = false, secondInitialized = false;
  };
  static const Partners& GetPartners();

  static HouseAdNetwork& Network();
  // Everything back to a fresh launch (tests).
  static void Reset();

  // True on the main thread (the one that started the SDK or made its first ad).
  static bool OnMainThread();
  // Runs fn now on the main thread, else queues it for the main thread.
  static void Raise(std::function<void()> fn);
  static void NoteMainThread();
};

// Base of the interstitial, rewarded and rewarded-interstitial ads. Hold it in a shared_ptr: the
// network's answers reach it only while it lives.
class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
 public:
  FullScreenAd(AdFormat format, std::string unitId);
  virtual ~FullScreenAd();
  FullScreenAd(const FullScreenAd&) = delete;

  Event<> OnAdLoaded;
  Event<const AdError&> OnAdFailedToLoad;
  Event<> OnAdOpening;
  Event<const AdError&> OnAdFailedToShow;
  Event<> OnAdClosed;
  Event<const AdReward&> OnUserEarnedReward;  // rewarded kinds only

  AdFormat format() const { return format_; }
  const std::string& unitId() const { return unit_id_; }
  // Loaded and not yet shown.
  bool IsLoaded() const { return loaded_ && !destroyed_; }
  void LoadAd(const AdRequest& request);
  // Shows a loaded ad; one not loaded fails to show.
  void Show();
  // No event is raised after this.
  void Destroy();
  bool destroyed() const { return destroyed_; }
  std::optional<ResponseInfo> GetResponseInfo() const { return response_; }

 private:
  friend class HouseAdNetwork;
  friend class HouseAdOverlay;
  // Raises on the main thread (queued from another thread); nothing once destroyed.
  void Deliver(bool fromOtherThread, std::function<void(FullScreenAd&)> fn);
  void Answer(const ShowAnswer& answer);
  void Closed();
  void EarnReward();

  AdFormat format_;
  std::string unit_id_;
  bool loading_ = false, loaded_ = false, showing_ = false, rewarded_ = false, destroyed_ = false;
  std::optional<ResponseInfo> response_;
};

class InterstitialAd : public FullScreenAd {
 public:
  explicit InterstitialAd(std::string unitId) : FullScreenAd(AdFormat::Interstitial, std::move(unitId)) {}
};

class RewardedAd : public FullScreenAd {
 public:
  explicit RewardedAd(std::string unitId) : FullScreenAd(AdFormat::Rewarded, std::move(unitId)) {}
};

class RewardedInterstitialAd : public FullScreenAd {
 public:
  explicit RewardedInterstitialAd(std::string unitId)
      : FullScreenAd(AdFormat::RewardedInterstitial, std::move(unitId)) {}
};

enum class AdPosition { Top, Bottom };

// A strip across the top or bottom of the screen.
class BannerView : public std::enable_shared_from_this<BannerView> {
 public:
  BannerView(std::string unitId, AdPosition position);
  ~BannerView();
  BannerView(const BannerView&) = delete;

  Event<> OnBannerAdLoaded;
  Event<const AdError&> OnBannerAdFailedToLoad;

  const std::string& unitId() const { return unit_id_; }
  AdPosition position() const { return position_; }
  void LoadAd(const AdRequest& request);
  void Show();
  void Hide();
  void Destroy();
  bool IsLoaded() const { return loaded_; }
  bool IsVisible() const { return visible_; }

 private:
  void UpdateStrip();
  std::string unit_id_;
  AdPosition position_;
  bool loaded_ = false, visible_ = true, destroyed_ = false;
  Ref<GameObject> strip_;
};

}  // namespace pf::ads
