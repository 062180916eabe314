#pragma once
// The realtime database: one JSON tree addressed by slash paths ("level_stat/level_12").
//
// Requests (JSON bodies) and replies:
//   get       {"path"}                       -> {"value"} (null when nothing is there)
//             {"path", "limit_to_last", "end_at"} (either or both) -> {"children": [{"key", "value"}...]}:
//             the node's children ordered by key, those up to `end_at` (inclusive), the last
//             `limit_to_last` of them (1 to kMaxWindow)
//   set       {"path", "value"}              -> {"seq"}   (null removes the node)
//             {"path", "value", "expect"}    -> {"written": true, "seq"} when the node held `expect`
//             (null: nothing) at the moment of writing, else {"written": false, "value": what it
//             holds}; read, check and write are one transaction

//   push      {"path", "value"}              -> {"key", "seq"}; keys sort in the order of pushing
//   increment {"path", "delta", "request_id"} -> {"value"}; atomic, a missing node counts as 0; a
//             request id the caller used before answers the value it gave then and counts nothing
//   listen    {"path", "since", "wait_ms"}   -> {"seq", "added": [{"key", "value"}...]}: the
//             children added under path after change `since`; since 0 answers at once with every
//             child there now; otherwise it waits (at most 25 s) for one. A change made by another
//             process on the same storage answers with every child there then.
//             With "limit_to_last" n: the every-child answers hold only the last n by key (later
//             answers still give every child added since).
//
// Rules by path (anything else is refused, reads too: 403 and a log line):
//   online/<uid>/...   read by every player; written (set, push) only by that player, at most
//                      kMaxOnlineBytes of JSON a write.
//   level_stat/level_<n> and debug_level_stat/level_<n>: read by every player; changed only by
//                      counted steps: an increment of one counter (<node>/<counter>) by 1 to
//                      kMaxStatStep, or a set with "expect" of the whole record in which no counter
//                      falls or rises by more than kMaxStatStep and the mean stays a sane number.
//   <country>_chat/<room>/messages and <country>_temp_chat/...: rooms are "world_chat" and
//                      "chats/<uid>,<uid>" (the two ids in text order; only those two players read
//                      or write it). Lines are only pushed: {"sender", "text"} with bounded texts;
//                      the back-end sets "uid" (the caller) and "timestamp" (its clock, ms).
//                      A player pushes at most kChatBurst lines at once, then one per
//                      kChatRefillMs.
// No client sets or deletes a root node.
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <string>
#include <vector>

#include "server/core/accounts.h"
#include "server/core/config.h"
#include "server/core/deadlines.h"
#include "server/core/storage.h"
#include "server/core/wire.h"

namespace srv {

class RealtimeDb {
 public:
  static constexpr size_t kMaxOnlineBytes = 4096;
  static constexpr long long kMaxStatStep = 1000;
  static constexpr size_t kMaxChatText = 1000, kMaxChatSender = 128;
  static constexpr int kChatBurst = 5;
  static constexpr long long kChatRefillMs = 2000;
  static constexpr long long kMaxWindow = 1000;

  RealtimeDb(Storage& storage, ClockFn clock, LogFn log = {});
  ~RealtimeDb();

  Reply Get(const Caller& caller, const Json& body);
  Reply Set(const Caller& caller, const Json& body);
  Reply Push(const Caller& caller, const Json& body);
  Reply Increment(const Caller& caller, const Json& body);
  // Waits on ListenAsync.
  Reply Listen(const Caller& caller, const Json& body);
  // Answers `done` at once, or later from the writing thread or the deadline thread; no thread
  // waits meanwhile. `done` runs exactly once, never under the database's locks. Throws only
  // before it registers (a value of the wrong type).
  using ReplyFn = std::function<void(Reply reply)>;
  void ListenAsync(const Caller& caller, const Json& body, ReplyFn done);

  // In process: `fn` runs for every child under `path` now, before WatchChildren returns, then for
  // each child added later (on the writing thread). Returns 0 for a malformed path.
  using ChildFn = std::function<void(const std::string& key, const Json& value)>;
  long long WatchChildren(const std::string& path, ChildFn fn);
  void Unwatch(long long id);
  // Answers every waiting listen request; later ones answer at once.
  void StopWaiting();
  // Another process wrote on the storage: the waiting listen requests on nodes it touched (every
  // one when it is not known which) answer with all their children.
  void OutsideCommit(const OutsideChange& change);

  // A new time-ordered key: 8 characters of milliseconds, then 12 that keep keys of one
  // millisecond in order.
  std::string NewPushKey();

 private:
  struct Added {
    long long seq;
    std::string parent, child;
    bool outside = false;  // a write of another process: any child may be new
    std::vector<std::string> scope;  // the nodes that write touched; empty: any
  };
  struct Waiter {
    long long id;
    std::string path;
    ReplyFn done;
    long long deadline;
    long long last = 0;  // the window's size; 0: every child
  };
  struct Watcher {
    long long id;
    std::string path;
    ChildFn fn;
  };
  Json Read(const std::string& path);
  // Why the caller may not do `op` at `path`, or "" when it may.
  enum class Op { Read, Set, CompareAndSet, Push, Increment };
  std::string Refusal(const Caller& caller, Op op, const std::string& path, const Json& body);
  // Throws a 403 (with a log line) when the rules refuse it.
  void Authorise(const Caller& caller, Op op, const std::string& path, const Json& body);
  bool TakeChatToken(uint32_t uid);
  Json Children(const std::string& path);
  // The children of `path` ordered by key: up to `end_at` (inclusive) when given, the last `last`
  // of them when `last` > 0, as [{"key", "value"}...].
  Json Window(const std::string& path, long long last, const std::optional<std::string>& end_at);
  // Writes `value` at `path` in one transaction and publishes the children it added. With
  // `expect`, writes only when the node holds it, else puts what it holds in `current` and
  // answers 0.
  long long Write(const std::string& path, const Json& value, const Json* expect = nullptr, Json* current = nullptr);
  void Publish(const std::vector<std::pair<std::string, std::string>>& added);
  // Wakes the waiters on a parent that gained a child (every one for an outside change).
  // An outside change with a `scope` wakes only the waiters on nodes related to those it touched.
  void Changed(const std::vector<std::pair<std::string, std::string>>& added, bool outside,
               std::vector<std::string> scope = {});
  void Expire(long long waiter);
  // The listen reply: these new children, or every child when `everything`; a failure answers 500.
  void Answer(const std::string& path, std::vector<std::string> keys, bool everything, long long seq,
              const ReplyFn& done, long long last = 0);

  Storage& storage_;
  ClockFn clock_;
  LogFn log_;

  std::mutex chat_mutex_;
  std::unordered_map<uint32_t, std::pair<double, long long>> chat_tokens_;  // tokens, at ms

  std::mutex mutex_;
  // Starts at 1: a reply never says 0, which would ask for every child again.
  long long seq_ = 1;
  std::deque<Added> recent_;
  bool stopping_ = false;
  std::vector<Waiter> waiters_;
  long long next_waiter_ = 1;

  std::mutex key_mutex_;
  long long last_push_ms_ = -1;
  std::string last_random_;

  std::recursive_mutex watch_mutex_;
  std::vector<Watcher> watchers_;
  long long next_watch_ = 1;

  Deadlines deadlines_;  // last: its thread ends before the waiters go
};

}  // namespace srv
