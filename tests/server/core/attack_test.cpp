// The back-end as a stranger attacks it: every case is refused or bounded, and the forms the game
// uses still pass. Runs on every storage the tests can open.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "server/backend_client.h"
#include "server/core/service.h"
#include "server/test_storages.h"

namespace {

using srv::Json;

// One storage to run the tests on. The name becomes part of the test names, so it is kept to
// letters, digits and underscores as GoogleTest asks. A null result from open means the storage
// cannot be had here, and the test is skipped.
struct StorageKind {
  const char* name;
  std::function<std::unique_ptr<srv::Storage>()> open;
};

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again and the loop ends. The searched text must not be empty, as that would be
// found at each position.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
}

// Gives each test its own backend with a clock the test moves, a captured log and three registered
// players. Requests go through the backend like a client's, while Raw and PutRaw reach the storage
// beneath it to see or plant values that the rules would not let through.
class AttackTest : public ::testing::TestWithParam<StorageKind> {
 protected:
  // Opens the storage, builds the backend on it, registers the players and then writes the data
  // that the attacks aim at. The order is needed: the paths contain the players' ids, and each
  // write needs its player's cookie.
  void SetUp() override {
    auto storage = GetParam().open();
    // The skip returns from here with backend_ still null, and GoogleTest then does not run the
    // test body.
    if (!storage) GTEST_SKIP() << GetParam().name << ": no such storage here";
    // Kept before the pointer is moved into the backend, which owns the storage from then on.
    storage_ = storage.get();
    // The log callback takes a lock because the racing test calls Handle from several threads at
    // once. The line is copied into a string, since the view need not outlive the call.
    backend_ = std::make_unique<srv::Backend>(std::move(storage), srv::ServerConfig{}, [this] { return now_.load(); },
                                              [this](std::string_view line) {
                                                std::lock_guard lock(log_mutex_);
                                                log_.emplace_back(line);
                                              });
    me = Register(t), other = Register(t), third = Register(t);
    // The document mixes fields that others may read, such as FriendUids, with fields they may
    // not, such as GiftSentUids. PendingFriendUids and InvitationRewards start empty, so the
    // racing test can count what lands in them.
    Expect(me, "/store/commit", Writes({{{"op", "set"}, {"path", "jp_users/" + me.uid}, {"fields", {
        {"LastOnlineTime", Timestamp(1'800'000'000)}, {"FriendUids", Arr({Str(other.uid)})}, {"PendingFriendUids", Arr({})},
        {"GiftSentUids", Arr({Str("5")})}, {"SendGiftTimeDict", {{"map", {{"5", Int(1)}}}}},
        {"InvitationRewards", Arr({})}}}}}));
    // The backend picks the id of an added document, so its path is taken from the reply. It
    // stands for {mail} in the attack bodies.
    mail = Expect(me, "/store/commit", Writes({{{"op", "add"}, {"collection", "jp_users/" + me.uid + "/mails"},
                                                {"fields", {{"Title", Str("gems")}, {"Rewards", Arr({Int(500)})}}}}}))["paths"][0];
    Expect(me, "/rtdb/set", {{"path", "online/" + me.uid}, {"value", {{"state", "on"}}}});
    // The null under expect says that nothing is there yet. A level record set without any expect
    // is refused, as one of the cases below shows.
    Expect(me, "/rtdb/set", {{"path", "level_stat/level_1"}, {"value", {{"total_attempt_num", 3}}}, {"expect", nullptr}});
    chat_key = Expect(me, "/rtdb/push", {{"path", "jp_chat/world_chat/messages"}, {"value", {{"sender", "Me"}, {"text", "hi"}}}})["key"];
    Expect(me, "/store/commit", Writes({{{"op", "set"}, {"path", "jp_level_stats/level_1"}, {"fields", TopList(me.uid, 100)}}}));
  }

  static Json Writes(Json list) { return {{"writes", std::move(list)}}; }
  // Builds a top list of one entry in the typed form of the document store, where each value is
  // wrapped in the name of its type.
  static Json TopList(const std::string& uid, long long score) {
    Json entry = {{"map", {{"Uid", Str(uid)}, {"Score", Int(score)}, {"OperationNum", Int(9)}}}};
    return {{"ScoreDatas", Arr({entry})}};
  }

  // A wrong status is reported but does not stop the test, and the body is returned either way.
  Json Expect(const Player& p, const std::string& path, const Json& body, int status = 200) {
    srv::Reply r = PostJson(t, path, body, p.cookie);
    EXPECT_EQ(r.status, status) << path << " " << r.body;
    return BodyOf(r);
  }
  // Reads a stored value past the backend's rules. A missing key gives a null Json. The text is
  // copied out first and parsed after the read has ended.
  Json Raw(const std::string& space, const std::string& key) {
    std::optional<std::string> text;
    storage_->Read([&](srv::StorageTxn& txn) {
      text = txn.Get(space, key);
      return true;
    });
    return text ? Json::parse(*text) : Json();
  }
  // Stores the text as it stands, without the checks a request goes through. It must be valid JSON
  // if Raw is to read it back.
  void PutRaw(const std::string& space, const std::string& key, const std::string& value) {
    storage_->Transact([&](srv::StorageTxn& txn) {
      txn.Put(space, key, value);
      return true;
    });
  }
  // Counts over the whole log since the set-up, so a caller who wants the lines of one request
  // takes the difference of two counts.
  size_t LogLines(const std::string& part) {
    std::lock_guard lock(log_mutex_);
    return std::count_if(log_.begin(), log_.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }

  // In milliseconds, and the same moment as the LastOnlineTime of the set-up, which is in seconds.
  // It is declared before backend_ and so outlives it, as do the log and its lock.
  std::atomic<long long> now_{1'800'000'000'000LL};
  std::mutex log_mutex_;
  std::vector<std::string> log_;
  srv::Storage* storage_ = nullptr;
  std::unique_ptr<srv::Backend> backend_;
  // Reads backend_ at the time of the call, so it can be made before SetUp has filled that
  // pointer.
  Transport t = [this](const srv::Request& r) { return backend_->Handle(r); };
  Player me, other, third;
  std::string mail, chat_key;
};

// The cases share one set-up and run in the order of the table, so each sees what earlier ones
// wrote. The level record holds 3 until the game's own update raises it to 4. The checks that it
// is unchanged therefore have to stand before that case.
TEST_P(AttackTest, EveryAttackIsRefusedOrBoundedAndTheGamesFormsPass) {
  enum Who { kNobody, kMe, kOther };
  // The check is optional and gets the parsed reply. It is for what the status cannot tell, such
  // as a value that must still be there or a field that must be left out.
  struct Case {
    const char* what;
    Who who;
    const char* path;
    std::string body;  // {me} {other} {third} {mail} {chat} {deep...} are filled in below
    int status;
    std::function<void(const Json& reply)> check = {};
  };
  const std::string deepArrays = Repeat("[", 100'000) + Repeat("]", 100'000);
  // Each of the 200 levels opens two JSON objects, the map wrapper and the map itself, so the text
  // is about 400 objects deep and each level closes with two braces.
  const std::string deepValue = Repeat(R"({"map":{"a":)", 200) + R"({"integer":1})" + Repeat("}}", 200);
  const std::string deepObject = Repeat(R"({"a":)", 10'000) + "1" + Repeat("}", 10'000);
  // Adds 40 segments. Behind online/{me} that makes the 42 named in the case.
  const std::string longPath = Repeat("/a", 40);
  const std::string deep60 = Repeat(R"({"a":)", 60) + "1" + Repeat("}", 60);
  const Json level1 = {{"total_attempt_num", 3}};
  // Makes a check that reads the path again as me and compares the stored value. Path and value
  // are copied into it because the arguments are gone by the time the check runs.
  auto unchanged = [&](const std::string& path, const Json& want) {
    return [&, path, want](const Json&) {
      EXPECT_EQ(BodyOf(PostJson(t, "/rtdb/get", {{"path", path}}, me.cookie))["value"], want) << path;
    };
  };
  // Refusals stand next to the nearest form that passes, so a rule that is too strict fails as
  // well as one that is too loose. For the level record at 3, a swap to 4 passes while swaps to
  // 1,000,003 and to 0 are refused. For the top list, a score of 50 passes and the smallest 64-bit
  // number does not.
  const Case cases[] = {
      // Bodies and values nested beyond any recursion's reach, paths too deep.
      {"analytics params 100,000 arrays deep, no cookie", kNobody, "/analytics/log",
       R"({"events":[{"name":"x","params":{"a":{deepArrays}}}]})", 400},
      {"analytics params 60 objects deep, within the parse bound", kNobody, "/analytics/log",
       R"({"events":[{"name":"x","params":{deep60}}]})", 400},
      {"analytics params of the game", kNobody, "/analytics/log", R"({"events":[{"name":"x","params":{"level":{"integer":3}}}]})",
       200},
      {"a document value 200 maps deep", kMe, "/store/commit",
       R"({"writes":[{"op":"set","path":"jp_users/{me}","fields":{"a":{deepValue}}}]})", 400},
      {"a realtime value 10,000 objects deep", kMe, "/rtdb/set", R"({"path":"online/{me}","value":{deepObject}})", 400},
      {"a document path of 10 segments", kMe, "/store/get", R"({"path":"jp_users/{me}/a/b/c/d/e/f/g/h"})", 400},
      {"a realtime path of 42 segments", kMe, "/rtdb/set", R"({"path":"online/{me}{longPath}","value":1})", 400},
      // The realtime database's rules.
      {"another's online node", kOther, "/rtdb/set", R"({"path":"online/{me}","value":{"state":"off"}})", 403,
       unchanged("online/" + me.uid, {{"state", "on"}})},
      {"own online node", kMe, "/rtdb/set", R"({"path":"online/{me}/seen","value":5})", 200},
      {"reading another's online node", kOther, "/rtdb/get", R"({"path":"online/{me}"})", 200,
       [](const Json& r) { EXPECT_EQ(r["value"]["state"], "on"); }},
      {"deleting the level statistics root", kOther, "/rtdb/set", R"({"path":"level_stat","value":null})", 403,
       unchanged("level_stat/level_1", level1)},
      {"deleting a level's statistics", kOther, "/rtdb/set", R"({"path":"level_stat/level_1","value":null})", 403,
       unchanged("level_stat/level_1", level1)},
      {"a level counter raised by 1,000,000", kOther, "/rtdb/increment",
       R"({"path":"level_stat/level_1/total_attempt_num","delta":1000000,"request_id":"r1"})", 403,
       unchanged("level_stat/level_1", level1)},
      {"an increment of the root", kOther, "/rtdb/increment", R"({"path":"","delta":1,"request_id":"r0"})", 403},
      {"a level counter lowered", kOther, "/rtdb/increment",
       R"({"path":"level_stat/level_1/total_attempt_num","delta":-1,"request_id":"r2"})", 403},
      {"a delta of 1e308", kOther, "/rtdb/increment",
       R"({"path":"level_stat/level_1/total_attempt_num","delta":1e308,"request_id":"r3"})", 403,
       unchanged("level_stat/level_1", level1)},
      {"an increment without a request id", kOther, "/rtdb/increment",
       R"({"path":"level_stat/level_1/total_attempt_num","delta":1})", 400},
      {"a level record swapped for one 1,000,000 higher", kOther, "/rtdb/set",
       R"({"path":"level_stat/level_1","expect":{"total_attempt_num":3},"value":{"total_attempt_num":1000003}})", 403,
       unchanged("level_stat/level_1", level1)},
      {"a level record swapped for a lower one", kOther, "/rtdb/set",
       R"({"path":"level_stat/level_1","expect":{"total_attempt_num":3},"value":{"total_attempt_num":0}})", 403},
      {"a level record with a field of its own", kOther, "/rtdb/set",
       R"({"path":"level_stat/level_1","expect":{"total_attempt_num":3},"value":{"total_attempt_num":3,"x":1}})", 403},
      {"a level record set without a count of what was there", kOther, "/rtdb/set",
       R"({"path":"level_stat/level_1","value":{"total_attempt_num":4}})", 403},
      {"an unknown level counter", kOther, "/rtdb/increment",
       R"({"path":"level_stat/level_1/coins","delta":1,"request_id":"r4"})", 403},
      {"a level with a leading zero", kOther, "/rtdb/increment",
       R"({"path":"level_stat/level_01/total_attempt_num","delta":1,"request_id":"r5"})", 403},
      {"the game's counted update of a level", kOther, "/rtdb/set",
       R"({"path":"level_stat/level_1","expect":{"total_attempt_num":3},"value":{"total_attempt_num":4,"avg_first_pass_bubble_num":12.5}})",
       200},
      {"the game's increment of a counter", kOther, "/rtdb/increment",
       R"({"path":"level_stat/level_2/total_pass_num","delta":1,"request_id":"r6"})", 200,
       [](const Json& r) { EXPECT_EQ(r["value"], 1); }},
      {"a chat line signed with another's id and time", kOther, "/rtdb/push",
       R"({"path":"jp_chat/world_chat/messages","value":{"uid":"{me}","sender":"Me","text":"x","timestamp":1}})", 200,
       [&](const Json& r) {
         // The line was pushed with the uid of me and the time 1. It is read back by the key from
         // the reply to see what was stored in their place.
         Json line = BodyOf(PostJson(t, "/rtdb/get", {{"path", "jp_chat/world_chat/messages/" + r["key"].get<std::string>()}}, me.cookie))["value"];
         EXPECT_EQ(line["uid"], other.uid);
         // This is the starting value of now_, which no case in the table moves.
         EXPECT_EQ(line["timestamp"], 1'800'000'000'000LL);
       }},
      {"editing another's chat line", kOther, "/rtdb/set",
       R"({"path":"jp_chat/world_chat/messages/{chat}/text","value":"edited"})", 403},
      {"deleting the chat root", kOther, "/rtdb/set", R"({"path":"jp_chat","value":null})", 403,
       [&](const Json&) {
         // Reads further down than the deleted path, so a delete that got through would show here
         // even though the reply said 403.
         EXPECT_FALSE(BodyOf(PostJson(t, "/rtdb/get", {{"path", "jp_chat/world_chat/messages"}}, me.cookie))["value"].is_null());
       }},
      {"a chat line outside the messages", kOther, "/rtdb/push", R"({"path":"jp_chat/world_chat","value":{"sender":"O","text":"x"}})",
       403},
      {"a chat line of 1,001 bytes", kOther, "/rtdb/push",
       R"({"path":"jp_chat/world_chat/messages","value":{"sender":"O","text":")" + std::string(1001, 'x') + R"("}})", 400},
      {"a chat line of a field of its own", kOther, "/rtdb/push",
       R"({"path":"jp_chat/world_chat/messages","value":{"sender":"O","text":"x","coins":5}})", 400},
      {"a private chat of two others", kOther, "/rtdb/push",
       R"({"path":"jp_chat/chats/{me},{third}/messages","value":{"sender":"O","text":"x"}})", 403},
      {"reading a private chat of two others", kOther, "/rtdb/listen", R"({"path":"jp_chat/chats/{me},{third}/messages"})", 403},
      {"the world chat", kOther, "/rtdb/listen", R"({"path":"jp_chat/world_chat/messages","since":0})", 200},
      {"a path outside every rule", kOther, "/rtdb/get", R"({"path":"secrets/x"})", 403},
      {"a realtime listen since 1e300 waiting -1e300 ms", kOther, "/rtdb/listen",
       R"({"path":"jp_chat/world_chat/messages","since":1e300,"wait_ms":-1e300})", 200},
      {"a realtime listen since text", kOther, "/rtdb/listen", R"({"path":"jp_chat/world_chat/messages","since":"x"})", 400},
      // Document reads.
      {"another's mail", kOther, "/store/get", R"({"path":"{mail}"})", 403},
      {"a query of another's mails", kOther, "/store/query", R"({"query":{"collection":"jp_users/{me}/mails"}})", 403},
      {"a listen to another's mail", kOther, "/store/listen", R"({"targets":[{"doc":"{mail}"}],"since":0})", 403},
      {"a listen to a query of another's mails", kOther, "/store/listen",
       R"({"targets":[{"query":{"collection":"jp_users/{me}/mails"}}],"since":0})", 403},
      {"own mail", kMe, "/store/query", R"({"query":{"collection":"jp_users/{me}/mails"}})", 200,
       [](const Json& r) { EXPECT_EQ(r["documents"].size(), 1u); }},
      {"another's user document: its public fields only", kOther, "/store/get", R"({"path":"jp_users/{me}"})", 200,
       [&](const Json& r) {
         Json f = r["document"]["fields"];
         EXPECT_EQ(f["FriendUids"], Arr({Str(other.uid)}));
         EXPECT_TRUE(f.contains("LastOnlineTime"));
         // The set-up wrote all three fields, so their absence here means they were held back and
         // not that they never existed.
         for (const char* hidden : {"GiftSentUids", "SendGiftTimeDict", "InvitationRewards"}) EXPECT_FALSE(f.contains(hidden)) << hidden;
       }},
      {"own user document whole", kMe, "/store/get", R"({"path":"jp_users/{me}"})", 200,
       [](const Json& r) { EXPECT_TRUE(r["document"]["fields"].contains("GiftSentUids")); }},
      {"the players by id: others' public fields only", kOther, "/store/query",
       R"({"query":{"collection":"jp_users","where_id_in":["{me}"]}})", 200,
       [](const Json& r) { EXPECT_FALSE(r["documents"][0]["fields"].contains("GiftSentUids")); }},
      {"players ordered by a field others are not shown", kOther, "/store/query",
       R"({"query":{"collection":"jp_users","order_by":{"field":"GiftSentUids"}}})", 403},
      {"players ordered by their last online time", kOther, "/store/query",
       R"({"query":{"collection":"jp_users","order_by":{"field":"LastOnlineTime","descending":true},"limit":5}})", 200},
      {"a listen to another's user document: public fields only", kOther, "/store/listen",
       R"({"targets":[{"doc":"jp_users/{me}"}],"since":0})", 200,
       [](const Json& r) { EXPECT_FALSE(r["changes"][0]["snapshot"]["fields"].contains("GiftSentUids")); }},
      {"a level top list", kOther, "/store/get", R"({"path":"jp_level_stats/level_1"})", 200},
      {"a document outside the player documents", kOther, "/store/get", R"({"path":"secrets/x"})", 403},
      {"a document listen since 1e300 waiting 1e300 ms", kOther, "/store/listen",
       R"({"targets":[{"doc":"jp_level_stats/level_1"}],"since":1e300,"wait_ms":1e300})", 200},
      // Document writes.
      {"a top-list score of the smallest 64-bit number", kOther, "/store/commit",
       R"({"writes":[{"op":"set","path":"jp_level_stats/level_1","fields":{"ScoreDatas":{"array":[{"map":{"Uid":{"string":"{other}"},"Score":{"integer":-9223372036854775808}}}]}}}]})",
       403},
      {"a top-list entry of the game", kOther, "/store/commit",
       R"({"writes":[{"op":"set","path":"jp_level_stats/level_1","fields":{"ScoreDatas":{"array":[{"map":{"Uid":{"string":"{other}"},"Score":{"integer":50}}}]}}}]})",
       200},
      {"another's missing user document made with a last online time", kOther, "/store/commit",
       R"({"writes":[{"op":"set","path":"jp_users/{third}","fields":{"LastOnlineTime":{"timestamp":{"seconds":99999999999}},"PendingFriendUids":{"array":[{"string":"{other}"}]}}}]})",
       403},
      {"a friend request to a missing user document", kOther, "/store/commit",
       R"({"writes":[{"op":"set","merge":true,"path":"jp_users/{third}","fields":{"PendingFriendUids":{"arrayUnion":[{"string":"{other}"}]}}}]})",
       200},
      {"a user document of a player id with a leading zero", kOther, "/store/commit",
       R"({"writes":[{"op":"set","merge":true,"path":"jp_users/0{me}","fields":{"PendingFriendUids":{"arrayUnion":[{"string":"{other}"}]}}}]})",
       403},
      {"an invitation by a player id with a leading zero", kOther, "/store/invitation",
       R"({"collection":"jp_users","inviter":"0{me}"})", 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases are const, so the placeholders are filled in on a copy. The ids exist just at run
    // time, and text such as 0{me} turns into a player id with a leading zero.
    std::string body = c.body;
    for (auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"{me}", me.uid}, {"{other}", other.uid}, {"{third}", third.uid}, {"{mail}", mail}, {"{chat}", chat_key},
             {"{deepArrays}", deepArrays}, {"{deepValue}", deepValue}, {"{deepObject}", deepObject}, {"{deep60}", deep60}, {"{longPath}", longPath}})
      ReplaceAll(body, from, to);
    // Built by hand because a body may be nested far too deep for a Json value to be a sensible
    // way to send it, and because some cases send no cookie.
    srv::Request request;
    request.path = c.path;
    request.body = body;
    if (c.who != kNobody) request.headers.emplace_back("cookie", (c.who == kMe ? me : other).cookie);
    // Taken right before the request, since the log already holds the lines of the earlier cases.
    size_t refusals = LogLines("refused");
    srv::Reply reply = backend_->Handle(request);
    EXPECT_EQ(reply.status, c.status) << reply.body.substr(0, 300);
    // A 403 must leave exactly one line with this word in the log, and any other status none. The
    // count comes before the case's own check because that check may send requests too.
    EXPECT_EQ(LogLines("refused") - refusals, c.status == 403 ? 1u : 0u);
    if (c.check) c.check(BodyOf(reply));
  }
}

// Covers both ends of an increment: a stored value too large to raise, and a request that the
// client sends again because the reply was lost.
TEST_P(AttackTest, CountersStopAtTheirBoundAndARetriedIncrementCountsOnce) {
  const std::string node = "level_stat/level_5/total_attempt_num";
  auto increment = [&](const std::string& id) {
    return PostJson(t, "/rtdb/increment", {{"path", node}, {"delta", 1}, {"request_id", id}}, other.cookie);
  };
  // The largest signed 32-bit, signed 64-bit and unsigned 64-bit numbers. Adding 1 to the last two
  // would overflow their types, so the increment has to be refused before the sum is made.
  for (const char* stored : {"2147483647", "9223372036854775807", "18446744073709551615"}) {
    SCOPED_TRACE(stored);
    // Planted directly, because increments of 1 would take far too long to reach such values.
    PutRaw("rt", node, stored);
    // Each value gets a request id of its own. With a shared id the second answer could be a
    // replay of the first one.
    EXPECT_EQ(increment(std::string("at-") + stored).status, 409);
    EXPECT_EQ(Raw("rt", node), Json::parse(stored));
  }
  // From 7 the first request gives 8, its repeat gives 8 again, and a new id gives 9. The repeat
  // therefore returned the kept answer without adding.
  PutRaw("rt", node, "7");
  EXPECT_EQ(BodyOf(increment("once"))["value"], 8);
  EXPECT_EQ(BodyOf(increment("once"))["value"], 8);  // the answer to the lost reply, counted once
  EXPECT_EQ(BodyOf(increment("twice"))["value"], 9);
  // The same request id of another player is its own.
  srv::Reply mine = PostJson(t, "/rtdb/increment", {{"path", node}, {"delta", 1}, {"request_id", "once"}}, me.cookie);
  EXPECT_EQ(BodyOf(mine)["value"], 10);
}

TEST_P(AttackTest, SignInsAreThrottledPerAccountAndPerAddress) {
  // Sets the peer address by hand, so one process can play many clients. The path carries a /jp
  // prefix that the other log-ins of these tests leave out.
  auto logIn = [&](const Player& p, const std::string& password, const std::string& peer) {
    srv::Request r;
    r.path = "/jp/user/login_v4";
    r.body = srv::EncodeForm({{"package_name", p.package}, {"username", p.username}, {"password", password}, {"version", "8"}});
    r.peer = peer;
    return backend_->Handle(r).status;
  };
  // Five wrong passwords lock the account for a while, even from another address and with the
  // right password; then it opens again.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(logIn(me, "wrong", "10.0.0." + std::to_string(i)), 401);
  // The five failures came from five addresses and this is a sixth, so the refusal can come just
  // from the count on the account.
  EXPECT_EQ(logIn(me, me.password, "10.0.1.1"), 429);
  // The same address with another account passes, so the lock does not spread to the address.
  EXPECT_EQ(logIn(other, other.password, "10.0.1.1"), 200);
  // Sixteen minutes in milliseconds, enough for the lock to have run out.
  now_ += 16 * 60'000LL;
  EXPECT_EQ(logIn(me, me.password, "10.0.1.1"), 200);
  // One address guessing many names is refused for every name; another address is not.
  for (int i = 0; i < 30; ++i) {
    Player guess = other;
    // A new name each time keeps any single account from reaching its own limit, which leaves the
    // address as the one thing that adds up. Unknown names get the same 401 as a wrong password.
    guess.username = "nobody" + std::to_string(i);
    EXPECT_EQ(logIn(guess, "x", "10.9.9.9"), 401);
  }
  // This account has had no failed log-in and the password is right, so the 429 comes from the
  // address alone.
  EXPECT_EQ(logIn(third, third.password, "10.9.9.9"), 429);
  EXPECT_EQ(logIn(third, third.password, "10.0.2.2"), 200);
  // In process there is no address: only the account counts.
  EXPECT_EQ(logIn(other, other.password, ""), 200);
}

// The clock stands still during the burst, so no allowance comes back while it is used up and the
// result does not depend on the speed of the machine.
TEST_P(AttackTest, ChatLinesComeAtABoundedRate) {
  auto push = [&](const Player& p) {
    return PostJson(t, "/rtdb/push",
                    {{"path", "jp_chat/world_chat/messages"}, {"value", {{"sender", "O"}, {"text", "spam"}}}}, p.cookie)
        .status;
  };
  for (int i = 0; i < srv::RealtimeDb::kChatBurst; ++i) EXPECT_EQ(push(other), 200) << i;
  EXPECT_EQ(push(other), 429);
  EXPECT_EQ(push(third), 200);  // each player has its own allowance
  // One refill interval gives back exactly one line: the next push passes and the one after it is
  // refused.
  now_ += srv::RealtimeDb::kChatRefillMs;
  EXPECT_EQ(push(other), 200);
  EXPECT_EQ(push(other), 429);
}

// Two races on one document. In the first, a lost write would leave fewer friend requests than
// senders. In the second, a limit checked apart from the write would let too many invitations in.
TEST_P(AttackTest, RacingWritersOfOneDocumentLoseNothingAndPassNoLimit) {
  // Friend requests of many players at once into one document: each one lands.
  std::vector<Player> senders;
  for (int i = 0; i < 8; ++i) senders.push_back(Register(t));
  std::vector<std::thread> threads;
  // Each thread gets its own copy of the player and sends with that player's cookie.
  for (auto& p : senders)
    threads.emplace_back([&, p] {
      // The union adds one id to whatever the list holds, so the clients need not read it first.
      // Bringing the writes together is left to the backend.
      Json add = {{"PendingFriendUids", {{"arrayUnion", {Str(p.uid)}}}}};
      EXPECT_EQ(PostJson(t, "/store/commit", Writes({UpdateWrite("jp_users/" + me.uid, add)}), p.cookie).status, 200);
    });
  for (auto& th : threads) th.join();
  Json fields = BodyOf(PostJson(t, "/store/get", {{"path", "jp_users/" + me.uid}}, me.cookie))["document"]["fields"];
  // The list was empty after the set-up, so its size must be 8, one for each sender.
  EXPECT_EQ(fields["PendingFriendUids"]["array"].size(), senders.size());
  // Invitations of more players at once than the inviter may hold: exactly the limit is filed.
  std::vector<Player> invited;
  // Four more than the limit, so some have to be turned away whatever the order in which the
  // threads run.
  for (int i = 0; i < srv::ServerConfig{}.invite_reward_limit + 4; ++i) invited.push_back(Register(t));
  std::atomic<int> filed{0};
  // Allowed because the threads have been joined. Destroying a thread that is still joinable would
  // end the program.
  threads.clear();
  for (auto& p : invited)
    threads.emplace_back([&, p] {
      Json r = BodyOf(PostJson(t, "/store/invitation", {{"collection", "jp_users"}, {"inviter", me.uid}}, p.cookie));
      // Players over the limit get a different result and are not counted. The counter is atomic
      // because the threads raise it at the same time.
      if (r["result"] == "filed") ++filed;
    });
  for (auto& th : threads) th.join();
  // Too low a count would mean that a race turned away someone who still had room, and too high a
  // count that two threads passed the limit together.
  EXPECT_EQ(filed.load(), srv::ServerConfig{}.invite_reward_limit);
  fields = BodyOf(PostJson(t, "/store/get", {{"path", "jp_users/" + me.uid}}, me.cookie))["document"]["fields"];
  EXPECT_EQ(fields["InvitationRewards"]["array"].size(), static_cast<size_t>(filed.load()));
  Json mails = BodyOf(PostJson(t, "/store/query", {{"query", {{"collection", "jp_users/" + me.uid + "/mails"}}}}, me.cookie));
  // Each filed invitation has to bring its reward and its mail together, so both counts are held
  // against the same number.
  EXPECT_EQ(mails["documents"].size(), static_cast<size_t>(filed.load()) + 1);  // and the mail of the set-up
}

// Runs each test above once for each storage. Open is called anew in SetUp, and the file storage
// takes a random name each time, so tests do not find each other's data there.
INSTANTIATE_TEST_SUITE_P(
    Storages, AttackTest,
    ::testing::Values(StorageKind{"sqlite_memory", [] { return srv::OpenSqliteStorage(":memory:"); }},
                      StorageKind{"sqlite_file",
                                  [] {
                                    auto file = std::filesystem::path(::testing::TempDir()) /
                                                ("attack-" + srv::RandomHex(6) + ".db");
                                    return srv::OpenSqliteStorage(file.string());
                                  }},
                      StorageKind{"postgresql",
                                  [] {
                                    // Receives the reason when the storage cannot be opened. It is
                                    // dropped here, because SetUp skips with a message of its own.
                                    std::string why;
                                    return OpenTestStorage("postgresql", &why);
                                  }}),
    [](const ::testing::TestParamInfo<StorageKind>& info) { return std::string(info.param.name); });

}  // namespace
