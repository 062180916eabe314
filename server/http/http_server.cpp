#include "server/http/http_server.h"

// GCC takes Asio's coroutine frames, which bring their own operator new and delete, for a
// mismatched pair.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace srv {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;

namespace {

using Parser = http::request_parser<http::string_body>;
using Response = http::response<http::string_body>;

Request ToRequest(http::request<http::string_body>& in, const std::string& peer) {
  Request r;
  r.method = std::string(in.method_string());
  std::string_view target(in.target().data(), in.target().size());
  size_t question = target.find('?');
  r.path = std::string(target.substr(0, question));
  if (question != std::string_view::npos) r.query = std::string(target.substr(question + 1));
  for (auto field : {http::field::cookie, http::field::content_type, http::field::authorization}) {
    auto found = in.find(field);
    if (found != in.end()) r.headers.emplace_back(std::string(found->name_string()), std::string(found->value()));
  }
  for (auto& [name, value] : r.headers) std::transform(name.begin(), name.end(), name.begin(), ::tolower);
  r.body = std::move(in.body());
  r.peer = peer;
  return r;
}

Response ToResponse(Reply reply, unsigned version, bool keep_alive) {
  Response out{static_cast<http::status>(reply.status), version};
  out.set(http::field::content_type, reply.content_type);
  for (auto& [name, value] : reply.headers) out.insert(name, value);
  out.body() = std::move(reply.body);
  out.keep_alive(keep_alive);
  out.prepare_payload();
  return out;
}

// Why a request was refused before it reached the back-end, or 0 when it was not (the
// connection ended, or its deadline passed).
int RefusalStatus(const beast::error_code& ec) {
  if (ec == http::error::header_limit) return 431;
  if (ec == http::error::body_limit) return 413;
  if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::eof ||
      ec == asio::error::connection_reset || ec == asio::error::operation_aborted || ec == http::error::partial_message)
    return 0;
  return 400;
}

const char* RefusalText(int status) {
  switch (status) {
    case 431:
      return "request headers too large";
    case 413:
      return "request body too large";
    case 503:
      return "too many connections from this address";
    default:
      return "malformed request";
  }
}

}  // namespace

struct HttpServer::Impl {
  Backend& backend;
  LogFn log;
  HttpLimits limits;

  // Connections per address; outlives the loops, whose connections count themselves out.
  std::mutex peers_mutex;
  std::unordered_map<std::string, int> peers;

  std::vector<std::unique_ptr<asio::io_context>> loops;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keep_running;
  // Accepting has a loop of its own: behind the connections' work it would take one connection
  // per pass through their queue, and a burst of clients would wait seconds for their first reply.
  asio::io_context accepting{1};
  tcp::acceptor acceptor;
  asio::thread_pool workers;
  std::atomic<bool> stopped{false};

  Impl(Backend& b, LogFn l, HttpLimits lim)
      : backend(b),
        log(std::move(l)),
        limits(lim),
        loops(MakeLoops(lim.loops)),
        acceptor(accepting),
        workers(static_cast<size_t>(lim.workers > 0 ? lim.workers : Cores())) {
    for (auto& loop : loops) keep_running.push_back(asio::make_work_guard(*loop));
  }

