// The cloud client over both ways to the back-end: in process, and against pellmora-server on a
// loopback port. The same cases run on each; failures come from a FaultyTransport.
#include "platform/cloud/cloud.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/cloud/documents.h"
#include "platform/core/log.h"
#include "support/cloud_test.h"
#include "support/server_process.h"
#include "support/temp_dir.h"

namespace {

using pf::Json;
using namespace pf::cloud;

// Each case runs once per way, chosen by GetParam. Tests get a client from SignedIn, start calls
// on it and step the runner until the callbacks have come; ids holds the accounts in the order
// they signed in, so ids[0] belongs to the first client.
class CloudTest : public BothWaysTest {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    if (GetParam() == Way::Remote) {
      // A fatal failure in SetUp skips the test body, so no case runs against a server that is not
      // there.
      ASSERT_TRUE(suiteServer->started) << "pellmora-server did not start";
    }
  }

  // A base transport of the way under test.
  std::shared_ptr<Transport> Base() { return suiteServer->Transport(GetParam(), dir.path.string()); }
  // A client signed in to a new account.
  std::shared_ptr<Cloud> SignedIn(std::shared_ptr<Transport> transport = nullptr) {
    // Registers through the ordinary request path, so a transport passed in must let this call
    // through; tests that inject faults set them only afterwards. With no transport given, the
    // client gets a new Base().
    auto cloud = std::make_shared<Cloud>(transport ? transport : Base());
    Request r;
    r.path = "/jp/user/register_v4";
    r.body = EncodeForm({{"package_name", "com.pellmora.jp"}, {"version", "7"}});
    r.headers = {{"content-type", "application/x-www-form-urlencoded"}};
    std::optional<Reply> reply;
    cloud->Send(r, [&](const Reply& rep) { reply = rep; });
    EXPECT_TRUE(StepUntilReal(runner, [&] { return reply.has_value(); }));
    if (reply && reply->Ok()) {
      std::string cookie = CookieValue(reply->Header("set-cookie"), "uid");
      cloud->SetSession("uid=" + cookie);
      // The whole cookie value is the session, while the account id is the part before the colon:
      // "12:abc" gives "12". Document paths are built from this id.
      ids.push_back(cookie.substr(0, cookie.find(':')));
    }
    return cloud;
  }
  // Runs one call and waits for its callback.
  template <class Call>
  void Await(Call call) {
    // Hands the call a closure that its callback must run, then steps the runner until it has. The
    // closure refers to this local flag, so it must not be run after Await has returned. A wait
    // that runs out fails the test but returns only from Await, not from the test body.
    bool done = false;
    call([&] { done = true; });
    ASSERT_TRUE(StepUntilReal(runner, [&] { return done; }));
  }
  // Gives a new collection name on each call, such as "t3_4242_users" from counter and process id,
  // so tests and parallel runs do not meet in the same documents. Keep the result in a variable
  // when several paths must share a collection.
  std::string Users() { return "t" + std::to_string(++counter) + "_" + std::to_string(::getpid()) + "_users"; }

  TempDir dir;
  pf::HeadlessRunner runner;
  std::vector<std::string> ids;
  // Static, because each test gets a new fixture object and a member would start from 0 again.
  static inline int counter = 0;
};

TEST_P(CloudTest, CompletionsRunOnALaterFrameNeverInsideTheCall) {
  auto cloud = SignedIn();
  DocumentStore store(*cloud);
  // True for as long as Get has not returned. A callback run from within the call would see it
  // still set and fail.
  bool inside = true, called = false;
  store.Get(Users() + "/" + ids[0], [&](const DocumentSnapshot* doc, const std::string& error) {
    EXPECT_FALSE(inside);
    ASSERT_NE(doc, nullptr) << error;
    // A document that does not exist is an answer, not an error: the snapshot is there with exists
    // false. A null snapshot stands for a failed call.
    EXPECT_FALSE(doc->exists);
    called = true;
  });
  inside = false;
  EXPECT_FALSE(called);
  EXPECT_TRUE(StepUntilReal(runner, [&] { return called; }));
}

