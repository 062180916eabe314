// pellmora-server processes sharing one PostgreSQL database: the back-end's contract through two
// of them, what one process commits seen through the other, and acknowledged writes kept across
// kills on both storages.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>

#include "server/contract_tests.h"
#include "server/http/http_client.h"
#include "server/test_storages.h"
#include "support/server_process.h"
#include "support/temp_dir.h"

namespace {

using srv::Json;

Transport To(int port) {
  return [port](const srv::Request& r) { return srv::HttpClient("127.0.0.1", port).Send(r); };
}

// Two programs on one fresh database, started on first use.
struct Cluster {
  TempDir dir;
  std::string why;
  ServerProcess a, b;

  static Cluster& Shared() {
    static Cluster cluster;
    return cluster;
  }

 private:
  Cluster() {
    std::string url = NewTestStorageLocation("postgresql", &why);
    if (url.empty()) return;
    if (!a.Start(dir / "a", dir / "a.log", "", {"--storage", url}) ||
        !b.Start(dir / "b", dir / "b.log", "", {"--storage", url}))
      why = "pellmora-server did not start on PostgreSQL: " + ReadBytes(dir / "a.log") + ReadBytes(dir / "b.log");
  }
};

}  // namespace

// Requests alternate between the two programs, so each test's writes and reads cross between
// processes. Listen requests all go to the first program, so the change numbers they pass stay
// its own; a listener waiting there is woken by a commit made through the second.
Transport ContractTransportOn(const std::string&, std::string* why) {
  Cluster& cluster = Cluster::Shared();
  if (!cluster.why.empty()) {
    *why = cluster.why;
    return {};
  }
  struct Route {
    std::atomic<int> next{0};
  };
  auto route = std::make_shared<Route>();
  int a = cluster.a.port(), b = cluster.b.port();
  return [route, a, b](const srv::Request& r) {
    bool listen = r.path.size() >= 7 && r.path.compare(r.path.size() - 7, 7, "/listen") == 0;
    if (listen) return srv::HttpClient("127.0.0.1", a).Send(r);
    int port = route->next++ % 2 == 0 ? a : b;
    return srv::HttpClient("127.0.0.1", port).Send(r);
  };
}

INSTANTIATE_TEST_SUITE_P(TwoProcessesOnPostgres, BackendContract, ::testing::Values("postgresql"));

