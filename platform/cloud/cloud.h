#pragma once
// The game's way to its back-end. One setting, PELLMORA_SERVER (or the program option --server),
// chooses it: unset or "embedded" runs the back-end in this process with its storage "cloud.db" in
// the player's data folder (through the factory the program registers, transport.h);
// "http://127.0.0.1:8080" (plain HTTP only to this machine) or an https:// address reaches a
// pellmora-server.
//
// Both ways behave alike: Send returns at once, the exchange runs on a worker thread, and the
// completion is queued to the main thread and runs at the start of a later frame, never inside
// the call. A completion whose engine is gone is dropped.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/cloud/transport.h"
#include "platform/core/json.h"

namespace pf::cloud {

class Cloud {
 public:
  explicit Cloud(std::shared_ptr<Transport> transport, int workers = 4);
  ~Cloud();
  Cloud(const Cloud&) = delete;

  // The platform's own fallback client, made on first use from the setting: for platform code
  // handed no client. The game's client is made by app/ and owned by its context.
  static Cloud& Default();
  // Replaces the fallback client (tests; the program drops it before it exits).
  static void UseDefault(std::shared_ptr<Cloud> cloud);
  // The client a setting names ("", "embedded", or an address); an address that is refused, or the
  // embedded way in a program that registers no back-end, gives a client whose every exchange
  // fails with the reason, and a log line.
  static std::shared_ptr<Cloud> FromSetting(const std::string& setting, const std::string& data_folder);
  // The program option --server, taken before a client is made from the setting.
  static void SetServerOption(const std::string& setting);
  // The setting: the program option when given, else PELLMORA_SERVER, else "" (embedded).
  static std::string ServerSetting();

  using Done = std::function<void(const Reply&)>;
  void Send(Request request, Done done);
  // JSON request to a back-end path with the signed-in cookie; done gets the parsed body, or the
  // error text when the exchange failed, the status was not 2xx or the body was not JSON.
  using JsonDone = std::function<void(const Json* body, const std::string& error)>;
  void PostJson(const std::string& path, const Json& body, JsonDone done);
  // The back-end's clock ("/time"): done gets its Unix milliseconds, or nothing and the reason
  // (no answer within the time-out, an error status, a reply without a time).
  using TimeDone = std::function<void(std::optional<int64_t> unixMillis, const std::string& error)>;
  void ServerTime(TimeDone done, int timeoutSeconds = 5);

  // The signed-in player's cookie ("uid=<id>:<token>"), sent with document and realtime calls.
  void SetSession(const std::string& cookie);
  std::string Session() const;

  Transport& transport() { return *transport_; }
  std::shared_ptr<Transport> sharedTransport() { return transport_; }

  // Runs `loop(stopping)` on a thread of its own until it returns or the client is destroyed;
  // `stopping()` turns true then (listeners poll with it).
  void Spawn(std::function<void(const std::function<bool()>& stopping)> loop);
  // Queues fn to the main thread (the next frame) of the engine that made the request or started
  // the listener this runs for (else the running one); dropped once that engine has shut down.
  static void ToMainThread(std::function<void()> fn);

 private:
  void Work();

  std::shared_ptr<Transport> transport_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::string session_;
  std::vector<std::thread> workers_;
  struct Loop {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> finished;
  };
  std::vector<Loop> loops_;
};

}  // namespace pf::cloud
