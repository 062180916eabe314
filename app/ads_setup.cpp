/*
 * Connects the advertisement rules to the game through shared hook objects, creates the managers
 * behind them, and builds the button that offers coins for an ad. The hooks look up their manager
 * when they fire, so they can be connected before the managers exist. The demo scene drives the
 * same rules from a coroutine that waits, loads, waits again and plays. Whether a house ad closes
 * by itself is one setting on the shared ad network, so the last code to write it decides.
 */
#include "app/ads_setup.h"

#include "economy/ads/ad_manager.h"
#include "economy/ads/ads_links.h"
#include "economy/ads/google_admob_manager.h"
#include "economy/ads/sdk_managers.h"
#include "economy/economy_links.h"
#include "foundation/localization.h"
#include "game/board/game_configuration.h"
#include "game/screen/game_screen.h"
#include "online/online_links.h"
#include "online/orvik_stat.h"
#include "platform/ads/ads.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"
#include "social/share/social_managers.h"
#include "ui/popups/popup_look.h"
#include "ui/screens/base_screen.h"

namespace app {
namespace {

// Starts a rewarded ad as soon as the rules have one loaded.
class HouseAdDemo : public pf::Component {
 public:
  void Start() override { StartCoroutine(Run()); }

 private:
  static pf::Routine Run() {
    // The load that follows uses the instance unchecked because this wait ends only on a live,
    // initialised manager.
    co_await pf::WaitUntil{[] { return AdManager::Instance() && AdManager::Instance()->IsInitialized(); }};
    AdManager::Instance()->LoadRewardedAd();
    // This wait also ends when the manager is gone, since no ad could arrive then. The instance is
    // fetched again afterwards, and nothing plays without one.
    co_await pf::WaitUntil{[] { return !AdManager::Instance() || AdManager::Instance()->IsRewardedAdLoaded(); }};
    if (AdManager* ads = AdManager::Instance()) ads->PlayRewardedVideo({});
  }
};

void BuildHouseAdDemo(pf::Scene&) {
  // The player's screen under the ad.
  pf::GameObject* canvas = pf::GameObject::Create("Canvas");
  canvas->AddComponent<pf::Canvas>();
  pf::GameObject* back = pf::CreateUIObject("Background", canvas);
  back->GetComponent<pf::RectTransform>()->Stretch();
  back->AddComponent<pf::UIImage>()->color = {0.55f, 0.8f, 0.95f, 1};
  // Here the player is watching: the ad waits for the close button even headless.
  pf::ads::MobileAds::Network().autoCloseAfterCountdown = false;
  canvas->AddComponent<HouseAdDemo>();
}

}  // namespace

void ConnectAds(bool headless) {
  pf::ads::MobileAds::Network().autoCloseAfterCountdown = headless;
  OnlineLinks::Get().beforeGameStart = [] {
    if (AdManager* ads = AdManager::Instance()) ads->CheckLoadInterstitial();
  };
  AdsLinks::Get().isInGameScreen = [] {
    return pf::GameObject::FindObjectOfType<PellmoraKit::GameScreen>() != nullptr;
  };
  EconomyLinks::Get().reportAttribution = [](const pf::StoreProduct& product, const pf::StoreTransaction& tx) {
    // Tenjin gets the product and the transaction, Facebook the product alone. Each is looked up
    // separately, so a missing one does not keep the other from its report.
    if (TenjinManager* tenjin = TenjinManager::Instance()) tenjin->OnProcessPurchase(product, tx);
    if (FacebookManager* network = FacebookManager::Instance()) network->OnProcessPurchase(product);
  };
}

void AddAdManagers() {
  // An existing AdManager stands for the whole set, so a second call duplicates none of them.
  if (AdManager::Instance()) return;
  pf::GameObject* managers = pf::GameObject::Create("AdManagers");
  // The adapter first, so the rules find it on their object.
  managers->AddComponent<GoogleAdMobManager>();
  managers->AddComponent<AdManager>();
  managers->AddComponent<TenjinManager>();
  managers->AddComponent<FlurryManager>();
  managers->AddComponent<OneSignalManager>();
}

void AddRewardedAdButton(pf::GameObject* canvas, BaseScreen* levelScreen, pf::Vec2 at, pf::Vec2 size) {
  auto config = PellmoraKit::GameConfiguration::Load();
  // Without a configuration the offer is worth 0 coins and the label ends in "+0".
  const int coins = config ? config->RewardedAdCoins : 0;
  // The holder keeps the visibility routine running while the button is hidden.
  pf::GameObject* holder = pf::CreateUIObject("RewardedAd", canvas);
  auto* offer = holder->AddComponent<RewardedAdButton>();
  offer->coins = coins;
  offer->levelScreen = pf::Ref<BaseScreen>(levelScreen);
  pf::Button* button = PopupLook::AddButton(holder, "RewardedAdButton",
                                            Translations::Translate("FreeCoinsWithAd") + " +" + std::to_string(coins),
                                            at, size, PopupLook::kAcceptArt);
  offer->buttonObj = pf::Ref<pf::GameObject>(button->gameObject());
  // The handler holds a Ref instead of the raw pointer, so a click after the component is gone
  // does nothing.
  button->onClick.Add([ref = pf::Ref<RewardedAdButton>(offer)] {
    if (auto* o = ref.Get()) o->ShowRewardedAd();
  });
}

void RegisterAdScenes(pf::Engine& engine) { engine.RegisterScene("HouseAdDemo", BuildHouseAdDemo); }

}  // namespace app
