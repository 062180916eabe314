// The social facade of ResourceManager: its connectivity gate, the alerts of friend requests, the
// gift counter and the paging of recommendations, with several players of the back-end in process.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/localization.h"
#include "foundation/values.h"
#include "online/firestore_manager.h"
#include "online/orvik_stat.h"
#include "online/resource_manager.h"
#include "platform/core/log.h"
#include "platform/core/network.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "support/cloud_test.h"
#include "support/temp_dir.h"

namespace {

using Orvik::FirestoreUserData;
using Ids = FirestoreUserData::Ids;

// Stands in for the game's alert window and keeps what it was asked to show, in order. The
// "token:" prefix and the bare word "network" tell apart the three ways an alert can be raised, so
// a test sees which one the facade chose.
struct RecordingAlerts : SocialAlertHost {
  std::vector<std::string> shown;
  void ShowAlertWithToken(const std::string& token) override { shown.push_back("token:" + token); }
  void ShowAlertText(const std::string& text) override { shown.push_back(text); }
  void OpenNetworkErrorAlert() override { shown.push_back("network"); }
};

// Several signed-in players live in one process, each with a store of its own, and `resources`
// acts for `me`. The documents are the only thing the players share, so what one writes the others
// read back.
class SocialFacadeTest : public ::testing::Test {
 protected:
  struct Player {
    std::string id;
    Orvik::FireStoreManager* store = nullptr;
  };

  // The order matters: the player id exists only once Add has signed the player in, so it is set
  // after that call, and `resources` needs me.store.
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    OnlineLinks::Get().alertHost = [this]() -> SocialAlertHost* { return &alerts; };
    pf::Network::SetForced(true);
    me = Add();
    OrvikStat::SetTrimmedUid(me.id);
    resources = pf::GameObject::Create("resources")->AddComponent<ResourceManager>();
    resources->fireStoreManager = pf::Ref<Orvik::FireStoreManager>(me.store);
  }
  // Lifts the forced network state, which is global and would otherwise carry over into the next
  // test.
  void TearDown() override { pf::Network::SetForced(std::nullopt); }

  Player Add() {
    Player p;
    auto* store = pf::GameObject::Create("store")->AddComponent<Orvik::FireStoreManager>();
    // Each call builds a new transport over the same directory, which is what makes separate
    // stores one back-end. The id is written through &p.id and has to be there before Add returns,
    // because p is handed out by value.
    store->SetCloud(SignedInCloud(runner, pf::cloud::MakeEmbeddedTransport(dir.path.string()), &p.id));
    store->Init("t", true);
    p.store = store;
    return p;
  }
  // Writes the document through its owner's own store. An ASSERT here returns from Own only; the
  // test that called it goes on, with the failure recorded.
  void Own(Player& p, FirestoreUserData doc) {
    auto task = p.store->SetUserProfileAsync(p.id, doc);
    ASSERT_TRUE(StepUntilReal(runner, [&] { return task.IsDone(); }));
    ASSERT_TRUE(task.Succeeded()) << task.Error();
  }
  // The document as `reader` sees it (another player's shows only its public fields).
  FirestoreUserData Doc(const std::string& id, const Player* reader = nullptr) {
    auto task = (reader ? *reader : me).store->GetUserProfileAsync(id);
    EXPECT_TRUE(StepUntilReal(runner, [&] { return task.IsDone(); }));
    // A failed read and a missing document both give a default document. An expectation of an
    // empty list is therefore met by either, so a test should have seen the list filled before it
    // waits for it to empty.
    return task.Succeeded() && task.Result() ? *task.Result() : FirestoreUserData();
  }
  // The alerts shown once the store has answered.
  std::vector<std::string> AlertsAfter(const std::function<void()>& action) {
    // Alerts left from an earlier action would end the wait below at once.
    alerts.shown.clear();
    action();
    // The result of the wait is not checked: if no alert comes, the empty list is returned and the
    // caller's comparison fails with it.
    StepUntilReal(runner, [&] { return !alerts.shown.empty(); }, 3);
    return alerts.shown;
  }

  pf::HeadlessRunner runner;
  TempDir dir;
  RecordingAlerts alerts;
  Player me;
  ResourceManager* resources = nullptr;
};