  static int Cores() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }
  static std::vector<std::unique_ptr<asio::io_context>> MakeLoops(int count) {
    if (count <= 0) count = std::max(1, Cores() / 2);
    std::vector<std::unique_ptr<asio::io_context>> made;
    for (int i = 0; i < count; ++i) made.push_back(std::make_unique<asio::io_context>(1));
    return made;
  }

  // Counts a connection in; false when its address holds the most already.
  bool Admit(const std::string& peer, int* open) {
    std::lock_guard lock(peers_mutex);
    int& count = peers[peer];
    *open = count;
    if (count >= limits.per_address) return false;
    ++count;
    return true;
  }
  void Leave(const std::string& peer) {
    std::lock_guard lock(peers_mutex);
    auto found = peers.find(peer);
    if (found != peers.end() && --found->second <= 0) peers.erase(found);
  }

  awaitable<void> AcceptLoop() {
    size_t next = 0;
    asio::steady_timer pause(acceptor.get_executor());
    while (!stopped) {
      beast::error_code ec;
      tcp::socket socket = co_await acceptor.async_accept(asio::redirect_error(use_awaitable, ec));
      if (ec) {
        if (stopped || !acceptor.is_open()) break;
        // Out of descriptors, most likely: let connections end before taking more.
        if (log) log(std::string("http: cannot accept: ") + ec.message());
        pause.expires_after(std::chrono::milliseconds(50));
        co_await pause.async_wait(asio::redirect_error(use_awaitable, ec));
        continue;
      }
      auto remote = socket.remote_endpoint(ec);
      if (ec) continue;
      socket.set_option(tcp::no_delay(true), ec);
      // Over to the next loop: the connection lives there alone, so its steps need no lock.
      asio::io_context& loop = *loops[next++ % loops.size()];
      auto protocol = remote.protocol();
      tcp::socket moved(loop);
      moved.assign(protocol, socket.release(ec), ec);
      if (ec) continue;
      std::string peer = remote.address().to_string();
      int open = 0;
      if (Admit(peer, &open)) {
        asio::co_spawn(loop, Serve(std::move(moved), peer), asio::detached);
      } else {
        if (log) log("http: refused a connection from " + peer + ": " + std::to_string(open) + " open from there");
        asio::co_spawn(loop, Refuse(std::move(moved)), asio::detached);
      }
    }
  }

  awaitable<void> Refuse(tcp::socket socket) {
    beast::tcp_stream stream(std::move(socket));
    co_await WriteRefusal(stream, 503, 11);
  }

  awaitable<void> WriteRefusal(beast::tcp_stream& stream, int status, unsigned version) {
    Response out = ToResponse(ErrorReply(status, RefusalText(status)), version, false);
    stream.expires_after(limits.write_deadline);
    beast::error_code ec;
    co_await http::async_write(stream, out, asio::redirect_error(use_awaitable, ec));
    stream.socket().shutdown(tcp::socket::shutdown_send, ec);
  }

  // What the back-end hands back to a connection waiting on its loop.
  struct Answer {
    Reply reply;
    std::string who;
    bool ready = false;
    // Set while the loop itself runs the request: an answer given meanwhile on the loop's thread
    // is taken as it is, with no post and no wait.
    bool in_call = false;
    std::thread::id loop_thread;
  };

  // Runs the request (on this loop when it waits on nothing, else on the handler pool); resumes
  // on this connection's loop with the reply. An answer from another thread is posted to the
  // loop, never resumed into from there; the loop runs one connection step at a time, so it
  // cannot arrive before the wait starts.
  awaitable<void> Dispatch(std::shared_ptr<Request> request, std::shared_ptr<Answer> answer,
                           std::shared_ptr<asio::steady_timer> wake) {
    wake->expires_at(asio::steady_timer::time_point::max());
    auto done = [answer, wake](Reply reply, const std::string& who) {
      if (std::this_thread::get_id() == answer->loop_thread && answer->in_call) {
        answer->reply = std::move(reply);
        answer->who = who;
        answer->ready = true;
        return;
      }
      asio::post(wake->get_executor(), [answer, wake, reply = std::move(reply), who]() mutable {
        answer->reply = std::move(reply);
        answer->who = who;
        answer->ready = true;
        wake->cancel();
      });
    };
    if (backend.AnswersWithoutWaiting(*request)) {
      answer->loop_thread = std::this_thread::get_id();
      answer->in_call = true;
      backend.HandleAsync(*request, done);
      answer->in_call = false;
    } else {
      asio::post(workers, [this, request, done] { backend.HandleAsync(*request, done); });
    }
    beast::error_code ec;
    while (!answer->ready) co_await wake->async_wait(asio::redirect_error(use_awaitable, ec));
  }

  awaitable<void> Serve(tcp::socket socket, std::string peer) {
    struct Counted {
      Impl* impl;
      std::string peer;
      ~Counted() { impl->Leave(peer); }
    } counted{this, peer};
    beast::tcp_stream stream(std::move(socket));
    // Room for a whole header and one read; the body moves on into the request as it comes, so
    // only a line that never ends (a chunk's size or extension) could fill it.
    beast::flat_buffer buffer(limits.max_header_bytes + (64 << 10));
    auto wake = std::make_shared<asio::steady_timer>(stream.get_executor());
    while (!stopped) {
      Parser parser;
      parser.header_limit(static_cast<std::uint32_t>(limits.max_header_bytes));
      parser.body_limit(limits.max_body);
      stream.expires_after(limits.read_deadline);
      beast::error_code ec;
      co_await http::async_read_header(stream, buffer, parser, asio::redirect_error(use_awaitable, ec));
      unsigned version = parser.is_header_done() ? parser.get().version() : 11;
      int refused = ec ? RefusalStatus(ec) : 0;
      if (ec && refused == 0) break;
      if (!ec && static_cast<size_t>(std::distance(parser.get().begin(), parser.get().end())) > limits.max_headers)
        refused = 431;
      if (!refused) {
        auto expect = parser.get()[http::field::expect];
        if (beast::iequals(expect, "100-continue")) {
          http::response<http::empty_body> go_on{http::status::continue_, version};
          co_await http::async_write(stream, go_on, asio::redirect_error(use_awaitable, ec));
          if (ec) break;
        }
        co_await http::async_read(stream, buffer, parser, asio::redirect_error(use_awaitable, ec));
        refused = ec ? RefusalStatus(ec) : 0;
        if (ec && refused == 0) break;
      }
      if (refused) {
        if (log) log("http: refused a request from " + peer + ": " + RefusalText(refused));
        co_await WriteRefusal(stream, refused, version);
        break;
      }

      auto start = std::chrono::steady_clock::now();
      http::request<http::string_body> in = parser.release();
      bool keep_alive = in.keep_alive();
      std::string method(in.method_string());
      Request request = ToRequest(in, peer);
      std::string path = request.path;
      stream.expires_never();  // a long poll may take its time; the reply is bounded by the back-end
      auto answer = std::make_shared<Answer>();
      co_await Dispatch(std::make_shared<Request>(std::move(request)), answer, wake);
      Reply& reply = answer->reply;
      const std::string& who = answer->who;
      int status = reply.status;
      if (log) {
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        char line[512];
        std::snprintf(line, sizeof line, "%s %.200s %d %.2f ms%s%s", method.c_str(), path.c_str(), status, ms,
                      who.empty() ? "" : " player ", who.c_str());
        log(line);
      }
      Response out = ToResponse(std::move(reply), version, keep_alive && !stopped);
      stream.expires_after(limits.write_deadline);
      co_await http::async_write(stream, out, asio::redirect_error(use_awaitable, ec));
      if (ec || !out.keep_alive()) break;
    }
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  }
};

