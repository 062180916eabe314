// Replies of a broken or hostile back-end: each call fails with an error and a log line, listeners
// skip the reply and go on, and nothing escapes a worker thread or a completion.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cloud/cloud.h"
#include "platform/cloud/documents.h"
#include "platform/core/log.h"
#include "support/cloud_test.h"

namespace {

using pf::Json;
using namespace pf::cloud;

class ReplyReadersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
  }
  // Every request to `path` is answered 200 with `body`.
  void Answer(const std::string& path, const std::string& body) {
    transport->SetScript([path, body](const Request& r) -> std::optional<Reply> {
      if (r.path != path) return std::nullopt;
      return ::Answer(200, body);
    });
  }

  pf::HeadlessRunner runner;
  std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>();
  std::shared_ptr<Cloud> cloud = std::make_shared<Cloud>(transport);
};

// One call against one reply: done gets an error (never a value), and one error line names the path.
TEST_F(ReplyReadersTest, AMalformedReplyFailsItsCallWithALogLine) {
  DocumentStore store(*cloud);
  RealtimeDb db(*cloud);
  // Runs the call; `finish(error)` is what its callback reports.
  using Call = std::function<void(std::function<void(const std::string& error)> finish)>;
  const Call get = [&](auto finish) {
    store.Get("u/a", [finish](const DocumentSnapshot* doc, const std::string& e) { finish(doc ? "" : e); });
  };
  const Call query = [&](auto finish) {
    store.Run(Query{"u"}, [finish](const std::vector<DocumentSnapshot>* docs, const std::string& e) {
      finish(docs ? "" : e);
    });
  };
  const Call add = [&](auto finish) {
    store.Add("u", Json::object(), [finish](const std::string&, const std::string& e) { finish(e); });
  };
  const Call invitation = [&](auto finish) {
    store.FileInvitation("u", "12", [finish](const std::string&, const std::string& e) { finish(e); });
  };
  const Call read = [&](auto finish) {
    db.Read("a/b", [finish](const Json* value, const std::string& e) { finish(value ? "" : e); });
  };
  const Call push = [&](auto finish) {
    db.Push("a", 1, [finish](const std::string&, const std::string& e) { finish(e); });
  };
  const Call swap = [&](auto finish) {
    db.CompareAndSet("a", nullptr, 1, [finish](bool, const Json*, const std::string& e) { finish(e); });
  };
  const Call increment = [&](auto finish) {
    db.Increment("a", 1, [finish](const Json* value, const std::string& e) { finish(value ? "" : e); });
  };
  struct Case {
    const char* path;
    std::string body;
    Call call;
  };
  const std::vector<Case> cases = {
      {"/store/get", R"({"document":{"path":5}})", get},
      {"/store/get", R"({"document":{"exists":"yes"}})", get},
      {"/store/get", R"({"document":{"fields":[1]}})", get},
      {"/store/get", R"({"document":"u/a"})", get},
      {"/store/get", R"([1, 2])", get},
      {"/store/query", R"({"documents":5})", query},
      {"/store/query", R"({"documents":[{"id":"a"}, {"id":true}]})", query},
      {"/store/query", R"("documents")", query},
      {"/store/commit", R"({"paths":[5]})", add},
      {"/store/commit", R"({"paths":{"0":"u/x"}})", add},
      {"/store/invitation", R"([])", invitation},
      {"/store/invitation", R"({"result":1e300})", invitation},
      {"/rtdb/get", R"([{"value":1}])", read},
      {"/rtdb/push", R"({"key":5})", push},
      {"/rtdb/push", R"(7)", push},
      {"/rtdb/set", R"({"written":"yes"})", swap},
      {"/rtdb/set", R"(null)", swap},
      {"/rtdb/increment", R"("5")", increment},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + std::string(" ") + c.body);
    pf::Log::ClearCaptured();
    Answer(c.path, c.body);
    std::optional<std::string> error;
    c.call([&](const std::string& e) { error = e; });
    ASSERT_TRUE(StepUntilReal(runner, [&] { return error.has_value(); }));
    EXPECT_NE(error->find("malformed reply"), std::string::npos) << *error;
    EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, std::string("the reply to ") + c.path + " is malformed"));
  }
  // The members the back-end leaves out keep their defaults: a bare object reads as it did.
  Answer("/store/get", R"({"document":{"path":"u/a","id":"a","exists":false}})");
  std::optional<std::string> error;
  get([&](const std::string& e) { error = e; });
  ASSERT_TRUE(StepUntilReal(runner, [&] { return error.has_value(); }));
  EXPECT_EQ(*error, "");
}

