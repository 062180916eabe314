// Two games, each an engine of its own, on one pellmora-server: they find each other by the
// beginning of an id and among the recommended players, become friends through the request rows,
// gift each other once and each claims its gift once, on the real social tab.
#include <gtest/gtest.h>

#include <filesystem>

#include "characters/character_links.h"
#include "characters/profile/profile_views.h"
#include "economy/item_manager.h"
#include "foundation/foundation_saves.h"
#include "foundation/localization.h"
#include "foundation/values.h"
#include "friends_fixture.h"
#include "online/firebase_manager.h"
#include "online/orvik_stat.h"
#include "online/resource_manager.h"
#include "platform/core/log.h"
#include "platform/core/network.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "social/friends/basic_player_info_renderer.h"
#include "social/friends/find_friends.h"
#include "social/friends/friends_look.h"
#include "social/friends/player_profile_popup.h"
#include "social/friends/social_panel.h"
#include "social/mailbox/obtain_mail_popup.h"
#include "support/cloud_test.h"
#include "ui/popups/standard_popups.h"
#include "ui/screens/base_screen.h"

namespace {

using Ids = Orvik::FirestoreUserData::Ids;

// Two complete games run in one process against one real server, and the test plays both sides
// from finding a friend to claiming a gift. Each Game has its own engine, saves folder, alerts and
// social panel. Statics and singletons belong to whichever engine is current, so Current() comes
// before acting on a game's panel or reading its saves. Start() signs in, publishes the nickname,
// then builds the store and the panel. After that Until() steps both games in turn while requests
// and documents travel through the server.
struct Game {
  Game(const std::string& folder, int port) : runner(7, 1.0 / 60, folder), port(port) {}
  // Declared before the alerts and the pointers into the engine, so it is built ahead of them and
  // destroyed after them.
  pf::HeadlessRunner runner;
  int port;
  RecordingSocialAlerts alerts;
  std::string id;
  ItemManager* items = nullptr;
  SocialPanel* panel = nullptr;

