#pragma once
// The document store: documents of typed fields in collections, addressed by slash paths
// ("jp_users/123", "jp_users/123/mails/<id>").
//
// A value is a JSON object with one key naming its type:
//   {"null": null} {"boolean": true} {"integer": 5} {"double": 1.5} {"string": "x"}
//   {"timestamp": {"seconds": 1, "nanos": 0}} {"array": [value...]} {"map": {"name": value}}
// A document's fields are a plain JSON object of name -> value. Writes may use, in place of a
// value: {"serverTimestamp": true}; and in an update (field names are dotted paths into maps):
// {"delete": true}, {"arrayUnion": [value...]}, {"arrayRemove": [value...]}.
//
// Requests (JSON bodies) and replies:
//   get     {"path"}                        -> {"document": snapshot}
//   commit  {"writes": [write...]}          -> {"seq", "commit_time", "paths": [written path...]}
//           write: {"op": "set", "path", "fields", "merge": false}
//                  {"op": "update", "path", "fields"}   (fails the batch when the document is missing)
//                  {"op": "update", "path", "fields", "when": {field: value...}}: only while each
//                       (dotted) field holds that value; otherwise the batch fails with 409 and
//                       writes nothing (a claim: "when": {"IsClaimed": {"boolean": false}})
//                  {"op": "delete", "path"}
//                  {"op": "add", "collection", "fields"} (a generated 20-character id)
//   query   {"query": query}                -> {"documents": [snapshot...]}
//           query: {"collection", "where_id_in": [id...] (at most 10), "id_prefix": text,
//                   "order_by": {"field", "descending"}, "start_after": {"id"[, "value"]}, "limit"}
//   listen  {"targets": [{"doc": path} | {"query": query}...], "since": seq, "wait_ms": ms}
//           -> {"seq", "changes": [{"target": index, "snapshot"}...]}; since 0 answers at once
//           with every target; otherwise it waits (at most 25 s) for a commit that touches one
//           (made here, or by another process on the same storage).
// A snapshot is {"path", "id", "exists", "fields", "create_time", "update_time"} for a document and
// {"documents": [...]} for a query; both carry "seq", the change number they reflect.
//
//   invitation {"collection", "inviter"}   -> {"result"}: files the caller as a player the inviter
//           brought in, after the store's own checks, as one commit: an InvitationRewards entry
//           {Uid: caller, IsClaimed: false} in the inviter's user document and the invitation
//           mail (the configured reward) in its "mails". "result" is "filed", or why nothing was
//           written: "own_id", "no_inviter" (no such document), "already_rewarded" (an entry of
//           the caller is there), "limit_reached" (the inviter holds the most entries), or
//           "already_invited" (the caller was filed before, by any inviter).
//
// Writes are authorised per caller: a player writes its own user document ("<x>users/<own id>")
// and everything under it. In another player's user document it may only add or remove its own id
// in FriendUids, PendingFriendUids and GiftSentUids, remove SendGiftTimeDict.<own id>, or create
// the missing document holding no more than that (invitation entries come only from "invitation").
// It may add an unread mail of the mail fields without rewards to another player's "mails", and
// write level top lists ("<x>level_stats/<id>")
// of the expected shape that add no entry of another player; such a write changes only the
// writer's entries (the others' stay, best first, three at most). A write may not grow a friend or
// request list past its limit, and another player's missing user document is made only for a
// registered player. Everything else is refused (403).
//
// Reads are authorised too (get, query and listen alike): a player reads everything under its own
// user document; of another player's user document only the fields others are shown
// (LastOnlineTime, FriendUids, PendingFriendUids), never what lies below it (its mails); and the
// level top lists. Everything else is refused (403).
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "server/core/accounts.h"
#include "server/core/config.h"
#include "server/core/deadlines.h"
#include "server/core/storage.h"
#include "server/core/wire.h"

namespace srv {

class DocumentStore {
 public:
  DocumentStore(Storage& storage, const ServerConfig& config, ClockFn clock, LogFn log);
  ~DocumentStore();

  Reply Get(const Caller& caller, const Json& body);
  Reply Commit(const Caller& caller, const Json& body);
  Reply Query(const Caller& caller, const Json& body);
  // Waits on ListenAsync.
  Reply Listen(const Caller& caller, const Json& body);
  // Answers `done` at once, or later from the committing thread or the deadline thread; no
  // thread waits meanwhile. `done` runs exactly once, never under the store's locks. Throws only
  // before it registers (a value of the wrong type).
  using ReplyFn = std::function<void(Reply reply)>;
  void ListenAsync(const Caller& caller, const Json& body, ReplyFn done);
  Reply FileInvitation(const Caller& caller, const Json& body);

  // In process: `fn` gets the target's first snapshot before Watch returns, then a fresh one after
  // every commit that touches it (on the committing thread). The target is {"doc": path} or
  // {"query": query}. Returns 0 for a malformed target.
  using SnapshotFn = std::function<void(const Json& snapshot)>;
  long long Watch(const Json& target, SnapshotFn fn);
  void Unwatch(long long id);

  long long Sequence() const;
  // Answers every waiting listen request; later ones answer at once.
  void StopWaiting();
  // Another process committed on the storage: the waiting listen requests on documents it
  // touched answer (every one, with all its targets, when it is not known which).
  void OutsideCommit(const OutsideChange& change);

 private:
  struct Change {
    long long seq;
    std::vector<std::string> paths;
    bool outside = false;  // made by another process: touches everything
  };
  struct Waiter {
    long long id;
    Json targets;
    ReplyFn done;
    long long deadline;
    Caller viewer;  // what the listener may see
  };
  struct Watcher {
    long long id;
    Json target;
    SnapshotFn fn;
  };
  // `viewer` set: what that player may see (403 for what it may not read); empty: everything.
  Json Snapshot(const Json& target, const Caller* viewer = nullptr);
  Json DocSnapshot(const std::string& path, const Caller* viewer = nullptr);
  Json RunQuery(const Json& query, const Caller* viewer = nullptr);
  // Throws a 403 (with a log line) when `viewer` may not read the document or collection.
  void AuthoriseRead(const Caller& viewer, const std::string& path, bool document);
  bool Touches(const Json& target, const std::vector<std::string>& paths) const;
  void Published(std::vector<std::string> paths);
  // Wakes the waiters the change touches (every one for an outside change).
  void Changed(std::vector<std::string> paths, bool outside);
  void Expire(long long waiter);
  // The listen reply of these changed targets; a failure answers 500.
  void Answer(const Json& targets, const std::vector<size_t>& changed, long long seq, const ReplyFn& done,
              const Caller& viewer);

  Storage& storage_;
  const ServerConfig& config_;
  ClockFn clock_;
  LogFn log_;

  mutable std::mutex mutex_;
  long long seq_ = 0;
  std::deque<Change> recent_;
  bool stopping_ = false;
  std::vector<Waiter> waiters_;
  long long next_waiter_ = 1;

  std::recursive_mutex watch_mutex_;
  std::vector<Watcher> watchers_;
  long long next_watch_ = 1;

  Deadlines deadlines_;  // last: its thread ends before the waiters go
};

}  // namespace srv
