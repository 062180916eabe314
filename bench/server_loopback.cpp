// pellmora-server's HTTP side on loopback, side by side in one run with what bounds it: a
// hello-world server on the same library and event loops (the ceiling of a request), and a bare
// SQLite commit loop on the same table and settings (the ceiling of a write). Clients are
// coroutines on keep-alive connections, at 50, 200 and 1,000 at once; the last benchmark runs
// 50 of them while 1,000 idle connections and 1,000 long polls are open.
//
// Counters: req_per_s, p50_ms, p99_ms, first_max_ms (the slowest first reply of a client, from its
// connect to the reply), late (clients whose first reply took longer than the p99 of all
// requests), failed, and the ratio to the ceiling of the same run (vs_hello, vs_commit).
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"  // Asio's coroutine frames, see http_server.cpp

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "server/core/service.h"
#include "server/http/http_client.h"
#include "server/http/http_server.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;
using Clock = std::chrono::steady_clock;

// Also the number of accounts Loopback registers, so up to this many clients each get an account
// of their own.
constexpr int kMaxClients = 1000;
// Held opens this many idle connections and as many long polls, 2,000 connections in all.
constexpr int kHeld = 1000;
constexpr int kClientThreads = 4;

// Half the hardware threads, leaving the rest to the clients in the same process. The floor of 1
// covers a single core (1 / 2 = 0) and hardware_concurrency() returning 0 when it cannot tell.
int Loops() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency()) / 2); }

