// The cloud user document and its operations: the record and its reading rule alone, scenarios of
// several players in the in-process back-end, and two games against one pellmora-server.
#include "online/firestore_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/values.h"
#include "platform/cloud/cloud.h"
#include "platform/cloud/documents.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/runner.h"
#include "platform/core/time.h"
#include "platform/storage/prefs.h"
#include "support/cloud_test.h"
#include "support/temp_dir.h"

namespace {

using namespace Orvik;
using pf::Json;
using Result = FireStoreManager::AddFriendResult;
using Ids = std::vector<std::string>;
namespace V = pf::cloud::Value;

// Builds the field map by hand, so the reading rule is checked without a back-end. GiftSentUids
// and LastOnlineTime are left out, and they default differently: one to an empty list, the other
// to a time.
TEST(FirestoreUserDataTest, AbsentFieldsReadAsDefaultsAndPendingEventsCount) {
  Json fields = {{"FriendUids", V::Array({V::String("a")})},
                 {"PendingFriendUids", V::Array({V::String("p")})},
                 {"InvitationRewards", V::Array({FirestoreUserData::InvitationReward("x").ToValue(),
                                                 FirestoreUserData::InvitationReward("y", true).ToValue()})},
                 {"SendGiftTimeDict", V::Map({{"a", V::Timestamp(5)}, {"b", V::ServerTimestamp()}})}};
  FirestoreUserData read = FirestoreUserData::FromFields(fields);
  EXPECT_EQ(read.FriendUids, Ids{"a"});
  EXPECT_TRUE(read.GiftSentUids.empty());  // a removed field reads empty
  ASSERT_TRUE(read.LastOnlineTime);         // absent: the device time now
  EXPECT_GT(read.LastOnlineTime->seconds, 1'700'000'000);
  EXPECT_EQ(read.SendGiftTimeDict.at("a"), (Timestamp{5, 0}));
  EXPECT_FALSE(read.SendGiftTimeDict.at("b"));  // a time the store has not assigned reads as none
  // One request (p), no gifts, and one reward: x is open and counts, y is already claimed and does
  // not.
  EXPECT_EQ(read.GetPendingEventCount(), 1 + 0 + 1);

  read.GiftSentUids = {"g1", "g2", "g3"};
  EXPECT_EQ(read.GetPendingEventCount(), 1 + 3 + 1);
  // Nothing separates the three lists, so the last uid of one runs straight into the label of the
  // next.
  EXPECT_EQ(FirestoreUserData(Ids{"a", "b"}, Ids{"c"}, Ids{}).ToString(), "FriendUids: a,bPendingFriendUids: cGiftSentUids: ");
  EXPECT_EQ(FirestoreUserData::InvitationReward("7", true).ToString(), "uid:7,IsClaimedTrue");
  // Equality looks at the claimed flag as well as the uid; the comparisons of whole
  // InvitationRewards lists need that to tell an open reward from a claimed one.
  EXPECT_FALSE(FirestoreUserData::InvitationReward("7") == FirestoreUserData::InvitationReward("7", true));

  // Written and read back, nothing changes.
  FirestoreUserData back = FirestoreUserData::FromFields(read.ToFields());
  EXPECT_EQ(back.FriendUids, read.FriendUids);
  EXPECT_EQ(back.GiftSentUids, read.GiftSentUids);
  EXPECT_EQ(back.InvitationRewards, read.InvitationRewards);
  // This time came from the device clock at the first read. ToFields has to write it out, because
  // a second read that found it absent would take a new one.
  EXPECT_EQ(back.LastOnlineTime, read.LastOnlineTime);
}

// The collection names are a country prefix, then temp_ when the release flag is off, then a fixed
// ending. Countries 1 and 2 have names of their own, an unknown number such as 7 is used as it
// stands, and no stored country gives other.
TEST(FireStoreManagerSetupTest, CollectionsFollowCountryAndReleaseFlag) {
  pf::HeadlessRunner runner;
  pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  struct Case {
    std::optional<int> country;
    bool release;
    const char *users, *levels;
  } cases[] = {
      {2, true, "us_users", "us_level_stats"},
      {2, false, "us_temp_users", "us_temp_level_stats"},
      {std::nullopt, true, "other_users", "other_level_stats"},
      {1, true, "jp_users", "jp_level_stats"},
      {7, true, "7_users", "7_level_stats"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.users);
    // The case without a country has to delete the key, because the case before it left a 0 there
    // further down the loop.
    if (c.country) pf::PlayerPrefs::SetInt("__Country__", *c.country);
    else pf::PlayerPrefs::DeleteKey("__Country__");
    // The flag is static and outlives the loop; the last case leaves it true.
    Values::IsReleaseVersion = c.release;
    // Each case takes a new component: the plain Init() settles the names once per component, so a
    // reused one would keep the names of the case before.
    auto* m = pf::GameObject::Create("store")->AddComponent<FireStoreManager>();
    m->Init();
    EXPECT_EQ(m->userCollectionRef, c.users);
    EXPECT_EQ(m->passLevelStatCollectionRef, c.levels);
    // Once per component; the explicit form re-targets.
    pf::PlayerPrefs::SetInt("__Country__", 0);
    m->Init();
    EXPECT_EQ(m->userCollectionRef, c.users);
    // The explicit form takes prefix and release flag as arguments, so false gives the temp names
    // even in the cases where Values::IsReleaseVersion is true.
    m->Init("test", false);
    EXPECT_EQ(m->userCollectionRef, "test_temp_users");
    EXPECT_EQ(m->passLevelStatCollectionRef, "test_temp_level_stats");
    pf::DestroyImmediate(m->gameObject());
  }
}

TEST(FireStoreManagerSetupTest, OnlineStatusRoutineWritesAtOnceThenEachPeriodOfRealTime) {
  pf::Log::SetQuiet(true);
  pf::HeadlessRunner runner;  // 1/60 s frames
  auto transport = std::make_shared<RecordingTransport>();
  auto* m = pf::GameObject::Create("store")->AddComponent<FireStoreManager>();
  m->SetCloud(std::make_shared<pf::cloud::Cloud>(transport));
  m->Init("test", true);
  // The scale is set before the routine starts; a routine that waited in scaled game time would
  // never reach its second write.
  pf::Time::SetTimeScale(0);  // the game paused: the routine still counts real time
  m->StartCoroutine(m->UpdateUserOnlineStatusCoroutine("42", 1.0f));
  // Counts only the commits whose body names this player's document, so other traffic cannot pass
  // for a status write.
  auto writes = [&] {
    int n = 0;
    for (auto& r : transport->To("/store/commit")) n += r.body.find("test_users/42") != std::string::npos;
    return n;
  };
  runner.Step();
  EXPECT_TRUE(StepUntilReal(runner, [&] { return writes() == 1; }, 5));
  // Drops the first write, so that the counts below start again from zero.
  transport->Clear();
  // 50 frames of 1/60 s are about 0.83 s, short of the 1 s period; the 15 further down bring it to
  // 65 frames, about 1.08 s, and past it.
  runner.Step(50);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // time for a wrong write to arrive
  EXPECT_EQ(writes(), 0);
  runner.Step(15);
  EXPECT_TRUE(StepUntilReal(runner, [&] { return writes() >= 1; }, 5));
  // The time scale is global, so it is put back for the tests that run afterwards.
  pf::Time::SetTimeScale(1);
}

// Players, each a signed-in client with its own manager, over one back-end.
class Players {
 public:
  // The factory is called once for each player, which gives every client its own transport; the
  // players meet in the back-end behind it, not in a shared client object.
  Players(pf::HeadlessRunner& runner, std::function<std::shared_ptr<pf::cloud::Transport>()> transport)
      : runner_(runner), transport_(std::move(transport)) {
    // The counter keeps this object's collections apart from other Players in the process, the
    // process id from other processes. The first object in process 4711 gets t1_4711, so its users
    // are in t1_4711_users.
    country_ = "t" + std::to_string(++counter_) + "_" + std::to_string(::getpid());
  }
  // The manager belongs to its game object, not to this record; the pointer here only refers to
  // it.
  struct Player {
    std::shared_ptr<pf::cloud::Cloud> cloud;
    FireStoreManager* store = nullptr;
    std::string id;
  };

  // Signs in a new client and points its manager at the shared collections. No user document is
  // made: a test that needs one calls Own, and the tests of a missing document count on its
  // absence. The returned reference stays valid while more players are added.
  Player& Add() {
    std::string id;
    auto cloud = SignedInCloud(runner_, transport_(), &id);
    auto* store = pf::GameObject::Create("store")->AddComponent<FireStoreManager>();
    store->SetCloud(cloud);
    store->Init(country_, true);
    list_.push_back(std::make_unique<Player>(Player{cloud, store, id}));
    return *list_.back();
  }

  // Steps the runner until the task is done. A time-out is recorded as a test failure but does not
  // stop the test. The result refers to the argument, so for a task made in the call it must be
  // used or copied within the same statement.
  template <class T>
  const RemoteTask<T>& Wait(const RemoteTask<T>& task) {
    EXPECT_TRUE(StepUntilReal(runner_, [&] { return task.IsDone(); }));
    return task;
  }
  // For calls that must succeed: a failed task is reported with its error text. The result is
  // returned by value, so it outlives a task made in the call.
  template <class T>
  T Ok(const RemoteTask<T>& task) {
    Wait(task);
    EXPECT_TRUE(task.Succeeded()) << task.Error();
    return task.Result();
  }
  // The document as the store holds it now.
  FirestoreUserData Doc(Player& reader, const std::string& id) {
    // Any signed-in player may be the reader, not just the owner of the document. A missing
    // document fails the test but yields a default record, so the caller does not dereference an
    // empty optional.
    auto read = Ok(reader.store->GetUserProfileAsync(id));
    EXPECT_TRUE(read) << "no document " << id;
    return read.value_or(FirestoreUserData());
  }
  // A new own document of these friends.
  void Own(Player& p, Ids friends = {}) { Ok(p.store->SetUserProfileAsync(p.id, FirestoreUserData(std::move(friends)))); }

 private:
  // Only referred to: the test's runner has to outlive this object.
  pf::HeadlessRunner& runner_;
  std::function<std::shared_ptr<pf::cloud::Transport>()> transport_;
  std::string country_;
  // Held by pointer, because tests keep several references from Add at once and a growing vector
  // would move the records themselves.
  std::vector<std::unique_ptr<Player>> list_;
  static inline int counter_ = 0;
};

// Gives each scenario its own runner, directory and players. The order of the members matters:
// players takes a reference to runner and its factory reads dir, so both are built before it and
// destroyed after it. The embedded transports of all players open the same directory, which is how
// they share one store.
class FireStoreScenarioTest : public ::testing::Test {
 protected:
  void SetUp() override { pf::Log::SetQuiet(true); }
  pf::HeadlessRunner runner;
  TempDir dir;
  Players players{runner, [this] { return pf::cloud::MakeEmbeddedTransport(dir.path.string()); }};
};

// Every row sends a request to t, and its result shows which check answers first: the sender
// itself or an existing friend, then t's friend limit, then t's limit of pending requests.
TEST_F(FireStoreScenarioTest, FriendRequestChecksInOrder) {
  auto &t = players.Add(), &a = players.Add(), &b = players.Add(), &c = players.Add();
  // The second id only fills a place: with two friends a limit of 2 means a full list.
  players.Own(t, {a.id, "friend-2"});
  // The rows build on one another and cannot be reordered: b takes the first of two pending
  // places, its repeat takes none, and c takes the second.
  struct Case {
    const char* what;
    Players::Player* from;
    int friendLimit, requestLimit;
    Result expected;
  } cases[] = {
      {"to itself", &t, 50, 50, Result::AlreadyBeFriend},
      {"already a friend", &a, 50, 50, Result::AlreadyBeFriend},
      {"friend list full", &b, 2, 50, Result::ExceedFriendLimit},
      {"first request", &b, 50, 2, Result::Success},
      {"repeated request", &b, 50, 2, Result::Success},
      {"second request", &c, 50, 2, Result::Success},
  };
  for (auto& cs : cases) {
    SCOPED_TRACE(cs.what);
    EXPECT_EQ(players.Ok(cs.from->store->SendAddFriendRequestAsync(cs.from->id, t.id, cs.friendLimit, cs.requestLimit)), cs.expected);
  }
  auto& d = players.Add();
  // The requests of b and c fill both places, so a third sender is turned away with requestLimit
  // 2.
  EXPECT_EQ(players.Ok(d.store->SendAddFriendRequestAsync(d.id, t.id, 50, 2)), Result::ExceedPendingFriendLimit);
  FirestoreUserData doc = players.Doc(t, t.id);
  // The repeated request of b left a single entry, and the order is that of arrival.
  EXPECT_EQ(doc.PendingFriendUids, (Ids{b.id, c.id}));
  EXPECT_EQ(doc.FriendUids, (Ids{a.id, "friend-2"}));

  // A player without a document gets one holding the request; an id that is no player is refused.
  auto& fresh = players.Add();
  EXPECT_EQ(players.Ok(a.store->SendAddFriendRequestAsync(a.id, fresh.id, 50, 50)), Result::Success);
  EXPECT_EQ(players.Doc(a, fresh.id).PendingFriendUids, Ids{a.id});
  // Wait and not Ok, because here the failure is the expected outcome.
  auto refused = players.Wait(a.store->SendAddFriendRequestAsync(a.id, "987654321", 50, 50));
  EXPECT_TRUE(refused.Failed());
  EXPECT_NE(refused.Error().find("no such player"), std::string::npos) << refused.Error();
  // A missing document is a successful read with an empty result, not a failed task. It also shows
  // that the refused request created nothing.
  EXPECT_FALSE(players.Ok(a.store->GetUserProfileAsync("987654321")));
  EXPECT_TRUE(players.Wait(a.store->SendAddFriendRequestAsync("", t.id, 50, 50)).Failed());
}

TEST_F(FireStoreScenarioTest, CreatingAnOwnDocumentKeepsOneMadeMeanwhile) {
  auto &p = players.Add(), &q = players.Add();
  // p has no document yet, so q's request creates it; the creation that follows must find it there
  // and leave q's request in place.
  EXPECT_EQ(players.Ok(q.store->SendAddFriendRequestAsync(q.id, p.id, 50, 50)), Result::Success);
  players.Ok(p.store->CreateUserProfileAsync(p.id, std::nullopt));
  FirestoreUserData doc = players.Doc(p, p.id);
  EXPECT_EQ(doc.PendingFriendUids, Ids{q.id});
  EXPECT_TRUE(doc.FriendUids.empty());
  // Online status: the field is written, and fails for a player without a document.
  players.Ok(p.store->UpdateUserOnlineStatusAsync(p.id));
  auto& none = players.Add();
  EXPECT_TRUE(players.Wait(none.store->UpdateUserOnlineStatusAsync(none.id)).Failed());
  // The failed status update must not have created a document as a side effect.
  EXPECT_FALSE(players.Ok(none.store->GetUserProfileAsync(none.id)));
}

TEST_F(FireStoreScenarioTest, AcceptAllTakesTwelveInSetsAndKeepsARequestThatArrivedMeanwhile) {
  auto& p = players.Add();
  players.Own(p, {"old-friend"});
  std::vector<Players::Player*> requesters;
  for (int i = 0; i < 12; ++i) {
    requesters.push_back(&players.Add());
    players.Own(*requesters.back());
    ASSERT_EQ(players.Ok(requesters.back()->store->SendAddFriendRequestAsync(requesters.back()->id, p.id, 50, 50)), Result::Success);
  }
  // This copy is what the accept works from. It is taken before the late request, so the two
  // differ by exactly that one entry.
  FirestoreUserData held = players.Doc(p, p.id);
  ASSERT_EQ(held.PendingFriendUids.size(), 12u);
  auto& late = players.Add();
  players.Own(late);
  ASSERT_EQ(players.Ok(late.store->SendAddFriendRequestAsync(late.id, p.id, 50, 50)), Result::Success);

  EXPECT_EQ(players.Ok(p.store->AcceptAllFriendRequestAsync(held, p.id, 50)), Result::Success);
  FirestoreUserData doc = players.Doc(p, p.id);
  // The old friend plus the twelve accepted requests.
  EXPECT_EQ(doc.FriendUids.size(), 13u);
  EXPECT_EQ(doc.FriendUids.front(), "old-friend");
  EXPECT_EQ(doc.PendingFriendUids, Ids{late.id});
  for (auto* r : requesters) EXPECT_EQ(players.Doc(p, r->id).FriendUids, Ids{p.id});
  // The friends come back, read in two sets; "old-friend" has no document.
  EXPECT_EQ(players.Ok(p.store->GetFriendsUserDataAsync(doc)).size(), 12u);
  // The stored document still holds the late request; the answer is NoFriendsToAdd because the
  // copy passed in has no requests.
  EXPECT_EQ(players.Ok(p.store->AcceptAllFriendRequestAsync(FirestoreUserData(), p.id, 50)), Result::NoFriendsToAdd);
}

// With a limit of 2 only c has room: a and b already have two friends each, c has one.
TEST_F(FireStoreScenarioTest, AcceptChecksTheLimitOnBothSides) {
  auto &p = players.Add(), &a = players.Add(), &b = players.Add(), &c = players.Add();
  players.Own(p);
  players.Own(a, {"x1", "x2"});
  players.Own(b, {"x3", "x4"});
  players.Own(c, {a.id});
  for (auto* r : {&a, &b, &c}) players.Ok(r->store->SendAddFriendRequestAsync(r->id, p.id, 50, 50));
  FirestoreUserData held = players.Doc(p, p.id);
  // The result reports that a limit was met, not that nothing was done: c has become a friend all
  // the same, and the requests of a and b are gone.
  EXPECT_EQ(players.Ok(p.store->AcceptAllFriendRequestAsync(held, p.id, 2)), Result::ExceedFriendLimit);
  FirestoreUserData doc = players.Doc(p, p.id);
  EXPECT_EQ(doc.FriendUids, Ids{c.id});
  EXPECT_TRUE(doc.PendingFriendUids.empty());
  EXPECT_EQ(players.Doc(p, c.id).FriendUids, (Ids{a.id, p.id}));
  EXPECT_EQ(players.Doc(p, a.id).FriendUids, (Ids{"x1", "x2"}));

  // One accept: a full requester loses the request; a full own list keeps it.
  players.Ok(a.store->SendAddFriendRequestAsync(a.id, p.id, 50, 50));
  // p has one friend and so has room under the limit of 2; it is a, with two, that is full.
  EXPECT_EQ(players.Ok(p.store->AcceptFriendRequestAsync(p.id, a.id, 2, false)), Result::ExceedFriendLimit);
  EXPECT_TRUE(players.Doc(p, p.id).PendingFriendUids.empty());
  auto& d = players.Add();
  players.Own(d);
  players.Ok(d.store->SendAddFriendRequestAsync(d.id, p.id, 50, 50));
  // With a limit of 1 it is p that is full, through its friend c, while d has no friends. The
  // request stays, and the later accept with limit 50 can still use it.
  EXPECT_EQ(players.Ok(p.store->AcceptFriendRequestAsync(p.id, d.id, 1, false)), Result::ExceedFriendLimit);
  EXPECT_EQ(players.Doc(p, p.id).PendingFriendUids, Ids{d.id});
  EXPECT_TRUE(players.Doc(p, d.id).FriendUids.empty());
  EXPECT_EQ(players.Ok(p.store->AcceptFriendRequestAsync(p.id, d.id, 50, false)), Result::Success);
  EXPECT_EQ(players.Doc(p, d.id).FriendUids, Ids{p.id});
}

TEST_F(FireStoreScenarioTest, GiftsClaimAllAndRemoveFriend) {
  auto &f = players.Add(), &a = players.Add(), &b = players.Add(), &c = players.Add();
  for (auto* p : {&f, &a, &b, &c}) players.Own(*p);
  for (auto* p : {&a, &b, &c}) {
    p->store->DirectMutualAddFriends(p->id, f.id);
    // No task is taken from the call above, so f's document is read again until the new friend
    // shows up. Each read steps the same runner from inside this condition.
    EXPECT_TRUE(StepUntilReal(runner, [&] {
      auto doc = players.Doc(*p, f.id).FriendUids;
      return std::find(doc.begin(), doc.end(), p->id) != doc.end();
    }));
  }
  players.Ok(a.store->SendGiftAsync(a.id, f.id));
  players.Ok(a.store->SendGiftAsync(a.id, f.id));
  players.Ok(b.store->SendGiftAsync(b.id, f.id));
  FirestoreUserData held = players.Doc(f, f.id);
  // a sent twice and is listed once.
  EXPECT_EQ(held.GiftSentUids, (Ids{a.id, b.id}));
  // Two checks in one: at() throws if no entry was written, and the value must be a time the store
  // has already assigned.
  ASSERT_TRUE(players.Doc(a, a.id).SendGiftTimeDict.at(f.id));
  players.Ok(c.store->SendGiftAsync(c.id, f.id));
  // Claim-all takes the gifts it saw; C's later gift stays.
  players.Ok(f.store->RemoveAllGiftsAsync(f.id, held));
  EXPECT_EQ(players.Doc(f, f.id).GiftSentUids, Ids{c.id});
  players.Ok(f.store->RemoveGiftAsync(f.id, c.id));
  EXPECT_TRUE(players.Doc(f, f.id).GiftSentUids.empty());

  // Send-all: a friend without a document is skipped, the others are gifted.
  auto& ghost = players.Add();
  players.Ok(f.store->SetUserProfileAsync(f.id, FirestoreUserData(Ids{a.id, ghost.id, b.id})));
  // The result names the friends that were really gifted, in the order asked for.
  EXPECT_EQ(players.Ok(f.store->SendGiftBatchAsync(f.id, {a.id, ghost.id, b.id})), (Ids{a.id, b.id}));
  EXPECT_EQ(players.Doc(a, a.id).GiftSentUids, Ids{f.id});
  // The skipped friend gets no gift time either, so it does not look as if it had been gifted.
  EXPECT_EQ(players.Doc(f, f.id).SendGiftTimeDict.count(ghost.id), 0u);

  // Removing a friend takes the gifts and the gift times of both sides.
  players.Ok(a.store->RemoveFriendAsync(a.id, f.id));
  // There is something to remove on both sides: a held f's gift and its own gift time for f, and f
  // held a gift time for a from the batch.
  FirestoreUserData fa = players.Doc(f, f.id), aa = players.Doc(a, a.id);
  EXPECT_EQ(std::count(fa.FriendUids.begin(), fa.FriendUids.end(), a.id), 0);
  EXPECT_EQ(std::count(aa.FriendUids.begin(), aa.FriendUids.end(), f.id), 0);
  EXPECT_TRUE(aa.GiftSentUids.empty());
  EXPECT_EQ(fa.SendGiftTimeDict.count(a.id), 0u);
  EXPECT_EQ(aa.SendGiftTimeDict.count(f.id), 0u);
}

TEST_F(FireStoreScenarioTest, InvitationRewardTurnsClaimedOnce) {
  auto &r = players.Add(), &x = players.Add();
  players.Own(r);
  players.Ok(x.store->AddInvitationRewardAsync(r.id, x.id));
  EXPECT_EQ(players.Doc(r, r.id).GetPendingEventCount(), 1);
  // The second claim must succeed and change nothing: still one entry, still claimed.
  for (int i = 0; i < 2; ++i) {
    players.Ok(r.store->GetInvitationRewardAsync(r.id, x.id));
    EXPECT_EQ(players.Doc(r, r.id).InvitationRewards, std::vector{FirestoreUserData::InvitationReward(x.id, true)});
  }
}

// The page limit counts documents before the player and its friends are dropped. From newest to
// oldest, page one reads 4 and 3 and returns 4, page two returns 2 and 1, page three reads only
// the asking player.
TEST_F(FireStoreScenarioTest, RecentlyOnlinePagesAndPrefixSearch) {
  std::vector<Players::Player*> list;
  for (int i = 0; i < 5; ++i) {
    list.push_back(&players.Add());
    FirestoreUserData doc;
    // One second apart, so the order is fixed: the last player made is the newest.
    doc.LastOnlineTime = Timestamp{1'800'000'000 + i, 0};
    players.Ok(list.back()->store->SetUserProfileAsync(list.back()->id, doc));
  }
  // The oldest asks, its friend (the second newest) is left out after the limit.
  auto& me = *list[0];
  FirestoreUserData mine = players.Doc(me, me.id);
  // Changed in this local copy only and never stored: the queries leave out the friends named in
  // the record passed to them.
  mine.FriendUids = {list[3]->id};
  auto ids = [](const PlayerDocs& docs) {
    Ids out;
    for (auto& [id, d] : docs) out.push_back(id);
    return out;
  };
  auto first = players.Ok(me.store->QueryRandomPlayers(mine, me.id, 2, true, std::nullopt));
  EXPECT_EQ(ids(first.queryResult), Ids{list[4]->id});
  ASSERT_TRUE(first.endQueryCursor);
  // The cursor is the last document read, even though that one was dropped from the result;
  // otherwise the next page would read it again.
  EXPECT_EQ(first.endQueryCursor->id, list[3]->id);
  auto second = players.Ok(me.store->QueryRandomPlayers(mine, me.id, 2, false, first.endQueryCursor));
  EXPECT_EQ(ids(second.queryResult), (Ids{list[2]->id, list[1]->id}));
  auto third = players.Ok(me.store->QueryRandomPlayers(mine, me.id, 2, false, second.endQueryCursor));
  EXPECT_TRUE(third.queryResult.empty());  // only the asking player is left
  auto last = players.Ok(me.store->QueryRandomPlayers(mine, me.id, 2, false, third.endQueryCursor));
  EXPECT_TRUE(last.queryResult.empty());
  EXPECT_FALSE(last.endQueryCursor);
  // Asking for a further page without a cursor gives nothing, rather than starting again from the
  // newest.
  auto none = players.Ok(me.store->QueryRandomPlayers(mine, me.id, 2, false, std::nullopt));
  EXPECT_TRUE(none.queryResult.empty());
  EXPECT_FALSE(none.endQueryCursor);

  // Prefix search: an id equal to the prefix matches; the player and its friends are dropped.
  EXPECT_EQ(ids(players.Ok(me.store->QueryPlayersByUidPrefix(mine, me.id, list[2]->id, 5))), Ids{list[2]->id});
  EXPECT_TRUE(players.Ok(me.store->QueryPlayersByUidPrefix(mine, me.id, list[3]->id, 5)).empty());
  // Other ids may begin with the same characters, so the result need not be empty; only the
  // player's own id must be missing.
  for (auto& [id, doc] : players.Ok(me.store->QueryPlayersByUidPrefix(mine, me.id, me.id, 5))) EXPECT_NE(id, me.id);
}

// The three calls report through callbacks, so each step waits for its flag before the next;
// reading before the write is confirmed could still find no level 12.
TEST_F(FireStoreScenarioTest, LevelTopListReadsWritesAndReportsAMissingLevel) {
  auto& p = players.Add();
  bool missing = false, found = false;
  pf::Log::ClearCaptured();
  p.store->GetPassLevelRanking(12, [&](const PassLevelRanking&) { found = true; }, [&] { missing = true; });
  EXPECT_TRUE(StepUntilReal(runner, [&] { return missing; }));
  EXPECT_FALSE(found);
  PassLevelRanking ranking;
  ranking.ScoreDatas = {{p.id, "Bun", 3, 2, 1200, 17}};
  bool written = false;
  p.store->SetPassLevelRanking(12, ranking, [&] { written = true; });
  EXPECT_TRUE(StepUntilReal(runner, [&] { return written; }));
  std::optional<PassLevelRanking> read;
  p.store->GetPassLevelRanking(12, [&](const PassLevelRanking& r) { read = r; }, nullptr);
  EXPECT_TRUE(StepUntilReal(runner, [&] { return read.has_value(); }));
  EXPECT_EQ(read->ScoreDatas, ranking.ScoreDatas);
  EXPECT_TRUE(read->OperationDatas.empty());
}

// Two games against one pellmora-server on loopback.
TEST(FireStoreServerTest, TwoGamesBecomeFriendsGiftAndShareATopList) {
  pf::Log::SetQuiet(true);
  TempDir dir;
  ServerProcess server;
  ASSERT_TRUE(server.Start((dir.path / "data").string(), (dir.path / "server.log").string()));
  pf::HeadlessRunner runner;
  // The factory reads the port when a player is added, so the server has to be started before the
  // first Add.
  Players players(runner, [&] { return pf::cloud::MakeRemoteTransport("http://127.0.0.1:" + std::to_string(server.port())); });
  auto &a = players.Add(), &b = players.Add();
  players.Own(a);
  players.Own(b);

  std::optional<FirestoreUserData> seenByB;
  auto listener = b.store->AddUserDataListener(b.id, [&](const FirestoreUserData& d) { seenByB = d; });
  ASSERT_EQ(players.Ok(a.store->SendAddFriendRequestAsync(a.id, b.id, 50, 50)), Result::Success);
  // Waits for the listener to deliver the change; b never asks for its document here.
  ASSERT_TRUE(StepUntilReal(runner, [&] { return seenByB && seenByB->PendingFriendUids == Ids{a.id}; }));
  EXPECT_EQ(seenByB->GetPendingEventCount(), 1);
  ASSERT_EQ(players.Ok(b.store->AcceptFriendRequestAsync(b.id, a.id, 50, false)), Result::Success);
  EXPECT_EQ(players.Doc(a, a.id).FriendUids, Ids{b.id});
  EXPECT_EQ(players.Doc(b, b.id).FriendUids, Ids{a.id});

  players.Ok(a.store->SendGiftAsync(a.id, b.id));
  ASSERT_TRUE(StepUntilReal(runner, [&] { return seenByB && seenByB->GiftSentUids == Ids{a.id}; }));
  // Copied, because the listener overwrites seenByB whenever the runner is stepped.
  FirestoreUserData held = *seenByB;
  players.Ok(b.store->RemoveAllGiftsAsync(b.id, held));
  // By now the document has no gifts, so this is a claim-all with nothing to claim, which must
  // succeed as well.
  players.Ok(b.store->RemoveAllGiftsAsync(b.id, players.Doc(b, b.id)));
  EXPECT_TRUE(players.Doc(b, b.id).GiftSentUids.empty());

  PassLevelRanking ranking;
  ranking.ScoreDatas = {{a.id, "Bun", 1, 1, 900, 20}};
  bool written = false;
  a.store->SetPassLevelRanking(3, ranking, [&] { written = true; });
  ASSERT_TRUE(StepUntilReal(runner, [&] { return written; }));
  std::optional<PassLevelRanking> readByB;
  b.store->GetPassLevelRanking(3, [&](const PassLevelRanking& r) { readByB = r; }, nullptr);
  ASSERT_TRUE(StepUntilReal(runner, [&] { return readByB.has_value(); }));
  EXPECT_EQ(readByB->ScoreDatas, ranking.ScoreDatas);

  // Two requests at once both arrive.
  auto &c = players.Add(), &d = players.Add();
  // Both requests are started before either is waited for, so neither write can count on the other
  // being finished.
  auto fromC = c.store->SendAddFriendRequestAsync(c.id, b.id, 50, 50);
  auto fromD = d.store->SendAddFriendRequestAsync(d.id, b.id, 50, 50);
  EXPECT_EQ(players.Ok(fromC), Result::Success);
  EXPECT_EQ(players.Ok(fromD), Result::Success);
  Ids pending = players.Doc(b, b.id).PendingFriendUids;
  // Which of the two arrives first is open, so both lists are sorted before they are compared.
  std::sort(pending.begin(), pending.end());
  Ids both = {c.id, d.id};
  std::sort(both.begin(), both.end());
  EXPECT_EQ(pending, both);

  // A writing B's friend list beyond its own id is refused.
  std::string error;
  bool done = false;
  // Goes past the manager's operations straight to the database: a, signed in as itself, tries to
  // put c into b's friends. The server has to refuse, and the list read afterwards is unchanged.
  a.store->db().Update(b.store->UserPath(b.id), {{"FriendUids", V::ArrayUnion({V::String(c.id)})}},
                       [&](const std::string& e) { error = e, done = true; });
  ASSERT_TRUE(StepUntilReal(runner, [&] { return done; }));
  EXPECT_NE(error.find("403"), std::string::npos) << error;
  EXPECT_EQ(players.Doc(b, b.id).FriendUids, Ids{a.id});
}

}  // namespace
