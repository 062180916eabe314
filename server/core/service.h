#pragma once
// The whole back-end behind one entry point: Handle(request) -> reply. The HTTP server and the
// in-process transport both call it with the same encoded requests.
//
// Paths (POST unless noted):
//   account and statistics: "/user/register_v4", "/user/login_v4", "/nexarb_center/connect_game",
//     "/casual_games/...", "/rewarded_video/...", "/log/...", "/user/..." as form posts; the
//     country prefixes "/jp", "/dev" and "/test" in front of them are accepted.
//   document store: "/store/get", "/store/commit", "/store/query", "/store/listen" (docstore.h)
//   realtime database: "/rtdb/get", "/rtdb/set", "/rtdb/push", "/rtdb/increment", "/rtdb/listen"
//   remote configuration: "/config/fetch" (GET or POST) -> {"values": {...}}
//   the back-end's clock: "/time" (GET or POST) -> {"now_ms": Unix milliseconds}
//   remote assets: "/remote_assets/" + a file of the store folder (GET or POST) -> its bytes;
//     404 when no store is served or the file is not there
//   analytics: "/analytics/log" and "/mp/collect?api_secret=..." with {"app_instance_id",
//     "events": [{"name", "params"}...]}
//   invitation links: "/links/create" -> {"short_link", "deep_link"} for the caller;
//     "/links/resolve" {"link"} -> {"deep_link"}
//   operators: "/admin/mail", "/admin/mailbox" with the admin token instead of a cookie (admin.h)
// Every request carries the caller's cookie ("cookie: uid=<id>:<token>") except registration,
// log-in, hub connect, remote configuration, the clock, remote assets, analytics intake and link
// resolution.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "server/core/accounts.h"
#include "server/core/config.h"
#include "server/core/docstore.h"
#include "server/core/realtime.h"
#include "server/core/storage.h"
#include "server/core/wire.h"

namespace srv {

class Backend {
 public:
  Backend(std::unique_ptr<Storage> storage, ServerConfig config, ClockFn clock = SystemClockMs, LogFn log = {});
  ~Backend();

  // Storage in `dir`/`file` (the folder is created).
  static std::unique_ptr<Backend> Open(const std::string& dir, const std::string& file, ServerConfig config,
                                       LogFn log = {});

  // `who` receives the caller's player id when the cookie was valid (for log lines). Waits on
  // HandleAsync (the in-process way).
  Reply Handle(const Request& request, std::string* who = nullptr);
  // Answers `done` with the reply and the caller's player id ("" when not signed in), exactly
  // once: before it returns, or for a listen request that waits, later from the thread that
  // commits the change or from the deadline thread. No thread waits meanwhile.
  using DoneFn = std::function<void(Reply reply, const std::string& who)>;
  void HandleAsync(const Request& request, DoneFn done);
  // True when HandleAsync answers the request, or registers its wait, without waiting on a lock
  // held for a write, a file or the network: the clock, the remote configuration, and
  // token-checked reads and listens when the storage reads without waiting. An event loop may
  // run these itself.
  bool AnswersWithoutWaiting(const Request& request) const;

  AccountService& accounts() { return accounts_; }
  DocumentStore& documents() { return documents_; }
  RealtimeDb& realtime() { return realtime_; }
  const ServerConfig& config() const { return config_; }

  // Ends every waiting listen request (before the server stops).
  void StopWaiting();

 private:
  // A reply now, or none when `done` was handed to a waiting listen request.
  std::optional<Reply> HandleJson(const std::string& path, const Request& request, const std::optional<Caller>& caller,
                                  const DoneFn& done, const std::string& who);
  Reply Analytics(const Json& body, const std::optional<Caller>& caller);
  Reply CreateLink(const Caller& caller);
  Reply ResolveLink(const Json& body);
  Reply RemoteAsset(const std::string& file) const;

  std::unique_ptr<Storage> storage_;
  ServerConfig config_;
  ClockFn clock_;
  LogFn log_;
  AccountService accounts_;
  DocumentStore documents_;
  RealtimeDb realtime_;
};

}  // namespace srv
