#pragma once
// The back-end over HTTP: every route goes to Backend::HandleAsync; one log line per request,
// which names the path, the status, the time taken and the player id, never a secret.
//
// Connections live on a few event loops and cost no thread while they sit idle or wait on a long
// poll. A request that waits on nothing (the clock, a read) is answered on its loop; the others
// (writes) run on a small pool of handler threads, off the loops. Every request is read
// within a deadline and bounded in its header and its body (chunked or not); an address holds at
// most so many connections at once.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "server/core/service.h"

namespace srv {

struct HttpLimits {
  size_t max_body = 1 << 20;           // bytes of a request body, chunked ones too (413)
  size_t max_header_bytes = 16 << 10;  // the request line and its headers (431)
  size_t max_headers = 100;            // header fields of a request (431)
  // To read a whole request, the wait for its first byte included; then the connection closes.
  std::chrono::milliseconds read_deadline{30'000};
  std::chrono::milliseconds write_deadline{30'000};
  int per_address = 256;  // open connections from one address; more are answered 503 and closed
  int loops = 0;          // event loop threads; 0: half the cores (at least 1)
  int workers = 0;        // handler threads; 0: one per core
};

class HttpServer {
 public:
  HttpServer(Backend& backend, LogFn log, HttpLimits limits = {});
  ~HttpServer();

  // Binds host:port (port 0 picks a free one). Returns the port, or -1 when it cannot bind.
  int Bind(const std::string& host, int port);
  // Serves until Stop; returns false when it could not serve.
  bool Run();
  // Answers the waiting long polls and ends Run; callable from any thread.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace srv
