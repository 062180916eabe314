#pragma once
// A plain-HTTP client of the back-end for tools, tests and benchmarks: one kept-alive connection
// that carries Request records and returns Reply records.
#include <memory>
#include <string>

#include "server/core/wire.h"

namespace httplib {
class Client;
}

namespace srv {

class HttpClient {
 public:
  HttpClient(const std::string& host, int port, int timeout_seconds = 30);
  ~HttpClient();
  // Status 0 and the error in the body when no reply came.
  Reply Send(const Request& request);

 private:
  std::unique_ptr<httplib::Client> client_;
};

}  // namespace srv
