/*
 * Builds four demo scenes from one screen class, told apart by sceneName. Register gives each
 * scene the same set-up: a fresh preference store, managers, templates, links, a made-up player's
 * progress and a map picture. The screen's coroutine then waits for the popup registry and opens
 * the part that its scene is about. The progress is written before the map is built, so the parts
 * find it in place. The screen is also the host handed to the map parts, and its answers move no
 * map.
 */
#include "app/level_map_demo.h"

#include "app/economy_demo.h"
#include "app/level_map_parts.h"
#include "app/scenes.h"
#include "economy/item_manager.h"
#include "economy/ui/economy_ui.h"
#include "foundation/level_saves.h"
#include "foundation/player_saves.h"
#include "game/board/board_links.h"
#include "game/board/game_configuration.h"
#include "game/board/level_system.h"
#include "online/resource_manager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"
#include "progression/challenge/challenge_level_popup.h"
#include "progression/challenge/challenge_level_system.h"
#include "progression/level_map/level_map_look.h"
#include "progression/level_map/level_map_parts.h"
#include "progression/level_map/map_lock.h"
#include "progression/level_map/map_selection_popup.h"
#include "progression/level_map/roulette.h"
#include "progression/level_map/roulette_popup.h"
#include "social/mailbox/obtain_mail_popup.h"
#include "ui/popups/standard_popups.h"

namespace {

// One map picture of the first world with its roulette button and its lock.
void BuildMap(LevelMapDemoScreen* screen, pf::GameObject* canvas) {
  pf::GameObject* holder = pf::CreateUIObject("LevelMaps", canvas);
  holder->GetComponent<pf::RectTransform>()->Stretch();
  pf::GameObject* map = pf::CreateUIObject("LevelMap", holder);
  auto* rect = map->GetComponent<pf::RectTransform>();
  // Anchored to the holder's centre, so with a centred pivot the picture spans from 440 above it
  // to 960 below (-260 plus and minus 700).
  rect->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  rect->SetSizeDelta({1080, 1400});
  rect->SetAnchoredPosition({0, -260});
  auto* picture = map->AddComponent<pf::UIImage>();
  picture->SetSprite(LevelMapLook::AreaSprite("MapAreas/Meadow"));
  PellmoraKit::BuildRouletteButton(&map->transform());
  // The world's last map stands first and carries no lock.
  pf::CreateUIObject("LevelMap", holder)->SetSiblingIndex(0);
  // Comes last because it works on the holder's children: by now the bare map stands at index 0
  // and the picture with the roulette button at index 1.
  PellmoraKit::MakeMapParts(&holder->transform(), 0, PellmoraKit::GameConfiguration::Load(), screen, {});
}

}  // namespace

void LevelMapDemoScreen::Start() {
  BaseScreen::Start();
  StartCoroutine(Script());
}

// Each branch opens one popup. The roulette scene has no test of its own: it is the last branch,
// so any name not matched above lands there too, and nothing happens if no roulette button is
// found.
pf::Routine LevelMapDemoScreen::Script() {
  co_await pf::WaitUntil{[] { return ResourceManager::IsPopupRegistryReady(); }};
  if (sceneName == kUnlockScene) {
    // The lock is one that MakeMapParts made in BuildMap; pressing it from code takes the same
    // path as a player's tap.
    if (auto* lock = pf::GameObject::FindObjectOfType<PellmoraKit::MapLock>()) lock->LockButtonOnClick();
  } else if (sceneName == kSelectionScene) {
    OpenPopup<PellmoraKit::MapSelectionPopup>("Popups/MapSelectionPopup", [](PellmoraKit::MapSelectionPopup* popup) {
      // A catalogue shorter than two worlds is padded, so that every area shows a row.
      auto config = PellmoraKit::GameConfiguration::Load();
      auto levels = PellmoraKit::LevelSystem::Load();
      if (config && levels) {
        // With 5 maps per world and 20 levels per map, for example, this is 2 * 5 * 20 = 200
        // entries.
        const size_t twoWorlds = static_cast<size_t>(2 * config->MapNumPerWorld * config->LevelNumPerMap);
        // The size test matters because resize would also cut a longer catalogue down to two
        // worlds.
        if (levels->levelAnnotations.size() < twoWorlds) levels->levelAnnotations.resize(twoWorlds);
      }
      // Both fields are filled before Init runs.
      popup->gameConfig = config;
      popup->levelSystem = levels;
      popup->Init();
    });
  } else if (sceneName == kChallengeScene) {
    OpenPopup<PellmoraKit::ChallengeLevelPopup>(PellmoraKit::ChallengeLevelPopup::kKey,
                                                [](PellmoraKit::ChallengeLevelPopup* popup) { popup->Init(); });
  } else if (auto* button = pf::GameObject::FindObjectOfType<PellmoraKit::RouletteButtonRenderer>()) {
    button->RouletteButtonOnClick();
    // The press gives back no popup, so the screen waits half a second and then asks for the
    // current one. The cast yields null when that is missing or of another type, and then nothing
    // spins.
    co_await pf::WaitForSeconds{0.5f};
    if (auto* popup = dynamic_cast<PellmoraKit::RoulettePopup*>(GetCurrentPopup()))
      if (Orvik::PellmoraRoulette* wheel = popup->pellmoraRoulette.Get()) wheel->Spin();
  }
}