TEST_P(CloudTest, AConditionalUpdateTellsARefusedConditionFromAFailure) {
  auto cloud = SignedIn();
  DocumentStore store(*cloud);
  std::string mail = Users() + "/" + ids[0] + "/mails/m1";
  // The mail has to exist with IsClaimed false, or the first conditional update would have nothing
  // to match.
  Await([&](auto done) {
    store.Set(mail, {{"IsClaimed", Value::Boolean(false)}}, false, [done](const std::string&) { done(); });
  });
  const Json unclaimed = {{"IsClaimed", Value::Boolean(false)}};
  const Json claim = {{"IsClaimed", Value::Boolean(true)}};
  struct Outcome {
    bool written = false;
    std::string error;
  };
  // Runs the same claim on the given store and returns both callback values, as only the pair
  // tells the outcomes apart: written; not written with an empty error, when the condition did not
  // hold; not written with an error, when the call failed.
  auto update = [&](DocumentStore& on) {
    Outcome out;
    Await([&](auto done) {
      // The callback runs on a later frame, when the lambda that received done has already
      // returned, so done is copied. The result can be held by reference because Await does not
      // return before the callback has run. The other calls in this file follow the same pattern.
      on.UpdateWhen(mail, unclaimed, claim, [&, done](bool w, const std::string& e) { out = {w, e}, done(); });
    });
    return out;
  };
  Outcome first = update(store);
  EXPECT_TRUE(first.written) << first.error;
  // The first update made IsClaimed true, so the same condition no longer matches and the claim
  // cannot be made twice.
  Outcome second = update(store);
  EXPECT_FALSE(second.written);
  EXPECT_EQ(second.error, "");
  // A batch of plain Commit with a condition that fails is an error, not a silent success.
  std::string error;
  Await([&](auto done) {
    store.Commit(WriteBatch().UpdateWhen(mail, unclaimed, claim), [&, done](const std::string& e) { error = e, done(); });
  });
  // 409 is the HTTP status for a conflict; here the refused condition comes back as error text,
  // since this callback has no written flag.
  EXPECT_NE(error.find("409"), std::string::npos) << error;
  // Offline: not written, and the failure is told.
  auto offline = std::make_shared<FaultyTransport>(Base());
  offline->SetFault(FaultyTransport::Fault::Offline);
  auto cut = std::make_shared<Cloud>(offline);
  // The second client takes over the session, so it acts as the same account and differs only in
  // its transport.
  cut->SetSession(cloud->Session());
  DocumentStore cutStore(*cut);
  Outcome failed = update(cutStore);
  EXPECT_FALSE(failed.written);
  EXPECT_NE(failed.error, "");
}

TEST_P(CloudTest, BatchIsAllOrNothingAndAnUpdateOfAMissingDocumentFails) {
  auto cloud = SignedIn();
  DocumentStore store(*cloud);
  std::string users = Users(), mine = users + "/" + ids[0];
  std::string error;
  // The Set alone would succeed, but the Update names a mail that was never made. The whole batch
  // must fail, and the read below shows that the Set left nothing behind.
  Await([&](auto done) {
    store.Commit(WriteBatch()
                     .Set(mine, {{"Nickname", Value::String("Ann")}})
                     .Update(mine + "/mails/none", {{"Read", Value::Boolean(true)}}),
                 [&, done](const std::string& e) { error = e, done(); });
  });
  EXPECT_NE(error, "");
  std::optional<DocumentSnapshot> after;
  Await([&](auto done) {
    store.Get(mine, [&, done](const DocumentSnapshot* d, const std::string&) { after = *d, done(); });
  });
  EXPECT_FALSE(after->exists);

  // Unlike Set, Update does not create: the document is still missing, so this fails outside a
  // batch too.
  Await([&](auto done) {
    store.Update(mine, {{"Nickname", Value::String("Bo")}}, [&, done](const std::string& e) { error = e, done(); });
  });
  EXPECT_NE(error, "");

  // Writes in a batch apply in order, so the Update finds the document that the Set before it
  // makes. The dotted name reaches into the map and turns Wins from 1 into 2, and ArrayUnion on a
  // field that is not there yet starts a new array.
  Await([&](auto done) {
    store.Commit(
        WriteBatch()
            .Set(mine, {{"Nickname", Value::String("Ann")}, {"Stats", Value::Map({{"Wins", Value::Integer(1)}})}})
            .Update(mine, {{"Stats.Wins", Value::Integer(2)}, {"FriendUids", Value::ArrayUnion({Value::String("9")})}}),
        [&, done](const std::string& e) { error = e, done(); });
  });
  EXPECT_EQ(error, "");
  Await([&](auto done) {
    store.Get(mine, [&, done](const DocumentSnapshot* d, const std::string&) { after = *d, done(); });
  });
  ASSERT_TRUE(after->exists);
  EXPECT_EQ(after->Get("Nickname"), "Ann");
  EXPECT_EQ(after->Get("Stats.Wins"), 2);
  EXPECT_EQ(after->Get("FriendUids"), Json::array({"9"}));

  // Another player's document is not ours to write.
  std::string other = users + "/1";
  Await([&](auto done) {
    store.Set(other, {{"Nickname", Value::String("x")}}, false, [&, done](const std::string& e) { error = e, done(); });
  });
  // 403 is the HTTP status for forbidden. The path ends in an id other than the signed-in
  // account's own.
  EXPECT_NE(error.find("403"), std::string::npos) << error;
}

