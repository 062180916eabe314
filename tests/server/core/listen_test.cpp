// Listen requests that wait hold no thread: they are answered by the commit that touches them,
// by their deadline, by the server stopping, or by a commit another process made on a shared
// storage.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "server/backend_client.h"
#include "server/core/service.h"
#include "support/temp_dir.h"

namespace {

using srv::Json;

// SQLite in memory that lets the test play the other process: `outside` is what the storage
// would call after a commit made elsewhere.
class SharedStorage : public srv::Storage {
 public:
  bool Transact(const std::function<bool(srv::StorageTxn&)>& work) override { return inner_->Transact(work); }
  bool Read(const std::function<bool(srv::StorageTxn&)>& work) override { return inner_->Read(work); }
  void OnOutsideCommit(OutsideFn listener) override {
    std::lock_guard lock(mutex_);
    outside_ = std::move(listener);
  }
  // A commit elsewhere whose notice names these keys (none: it could not say which).
  void CommitOutside(std::vector<std::pair<std::string, std::string>> keys = {}) {
    srv::OutsideChange change;
    change.everything = keys.empty();
    change.keys = std::move(keys);
    std::lock_guard lock(mutex_);
    if (outside_) outside_(change);
  }

 private:
  std::unique_ptr<srv::Storage> inner_ = srv::OpenSqliteStorage(":memory:");
  std::mutex mutex_;
  OutsideFn outside_;
};

// A reply that comes later, from whichever thread answers.
struct Pending {
  std::mutex mutex;
  std::optional<srv::Reply> reply;
  srv::Backend::DoneFn Done() {
    return [this](srv::Reply r, const std::string&) {
      std::lock_guard lock(mutex);
      ASSERT_FALSE(reply) << "answered twice";
      reply = std::move(r);
    };
  }
  std::optional<srv::Reply> Get() {
    std::lock_guard lock(mutex);
    return reply;
  }
};

srv::Request JsonRequest(const std::string& path, const Json& body, const std::string& cookie) {
  srv::Request r;
  r.path = path;
  r.body = body.dump();
  r.headers = {{"content-type", "application/json"}, {"cookie", cookie}};
  return r;
}

class WaitingListen : public ::testing::Test {
 public:  // the cases' actions reach in
  void SetUp() override {
    auto storage = std::make_unique<SharedStorage>();
    storage_ = storage.get();
    backend_ = std::make_unique<srv::Backend>(std::move(storage), srv::ServerConfig{});
    Transport t = [this](const srv::Request& r) { return backend_->Handle(r); };
    me_ = Register(t);
    ASSERT_FALSE(me_.uid.empty());
    doc_ = "jp_users/" + me_.uid;
    Json commit = BodyOf(PostJson(t, "/store/commit", {{"writes", {SetWrite(doc_, {{"Name", Str("a")}})}}}, me_.cookie));
    doc_seq_ = commit.value("seq", 0LL);
    Json set = BodyOf(PostJson(t, "/rtdb/set", {{"path", "online/" + me_.uid + "/a"}, {"value", 1}}, me_.cookie));
    rt_seq_ = set.value("seq", 0LL);
    ASSERT_GT(doc_seq_, 0);
    ASSERT_GT(rt_seq_, 0);
  }
  // A listen on the own document or on a realtime node's children, waiting `wait_ms`.
  srv::Request Listen(bool documents, long long wait_ms) {
    if (documents)
      return JsonRequest("/store/listen", {{"targets", {{{"doc", doc_}}}}, {"since", doc_seq_}, {"wait_ms", wait_ms}},
                         me_.cookie);
    return JsonRequest("/rtdb/listen", {{"path", "online/" + me_.uid}, {"since", rt_seq_}, {"wait_ms", wait_ms}},
                       me_.cookie);
  }
  // What the reply lists: changed targets, or added children.
  static size_t Listed(const srv::Reply& r) {
    Json body = BodyOf(r);
    return body.contains("changes") ? body["changes"].size() : body.value("added", Json::array()).size();
  }

