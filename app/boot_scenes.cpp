/*
 * Builds the boot scene and the title's start gate, and supplies the pieces that belong to a
 * start: launch options, the hub play-time widget and the compensation after an update. The boot
 * component starts the account and names the title as the next scene; a run that opens directly on
 * the title creates that component there instead. Screens are assembled while inactive and
 * switched on last, because their components read their fields on waking. The compensation asks
 * the version checker what is owed, commits it through the item manager and then shows what was
 * granted.
 */
#include "app/boot_scenes.h"

#include <cstdlib>
#include <iostream>

#include "app/level_screens.h"
#include "app/scenes.h"
#include "app/sound_setup.h"
#include "economy/ads/ad_manager.h"
#include "economy/item_manager.h"
#include "economy/ui/reward_views.h"
#include "foundation/localization_labels.h"
#include "foundation/values.h"
#include "game/board/level_system.h"
#include "game/screen/game_screen.h"
#include "game/shooting/player_bubbles.h"
#include "start/account/account_links.h"
#include "start/account/account_saves.h"
#include "start/account/nexarb_reward_renderer.h"
#include "start/account/orvik_stat_initializer.h"
#include "start/account/version_checker.h"
#include "foundation/backend_client.h"
#include "foundation/remote_asset_system.h"
#include "online/firebase_manager.h"
#include "online/remote_assets_mirror.h"
#include "online/resource_manager.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "progression/announcement_popup.h"
#include "progression/home_screen.h"
#include "progression/promote_character_popup.h"
#include "progression/settings_popup.h"
#include "ui/popups/popup_look.h"
#include "ui/popups/standard_popups.h"
#include "ui/screens/base_screen.h"
#include "ui/screens/transition_manager.h"
#include "ui/widgets/progress_bar.h"