// Four players each write their own document, since an account may not set another's; the first
// one then queries them all.
TEST_P(CloudTest, QueriesOrderLimitAndPageAndAddMakesIds) {
  std::string users = Users();
  std::vector<std::shared_ptr<Cloud>> players;
  for (int i = 0; i < 4; ++i) {
    players.push_back(SignedIn());
    DocumentStore store(*players.back());
    Await([&](auto done) {
      store.Set(users + "/" + ids.back(), {{"LastOnlineTime", Value::Timestamp(1000 + 10 * (i % 2) + i, 0)}}, false,
                [done](const std::string& e) {
                  EXPECT_EQ(e, "");
                  done();
                });
    });
  }
  // Seconds past 1000: ids[0] 0, ids[1] 11, ids[2] 2, ids[3] 13. Others' documents are ordered only
  // by what others are shown of them.
  DocumentStore store(*players[0]);
  // Descending order is ids[3] (13), ids[1] (11), ids[2] (2), ids[0] (0). A limit of 2 cuts it
  // after ids[1].
  Query q;
  q.collection = users;
  q.orderBy = "LastOnlineTime";
  q.descending = true;
  q.limit = 2;
  std::vector<std::string> got;
  Await([&](auto done) {
    store.Run(q, [&, done](const std::vector<DocumentSnapshot>* docs, const std::string& e) {
      ASSERT_NE(docs, nullptr) << e;
      for (auto& d : *docs) got.push_back(d.id);
      done();
    });
  });
  EXPECT_EQ(got, (std::vector<std::string>{ids[3], ids[1]}));
  // The next page starts after the last row of the previous one, given by both its id and its
  // value in the ordered field: 1011 is the time ids[1] wrote. Order and limit stay as they were.
  q.startAfterId = ids[1];
  q.startAfterValue = Value::Timestamp(1011, 0);
  got.clear();
  Await([&](auto done) {
    store.Run(q, [&, done](const std::vector<DocumentSnapshot>* docs, const std::string&) {
      for (auto& d : *docs) got.push_back(d.id);
      done();
    });
  });
  EXPECT_EQ(got, (std::vector<std::string>{ids[2], ids[0]}));

  Query in;
  in.collection = users;
  // An id with no document is left out of the result rather than reported as an error. The
  // comparison uses sets, so no order is expected of this query.
  in.whereIdIn = {ids[2], "0", ids[0]};
  got.clear();
  Await([&](auto done) {
    store.Run(in, [&, done](const std::vector<DocumentSnapshot>* docs, const std::string&) {
      for (auto& d : *docs) got.push_back(d.id);
      done();
    });
  });
  EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), (std::set<std::string>{ids[0], ids[2]}));

  std::string id;
  Await([&](auto done) {
    store.Add(users + "/" + ids[0] + "/mails", {{"Title", Value::String("hi")}},
              [&, done](const std::string& newId, const std::string& e) {
                EXPECT_EQ(e, "");
                id = newId;
                done();
              });
  });
  // The caller gives only the collection; the new document's id of 20 characters arrives in the
  // callback.
  EXPECT_EQ(id.size(), 20u);
}

