#include "app/links.h"

#include "characters/gacha/gacha_view.h"
#include "characters/profile/profile_registry.h"
#include "characters/profile/profile_views.h"
#include "characters/roster/character_art.h"
#include "characters/roster/character_registry.h"
#include "characters/roster/character_views.h"
#include "economy/balance_config.h"
#include "economy/daily/achievement_panel.h"
#include "economy/daily/achievement_view.h"
#include "economy/daily/daily_templates.h"
#include "economy/item_manager.h"
#include "economy/shop/offer_popups.h"
#include "economy/shop/offers.h"
#include "economy/time_limited.h"
#include "economy/ads/ad_manager.h"
#include "economy/iap_manager.h"
#include "economy/shop/product_config.h"
#include "economy/shop/purchase_manager.h"
#include "economy/shop/shop_popups.h"
#include "economy/shop/shop_ui.h"
#include "economy/ui/economy_ui.h"
#include "foundation/localization.h"
#include "platform/core/engine.h"
#include "platform/store/store_overlay.h"
#include "foundation/network_manager.h"
#include "foundation/time_manager.h"
#include "platform/cloud/cloud.h"
#include "foundation/values.h"
#include "foundation/sound.h"
#include "game/board/board_links.h"
#include "game/board/game_configuration.h"
#include "game/screen/screen_links.h"
#include "online/remote_config.h"
#include "progression/level_services.h"
#include "game/screen/screen_art.h"
#include "platform/core/log.h"
#include "platform/ui/graphic.h"
#include "social/obtain_mail_popup.h"
#include "ui/popups/selection_popup.h"
#include "ui/screens/screen_services.h"
#include "ui/screens/transition_manager.h"

namespace app {

void ConnectGameBoard(GameContext& context) {
  auto& board = context.Links<PellmoraKit::BoardLinks>();
  board.playSound = [](const std::string& name) { PellmoraKit::SoundPlayer::PlaySoundFx(name); };
  // The bubble art is drawn without animators: no trigger or state is taken, and the board goes
  // on without them.
  board.animate = [](pf::GameObject*, BoardAnimation::Kind, const std::string&) { return false; };
  board.remoteFlag = [](const std::string& key) { return RemoteConfig::GetBool(key, false); };
}

void ConnectGameScreen(GameContext& context) {
  auto& services = context.Own<PellmoraKit::LevelServices>();
  context.Links<PellmoraKit::GameScreenLinks>().services = [&services]() -> PellmoraKit::GameScreenServices* {
    return &services;
  };
}

void ConnectGameConfiguration() {
  auto config = PellmoraKit::GameConfiguration::Load();
  if (!config) {
    pf::Log::Warning("the balances keep their built-in starting values");
    return;
  }
  BalanceConfig& balances = BalanceConfig::Current();
  balances.InitialCoins = config->InitialCoins;
  balances.MaxLives = config->MaxLives;
  balances.TimeToNextLife = config->TimeToNextLife;
  balances.LivesRefillCost = config->LivesRefillCost;
  PellmoraKit::BuyCoinsPopup::configuredCoins = config->RewardedAdCoins;
}

void ConnectNetworkGate() { ScreenServices::IsInternetReachable = NetworkManager::IsInternetReachable; }

void ConnectGameClock() {
  TimeManager::serverTimeRequest = [](TimeManager::ServerTimeAnswer answer) {
    pf::cloud::Cloud::Default().ServerTime([answer](std::optional<int64_t> unixMillis, const std::string& error) {
      if (!unixMillis) pf::Log::Warning("the back-end's time: " + error);
      answer(unixMillis);
    });
  };
}

void FinishInterruptedEconomyChange() { ItemManager::FinishInterruptedChange(); }

void ConnectShopPopups() {
  NumberSelectionPopup::ItemLookup = [](int itemId) {
    NumberSelectionPopup::ItemTexts texts;
    if (ItemManager* items = ItemManager::Instance())
      if (const Item* item = items->GetItemById(itemId)) texts = {item->title, item->description};
    return texts;
  };
}

}  // namespace app

namespace app {

void ConnectEconomy() {
  EconomyUi::RegisterTemplates();
  DailyTemplates::RegisterTemplates();
  // The quest on levelling a character counts as done while nobody can level up.
  AchievementView::AchievementEntry::HasAllCharactersMaxLevel = [] {
    return CharacterRegistry::Instance().HasAllCharactersMaxLevel();
  };
  ObtainMailPopup::RegisterTemplate();
  EconomyUi::Connect();
  TimeLimitButton::timeLimitLookup = [](const std::string& key) -> std::optional<int> {
    static const auto config = PellmoraKit::GameConfiguration::Load();
    if (!config) return std::nullopt;
    for (const auto& entry : config->timedEntries)
      if (entry.entryName == key) return config->GetTimeLimitInMinutes(key);
    return std::nullopt;
  };
}

}  // namespace app