// A timestamp field out of every date, or not a number, reads as null with a log line.
TEST_F(ReplyReadersTest, UnreadableTimestampsReadAsNull) {
  struct Case {
    std::string timestamp;
    Json plain;
  };
  const std::vector<Case> cases = {{R"({"seconds":1e300})", nullptr},
                                   {R"({"seconds":-1e300,"nanos":0})", nullptr},
                                   {R"({"seconds":"soon"})", nullptr},
                                   {R"({"seconds":1,"nanos":1e300})", nullptr},
                                   {R"({"seconds":1,"nanos":-1})", nullptr},
                                   {R"(5)", nullptr},
                                   {R"({"seconds":1700000000,"nanos":500000000})", 1700000000.5},
                                   {R"({})", 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timestamp);
    pf::Log::ClearCaptured();
    std::string why;
    auto doc = DocumentSnapshot::Read(Json::parse(R"({"fields":{"at":{"timestamp":)" + c.timestamp + "}}}"), why);
    ASSERT_TRUE(doc) << why;
    EXPECT_EQ(doc->Get("at"), c.plain);
    EXPECT_EQ(pf::Log::Contains(pf::LogLevel::Error, "timestamp value is unreadable"), c.plain.is_null());
  }
}

// A listener's poll with an unreadable sequence number or change list is skipped with a log line;
// the listener goes on and takes the next good reply.
TEST_F(ReplyReadersTest, AListenerSkipsMalformedPollsAndGoesOn) {
  DocumentStore store(*cloud);
  RealtimeDb db(*cloud);
  const std::vector<std::string> bad = {
      R"({"seq":1e300,"changes":[]})",
      R"({"seq":"1","changes":[]})",
      R"({"seq":-4,"changes":[]})",
      R"({"seq":2,"changes":{"snapshot":{}}})",
      R"({"seq":3,"changes":[{"snapshot":{"path":5}}]})",
      R"({"seq":4,"added":"a"})",
      R"({"seq":5,"added":[{"key":7,"value":1}]})",
  };
  struct Listener {
    const char* path;
    const char* good;
  };
  for (const Listener l : {Listener{"/store/listen", R"({"seq":9,"changes":[{"snapshot":{"path":"u/a","exists":true}}]})"},
                           Listener{"/rtdb/listen", R"({"seq":9,"added":[{"key":"k","value":1}]})"}}) {
    SCOPED_TRACE(l.path);
    pf::Log::ClearCaptured();
    auto polls = std::make_shared<std::atomic<int>>(0);
    const std::string path = l.path, good = l.good;
    // Each bad reply once, in turn, then the good one, then failures (the loop backs off).
    transport->SetScript([=](const Request& r) -> std::optional<Reply> {
      if (r.path != path) return std::nullopt;
      const int n = (*polls)++;
      if (n < static_cast<int>(bad.size())) return ::Answer(200, bad[n]);
      return n == static_cast<int>(bad.size()) ? ::Answer(200, good) : ::Answer(503, "");
    });
    std::vector<std::string> seen;
    ListenerRegistration registration =
        path == "/store/listen"
            ? store.Listen("u/a", [&](const DocumentSnapshot& doc) { seen.push_back(doc.path); })
            : db.OnChildAdded("a", [&](const std::string& key, const Json&) { seen.push_back(key); });
    ASSERT_TRUE(StepUntilReal(runner, [&] { return !seen.empty(); }));
    EXPECT_EQ(seen.front(), path == "/store/listen" ? "u/a" : "k");
    EXPECT_GT(*polls, static_cast<int>(bad.size()));
    EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "unreadable \"seq\""));
    EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "the reply to " + path + " is malformed"));
    registration.Remove();
  }
}

// What the game's own callback throws stays in its completion: logged, and the next one still runs.
TEST_F(ReplyReadersTest, AThrowingCompletionIsLoggedAndTheNextOneRuns) {
  RealtimeDb db(*cloud);
  Answer("/rtdb/get", R"({"value":{"n":"five"}})");
  int ran = 0;
  for (int i = 0; i < 2; ++i)
    db.Read("a", [&](const Json* value, const std::string&) {
      ++ran;
      (void)value->at("n").get<int>();  // a text: throws
    });
  ASSERT_TRUE(StepUntilReal(runner, [&] { return ran == 2; }));
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "the completion of /rtdb/get failed"));
}

}  // namespace