  void Current() { runner.engine().MakeCurrent(); }
  // Returns void because the ASSERTs inside need it. The order matters: the id exists only after
  // sign-in, the nickname goes out under it, and the panel comes last, when the store it reads
  // from is in place.
  void Start(const std::string& fullNickname) {
    Current();
    RegionSaves::Country().Set(1);
    CharacterLinks::Get().avatarPictures = [] {
      return std::vector<pf::SpritePtr>{pf::Sprite::FromShape(pf::SpriteShape::Circle, "Fox")};
    };
    // Keeps a pointer to this Game, so the object must stay where it is once started.
    OnlineLinks::Get().alertHost = [this]() -> SocialAlertHost* { return &alerts; };
    items = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
    pf::GameObject::Create("FirebaseManager")->AddComponent<FirebaseManager>();
    // One cloud object goes to both the statistics and the store, so they work over the same
    // connection to the server.
    auto cloud = std::make_shared<pf::cloud::Cloud>(
        pf::cloud::MakeRemoteTransport("http://127.0.0.1:" + std::to_string(port)));
    OrvikStat* stat = OrvikStat::Instance();
    stat->SetCloud(cloud);
    stat->Init(7, false, false);
    // Only this game's runner is stepped here; the id is empty until the server has answered the
    // sign-in.
    ASSERT_TRUE(StepUntilReal(runner, [] { return !OrvikStat::TrimmedUid().empty(); }));
    id = OrvikStat::TrimmedUid();
    // The callback writes to this local by reference, and the wait below keeps it alive until the
    // answer is in. It also means the name is on the server before the other game looks for it.
    bool published = false;
    stat->SendUserSetBasicInformation(fullNickname, 0, 25, [&](bool taken) { published = taken; });
    ASSERT_TRUE(StepUntilReal(runner, [&] { return published; }));
    auto* store = pf::GameObject::Create("FireStoreManager")->AddComponent<Orvik::FireStoreManager>();
    store->SetCloud(cloud);
    store->Init();
    auto* resources = pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>();
    resources->fireStoreManager = store;
    resources->InitPopupPrefabDict();
    pf::GameObject* canvasObject = pf::CreateUIObject("Canvas");
    auto* canvas = canvasObject->AddComponent<pf::Canvas>();
    canvas->referenceResolution = {1080, 1920};
    auto* screen = canvasObject->AddComponent<BaseScreen>();
    screen->Canvas = canvas;
    panel = FriendsLook::BuildSocialPanel(canvasObject, {1000, 1500});
    // The host passes an empty finish callback, as this test reads rows, cards and coins directly.
    panel->Init({}, false);
    panel->OnResume();
  }
  template <class R>
  std::vector<R*> Pending() {
    std::vector<R*> rows;
    pf::GameObject* holder = panel->socialPendingListPanel->socialPendingItemsHolderT.Get();
    for (int i = 0; i < holder->transform().childCount(); ++i)
      if (auto* r = holder->transform().GetChild(i)->gameObject()->GetComponent<R>()) rows.push_back(r);
    return rows;
  }
  // Returns null while that player has no card, so the test can use it as the condition that a
  // friendship has arrived.
  FriendInfoRenderer* Card(const std::string& friendId) {
    for (auto& ref : panel->friendPanel->friendListRenderer->friendInfoRenderers)
      if (ref && ref->friendUid == friendId) return ref.Get();
    return nullptr;
  }
  FriendRecommendationPanel* Found() { return panel->friendPanel->searchFriendPanel->friendRecommendationPanel.Get(); }
  // Ids in the order shown, with repeats kept, so comparing with a list of one id also rules out
  // extra rows, such as the player's own.
  Ids FoundIds() {
    Ids ids;
    pf::GameObject* holder = Found()->playerInfoRenderersHolderT.Get();
    for (int i = 0; i < holder->transform().childCount(); ++i)
      if (auto* r = holder->transform().GetChild(i)->gameObject()->GetComponent<FriendRecommendRenderer>())
        ids.push_back(r->friendUid);
    return ids;
  }
};

class TwoGamesOnOneServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    // This setting is static and would outlast the test, so TearDown takes it back.
    pf::Network::SetForced(true);
    Translations::SetCurrentLanguage("English");
    ASSERT_TRUE(server.Start((dir.path / "data").string(), (dir.path / "server.log").string()));
    // The templates are registered once, before either Game exists, and both games use them.
    StandardPopups::RegisterTemplates();
    ProfileLook::RegisterTemplates();
    PlayerProfilePopup::RegisterTemplate();
    FriendsLook::RegisterTemplates();
    ObtainMailPopup::RegisterTemplate();
  }
  void TearDown() override { pf::Network::SetForced(std::nullopt); }
  std::string Folder(const std::string& name) {
    auto folder = dir.path / name;
    std::filesystem::create_directories(folder);
    return folder.string();
  }
  // Steps both games, frames taking turns, until the condition holds (`seconds` at most).
  bool Until(Game& a, Game& b, const std::function<bool()>& condition, double seconds = 20) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      a.runner.Step();
      b.runner.Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Declared before the server, so the server is destroyed first, while the folder with its data
  // and log still exists.
  TempDir dir;
  ServerProcess server;
};

