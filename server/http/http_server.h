#pragma once
// The back-end over HTTP: every route goes to Backend::Handle; one log line per request, which
// names the path, the status, the time taken and the player id, never a secret.
#include <memory>
#include <string>

#include "server/core/service.h"

namespace httplib {
class Server;
}

namespace srv {

class HttpServer {
 public:
  HttpServer(Backend& backend, LogFn log, int threads = 128);
  ~HttpServer();

  // Binds host:port (port 0 picks a free one). Returns the port, or -1 when it cannot bind.
  int Bind(const std::string& host, int port);
  // Serves until Stop; returns false when it could not serve.
  bool Run();
  void Stop();

 private:
  Backend& backend_;
  LogFn log_;
  std::unique_ptr<httplib::Server> server_;
  int listen_socket_ = -1;
};

}  // namespace srv
