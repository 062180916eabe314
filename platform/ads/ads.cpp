/*
 * Serves ads without an outside network: each load or show takes the next scripted answer from a
 * queue, or by default fills and opens an overlay built from UI objects. Settings, scripts and
 * counters live in one process-wide state. A full-screen ad settles the answer when asked but
 * raises its events through Deliver, which reaches the ad by a weak pointer, so an ad must be held
 * in a shared_ptr. Show needs a load whose answer has already arrived. The overlay counts down in
 * Update and reports back through EarnReward and Closed, whose flags allow one reward and one
 * close per show. Banners share the load queue and the creatives but keep their strip in step with
 * their own flags.
 */
#include "platform/ads/ads.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/time.h"
#include "platform/render/sprite.h"
#include "platform/ui/ui.h"

namespace pf::ads {

namespace {

// Names the house network both in the status map of Initialize and in the response texts of a
// load.
constexpr const char* kHouseAdapter = "HouseAdNetwork";
// Canvases with a lower sorting order are drawn beneath the ads.
constexpr int kOverlayOrder = 32000;

struct SdkState {
  RequestConfiguration configuration;
  bool pauseOnBackground = false;
  // Atomic because Initialize sets it from a background thread while other threads may ask.
  std::atomic<bool> initialized{false};
  int testSuiteOpened = 0;
  MobileAds::Partners partners;
  HouseAdNetwork network;
};

// Built on first use, so static methods may be called before anything else has set the SDK up.
SdkState& State() {
  static SdkState state;
  return state;
}

// Until NoteMainThread stores another id, the thread of the first caller counts as the main one.
// Atomic, since OnMainThread is asked from worker threads too.
std::atomic<std::thread::id>& MainThreadId() {
  static std::atomic<std::thread::id> id{std::this_thread::get_id()};
  return id;
}

std::vector<HouseCreative> DefaultCreatives() {
  return {{"Pellmora", "Pop three of a colour and watch the rest fall!", 0.56f},
          {"Daily gifts", "Come back every day for coins and boosters.", 0.12f},
          {"Meet the animals", "Every animal has a skill of its own.", 0.33f}};
}

// Turns hue, saturation and value into RGB: c is the spread of the strongest channel, x that of
// the second and m the grey added to all three. Hue(0.33, 0.5, 0.9) has c 0.45, x about 0.009 and
// m 0.45 and falls in sector 1, giving roughly (0.46, 0.9, 0.45).
Color Hue(float h, float s, float v, float a = 1) {
  // Wraps the hue into one turn, so callers may pass hue + 0.5 for the opposite colour: 1.25
  // becomes 0.25.
  h = h - std::floor(h);
  const float c = v * s, x = c * (1 - std::fabs(std::fmod(h * 6, 2.f) - 1)), m = v - c;
  float r = 0, g = 0, b = 0;
  // A tiny negative hue can round up to exactly 1 when wrapped; the remainder then sends sector 6
  // back to 0.
  switch (static_cast<int>(h * 6) % 6) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
  }
  return {r + m, g + m, b + m, a};
}

// The creative's picture: a sky in its colour, rows of shaded bubbles hanging from the top and a
// launcher with a bubble ready at the bottom.
Sprite::Painter CreativePainter(float hue) {
  return [hue](Renderer& r, const SpriteDraw& d) {
    // Only the magnitude counts, so a negative draw size still gives a positive radius and band
    // height.
    const float w = std::fabs(d.size.x), h = std::fabs(d.size.y);
    const float left = d.center.x - w / 2;
    // t from 0 at the picture's top to 1 at its bottom (the draw space's y grows upwards).
    auto y = [&](float t) { return d.center.y + h / 2 - t * h; };
    const int bands = 12;
    // The bands fade from saturation 0.45 and value 0.95 at the top to 0.23 and 0.62 at the
    // bottom. Each is one unit taller than its share, so that neighbours overlap and no seam
    // shows.
    for (int i = 0; i < bands; ++i)
      r.FillRect({left, y(static_cast<float>(i + 1) / bands), w, h / bands + 1}, Hue(hue, 0.45f - 0.02f * i, 0.95f - 0.03f * i));
    // Nine bubbles of two radii each span the width exactly.
    const float radius = w / 18;
    const float hues[] = {0.0f, 0.15f, 0.33f, 0.58f, 0.8f};
    for (int row = 0; row < 4; ++row) {
      // Rows lie 1.75 radii apart, less than a diameter, because odd rows are shifted by half a
      // bubble and sit in the gaps of the row above.
      const float by = y(0) - radius * (2.6f + row * 1.75f);
      const float offset = row % 2 ? radius : 0;
      // Shifted rows hold eight bubbles instead of nine, or the last one would stick out on the
      // right.
      for (int col = 0; col < 9 - row % 2; ++col) {
        const float x = left + radius * (1 + 2 * col) + offset;
        // Steps of 3 modulo 5 keep neighbours in a row different: row 0 runs through indices 0, 3,
        // 1, 4, 2 and then repeats.
        const float bubbleHue = hues[(col * 3 + row * 2) % 5];
        // Painted from back to front: a dark rim, a brighter body inside it, then a pale highlight
        // up and to the left.
        r.FillCircle({x, by}, radius * 0.96f, Hue(bubbleHue, 0.75f, 0.55f));
        r.FillCircle({x, by}, radius * 0.82f, Hue(bubbleHue, 0.7f, 0.9f));
        r.FillCircle({x - radius * 0.3f, by + radius * 0.3f}, radius * 0.25f, {1, 1, 1, 0.7f});
      }
    }
    const Vec2 base{d.center.x, y(0.88f)};
    r.DrawLine(base, {base.x + radius * 1.6f, base.y + radius * 3.2f}, radius * 0.18f, {1, 1, 1, 0.8f});
    r.FillCircle(base, radius * 1.5f, Hue(hue + 0.5f, 0.5f, 0.35f));
    r.FillCircle(base, radius, Hue(0.0f, 0.75f, 0.9f));
    r.FillCircle({base.x - radius * 0.3f, base.y + radius * 0.3f}, radius * 0.28f, {1, 1, 1, 0.7f});
  };
}

// A colour with zero alpha gives an invisible frame, used to place and size a Label.
GameObject* Box(const std::string& name, GameObject* parent, Vec2 position, Vec2 size, Color color) {
  GameObject* object = CreateUIObject(name, parent);
  auto* rect = object->GetComponent<RectTransform>();
  rect->SetAnchoredPosition(position);
  rect->SetSizeDelta(size);
  object->AddComponent<UIImage>()->color = color;
  return object;
}

// The text stretches over its parent, so the parent box alone decides where it sits and how much
// room it has.
Text* Label(GameObject* parent, const std::string& text, float size, Color color, bool bold = true) {
  auto* label = CreateUIObject("Text", parent)->AddComponent<Text>();
  label->GetComponent<RectTransform>()->Stretch();
  label->text = text;
  label->fontSize = size;
  label->bold = bold;
  label->color = color;
  label->alignment = TextAnchor::MiddleCenter;
  // Lets a press on the text reach what lies beneath, such as the close button under its cross.
  label->raycastTarget = false;
  return label;
}

// Common root of the full-screen ad and the banner.
GameObject* OverlayCanvas(const std::string& name) {
  GameObject* root = GameObject::Create(name);
  auto* canvas = root->AddComponent<Canvas>();
  canvas->sortingOrder = kOverlayOrder;
  canvas->matchWidthOrHeight = 0.5f;
  // The canvas outlives scene changes, so whoever opens one must also destroy it: Close,
  // UpdateStrip, the banner's destructor or MobileAds::Reset.
  DontDestroyOnLoad(root);
  return root;
}

}  // namespace

