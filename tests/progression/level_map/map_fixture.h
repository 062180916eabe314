/*
 * Sets up a small scene in which parts of the level map can be tested without the real screen. The
 * fixture resets the save and the log, registers the popups, creates the managers and puts a
 * recording screen on a canvas. Parts call that screen through the LevelMapHost interface, and a
 * test reads the recorded calls, the popup in front and the captured log. Templates are registered
 * before the managers are created, and one frame runs before the test body.
 */
#pragma once
// A level-map stand-in screen that records what the map's parts ask of it, over the economy, the
// popup registry and the map's own popups.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "economy/balances.h"
#include "economy/item_manager.h"
#include "foundation/localization.h"
#include "game/board/board_links.h"
#include "game/board/game_configuration.h"
#include "online/firebase_manager.h"
#include "online/resource_manager.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "progression/level_map/level_map_host.h"
#include "progression/level_map/level_map_parts.h"
#include "support/reward_list_popup.h"
#include "ui/popups/alert_popup.h"
#include "ui/popups/standard_popups.h"
#include "ui/screens/base_screen.h"

namespace map_test {

class FakeMapScreen : public BaseScreen, public PellmoraKit::LevelMapHost {
 public:
  // Holds the requests in the order they came, as plain text: JumpToLevel(21) adds "jump 21".
  std::vector<std::string> calls;
  void JumpToLevel(int levelIdx) override { calls.push_back("jump " + std::to_string(levelIdx)); }
  void GoToNextLevel() override { calls.push_back("next level"); }
  void ShowAreaPackPopup() override { calls.push_back("area pack"); }
  // Links are accepted but not recorded, so calls says nothing about them.
  void OpenLink(PellmoraKit::LevelScreenLink, const std::map<std::string, std::string>*) override {}
};

// An empty type of its own lets Front<CoinShop>() tell this popup from others.
class CoinShop : public Popup {};

inline pf::GameObject* BuildCoinShop(pf::GameObject* parent) {
  pf::GameObject* o = pf::CreateUIObject("BuyCoinsPopup", parent);
  o->AddComponent<CoinShop>();
  return o;
}

class MapFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    // A fresh store for each test, so no progress carries over from the one before.
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    Translations::SetCurrentLanguage("English");
    StandardPopups::RegisterTemplates();
    PellmoraKit::LevelMapPopups::RegisterTemplates();
    pf::Resources::RegisterTemplate("Popups/ObtainMailPopup", ListPopup::Build);
    pf::Resources::RegisterTemplate("Popups/BuyCoinsPopup", BuildCoinShop);
    // These are static and outlive a test, so they are cleared here before anything is counted.
    ListPopup::shown.clear();
    ListPopup::times = 0;
    // Reads regionsOn at the time of the call, so a test can switch it midway; for other keys the
    // answer is false.
    PellmoraKit::BoardLinks::Get().remoteFlag = [this](const std::string& key) {
      return key == "regions_with_star_conditions" && regionsOn;
    };
    // 20 levels a map and 5 maps make worlds of 100 levels: level 21 starts the second map and
    // level 101 the second world.
    config->LevelNumPerMap = 20;
    config->MapNumPerWorld = 5;
    config->MapUnlockStarNum = 40;
    config->MapUnlockCoinNum = 500;
    // Starting coins exceed the price of one unlock by 100, which is too little for a second.
    config->InitialCoins = 600;
    items = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
    firebase = pf::GameObject::Create("FirebaseManager")->AddComponent<FirebaseManager>();
    pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>()->InitPopupPrefabDict();
    pf::GameObject* canvasObject = pf::CreateUIObject("Canvas");
    canvasObject->AddComponent<pf::Canvas>()->referenceResolution = {1080, 1920};
    screen = canvasObject->AddComponent<FakeMapScreen>();
    // Set by hand, because the screen is added as a bare component here.
    screen->Canvas = canvasObject->GetComponent<pf::Canvas>();
    runner.Step();
  }
  void TearDown() override {
    pf::Resources::UnregisterTemplate("Popups/ObtainMailPopup");
    pf::Resources::UnregisterTemplate("Popups/BuyCoinsPopup");
  }

  template <class T>
  T* Front() const {
    // Gives null both when no popup is open and when the one in front lacks a T, so a test can
    // check for either with one call.
    Popup* popup = screen->GetCurrentPopup();
    return popup ? popup->gameObject()->GetComponent<T>() : nullptr;
  }
  std::string FrontAlertText() const {
    auto* alert = Front<AlertPopup>();
    // An empty text stands for no alert in front, an alert without a label, or a label that is
    // itself empty.
    return alert && alert->textLabel ? alert->textLabel->text : "";
  }
  static bool Logged(const std::string& part) {
    for (const auto& line : pf::Log::Captured())
      if (line.text.find(part) != std::string::npos) return true;
    return false;
  }

  // Declared ahead of the other members, so it is constructed before them and destroyed after
  // them.
  pf::HeadlessRunner runner;
  bool regionsOn = true;
  std::shared_ptr<PellmoraKit::GameConfiguration> config = std::make_shared<PellmoraKit::GameConfiguration>();
  ItemManager* items = nullptr;
  FirebaseManager* firebase = nullptr;
  FakeMapScreen* screen = nullptr;
};

}  // namespace map_test