  SharedStorage* storage_ = nullptr;
  std::unique_ptr<srv::Backend> backend_;
  Player me_;
  std::string doc_;
  long long doc_seq_ = 0, rt_seq_ = 0;
};

TEST_F(WaitingListen, IsAnsweredByWhatEndsItsWait) {
  struct Case {
    const char* name;
    long long wait_ms;
    std::function<void(WaitingListen&)> end;  // empty: the deadline ends it
    bool lists;                                // the reply lists the change
  };
  const Case cases[] = {
      {"a commit of another process", 20000, [](WaitingListen& f) { f.storage_->CommitOutside(); }, true},
      {"the server stopping", 20000, [](WaitingListen& f) { f.backend_->StopWaiting(); }, false},
      {"the deadline", 100, {}, false},
  };
  for (const Case& c : cases) {
    for (bool documents : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (documents ? ", documents" : ", realtime"));
      SetUp();
      Pending pending;
      backend_->HandleAsync(Listen(documents, c.wait_ms), pending.Done());
      EXPECT_FALSE(pending.Get()) << "answered before anything changed";
      if (c.end) c.end(*this);
      for (int i = 0; i < 500 && !pending.Get(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      auto reply = pending.Get();
      ASSERT_TRUE(reply);
      EXPECT_EQ(reply->status, 200) << reply->body;
      EXPECT_EQ(Listed(*reply) > 0, c.lists) << reply->body;
      // A listen from before the change that comes after it answers at once.
      if (c.lists) {
        Pending late;
        backend_->HandleAsync(Listen(documents, 20000), late.Done());
        ASSERT_TRUE(late.Get());
        EXPECT_GT(Listed(*late.Get()), 0u);
      }
    }
  }
}

// A notice that names what another process wrote wakes the listeners on that, and no others.
TEST_F(WaitingListen, AnOutsideCommitWakesOnlyTheListenersItTouched) {
  for (bool documents : {true, false}) {
    SCOPED_TRACE(documents ? "documents" : "realtime");
    SetUp();
    // Document keys are the collection, "\x01" and the id; realtime keys are the leaves' paths.
    auto key = [&](const std::string& uid) {
      return documents ? std::make_pair(std::string("doc"), "jp_users\x01" + uid)
                       : std::make_pair(std::string("rt"), "online/" + uid + "/a");
    };
    Pending pending;
    backend_->HandleAsync(Listen(documents, 20000), pending.Done());
    storage_->CommitOutside({key("999999"), {"acct", "u/0000999999"}});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(pending.Get()) << "woken by another player's write";
    storage_->CommitOutside({key(me_.uid)});
    for (int i = 0; i < 500 && !pending.Get(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto reply = pending.Get();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200) << reply->body;
    EXPECT_GT(Listed(*reply), 0u) << reply->body;
  }
}

}  // namespace

namespace {

// Listeners from the room's last lines, started on a database without a change yet, see every
// line that several players push at once afterwards.
TEST(ChatListeners, EveryLinePushedAtOnceReachesEveryListener) {
  TempDir dir;
  auto backend = srv::Backend::Open(dir.path.string(), "server.db", srv::ServerConfig{});
  Transport t = [&](const srv::Request& r) { return backend->Handle(r); };
  constexpr int kListeners = 8, kSenders = 6, kLines = 5;
  std::vector<Player> players;
  for (int i = 0; i < kSenders; ++i) players.push_back(Register(t));
  const std::string room = "jp_chat/world_chat/messages";
  long long start = BodyOf(PostJson(t, "/rtdb/listen", {{"path", room}, {"since", 0}, {"wait_ms", 0}}, players[0].cookie))["seq"];
  std::vector<std::set<std::string>> seen(kListeners);
  std::vector<std::thread> threads;
  for (int l = 0; l < kListeners; ++l)
    threads.emplace_back([&, l] {
      long long since = start;
      auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (seen[l].size() < kSenders * kLines && std::chrono::steady_clock::now() < deadline) {
        Json reply = BodyOf(PostJson(t, "/rtdb/listen", {{"path", room}, {"since", since}, {"wait_ms", 2000}, {"limit_to_last", 10}},
                                     players[l % kSenders].cookie));
        since = reply.value("seq", since);
        for (auto& child : reply.value("added", Json::array())) seen[l].insert(child["key"].get<std::string>());
      }
    });
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s)
    senders.emplace_back([&, s] {
      for (int i = 0; i < kLines; ++i)
        PostJson(t, "/rtdb/push", {{"path", room}, {"value", {{"sender", "S"}, {"text", std::to_string(i)}}}}, players[s].cookie);
    });
  for (auto& s : senders) s.join();
  for (auto& l : threads) l.join();
  for (int l = 0; l < kListeners; ++l) EXPECT_EQ(seen[l].size(), static_cast<size_t>(kSenders * kLines)) << "listener " << l;
}

}  // namespace