// The full-screen house ad: the creative, a countdown and a close button. An interstitial's close
// button appears when the countdown ends; a rewarded ad's is there from the start (closing early
// earns nothing) and the reward comes when the countdown ends.
class HouseAdOverlay : public Component {
 public:
  // Weak, so the overlay does not keep the ad alive. If the ad goes first, the countdown runs on
  // and the overlay can still be closed, but no event is raised.
  std::weak_ptr<FullScreenAd> ad;
  // Seconds left; zero or less means that the countdown has ended.
  float remaining = HouseAdNetwork::kCountdownSeconds;
  Ref<Text> countdown;
  Ref<GameObject> closeButton, countdownRing;

  // Builds the whole overlay under one root and returns it already counting. The ad must not be
  // null, as its format decides where the close button starts.
  static HouseAdOverlay* Open(const std::shared_ptr<FullScreenAd>& ad, const HouseCreative& creative) {
    GameObject* root = OverlayCanvas("HouseAd");
    auto* overlay = root->AddComponent<HouseAdOverlay>();
    overlay->ad = ad;
    GameObject* shade = Box("Shade", root, {0, 0}, {0, 0}, {0.02f, 0.03f, 0.08f, 0.94f});
    shade->GetComponent<RectTransform>()->Stretch();

    GameObject* card = Box("Creative", root, {0, 60}, {900, 1400}, Color::White());
    // The 9 by 14 sprite has the proportions of the 900 by 1400 card, so the bubbles stay round.
    card->GetComponent<UIImage>()->sprite = Sprite::FromPainter(CreativePainter(creative.hue), {9, 14}, "HouseAd");
    GameObject* banner = Box("Banner", card, {0, -80}, {900, 420}, {0, 0, 0, 0.45f});
    auto* title = Label(Box("Title", banner, {0, 90}, {860, 160}, {0, 0, 0, 0}), creative.title, 92, Color::White());
    // A long title shrinks to fit its box, starting from 92 at most.
    title->resizeTextForBestFit = true;
    title->resizeTextMaxSize = 92;
    auto* body = Label(Box("Body", banner, {0, -80}, {820, 200}, {0, 0, 0, 0}), creative.body, 42, {1, 1, 0.85f, 1}, false);
    body->horizontalOverflow = HorizontalWrapMode::Wrap;
    Label(Box("Badge", card, {-380, 640}, {110, 64}, {1, 0.8f, 0.1f, 1}), "AD", 40, {0.2f, 0.1f, 0, 1});

    GameObject* ring = Box("Countdown", root, {400, 820}, {130, 130}, {0, 0, 0, 0.6f});
    ring->GetComponent<UIImage>()->sprite = Sprite::FromShape(SpriteShape::Circle, "Ring");
    overlay->countdownRing = ring;
    overlay->countdown = Label(ring, "", 64, Color::White());

    // Covers both rewarded formats, Rewarded and RewardedInterstitial.
    const bool rewarded = ad->format() != AdFormat::Interstitial;
    // The countdown ring holds the right corner. A rewarded ad's button is visible from the start
    // and so begins on the left; an interstitial's waits hidden in the ring's own place.
    GameObject* close = Box("CloseButton", root, rewarded ? Vec2{-400, 820} : Vec2{400, 820}, {130, 130},
                            {0.9f, 0.25f, 0.2f, 1});
    close->GetComponent<UIImage>()->sprite = Sprite::FromShape(SpriteShape::Circle, "Close");
    Label(close, "\u00d7", 96, Color::White());
    // The button keeps a Ref instead of a raw pointer, so a press after the overlay is gone does
    // nothing.
    Ref<HouseAdOverlay> self(overlay);
    close->AddComponent<Button>()->onClick.Add([self] {
      if (auto* o = self.Get()) o->Close();
    });
    close->SetActive(rewarded);
    overlay->closeButton = close;
    // Writes the first number, 5, before any Update has run.
    overlay->Refresh();
    return overlay;
  }