TEST(Cluster, EachProcessSeesWhatTheOtherCommitted) {
  Cluster& cluster = Cluster::Shared();
  if (!cluster.why.empty()) GTEST_SKIP() << cluster.why;
  Transport a = To(cluster.a.port()), b = To(cluster.b.port());

  // Registered through one, signed in on the other.
  Player p = Register(a);
  ASSERT_FALSE(p.uid.empty());
  std::string mine = FreshUsers() + "/" + p.uid;
  Json targets = Json::array({{{"doc", mine}}});
  Json start = BodyOf(PostJson(b, "/store/listen", {{"targets", targets}, {"since", 0}}, p.cookie));
  ASSERT_EQ(start["changes"].size(), 1u) << start;
  EXPECT_FALSE(start["changes"][0]["snapshot"]["exists"]);

  // A commit through one program; a listener on the other sees it.
  srv::Reply committed =
      PostJson(a, "/store/commit", {{"writes", Json::array({SetWrite(mine, {{"Name", Str("pell")}})})}}, p.cookie);
  ASSERT_EQ(committed.status, 200) << committed.body;
  Json seen;
  for (int i = 0; i < 100 && seen != Str("pell"); ++i) {
    Json now = BodyOf(PostJson(b, "/store/listen", {{"targets", targets}, {"since", 0}}, p.cookie));
    seen = now["changes"][0]["snapshot"]["fields"].value("Name", Json());
    if (seen != Str("pell")) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(seen, Str("pell"));

  // Realtime: a push through one, the child listed by a listener on the other.
  std::string lines = "t" + srv::RandomHex(4) + "_chat/world_chat/messages";
  srv::Reply pushed =
      PostJson(b, "/rtdb/push", {{"path", lines}, {"value", {{"sender", "P"}, {"text", "hi"}}}}, p.cookie);
  ASSERT_EQ(pushed.status, 200) << pushed.body;
  Json added = BodyOf(PostJson(a, "/rtdb/listen", {{"path", lines}, {"since", 0}}, p.cookie))["added"];
  ASSERT_EQ(added.size(), 1u) << added;
  EXPECT_EQ(added[0]["key"], BodyOf(pushed)["key"]);

  // Registrations on both at once: no player id is handed out twice.
  std::mutex m;
  std::vector<std::string> uids;
  std::vector<std::thread> threads;
  for (int i = 0; i < 6; ++i)
    threads.emplace_back([&, i] {
      Transport t = i % 2 ? a : b;
      for (int j = 0; j < 10; ++j) {
        Player q = Register(t);
        std::lock_guard lock(m);
        uids.push_back(q.uid);
      }
    });
  for (auto& th : threads) th.join();
  std::set<std::string> distinct(uids.begin(), uids.end());
  EXPECT_EQ(distinct.size(), uids.size());
  EXPECT_EQ(distinct.count(""), 0u);
}

// A token retired through one process is refused by the other, which had it cached.
TEST(Cluster, ATokenRetiredThroughOneProcessIsRefusedByTheOther) {
  Cluster& cluster = Cluster::Shared();
  if (!cluster.why.empty()) GTEST_SKIP() << cluster.why;
  Transport a = To(cluster.a.port()), b = To(cluster.b.port());
  Player p = Register(a);
  ASSERT_FALSE(p.uid.empty());
  const std::string mine = "jp_users/" + p.uid;
  ASSERT_EQ(PostJson(b, "/store/get", {{"path", mine}}, p.cookie).status, 200) << "checked and cached there";
  // Each log-in keeps the newest few tokens; enough of them through the first retire the old one.
  std::string newest;
  for (int i = 0; i < 4; ++i) {
    srv::Reply in = PostForm(a, "/jp/user/login_v4",
                             {{"package_name", p.package}, {"username", p.username}, {"password", p.password},
                              {"version", "7"}});
    ASSERT_EQ(in.status, 200) << in.body;
    newest = "uid=" + srv::CookieValue(in.Header("set-cookie"), "uid");
  }
  int status = 0;
  for (int i = 0; i < 50 && status != 401; ++i) {
    status = PostJson(b, "/store/get", {{"path", mine}}, p.cookie).status;
    if (status != 401) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(status, 401) << "the retired token still accepted by the other process";
  EXPECT_EQ(PostJson(b, "/store/get", {{"path", mine}}, newest).status, 200);
}

// The sign-in throttle and the chat rate count what a player does through every process.
TEST(Cluster, ThrottlesHoldAcrossTheProcesses) {
  Cluster& cluster = Cluster::Shared();
  if (!cluster.why.empty()) GTEST_SKIP() << cluster.why;
  Transport both[] = {To(cluster.a.port()), To(cluster.b.port())};
  Player p = Register(both[0]);
  ASSERT_FALSE(p.uid.empty());
  // Five wrong passwords, alternating, hold back the sixth sign-in wherever it goes.
  std::vector<int> statuses;
  for (int i = 0; i < 6; ++i)
    statuses.push_back(PostForm(both[i % 2], "/jp/user/login_v4",
                                {{"package_name", p.package}, {"username", p.username}, {"password", "wrong"},
                                 {"version", "7"}})
                           .status);
  EXPECT_EQ(statuses, (std::vector<int>{401, 401, 401, 401, 401, 429}));
  // Five chat lines at once, alternating, and the sixth waits.
  const std::string lines = "t" + srv::RandomHex(4) + "_chat/world_chat/messages";
  statuses.clear();
  for (int i = 0; i < 6; ++i)
    statuses.push_back(
        PostJson(both[i % 2], "/rtdb/push", {{"path", lines}, {"value", {{"sender", "P"}, {"text", "hi"}}}}, p.cookie)
            .status);
  EXPECT_EQ(statuses, (std::vector<int>{200, 200, 200, 200, 200, 429}));
}

// A listener on one process is woken by the other's commit of what it listens to, and not by
// commits of other documents or nodes.
TEST(Cluster, AnotherProcessesCommitWakesOnlyTheListenersItTouches) {
  Cluster& cluster = Cluster::Shared();
  if (!cluster.why.empty()) GTEST_SKIP() << cluster.why;
  Transport a = To(cluster.a.port()), b = To(cluster.b.port());
  Player p = Register(a), q = Register(a);
  ASSERT_FALSE(p.uid.empty());
  ASSERT_FALSE(q.uid.empty());
  const std::string users = FreshUsers(), mine = users + "/" + p.uid, theirs = users + "/" + q.uid;
  const std::string node = "online/" + p.uid, other_node = "online/" + q.uid;
  Json targets = Json::array({{{"doc", mine}}});
  long long doc_seq = BodyOf(PostJson(b, "/store/listen", {{"targets", targets}, {"since", 0}}, p.cookie))["seq"];
  long long rt_seq = BodyOf(PostJson(b, "/rtdb/listen", {{"path", node}, {"since", 0}}, p.cookie))["seq"];
  auto doc_listen = std::async(std::launch::async, [&] {
    return PostJson(b, "/store/listen", {{"targets", targets}, {"since", doc_seq}, {"wait_ms", 20000}}, p.cookie);
  });
  auto rt_listen = std::async(std::launch::async, [&] {
    return PostJson(b, "/rtdb/listen", {{"path", node}, {"since", rt_seq}, {"wait_ms", 20000}}, p.cookie);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // both wait on the second process
  ASSERT_EQ(PostJson(a, "/store/commit", {{"writes", Json::array({SetWrite(theirs, {{"Name", Str("q")}})})}}, q.cookie)
                .status,
            200);
  ASSERT_EQ(PostJson(a, "/rtdb/set", {{"path", other_node + "/state"}, {"value", 1}}, q.cookie).status, 200);
  EXPECT_EQ(doc_listen.wait_for(std::chrono::milliseconds(700)), std::future_status::timeout)
      << "a document listener woken by another document's commit";
  EXPECT_EQ(rt_listen.wait_for(std::chrono::milliseconds(10)), std::future_status::timeout)
      << "a node's listener woken by another node's write";
  ASSERT_EQ(PostJson(a, "/store/commit", {{"writes", Json::array({SetWrite(mine, {{"Name", Str("p")}})})}}, p.cookie)
                .status,
            200);
  ASSERT_EQ(PostJson(a, "/rtdb/set", {{"path", node + "/state"}, {"value", 1}}, p.cookie).status, 200);
  ASSERT_EQ(doc_listen.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  ASSERT_EQ(rt_listen.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  Json doc_changes = BodyOf(doc_listen.get())["changes"];
  ASSERT_EQ(doc_changes.size(), 1u) << doc_changes;
  EXPECT_EQ(doc_changes[0]["snapshot"]["fields"].value("Name", Json()), Str("p"));
  Json added = BodyOf(rt_listen.get())["added"];
  ASSERT_EQ(added.size(), 1u) << added;
  EXPECT_EQ(added[0]["key"], "state");
}

namespace {

// The program killed with SIGKILL again and again while it writes, on each storage.
class KilledServer : public StorageTest {};

struct Acknowledged {
  std::mutex m;
  long long increments = 0, sent = 0;
  std::map<std::string, std::vector<std::string>> documents;  // by collection
};

// The acknowledged documents of `collection` that are not there.
std::vector<std::string> Missing(const Transport& t, const Player& p, const std::string& collection,
                                 const std::vector<std::string>& acknowledged) {
  std::set<std::string> present;
  for (Json query = {{"collection", collection}};;) {
    Json page = BodyOf(PostJson(t, "/store/query", {{"query", query}}, p.cookie))["documents"];
    if (!page.is_array() || page.empty()) break;
    for (auto& d : page) present.insert(d["path"].get<std::string>());
    query["start_after"] = {{"id", page.back()["id"]}};
  }
  std::vector<std::string> missing;
  for (const std::string& doc : acknowledged)
    if (!present.count(doc)) missing.push_back(doc);
  return missing;
}

TEST_P(KilledServer, KeepsEveryAcknowledgedWrite) {
  TempDir dir;
  std::vector<std::string> more;
  if (GetParam() == "postgresql") more = {"--storage", location_};
  storage_.reset();  // the program owns the data
  ServerProcess server;
  auto start = [&] { return server.Start(dir / "data", dir / "server.log", "", more); };
  ASSERT_TRUE(start()) << ReadBytes(dir / "server.log");
  Player p = Register(To(server.port()));
  ASSERT_FALSE(p.uid.empty());
  const std::string level = std::to_string(100000 + std::stoi(srv::RandomHex(3), nullptr, 16));
  const std::string counter = "debug_level_stat/level_" + level + "/total_attempt_num";
  Acknowledged acked;
  std::mt19937 random(std::random_device{}());
  constexpr int kKills = 25;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    // The documents of each run in a collection of their own, checked after the kill that ends it.
    const std::string mails = FreshUsers() + "/" + p.uid + "/mails";
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w)
      writers.emplace_back([&, w, port = server.port()] {
        srv::HttpClient client("127.0.0.1", port, 5);
        while (!stop) {
          if (w % 2 == 0) {
            long long n;
            {
              std::lock_guard lock(acked.m);
              n = ++acked.sent;
            }
            srv::Request r;
            r.path = "/rtdb/increment";
            r.body = Json{{"path", counter}, {"delta", 1}, {"request_id", level + "-" + std::to_string(n)}}.dump();
            r.headers = {{"content-type", "application/json"}, {"cookie", p.cookie}};
            srv::Reply reply = client.Send(r);
            if (reply.status == 0) return;
            ASSERT_EQ(reply.status, 200) << reply.body;
            std::lock_guard lock(acked.m);
            ++acked.increments;
          } else {
            srv::Request r;
            r.path = "/store/commit";
            r.body = Json{{"writes",
                           Json::array({{{"op", "add"}, {"collection", mails}, {"fields", {{"Title", Str("x")}}}}})}}
                         .dump();
            r.headers = {{"content-type", "application/json"}, {"cookie", p.cookie}};
            srv::Reply reply = client.Send(r);
            if (reply.status == 0) return;
            ASSERT_EQ(reply.status, 200) << reply.body;
            std::lock_guard lock(acked.m);
            acked.documents[mails].push_back(BodyOf(reply)["paths"][0]);
          }
        }
      });
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(100, 400)(random)));
    server.Kill();
    stop = true;
    for (auto& th : writers) th.join();
    ASSERT_TRUE(start()) << ReadBytes(dir / "server.log");
    Transport t = To(server.port());
    // Every acknowledged increment is there; no more than were sent.
    Json value = BodyOf(PostJson(t, "/rtdb/get", {{"path", counter}}, p.cookie))["value"];
    ASSERT_TRUE(value.is_number_integer()) << value;
    EXPECT_GE(value.get<long long>(), acked.increments);
    EXPECT_LE(value.get<long long>(), acked.sent);
    // And every acknowledged document.
    EXPECT_EQ(Missing(t, p, mails, acked.documents[mails]), std::vector<std::string>{});
  }
  // At the end, all of them once more.
  size_t documents = 0;
  for (auto& [collection, docs] : acked.documents) {
    EXPECT_EQ(Missing(To(server.port()), p, collection, docs), std::vector<std::string>{});
    documents += docs.size();
  }
  EXPECT_GT(acked.increments, 0);
  EXPECT_GT(documents, 0u);
  EXPECT_EQ(server.Stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Storages, KilledServer, ::testing::ValuesIn(TestStorageKinds()), StorageName);

}  // namespace

// A data file with a damaged page: the program refuses to start with one line saying how to
// recover, rather than listen and answer every request with 500.
TEST(Program, RefusesADamagedDatabaseWithOneLine) {
  TempDir dir;
  {
    ServerProcess server;
    ASSERT_TRUE(server.Start(dir / "data", dir / "first.log"));
    Transport t = To(server.port());
    for (int i = 0; i < 300; ++i) ASSERT_FALSE(Register(t).uid.empty());
    ASSERT_EQ(server.Stop(), 0);
  }
  const std::string file = dir / "data/server.db";
  ASSERT_GT(std::filesystem::file_size(file), 6 * 4096u);
  {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(3 * 4096);
    std::string junk(4096, '\x5a');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  ServerProcess server;
  EXPECT_FALSE(server.Start(dir / "data", dir / "second.log"));
  EXPECT_EQ(server.Stop(), 1);
  std::string log = ReadBytes(dir / "second.log");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_NE(log.find(file + " is damaged"), std::string::npos) << log;
  EXPECT_NE(log.find(".recover"), std::string::npos) << log;
}
