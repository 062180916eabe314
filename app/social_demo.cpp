/*
 * Fills an in-process back-end with a small circle of accounts and then shows the social panel
 * over it. Build sets up the saves, popup templates, managers and canvas, and hands the screen its
 * transport. The screen's coroutine signs the player in, registers six more accounts over that
 * same transport, and writes profiles, gifts and friend requests through each sender's own store.
 * The panel is built last, once those writes have finished, and the pending flag picks the tab it
 * starts on.
 */
#include "app/social_demo.h"

#include <memory>
#include <string>
#include <vector>

#include "app/economy_demo.h"
#include "characters/profile/profile_views.h"
#include "economy/item_manager.h"
#include "foundation/foundation_saves.h"
#include "foundation/player_saves.h"
#include "economy/ui/economy_ui.h"
#include "online/firestore_manager.h"
#include "online/orvik_stat.h"
#include "online/resource_manager.h"
#include "platform/cloud/cloud.h"
#include "platform/cloud/transport.h"
#include "platform/core/log.h"
#include "platform/core/network.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "social/friends/friends_look.h"
#include "social/friends/player_profile_popup.h"
#include "social/friends/social_panel.h"
#include "social/mailbox/obtain_mail_popup.h"
#include "ui/popups/standard_popups.h"
#include "ui/screens/tabs.h"

namespace {

// One more player of the demo's back-end: signed in, its full nickname published.
struct DemoPlayer {
  std::string id;
  // One cloud per player, since the session cookie is kept in it and tells the back-end who is
  // asking.
  std::shared_ptr<pf::cloud::Cloud> cloud;
  Orvik::FireStoreManager* store = nullptr;
  // Set last in Register's callbacks; id and store are meant to be read only after it is true.
  bool ready = false;
};

// The cookie is taken from the cloud at the moment of the call, so a new session has to be set
// before the next Post.
void Post(const std::shared_ptr<pf::cloud::Cloud>& cloud, const std::string& path, const pf::cloud::Fields& form,
          pf::cloud::Cloud::Done done) {
  pf::cloud::Request r;
  r.path = path;
  r.body = pf::cloud::EncodeForm(form);
  r.headers = {{"content-type", "application/x-www-form-urlencoded"}, {"cookie", cloud->Session()}};
  cloud->Send(r, std::move(done));
}

// Returns at once; the work goes on in nested callbacks: register, keep the session, publish the
// nickname, then create the store. The callbacks hold the player by shared pointer, so it lives
// until the last reply.
void Register(std::shared_ptr<pf::cloud::Transport> transport, std::shared_ptr<DemoPlayer> player, std::string fullNickname) {
  player->cloud = std::make_shared<pf::cloud::Cloud>(std::move(transport));
  Post(player->cloud, "/jp/user/register_v4", {{"package_name", "com.pellmora.jp"}, {"version", "7"}},
       [player, fullNickname](const pf::cloud::Reply& reply) {
         const std::string cookie = reply.Ok() ? pf::cloud::CookieValue(reply.Header("set-cookie"), "uid") : "";
         player->cloud->SetSession("uid=" + cookie);
         // The id is the part of the cookie before the colon: "42:abc" gives "42". Without a colon
         // find returns npos and the whole value is kept.
         player->id = cookie.substr(0, cookie.find(':'));
         Post(player->cloud, "/jp/user/set_basic_information", {{"nickname", fullNickname}, {"gender", "0"}, {"age", "25"}},
              [player](const pf::cloud::Reply&) {
                player->store = pf::GameObject::Create("DemoStore")->AddComponent<Orvik::FireStoreManager>();
                player->store->SetCloud(player->cloud);
                player->store->Init();
                player->ready = true;
              });
       });
}

// Turns a remote task into something a coroutine can await. It looks only at whether the task is
// done, not at its result.
template <class T>
pf::WaitUntil Finished(Orvik::RemoteTask<T> task) {
  return pf::WaitUntil{[task] { return task.IsDone(); }};
}

}  // namespace

void SocialDemoScreen::Start() {
  BaseScreen::Start();
  StartCoroutine(Script());
}

