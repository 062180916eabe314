// pellmora-server processes on one PostgreSQL database: requests per second with 1, 2 and 4
// processes, 64 clients each on its own keep-alive connection to one of them, sending document
// gets, document sets or half of each, all of the client's own document. PostgreSQL runs in a temporary folder
// (as in the tests, without waiting for the disk), so the figure is what the processes and the
// database can do on this machine's cores.
#include <benchmark/benchmark.h>

#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "server/core/wire.h"
#include "server/http/http_client.h"
#include "support/postgres_server.h"
#include "support/server_process.h"
#include "support/temp_dir.h"

namespace {

constexpr int kClients = 64;
constexpr int kRequestsPerClient = 150;

srv::Request Post(const std::string& path, const std::string& type, const std::string& body,
                  const std::string& cookie = "") {
  srv::Request r;
  r.path = path;
  r.body = body;
  r.headers.emplace_back("content-type", type);
  if (!cookie.empty()) r.headers.emplace_back("cookie", cookie);
  return r;
}

struct Cluster {
  TempDir dir;
  std::vector<std::unique_ptr<ServerProcess>> servers;
  std::vector<std::string> cookies, docs;
  bool ok = false;

  explicit Cluster(int processes) {
    std::string url = TestPostgres::Shared().NewDatabase();
    if (url.empty()) return;
    for (int i = 0; i < processes; ++i) {
      servers.push_back(std::make_unique<ServerProcess>());
      std::string name = "s" + std::to_string(i);
      if (!servers.back()->Start(dir / name, "/dev/null", "", {"--storage", url})) return;
    }
    srv::HttpClient client("127.0.0.1", servers[0]->port());
    for (int i = 0; i < kClients; ++i) {
      srv::Reply r = client.Send(
          Post("/jp/user/register_v4", "application/x-www-form-urlencoded", "package_name=com.pellmora.jp&version=1"));
      auto body = srv::Json::parse(r.body, nullptr, false);
      if (r.status != 200 || !body.is_object()) return;
      cookies.push_back("uid=" + srv::CookieValue(r.Header("set-cookie"), "uid"));
      docs.push_back("jp_users/" + std::to_string(body["uid"].get<long long>()));
    }
    ok = true;
  }
};

Cluster& Shared(int processes) {
  TestPostgres::Shared();  // made first, so that it stops after the servers
  static std::map<int, std::unique_ptr<Cluster>> clusters;
  auto& c = clusters[processes];
  if (!c) {
    clusters.clear();  // one cluster at a time on the machine
    clusters[processes] = std::make_unique<Cluster>(processes);
    return *clusters[processes];
  }
  return *c;
}

enum Mix { kGets, kSets, kHalf };

void Run(benchmark::State& state, Mix mix) {
  int processes = static_cast<int>(state.range(0));
  Cluster& cluster = Shared(processes);
  if (!cluster.ok) {
    state.SkipWithError(TestPostgres::Shared().ok() ? "the servers did not start"
                                                    : TestPostgres::Shared().why().c_str());
    return;
  }
  std::atomic<long long> failed{0};
  for (auto _ : state) {
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
      clients.emplace_back([&, c] {
        srv::HttpClient client("127.0.0.1", cluster.servers[c % processes]->port());
        const std::string& doc = cluster.docs[c];
        const std::string& cookie = cluster.cookies[c];
        for (int i = 0; i < kRequestsPerClient; ++i) {
          srv::Reply r;
          bool set = mix == kSets || (mix == kHalf && i % 2 == 0);
          if (set) {
            srv::Json commit = {
                {"writes", {{{"op", "set"}, {"path", doc}, {"fields", {{"Level", {{"integer", i}}}}}}}}};
            r = client.Send(Post("/store/commit", "application/json", commit.dump(), cookie));
          } else {
            r = client.Send(Post("/store/get", "application/json", srv::Json{{"path", doc}}.dump(), cookie));
          }
          if (r.status != 200) ++failed;
        }
      });
    for (auto& t : clients) t.join();
  }
  state.SetItemsProcessed(state.iterations() * kClients * kRequestsPerClient);
  state.counters["failed"] = static_cast<double>(failed.load());
}
void BM_DocumentGet(benchmark::State& state) { Run(state, kGets); }
void BM_DocumentSet(benchmark::State& state) { Run(state, kSets); }
void BM_DocumentHalfSetHalfGet(benchmark::State& state) { Run(state, kHalf); }
#define CLUSTER_ARGS \
  ->ArgName("processes")->Arg(1)->Arg(2)->Arg(4)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond)
BENCHMARK(BM_DocumentGet) CLUSTER_ARGS;
BENCHMARK(BM_DocumentSet) CLUSTER_ARGS;
BENCHMARK(BM_DocumentHalfSetHalfGet) CLUSTER_ARGS;

}  // namespace
