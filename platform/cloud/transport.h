#pragma once
// The seam between the game's cloud client and the back-end: one encoded request in, one reply
// out, whichever way the back-end is reached. The embedded way hands the request to the back-end
// the program links in and registers (the platform itself does not link it); the remote way sends
// it over HTTP(S) with libcurl. A test puts a FaultyTransport in front of either to make it
// offline, refused, silent or garbled.
//
// Exchange blocks and runs on a worker thread of the Cloud (cloud.h), never on the main thread.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pf::cloud {

using Fields = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string method = "POST";
  std::string path;   // "/jp/user/login_v4", "/store/get"
  std::string query;  // URL-encoded, without "?"
  Fields headers;     // e.g. {"cookie", "uid=12:abc"}
  std::string body;
  int timeout_seconds = 0;  // 0: none

  std::string Header(std::string_view name) const;
};

struct Reply {
  // Empty when the back-end answered; otherwise why it did not (offline, refused, timed out).
  std::string error;
  int status = 0;
  Fields headers;  // names in lower case, every line kept ("set-cookie" may come more than once)
  std::string body;

  bool Answered() const { return error.empty(); }
  bool Ok() const { return error.empty() && status >= 200 && status < 300; }
  // The first header of that name (case-insensitive), or "".
  std::string Header(std::string_view name) const;
  std::vector<std::string> HeaderLines(std::string_view name) const;
  // The error, or "HTTP <status>" for an answer that is not 2xx; "" for a 2xx answer.
  std::string ErrorText() const;
};

// application/x-www-form-urlencoded, as the back-end reads it.
std::string EncodeForm(const Fields& fields);
Fields ParseForm(std::string_view body);
std::string UrlEncode(std::string_view text);
// The value of cookie `name` in one cookie header line, matched by its whole name.
std::string CookieValue(std::string_view header, std::string_view name);

class Transport {
 public:
  virtual ~Transport() = default;
  virtual Reply Exchange(const Request& request) = 0;
  // Ends exchanges in progress as soon as they can be (shutdown); later ones fail at once.
  virtual void Interrupt() {}
  // "embedded <folder>" or the base address; for log lines.
  virtual std::string Describe() const = 0;
  // How long a listener's long poll may wait for a change.
  virtual int ListenWaitMs() const { return 20000; }
};

// Makes the transport to the back-end in this process, its storage "cloud.db" in `folder`; null
// (with a log line) when the storage cannot be opened. The program registers it once at its start
// (app/ and the test main link the back-end); a program that registers none has no embedded way.
using EmbeddedTransportFactory = std::function<std::shared_ptr<Transport>(const std::string& folder)>;
void SetEmbeddedTransportFactory(EmbeddedTransportFactory factory);

// The back-end in this process over `folder` (the player's data folder), from the registered
// factory. Null, with a log line and the reason in `why`, when no factory is registered or the
// storage cannot be opened.
std::shared_ptr<Transport> MakeEmbeddedTransport(const std::string& folder, std::string* why = nullptr);

// "http://host:port" or "https://host[:port]" (a path after it is kept as a prefix). Plain HTTP
// is allowed only to a loopback host (127.0.0.0/8, localhost, [::1]). Null, with the reason in
// `why`, for anything else.
std::shared_ptr<Transport> MakeRemoteTransport(const std::string& base_url, std::string* why = nullptr);

// A transport that fails every exchange with `why` (a refused setting).
std::shared_ptr<Transport> MakeFailingTransport(std::string why);

// Wraps another transport and injects the failures of a bad network or a bad server.
class FaultyTransport : public Transport {
 public:
  enum class Fault {
    None,       // passes everything on
    Offline,    // no network: fails at once
    Refused,    // the server refuses the connection
    NoAnswer,   // the server never answers: a request with a time-out fails with a time-out,
                // one without waits until Release or Interrupt
    Malformed,  // the answer comes back as 200 with a body that is not JSON
  };
  explicit FaultyTransport(std::shared_ptr<Transport> inner) : inner_(std::move(inner)) {}
  ~FaultyTransport() override { Release(); }

  void SetFault(Fault fault) { fault_ = fault; }
  Fault fault() const { return fault_; }
  // Lets every held exchange fail now.
  void Release();
  int held() const { return held_; }

  Reply Exchange(const Request& request) override;
  void Interrupt() override;
  std::string Describe() const override { return inner_ ? inner_->Describe() : "faulty"; }
  int ListenWaitMs() const override { return inner_ ? inner_->ListenWaitMs() : 20000; }

 private:
  std::shared_ptr<Transport> inner_;
  std::atomic<Fault> fault_{Fault::None};
  std::mutex mutex_;
  std::condition_variable released_;
  long long release_count_ = 0;
  std::atomic<int> held_{0};
};

}  // namespace pf::cloud