TEST_F(SocialFacadeTest, GateStopsOfflineOrWithoutPlayerId) {
  Player friendOfMine = Add();
  Own(me, FirestoreUserData(Ids{friendOfMine.id}));
  Own(friendOfMine, FirestoreUserData(Ids{me.id}));
  // The middle case lacks both the network and the id and expects the network alert, which fixes
  // the order of the gate's checks: connectivity first, then the player id.
  struct Case {
    bool online;
    bool hasUid;
    const char* alert;
  } cases[] = {{false, true, "network"}, {false, false, "network"}, {true, false, "token:NoUidError"}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.alert);
    pf::Network::SetForced(c.online);
    if (c.hasUid)
      OrvikStat::SetTrimmedUid(me.id);
    else
      OrvikStat::ClearTrimmedUid();
    // Cleared for each case, since the three calls below must raise exactly one alert each: three
    // copies of c.alert, no more and no fewer.
    alerts.shown.clear();
    EXPECT_FALSE(resources->RemoveFriend(friendOfMine.id));
    EXPECT_FALSE(resources->DeclineFriendRequest(friendOfMine.id));
    EXPECT_FALSE(resources->AddUserDataListener([](const FirestoreUserData&) {}));
    EXPECT_EQ(alerts.shown, (std::vector<std::string>(3, c.alert)));
  }
  pf::Network::SetForced(true);
  OrvikStat::SetTrimmedUid(me.id);
  // Gives a request that had slipped through the gate time to reach the store. Without these
  // frames the check below could pass just because the write was still on its way.
  StepFor(runner, 0.2);
  EXPECT_EQ(Doc(me.id).FriendUids, Ids{friendOfMine.id});  // nothing was removed
  // The same call now passes the gate. Its true result only says that the request was started, so
  // the removal itself is polled for.
  EXPECT_TRUE(resources->RemoveFriend(friendOfMine.id));
  EXPECT_TRUE(StepUntilReal(runner, [&] { return Doc(me.id).FriendUids.empty(); }));
}

TEST_F(SocialFacadeTest, FriendRequestResultsBecomeAlerts) {
  // `fresh` gets no document at all, so its success case also shows that a request can reach a
  // player the store has no document for.
  Player full = Add(), busy = Add(), fresh = Add(), sender = Add();
  Ids fifty, many;
  // Both lists are filled exactly to their limit, so one more entry would exceed it. The ids in
  // them belong to nobody; only their number counts.
  for (int i = 0; i < Values::FRIEND_LIMIT; ++i) fifty.push_back("f" + std::to_string(i));
  for (int i = 0; i < Values::FRIEND_REQUEST_LIMIT; ++i) many.push_back("p" + std::to_string(i));
  Own(me, FirestoreUserData(Ids{}));
  Own(sender, FirestoreUserData(Ids{}));
  Own(full, FirestoreUserData(fifty));
  // The second list holds the pending requests, the one that has to be full for
  // ExceedPendingFriendLimit; the friend list stays empty so that its own limit is not met.
  Own(busy, FirestoreUserData(Ids{}, many, Ids{}));
  // The first case sends a request to the player's own id, which is answered as AlreadyHasFriend
  // although the friend list is empty.
  struct Case {
    std::string to;
    const char* alert;
  } cases[] = {{me.id, "AlreadyHasFriend"},
               {full.id, "ExceedFriendLimit"},
               {busy.id, "ExceedPendingFriendLimit"},
               {fresh.id, "AddFriendSuccess"}};
  for (auto& c : cases)
    EXPECT_EQ(AlertsAfter([&] { resources->SendAddFriendRequest(c.to); }),
              std::vector<std::string>{Translations::Translate(c.alert, c.alert)})
        << c.alert;

  // Between two players (the invitation's requests): no alert, also at a limit.
  alerts.shown.clear();
  // Here the sender is named first and the receiver second. This request runs into the friend
  // limit of `full`, which raised an alert in the one-argument form above.
  resources->SendAddFriendRequest(me.id, full.id);
  resources->SendAddFriendRequest(sender.id, me.id);
  // Waits for the second request to arrive, which also gives the first one time to answer before
  // the alerts are checked.
  EXPECT_TRUE(StepUntilReal(runner, [&] { return Doc(me.id).PendingFriendUids == Ids{sender.id}; }));
  EXPECT_TRUE(alerts.shown.empty());

  // Accepting names the friend in its alert.
  EXPECT_EQ(AlertsAfter([&] { resources->AcceptFriendRequest(sender.id, "Mimi"); }),
            std::vector<std::string>{Translations::Replace(Translations::Translate("BecomeFriendSuccess"), {{"$name", "Mimi"}})});
  // The comparison above would also hold if the translated text had no $name in it, as both sides
  // would then lack the name. This line rules that out.
  EXPECT_NE(alerts.shown[0].find("Mimi"), std::string::npos);
  EXPECT_EQ(Doc(me.id).FriendUids, Ids{sender.id});
}