  void Update() override {
    // Makes the end of the countdown happen once; later frames stop here.
    if (remaining <= 0) return;
    // Unscaled time keeps the countdown running when the game's time scale is slowed or zero.
    remaining -= Time::unscaledDeltaTime();
    if (remaining <= 0) {
      // The reward must come before Close, because EarnReward does nothing once Closed has cleared
      // showing_.
      if (auto a = ad.lock()) a->EarnReward();
      if (MobileAds::Network().autoCloseAfterCountdown) {
        Close();
        return;
      }
      if (auto* ring = countdownRing.Get()) ring->SetActive(false);
      if (auto* close = closeButton.Get()) {
        close->SetActive(true);
        // Moves a rewarded ad's button into the corner the ring has just left; an interstitial's
        // is there already.
        close->GetComponent<RectTransform>()->SetAnchoredPosition({400, 820});
      }
    }
    Refresh();
  }

  void Close() {
    // An interstitial cannot be closed during its countdown, whoever asks. A rewarded ad can, and
    // then never reaches EarnReward. With the ad gone the check is passed over, so the overlay can
    // still be removed.
    if (remaining > 0 && ad.lock() && ad.lock()->format() == AdFormat::Interstitial) return;
    if (auto a = ad.lock()) a->Closed();
    Destroy(gameObject());
  }

