#pragma once
// The friends screens' test bench: a screen on a canvas, the popup templates, avatar pictures and
// title frames, analytics, an item manager, and players of the back-end in process, each with a
// store of its own (the first one is the player the game acts for).
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "characters/character_links.h"
#include "characters/profile/profile_registry.h"
#include "characters/profile/profile_views.h"
#include "economy/economy_links.h"
#include "economy/item_manager.h"
#include "foundation/localization.h"
#include "foundation/values.h"
#include "online/firebase_manager.h"
#include "online/firestore_manager.h"
#include "online/orvik_stat.h"
#include "online/resource_manager.h"
#include "platform/core/log.h"
#include "platform/core/network.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_system.h"
#include "support/cloud_test.h"
#include "support/temp_dir.h"
#include "ui/popups/standard_popups.h"
#include "ui/screens/base_screen.h"

// The alerts the social facade shows.
struct RecordingSocialAlerts : SocialAlertHost {
  std::vector<std::string> shown;
  void ShowAlertWithToken(const std::string& token) override { shown.push_back("token:" + token); }
  void ShowAlertText(const std::string& text) override { shown.push_back(text); }
  void OpenNetworkErrorAlert() override { shown.push_back("network"); }
};

class FriendsFixture : public ::testing::Test {
 protected:
  struct Player {
    std::string id;
    Orvik::FireStoreManager* store = nullptr;
  };
  using Ids = Orvik::FirestoreUserData::Ids;

  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    Translations::SetCurrentLanguage("English");
    pf::Network::SetForced(true);
    CharacterLinks::Get().avatarPictures = [] {
      std::vector<pf::SpritePtr> pictures;
      for (const char* name : {"Fox", "Bear", "Panda"}) pictures.push_back(pf::Sprite::FromShape(pf::SpriteShape::Circle, name));
      return pictures;
    };
    // Personal titles 0..2 have a frame.
    EconomyLinks::Get().externalSprite = [](EntityType type, int id, const std::string&) -> pf::SpritePtr {
      if (type != EntityType::Title || id < 0 || id > 2) return nullptr;
      return pf::Sprite::FromShape(pf::SpriteShape::Circle, "Frame" + std::to_string(id));
    };
    OnlineLinks::Get().alertHost = [this]() -> SocialAlertHost* { return &alerts; };
    StandardPopups::RegisterTemplates();
    ProfileLook::RegisterTemplates();
    items = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
    analytics = pf::GameObject::Create("FirebaseManager")->AddComponent<FirebaseManager>();
    analytics->OnBackendReady();
    me = Add();
    OrvikStat::SetTrimmedUid(me.id);
    resources = pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>();
    resources->fireStoreManager = pf::Ref<Orvik::FireStoreManager>(me.store);
    pf::GameObject* canvasObject = pf::CreateUIObject("Canvas");
    auto* canvas = canvasObject->AddComponent<pf::Canvas>();
    canvas->referenceResolution = {1080, 1920};
    screen = canvasObject->AddComponent<BaseScreen>();
    screen->Canvas = canvas;
    runner.StepSeconds(0.6);  // the popup registry is built
  }
  void TearDown() override {
    pf::Network::SetForced(std::nullopt);
    OrvikStat::ClearTrimmedUid();
  }

  Player Add() {
    Player p;
    auto* store = pf::GameObject::Create("store")->AddComponent<Orvik::FireStoreManager>();
    store->SetCloud(SignedInCloud(runner, pf::cloud::MakeEmbeddedTransport(dir.path.string()), &p.id));
    store->Init("t", true);
    p.store = store;
    return p;
  }
  void Own(const Player& p, const Orvik::FirestoreUserData& doc) {
    auto task = p.store->SetUserProfileAsync(p.id, doc);
    ASSERT_TRUE(StepUntilReal(runner, [&] { return task.IsDone(); }));
    ASSERT_TRUE(task.Succeeded()) << task.Error();
  }
  // The document as its own player reads it.
  Orvik::FirestoreUserData Doc(const Player& p) {
    auto task = p.store->GetUserProfileAsync(p.id);
    EXPECT_TRUE(StepUntilReal(runner, [&] { return task.IsDone(); }));
    return task.Succeeded() && task.Result() ? *task.Result() : Orvik::FirestoreUserData();
  }
  std::vector<LocalAnalyticsRecorder::Entry> Events() const {
    const auto& events = analytics->LocalRecorder().Events();
    return {events.begin(), events.end()};
  }

  pf::HeadlessRunner runner;
  TempDir dir;
  RecordingSocialAlerts alerts;
  ItemManager* items = nullptr;
  FirebaseManager* analytics = nullptr;
  ResourceManager* resources = nullptr;
  BaseScreen* screen = nullptr;
  Player me;
};
