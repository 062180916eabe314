#pragma once
// The real level map screen on a small world (3 levels a map, 2 maps a world, 7 levels), over the
// economy, the popup registry and the game's start popups. Popups of later parts are stand-ins
// registered by key.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "economy/balances.h"
#include "economy/item_manager.h"
#include "economy/ui/economy_ui.h"
#include "foundation/localization.h"
#include "game/board/board_links.h"
#include "game/board/game_configuration.h"
#include "game/board/level_system.h"
#include "game/popups/game_popups.h"
#include "game/popups/level_start_popups.h"
#include "online/firebase_manager.h"
#include "online/resource_manager.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "progression/level_map/level_avatar.h"
#include "progression/level_map/level_button.h"
#include "progression/level_map/level_map_parts.h"
#include "progression/level_map/level_screen.h"
#include "progression/level_services.h"
#include "progression/story/story_layer.h"
#include "progression/story/story_manager.h"
#include "ui/popups/standard_popups.h"
#include "ui/screens/base_screen.h"
#include "ui/screens/screen_links.h"

namespace level_map_test {

using PellmoraKit::LevelButton;
using PellmoraKit::LevelScreen;

// A popup of a later part: only its key is known.
class StandInPopup : public Popup {
 public:
  std::string key;
};

inline void RegisterStandIn(const std::string& key) {
  pf::Resources::RegisterTemplate(key, [key](pf::GameObject* parent) {
    pf::GameObject* o = pf::CreateUIObject(key.substr(key.rfind('/') + 1), parent);
    o->AddComponent<StandInPopup>()->key = key;
    return o;
  });
}

class LevelScreenTest : public ::testing::Test {
 protected:
  static constexpr int kPerMap = 3, kMaps = 2, kLevels = 7;

  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    FreshSave();
    Translations::SetCurrentLanguage("English");
    StandardPopups::RegisterTemplates();
    EconomyUi::RegisterTemplates();
    PellmoraKit::LevelMapPopups::RegisterTemplates();
    config->LevelNumPerMap = kPerMap;
    config->MapNumPerWorld = kMaps;
    config->MapUnlockStarNum = 6;
    config->MapUnlockCoinNum = 100;
    auto all = PellmoraKit::LevelSystem::Load();
    ASSERT_TRUE(all);
    levels = std::make_shared<PellmoraKit::LevelSystem>(*all);
    ASSERT_GE(levels->LevelCount(), kLevels);
    levels->levelAnnotations.resize(kLevels);
    PellmoraKit::GamePopups::RegisterTemplates(levels);
    PellmoraKit::BoardLinks::Get().remoteFlag = [this](const std::string& key) {
      return key == "regions_with_star_conditions" && regionsOn;
    };
    ScreenLinks::Get().isInternetReachable = [this] { return online; };
    PellmoraKit::GameScreenServices::Install(&services);
  }
  // A new player's save whose daily roulette is spun already and who has seen the shipped welcome
  // announcement (so the first chain opens nothing of its own).
  static void FreshSave() {
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    pf::PlayerPrefs::SetInt("IsDailyRouletteClaimed", 1);
    pf::PlayerPrefs::SetInt("WelcomeNoticeHasShown", 1);
    ProgressSaves::NextLevel().Set(1);
  }
  void TearDown() override {
    PellmoraKit::GameScreenServices::Install(nullptr);
    for (const std::string& key : standIns) pf::Resources::UnregisterTemplate(key);
  }

  // Registers stand-ins for the keys (taken away again after the test).
  void StandIns(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
      RegisterStandIn(key);
      standIns.push_back(key);
    }
  }

  // The map over the saved progress as it is now; before its first frame unless asked.
  LevelScreen* Open(bool start = true) {
    pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
    pf::GameObject::Create("FirebaseManager")->AddComponent<FirebaseManager>();
    auto* resources = pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>();
    resources->InitPopupPrefabDict();
    // No remote announcement is served: the step goes on at once.
    resources->isRemotePopupsLoaded = true;
    pf::GameObject* canvasObject = pf::CreateUIObject("Canvas");
    canvasObject->AddComponent<pf::Canvas>()->referenceResolution = {1080, 1920};
    screen = LevelScreen::Build(canvasObject, config, levels);
    if (start) runner.Step(2);
    return screen;
  }

  // The scene's story player (made on first use) holding a story of tap lines.
  PellmoraKit::StoryManager& AddTapStory(const std::string& name, const std::vector<std::string>& lines) {
    if (!stories) stories = PellmoraKit::StoryLayer::Build();
    PellmoraKit::Story story{name, {}};
    for (const std::string& line : lines) story.messages.push_back({.messageName = line});
    stories->AddStory(story);
    return *stories;
  }

  LevelButton* Button(int level) const { return screen->GetLevelButtonByLevelIndex(level); }
  Popup* Front() const { return screen->GetCurrentPopup(); }
  // The key (or template name) of the popup in front; "" without one.
  std::string FrontName() const {
    Popup* p = Front();
    if (!p) return "";
    if (auto* standIn = dynamic_cast<StandInPopup*>(p)) return standIn->key;
    return p->gameObject() ? p->gameObject()->Name() : "";
  }
  void CloseFront() {
    if (Popup* p = Front()) p->Close();
    runner.Step(2);
  }
  static bool Logged(const std::string& part) {
    for (const auto& line : pf::Log::Captured())
      if (line.text.find(part) != std::string::npos) return true;
    return false;
  }
  pf::Vec3 AvatarAt() const { return screen->avatar->transform().localPosition(); }
  pf::Vec3 SpotOf(int level) const {
    const pf::Vec3 world = Button(level)->transform().position();
    return screen->scrollView->transform().InverseTransformPoint(world) +
           screen->targetOffset * LevelScreen::kOffsetUnits;
  }

  pf::HeadlessRunner runner;
  bool regionsOn = false;
  bool online = true;
  std::shared_ptr<PellmoraKit::GameConfiguration> config = std::make_shared<PellmoraKit::GameConfiguration>();
  std::shared_ptr<PellmoraKit::LevelSystem> levels;
  PellmoraKit::LevelServices services;
  std::vector<std::string> standIns;
  LevelScreen* screen = nullptr;
  PellmoraKit::StoryManager* stories = nullptr;
};

}  // namespace level_map_test
