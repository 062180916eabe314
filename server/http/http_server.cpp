#include "server/http/http_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>

namespace srv {

namespace {

Request ToRequest(const httplib::Request& in) {
  Request r;
  r.method = in.method;
  r.path = in.path;
  Fields query;
  for (auto& [k, v] : in.params) query.emplace_back(k, v);
  r.query = EncodeForm(query);
  for (const char* name : {"cookie", "content-type"})
    if (in.has_header(name)) r.headers.emplace_back(name, in.get_header_value(name));
  r.body = in.body;
  return r;
}

}  // namespace

HttpServer::HttpServer(Backend& backend, LogFn log, int threads)
    : backend_(backend), log_(std::move(log)), server_(std::make_unique<httplib::Server>()) {
  server_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  server_->set_payload_max_length(1 << 20);
  server_->set_tcp_nodelay(true);
  // Remember the listening socket: its backlog is raised after binding (the library's is 5).
  server_->set_socket_options([this](socket_t sock) {
    httplib::default_socket_options(sock);
    listen_socket_ = sock;
  });
  server_->set_keep_alive_max_count(100000);
  server_->set_read_timeout(30, 0);
  server_->set_write_timeout(30, 0);
  auto handle = [this](const httplib::Request& in, httplib::Response& out) {
    auto start = std::chrono::steady_clock::now();
    std::string who;
    Reply reply = backend_.Handle(ToRequest(in), &who);
    out.status = reply.status;
    for (auto& [k, v] : reply.headers) out.set_header(k.c_str(), v);
    out.set_content(reply.body, reply.content_type.c_str());
    if (log_) {
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      char line[512];
      std::snprintf(line, sizeof line, "%s %.200s %d %.2f ms%s%s", in.method.c_str(), in.path.c_str(), reply.status,
                    ms, who.empty() ? "" : " player ", who.c_str());
      log_(line);
    }
  };
  server_->Get(".*", handle);
  server_->Post(".*", handle);
}

HttpServer::~HttpServer() { Stop(); }

int HttpServer::Bind(const std::string& host, int port) {
  int bound = port == 0 ? server_->bind_to_any_port(host) : (server_->bind_to_port(host, port) ? port : -1);
  // Many clients connecting at once would otherwise wait for SYN retries.
  if (bound > 0 && listen_socket_ >= 0) ::listen(listen_socket_, SOMAXCONN);
  return bound;
}

bool HttpServer::Run() { return server_->listen_after_bind(); }

void HttpServer::Stop() {
  backend_.StopWaiting();
  server_->stop();
}

}  // namespace srv
