#pragma once
// The realtime database: one JSON tree addressed by slash paths ("level_stat/level_12").
//
// Requests (JSON bodies) and replies:
//   get       {"path"}                       -> {"value"} (null when nothing is there)
//   set       {"path", "value"}              -> {"seq"}   (null removes the node)
//             {"path", "value", "expect"}    -> {"written": true, "seq"} when the node held `expect`
//             (null: nothing) at the moment of writing, else {"written": false, "value": what it
//             holds}; read, check and write are one transaction

//   push      {"path", "value"}              -> {"key", "seq"}; keys sort in the order of pushing
//   increment {"path", "delta"}              -> {"value"}; atomic, a missing node counts as 0
//   listen    {"path", "since", "wait_ms"}   -> {"seq", "added": [{"key", "value"}...]}: the
//             children added under path after change `since`; since 0 answers at once with every
//             child there now; otherwise it waits (at most 25 s) for one. A change made by another
//             process on the same storage answers with every child there then.
// Every signed-in player may read and write below the root.
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "server/core/accounts.h"
#include "server/core/deadlines.h"
#include "server/core/storage.h"
#include "server/core/wire.h"

namespace srv {

class RealtimeDb {
 public:
  RealtimeDb(Storage& storage, ClockFn clock);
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
  // Another process wrote on the storage: every waiting listen request answers with all children.
  void OutsideCommit();

  // A new time-ordered key: 8 characters of milliseconds, then 12 that keep keys of one
  // millisecond in order.
  std::string NewPushKey();

 private:
  struct Added {
    long long seq;
    std::string parent, child;
    bool outside = false;  // a write of another process: any child may be new
  };
  struct Waiter {
    long long id;
    std::string path;
    ReplyFn done;
    long long deadline;
  };
  struct Watcher {
    long long id;
    std::string path;
    ChildFn fn;
  };
  Json Read(const std::string& path);
  Json Children(const std::string& path);
  // Writes `value` at `path` in one transaction and publishes the children it added. With
  // `expect`, writes only when the node holds it, else puts what it holds in `current` and
  // answers 0.
  long long Write(const std::string& path, const Json& value, const Json* expect = nullptr, Json* current = nullptr);
  void Publish(const std::vector<std::pair<std::string, std::string>>& added);
  // Wakes the waiters on a parent that gained a child (every one for an outside change).
  void Changed(const std::vector<std::pair<std::string, std::string>>& added, bool outside);
  void Expire(long long waiter);
  // The listen reply: these new children, or every child when `everything`; a failure answers 500.
  void Answer(const std::string& path, const std::vector<std::string>& keys, bool everything, long long seq,
              const ReplyFn& done);

  Storage& storage_;
  ClockFn clock_;

  std::mutex mutex_;
  long long seq_ = 0;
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
