#pragma once
// The back-end's storage: ordered key-value spaces with all-or-nothing transactions.
// Every service keeps its data through this interface, so another database can stand in for SQLite.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace srv {

class StorageTxn {
 public:
  virtual ~StorageTxn() = default;
  virtual std::optional<std::string> Get(std::string_view space, std::string_view key) = 0;
  virtual void Put(std::string_view space, std::string_view key, std::string_view value) = 0;
  virtual void Erase(std::string_view space, std::string_view key) = 0;
  // Visits the keys in [from, to) in key order (descending when `reverse`); an empty `to` has no
  // upper bound. Stops when the visitor returns false.
  using Visitor = std::function<bool(std::string_view key, std::string_view value)>;
  virtual void Scan(std::string_view space, std::string_view from, std::string_view to, bool reverse,
                    const Visitor& visit) = 0;
  // Erases every key in [from, to); an empty `to` has no upper bound.
  virtual void EraseRange(std::string_view space, std::string_view from, std::string_view to) = 0;

  // Next value of a persistent counter (1 the first time unless `first` says otherwise).
  long long NextCounter(std::string_view name, long long first = 1);
};

// What commits of another process touched: the keys they wrote or erased and the ranges they
// erased, by space. `everything` when the notice could not say (it would not fit, or notices were
// lost while the storage was cut off).
struct OutsideChange {
  struct Range {
    std::string space, from, to;  // [from, to); an empty `to` has no upper bound
  };
  bool everything = false;
  std::vector<std::pair<std::string, std::string>> keys;  // (space, key)
  std::vector<Range> ranges;

  // True when the change may have touched `key` in `space`.
  bool Touches(std::string_view space, std::string_view key) const;
  // True when it may have touched a key of `space` that starts with `prefix`.
  bool TouchesPrefix(std::string_view space, std::string_view prefix) const;
};

class Storage {
 public:
  virtual ~Storage() = default;
  // Runs `work` as one transaction, serialised with every other. It commits when `work` returns
  // true and rolls back when it returns false or throws (the exception then propagates). A shared
  // database may run `work` again after a conflict with another process, so `work` must start
  // from scratch each time (assign what it hands out, never append to it).
  virtual bool Transact(const std::function<bool(StorageTxn&)>& work) = 0;
  // Runs `work` as a read-only snapshot that never waits for the writer where the storage has
  // readers of its own; `work` must not write. Its result is returned.
  virtual bool Read(const std::function<bool(StorageTxn&)>& work) { return Transact(work); }
  // True when Read waits neither for the writer nor for the network, so an event loop may read.
  virtual bool ReadsWithoutWaiting() const { return false; }
  // True when other processes may write the same data, so that what must hold for all of them
  // (rate limits) is kept in the storage rather than in the process.
  virtual bool SharedWithOtherProcesses() const { return false; }
  // Sets the one listener called (on a thread of the storage's) after commits that another
  // process made on the same data (a shared database), with what they touched; a storage only
  // this process writes never calls it. An empty function removes it; once this returns, the
  // listener it replaced is neither running nor called again.
  using OutsideFn = std::function<void(const OutsideChange&)>;
  virtual void OnOutsideCommit(OutsideFn listener) { (void)listener; }
};

// SQLite in one file (WAL journal, one writer, a pool of readers); ":memory:" keeps everything in
// memory, and its reads then wait for the writer. A file that fails its quick check is refused.
// Throws on failure with one line saying what to do.
std::unique_ptr<Storage> OpenSqliteStorage(const std::string& file);

// PostgreSQL at a libpq connection URL ("postgresql://user@host:port/db" or
// "postgresql:///db?host=/socket/dir"): one table shared by any number of processes, serialisable
// transactions retried on conflict, and commits of other processes announced through
// OnOutsideCommit. Throws on failure.
std::unique_ptr<Storage> OpenPostgresStorage(const std::string& url);

// PostgreSQL for a "postgresql://" or "postgres://" URL, else SQLite in that file.
std::unique_ptr<Storage> OpenStorage(const std::string& where);

// The key just past every key that starts with `prefix` (for Scan's `to`).
std::string PrefixEnd(std::string_view prefix);

}  // namespace srv
