#pragma once
// The document store and the realtime database, as the game's social code uses them, over either
// way to the back-end (cloud.h). Every call returns at once; its callback runs on the main thread
// on a later frame. Calls carry the Cloud's session cookie.
//
// Values are typed JSON, one key naming the type (Value:: helpers below):
//   {"string": "x"} {"integer": 5} {"double": 1.5} {"boolean": true} {"null": null}
//   {"timestamp": {"seconds", "nanos"}} {"array": [value...]} {"map": {"name": value}}
// A document's fields are a JSON object of name -> value; an update names fields by dotted paths.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cloud/cloud.h"
#include "platform/core/json.h"

namespace pf::cloud {

namespace Value {
Json String(const std::string& text);
Json Integer(long long value);
Json Double(double value);
Json Boolean(bool value);
Json Null();
Json Timestamp(long long seconds, int nanos = 0);
Json Array(const std::vector<Json>& values);
Json Map(const Json& fields);
// Write-only forms.
Json ServerTimestamp();
Json ArrayUnion(const std::vector<Json>& values);
Json ArrayRemove(const std::vector<Json>& values);
Json DeleteField();
// A typed value as plain JSON (a timestamp as seconds with a fraction; maps and arrays nested).
Json Plain(const Json& value);
}  // namespace Value

struct DocumentSnapshot {
  std::string path, id;
  bool exists = false;
  Json fields = Json::object();
  Json createTime, updateTime;  // timestamps as the back-end sends them; null for a missing document

  // A snapshot as the back-end sends it; nothing (the reason in `why`) when it is not an object or a
  // member has the wrong type. Missing members keep their defaults.
  static std::optional<DocumentSnapshot> Read(const Json& json, std::string& why);
  // The plain value of a field, or null.
  Json Get(const std::string& field) const;
};

struct Query {
  std::string collection;
  std::vector<std::string> whereIdIn;  // at most 10
  std::string idPrefix;
  std::string orderBy;
  bool descending = false;
  std::optional<std::string> startAfterId;
  std::optional<Json> startAfterValue;  // typed value of the order field
  int limit = 0;                        // 0: no limit

  Json ToJson() const;
};

// Stops a listener. Destroying the handle stops it too.
class ListenerRegistration {
 public:
  ListenerRegistration() = default;
  explicit ListenerRegistration(std::shared_ptr<std::atomic<bool>> stop) : stop_(std::move(stop)) {}
  ~ListenerRegistration() { Remove(); }
  ListenerRegistration(ListenerRegistration&&) = default;
  ListenerRegistration& operator=(ListenerRegistration&& other) {
    Remove();
    stop_ = std::move(other.stop_);
    return *this;
  }
  void Remove() {
    if (stop_) *stop_ = true;
    stop_.reset();
  }
  bool Active() const { return stop_ && !*stop_; }

 private:
  std::shared_ptr<std::atomic<bool>> stop_;
};

// An error text, empty on success.
using StatusFn = std::function<void(const std::string& error)>;

class WriteBatch {
 public:
  WriteBatch& Set(const std::string& path, const Json& fields, bool merge = false);
  WriteBatch& Update(const std::string& path, const Json& fields);
  // Only while each (dotted) field of `when` holds its typed value; otherwise the whole batch is
  // refused and writes nothing.
  WriteBatch& UpdateWhen(const std::string& path, const Json& when, const Json& fields);
  WriteBatch& Delete(const std::string& path);
  WriteBatch& Add(const std::string& collection, const Json& fields);
  const Json& writes() const { return writes_; }

 private:
  Json writes_ = Json::array();
};

class DocumentStore {
 public:
  explicit DocumentStore(Cloud& cloud) : cloud_(cloud) {}

  using SnapshotFn = std::function<void(const DocumentSnapshot* doc, const std::string& error)>;
  using QueryFn = std::function<void(const std::vector<DocumentSnapshot>* docs, const std::string& error)>;

  void Get(const std::string& path, SnapshotFn done);
  void Set(const std::string& path, const Json& fields, bool merge, StatusFn done);
  // Fails (and writes nothing) when the document does not exist.
  void Update(const std::string& path, const Json& fields, StatusFn done);
  void Delete(const std::string& path, StatusFn done);
  // A new document with a generated id; done gets the id.
  void Add(const std::string& collection, const Json& fields,
           std::function<void(const std::string& id, const std::string& error)> done);
  // All writes or none.
  void Commit(const WriteBatch& batch, StatusFn done);
  // A batch with conditions (UpdateWhen): done gets written false and no error when a condition
  // did not hold (nothing written), or the error of a failed exchange.
  using ConditionalFn = std::function<void(bool written, const std::string& error)>;
  void CommitWhen(const WriteBatch& batch, ConditionalFn done);
  void UpdateWhen(const std::string& path, const Json& when, const Json& fields, ConditionalFn done);
  void Run(const Query& query, QueryFn done);
  // Files the signed-in player as brought in by `inviter` (a player id) of the users collection;
  // the back-end checks it and writes the inviter's entry and mail. done gets its "result"
  // ("filed" or why not), or the error.
  void FileInvitation(const std::string& collection, const std::string& inviter,
                      std::function<void(const std::string& result, const std::string& error)> done);

  // The first snapshot comes soon after registering, then one after each commit that touches it
  // (from any client). Failed polls are retried; they never reach the callback.
  [[nodiscard]] ListenerRegistration Listen(const std::string& path,
                                            std::function<void(const DocumentSnapshot&)> onChange);
  [[nodiscard]] ListenerRegistration Listen(const Query& query,
                                            std::function<void(const std::vector<DocumentSnapshot>&)> onChange);

 private:
  ListenerRegistration ListenTarget(Json target, std::function<void(const Json& snapshot)> onChange);
  Cloud& cloud_;
};

class RealtimeDb {
 public:
  explicit RealtimeDb(Cloud& cloud) : cloud_(cloud) {}

  using ValueFn = std::function<void(const Json* value, const std::string& error)>;
  // Paths are slash-joined segments ("level_stat/level_3"); null when nothing is there.
  void Read(const std::string& path, ValueFn done);
  // A null value removes the node.
  void Set(const std::string& path, const Json& value, StatusFn done);
  // A child with a new time-ordered key; done gets the key.
  void Push(const std::string& path, const Json& value,
            std::function<void(const std::string& key, const std::string& error)> done);
  // Writes only when the node still holds `expected` (null: nothing there), read, check and write
  // being one step on the back-end. done gets whether it wrote and, when not, what the node holds.
  using SwapFn = std::function<void(bool written, const Json* current, const std::string& error)>;
  void CompareAndSet(const std::string& path, const Json& expected, const Json& value, SwapFn done);
  // Atomic; a missing node counts as 0. done gets the new value.
  void Increment(const std::string& path, double delta, ValueFn done);
  // Every child there now, then each child added later, in key order.
  [[nodiscard]] ListenerRegistration OnChildAdded(
      const std::string& path, std::function<void(const std::string& key, const Json& value)> onAdded);

 private:
  Cloud& cloud_;
};

}  // namespace pf::cloud
