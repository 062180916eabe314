// pellmora-server on loopback: 50 clients, each on its own keep-alive connection, send a fixed
// number of requests; reported are requests per second and the latency percentiles.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "server/core/service.h"
#include "server/http/http_client.h"
#include "server/http/http_server.h"

namespace {

constexpr int kClients = 50;
constexpr int kRequestsPerClient = 400;

srv::Request Form(const std::string& path, const std::string& body, const std::string& cookie = "") {
  srv::Request r;
  r.path = path;
  r.body = body;
  r.headers.emplace_back("content-type", "application/x-www-form-urlencoded");
  if (!cookie.empty()) r.headers.emplace_back("cookie", cookie);
  return r;
}

struct Account {
  std::string username, password, cookie, uid;
};

struct Loopback {
  std::filesystem::path dir;
  std::unique_ptr<srv::Backend> backend;
  std::unique_ptr<srv::HttpServer> server;
  std::thread serving;
  int port = 0;
  std::vector<Account> accounts;

  Loopback() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pellmora-bench-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    backend = srv::Backend::Open(dir.string(), "server.db", srv::ServerConfig{});
    server = std::make_unique<srv::HttpServer>(*backend, srv::LogFn{});  // no log lines while measuring
    port = server->Bind("127.0.0.1", 0);
    serving = std::thread([this] { server->Run(); });
    srv::HttpClient client("127.0.0.1", port);
    for (int i = 0; i < kClients; ++i) {
      srv::Reply r = client.Send(Form("/jp/user/register_v4", "package_name=com.pellmora.jp&version=1"));
      auto body = srv::Json::parse(r.body);
      Account a{body["username"], body["password"], "uid=" + srv::CookieValue(r.Header("set-cookie"), "uid"),
                std::to_string(body["uid"].get<long long>())};
      srv::Json doc = {{"writes",
                        {{{"op", "set"},
                          {"path", "jp_users/" + a.uid},
                          {"fields", {{"FriendUids", {{"array", srv::Json::array({{{"string", "1"}}})}}},
                                      {"LastOnlineTime", {{"serverTimestamp", true}}}}}}}}};
      srv::Request commit = Form("/store/commit", doc.dump(), a.cookie);
      commit.headers[0].second = "application/json";
      client.Send(commit);
      accounts.push_back(a);
    }
  }
  ~Loopback() {
    server->Stop();
    serving.join();
    server.reset();
    backend.reset();
    std::filesystem::remove_all(dir);
  }
};

Loopback& Shared() {
  static Loopback loopback;
  return loopback;
}

std::string LoginForm(const Account& a) {
  return srv::EncodeForm({{"package_name", "com.pellmora.jp"}, {"username", a.username}, {"password", a.password}, {"version", "1"}});
}

struct Call {
  std::string path, body, type;
  bool cookie;
};

void RunClients(benchmark::State& state, const std::function<Call(const Account&)>& make) {
  Loopback& lb = Shared();
  std::vector<double> latencies;
  long long failures = 0;
  double seconds = 0;
  for (auto _ : state) {
    std::vector<std::vector<double>> per(kClients);
    std::vector<long long> failed(kClients, 0);
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c) {
      threads.emplace_back([&, c] {
        const Account& a = lb.accounts[c];
        Call call = make(a);
        srv::HttpClient client("127.0.0.1", lb.port);
        std::string cookie;
        if (call.cookie) {
          // A cookie of its own: log-ins elsewhere retire old ones.
          srv::Reply r = client.Send(Form("/jp/user/login_v4", LoginForm(a)));
          cookie = "uid=" + srv::CookieValue(r.Header("set-cookie"), "uid");
        }
        srv::Request request = Form(call.path, call.body, cookie);
        request.headers[0].second = call.type;
        per[c].reserve(kRequestsPerClient);
        for (int i = 0; i < kRequestsPerClient; ++i) {
          auto t0 = std::chrono::steady_clock::now();
          srv::Reply r = client.Send(request);
          per[c].push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
          if (r.status != 200) ++failed[c];
        }
      });
    }
    for (auto& t : threads) t.join();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (int c = 0; c < kClients; ++c) {
      latencies.insert(latencies.end(), per[c].begin(), per[c].end());
      failures += failed[c];
    }
  }
  std::sort(latencies.begin(), latencies.end());
  auto pct = [&](double p) { return latencies[static_cast<size_t>(p * (latencies.size() - 1))]; };
  state.counters["req_per_s"] = static_cast<double>(latencies.size()) / seconds;
  state.counters["p50_ms"] = pct(0.50);
  state.counters["p99_ms"] = pct(0.99);
  state.counters["failed"] = static_cast<double>(failures);
}

void BM_LogIn(benchmark::State& state) {
  RunClients(state, [](const Account& a) {
    return Call{"/jp/user/login_v4", LoginForm(a), "application/x-www-form-urlencoded", false};
  });
}

void BM_GameRecordReport(benchmark::State& state) {
  RunClients(state, [](const Account&) {
    return Call{"/jp/casual_games/add_game_record",
                "game_id=0&special_event_1=1&special_event_2=0&special_event_3=12&special_event_4=0&special_event_5=0",
                "application/x-www-form-urlencoded", true};
  });
}

void BM_DocumentGet(benchmark::State& state) {
  RunClients(state, [](const Account& a) {
    return Call{"/store/get", srv::Json{{"path", "jp_users/" + a.uid}}.dump(), "application/json", true};
  });
}

}  // namespace

BENCHMARK(BM_LogIn)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameRecordReport)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentGet)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