 private:
  void Refresh() {
    // Rounds up, so 4.2 seconds left reads 5 and 0 appears only at the end. A long frame that
    // overshoots to -1.5 still reads 0.
    if (auto* text = countdown.Get()) text->text = std::to_string(static_cast<int>(std::ceil(std::max(0.f, remaining))));
  }
};

// ---- Texts ----

const char* FormatName(AdFormat format) {
  switch (format) {
    case AdFormat::Banner: return "banner";
    case AdFormat::Interstitial: return "interstitial";
    case AdFormat::Rewarded: return "rewarded";
    case AdFormat::RewardedInterstitial: return "rewarded interstitial";
  }
  // Reached only by a value outside the enum.
  return "?";
}

// Leaves responseInfo out; a failed load reads "Code: 3, Message: No fill."
std::string AdError::ToString() const { return "Code: " + std::to_string(code) + ", Message: " + message; }

// ---- The network ----

void HouseAdNetwork::SetCreatives(std::vector<HouseCreative> list) {
  creatives = std::move(list);
  // The next ad starts with the first creative of the new list. An empty list brings the built-in
  // ones back at the next NextCreative.
  nextCreative = 0;
}

// Takes one scripted answer per load, in the order scripted for that format. With nothing scripted
// the default answer applies, a fill on the main thread.
LoadAnswer HouseAdNetwork::NextLoad(AdFormat format) {
  auto& queue = loads[format];
  if (queue.empty()) return {};
  LoadAnswer answer = queue.front();
  queue.pop_front();
  return answer;
}

// Works as NextLoad does, but the default is Player, which opens the overlay.
ShowAnswer HouseAdNetwork::NextShow(AdFormat format) {
  auto& queue = shows[format];
  if (queue.empty()) return {};
  ShowAnswer answer = queue.front();
  queue.pop_front();
  return answer;
}

// Full-screen ads and banners draw from the same rotation; with three creatives the fourth call
// returns the first again. The reference points into the list, so it holds only until SetCreatives
// or Reset.
const HouseCreative& HouseAdNetwork::NextCreative() {
  if (creatives.empty()) creatives = DefaultCreatives();
  return creatives[nextCreative++ % creatives.size()];
}

// The pointer carries no ownership: it is valid only while someone else holds the ad.
FullScreenAd* HouseAdNetwork::Showing() const { return showing.lock().get(); }

// Returns true if a button was pressed. The first overlay not already being destroyed decides, and
// while its button is hidden, as during an interstitial's countdown, the answer is false.
bool HouseAdNetwork::PressClose() {
  for (HouseAdOverlay* overlay : GameObject::FindObjectsOfType<HouseAdOverlay>(true)) {
    // A closed overlay may still be found until its destruction is carried out.
    if (overlay->IsDestroyPending()) continue;
    auto* close = overlay->closeButton.Get();
    if (!close || !close->activeSelf()) return false;
    close->GetComponent<Button>()->Press();
    return true;
  }
  return false;
}

void HouseAdNetwork::Reset() {
  loads.clear();
  shows.clear();
  creatives.clear();
  nextCreative = 0;
  autoCloseAfterCountdown = false;
  asked.clear();
  showsStarted = 0;
  showing.reset();
}

// ---- The SDK ----

void MobileAds::SetAppPauseOnBackground(bool pause) { State().pauseOnBackground = pause; }
void MobileAds::SetRequestConfiguration(RequestConfiguration configuration) {
  State().configuration = std::move(configuration);
}
const RequestConfiguration& MobileAds::GetRequestConfiguration() { return State().configuration; }