TEST_P(CloudTest, ListenersSeeAnotherClientsCommit) {
  auto me = SignedIn();
  auto friendly = SignedIn();
  std::string users = Users(), mine = users + "/" + ids[0];
  DocumentStore myStore(*me), theirStore(*friendly);
  Await([&](auto done) {
    myStore.Set(mine, {{"FriendUids", Value::Array({})}}, false, [done](const std::string&) { done(); });
  });
  std::vector<Json> seen;
  auto registration = myStore.Listen(mine, [&](const DocumentSnapshot& doc) { seen.push_back(doc.Get("FriendUids")); });
  // A listener is first told the document as it stands, without any change. Waiting for that call
  // keeps the later update from being mixed up with it.
  ASSERT_TRUE(StepUntilReal(runner, [&] { return seen.size() == 1; }));
  EXPECT_EQ(seen[0], Json::array());

  // The other player adds its own id to my friend list, as a friend request does.
  Await([&](auto done) {
    // The writer is not the owner of this document, yet adding its own id to FriendUids is
    // allowed, while a Set on another player's document is refused with 403.
    theirStore.Update(mine, {{"FriendUids", Value::ArrayUnion({Value::String(ids[1])})}}, [done](const std::string& e) {
      EXPECT_EQ(e, "");
      done();
    });
  });
  ASSERT_TRUE(StepUntilReal(runner, [&] { return seen.size() == 2; }));
  EXPECT_EQ(seen[1], Json::array({ids[1]}));

  // A removed listener hears nothing more.
  registration.Remove();
  // The write is awaited first, so the change has really been made before the quiet time starts;
  // otherwise silence would prove nothing.
  Await([&](auto done) {
    myStore.Update(mine, {{"FriendUids", Value::ArrayRemove({Value::String(ids[1])})}},
                   [done](const std::string&) { done(); });
  });
  StepFor(runner, 0.4);
  EXPECT_EQ(seen.size(), 2u);
}

TEST_P(CloudTest, RealtimePushOrderChildListenerAndConcurrentIncrements) {
  auto a = SignedIn();
  auto b = SignedIn();
  RealtimeDb dbA(*a), dbB(*b);
  // Joins process id and counter, so the chat and the counted node below are new to this run and
  // start out empty.
  const std::string run = std::to_string(::getpid()) + std::to_string(++counter);
  const std::string chat = "t" + run + "_chat/world_chat/messages";

  std::vector<std::string> added;
  auto listener = dbA.OnChildAdded(chat, [&](const std::string&, const Json& v) {
    // Runs for each child in the order received. The pushed value holds only sender and text, so
    // the uid checked here was added on the way.
    added.push_back(v["text"]);
    EXPECT_EQ(v["uid"], ids[1]);  // the back-end signs each line with its sender
  });
  std::vector<std::string> keys;
  for (std::string text : {"one", "two", "three"}) {
    // Each push is awaited before the next begins, which fixes the order the listener has to see.
    Await([&](auto done) {
      dbB.Push(chat, {{"sender", "B"}, {"text", text}}, [&, done](const std::string& key, const std::string& e) {
        EXPECT_EQ(e, "");
        keys.push_back(key);
        done();
      });
    });
  }
  // Keys sort as text in the order of the pushes, so sorting by key gives the order in time.
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  ASSERT_TRUE(StepUntilReal(runner, [&] { return added.size() == 3; }));
  EXPECT_EQ(added, (std::vector<std::string>{"one", "two", "three"}));

  // Two clients, many increments in flight at once: none is lost.
  const std::string counted = "debug_level_stat/level_" + run + "/total_attempt_num";
  const int each = 20;
  int answered = 0;
  // None of these calls is awaited, so all 40 are started before the runner takes a step,
  // alternating between the two clients. If a client read the value and wrote back the sum, some
  // would overwrite each other and the total would fall short of 40.
  for (int i = 0; i < each; ++i)
    for (RealtimeDb* db : {&dbA, &dbB})
      db->Increment(counted, 1, [&](const Json* v, const std::string& e) {
        EXPECT_NE(v, nullptr) << e;
        ++answered;
      });
  ASSERT_TRUE(StepUntilReal(runner, [&] { return answered == 2 * each; }));
  Json total;
  Await([&](auto done) {
    dbA.Read(counted, [&, done](const Json* v, const std::string&) { total = *v, done(); });
  });
  EXPECT_EQ(total, 2 * each);

  // A null removes a node of the player's own.
  const std::string own = "online/" + ids[0] + "/level_3";
  // The first round writes an object, the second a null over it, so the node is known to have
  // existed before it was removed.
  for (const Json& value : {Json{{"plays", total}}, Json()}) {
    Await([&](auto done) {
      dbA.Set(own, value, [done](const std::string& e) {
        EXPECT_EQ(e, "");
        done();
      });
    });
  }
  Await([&](auto done) {
    dbB.Read(own, [&, done](const Json* v, const std::string&) { total = *v, done(); });
  });
  // A missing node is read as a JSON null behind a valid pointer, not as a null pointer. The
  // variable held 40 before, so this null comes from the read.
  EXPECT_TRUE(total.is_null());
}

