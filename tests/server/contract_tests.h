/*
 * Checks the back-end's behaviour purely through requests and replies, so one table of tests
 * serves each transport and storage. The fixture asks for a transport for the storage named by the
 * test parameter and skips the test when it gets an empty one. A test then registers its own
 * players and mostly works under fresh collection, package or node names, because tests may share
 * a server. Helpers in the contract namespace send a request, check its status and return the
 * parsed reply for further checks. Some tests call the one transport from several threads, so it
 * must allow concurrent calls.
 */
#pragma once
// The behaviour every way of reaching the back-end must show, on each storage. Included by one
// test file of each way, which defines ContractTransportOn() and runs the table on the storages it
// offers:
//   INSTANTIATE_TEST_SUITE_P(Storages, BackendContract, ::testing::ValuesIn(TestStorageKinds()), StorageName);
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "server/backend_client.h"

// A transport to a back-end on that storage (test_storages.h) that lives at least as long as the
// returned function; an empty one, with `why` set, skips the table there.
Transport ContractTransportOn(const std::string& storage, std::string* why);

// GoogleTest builds a new fixture for each test and storage, so SetUp() asks for a transport each
// time. GTEST_SKIP() in SetUp() also keeps the test body from running, so a body can call its
// transport without checking for an empty function.
class BackendContract : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    std::string why;
    transport_ = ContractTransportOn(GetParam(), &why);
    if (!transport_) GTEST_SKIP() << why;
  }
  // Returns a copy of the function. What stands behind it must outlive that copy, which is the
  // promise ContractTransportOn() makes.
  Transport ContractTransport() const { return transport_; }

 private:
  Transport transport_;
};

namespace contract {

using srv::Json;

// A wrong status is recorded as a failure but does not stop the test, and the parsed body is
// returned either way. Passing `expect` makes a refusal the wanted result, so the same helper
// serves allowed and refused batches.
inline Json Commit(const Transport& t, const Player& p, Json writes, int expect = 200) {
  srv::Reply r = PostJson(t, "/store/commit", {{"writes", writes}}, p.cookie);
  EXPECT_EQ(r.status, expect) << r.body;
  return BodyOf(r);
}

// Reading a missing document is a success too: the status is 200 and the returned object has
// "exists" set to false. Tests therefore check that field, not the status, to learn whether a
// write was stored.
inline Json GetDoc(const Transport& t, const Player& p, const std::string& path) {
  srv::Reply r = PostJson(t, "/store/get", {{"path", path}}, p.cookie);
  EXPECT_EQ(r.status, 200) << r.body;
  return BodyOf(r)["document"];
}

// Keeps the order of the reply, which the query test depends on. The reply is const, so
// "documents" must be present: operator[] on a const Json cannot insert a missing key.
inline std::vector<std::string> Ids(const Json& reply) {
  std::vector<std::string> ids;
  for (auto& d : reply["documents"]) ids.push_back(d["id"]);
  return ids;
}

}  // namespace contract

TEST_P(BackendContract, BatchIsAllOrNothingAndUpdateOfMissingDocumentFailsIt) {
  using namespace contract;
  Transport t = ContractTransport();
  Player a = Register(t);
  std::string users = FreshUsers();
  std::string mine = users + "/" + a.uid;
  // An update needs an existing document, so the set creates it first, with an empty list that
  // makes a leaked change easy to see.
  Commit(t, a, Json::array({{{"op", "set"}, {"path", mine}, {"fields", {{"FriendUids", Arr({})}}}}}));
  // A set of the own document, then an update of a missing document: neither is stored.
  Json failed = Commit(
      t, a,
      Json::array({{{"op", "update"}, {"path", mine}, {"fields", {{"FriendUids", {{"arrayUnion", {Str("9")}}}}}}},
                   {{"op", "update"}, {"path", mine + "/mails/none"}, {"fields", {{"IsRead", {{"boolean", true}}}}}}}),
      404);
  // The whole batch answers 404 because of its second write alone; the first one is valid.
  EXPECT_EQ(failed["status"], "error");
  // The valid arrayUnion of "9" stands before the failing write, so a store that applied writes
  // one by one would show ["9"] here. The list must still be empty.
  EXPECT_EQ(GetDoc(t, a, mine)["fields"]["FriendUids"], Arr({}));
  // The same batch without the bad write goes through whole.
  Json ok = Commit(
      t, a,
      Json::array(
          {{{"op", "update"}, {"path", mine}, {"fields", {{"FriendUids", {{"arrayUnion", {Str("9"), Str("8")}}}}}}},
           {{"op", "add"}, {"collection", mine + "/mails"}, {"fields", {{"Title", Str("hi")}}}}}));
  // The union appends in the order given, "9" and then "8", and Arr compares order as well as
  // content.
  EXPECT_EQ(GetDoc(t, a, mine)["fields"]["FriendUids"], Arr({Str("9"), Str("8")}));
  // "paths" has one entry for each write, in batch order, so index 1 is the path generated for the
  // added mail.
  ASSERT_EQ(ok["paths"].size(), 2u);
  std::string mail = ok["paths"][1];
  // An add picks the document id itself: the path is the collection, a slash and 20 characters of
  // id.
  EXPECT_EQ(mail.size(), (mine + "/mails/").size() + 20);
  EXPECT_TRUE(GetDoc(t, a, mail)["exists"]);
}