// Call it on the main thread, since it records the calling thread as such. The statuses are taken
// now, so a partner initialised after this call is still reported as "Not started" to done.
void MobileAds::Initialize(std::function<void(const InitializationStatus&)> done) {
  NoteMainThread();
  const Partners& partners = State().partners;
  InitializationStatus status{
      {kHouseAdapter, {1, "Ready"}},
      {"FirstPartnerAdapter", {partners.firstInitialized ? 1 : 0, partners.firstInitialized ? "Ready" : "Not started"}},
      {"SecondPartnerAdapter", {partners.secondInitialized ? 1 : 0, partners.secondInitialized ? "Ready" : "Not started"}}};
  auto finish = [status, done = std::move(done)] {
    // Set before done runs, so that IsInitialized is already true inside the callback.
    State().initialized = true;
    if (done) done(status);
  };
  if (Engine* engine = Engine::Current())
    engine->RunInBackground(finish);
  else
    finish();
}

bool MobileAds::IsInitialized() { return State().initialized; }

// With an engine this queues fn even when called on the main thread, whereas Raise would run it
// there at once.
void MobileAds::RunOnMainThread(std::function<void()> fn) {
  if (Engine* engine = Engine::Current())
    engine->Post(std::move(fn));
  else
    fn();
}

void MobileAds::OpenMediationTestSuite() {
  ++State().testSuiteOpened;
  Log::Info("ads: the mediation test suite has nothing to show in the embedded SDK");
}
int MobileAds::MediationTestSuiteOpened() { return State().testSuiteOpened; }

// Only kept and flagged; the flag shows up in the statuses of a later Initialize.
void MobileAds::InitializeFirstPartner(const std::string& initUnitId) {
  State().partners.firstUnit = initUnitId;
  State().partners.firstInitialized = true;
}
void MobileAds::SetSecondPartnerKey(const std::string& sdkKey) { State().partners.secondKey = sdkKey; }
void MobileAds::InitializeSecondPartner() { State().partners.secondInitialized = true; }
const MobileAds::Partners& MobileAds::GetPartners() { return State().partners; }

HouseAdNetwork& MobileAds::Network() { return State().network; }

void MobileAds::Reset() {
  SdkState& s = State();
  s.configuration = {};
  s.pauseOnBackground = false;
  s.initialized = false;
  s.testSuiteOpened = 0;
  s.partners = {};
  s.network.Reset();
  // The overlays are destroyed directly and not through Close, so their ads raise no closed event.
  for (HouseAdOverlay* overlay : GameObject::FindObjectsOfType<HouseAdOverlay>(true)) Destroy(overlay->gameObject());
}

bool MobileAds::OnMainThread() { return std::this_thread::get_id() == MainThreadId().load(); }
void MobileAds::NoteMainThread() { MainThreadId() = std::this_thread::get_id(); }

// Without an engine there is no queue, so fn runs on the calling thread, whichever that is.
void MobileAds::Raise(std::function<void()> fn) {
  Engine* engine = Engine::Current();
  if (OnMainThread() || !engine)
    fn();
  else
    engine->Post(std::move(fn));
}

// ---- Full-screen ads ----

FullScreenAd::FullScreenAd(AdFormat format, std::string unitId) : format_(format), unit_id_(std::move(unitId)) {
  // Making an ad marks the current thread as the main one, so ads must be made there.
  MobileAds::NoteMainThread();
}

FullScreenAd::~FullScreenAd() = default;

// Answers come later, never inside the call that asked: at the next frame, or from a worker
// thread that raises them (each queued for the main thread, in order).
void FullScreenAd::Deliver(bool fromOtherThread, std::function<void(FullScreenAd&)> fn) {
  std::weak_ptr<FullScreenAd> weak = weak_from_this();
  auto run = [weak, fn = std::move(fn)] {
    // The lock keeps the ad alive while fn runs, even if a handler drops the last reference.
    // destroyed_ is read at delivery, so a Destroy made after the request still cancels the
    // answer.
    auto ad = weak.lock();
    if (ad && !ad->destroyed_) fn(*ad);
  };
  Engine* engine = Engine::Current();
  // Without an engine there is no next frame, and the answer comes inside the asking call. For an
  // ad not held in a shared_ptr the weak pointer is empty, so run ends without raising anything.
  if (!engine || weak.expired())
    run();
  else if (fromOtherThread)
    engine->RunInBackground([run] { MobileAds::Raise(run); });
  else
    engine->Post(run);
}

