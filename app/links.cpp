#include "app/links.h"
#include "progression/events/event_data_manager.h"
#include "progression/level_map/level_screen.h"
#include "progression/level_map/level_map_host.h"

#include "app/level_screens.h"
#include "app/player_screens.h"
#include "characters/character_links.h"
#include "characters/gacha/gacha_view.h"
#include "characters/profile/profile_registry.h"
#include "characters/profile/profile_views.h"
#include "characters/roster/character_art.h"
#include "characters/roster/character_registry.h"
#include "characters/roster/character_views.h"
#include "economy/balance_config.h"
#include "economy/daily/daily_links.h"
#include "economy/daily/daily_templates.h"
#include "economy/daily/daily_view.h"
#include "economy/economy_links.h"
#include "economy/item_manager.h"
#include "economy/shop/offer_popups.h"
#include "economy/shop/offers.h"
#include "economy/time_limited.h"
#include "economy/ads/ad_manager.h"
#include "economy/iap_manager.h"
#include "economy/shop/product_config.h"
#include "economy/shop/purchase_manager.h"
#include "economy/shop/shop_links.h"
#include "economy/shop/shop_popups.h"
#include "economy/shop/shop_ui.h"
#include "economy/ui/economy_ui.h"
#include "economy/ui/economy_ui_links.h"
#include "foundation/backend_client.h"
#include "foundation/game_context.h"
#include "foundation/localization.h"
#include "platform/core/engine.h"
#include "platform/store/store_overlay.h"
#include "foundation/foundation_links.h"
#include "foundation/host_bridge.h"
#include "foundation/network_manager.h"
#include "foundation/time_manager.h"
#include "platform/cloud/cloud.h"
#include "foundation/values.h"
#include "foundation/sound.h"
#include "game/board/board_links.h"
#include "game/board/game_configuration.h"
#include "game/popups/end_popups.h"
#include "game/popups/run_end_popups.h"
#include "game/screen/screen_services.h"
#include "game/screen/screen_links.h"
#include "online/remote_config.h"
#include "game/screen/screen_art.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/ui/graphic.h"
#include "progression/level_services.h"
#include "progression/story/story_manager.h"
#include "social/friends/friends_look.h"
#include "social/friends/player_profile_popup.h"
#include "social/share/invite_friend_popup.h"
#include "social/share/like_us_popup.h"
#include "social/share/social_share_panel.h"
#include "social/mailbox/obtain_mail_popup.h"
#include "ui/popups/selection_popup.h"
#include "ui/screens/base_screen.h"
#include "ui/screens/screen_services.h"
#include "ui/screens/screen_links.h"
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
  auto& services = GameLevelServices(context);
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
  ShopSettings::Current().rewardedAdCoins = config->RewardedAdCoins;
}

void ConnectNetworkGate() { ScreenLinks::Get().isInternetReachable = NetworkManager::IsInternetReachable; }

void ConnectScreens() {
  ScreenLinks& screens = ScreenLinks::Get();
  // The running scene's story player.
  screens.isInStory = [] {
    PellmoraKit::StoryManager* stories = PellmoraKit::StoryManager::Instance();
    return stories && stories->IsInStory();
  };
  screens.endStory = [] {
    if (PellmoraKit::StoryManager* stories = PellmoraKit::StoryManager::Instance()) stories->Back();
  };
  FoundationLinks& foundation = FoundationLinks::Get();
  foundation.nextStoryMessage = [] {
    if (PellmoraKit::StoryManager* stories = PellmoraKit::StoryManager::Instance()) stories->NextMessage();
  };
  // No host app embeds the game on this platform: the host bridge runs stand-alone.
  foundation.findHostActivity = []() -> std::shared_ptr<IHostActivity> { return nullptr; };
}

void ConnectGameClock() {
  FoundationLinks::Get().serverTimeRequest = [](TimeManager::ServerTimeAnswer answer) {
    BackendClient::Get().ServerTime([answer](std::optional<int64_t> unixMillis, const std::string& error) {
      if (!unixMillis) pf::Log::Warning("the back-end's time: " + error);
      answer(unixMillis);
    });
  };
}