TEST_P(CloudTest, InjectedFailuresReachTheCallerAsErrors) {
  auto faulty = std::make_shared<FaultyTransport>(Base());
  // The sign-in goes through the same transport, so it has to come before the first SetFault.
  auto cloud = SignedIn(faulty);
  DocumentStore store(*cloud);
  std::string mine = Users() + "/" + ids[0];
  struct Case {
    FaultyTransport::Fault fault;
    std::string error;
  };
  // Each fault must keep its own reason up to the caller: the name not resolved, no connection, or
  // a reply that is not JSON. The fault is replaced in each round, and the same client goes on
  // being used.
  for (const Case& c :
       {Case{FaultyTransport::Fault::Offline, "resolve"}, Case{FaultyTransport::Fault::Refused, "connect"},
        Case{FaultyTransport::Fault::Malformed, "not JSON"}}) {
    faulty->SetFault(c.fault);
    std::string error;
    Await([&](auto done) {
      store.Get(mine, [&, done](const DocumentSnapshot* doc, const std::string& e) {
        EXPECT_EQ(doc, nullptr);
        error = e;
        done();
      });
    });
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  // A server that never answers: the call waits, then fails when the client lets it go.
  faulty->SetFault(FaultyTransport::Fault::NoAnswer);
  bool answered = false;
  // The flag turns true only on a null document, so a wrong success would leave the last wait to
  // run out.
  store.Get(mine, [&](const DocumentSnapshot* doc, const std::string&) { answered = doc == nullptr; });
  // Waits until the transport holds the request, so that Release has something to let go.
  ASSERT_TRUE(StepUntilReal(runner, [&] { return faulty->held() == 1; }));
  StepFor(runner, 0.1);
  EXPECT_FALSE(answered);
  faulty->Release();
  EXPECT_TRUE(StepUntilReal(runner, [&] { return answered; }));
}

TEST_P(CloudTest, TheBackEndsTimeComesFromItsClockAndAFailureIsAnError) {
  auto faulty = std::make_shared<FaultyTransport>(Base());
  Cloud cloud(faulty);  // the clock needs no account
  auto ask = [&] {
    std::optional<int64_t> time;
    // Stays in place if the callback never runs, so the failure message says so.
    std::string error = "no answer";
    Await([&](auto done) {
      cloud.ServerTime([&, done](std::optional<int64_t> ms, const std::string& e) {
        time = ms;
        error = e;
        done();
      });
    });
    return std::pair{time, error};
  };
  const auto [time, error] = ask();
  ASSERT_TRUE(time) << error;
  const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
  // Both times are in milliseconds since the Unix epoch; one minute is allowed between the two
  // clocks.
  EXPECT_NEAR(static_cast<double>(*time), static_cast<double>(now), 60000);
  // The same malformed reply that a document read calls "not JSON" is told here as a reply without
  // a time.
  for (auto [fault, reason] : {std::pair{FaultyTransport::Fault::Offline, "resolve"},
                               std::pair{FaultyTransport::Fault::Malformed, "has no time"}}) {
    faulty->SetFault(fault);
    const auto [none, why] = ask();
    EXPECT_FALSE(none);
    EXPECT_NE(why.find(reason), std::string::npos) << why;
  }
}

INSTANTIATE_TEST_SUITE_P(BothWays, CloudTest, ::testing::Values(Way::Embedded, Way::Remote), WayName);

TEST(CloudTimeTest, AReplyWithoutAWholePositiveTimeIsRefused) {
  pf::Log::SetQuiet(true);
  pf::HeadlessRunner runner;
  auto transport = std::make_shared<RecordingTransport>();
  Cloud cloud(transport);
  // Text, a negative number, a missing field, an array in place of an object and a fraction: each
  // comes with status 200, so it is the content that has to be checked, and each ends in the same
  // error.
  for (const char* body : {R"({"now_ms": "soon"})", R"({"now_ms": -5})", R"({"status": "success"})", R"([1])",
                           R"({"now_ms": 1.5})"}) {
    SCOPED_TRACE(body);
    transport->SetScript([body](const Request&) { return Answer(200, body); });
    bool answered = false;
    cloud.ServerTime([&](std::optional<int64_t> ms, const std::string& error) {
      EXPECT_FALSE(ms);
      EXPECT_EQ(error, "the reply has no time");
      answered = true;
    });
    ASSERT_TRUE(StepUntilReal(runner, [&] { return answered; }));
  }
  // Five bodies, five requests: a refused reply is not asked for again.
  EXPECT_EQ(transport->To("/time").size(), 5u);
  EXPECT_EQ(transport->Requests()[0].timeout_seconds, 5);
}

TEST(RemoteTransportTest, PlainHttpOnlyToThisMachine) {
  struct Case {
    const char* url;
    bool accepted;
  };
  // Plain http is accepted for localhost and for loopback addresses in IPv4 and IPv6, including
  // others of the 127 range, while https may go to another host. The host is judged as a whole: a
  // name that only begins like a loopback address is refused, as are a user part, another scheme
  // and a missing one.
  for (const Case& c :
       {Case{"http://127.0.0.1:8080", true}, Case{"http://localhost:9", true}, Case{"http://127.4.5.6:80/", true},
        Case{"http://[::1]:8080", true}, Case{"https://play.example.org", true}, Case{"http://10.0.0.2:8080", false},
        Case{"http://example.org", false}, Case{"http://127.0.0.1.example.org", false},
        Case{"http://user@127.0.0.1", false}, Case{"ftp://127.0.0.1", false}, Case{"127.0.0.1:80", false}}) {
    std::string why;
    EXPECT_EQ(MakeRemoteTransport(c.url, &why) != nullptr, c.accepted) << c.url << ": " << why;
  }
  // A refused setting makes a client whose calls fail with the reason.
  pf::Log::SetQuiet(true);
  // FromSetting still returns a client here, so callers need no null check; the reason turns up as
  // the error of each Exchange.
  auto cloud = Cloud::FromSetting("http://192.168.1.5:8080", "");
  EXPECT_NE(cloud->transport().Exchange(Request{}).error.find("127.0.0.1"), std::string::npos);
}

// A program that registers no back-end of its own refuses the embedded way with a log line, and
// every call fails with the reason instead of reaching a back-end.
TEST(EmbeddedTransportTest, WithoutARegisteredBackEndTheEmbeddedWayIsRefused) {
  pf::Log::SetQuiet(true);
  pf::Log::ClearCaptured();
  TempDir dir;
  {
    // Takes the registration away until the end of this block, so every check that needs it gone
    // has to stay inside the braces.
    WithoutEmbeddedBackend none;
    std::string why;
    EXPECT_EQ(MakeEmbeddedTransport(dir.path.string(), &why), nullptr);
    EXPECT_NE(why.find("no back-end of its own"), std::string::npos) << why;
    for (const char* setting : {"", "embedded"}) {
      auto cloud = Cloud::FromSetting(setting, dir.path.string());
      Reply reply = cloud->transport().Exchange(Request{});
      EXPECT_FALSE(reply.Answered()) << setting;
      // The client's calls carry the very text that the direct attempt gave as its reason.
      EXPECT_EQ(reply.error, why) << setting;
    }
    EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "cloud: the embedded back-end is refused"));
    // The refusal comes before storage is touched: no database file is left in the folder.
    EXPECT_FALSE(std::filesystem::exists(dir.path / "cloud.db"));
  }
  // The registered one serves again.
  auto transport = MakeEmbeddedTransport(dir.path.string());
  ASSERT_NE(transport, nullptr);
  Request time;
  time.path = "/time";
  // Exchange returns the reply directly, so no runner has to be stepped here.
  EXPECT_TRUE(transport->Exchange(time).Ok());
}

// A server that takes the connection and never answers: the time-out ends the request.
TEST(RemoteTransportTest, ASilentServerEndsInATimeOut) {
  // Only bind and listen, no accept: the kernel completes the connection from the backlog, so the
  // client gets through, sends its request and waits for a reply that never comes.
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  // The port was left at 0, which lets the system pick a free one; getsockname then writes the
  // chosen port into addr for the URL below.
  socklen_t len = sizeof addr;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  auto transport = MakeRemoteTransport("http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)));
  Request request;
  request.path = "/jp/user/login_v4";
  request.timeout_seconds = 1;
  // A steady clock, as a change of the wall clock during the wait would spoil the measurement.
  auto start = std::chrono::steady_clock::now();
  Reply reply = transport->Exchange(request);
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_FALSE(reply.Answered());
  EXPECT_NE(reply.error.find("Timeout"), std::string::npos) << reply.error;
  // Far above the one second asked for, so a slow machine passes while a request that ignores its
  // time-out does not.
  EXPECT_LT(took, 10);
  ::close(listener);
}

}  // namespace