// Builds the raw bytes of a request once, so that the measured clients only write them.
// Content-Length has to match the body exactly: on a keep-alive connection a wrong length would
// shift the start of the next request.
std::string Post(const std::string& path, const std::string& type, const std::string& body,
                 const std::string& cookie = "") {
  std::string bytes = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + type + "\r\n";
  if (!cookie.empty()) bytes += "Cookie: " + cookie + "\r\n";
  return bytes + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The same library's smallest server: every request answered "hello" on its loop.
struct HelloServer {
  // Declared before the acceptor, so the acceptor is destroyed while the context it belongs to
  // still exists. The pointers are needed because an io_context cannot be moved.
  std::vector<std::unique_ptr<asio::io_context>> loops;
  std::vector<std::thread> threads;
  std::unique_ptr<tcp::acceptor> acceptor;
  int port = 0;

  HelloServer() {
    for (int i = 0; i < Loops(); ++i) loops.push_back(std::make_unique<asio::io_context>(1));
    // Port 0 lets the system pick a free port, which is read back below for the clients.
    acceptor = std::make_unique<tcp::acceptor>(*loops[0], tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    acceptor->listen(asio::socket_base::max_listen_connections);
    port = acceptor->local_endpoint().port();
    asio::co_spawn(*loops[0], Accept(), asio::detached);
    for (auto& l : loops) threads.emplace_back([&l] {
        // Without the guard, run() would return at once on a loop that has no session yet, and
        // sessions handed to it later would never be served.
        auto guard = asio::make_work_guard(*l);
        l->run();
      });
  }
  // stop() makes run() return in spite of the work guards; joining before it would wait forever.
  ~HelloServer() {
    for (auto& l : loops) l->stop();
    for (auto& t : threads) t.join();
  }
  // Runs on the first loop and deals the connections out in turn: with 4 loops, connections 0, 4
  // and 8 go to loop 0 and connection 5 to loop 1.
  awaitable<void> Accept() {
    size_t next = 0;
    for (;;) {
      beast::error_code ec;
      tcp::socket s = co_await acceptor->async_accept(asio::redirect_error(use_awaitable, ec));
      if (ec) co_return;
      s.set_option(tcp::no_delay(true), ec);
      asio::io_context& loop = *loops[next++ % loops.size()];
      // An accepted socket is tied to the first loop's context. Its native handle is released and
      // assigned to a socket made on the chosen loop, so that the session's reads and writes
      // complete on that loop's thread.
      tcp::socket moved(loop);
      moved.assign(tcp::v4(), s.release());
      asio::co_spawn(loop, Session(std::move(moved)), asio::detached);
    }
  }
  // Answers one request at a time until a read or a write fails, which is also how a client
  // closing its connection ends the session. The socket is taken by value, so the coroutine's
  // frame owns it.
  static awaitable<void> Session(tcp::socket socket) {
    beast::tcp_stream stream(std::move(socket));
    // Kept across requests, since a read may take in bytes that belong to the next one.
    beast::flat_buffer buffer;
    for (;;) {
      beast::error_code ec;
      http::request<http::string_body> in;
      co_await http::async_read(stream, buffer, in, asio::redirect_error(use_awaitable, ec));
      if (ec) co_return;
      http::response<http::string_body> out{http::status::ok, in.version()};
      out.set(http::field::content_type, "text/plain");
      out.body() = "hello";
      out.keep_alive(in.keep_alive());
      // Sets Content-Length from the body; a keep-alive client needs it to know where the reply
      // ends.
      out.prepare_payload();
      co_await http::async_write(stream, out, asio::redirect_error(use_awaitable, ec));
      if (ec) co_return;
    }
  }
};

struct Account {
  std::string username, password, uid, cookie;
};

// The real server on a fresh database in a temporary folder, run on a thread of this process, with
// the accounts that the clients play.
struct Loopback {
  std::filesystem::path dir;
  std::unique_ptr<srv::Backend> backend;
  std::unique_ptr<srv::HttpServer> server;
  std::thread serving;
  int port = 0;
  std::vector<Account> accounts;

  Loopback() {
    // Clients, held connections and the server's ends of them all live in this process.
    rlimit files{};
    // Raises the soft limit to the hard one, which a process may do without privileges. 1,000
    // clients alone take 2,000 descriptors, one for each end.
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    std::string pattern = (std::filesystem::temp_directory_path() / "pellmora-bench-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs the string's own writable buffer.
    dir = mkdtemp(pattern.data());
    backend = srv::Backend::Open(dir.string(), "server.db", srv::ServerConfig{});
    srv::HttpLimits limits;
    // 4 * (1000 + 2 * 1000) = 12,000, well above the 2,050 connections of the benchmark that holds
    // the idle ones and the polls open.
    limits.per_address = 4 * (kMaxClients + 2 * kHeld);  // every client comes from 127.0.0.1
    server = std::make_unique<srv::HttpServer>(*backend, srv::LogFn{}, limits);  // no log lines while measuring
    port = server->Bind("127.0.0.1", 0);
    serving = std::thread([this] { server->Run(); });
    srv::HttpClient client("127.0.0.1", port);
    // One registration after another on a single client. This falls outside the timings, as the
    // benchmarks call Shared() before their measuring loop starts.
    for (int i = 0; i < kMaxClients; ++i) {
      srv::Request r;
      r.path = "/jp/user/register_v4";
      r.body = "package_name=com.pellmora.jp&version=1";
      r.headers.emplace_back("content-type", "application/x-www-form-urlencoded");
      srv::Reply reply = client.Send(r);
      auto body = srv::Json::parse(reply.body);
      accounts.push_back({body["username"], body["password"], std::to_string(body["uid"].get<long long>()),
                          "uid=" + srv::CookieValue(reply.Header("set-cookie"), "uid")});
    }
  }
  // The order matters: the serving thread must have left Run() before the server goes, the server
  // was built on the back-end and so goes before it, and the folder is removed once the back-end
  // that works in it is closed.
  ~Loopback() {
    server->Stop();
    serving.join();
    server.reset();
    backend.reset();
    std::filesystem::remove_all(dir);
  }
  std::string LoginForm(const Account& a) const {
    return srv::EncodeForm(
        {{"package_name", "com.pellmora.jp"}, {"username", a.username}, {"password", a.password}, {"version", "1"}});
  }
  // A fresh cookie for every account: log-ins retire the ones before.
  void SignIn() {
    // Must run before any request is built, because the request strings copy the cookie. BM_LogIn
    // logs in to these same accounts, so the benchmarks after it that need a cookie call this
    // first.
    srv::HttpClient client("127.0.0.1", port);
    for (auto& a : accounts) {
      srv::Request r;
      r.path = "/jp/user/login_v4";
      r.body = LoginForm(a);
      r.headers.emplace_back("content-type", "application/x-www-form-urlencoded");
      a.cookie = "uid=" + srv::CookieValue(client.Send(r).Header("set-cookie"), "uid");
    }
  }
};

// Built on first use and kept until the process exits, so the benchmarks share one server and one
// set of accounts, and the set-up is paid for once. What one benchmark writes is still there for
// the next.
Loopback& Shared() {
  static Loopback loopback;
  return loopback;
}

// Written only by its own client's coroutine and read after the client threads are joined, so it
// needs no lock.
struct ClientStats {
  std::vector<double> latencies;
  // Stays -1 when no reply came; RunClients then counts the client as late.
  double first = -1;  // ms from the connect to the first reply
  long long failed = 0;
};

// Sends the same bytes `count` times, each after the reply to the one before, so a client has at
// most one request under way. The pointers must stay valid until the coroutine ends; RunClients
// sees to that by joining its threads while their targets are in scope.
awaitable<void> Client(const tcp::endpoint* at, const std::string* request, int count, ClientStats* out) {
  try {
    auto start = Clock::now();
    beast::tcp_stream stream(co_await asio::this_coro::executor);
    co_await stream.async_connect(*at, use_awaitable);
    stream.socket().set_option(tcp::no_delay(true));
    beast::flat_buffer buffer;
    for (int i = 0; i < count; ++i) {
      // The latency runs from before the write until the whole reply is read and parsed.
      auto t0 = Clock::now();
      co_await asio::async_write(stream, asio::buffer(*request), use_awaitable);
      http::response<http::string_body> reply;
      co_await http::async_read(stream, buffer, reply, use_awaitable);
      auto t1 = Clock::now();
      out->latencies.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      // Measured from before the connect, so it includes the wait to be accepted, which the
      // latencies leave out.
      if (out->first < 0) out->first = std::chrono::duration<double, std::milli>(t1 - start).count();
      // A reply with another status counts as failed, yet its latency is kept and the client goes
      // on.
      if (reply.result_int() != 200) ++out->failed;
    }
  } catch (const std::exception&) {
    // A broken connection ends the client and counts as one failure, however many requests it
    // still had to send.
    ++out->failed;
  }
}

// Runs `clients` clients, client i sending requests[i % size] `total / clients` times, and sets
// the counters. Returns the requests per second.
double RunClients(benchmark::State& state, int port, const std::vector<std::string>& requests, int clients, int total) {
  tcp::endpoint at(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
  // At least 10 requests per client, whatever the total: 40,000 over 50 clients is 800 each, over
  // 1,000 clients 40 each.
  int each = std::max(10, total / clients);
  std::vector<ClientStats> stats;
  double seconds = 0;
  for (auto _ : state) {
    // The statistics start afresh in each iteration while `seconds` adds up, so the rate below
    // holds for a single iteration, which is what the registrations at the end ask for.
    stats.assign(static_cast<size_t>(clients), {});
    asio::io_context io;
    auto start = Clock::now();
    // The clients are spawned before a thread calls run(), so the context has work from the start,
    // and run() returns by itself when the last client is done.
    for (int c = 0; c < clients; ++c)
      asio::co_spawn(io, Client(&at, &requests[static_cast<size_t>(c) % requests.size()], each, &stats[c]),
                     asio::detached);
    std::vector<std::thread> threads;
    for (int i = 0; i < kClientThreads; ++i) threads.emplace_back([&io] { io.run(); });
    for (auto& t : threads) t.join();
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  std::vector<double> all;
  long long failed = 0;
  double first_max = 0;
  for (auto& s : stats) {
    all.insert(all.end(), s.latencies.begin(), s.latencies.end());
    failed += s.failed;
    first_max = std::max(first_max, s.first);
  }
  std::sort(all.begin(), all.end());
  // Takes the sample at index p * (size - 1), rounded down; it relies on the sort above. With
  // 40,000 samples, p = 0.99 gives 39,599.01 and so index 39,599. With no samples it gives 0.
  auto pct = [&](double p) { return all.empty() ? 0.0 : all[static_cast<size_t>(p * static_cast<double>(all.size() - 1))]; };
  double p99 = pct(0.99);
  long long late = 0;
  for (auto& s : stats)
    if (s.first < 0 || s.first > p99) ++late;
  // Counts the replies received, whatever their status, not the requests planned.
  double rate = static_cast<double>(all.size()) / seconds;
  state.counters["req_per_s"] = rate;
  state.counters["p50_ms"] = pct(0.50);
  state.counters["p99_ms"] = p99;
  state.counters["first_max_ms"] = first_max;
  state.counters["late"] = static_cast<double>(late);
  state.counters["failed"] = static_cast<double>(failed);
  return rate;
}

// Filled by BM_HelloWorld, one rate per client count. The other benchmarks divide by it, so that
// one has to run first with the same count: a missing key reads as 0 and the ratio comes out
// infinite.
std::map<int, double>& HelloRate() {
  static std::map<int, double> rates;
  return rates;
}
// One figure rather than one per client count, since the bare loop has a single connection. It is
// 0 until BM_BareSqliteCommit has run.
double& CommitRate() {
  static double rate = 0;
  return rate;
}

void BM_HelloWorld(benchmark::State& state) {
  // Static, so the runs at 50, 200 and 1,000 clients use one server, whose threads stay until the
  // process exits.
  static HelloServer hello;
  int clients = static_cast<int>(state.range(0));
  std::string get = "GET /hello HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  HelloRate()[clients] = RunClients(state, hello.port, {get}, clients, 40000);
}

// One connection committing a user document's worth of bytes at a time, as the storage does.
void BM_BareSqliteCommit(benchmark::State& state) {
  std::string pattern = (std::filesystem::temp_directory_path() / "pellmora-bench-XXXXXX").string();
  std::filesystem::path dir = mkdtemp(pattern.data());
  sqlite3* db = nullptr;
  sqlite3_open((dir / "bare.db").string().c_str(), &db);
  // In WAL mode with synchronous=NORMAL, a commit appends to the log without a sync of its own;
  // syncs come with the checkpoints. The figure is therefore not bounded by one disk sync per
  // commit.
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
               "CREATE TABLE kv(space BLOB NOT NULL, key BLOB NOT NULL, value BLOB NOT NULL,"
               " PRIMARY KEY(space, key)) WITHOUT ROWID", nullptr, nullptr, nullptr);
  sqlite3_stmt *begin, *put, *commit;
  // IMMEDIATE takes the write lock at BEGIN instead of at the first write. The three statements
  // are prepared once, which keeps SQL parsing out of the loop.
  sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO kv(space, key, value) VALUES(?1, ?2, ?3)", -1, &put, nullptr);
  sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
  std::string value(300, 'v');
  long long n = 0;
  auto start = Clock::now();
  for (auto _ : state) {
    // Cycles through 1,000 keys, jp_users/100000 to jp_users/100999: n = 1000 comes back to the
    // first. The first 1,000 commits insert rows and the later ones replace them, so the table
    // stops growing.
    std::string key = "jp_users/" + std::to_string(100000 + n++ % 1000);
    sqlite3_step(begin);
    sqlite3_reset(begin);
    // SQLITE_STATIC means that SQLite keeps the pointer and makes no copy, so `key` and `value`
    // must stay unchanged until the step below is over.
    sqlite3_bind_blob(put, 1, "d", 1, SQLITE_STATIC);
    sqlite3_bind_blob(put, 2, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_blob(put, 3, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    sqlite3_step(put);
    // A statement has to be reset before it can be given new values and stepped again.
    sqlite3_reset(put);
    sqlite3_step(commit);
    sqlite3_reset(commit);
  }
  double rate = static_cast<double>(n) / std::chrono::duration<double>(Clock::now() - start).count();
  state.counters["commits_per_s"] = rate;
  CommitRate() = rate;
  // sqlite3_close refuses to close a connection that still has unfinalised statements, so these go
  // first.
  sqlite3_finalize(begin);
  sqlite3_finalize(put);
  sqlite3_finalize(commit);
  sqlite3_close(db);
  std::filesystem::remove_all(dir);
}

// One request per account, in account order, so client i in RunClients acts for account i. The
// cookies are copied as they are now; a later SignIn() does not reach requests already made.
std::vector<std::string> PerAccount(const std::function<std::string(const Account&)>& make) {
  std::vector<std::string> requests;
  for (auto& a : Shared().accounts) requests.push_back(make(a));
  return requests;
}

// The back-end's clock: the HTTP side, the handler pool and the hop back, with no storage.
void BM_ClockRequest(benchmark::State& state) {
  Loopback& lb = Shared();
  int clients = static_cast<int>(state.range(0));
  std::string get = "GET /time HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  // The same total as BM_HelloWorld, so both sides of the ratio send the same number of requests.
  double rate = RunClients(state, lb.port, {get}, clients, 40000);
  state.counters["vs_hello"] = rate / HelloRate()[clients];
}

// Each client logs in to its own account again and again. These requests need no cookie, hence no
// SignIn() first.
void BM_LogIn(benchmark::State& state) {
  Loopback& lb = Shared();
  int clients = static_cast<int>(state.range(0));
  auto requests = PerAccount([&](const Account& a) {
    return Post("/jp/user/login_v4", "application/x-www-form-urlencoded", lb.LoginForm(a));
  });
  double rate = RunClients(state, lb.port, requests, clients, 10000);
  state.counters["vs_hello"] = rate / HelloRate()[clients];
}

void BM_DocumentGet(benchmark::State& state) {
  Loopback& lb = Shared();
  lb.SignIn();
  int clients = static_cast<int>(state.range(0));
  auto requests = PerAccount([](const Account& a) {
    return Post("/store/get", "application/json", srv::Json{{"path", "jp_users/" + a.uid}}.dump(), a.cookie);
  });
  double rate = RunClients(state, lb.port, requests, clients, 40000);
  state.counters["vs_hello"] = rate / HelloRate()[clients];
}

// Each client keeps overwriting its own user document, one write per commit, to be set against the
// one-row transactions of the bare loop.
void BM_DocumentSet(benchmark::State& state) {
  Loopback& lb = Shared();
  lb.SignIn();
  int clients = static_cast<int>(state.range(0));
  auto requests = PerAccount([](const Account& a) {
    srv::Json fields = {{"FriendUids", {{"array", srv::Json::array({{{"string", "1"}}})}}},
                        {"LastOnlineTime", {{"serverTimestamp", true}}}};
    srv::Json body = {{"writes", {{{"op", "set"}, {"path", "jp_users/" + a.uid}, {"fields", fields}}}}};
    return Post("/store/commit", "application/json", body.dump(), a.cookie);
  });
  double rate = RunClients(state, lb.port, requests, clients, 10000);
  state.counters["vs_commit"] = rate / CommitRate();
}

// Connections that stay open through the measurement: idle ones, and long polls renewed as they
// time out, on documents nobody writes.
struct Held {
  // Declared first and so destroyed last: the idle streams belong to it, and the frames of the
  // polls still suspended are destroyed with it.
  asio::io_context io;
  std::vector<std::unique_ptr<beast::tcp_stream>> idle;
  std::vector<std::string> polls;
  std::thread thread;
  std::atomic<int> waiting{0};

  explicit Held(Loopback& lb) {
    tcp::endpoint at(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(lb.port));
    for (int i = 0; i < kHeld; ++i) {
      idle.push_back(std::make_unique<beast::tcp_stream>(io));
      idle.back()->connect(at);
    }
    // The polls start from the current sequence number, so they ask only about changes made after
    // this point.
    long long seq = lb.backend->documents().Sequence();
    for (int i = 0; i < kHeld; ++i) {
      const Account& a = lb.accounts[static_cast<size_t>(i) % lb.accounts.size()];
      srv::Json body = {{"targets", {{{"doc", "jp_users/" + a.uid + "/mails/held"}}}}, {"since", seq}, {"wait_ms", 25000}};
      polls.push_back(Post("/store/listen", "application/json", body.dump(), a.cookie));
    }
    // Started only once `polls` is full: each coroutine keeps a pointer to its string, and a
    // vector that grew would move the strings.
    for (auto& p : polls) asio::co_spawn(io, Poll(at, &p), asio::detached);
    thread = std::thread([this] { io.run(); });
  }
  ~Held() {
    // The polls loop for as long as their connections last, so run() would not return by itself;
    // it has to be stopped before the join.
    io.stop();
    thread.join();
  }
  awaitable<void> Poll(tcp::endpoint at, const std::string* request) {
    try {
      beast::tcp_stream stream(co_await asio::this_coro::executor);
      co_await stream.async_connect(at, use_awaitable);
      beast::flat_buffer buffer;
      for (;;) {
        co_await asio::async_write(stream, asio::buffer(*request), use_awaitable);
        // Counted from when the request is written until its reply arrives. That shows the bytes
        // have left, not that the server has taken them up, so the benchmark sleeps a little
        // longer after the count is reached.
        ++waiting;
        http::response<http::string_body> reply;
        co_await http::async_read(stream, buffer, reply, use_awaitable);
        --waiting;
      }
    } catch (const std::exception&) {
    }
  }
};

void BM_DocumentGetBehindHeldConnections(benchmark::State& state) {
  Loopback& lb = Shared();
  lb.SignIn();
  // Comes after SignIn(), because the polls carry copies of the cookies, which a later log-in
  // would retire.
  Held held(lb);
  // The polls are sent; give the server a moment to register them.
  for (int i = 0; i < 100 && held.waiting < kHeld; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  int clients = static_cast<int>(state.range(0));
  auto requests = PerAccount([](const Account& a) {
    return Post("/store/get", "application/json", srv::Json{{"path", "jp_users/" + a.uid}}.dump(), a.cookie);
  });
  double rate = RunClients(state, lb.port, requests, clients, 20000);
  state.counters["vs_hello"] = rate / HelloRate()[clients];
  // Read while the connections are still held, so it shows whether the polls were in fact open
  // during the measurement; close to 1,000 is expected.
  state.counters["polls_open"] = held.waiting.load();
}

// The world chat: kListeners long polls on one room (each from the room's last 10), and
// kSenders players pushing lines as fast as the back-end's rate lets them (its burst). Each
// line carries its send time; a listener's reply gives each new line's delay.
constexpr int kListeners = 1000, kSenders = 100, kLinesPerSender = 5;

// Shared by the listeners and senders on all client threads and by the benchmark's own thread,
// which watches the counters to know when to go on. Hence the atomics, and the mutex for the
// vector.
struct ChatRun {
  std::mutex mutex;
  std::vector<double> delays;  // ms, one per delivery
  std::atomic<long long> delivered{0};
  std::atomic<int> ready{0};
  std::atomic<int> refused{0};
  std::atomic<int> dropped{0};  // listeners whose connection failed
  std::atomic<int> sent{0};
  std::atomic<int> sendersDropped{0};
  std::atomic<long long> lastDeliveryNs{0};
};

// The first request waits 0 ms and serves only to learn the room's sequence number; each later one
// is a long poll from the number last received. The loop ends when the connection fails or when
// the context is stopped and destroyed.
awaitable<void> ChatListener(tcp::endpoint at, std::string room, std::string cookie, ChatRun* run) {
  try {
    beast::tcp_stream stream(co_await asio::this_coro::executor);
    co_await stream.async_connect(at, use_awaitable);
    beast::flat_buffer buffer;
    long long since = 0;
    for (bool first = true;; first = false) {
      srv::Json body = {{"path", room}, {"since", since}, {"wait_ms", first ? 0 : 25000}, {"limit_to_last", 10}};
      std::string request = Post("/rtdb/listen", "application/json", body.dump(), cookie);
      co_await asio::async_write(stream, asio::buffer(request), use_awaitable);
      http::response<http::string_body> reply;
      co_await http::async_read(stream, buffer, reply, use_awaitable);
      // Taken before the reply is parsed, so parsing is not part of the delay. The sender's time
      // comes from the same steady clock in the same process, so the two can be subtracted.
      double now = std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
      // Parses without throwing: a reply that is no JSON object with a `seq` leaves `since` as it
      // was, and the listener asks again.
      srv::Json parsed = srv::Json::parse(reply.body(), nullptr, false);
      if (!parsed.is_object() || !parsed.contains("seq")) continue;
      since = parsed["seq"].get<long long>();
      if (first) {
        ++run->ready;
        continue;
      }
      // Gathered locally first, so the lock is held only for the copy. A line whose text is
      // 1500.25, read at 1512.75, gives a delay of 12.5 ms.
      std::vector<double> mine;
      for (auto& child : parsed["added"]) mine.push_back(now - std::stod(child["value"]["text"].get<std::string>()));
      run->delivered += static_cast<long long>(mine.size());
      // Kept as the clock's raw tick count, because an atomic holds a plain integer; BM_ChatRoom
      // turns it back into a time point.
      if (!mine.empty()) run->lastDeliveryNs = Clock::now().time_since_epoch().count();
      // Released at the end of this pass, before the next co_await. Holding it across one could
      // block the other threads, or resume on a thread that did not lock it.
      std::lock_guard lock(run->mutex);
      run->delays.insert(run->delays.end(), mine.begin(), mine.end());
    }
  } catch (const std::exception&) {
    ++run->dropped;
  }
}

awaitable<void> ChatSender(tcp::endpoint at, std::string room, std::string cookie, ChatRun* run) {
  try {
    beast::tcp_stream stream(co_await asio::this_coro::executor);
    co_await stream.async_connect(at, use_awaitable);
    beast::flat_buffer buffer;
    asio::steady_timer pause(co_await asio::this_coro::executor);
    for (int i = 0; i < kLinesPerSender; ++i) {
      // Stamped just before the line is sent, so the delay covers the request, the server's work
      // and the listener's reply.
      double sent = std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
      srv::Json body = {{"path", room}, {"value", {{"sender", "Bench_Fox"}, {"text", std::to_string(sent)}}}};
      std::string request = Post("/rtdb/push", "application/json", body.dump(), cookie);
      co_await asio::async_write(stream, asio::buffer(request), use_awaitable);
      http::response<http::string_body> reply;
      co_await http::async_read(stream, buffer, reply, use_awaitable);
      // A refused line is not sent again; it only lowers the number of deliveries to wait for.
      if (reply.result_int() != 200)
        ++run->refused;
      else
        ++run->sent;
      pause.expires_after(std::chrono::milliseconds(50));
      co_await pause.async_wait(use_awaitable);
    }
  } catch (const std::exception&) {
    ++run->sendersDropped;
  }
}

void BM_ChatRoom(benchmark::State& state) {
  Loopback& lb = Shared();
  lb.SignIn();
  tcp::endpoint at(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(lb.port));
  // Outlives the io_context of each round, whose coroutines point to it. The counts add up over
  // rounds while the waits below compare them with one round's numbers, in keeping with the single
  // iteration registered.
  ChatRun run;
  double seconds = 0;
  int round = 0;
  for (auto _ : state) {
    // A fresh room each round: the rooms are told apart by their country root.
    const std::string path = "bench" + std::to_string(round++) + "_chat/world_chat/messages";
    asio::io_context io;
    for (int i = 0; i < kListeners; ++i)
      asio::co_spawn(io, ChatListener(at, path, lb.accounts[static_cast<size_t>(i) % lb.accounts.size()].cookie, &run),
                     asio::detached);
    std::vector<std::thread> threads;
    for (int i = 0; i < kClientThreads; ++i) threads.emplace_back([&io] { io.run(); });
    // Waits up to 30 s for the listeners' first replies, then goes on with those that are ready;
    // listeners_ready shows how many there were.
    for (int i = 0; i < 3000 && run.ready < kListeners; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the renewed polls are waiting
    // Started after the listeners have settled, so their connecting is not part of the rate.
    auto start = Clock::now();
    for (int i = 0; i < kSenders; ++i)
      asio::co_spawn(io, ChatSender(at, path, lb.accounts[static_cast<size_t>(i)].cookie, &run), asio::detached);
    // Every line that went out, to every listener.
    auto deadline = Clock::now() + std::chrono::seconds(60);
    // True once each of the 100 * 5 = 500 lines is accounted for. A sender whose connection failed
    // stands for all five of its lines: 480 sent, 10 refused and 2 dropped senders give 480 + 10 +
    // 10 = 500.
    auto allSent = [&] { return run.sent + run.refused + run.sendersDropped * kLinesPerSender >= kSenders * kLinesPerSender; };
    // Each accepted line is expected at every listener, so 500 lines mean 500,000 deliveries. If a
    // listener drops out, that number is not reached and the deadline ends the wait.
    while ((!allSent() || run.delivered < static_cast<long long>(kListeners) * run.sent) && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Up to the last delivery: a round that ran into the deadline counts no idle time.
    seconds += std::chrono::duration<double>(Clock::time_point(Clock::duration(run.lastDeliveryNs.load())) - start).count();
    state.counters["listeners_ready"] = run.ready.load();
    // The listeners never finish by themselves, so the context is stopped before the join. After
    // it, no other thread touches `run`, and the delays can be sorted without the lock.
    io.stop();
    for (auto& t : threads) t.join();
  }
  std::sort(run.delays.begin(), run.delays.end());
  auto pct = [&](double p) {
    return run.delays.empty() ? 0.0 : run.delays[static_cast<size_t>(p * static_cast<double>(run.delays.size() - 1))];
  };
  state.counters["delivered_per_s"] = static_cast<double>(run.delivered) / seconds;
  state.counters["delivered"] = static_cast<double>(run.delivered);
  state.counters["p50_ms"] = pct(0.5);
  state.counters["p99_ms"] = pct(0.99);
  state.counters["refused"] = run.refused.load();
  state.counters["dropped"] = run.dropped.load();
  state.counters["sent"] = run.sent.load();
  state.counters["senders_dropped"] = run.sendersDropped.load();
}

}  // namespace

// Benchmarks run in the order they are registered, so this one and the bare commits come first to
// supply the ceilings. One iteration is already a whole load of clients, and real time is used
// because the work happens on other threads than the one being timed.
BENCHMARK(BM_HelloWorld)->Arg(50)->Arg(200)->Arg(1000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
// A fixed 20,000 commits, which is 20 passes over the 1,000 keys.
BENCHMARK(BM_BareSqliteCommit)->Iterations(20000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClockRequest)->Arg(50)->Arg(200)->Arg(1000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogIn)->Arg(50)->Arg(200)->Arg(1000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentGet)->Arg(50)->Arg(200)->Arg(1000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentSet)->Arg(50)->Arg(200)->Arg(1000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
// Only 50 clients, a count for which BM_HelloWorld has stored a rate.
BENCHMARK(BM_DocumentGetBehindHeldConnections)->Arg(50)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatRoom)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