void FinishInterruptedEconomyChange() { ItemManager::FinishInterruptedChange(); }

void ConnectShopPopups() {
  PopupLinks& popups = PopupLinks::Get();
  popups.itemLookup = [](int itemId) {
    NumberSelectionPopup::ItemTexts texts;
    if (ItemManager* items = ItemManager::Instance())
      if (const Item* item = items->GetItemById(itemId)) texts = {item->title, item->description};
    return texts;
  };
  popups.entitySprite = [](int entityType) -> pf::SpritePtr {
    ItemManager* items = ItemManager::Instance();
    return items ? items->GetEntitySprite(static_cast<EntityType>(entityType), -1, 1, "") : nullptr;
  };
}

}  // namespace app

namespace app {

namespace {

BaseScreen* CurrentScreen() { return BaseScreen::Current(); }

void OpenOnScreen(const std::string& popupName) {
  if (BaseScreen* screen = CurrentScreen())
    screen->OpenPopup(popupName);
  else
    pf::Log::Warning(popupName + ": no screen to open it on");
}

// Where a goal's continue-play button leads: the screens the level list reaches (until the level
// map holds them as tabs) and the popups of the current screen.
void OpenLevelScreenLink(LevelScreenLink link, const std::optional<LevelScreenLinkArgs>& args) {
  // On the level map the map follows the link itself (the two lists share their stored values).
  if (auto* map = PellmoraKit::LevelMapHost::Current())
    return map->OpenLink(link, args ? &*args : nullptr);
  switch (link) {
    case LevelScreenLink::BeginnerPackPopup:
      return OpenOnScreen("Popups/BeginnerPackPopup");
    case LevelScreenLink::PiggyBankPopup:
      return OpenOnScreen("Popups/PiggyBankPopup");
    case LevelScreenLink::DailyView:
      return OpenOnScreen(DailyView::kTemplateKey);
    case LevelScreenLink::Inventory:
      return OpenOnScreen("Popups/InventoryView");
    case LevelScreenLink::Shop:
      return ShopUi::ShowShopPanel(CurrentScreen(), EntityType::Gem);
    case LevelScreenLink::CharacterView:
      return GoToScene(kCharactersScene);
    case LevelScreenLink::Gacha:
      return GoToScene(kGachaScene);
    case LevelScreenLink::ProfileTab:
      return GoToScene(kProfileScene);
    case LevelScreenLink::ChallengeLevelPopup:  // no challenge map yet: the levels are played from the list
    case LevelScreenLink::Event:                // no live event runs yet
    case LevelScreenLink::LevelScreenTab:
      break;
  }
  // The level list: on it already, its popups close and the levels are in front.
  if (pf::SceneManager::GetActiveScene().name() != kLevelScene) return GoToScene(kLevelScene);
  if (BaseScreen* screen = CurrentScreen()) screen->CloseAllPopups();
}

}  // namespace

void ConnectEconomy() {
  EconomyUi::RegisterTemplates();
  DailyTemplates::RegisterTemplates();
  ObtainMailPopup::RegisterTemplate();

  EconomyLinks& economy = EconomyLinks::Get();
  economy.spriteResolver = EconomyUi::ArtSprite;
  // Skins are the roster's art, titles the profile's frames. No live event runs yet, so event
  // tokens have no icon.
  economy.externalSprite = [](EntityType type, int id, const std::string& name) -> pf::SpritePtr {
    if (type == EntityType::Skin) return CharacterArt::Skin(name);
    if (type == EntityType::Title) return ProfileLook::PersonalTitleSprite(id);
    return nullptr;
  };
  // Character goods (experience food) are used on the characters screen.
  // On the level map, to its roster tab; elsewhere to the roster's own scene.
  economy.itemJumpAction = [](int) {
    if (auto* map = PellmoraKit::LevelScreen::Find()) return map->ToCharacterTab();
    GoToScene(kCharactersScene);
  };
  economy.isOutOfBubblesOpen = [] {
    return pf::GameObject::FindObjectOfType<PellmoraKit::OutOfBubblesPopup>() != nullptr ||
           pf::GameObject::FindObjectOfType<PellmoraKit::ChallengeContinuePopup>() != nullptr;
  };
  // Event tokens go to the event whose window is open; none is refused.
  economy.liveEventName = [] {
    PellmoraKit::EventDataManager* events = PellmoraKit::EventDataManager::Instance();
    return events ? events->LiveEventName() : std::string();
  };
  economy.notEnoughAlert = EconomyUi::NotEnoughAlert;
  economy.timeLimitLookup = [config = PellmoraKit::GameConfiguration::Load()](
                                const std::string& key) -> std::optional<int> {
    if (!config) return std::nullopt;
    for (const auto& entry : config->timedEntries)
      if (entry.entryName == key) return config->GetTimeLimitInMinutes(key);
    return std::nullopt;
  };
  if (ItemManager* manager = ItemManager::Instance()) manager->DressIcons();

  // A skin is put on from the characters screen.
  // On the level map, its roster tab with the story that points at the skins; elsewhere the
  // roster's own scene.
  EconomyUiLinks::Get().skinJumpLink = [] {
    if (auto* map = PellmoraKit::LevelScreen::Find()) {
      const std::map<std::string, std::string> args{{"PlayStory", "IndicateCharacterSkinView"}};
      return map->OpenLink(LevelScreenLink::CharacterView, &args);
    }
    GoToScene(kCharactersScene);
  };

  DailyLinks& daily = DailyLinks::Get();
  // The quest on levelling a character counts as done while nobody can level up.
  daily.hasAllCharactersMaxLevel = [] { return CharacterRegistry::Instance().HasAllCharactersMaxLevel(); };
  daily.startIntroductionStory = [](const std::string& storyName) {
    PellmoraKit::GameScreenServices::Current().CheckStartIntroductionStory(storyName, {});
  };
  daily.initFrame = [](pf::UIImage& frame, int frameLevel) {
    frame.color = ProfileRegistry::GetTitleColor(frameLevel);
  };
  daily.titleEntries = [] { return ProfileRegistry::GetAchievementEntries(); };
  daily.resetEventQuestProgress = [] {
    if (PellmoraKit::EventDataManager* events = PellmoraKit::EventDataManager::Instance()) events->ResetQuestProgress();
  };
  daily.renderDailyViewButton = [](BaseScreen* parent) {
    if (auto* map = dynamic_cast<PellmoraKit::LevelScreen*>(parent)) return map->RenderDailyViewButton();
    if (auto* button = pf::GameObject::FindObjectOfType<DailyViewButtonRenderer>()) button->Init();
  };
  daily.openLevelScreenLink = OpenLevelScreenLink;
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
  ScreenLinks::Get().releasedCharacterPictures = [] {
    std::vector<pf::SpritePtr> pictures;
    for (const auto& data : CharacterRegistry::Instance().GetReleasedCharacterDatas())
      pictures.push_back(CharacterArt::Animal(data->characterSprite));
    return pictures;
  };
  // A text's "character/<name>" link.
  ScreenLinks::Get().isCharacterName = [](const std::string& name) {
    return CharacterRegistry::Instance().GetCharacterData(name) != nullptr;
  };
  ScreenLinks::Get().openCharacterInfo = [](BaseScreen& screen, const std::string& name) {
    CharacterDataPtr data = CharacterRegistry::Instance().GetCharacterData(name);
    screen.OpenPopup<CharacterInfoView>(CharacterInfoView::kKey, [data](CharacterInfoView* view) { view->Init(data); });
  };
  GachaLook::RegisterTemplates();
  ProfileLook::RegisterTemplates();
  PlayerProfilePopup::RegisterTemplate();  // shows the titles with the profile's slots
  FriendsLook::RegisterTemplates();
  EconomyLinks::Get().characterRarity = [](const std::string& name) {
    CharacterDataPtr data = CharacterRegistry::Instance().GetCharacterData(name);
    return data ? data->GetRarityString() : std::string();
  };
  CharacterLinks& links = CharacterLinks::Get();
  links.avatarPictures = ProfileRegistry::AnimalPictures;
  // A skill step the balances don't cover is offered for diamonds (the close button shown).
  links.openDiamondFill = [](BaseScreen* screen, const std::vector<EntityGap>& gaps, const std::string& text,
                             std::function<void()> fill) {
    if (!screen) return;
    screen->OpenPopup<PellmoraKit::AlertDiamondFillPopup>(
        "Popups/AlertDiamondFillPopup",
        [gaps, text, fill](PellmoraKit::AlertDiamondFillPopup* popup) { popup->Init(gaps, text, fill, false); });
  };
  // The gacha is a screen of its own until the level map holds it as a tab.
  links.toGachaTab = [](BaseScreen*) {
    if (auto* map = PellmoraKit::LevelScreen::Find()) return map->ToGachaTab();
    GoToScene(kGachaScene);
  };
  // The gacha gives the tutorial's animal and moves the story on while a story runs.
  links.isInStory = [] {
    PellmoraKit::StoryManager* stories = PellmoraKit::StoryManager::Instance();
    return stories && stories->IsInStory();
  };
  links.nextMessage = [] {
    if (PellmoraKit::StoryManager* stories = PellmoraKit::StoryManager::Instance()) stories->NextMessage();
  };
  // The reveal's panel is made on the first result and told each character drawn.
  CharacterLinks::Get().showSharePanel = [](pf::GameObject* holder, const std::string& characterName) {
    if (!holder) return;
    auto* panel = holder->GetComponentInChildren<SocialSharePanel>(true);
    if (!panel) panel = SocialSharePanel::Build(holder, {0, 0});
    panel->Init("ShowOff", "GachaShareText", {"Pellmora", "Gacha", characterName});
  };
  // No chat is built yet: a super-rare draw has no world chat to be announced in.
  links.sendChatMessage = [](const std::string& channel, const std::string& messageName,
                             const std::vector<std::pair<std::string, std::string>>&) {
    pf::Log::Debug("no chat runs: " + messageName + " is not sent to " + channel);
  };
}

void ConnectShare() {
  LikeUsPopup::RegisterTemplate();
  InviteFriendPopup::RegisterTemplate();
}

PellmoraKit::LevelServices& GameLevelServices(GameContext& context) {
  return context.Own<PellmoraKit::LevelServices>();
}

namespace {

// The store of a running game, with whether it asks the player through its overlay; it outlives
// every manager that listens to it.
struct GameStore {
  pf::SimulatedStore store;
  bool overlay = false;
};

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

void UseStoreOverlay(bool on) { GameContext::Current().Own<GameStore>().overlay = on; }

void AddStoreManagers(pf::GameObject* managers) {
  GameStore& game = GameContext::Current().Own<GameStore>();
  pf::SimulatedStore& store = game.store;
  if (game.overlay) pf::StoreOverlay::Attach(store, OverlayTexts);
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
  EconomyLinks& economy = EconomyLinks::Get();
  economy.showShopPanel = ShopUi::ShowShopPanel;
  economy.showAlert = ShopUi::ShowAlert;
  economy.showRewards = ShopUi::ShowRewards;
  economy.openLoadingPopup = ShopUi::OpenLoading;
  economy.closeLoadingPopup = ShopUi::CloseLoading;
  ShopLinks::Get().playRewardedVideo = [](std::function<void()> onRewarded) {
    AdManager* ads = AdManager::Instance();
    if (!ads || !ads->PlayRewardedVideo(std::move(onRewarded))) pf::Log::Warning("no rewarded advertisement is ready");
  };
}

}  // namespace app