void FullScreenAd::LoadAd(const AdRequest& request) {
  if (destroyed_) return;
  HouseAdNetwork& network = MobileAds::Network();
  network.asked.push_back({format_, unit_id_, request.keywords});
  loading_ = true;
  // A new load gives up the ad loaded before; until the answer is delivered, Show reports that the
  // ad is not ready.
  loaded_ = false;
  // Taken now and not at delivery, so scripted answers match loads in the order of the calls.
  const LoadAnswer answer = network.NextLoad(format_);
  Deliver(answer.fromOtherThread, [answer](FullScreenAd& ad) {
    ad.loading_ = false;
    // Lists the networks in the order tried. A first-network error followed by a fill gives two
    // entries: FirstPartnerAdapter with its "Ad Error", then HouseAdNetwork with a latency.
    nlohmann::json responses = nlohmann::json::array();
    if (!answer.firstNetworkError.empty())
      responses.push_back({{"Adapter", "FirstPartnerAdapter"}, {"Ad Error", answer.firstNetworkError}});
    if (answer.kind == LoadAnswer::Kind::NoFill) {
      responses.push_back({{"Adapter", kHouseAdapter}, {"Ad Error", "No fill."}});
      const std::string text = nlohmann::json{{"Adapter Responses", responses}}.dump();
      // The list travels inside the error here; response_ is written only on a fill.
      ad.OnAdFailedToLoad(AdError{3, "No fill.", text});
      return;
    }
    responses.push_back({{"Adapter", kHouseAdapter}, {"Latency", 0}});
    ad.response_ = ResponseInfo{kHouseAdapter,
                                nlohmann::json{{"Mediation Adapter Class Name", kHouseAdapter},
                                               {"Adapter Responses", responses}}
                                    .dump()};
    // Set before the event, so that a handler of OnAdLoaded can call Show directly.
    ad.loaded_ = true;
    ad.OnAdLoaded();
  });
}

void FullScreenAd::Show() {
  if (destroyed_) return;
  HouseAdNetwork& network = MobileAds::Network();
  // A refused show neither counts in showsStarted nor uses up a scripted answer.
  if (!loaded_ || showing_) {
    Deliver(false, [](FullScreenAd& ad) { ad.OnAdFailedToShow(AdError{1, "The ad is not ready.", ""}); });
    return;
  }
  // One load serves one show. It is spent even if the show then fails, so LoadAd is needed before
  // the next try.
  loaded_ = false;
  // EarnReward and Closed act only while this is set; clearing rewarded_ lets the new show earn
  // its own reward.
  showing_ = true;
  rewarded_ = false;
  ++network.showsStarted;
  const ShowAnswer answer = network.NextShow(format_);
  if (answer.kind == ShowAnswer::Kind::FailToShow) {
    // Allows another Show after the next load, as no Closed will follow to clear the flag.
    showing_ = false;
    Deliver(answer.fromOtherThread,
            [](FullScreenAd& ad) { ad.OnAdFailedToShow(AdError{2, "The ad could not be shown.", ""}); });
    return;
  }
  network.showing = weak_from_this();
  if (answer.kind == ShowAnswer::Kind::Player) {
    // The overlay exists at once, while the opening event follows through the queue. The reward
    // and the close come later from the overlay itself.
    HouseAdOverlay::Open(shared_from_this(), network.NextCreative());
    Deliver(false, [](FullScreenAd& ad) { ad.OnAdOpening(); });
    return;
  }
  // Plays the whole show in one delivery: opening, then the reward unless skipped, then the close.
  // The reward goes first because Closed ends the show.
  Deliver(answer.fromOtherThread, [kind = answer.kind](FullScreenAd& ad) {
    ad.OnAdOpening();
    if (kind != ShowAnswer::Kind::Skip) ad.EarnReward();
    ad.Closed();
    // Raised directly, since a second call of Closed would be stopped by its showing_ check.
    if (kind == ShowAnswer::Kind::DoubleClose) ad.OnAdClosed();
  });
}

// An overlay already open is not taken down; its later reward and close find the handlers cleared.
void FullScreenAd::Destroy() {
  destroyed_ = true;
  loaded_ = false;
  OnAdLoaded.Clear();
  OnAdFailedToLoad.Clear();
  OnAdOpening.Clear();
  OnAdFailedToShow.Clear();
  OnAdClosed.Clear();
  OnUserEarnedReward.Clear();
}