pf::Routine SocialDemoScreen::Script() {
  co_await pf::WaitUntil{[] { return ResourceManager::IsPopupRegistryReady(); }};
  // The player.
  auto meCloud = std::make_shared<pf::cloud::Cloud>(transport);
  OrvikStat* stat = OrvikStat::Instance();
  stat->SetCloud(meCloud);
  stat->Init(7, false, false);
  // The uid is needed below as the key of the player's profile and as the receiver of gifts and
  // requests.
  co_await pf::WaitUntil{[] { return !OrvikStat::TrimmedUid().empty(); }};
  const std::string me = OrvikStat::TrimmedUid();
  PlayerSaves::NickName().Set("Momo");
  PlayerSaves::AvatarName().Set("Panda");
  auto* myStore = pf::GameObject::Create("FireStoreManager")->AddComponent<Orvik::FireStoreManager>();
  myStore->SetCloud(meCloud);
  myStore->Init();
  ResourceManager::Instance()->fireStoreManager = myStore;

  // Four friends and two players asking.
  const char* friendNames[] = {"Kiki_Fox_Popper#2@1@P", "Bongo_Bear", "Lulu_Panda_Walker#1@0", "Taro_Tiger"};
  // Matched to friendNames by index: 30 seconds, 15 minutes, 5 hours and 3 days.
  const long long agoSeconds[] = {30, 15 * 60, 5 * 3600, 3 * 86400};
  const char* askerNames[] = {"Mina_Panda@2", "Rex_Bear"};
  std::vector<std::shared_ptr<DemoPlayer>> friends, askers;
  for (int i = 0; i < 4; ++i) friends.push_back(std::make_shared<DemoPlayer>());
  for (int i = 0; i < 2; ++i) askers.push_back(std::make_shared<DemoPlayer>());
  // The six registrations are started without waiting in between; the single wait below covers
  // them all.
  for (int i = 0; i < 4; ++i) Register(transport, friends[i], friendNames[i]);
  for (int i = 0; i < 2; ++i) Register(transport, askers[i], askerNames[i]);
  // Capturing the vectors by reference works because they live in the coroutine's frame, which
  // stays in place while it is suspended.
  co_await pf::WaitUntil{[&friends, &askers] {
    for (auto& p : friends)
      if (!p->ready) return false;
    for (auto& p : askers)
      if (!p->ready) return false;
    return true;
  }};
  // The friendship is written from both sides: this profile lists the four friends, and each
  // friend's profile below lists the player.
  Orvik::FirestoreUserData mine;
  for (int i = 0; i < 4; ++i) mine.FriendUids.push_back(friends[i]->id);
  co_await Finished(myStore->SetUserProfileAsync(me, mine));
  const Orvik::Timestamp now = Orvik::Timestamp::Now();
  for (int i = 0; i < 4; ++i) {
    Orvik::FirestoreUserData doc(Orvik::FirestoreUserData::Ids{me});
    // Counted back from one shared now, so the second friend was last online 900 seconds before
    // it.
    doc.LastOnlineTime = Orvik::Timestamp{now.seconds - agoSeconds[i], 0};
    co_await Finished(friends[i]->store->SetUserProfileAsync(friends[i]->id, doc));
  }
  // The first and third friends give to the player, the player gives to the second, and the fourth
  // has no gift either way.
  co_await Finished(friends[0]->store->SendGiftAsync(friends[0]->id, me));
  co_await Finished(friends[2]->store->SendGiftAsync(friends[2]->id, me));
  co_await Finished(myStore->SendGiftAsync(me, friends[1]->id));
  for (int i = 0; i < 2; ++i) {
    // The asker's profile, with no friends set, is written before its request goes out.
    co_await Finished(askers[i]->store->SetUserProfileAsync(askers[i]->id, Orvik::FirestoreUserData()));
    co_await Finished(askers[i]->store->SendAddFriendRequestAsync(askers[i]->id, me, 50, 50));
  }

  pf::GameObject* area = pf::CreateUIObject("SocialArea", gameObject());
  area->GetComponent<pf::RectTransform>()->SetAnchoredPosition({0, -90});
  SocialPanel* social = FriendsLook::BuildSocialPanel(area, {1040, 1580});
  panel = social;
  social->Init({}, false);
  social->OnResume();
  // Index 1 is the pending list and 0 the friend list; a panel without a tab controller skips
  // this.
  if (auto* tabs = social->GetComponent<TabSystemController>()) tabs->Init({}, {}, showPending ? 1 : 0);
}

void SocialDemoScreen::Build(bool pending) {
  pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  RegionSaves::Country().Set(1);
  pf::Network::SetForced(true);
  StandardPopups::RegisterTemplates();
  EconomyUi::RegisterTemplates();
  ObtainMailPopup::RegisterTemplate();
  ProfileLook::RegisterTemplates();
  PlayerProfilePopup::RegisterTemplate();
  FriendsLook::RegisterTemplates();
  pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>();
  auto* items = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
  items->dataFolder = app::FreshDemoFolder("pellmora-social-demo-items");
  items->DressIcons();
  pf::GameObject* canvas = app::BuildDemoCanvas();
  auto* screen = canvas->AddComponent<SocialDemoScreen>();
  screen->Canvas = canvas->GetComponent<pf::Canvas>();
  screen->showPending = pending;
  // Script reads the transport after its registry wait, so it has to be in place by then.
  screen->transport = pf::cloud::MakeEmbeddedTransport(app::FreshDemoFolder("pellmora-social-demo"));
}

void SocialDemoScreen::BuildFriends(pf::Scene&) { Build(false); }
void SocialDemoScreen::BuildPending(pf::Scene&) { Build(true); }