TEST_F(SocialFacadeTest, GiftCountsOnceTheStoreTookIt) {
  Player pal = Add();
  Own(me, FirestoreUserData(Ids{pal.id}));
  Own(pal, FirestoreUserData(Ids{me.id}));
  resources->SendGift("12345678");  // no such document: the store refuses
  // A refused gift leaves nothing to wait for, so a fixed time is stepped before the counter is
  // read as still 0.
  StepFor(runner, 0.3);
  EXPECT_EQ(Values::GetWinInPackage("SendGiftDaily"), 0);
  resources->SendGift(pal.id);
  EXPECT_TRUE(StepUntilReal(runner, [&] { return Values::GetWinInPackage("SendGiftDaily") == 1; }));
  // The gift is noted in the receiver's document under the giver's id. `pal` reads it as its
  // owner, so the answer is not cut down to the public fields.
  EXPECT_EQ(Doc(pal.id, &pal).GiftSentUids, Ids{me.id});
}

TEST_F(SocialFacadeTest, CurrentUserInfoCreatesAMissingDocumentWithoutReplacingOne) {
  std::optional<FirestoreUserData> got;
  resources->GetCurrentUserInfo([&](const FirestoreUserData& d) { got = d; });
  // The optional tells a callback with an empty document from no callback at all.
  ASSERT_TRUE(StepUntilReal(runner, [&] { return got.has_value(); }));
  EXPECT_TRUE(got->FriendUids.empty());
  // Doc gives a default document, without a time, while none exists. A LastOnlineTime therefore
  // proves that the document was really created, which may happen after the callback.
  EXPECT_TRUE(StepUntilReal(runner, [&] { return Doc(me.id).LastOnlineTime.has_value(); }));
  // A request that arrived meanwhile stays.
  Player other = Add();
  resources->SendAddFriendRequest(other.id, me.id);
  ASSERT_TRUE(StepUntilReal(runner, [&] { return Doc(me.id).PendingFriendUids == Ids{other.id}; }));
  // Without the reset the value from the first call would end the next wait immediately.
  got.reset();
  resources->GetCurrentUserInfo([&](const FirestoreUserData& d) { got = d; });
  ASSERT_TRUE(StepUntilReal(runner, [&] { return got.has_value(); }));
  EXPECT_EQ(got->PendingFriendUids, Ids{other.id});

  OrvikStat::ClearTrimmedUid();
  bool failed = false;
  // Without a player id the failure callback runs inside the call: no frame is stepped before
  // `failed` is checked.
  resources->GetCurrentUserInfo([](const FirestoreUserData&) { ADD_FAILURE() << "no player id, no document"; },
                                [&] { failed = true; });
  EXPECT_TRUE(failed);
}

TEST_F(SocialFacadeTest, RecommendationsPageOnAndANewListingStartsOver) {
  OrvikStat::ClearTrimmedUid();  // the viewer has no document: every page is the others'
  std::vector<Player> others;
  for (int i = 0; i < 5; ++i) {
    others.push_back(Add());
    FirestoreUserData doc;
    // The times run from 1,000,000 to 1,000,004, so the expected order is others[4] down to
    // others[0].
    doc.LastOnlineTime = Orvik::Timestamp{1'000'000 + i, 0};  // the last added is the most recent
    Own(others.back(), doc);
  }
  // Asks for two players. False opens a new listing, true continues from where the last page
  // ended.
  auto page = [&](bool nextPage) {
    std::optional<std::vector<std::string>> ids;
    resources->GetRecommendationPlayerData(FirestoreUserData(), 2, [&](const Orvik::PlayerDocs& docs) {
      // Set even when no player came, so that an empty page still counts as an answer.
      ids.emplace();
      for (auto& [id, doc] : docs) ids->push_back(id);
    }, nextPage);
    EXPECT_TRUE(StepUntilReal(runner, [&] { return ids.has_value(); }));
    // "none" differs from the empty list, so a page that was not answered can't pass for an empty
    // one.
    return ids.value_or(std::vector<std::string>{"none"});
  };
  using V = std::vector<std::string>;
  // Five players at two a page give 4 and 3, then 2 and 1, then 0 alone, then empty pages.
  EXPECT_EQ(page(false), (V{others[4].id, others[3].id}));
  EXPECT_EQ(page(true), (V{others[2].id, others[1].id}));
  EXPECT_EQ(page(true), (V{others[0].id}));
  EXPECT_EQ(page(true), V{});
  EXPECT_EQ(page(true), V{});  // ended
  EXPECT_EQ(page(false), (V{others[4].id, others[3].id}));
  EXPECT_EQ(page(true), (V{others[2].id, others[1].id}));

  // A listing opened while a page of the old one is on its way keeps its own cursor.
  std::optional<V> stale, fresh;
  // Both requests are sent without a frame between them, so the first is still under way when the
  // second opens a new listing.
  resources->GetRecommendationPlayerData(FirestoreUserData(), 2, [&](const Orvik::PlayerDocs& d) { stale = V(d.size()); }, true);
  resources->GetRecommendationPlayerData(FirestoreUserData(), 2, [&](const Orvik::PlayerDocs& d) {
    fresh.emplace();
    for (auto& [id, doc] : d) fresh->push_back(id);
  }, false);
  ASSERT_TRUE(StepUntilReal(runner, [&] { return fresh.has_value(); }));
  // Leaves time for the old page to come in late; its callback must stay silent.
  StepFor(runner, 0.2);
  EXPECT_FALSE(stale.has_value());
  // Had the old page, which would hold others[0], moved the cursor, this page would not be 2 and
  // 1.
  EXPECT_EQ(page(true), (V{others[2].id, others[1].id}));
}

}  // namespace