namespace app {
namespace {

// "1.2.10" from 1002010: three digits each for the minor version and the patch.
std::string VersionText(int bundleVersion) {
  // For 1002010 the middle part is 1002010 / 1000 = 1002, then 1002 % 1000 = 2, and the last is
  // 1002010 % 1000 = 10. Parts are printed without leading zeros. A minor version or patch of 1000
  // would carry into the part before it.
  return std::to_string(bundleVersion / 1000000) + "." + std::to_string(bundleVersion / 1000 % 1000) + "." +
         std::to_string(bundleVersion % 1000);
}

void MakeFirebaseManager() {
  // Both the boot scene and the title call this. An existing manager is left as it is, so the sink
  // is not added to it a second time.
  if (FirebaseManager::Instance()) return;
  auto* manager = pf::GameObject::Create("FirebaseManager")->AddComponent<FirebaseManager>();
  manager->AddSink(std::make_shared<BackendAnalyticsSink>());
}

// The first scene: the boot component starts the account and loads the title.
void BuildBoot(pf::Scene&) {
  MakeFirebaseManager();
  // The back-end's announcements and other remote assets, read from the next start on.
  RemoteAssetsMirror::Sync(BackendClient::Get());
  auto* boot = pf::GameObject::Create("OrvikStatInitializer")->AddComponent<OrvikStatInitializer>();
  boot->bundleVersion = kBundleVersion;
  boot->autoLoadScene = true;
  boot->loadSceneName = kHomeScene;
}

// The label follows the language the settings choose.
void FollowLanguage(pf::Text* label, const std::string& token) {
  // A button built without a label is accepted and simply gets no translation component.
  if (!label) return;
  auto* translated = label->gameObject()->AddComponent<TranslatedText>();
  translated->token = token;
  translated->text = pf::Ref<pf::Text>(label);
}

// The component itself is the mark that the account was started; no separate flag is kept. The
// answer is therefore about objects that exist at the time of the call.
bool BootRan() { return pf::GameObject::FindObjectOfType<OrvikStatInitializer>(true) != nullptr; }

}  // namespace

void AddStartGate() {
  StandardPopups::RegisterTemplates();
  if (!ResourceManager::Instance()) pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>();
  // Started on the title itself (--scene HomeScreen): the account is started here.
  if (!BootRan()) {
    MakeFirebaseManager();
    auto* boot = pf::GameObject::Create("OrvikStatInitializer")->AddComponent<OrvikStatInitializer>();
    // The scene-loading fields set in the boot scene are left alone here, because the title is
    // already the scene being built.
    boot->bundleVersion = kBundleVersion;
  }

  // Inactive while it is built: the screen reads its fields when it wakes.
  pf::GameObject* canvasObject = pf::CreateUIObject("Canvas");
  canvasObject->SetActive(false);
  auto* canvas = canvasObject->AddComponent<pf::Canvas>();
  canvas->referenceResolution = {1080, 1920};
  canvasObject->AddComponent<ScreenTransition>(kLevelScene);
  auto* screen = canvasObject->AddComponent<HomeScreen>();
  screen->Canvas = canvas;
  screen->applicationVersion = VersionText(kBundleVersion);
  screen->bgMusicTemplate = [] { AddBackgroundMusic(); };
  screen->versionText = PopupLook::AddText(canvasObject, "VersionText", "", {-290, -915}, {460, 56}, 34,
                                           {1, 1, 1, 0.85f}, pf::TextAnchor::MiddleLeft);

  // The start button and the preparing text share this position. The button starts hidden, so the
  // text can stand in its place until the button is shown.
  const pf::Vec2 buttonAt{0, -595};
  pf::Text* playLabel = nullptr;
  pf::Button* start = PopupLook::AddButton(canvasObject, "StartButton", PopupLook::Tr("Play"), buttonAt, {432, 134},
                                           PopupLook::kAcceptArt, pf::Color::White(), &playLabel);
  FollowLanguage(playLabel, "Play");
  PopupLook::OnClick(start, screen, [](HomeScreen& home) { home.PlayButtonOnClick(); });
  // Hidden until the version checker, which receives this object below, has it shown.
  start->gameObject()->SetActive(false);

  pf::Text* settingsLabel = nullptr;
  pf::Button* settings = PopupLook::AddButton(canvasObject, "SettingsButton", PopupLook::Tr("Settings"), {370, -905},
                                              {280, 96}, PopupLook::kNeutralArt, pf::Color::White(), &settingsLabel);
  FollowLanguage(settingsLabel, "Settings");
  PopupLook::OnClick(settings, screen, [](HomeScreen& home) { home.OnSettingsButtonPressed(); });

  pf::Text* preparing = PopupLook::AddText(canvasObject, "PreparingText", "", buttonAt, {900, 110}, 54,
                                           pf::Color::White(), pf::TextAnchor::MiddleCenter, true);
  pf::GameObject* bar = PopupLook::Place(canvasObject, "DownloadBar", {0, -655}, {560, 22});
  PopupLook::AddSlicedArt(bar, PopupLook::kPanelArt, {0.2f, 0.2f, 0.3f, 0.8f});
  pf::GameObject* filler = PopupLook::Place(bar, "Filler", {0, 0}, {560, 22});
  filler->AddComponent<pf::UIImage>()->color = {0.45f, 0.85f, 0.4f, 1};
  bar->SetActive(false);

  // The checker sits on an object of its own, outside the inactive canvas, and receives handles to
  // the widgets it controls. They must be built before this point.
  auto* gate = pf::GameObject::Create("VersionChecker")->AddComponent<VersionChecker>();
  gate->startButtonObj = pf::Ref<pf::GameObject>(start->gameObject());
  gate->preparingText = pf::Ref<pf::Text>(preparing);
  gate->progressBarObj = pf::Ref<pf::GameObject>(bar);
  gate->fillerT = pf::Ref<pf::GameObject>(filler);
  // Activation comes last: waking the canvas earlier would let the screen read fields that are
  // still unset.
  canvasObject->SetActive(true);
}

void AddHubPlayTime(pf::Scene& scene) {
  PellmoraKit::GameScreen* screen = nullptr;
  // Only components directly on root objects are found, and if several roots carry a game screen
  // the last one is used.
  for (pf::GameObject* root : scene.GetRootGameObjects())
    if (auto* s = root->GetComponent<PellmoraKit::GameScreen>()) screen = s;
  auto* launcher = pf::GameObject::FindObjectOfType<PellmoraKit::PlayerBubbles>();
  // The widget needs a screen to sit on and a launcher to count shots from. With either missing,
  // nothing is built.
  if (!screen || !launcher) return;
  // A screen without a canvas still works as the parent.
  pf::GameObject* parent = screen->Canvas ? screen->Canvas->gameObject() : screen->gameObject();

  pf::GameObject* back = PopupLook::Place(parent, "HubPlayTime", {0, 760}, {520, 30});
  back->AddComponent<pf::UIImage>()->color = {0, 0, 0, 0.35f};
  pf::GameObject* fillObject = PopupLook::Place(back, "Fill", {0, 0}, {520, 30});
  auto* fill = fillObject->AddComponent<pf::UIImage>();
  fill->type = pf::ImageType::Filled;
  fill->fillMethod = pf::FillMethod::Horizontal;
  // The bar starts empty. The same image is given to the progress bar as both mask and fill, so
  // there is just one graphic to drive.
  fill->fillAmount = 0;
  auto* bar = back->AddComponent<Orvik::UI::ProgressBar>();
  bar->mask = fill;
  bar->fill = fill;
  pf::Text* gems = PopupLook::AddText(back, "GemAmount", "", {300, 0}, {120, 40}, 34, pf::Color::White(),
                                      pf::TextAnchor::MiddleLeft, true);

  // Inactive while it is set up, so it reads the hub setting once its references are in place.
  back->SetActive(false);
  auto* widget = back->AddComponent<NexarbRewardRenderer>();
  widget->rewardProgressBar = pf::Ref<Orvik::UI::ProgressBar>(bar);
  widget->gemAmountText = pf::Ref<pf::Text>(gems);
  // The item manager is looked up when a period completes, not when the widget is built, so the
  // handler holds no pointer to it.
  widget->onRewardSessionCompletedEvent.Add([](int amount) {
    if (ItemManager* items = ItemManager::Instance()) items->AddDiamonds(amount);
  });
  // The launcher's event may fire after the widget is destroyed; the Ref then yields null and the
  // shot is ignored.
  launcher->Shot.Add([ref = pf::Ref<NexarbRewardRenderer>(widget)] {
    if (NexarbRewardRenderer* w = ref.Get()) w->OnActiveActionTriggered();
  });
  back->SetActive(true);
}

void CheckOldToNewCompensation(BaseScreen& screen, std::function<void()> then) {
  VersionChecker* gate = VersionChecker::Instance();
  auto rewards = gate ? gate->BalanceOldToNewVersion() : std::nullopt;
  // No version checker, no answer and an empty list all mean that nothing is owed, and the caller
  // continues at once. Each way out of this function either runs `then` or hands it to the popup,
  // so the announcement steps are not left hanging.
  if (!rewards || rewards->empty()) return then();
  std::vector<IapPack::IapReward> shown;
  // The rewards and the mark that this version's compensation is done, in one change: a kill
  // leaves both or neither, so it is paid exactly once.
  EconomyChange compensation;
  for (const RewardPtr& reward : *rewards) {
    // A null reward, or one that cannot be added to the change, is left out of the popup's list
    // too. The player is shown only what is part of the commit.
    if (!reward || !reward->AddTo(compensation, 1)) continue;
    // Items keep their id, while hearts and coins carry -1 in its place. A heart reward of 3
    // becomes {Heart, -1, 3}. Whatever is neither an item nor a heart is listed as coins, so a new
    // reward type needs its own branch here.
    if (auto* item = dynamic_cast<const ItemReward*>(reward.get())) {
      shown.emplace_back(EntityType::Item, item->itemId, item->amount);
    } else if (dynamic_cast<const HeartReward*>(reward.get())) {
      shown.emplace_back(EntityType::Heart, -1, reward->amount);
    } else {
      shown.emplace_back(EntityType::Coin, -1, reward->amount);
    }
  }
  compensation.prefSets.emplace_back(StartSaves::PreviousBundleVersion().key(), gate->newestVersion);
  ItemManager* items = ItemManager::Instance();
  // A missing item manager is treated like a failed commit. Since the version mark travels inside
  // the same change, it is not written either, and the rewards stay owed.
  if (!items || !items->Commit(compensation)) {
    pf::Log::Error("the compensation after the update is not granted; it is offered again at the next start");
    return then();
  }
  // Told only after the commit succeeded; earlier, the checker would count a grant that could
  // still fail.
  gate->CompensationGranted();
  // The list is captured by value so that the popup's setup does not depend on this function's
  // locals. `then` goes to the popup instead of being called here.
  screen.OpenPopup<IRewardListPopup>(
      "Popups/ObtainMailPopup",
      [shown](IRewardListPopup* popup) { popup->Init(PopupLook::Tr("OldToNewCompensationDescription"), shown); },
      then);
}

void ConnectStartGate() {
  AccountLinks& links = AccountLinks::Get();
  links.levelRewards = [](int levelIdx) {
    // The shipped level catalogue, read once.
    static const auto levels = PellmoraKit::LevelSystem::Load();
    // The static keeps the result of the first load for the whole run, including a failed one,
    // after which each level yields an empty list.
    return levels ? levels->GetLevelRewards(levelIdx) : std::vector<RewardPtr>{};
  };
  links.buildScenes = [] { return std::vector<std::string>{kBootScene, kHomeScene, kLevelScene, kGameScene}; };
}

// Only an "intent" value that cannot be parsed gives false. A name that matches none of the three
// changes nothing and gives true, so recognising names is up to the caller.
bool ApplyLaunchOption(LaunchIntent& intent, const std::string& name, const std::string& value) {
  if (name == "intent") {
    if (!intent.AddExtra(value)) {
      std::cerr << "pellmora: --intent needs key=value, not '" << value << "'\n";
      return false;
    }
  } else if (name == "caller") {
    intent.caller = value;
  } else if (name == "hub-reply") {
    intent.replyPath = value;
  }
  return true;
}

void RegisterBootScenes(pf::Engine& engine) {
  // The copy of the back-end's remote asset store, when a start has made one; the shipped store
  // otherwise (and whenever PELLMORA_REMOTE_STORE names one).
  const char* forced = std::getenv("PELLMORA_REMOTE_STORE");
  // The environment variable wins over the synced copy, but set to an empty value it counts as
  // unset. The null test comes first because getenv returns null for a missing variable. When the
  // copy is not used, no settings are applied here and the existing ones stand.
  if (const std::string copy = RemoteAssetsMirror::StoreAtStart(); !copy.empty() && !(forced && *forced)) {
    Orvik::RemoteAssetSettings settings;
    settings.storeRoot = copy;
    Orvik::RemoteAssets::Configure(settings);
  }
  SettingsPopup::RegisterTemplate();
  AnnouncementPopup::RegisterTemplate();
  PromoteCharacterPopup::RegisterTemplate();
  engine.RegisterScene(kBootScene, BuildBoot);
}

}  // namespace app