TEST_F(TwoGamesOnOneServerTest, FindEachOtherBecomeFriendsAndGiftOnceEachWay) {
  Game ann(Folder("ann"), server.port()), bob(Folder("bob"), server.port());
  // Starts run one after the other, so this nickname is published before the second game signs in.
  ann.Start("Ann_Fox");
  bob.Start("Bob_Fox@1");
  ASSERT_TRUE(Until(ann, bob, [&] { return ann.panel->friendPanel->currentUserData && bob.panel->friendPanel->currentUserData; }));

  // Ann finds Bob among the recommended players and by the beginning of his id.
  ann.Current();
  ann.panel->friendPanel->SearchButtonOnClick();
  ASSERT_TRUE(Until(ann, bob, [&] { return ann.FoundIds() == Ids{bob.id}; }));
  ann.Current();
  // Drops the last character, so "12345" would be searched as "1234": the match must come from a
  // beginning and not from the full id.
  ann.panel->friendPanel->searchFriendPanel->OnEndEdit(bob.id.substr(0, bob.id.size() - 1));
  ASSERT_TRUE(Until(ann, bob, [&] { return ann.Found()->playerDatas && ann.Found()->playerDatas->size() == 1; }));
  ASSERT_TRUE(Until(ann, bob, [&] { return ann.FoundIds() == Ids{bob.id}; }));
  // The loop keeps the last child's row. The wait above made sure that there is just one, so it is
  // the wanted player's.
  FriendRecommendRenderer* row = nullptr;
  for (int i = 0; i < ann.Found()->playerInfoRenderersHolderT->transform().childCount(); ++i)
    row = ann.Found()->playerInfoRenderersHolderT->transform().GetChild(i)->gameObject()->GetComponent<FriendRecommendRenderer>();
  ASSERT_NE(row, nullptr);
  // "Bob_Fox@1" was published; what is shown ends at the underscore.
  EXPECT_EQ(row->basicPlayerInfoRenderer->playerNickNameText->text, "Bob");
  ann.Current();
  row->SendFriendRequest();
  ASSERT_TRUE(Until(ann, bob, [&] { return !ann.alerts.shown.empty(); }));
  EXPECT_EQ(ann.alerts.shown, std::vector<std::string>{Translations::Translate("AddFriendSuccess")});

  // Bob accepts on his request row; both friend lists show the other.
  ASSERT_TRUE(Until(ann, bob, [&] { return bob.Pending<PendingFriendRequestRenderer>().size() == 1; }));
  EXPECT_EQ(bob.Pending<PendingFriendRequestRenderer>()[0]->friendUid, ann.id);
  bob.Current();
  bob.Pending<PendingFriendRequestRenderer>()[0]->Accept();
  ASSERT_TRUE(Until(ann, bob, [&] { return ann.Card(bob.id) && bob.Card(ann.id); }));
  EXPECT_EQ(bob.Card(ann.id)->basicPlayerInfoRenderer->playerNickNameText->text, "Ann");
  EXPECT_TRUE(Until(ann, bob, [&] { return bob.Pending<PendingFriendRequestRenderer>().empty(); }));

  // A gift each way, each claimed once.
  const int annCoins = ann.items->GetCoinNum(), bobCoins = bob.items->GetCoinNum();
  ann.Current();
  ann.Card(bob.id)->SendGiftButtonOnClick();
  // Pressed again before any frame runs, so the card's own state has to stop it. The daily count
  // of 1 at the end confirms that one gift went out.
  ann.Card(bob.id)->SendGiftButtonOnClick();  // sent already
  bob.Current();
  bob.Card(ann.id)->SendGiftButtonOnClick();
  // Waits for the row as well as both cards, because the claims below press all of them and a
  // missing one would be a null or an empty list.
  ASSERT_TRUE(Until(ann, bob, [&] {
    return ann.Pending<PendingGiftRenderer>().size() == 1 && bob.Card(ann.id)->hasGift && ann.Card(bob.id)->hasGift;
  }));
  ann.Current();
  ann.Pending<PendingGiftRenderer>()[0]->Accept();
  // Each side claims its one gift in two ways before an answer can come: here by row and card, on
  // the other side by card and claim-all.
  ann.Card(bob.id)->GetGiftButtonOnClick();
  bob.Current();
  bob.Card(ann.id)->GetGiftButtonOnClick();
  bob.panel->friendPanel->ClaimAllButtonOnClick();
  ASSERT_TRUE(Until(ann, bob, [&] { return ann.Pending<PendingGiftRenderer>().empty() && !bob.Card(ann.id)->hasGift; }));
  // The condition never holds, so this steps both games for a full second and its false result is
  // ignored. A double payment would have that time to show up.
  Until(ann, bob, [] { return false; }, 1);  // nothing more arrives
  EXPECT_EQ(ann.items->GetCoinNum(), annCoins + Values::friendGiftCoinAmount);
  EXPECT_EQ(bob.items->GetCoinNum(), bobCoins + Values::friendGiftCoinAmount);
  // The daily count is read through a static, so the game it belongs to must be current first.
  ann.Current();
  EXPECT_EQ(Values::GetWinInPackage("SendGiftDaily"), 1);
  EXPECT_TRUE(ann.Card(bob.id)->isSent);
}

}  // namespace