void FullScreenAd::EarnReward() {
  if (format_ == AdFormat::Interstitial || rewarded_ || !showing_) return;
  // Set before the event, so that a handler leading back here cannot earn twice in the same show.
  rewarded_ = true;
  OnUserEarnedReward(AdReward{"coins", 1});
}

void FullScreenAd::Closed() {
  if (!showing_) return;
  // Cleared before the event, so that a handler may start the next load and show.
  showing_ = false;
  HouseAdNetwork& network = MobileAds::Network();
  // Another ad may have become the showing one since, and its entry must stay.
  if (network.showing.lock().get() == this) network.showing.reset();
  OnAdClosed();
}

// ---- Banner ----

BannerView::BannerView(std::string unitId, AdPosition position) : unit_id_(std::move(unitId)), position_(position) {
  MobileAds::NoteMainThread();
}

BannerView::~BannerView() {
  // The strip's canvas survives scene changes, so a banner released without Destroy must remove it
  // here. The pf:: is needed because the member Destroy hides the free function.
  if (auto* strip = strip_.Get()) pf::Destroy(strip);
}

void BannerView::LoadAd(const AdRequest& request) {
  if (destroyed_) return;
  HouseAdNetwork& network = MobileAds::Network();
  network.asked.push_back({AdFormat::Banner, unit_id_, request.keywords});
  const LoadAnswer answer = network.NextLoad(AdFormat::Banner);
  std::weak_ptr<BannerView> weak = weak_from_this();
  // Unlike a full-screen load, this leaves loaded_ alone until the answer: a failed reload keeps
  // the strip already on screen. The answer goes to the main thread's queue even if it was
  // scripted for another thread.
  auto run = [weak, answer] {
    auto banner = weak.lock();
    if (!banner || banner->destroyed_) return;
    if (answer.kind == LoadAnswer::Kind::NoFill) {
      banner->OnBannerAdFailedToLoad(AdError{3, "No fill.", ""});
      return;
    }
    banner->loaded_ = true;
    banner->UpdateStrip();
    banner->OnBannerAdLoaded();
  };
  if (Engine* engine = Engine::Current(); engine && !weak.expired())
    engine->Post(run);
  else
    run();
}

void BannerView::Show() {
  // Before a load only the flag changes. It starts as true, so a banner appears once loaded even
  // without Show.
  visible_ = true;
  UpdateStrip();
}

void BannerView::Hide() {
  visible_ = false;
  UpdateStrip();
}

void BannerView::Destroy() {
  destroyed_ = true;
  loaded_ = false;
  // The flags above make the strip unwanted, so this call removes it.
  UpdateStrip();
  OnBannerAdLoaded.Clear();
  OnBannerAdFailedToLoad.Clear();
}

// Creates or removes the strip to match the three flags; call it after changing one of them.
// Hiding destroys the strip, so showing it again builds a new one with the next creative.
void BannerView::UpdateStrip() {
  GameObject* strip = strip_.Get();
  const bool wanted = loaded_ && visible_ && !destroyed_;
  if (!wanted) {
    if (strip) pf::Destroy(strip);
    strip_.Reset();
    return;
  }
  // A reload keeps the strip that is already up.
  if (strip) return;
  GameObject* root = OverlayCanvas("HouseBanner");
  const HouseCreative& creative = MobileAds::Network().NextCreative();
  // The zero width is relative to the anchors set below, which span the screen; only the height of
  // 150 is a size of its own.
  GameObject* band = Box("Banner", root, {0, 0}, {0, 150}, Hue(creative.hue, 0.5f, 0.85f));
  auto* rect = band->GetComponent<RectTransform>();
  // Anchors and pivot share the same edge, 1 at the top and 0 at the bottom, so the strip lies
  // against the edge and inside the screen.
  const float edge = position_ == AdPosition::Top ? 1.f : 0.f;
  rect->SetAnchors({0, edge}, {1, edge});
  rect->SetPivot({0.5f, edge});
  rect->SetAnchoredPosition({0, 0});
  Label(band, creative.title, 56, Color::White());
  // Keeps the canvas root and not the band, so that destroying it removes everything.
  strip_ = Ref<GameObject>(root);
}

}  // namespace pf::ads