namespace {

TEST(OnlineStatusTest, StartsOnceThePlayerIdExistsAndKeepsADocumentMadeMeanwhile) {
  pf::Log::SetQuiet(true);
  pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  pf::HeadlessRunner runner;
  TempDir dir;
  std::string id, otherId;
  // Only this player's traffic is recorded. `other` reaches the same directory through a transport
  // of its own, so its writes can't be taken for this player's.
  auto transport = std::make_shared<RecordingTransport>(pf::cloud::MakeEmbeddedTransport(dir.path.string()));
  auto* store = pf::GameObject::Create("store")->AddComponent<Orvik::FireStoreManager>();
  store->SetCloud(SignedInCloud(runner, transport, &id));
  store->Init("t", true);
  auto* other = pf::GameObject::Create("store")->AddComponent<Orvik::FireStoreManager>();
  other->SetCloud(SignedInCloud(runner, pf::cloud::MakeEmbeddedTransport(dir.path.string()), &otherId));
  other->Init("t", true);
  auto* realtime = pf::GameObject::Create("rtdb")->AddComponent<FirebaseRealTimeDatabaseManager>();
  auto* resources = pf::GameObject::Create("resources")->AddComponent<ResourceManager>();
  resources->fireStoreManager = pf::Ref<Orvik::FireStoreManager>(store);
  resources->firebaseRealTimeDatabaseManager = pf::Ref<FirebaseRealTimeDatabaseManager>(realtime);
  // Far longer than the roughly 11 s stepped here, so the write looked for comes from the first
  // status update and not from a repeat.
  resources->updateOnlineStatusPeriod = 1000;
  pf::Log::ClearCaptured();
  runner.Step(60);  // the cloud starts 0.7 s after the first frame
  EXPECT_TRUE(realtime->reference.has_value());
  EXPECT_TRUE(pf::Log::Contains("No uid, wait!"));

  // Meanwhile another player's request made the document.
  auto request = other->SendAddFriendRequestAsync(otherId, id, 50, 50);
  ASSERT_TRUE(StepUntilReal(runner, [&] { return request.IsDone(); }));
  // Drops the requests recorded so far, so writesTime below sees only commits made once the player
  // id is set.
  transport->Clear();
  OrvikStat::SetTrimmedUid(id);
  runner.Step(60 * 10);  // the next check, 10 s later
  // Looks for a commit that has both the field name and serverTimestamp, meaning that the store
  // sets the time and not the client's clock.
  auto writesTime = [&] {
    for (auto& r : transport->To("/store/commit"))
      if (r.body.find("LastOnlineTime") != std::string::npos && r.body.find("serverTimestamp") != std::string::npos)
        return true;
    return false;
  };
  ASSERT_TRUE(StepUntilReal(runner, writesTime));
  auto doc = store->GetUserProfileAsync(id);
  ASSERT_TRUE(StepUntilReal(runner, [&] { return doc.IsDone(); }));
  ASSERT_TRUE(doc.Succeeded() && doc.Result());
  // The first status update must add to the document that the request made; writing a blank one
  // over it would lose this id.
  EXPECT_EQ(doc.Result()->PendingFriendUids, Ids{otherId});
  ASSERT_TRUE(doc.Result()->LastOnlineTime);
}

}  // namespace
