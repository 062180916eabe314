/*
 * Brings up in one process what a friends screen needs, then lets a test act for several players
 * at once. SetUp first installs the static hooks and preferences, then signs in the own player
 * through the statistics service, and only then builds the resource manager and the screen, which
 * depend on that player's store. Publish, Own, Doc and Gift each start an asynchronous call and
 * step the shared runner until it is done, so the next line of a test can rely on the result.
 * Players have separate clouds but by default the same folder behind them, so what one writes
 * another can read.
 */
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
  // One list for every kind of alert, in the order shown, so a test checks both the words and that
  // nothing else came up.
  std::vector<std::string> shown;
  // The prefix keeps an alert asked for by token apart from one given as finished text.
  void ShowAlertWithToken(const std::string& token) override { shown.push_back("token:" + token); }
  void ShowAlertText(const std::string& text) override { shown.push_back(text); }
  void OpenNetworkErrorAlert() override { shown.push_back("network"); }
};

// GoogleTest makes a new fixture object for each test, but the links, preferences and network
// state are reached through static calls and outlive it, so SetUp sets them again each time.
class FriendsFixture : public ::testing::Test {
 protected:
  // Copies of a Player share one cloud and point to the same store component, which the struct
  // does not own.
  struct Player {
    std::string id;
    std::shared_ptr<pf::cloud::Cloud> cloud;
    Orvik::FireStoreManager* store = nullptr;
  };
  using Ids = Orvik::FirestoreUserData::Ids;

  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    // A new store for each test, so a nickname or avatar saved by one test does not reach the
    // next.
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    Translations::SetCurrentLanguage("English");
    pf::Network::SetForced(true);
    // The card tests depend on these names: Fox is the avatar they expect as the fallback, and
    // Dragon must stay without a picture.
    CharacterLinks::Get().avatarPictures = [] {
      std::vector<pf::SpritePtr> pictures;
      for (const char* name : {"Fox", "Bear", "Panda"}) pictures.push_back(pf::Sprite::FromShape(pf::SpriteShape::Circle, name));
      return pictures;
    };
    // Personal titles 0..2 have a frame.
    EconomyLinks::Get().externalSprite = [](EntityType type, int id, const std::string&) -> pf::SpritePtr {
      // Title 2 gives "Frame2", while 7 and -1 give no sprite. Tests compare the frame by this
      // name.
      if (type != EntityType::Title || id < 0 || id > 2) return nullptr;
      return pf::Sprite::FromShape(pf::SpriteShape::Circle, "Frame" + std::to_string(id));
    };
    OnlineLinks::Get().alertHost = [this]() -> SocialAlertHost* { return &alerts; };
    StandardPopups::RegisterTemplates();
    ProfileLook::RegisterTemplates();
    items = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
    analytics = pf::GameObject::Create("FirebaseManager")->AddComponent<FirebaseManager>();
    analytics->OnBackendReady();
    // The player the game acts for is the statistics service's: its nickname requests go out.
    transport = std::make_shared<RecordingTransport>(MakeTransport());
    // Only the own player's cloud runs over the recording transport, so recorded requests and
    // scripted answers concern that player alone.
    me.cloud = std::make_shared<pf::cloud::Cloud>(transport);
    pf::PlayerPrefs::SetInt("__Country__", 1);
    stat = OrvikStat::Instance();
    // The cloud is set before Init, so that signing in goes to the back-end in process. The id
    // arrives later and TrimmedUid is empty until then, which is what the wait goes by.
    stat->SetCloud(me.cloud);
    stat->Init(7, false, false);
    ASSERT_TRUE(StepUntilReal(runner, [] { return !OrvikStat::TrimmedUid().empty(); }));
    me.id = OrvikStat::TrimmedUid();
    // Shares the cloud of the statistics service and so acts under the same session and id.
    me.store = Store(me.cloud);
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
    // The id is static. Left in place, it would end the wait in the next SetUp at once and hand
    // that test the id of this one.
    OrvikStat::ClearTrimmedUid();
  }

  // The back-end the players share (the one in process over the test's folder).
  virtual std::shared_ptr<pf::cloud::Transport> MakeTransport() { return pf::cloud::MakeEmbeddedTransport(dir.path.string()); }
  Orvik::FireStoreManager* Store(std::shared_ptr<pf::cloud::Cloud> cloud) {
    auto* store = pf::GameObject::Create("store")->AddComponent<Orvik::FireStoreManager>();
    store->SetCloud(std::move(cloud));
    store->Init("t", true);
    return store;
  }
  // Another player, with its full nickname published.
  Player Add(const std::string& fullNickname = "") {
    Player p;
    // Each player gets a transport of its own from MakeTransport and not the recording one. The
    // call steps the runner and fills in the id.
    p.cloud = SignedInCloud(runner, MakeTransport(), &p.id);
    p.store = Store(p.cloud);
    if (!fullNickname.empty()) Publish(p, fullNickname);
    return p;
  }
  // Sends the form straight through the player's own cloud, without any screen. As in the other
  // helpers, a failed ASSERT leaves only this function: the failure is recorded and the calling
  // test goes on.
  void Publish(const Player& p, const std::string& fullNickname) {
    pf::cloud::Request r;
    r.path = "/jp/user/set_basic_information";
    r.body = pf::cloud::EncodeForm({{"nickname", fullNickname}, {"gender", "0"}, {"age", "25"}});
    r.headers = {{"content-type", "application/x-www-form-urlencoded"}, {"cookie", p.cloud->Session()}};
    std::optional<pf::cloud::Reply> reply;
    p.cloud->Send(r, [&](const pf::cloud::Reply& rep) { reply = rep; });
    ASSERT_TRUE(StepUntilReal(runner, [&] { return reply.has_value(); }));
    ASSERT_TRUE(reply->Ok()) << reply->body;
  }
  // Writes through the player's own store, as the owner of the document.
  void Own(const Player& p, const Orvik::FirestoreUserData& doc) {
    auto task = p.store->SetUserProfileAsync(p.id, doc);
    ASSERT_TRUE(StepUntilReal(runner, [&] { return task.IsDone(); }));
    ASSERT_TRUE(task.Succeeded()) << task.Error();
  }
  // Friends on both documents.
  void BeFriends(const Player& a, const std::vector<const Player*>& others) {
    // With a, b and c, a lists b and c, while b and c list only a and not each other. The
    // documents are built from the ids alone, so call this before setting gifts, requests or
    // times.
    Ids ids;
    for (const Player* o : others) ids.push_back(o->id);
    Own(a, Orvik::FirestoreUserData(ids));
    for (const Player* o : others) Own(*o, Orvik::FirestoreUserData(Ids{a.id}));
  }
  // The document as its own player reads it.
  Orvik::FirestoreUserData Doc(const Player& p) {
    // A failed read and a missing document both come back as an empty one, so a write is proved
    // only by comparing with something that is not empty.
    auto task = p.store->GetUserProfileAsync(p.id);
    EXPECT_TRUE(StepUntilReal(runner, [&] { return task.IsDone(); }));
    return task.Succeeded() && task.Result() ? *task.Result() : Orvik::FirestoreUserData();
  }
  // A gift from `from` to `to` as the game sends it.
  void Gift(const Player& from, const Player& to) {
    // Goes through the giver's store, so the gift is sent under the giver's session.
    auto task = from.store->SendGiftAsync(from.id, to.id);
    ASSERT_TRUE(StepUntilReal(runner, [&] { return task.IsDone(); }));
    ASSERT_TRUE(task.Succeeded()) << task.Error();
  }
  // A copy, so it stays as it was when a test resets the recorder.
  std::vector<LocalAnalyticsRecorder::Entry> Events() const {
    const auto& events = analytics->LocalRecorder().Events();
    return {events.begin(), events.end()};
  }
  int Coins() const { return items->GetCoinNum(); }

  pf::HeadlessRunner runner;
  // Declared before transport and me, so it is destroyed after them and the folder outlasts the
  // clouds held here.
  TempDir dir;
  RecordingSocialAlerts alerts;
  std::shared_ptr<RecordingTransport> transport;
  // This and the pointers below are null until SetUp and belong to the game objects they were
  // added to.
  OrvikStat* stat = nullptr;
  ItemManager* items = nullptr;
  FirebaseManager* analytics = nullptr;
  ResourceManager* resources = nullptr;
  BaseScreen* screen = nullptr;
  Player me;
};