TEST_P(BackendContract, UpdatesFollowDottedPathsArraysAndServerTime) {
  using namespace contract;
  Transport t = ContractTransport();
  Player a = Register(t);
  std::string mine = FreshUsers() + "/" + a.uid;
  // The starting values are chosen for the update that follows: "1" stands twice in the list, and
  // the map has one key to delete and one to leave alone.
  Commit(t, a,
         Json::array({{{"op", "set"},
                       {"path", mine},
                       {"fields",
                        {{"GiftSentUids", Arr({Str("1"), Str("2"), Str("1")})},
                         {"SendGiftTimeDict", {{"map", {{"5", Int(1)}, {"6", Int(2)}}}}}}}}}));
  // A dot in a field name steps into a map, so "SendGiftTimeDict.5" touches that key and not the
  // whole map. "Profile.Level.Max" starts from nothing, so the maps Profile and Level have to be
  // created on the way.
  Commit(t, a,
         Json::array({{{"op", "update"},
                       {"path", mine},
                       {"fields",
                        {{"GiftSentUids", {{"arrayRemove", {Str("1")}}}},
                         {"SendGiftTimeDict.5", {{"delete", true}}},
                         {"SendGiftTimeDict.7", {{"serverTimestamp", true}}},
                         {"Profile.Level.Max", Int(3)}}}}}));
  Json f = GetDoc(t, a, mine)["fields"];
  // Removing "1" from ["1", "2", "1"] leaves ["2"]: each equal element goes, not just the first.
  EXPECT_EQ(f["GiftSentUids"], Arr({Str("2")}));
  Json dict = f["SendGiftTimeDict"]["map"];
  EXPECT_FALSE(dict.contains("5"));
  // The update did not name key "6", so its value must survive the changes to its neighbours.
  EXPECT_EQ(dict["6"], Int(2));
  ASSERT_TRUE(dict["7"].contains("timestamp"));
  // The test cannot know the server's exact time, so it checks for a plausible Unix time in
  // seconds.
  EXPECT_GT(dict["7"]["timestamp"]["seconds"].get<long long>(), 1'600'000'000);
  EXPECT_EQ(f["Profile"]["map"]["Level"]["map"]["Max"], Int(3));
  // Malformed writes are refused before anything is written.
  Commit(t, a, Json::array({{{"op", "set"}, {"path", mine}, {"fields", {{"Bad", 5}}}}}), 400);
  // "merge" has to be a boolean; a string is refused rather than read as true.
  Commit(t, a, Json::array({{{"op", "set"}, {"path", mine}, {"fields", Json::object()}, {"merge", "yes"}}}), 400);
  // The operand of arrayUnion must be an array of typed values, and here it is a single typed
  // value.
  Commit(t, a, Json::array({UpdateWrite(mine, {{"GiftSentUids", {{"arrayUnion", Str("x")}}}})}), 400);
  // A document path has an even number of segments, collection and id in turn. Here `mine` has
  // two, so adding "/odd" makes three, which names a collection.
  Commit(t, a, Json::array({SetWrite(mine + "/odd", Json::object())}), 400);
  // The list still being ["2"] shows that the refused sets did not replace the document and the
  // refused union did not grow it.
  EXPECT_EQ(GetDoc(t, a, mine)["fields"]["GiftSentUids"], Arr({Str("2")}));
}

TEST_P(BackendContract, ConditionalUpdateWritesOnlyWhileTheFieldHoldsItsValue) {
  using namespace contract;
  Transport t = ContractTransport();
  Player a = Register(t);
  std::string mine = FreshUsers() + "/" + a.uid;
  Json added = Commit(t, a,
                      Json::array({{{"op", "add"},
                                    {"collection", mine + "/mails"},
                                    {"fields", {{"IsClaimed", {{"boolean", false}}}, {"Box", {{"map", {{"N", Int(1)}}}}}}}}}));
  const std::string mail = added["paths"][0];
  // Pairs the conditional mail update with an unconditional set of the owner's document. That
  // document does not exist yet, so its absence later proves that a refused condition stopped the
  // other write as well.
  auto claim = [&](Json when) {
    return Json::array({{{"op", "update"}, {"path", mail}, {"fields", {{"IsClaimed", {{"boolean", true}}}}}, {"when", when}},
                        {{"op", "set"}, {"path", mine}, {"fields", {{"FriendUids", Arr({})}}}}});
  };
  Json unclaimed = {{"IsClaimed", {{"boolean", false}}}};
  // A well-formed condition that does not hold answers 409; one that cannot be understood answers
  // 400. The missing field case matters: IsRead is absent from this mail, and absent does not
  // count as false.
  struct Case {
    const char* what;
    Json when;
    int status;
  } refused[] = {
      {"another value", {{"IsClaimed", {{"boolean", true}}}}, 409},
      {"a missing field", {{"IsRead", {{"boolean", false}}}}, 409},
      {"a dotted field of another value", {{"Box.N", Int(2)}}, 409},
      {"a malformed value", {{"IsClaimed", false}}, 400},
      {"no field", Json::object(), 400},
  };
  for (auto& c : refused) {
    SCOPED_TRACE(c.what);
    Commit(t, a, claim(c.when), c.status);
  }
  // A refused condition takes the rest of its batch with it; a condition is only for updates.
  EXPECT_FALSE(GetDoc(t, a, mine)["exists"]);
  // The condition would hold here, since the mail is still unclaimed, so the 400 comes from
  // joining "when" to a set.
  Commit(t, a, Json::array({{{"op", "set"}, {"path", mail}, {"fields", Json::object()}, {"when", unclaimed}}}), 400);
  // Each listed field must match. IsClaimed is still false and Box.N is 1, so this claim passes,
  // whereas the same dotted field compared with 2 was refused above.
  Json both = unclaimed;
  both["Box.N"] = Int(1);
  Commit(t, a, claim(both));
  EXPECT_EQ(GetDoc(t, a, mail)["fields"]["IsClaimed"], Json({{"boolean", true}}));
  EXPECT_TRUE(GetDoc(t, a, mine)["exists"]);
  // Once claimed, the same claim is refused.
  Json again = Commit(t, a, claim(unclaimed), 409);
  // The error text belongs to the contract as well: it has to name the failed condition, not
  // merely carry status 409.
  EXPECT_NE(again.dump().find("condition failed"), std::string::npos) << again.dump();
}

TEST_P(BackendContract, ConcurrentConditionalClaimsOfOneMailWriteOnce) {
  using namespace contract;
  Transport t = ContractTransport();
  Player a = Register(t);
  std::string mine = FreshUsers() + "/" + a.uid;
  // Six threads race for the same mail, and the race is repeated on three mails to give a faulty
  // check more chances to show.
  constexpr int kMails = 3, kThreads = 6;
  for (int m = 0; m < kMails; ++m) {
    Json added = Commit(t, a,
                        Json::array({{{"op", "add"}, {"collection", mine + "/mails"},
                                      {"fields", {{"IsClaimed", {{"boolean", false}}}}}}}));
    const std::string mail = added["paths"][0];
    std::atomic<int> written{0}, refused{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
      threads.emplace_back([&] {
        // All threads send the identical claim, so the store must check the condition and write in
        // one indivisible step. If two claims could both read false before either wrote, both
        // would be accepted.
        Json writes = Json::array({{{"op", "update"}, {"path", mail}, {"fields", {{"IsClaimed", {{"boolean", true}}}}},
                                    {"when", {{"IsClaimed", {{"boolean", false}}}}}}});
        // The next statement adds 1 to `written` for 200, 1 to `refused` for 409, and 0 for other
        // statuses. A 500 would therefore leave `refused` below 5 and fail the test instead of
        // passing as a refusal.
        int status = PostJson(t, "/store/commit", {{"writes", writes}}, a.cookie).status;
        (status == 200 ? written : refused) += status == 200 || status == 409;
      });
    // Joining comes before the counters are read and before the locals captured by reference go
    // out of scope.
    for (auto& th : threads) th.join();
    EXPECT_EQ(written.load(), 1);
    EXPECT_EQ(refused.load(), kThreads - 1);
  }
}

TEST_P(BackendContract, QueriesOrderLimitAndPage) {
  using namespace contract;
  Transport t = ContractTransport();
  std::string users = FreshUsers();
  // Players with known ids write their own documents; LastOnlineTime orders them.
  std::vector<Player> players;
  for (int i = 0; i < 12; ++i) {
    players.push_back(Register(t));
    // Because 7 and 12 share no factor, the twelve players get twelve different times: 1000, 1007,
    // 1002, 1009 and so on. There are no ties to break, and the time order differs from the order
    // of registration.
    Json fields = {{"LastOnlineTime", Timestamp(1000 + (i * 7) % 12)}};
    Commit(t, players.back(), Json::array({SetWrite(users + "/" + players.back().uid, fields)}));
  }
  const Player& me = players[0];
  // The query is taken by value so that the collection can be filled in without changing the
  // caller's object.
  auto query = [&](Json q, int expect = 200) {
    q["collection"] = users;
    srv::Reply r = PostJson(t, "/store/query", {{"query", q}}, me.cookie);
    EXPECT_EQ(r.status, expect) << r.body;
    return BodyOf(r);
  };
  // Order by time, newest first, in pages of 5 after a cursor.
  std::vector<std::string> expected;
  // Walks the time offsets downwards and finds the player holding each. Offset 11 belongs to
  // player 5, 10 to player 10, 9 to player 3, 8 to player 8 and 7 to player 1, which makes up the
  // first page.
  for (int s = 11; s >= 0; --s)
    for (int i = 0; i < 12; ++i)
      if ((i * 7) % 12 == s) expected.push_back(players[i].uid);
  Json page1 = query({{"order_by", {{"field", "LastOnlineTime"}, {"descending", true}}}, {"limit", 5}});
  EXPECT_EQ(Ids(page1), std::vector<std::string>(expected.begin(), expected.begin() + 5));
  // The cursor is the id of the last document on page one. It is exclusive, so page two starts at
  // expected[5] with neither a repeat nor a gap.
  Json page2 = query({{"order_by", {{"field", "LastOnlineTime"}, {"descending", true}}},
                      {"limit", 5},
                      {"start_after", {{"id", expected[4]}}}});
  EXPECT_EQ(Ids(page2), std::vector<std::string>(expected.begin() + 5, expected.begin() + 10));
  // Ids "in" a set: at most 10, answered in id order, missing ones left out.
  Json in = query({{"where_id_in", {players[3].uid, players[1].uid, "999999999"}}});
  // The request names player 3 before player 1 and the answer has them the other way round. The
  // unknown id is left out without an error.
  EXPECT_EQ(Ids(in), (std::vector<std::string>{players[1].uid, players[3].uid}));
  Json eleven = Json::array();
  for (int i = 0; i < 11; ++i) eleven.push_back(players[i].uid);
  // All eleven ids belong to existing documents, so it is their number, one above the limit, that
  // causes the 400.
  query({{"where_id_in", eleven}}, 400);
  // Id prefix: ids sort as text, so the prefix of the first id finds it.
  Json prefix = query({{"id_prefix", players[0].uid.substr(0, players[0].uid.size() - 1)}, {"limit", 3}});
  // Dropping the last character turns an id such as "1234" into "123", which may match
  // neighbouring ids as well. The exact count is therefore unknown, and the test checks for at
  // least one result, at most the limit, and the prefix on each.
  ASSERT_FALSE(prefix["documents"].empty());
  EXPECT_LE(prefix["documents"].size(), 3u);
  for (auto& id : Ids(prefix)) EXPECT_EQ(id.rfind(players[0].uid.substr(0, players[0].uid.size() - 1), 0), 0u);
}

namespace contract {

// Integers and the string each carry their own type tag inside the map, since a typed map holds
// typed values all the way down.
inline Json Reward(const std::string& type, long long id, long long amount) {
  return {{"map", {{"rewardType", Str(type)}, {"id", Int(id)}, {"amount", Int(amount)}}}};
}

// A mail as the invitation handler writes it.
inline Json AddMail(const std::string& user, const Json& rewards) {
  Json text = {{"map", {{"English", Str("Thanks")}, {"Japanese", Str("Thanks")}, {"Chinese", Str("Thanks")}}}};
  Json fields = {{"Title", text},
                 {"ShortDescription", text},
                 {"Description", text},
                 {"Rewards", rewards},
                 {"Date", Timestamp(1800000000)},
                 {"IsRead", {{"boolean", false}}},
                 {"IsClaimed", {{"boolean", false}}}};
  // `user` is the path of the player's document, such as "t1_users/7", and the mails form a
  // collection below it. The add leaves the mail's id to the back-end.
  return Json::array({{{"op", "add"}, {"collection", user + "/mails"}, {"fields", fields}}});
}

}  // namespace contract

TEST_P(BackendContract, AnotherPlayerWritesOnlyItsOwnIdInMyDocument) {
  using namespace contract;
  Transport t = ContractTransport();
  Player me = Register(t), other = Register(t);
  std::string users = FreshUsers();
  std::string mine = users + "/" + me.uid;
  // The owner prepares one entry for the other player and one for a third, "42", so the cases can
  // tell removing one's own entry from removing somebody else's.
  Commit(t, me,
         Json::array({{{"op", "set"},
                       {"path", mine},
                       {"fields",
                        {{"FriendUids", Arr({Str("42")})},
                         {"PendingFriendUids", Arr({})},
                         {"SendGiftTimeDict", {{"map", {{other.uid, Int(1)}, {"42", Int(2)}}}}}}}}}));
  auto update = [&](Json fields) { return Json::array({{{"op", "update"}, {"path", mine}, {"fields", fields}}}); };
  // The cases run in order against one document, and the allowed ones change it. The checks after
  // the loop look at the sum of them all, so adding, removing or reordering an allowed case may
  // change what they should expect.
  struct Case {
    const char* what;
    Json writes;
    int status;
  } cases[] = {
      {"own id into the requests", update({{"PendingFriendUids", {{"arrayUnion", {Str(other.uid)}}}}}), 200},
      {"own id out of the friends", update({{"FriendUids", {{"arrayRemove", {Str(other.uid)}}}}}), 200},
      {"own gift time entry removed", update({{"SendGiftTimeDict." + other.uid, {{"delete", true}}}}), 200},
      {"own invitation entry (the back-end files those)",
       update({{"InvitationRewards",
                {{"arrayUnion", {{{"map", {{"Uid", Str(other.uid)}, {"IsClaimed", {{"boolean", false}}}}}}}}}}}),
       403},
      {"someone else's id", update({{"PendingFriendUids", {{"arrayUnion", {Str("77")}}}}}), 403},
      {"removing a third friend", update({{"FriendUids", {{"arrayRemove", {Str("42")}}}}}), 403},
      {"another field", update({{"LastOnlineTime", {{"serverTimestamp", true}}}}), 403},
      {"a whole-document write", Json::array({{{"op", "set"}, {"path", mine}, {"fields", Json::object()}}}), 403},
      {"a delete", Json::array({{{"op", "delete"}, {"path", mine}}}), 403},
      {"a mail to me", AddMail(mine, Arr({})), 200},
      {"an invitation mail to me (the back-end files those)", AddMail(mine, Arr({Reward("Gem", -1, 50)})), 403},
      {"a mail of other rewards", AddMail(mine, Arr({Reward("Gem", -1, 5000)})), 403},
      {"a mail of two rewards", AddMail(mine, Arr({Reward("Gem", -1, 50), Reward("Gem", -1, 50)})), 403},
      {"a mail of a bare title",
       Json::array({{{"op", "add"}, {"collection", mine + "/mails"}, {"fields", {{"Title", Str("x")}}}}}), 403},
      {"a document elsewhere", Json::array({{{"op", "set"}, {"path", "elsewhere/doc"}, {"fields", Json::object()}}}),
       403},
  };
  for (auto& c : cases) {
    // The trace adds the case's description to a failure reported inside Commit(), which would
    // otherwise point at the same line for each case.
    SCOPED_TRACE(c.what);
    Commit(t, other, c.writes, c.status);
  }
  Json f = GetDoc(t, me, mine)["fields"];
  // The one entry comes from the first case; the attempt to add "77" left no mark.
  EXPECT_EQ(f["PendingFriendUids"], Arr({Str(other.uid)}));
  // Removing an id that is not in the list is allowed and changes nothing, so "42" is still there.
  EXPECT_EQ(f["FriendUids"], Arr({Str("42")}));
  EXPECT_FALSE(f["SendGiftTimeDict"]["map"].contains(other.uid));
  EXPECT_FALSE(f.contains("LastOnlineTime"));
  // A player's missing document may be created holding only the writer's id; a refused write in
  // a batch takes the allowed one with it. An id that is no player gets no document.
  Player third = Register(t);
  // The third player has an account but no document in this collection yet, so another player's
  // write has to create it.
  std::string missing = users + "/" + third.uid;
  Commit(
      t, other,
      Json::array({{{"op", "set"}, {"path", missing}, {"fields", {{"PendingFriendUids", Arr({Str(other.uid)})}}}},
                   {{"op", "update"}, {"path", mine}, {"fields", {{"GiftSentUids", {{"arrayUnion", {Str("5")}}}}}}}}),
      403);
  // The set of the missing document is allowed by itself, as the next commit shows. Here it shares
  // a batch with a refused update, so it must not be stored.
  EXPECT_FALSE(GetDoc(t, me, missing)["exists"]);
  Commit(t, other,
         Json::array({{{"op", "set"}, {"path", missing}, {"fields", {{"PendingFriendUids", Arr({Str(other.uid)})}}}}}));
  EXPECT_TRUE(GetDoc(t, me, missing)["exists"]);
  // The write has the same shape as the one just accepted; the sole difference is that no account
  // has this id.
  std::string nobody = users + "/987654321";
  Json refused = Commit(
      t, other,
      Json::array({{{"op", "set"}, {"path", nobody}, {"fields", {{"PendingFriendUids", Arr({Str(other.uid)})}}}}}),
      403);
  // Checking the text separates this refusal from the other 403 answers, which come from what a
  // write contains.
  EXPECT_NE(refused.dump().find("no such player"), std::string::npos) << refused.dump();
  EXPECT_FALSE(GetDoc(t, me, nobody)["exists"]);
  // Without a valid cookie nothing is written or read.
  srv::Reply anon = PostJson(t, "/store/get", {{"path", mine}}, "uid=" + me.uid + ":forged");
  // The id in the cookie is real but the token is not. The answer is 401, for a caller who is not
  // identified, and not the 403 given to a known player who may not do something.
  EXPECT_EQ(anon.status, 401);
}

TEST_P(BackendContract, FriendAndRequestListsStopAtTheirLimits) {
  using namespace contract;
  Transport t = ContractTransport();
  Player me = Register(t), other = Register(t);
  std::string mine = FreshUsers() + "/" + me.uid;
  const int limit = 50;  // the default friend and request limit
  std::vector<Json> full;
  // Gives the ids "90", "91" and on to "949", all different. Neither list contains the "1" used
  // below, so that union would really make the list longer.
  for (int i = 0; i < limit; ++i) full.push_back(Str("9" + std::to_string(i)));
  Commit(t, me,
         Json::array({{{"op", "set"},
                       {"path", mine},
                       {"fields", {{"FriendUids", Arr(full)}, {"PendingFriendUids", Arr(full)}}}}}));
  auto add = [&](const char* list, const std::string& id) {
    return Json::array({{{"op", "update"}, {"path", mine}, {"fields", {{list, {{"arrayUnion", {Str(id)}}}}}}}});
  };
  // Neither the owner nor another player grows a full list; shrinking it is still allowed.
  Commit(t, me, add("FriendUids", "1"), 403);
  // Adding one's own id to the requests is allowed while there is room, as the previous test
  // shows, so this 403 is due to the full list.
  Commit(t, other, add("PendingFriendUids", other.uid), 403);
  Commit(t, other, add("FriendUids", other.uid), 403);
  // Taking out "90" brings the requests from 50 down to 49, which leaves room for exactly one
  // more.
  Commit(t, me,
         Json::array(
             {{{"op", "update"}, {"path", mine}, {"fields", {{"PendingFriendUids", {{"arrayRemove", {full[0]}}}}}}}}));
  // The union that was refused a moment ago now passes and fills the list to 50 again.
  Commit(t, other, add("PendingFriendUids", other.uid));
  Json f = GetDoc(t, me, mine)["fields"];
  // The friends list was never shortened, so it must hold its original 50 after both refused
  // additions.
  EXPECT_EQ(f["FriendUids"]["array"].size(), static_cast<size_t>(limit));
  EXPECT_EQ(f["PendingFriendUids"]["array"].back(), Str(other.uid));
}

TEST_P(BackendContract, DocumentListenerSeesAnotherClientsCommit) {
  using namespace contract;
  Transport t = ContractTransport();
  Player me = Register(t), friendly = Register(t);
  std::string users = FreshUsers();
  std::string mine = users + "/" + me.uid;
  Commit(t, me, Json::array({{{"op", "set"}, {"path", mine}, {"fields", {{"PendingFriendUids", Arr({})}}}}}));
  // The two targets overlap on purpose: the document watched by path also lies in the queried
  // collection, so one commit must be reported for both.
  Json targets = Json::array({{{"doc", mine}}, {{"query", {{"collection", users}}}}});
  // The first answer comes at once with both targets.
  srv::Reply first = PostJson(t, "/store/listen", {{"targets", targets}, {"since", 0}}, me.cookie);
  // An assertion that ends the test is used because the code below indexes into this reply.
  ASSERT_EQ(first.status, 200) << first.body;
  Json firstBody = BodyOf(first);
  ASSERT_EQ(firstBody["changes"].size(), 2u);
  // The sequence number is the listener's position: handing it back as `since` asks for what
  // happened after this answer.
  long long since = firstBody["seq"];
  // A wait while nothing changes ends empty.
  Json idle =
      BodyOf(PostJson(t, "/store/listen", {{"targets", targets}, {"since", since}, {"wait_ms", 50}}, me.cookie));
  // With nothing newer than `since`, the request waits its 50 ms and still succeeds, with an empty
  // list instead of an error.
  EXPECT_TRUE(idle["changes"].empty());
  // Another player's friend request wakes the waiting listener.
  srv::Reply woken;
  // The thread just stores the reply in `woken`; the main thread reads it after join(), so the
  // variable needs no lock.
  std::thread listener([&] {
    woken = PostJson(t, "/store/listen", {{"targets", targets}, {"since", since}, {"wait_ms", 10000}}, me.cookie);
  });
  // Gives the listener time to start waiting, which the test cannot observe directly. Should the
  // commit come first all the same, `since` is older than it, so there is still a change to
  // report.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Commit(t, friendly,
         Json::array({{{"op", "update"},
                       {"path", mine},
                       {"fields", {{"PendingFriendUids", {{"arrayUnion", {Str(friendly.uid)}}}}}}}}));
  listener.join();
  ASSERT_EQ(woken.status, 200) << woken.body;
  Json changes = BodyOf(woken)["changes"];
  // Changes come in the order of the targets, the document first and the query second.
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0]["snapshot"]["fields"]["PendingFriendUids"], Arr({Str(friendly.uid)}));
  // The collection name is fresh and one document was written in it, so the query's snapshot holds
  // exactly one.
  EXPECT_EQ(changes[1]["snapshot"]["documents"].size(), 1u);
  // The position has to move forward, or the next listen would report the same commit again.
  EXPECT_GT(BodyOf(woken)["seq"].get<long long>(), since);
}