namespace app {

void ConnectOffers() {
  OfferPopups::RegisterTemplates();
  OfferSettings& settings = Offers::Instance().settings;
  if (auto config = PellmoraKit::GameConfiguration::Load()) {
    settings.piggyBankLevelNum = config->piggyBankLevelNum;
    settings.piggyBankRemainHourNum = config->piggyBankRemainHourNum;
    settings.areaPackMinutes = config->GetTimeLimitInMinutes(Offers::kAreaPack);
  }
  Offers::Instance().LoadSettings();
}

void ConnectCharacters() {
  RosterUi::RegisterTemplates();
  const auto economySprite = ItemManager::externalSprite;
  ItemManager::externalSprite = [economySprite](EntityType type, int id, const std::string& name) -> pf::SpritePtr {
    if (type == EntityType::Skin) return CharacterArt::Skin(name);
    return economySprite ? economySprite(type, id, name) : nullptr;
  };
  SceneTransitionController::ReleasedCharacterPictures = [] {
    std::vector<pf::SpritePtr> pictures;
    for (const auto& data : CharacterRegistry::Instance().GetReleasedCharacterDatas())
      pictures.push_back(CharacterArt::Animal(data->characterSprite));
    return pictures;
  };
  GachaLook::RegisterTemplates();
  ProfileLook::RegisterTemplates();
  ProfileRegistry::Reset();
  AchievementPanel::titleEntries = [] { return ProfileRegistry::GetAchievementEntries(); };
  PellmoraAchievementRenderer::initFrame = [](pf::UIImage& frame, int frameLevel) {
    frame.color = ProfileRegistry::GetTitleColor(frameLevel);
  };
  // Title rewards show the avatar frame of their personal title.
  auto others = ItemManager::externalSprite;
  ItemManager::externalSprite = [others](EntityType type, int id, const std::string& name) -> pf::SpritePtr {
    if (type == EntityType::Title) return ProfileLook::PersonalTitleSprite(id);
    return others ? others(type, id, name) : nullptr;
  };
}

namespace {

bool storeOverlay = false;

// Initialises the store once the economy can grant what it delivers.
class StoreStartup : public pf::Component {
 public:
  pf::SimulatedStore* store = nullptr;
  void Update() override {
    if (!store || store->IsInitialized() || !ItemManager::Instance()) return;
    store->Initialize(ProductConfig::LoadCatalogue());
    SetEnabled(false);
  }
};

}  // namespace

pf::StoreOverlayTexts OverlayTexts() {
  auto tr = [](const char* token, const std::string& fallback) { return Translations::Translate(token, fallback); };
  pf::StoreOverlayTexts texts;
  texts.title = tr("StoreConfirmTitle", texts.title);
  texts.buy = tr("StoreConfirmBuy", texts.buy);
  texts.cancel = tr("StoreConfirmCancel", texts.cancel);
  texts.note = tr("StoreConfirmNote", texts.note);
  texts.language = Translations::CurrentLanguage();
  return texts;
}

void UseStoreOverlay(bool on) { storeOverlay = on; }

void AddStoreManagers(pf::GameObject* managers) {
  // Outlives every manager that listens to it. With none listening (an engine made after the
  // last one ended, as tests do), a fresh store over the data folder of now.
  static pf::SimulatedStore store;
  if (!store.onPurchaseCompleted) store = pf::SimulatedStore();
  if (storeOverlay) pf::StoreOverlay::Attach(store, OverlayTexts);
  auto* iap = managers->AddComponent<IapManager>();
  iap->GameConfig = ProductConfig::LoadLists();
  Offers::Instance().Connect(*iap);
  iap->Connect(store);
  managers->AddComponent<PellmoraKit::PurchaseManager>();
  managers->AddComponent<StoreStartup>()->store = &store;
  // The manager lives across scene loads; as when a scene brings its own, each scene that is
  // loaded checks the subscriptions again (the first one may have no economy for the store yet).
  if (pf::Engine* engine = pf::Engine::Current())
    engine->sceneLoaded().Add([ref = pf::Ref<IapManager>(iap)](const std::string&) {
      if (IapManager* manager = ref.Get()) manager->CheckSubscriptions();
    });
}

void ConnectShop() {
  ShopUi::RegisterTemplates();
  ShopUi::Connect();
  PellmoraKit::BuyCoinsPopup::playRewardedVideo = [](std::function<void()> onRewarded) {
    AdManager* ads = AdManager::Instance();
    if (!ads || !ads->PlayRewardedVideo(std::move(onRewarded))) pf::Log::Warning("no rewarded advertisement is ready");
  };
}

}  // namespace app