void LevelMapDemoScreen::JumpToLevel(int levelIdx) { pf::Log::Info("map demo: jump to level " + std::to_string(levelIdx)); }
void LevelMapDemoScreen::GoToNextLevel() { pf::Log::Info("map demo: the avatar walks on"); }
void LevelMapDemoScreen::ShowAreaPackPopup() { pf::Log::Info("map demo: the area pack offer"); }
// Links are dropped without even a log line.
void LevelMapDemoScreen::OpenLink(PellmoraKit::LevelScreenLink, const std::map<std::string, std::string>*) {}

void LevelMapDemoScreen::Register(pf::Engine& engine) {
  for (const char* name : {kUnlockScene, kSelectionScene, kRouletteScene, kChallengeScene}) {
    // The name is captured by value: the loop variable is gone when the scene is built, while the
    // literal it points to lasts for the whole program.
    engine.RegisterScene(name, [name](pf::Scene&) {
      // Replaced first, so that the progress written below goes to this store.
      pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
      app::AddManagers();
      StandardPopups::RegisterTemplates();
      EconomyUi::RegisterTemplates();
      ObtainMailPopup::RegisterTemplate();
      app::ConnectLevelMapParts();
      // Assigned after ConnectLevelMapParts, so this answer is the one that stands. Just the star
      // conditions of the regions are switched on; every other flag reads false.
      PellmoraKit::BoardLinks::Get().remoteFlag = [](const std::string& key) {
        return key == "regions_with_star_conditions";
      };
      // A player who passed the first map and a few levels of the second, some in difficult mode.
      for (int n = 1; n <= 20; ++n) LevelSaves::Stars(n).Set(n % 3 == 0 ? 3 : 2);
      // All three levels already hold ordinary stars from the loop above: 2 for level 4, 3 for
      // levels 9 and 15.
      for (int n : {4, 9, 15}) LevelSaves::DifficultStars(n).Set(1);
      ProgressSaves::NextLevel().Set(24);
      ProgressSaves::LastSelectedLevel().Set(23);
      // A best challenge run of 12 levels, its first milestone claimed.
      ProgressSaves::ChallengeLevelHighScore().Set(12);
      // The second argument cycles through 2, 3, 1, so the 12 wins show every value from 1 to 3.
      // The loop's end matches the high score set above.
      for (int n = 1; n <= 12; ++n) PellmoraKit::ChallengeSaves::RecordWin(n, n % 3 + 1);
      PellmoraKit::ChallengeSaves::RewardClaimed(0).Set(1);
      PellmoraKit::ChallengeLevelPopup::RegisterTemplate();
      const std::string folder = app::FreshDemoFolder("pellmora-map-demo");
      pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>();
      auto* items = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
      items->dataFolder = folder;
      items->DressIcons();
      pf::GameObject* canvas = app::BuildDemoCanvas();
      auto* screen = canvas->AddComponent<LevelMapDemoScreen>();
      screen->Canvas = canvas->GetComponent<pf::Canvas>();
      // Script picks its branch by this name, so it has to be set before the coroutine gets past
      // its wait.
      screen->sceneName = name;
      BuildMap(screen, canvas);
    });
  }
}