TEST_P(BackendContract, RealtimeTreePushOrderAndChildListener) {
  using namespace contract;
  Transport t = ContractTransport();
  Player a = Register(t), b = Register(t);
  std::string node = "online/" + a.uid;
  // Takes the player for each call, so that one test can write as one player and read as the
  // other.
  auto post = [&](const Player& p, const char* path, Json body, int expect = 200) {
    srv::Reply r = PostJson(t, path, body, p.cookie);
    EXPECT_EQ(r.status, expect) << path << " " << r.body;
    return BodyOf(r);
  };
  post(a, "/rtdb/set", {{"path", node + "/meta"}, {"value", {{"title", "hi"}, {"n", 2}}}});
  // Player b reads what player a wrote: reading this node is not limited to the player whose id it
  // carries.
  EXPECT_EQ(post(b, "/rtdb/get", {{"path", node}})["value"], (Json{{"meta", {{"title", "hi"}, {"n", 2}}}}));
  // Setting null deletes. Only "n" goes, and its sibling "title" stays.
  post(a, "/rtdb/set", {{"path", node + "/meta/n"}, {"value", nullptr}});
  EXPECT_EQ(post(b, "/rtdb/get", {{"path", node + "/meta"}})["value"], (Json{{"title", "hi"}}));
  // A value under a former leaf replaces it.
  post(a, "/rtdb/set", {{"path", node + "/leaf"}, {"value", 5}});
  post(a, "/rtdb/set", {{"path", node + "/leaf/count"}, {"value", 2}});
  EXPECT_EQ(post(b, "/rtdb/get", {{"path", node + "/leaf"}})["value"], (Json{{"count", 2}}));
  // An empty path is the root of the whole tree, and a player may not replace that.
  post(a, "/rtdb/set", {{"path", ""}, {"value", 1}}, 403);
  // The path lies under the same player's node as the accepted writes, so the dot in the key is
  // what earns the 400.
  post(a, "/rtdb/set", {{"path", node + "/bad.key"}, {"value", 1}}, 400);

  // Chat lines: the back-end signs them with the sender's id and its own time.
  std::string lines = "t" + srv::RandomHex(4) + "_chat/world_chat/messages";
  // Listening from 0 on a node without children answers with an empty list and gives the position
  // from which the thread below waits.
  Json start = post(b, "/rtdb/listen", {{"path", lines}, {"since", 0}});
  EXPECT_TRUE(start["added"].empty());
  Json woken;
  std::thread listener([&] {
    woken = post(b, "/rtdb/listen", {{"path", lines}, {"since", start["seq"]}, {"wait_ms", 10000}});
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::vector<std::string> keys;
  for (int i = 0; i < 5; ++i)
    keys.push_back(post(a, "/rtdb/push", {{"path", lines}, {"value", {{"sender", "A"}, {"text", std::to_string(i)}}}})["key"]);
  listener.join();
  // The listener may wake after the first push or after several, so the test relies on at least
  // one line being there and on the first being keys[0].
  ASSERT_FALSE(woken["added"].empty());
  EXPECT_EQ(woken["added"][0]["key"], keys[0]);
  Json line = woken["added"][0]["value"];
  EXPECT_EQ(line["text"], "0");
  EXPECT_EQ(line["sender"], "A");
  // The pushed value held just "sender" and "text". The id is taken from the cookie's account, so
  // a player cannot sign a line as somebody else by leaving it out.
  EXPECT_EQ(line["uid"], a.uid);
  // Chat time is in milliseconds, a thousand times the scale of the seconds found in document
  // timestamps.
  EXPECT_GT(line["timestamp"].get<long long>(), 1'600'000'000'000LL);
  // Keys pushed in one millisecond still sort in push order.
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  // Listening from 0 again returns the whole history, and the loop checks that its order is the
  // order of the pushes.
  Json all = post(b, "/rtdb/listen", {{"path", lines}, {"since", 0}});
  ASSERT_EQ(all["added"].size(), 5u);
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(all["added"][i]["key"], keys[i]);
}

TEST_P(BackendContract, ConcurrentIncrementsLoseNothingAndARetryCountsOnce) {
  using namespace contract;
  Transport t = ContractTransport();
  Player a = Register(t);
  // The final total is compared exactly, so the counter must start untouched. A random level of
  // 100000 or more makes a clash with an earlier run unlikely.
  std::string level = std::to_string(100000 + std::stoi(srv::RandomHex(3), nullptr, 16));
  std::string path = "debug_level_stat/level_" + level + "/total_attempt_num";
  constexpr int kThreads = 8, kEach = 25;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  // Request ids have the form run-thread-step, which makes all 200 different. Two increments
  // sharing an id would be counted once, and the random part keeps a later run from repeating this
  // run's ids.
  const std::string run = srv::RandomHex(4);
  // The thread number is captured by value, because the loop goes on changing `i` while earlier
  // threads are still using theirs.
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      for (int j = 0; j < kEach; ++j) {
        Json body = {{"path", path}, {"delta", 1}, {"request_id", run + "-" + std::to_string(i) + "-" + std::to_string(j)}};
        if (PostJson(t, "/rtdb/increment", body, a.cookie).status != 200) ++failures;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  // 8 threads with 25 increments each give 200. A lower number would mean that two increments read
  // the same old value.
  EXPECT_EQ(BodyOf(PostJson(t, "/rtdb/get", {{"path", path}}, a.cookie))["value"], kThreads * kEach);
  // A retry whose answer was lost carries the same request id: the first answer again.
  Json again = {{"path", path}, {"delta", 1}, {"request_id", run + "-0-0"}};
  srv::Reply retried = PostJson(t, "/rtdb/increment", again, a.cookie);
  EXPECT_EQ(retried.status, 200) << retried.body;
  // The repeated id was the first one sent by thread 0. It is answered with 200, yet the total
  // stays at 200 and does not become 201.
  EXPECT_EQ(BodyOf(PostJson(t, "/rtdb/get", {{"path", path}}, a.cookie))["value"], kThreads * kEach);
  EXPECT_EQ(PostJson(t, "/rtdb/increment", {{"path", path}, {"delta", "x"}, {"request_id", "x"}}, a.cookie).status, 400);
}

namespace contract {

// A package of its own keeps accounts from other tests out of the leaderboards, where exact counts
// are expected. The three-character ending matters too: the hub test cuts it off to get the name
// it sends.
inline std::string FreshPackage() { return "com.t" + srv::RandomHex(4) + ".jp"; }

// The account details come from `p`, so a test can alter a copy of the player to try a wrong
// password or package. Each log-in gives a new session cookie, which is dropped when `cookie` is
// null.
inline Json Login(const Transport& t, const Player& p, std::string* cookie = nullptr, int expect = 200) {
  srv::Reply r =
      PostForm(t, "/jp/user/login_v4",
               {{"package_name", p.package}, {"username", p.username}, {"password", p.password}, {"version", "8"}});
  EXPECT_EQ(r.status, expect) << r.body;
  if (cookie) *cookie = "uid=" + srv::CookieValue(r.Header("set-cookie"), "uid");
  return BodyOf(r);
}

// Hashes the part of the serial code from `start` up to but not including `end`. With "abcdefg",
// start 2 and end 5, substr(2, 3) picks "cde", and the proof is its SHA-256 in hex.
inline std::string Proof(const Json& window) {
  std::string serial = window["serial_code"];
  int start = window["start"], end = window["end"];
  return srv::Sha256Hex(serial.substr(start, end - start));
}

}  // namespace contract

TEST_P(BackendContract, EveryStatisticsRequestAnswersWithItsReplyShape) {
  using namespace contract;
  Transport t = ContractTransport();
  Player p = Register(t, FreshPackage());
  ASSERT_FALSE(p.username.empty());
  // The cookie is uid=<id>:<token>, and the id is the account's.
  EXPECT_EQ(p.cookie.rfind("uid=" + p.uid + ":", 0), 0u);
  std::string cookie;
  Json login = Login(t, p, &cookie);
  // Logging in issues a new token, so the cookie differs from the one given at registration
  // although the id is the same.
  EXPECT_NE(cookie, p.cookie);
  ASSERT_TRUE(login["game_setting"]["time_played"].is_object());
  std::string proof = Proof(login["game_setting"]["time_played"]);
  // A game has to be started first, since the record row in the table below sends the id returned
  // here.
  std::string game_id =
      std::to_string(BodyOf(PostForm(t, "/jp/casual_games/add_game_play", {}, cookie))["game_id"].get<long long>());

  struct Row {
    const char* path;
    srv::Fields form;
    std::vector<const char*> keys;
  };
  // Each row gives a path, a form that must be accepted and the keys its reply must hold. The keys
  // are a minimum: extra ones do not fail the test. One price is written "1,234.50", so a
  // thousands separator has to be accepted.
  const std::vector<Row> rows = {
      {"/casual_games/add_game_play", {}, {"game_id"}},
      {"/casual_games/add_game_record",
       {{"game_id", game_id},
        {"special_event_1", "1"},
        {"special_event_2", "0"},
        {"special_event_3", "12"},
        {"special_event_4", "0"},
        {"special_event_5", "0"}},
       {"status"}},
      {"/casual_games/get_leaderboard",
       {{"leaderboard_type", "0"}, {"leaderboard_class", "0"}},
       {"current_user", "higher_ranked_user", "last_update_time", "leaders", "status"}},
      {"/rewarded_video/back_interstitial_log",
       {{"version", "8"}, {"position", "0"}, {"impression", "1"}, {"adunitid", "unit-1"}, {"price", "0"}},
       {"status"}},
      {"/rewarded_video/back_rewarded_video_log", {{"vid_type", "44"}, {"price", "0"}}, {"status"}},
      {"/log/record_iap_log",
       {{"price", "1,234.50"},
        {"is_success", "true"},
        {"iap_data",
         R"({"product_id":"p","transaction_id":"t","receipt":"","passed_level":3,)"
         R"("challenge_level_record":0,"completed_level_num":2,"completed_challenge_num":0,"when_lose":false})"}},
       {"status"}},
      {"/log/record_iap_diamond_log",
       {{"diamond_usage", "30"}, {"product_name", "buy_diamond_gacha"}, {"is_success", "true"}},
       {"status"}},
      {"/user/set_basic_information", {{"nickname", "Mo|3|7"}, {"gender", "0"}, {"age", "25"}}, {"status"}},
      {"/user/get_nicknames_by_uids", {{"uid_list", p.uid}}, {"result", "status"}},
      {"/casual_games/add_time_played",
       {{"serial_code", proof}, {"second", "30"}},
       {"status", "total_entry", "serial_code", "start", "end"}},
  };
  for (auto& row : rows) {
    SCOPED_TRACE(row.path);
    // The accepted request uses the "/jp" prefix and the refused ones leave it out, so both
    // spellings of a path must reach the same handler.
    srv::Reply r = PostForm(t, std::string("/jp") + row.path, row.form, cookie);
    ASSERT_EQ(r.status, 200) << r.body;
    Json body = BodyOf(r);
    EXPECT_EQ(body["status"], "success");
    for (auto key : row.keys) EXPECT_TRUE(body.contains(key)) << key;
    // No cookie, a forged token, or a cookie of another name: refused.
    EXPECT_EQ(PostForm(t, row.path, row.form).status, 401);
    EXPECT_EQ(PostForm(t, row.path, row.form, "uid=" + p.uid + ":0000").status, 401);
    // The cookie is now called "xuid". Looking for the text "uid=" anywhere in the header would
    // wrongly accept it.
    EXPECT_EQ(PostForm(t, row.path, row.form, "x" + cookie).status, 401);
  }
  // The nickname contains "|" and digits and must come back unchanged, and the uid is a JSON
  // number here, not text.
  EXPECT_EQ(BodyOf(PostForm(t, "/user/get_nicknames_by_uids", {{"uid_list", p.uid}}, cookie))["result"],
            Json::array({{{"nickname", "Mo|3|7"}, {"uid", std::stoll(p.uid)}}}));

  // Malformed forms are refused with 400 and change nothing.
  const std::vector<std::pair<const char*, srv::Fields>> bad = {
      {"/casual_games/add_game_record", {{"game_id", "x"}}},
      {"/casual_games/get_leaderboard", {{"leaderboard_type", "4"}, {"leaderboard_class", "0"}}},
      {"/log/record_iap_log", {{"price", "1.00"}, {"is_success", "yes"}, {"iap_data", "{}"}}},
      {"/log/record_iap_log", {{"price", "1.00"}, {"is_success", "true"}, {"iap_data", "not json"}}},
      {"/user/set_basic_information", {{"nickname", "x"}, {"gender", "male"}, {"age", "25"}}},
      {"/casual_games/add_time_played", {{"serial_code", proof}, {"second", "-10"}}},
  };
  // The last form carries a proof that the play time row has already used. A used proof would get
  // 403, so the expected 400 shows that the negative seconds are judged before the proof.
  for (auto& [path, form] : bad) {
    SCOPED_TRACE(path);
    EXPECT_EQ(PostForm(t, path, form, cookie).status, 400);
  }
  // Wrong account details do not sign in.
  Player wrong = p;
  wrong.password = "nope";
  Login(t, wrong, nullptr, 401);
  // Name and password are both correct here; an account signs in only under the package it was
  // registered with.
  Player elsewhere = p;
  elsewhere.package = "com.other.us";
  Login(t, elsewhere, nullptr, 401);
}

TEST_P(BackendContract, PlayTimeNeedsTheProofOfTheLastWindow) {
  using namespace contract;
  Transport t = ContractTransport();
  Player p = Register(t, FreshPackage());
  std::string cookie;
  Json window = Login(t, p, &cookie)["game_setting"]["time_played"];
  EXPECT_FALSE(window["enable"]);  // not connected to the hub yet
  // `cookie` is the one from the log-in that handed out the window, and it stays the same for each
  // report.
  auto report = [&](const std::string& proof) {
    return PostForm(t, "/jp/casual_games/add_time_played", {{"serial_code", proof}, {"second", "20"}}, cookie);
  };
  // A wrong proof is refused but does not use up the window, as the correct proof is still
  // accepted right after it.
  EXPECT_EQ(report("0000").status, 403);
  srv::Reply ok = report(Proof(window));
  ASSERT_EQ(ok.status, 200) << ok.body;
  Json fresh = BodyOf(ok);
  std::string serial = fresh["serial_code"];
  int start = fresh["start"], end = fresh["end"];
  EXPECT_NE(serial, window["serial_code"]);
  // These bounds are what Proof() needs: a start within the text and a length that is not
  // negative.
  EXPECT_TRUE(0 <= start && start <= end && end <= static_cast<int>(serial.size()));
  // The earlier refused report is not counted, so the first accepted one makes the total 1.
  EXPECT_EQ(fresh["total_entry"], 1);
  // The old proof no longer counts; the new one does.
  EXPECT_EQ(report(Proof(window)).status, 403);
  // Each accepted report replaces the window, so the proofs form a chain: the next must be worked
  // out from the latest reply.
  EXPECT_EQ(report(Proof(fresh)).status, 200);
  // After a hub connect the log-in offers the play time.
  srv::Reply hub = PostForm(t, "/jp/nexarb_center/connect_game",
                            {{"token", "hub-token"},
                             {"package_name", p.package.substr(0, p.package.size() - 3)},
                             {"version", "8"},
                             {"username", p.username},
                             {"password", p.password}});
  ASSERT_EQ(hub.status, 200) << hub.body;
  // The same field was false at the first log-in, before the hub request.
  EXPECT_TRUE(Login(t, p)["game_setting"]["time_played"]["enable"]);
  EXPECT_EQ(
      PostForm(
          t, "/jp/nexarb_center/connect_game",
          {{"token", "t"}, {"package_name", "com.t"}, {"version", "8"}, {"username", p.username}, {"password", "x"}})
          .status,
      401);
}

TEST_P(BackendContract, TwoAccountsSeeEachOtherInLeaderboardsAndNicknames) {
  using namespace contract;
  Transport t = ContractTransport();
  std::string package = FreshPackage();
  Player a = Register(t, package), b = Register(t, package);
  PostForm(t, "/jp/user/set_basic_information", {{"nickname", "Ann"}, {"gender", "0"}, {"age", "25"}}, a.cookie);
  PostForm(t, "/jp/user/set_basic_information", {{"nickname", "Bo"}, {"gender", "0"}, {"age", "25"}}, b.cookie);
  // One call records one win. On the level board each win counts 1, whatever `count` is; on the
  // challenge board the highest `count` is the score.
  auto win = [&](const Player& p, const char* challenge, const char* count) {
    srv::Reply r = PostForm(t, "/jp/casual_games/add_game_record",
                            {{"game_id", "0"},
                             {"special_event_1", "1"},
                             {"special_event_2", challenge},
                             {"special_event_3", count},
                             {"special_event_4", "0"},
                             {"special_event_5", "0"}},
                            p.cookie);
    EXPECT_EQ(r.status, 200) << r.body;
  };
  // Ann's two wins score 2, not 5 + 6 = 11 and not the best value 6. Bo's single win scores 1
  // despite the higher count of 7.
  win(a, "0", "5"), win(a, "0", "6"), win(b, "0", "7");  // levels: Ann 2, Bo 1
  // Bo's second result, 4, is lower than 9 and must not replace it.
  win(a, "1", "3"), win(b, "1", "9"), win(b, "1", "4");  // challenge best: Ann 3, Bo 9
  // The type selects the period: 0 today, 1 yesterday, 2 this week, 3 last week. The class selects
  // levels with 0 and challenges with 1.
  auto board = [&](const Player& p, int type, int cls) {
    return BodyOf(PostForm(t, "/jp/casual_games/get_leaderboard",
                           {{"leaderboard_type", std::to_string(type)}, {"leaderboard_class", std::to_string(cls)}},
                           p.cookie));
  };
  for (int type : {0, 2}) {  // today and this week
    SCOPED_TRACE(type);
    Json levels = board(b, type, 0);
    ASSERT_EQ(levels["leaders"].size(), 2u);
    EXPECT_EQ(levels["leaders"][0],
              (Json{{"nickname", "Ann"}, {"rank", 1}, {"score", 2}, {"user_id", std::stoll(a.uid)}}));
    // Bo asks, so the current user is second and the higher ranked user is the one just above,
    // Ann.
    EXPECT_EQ(levels["current_user"]["rank"], 2);
    EXPECT_EQ(levels["higher_ranked_user"]["nickname"], "Ann");
    Json challenge = board(a, type, 1);
    // The two classes are ranked apart: Ann leads the levels while Bo leads the challenges with 9
    // against 3.
    EXPECT_EQ(challenge["leaders"][0]["nickname"], "Bo");
    EXPECT_EQ(challenge["leaders"][0]["score"], 9);
    EXPECT_EQ(challenge["current_user"]["score"], 3);
  }
  EXPECT_TRUE(board(a, 1, 0)["leaders"].empty());  // yesterday
  EXPECT_TRUE(board(a, 3, 1)["leaders"].empty());  // last week
  Json names = BodyOf(
      PostForm(t, "/jp/user/get_nicknames_by_uids", {{"uid_list", b.uid + ",x," + a.uid + ",999999999"}}, a.cookie));
  // Nicknames come back in the order asked for, Bo before Ann. The unreadable "x" and the unknown
  // id are skipped and do not fail the request.
  EXPECT_EQ(names["result"], Json::array({{{"nickname", "Bo"}, {"uid", std::stoll(b.uid)}},
                                          {{"nickname", "Ann"}, {"uid", std::stoll(a.uid)}}}));
  // A player of another country's package is on neither board.
  Player us = Register(t, "com.t.us");
  win(us, "0", "1");
  // The win just recorded under the other package must not turn the two leaders into three.
  EXPECT_EQ(board(a, 0, 0)["leaders"].size(), 2u);
}

TEST_P(BackendContract, LevelTopListsTakeOwnResultsOfTheExpectedShape) {
  using namespace contract;
  Transport t = ContractTransport();
  Player a = Register(t), b = Register(t);
  std::string level = "t" + srv::RandomHex(4) + "_level_stats/level_12";
  // Two entries are equal when uid and score agree, since the other fields are constant. That lets
  // the test compare whole lists.
  auto entry = [](const std::string& uid, long long score) {
    return Json{{"map",
                 {{"Uid", Str(uid)},
                  {"CharacterName", Str("Mo")},
                  {"CharacterLevel", Int(3)},
                  {"SkillLevel", Int(1)},
                  {"Score", Int(score)},
                  {"OperationNum", Int(20)}}}};
  };
  auto lists = [](Json scores) { return Json{{"ScoreDatas", scores}, {"OperationDatas", Arr({})}}; };
  // The cases run in order on one document, so the second builds on the first and the later ones
  // are refused against the list it left. `who` is a reference to a player declared above, which
  // outlives the table.
  struct Case {
    const char* what;
    const Player& who;
    Json fields;
    int status;
  } cases[] = {
      {"a first result", a, lists(Arr({entry(a.uid, 100)})), 200},
      {"another player's result kept beside its own", b, lists(Arr({entry(b.uid, 200), entry(a.uid, 100)})), 200},
      {"a result made up for someone else", b, lists(Arr({entry(b.uid, 200), entry("999", 900)})), 403},
      {"an entry changed for someone else", b, lists(Arr({entry(b.uid, 200), entry(a.uid, 5)})), 403},
      {"more than three entries", a, lists(Arr({entry(a.uid, 1), entry(a.uid, 2), entry(a.uid, 3), entry(a.uid, 4)})),
       403},
      {"a field of the wrong type", a, {{"ScoreDatas", Arr({Str("x")})}}, 403},
      {"another field", a, {{"Coins", Int(1)}}, 403},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    Commit(t, c.who, Json::array({SetWrite(level, c.fields)}), c.status);
  }
  // Still the list from the second case: none of the five refused writes changed it.
  EXPECT_EQ(GetDoc(t, a, level)["fields"]["ScoreDatas"], Arr({entry(b.uid, 200), entry(a.uid, 100)}));
  // Even a player with an entry in the list may not delete the document, because other players'
  // results would go with it.
  Commit(t, a, Json::array({{{"op", "delete"}, {"path", level}}}), 403);
  // Each write changes only the writer's entries: a write made from a copy read before another
  // player's result keeps that result, and the list stays best first, three at most.
  Commit(t, a, Json::array({SetWrite(level, lists(Arr({entry(a.uid, 300)})))}));
  // Player a sent just its own 300, without b's result. Its old 100 is replaced, b's 200 is kept,
  // and the list is sorted again with the best first.
  EXPECT_EQ(GetDoc(t, a, level)["fields"]["ScoreDatas"], Arr({entry(a.uid, 300), entry(b.uid, 200)}));
  Player c = Register(t), d = Register(t);
  Commit(t, c, Json::array({SetWrite(level, lists(Arr({entry(c.uid, 250)})))}));
  // The write is accepted with 200 although 50 would come fourth. It then drops off the end, which
  // leaves 300, 250 and 200.
  Commit(t, d, Json::array({SetWrite(level, lists(Arr({entry(d.uid, 50)})))}));
  EXPECT_EQ(GetDoc(t, a, level)["fields"]["ScoreDatas"],
            Arr({entry(a.uid, 300), entry(c.uid, 250), entry(b.uid, 200)}));
}