HttpServer::HttpServer(Backend& backend, LogFn log, HttpLimits limits)
    : impl_(std::make_unique<Impl>(backend, std::move(log), limits)) {}

HttpServer::~HttpServer() {
  Stop();
  impl_->workers.join();
}

int HttpServer::Bind(const std::string& host, int port) {
  beast::error_code ec;
  tcp::resolver resolver(impl_->accepting);
  auto found = resolver.resolve(host, std::to_string(port), tcp::resolver::passive | tcp::resolver::numeric_service, ec);
  if (ec || found.empty()) return -1;
  tcp::endpoint at = found.begin()->endpoint();
  tcp::acceptor& acceptor = impl_->acceptor;
  acceptor.open(at.protocol(), ec);
  if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor.bind(at, ec);
  // Many clients connecting at once would otherwise wait for SYN retries.
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    acceptor.close(ec);
    return -1;
  }
  return acceptor.local_endpoint(ec).port();
}

bool HttpServer::Run() {
  Impl& impl = *impl_;
  if (!impl.acceptor.is_open() || impl.stopped) return false;
  asio::co_spawn(impl.accepting, impl.AcceptLoop(), asio::detached);
  std::vector<std::thread> loops;
  for (auto& loop : impl.loops) loops.emplace_back([&loop] { loop->run(); });
  impl.accepting.run();
  // Accepting ends with Stop, or when the listening socket failed.
  for (auto& loop : impl.loops) loop->stop();
  for (auto& t : loops) t.join();
  return true;
}

void HttpServer::Stop() {
  Impl& impl = *impl_;
  if (impl.stopped.exchange(true)) return;
  impl.backend.StopWaiting();
  impl.accepting.stop();
  for (auto& loop : impl.loops) loop->stop();
}

}  // namespace srv
