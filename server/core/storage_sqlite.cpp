/*
 * Implements the SQLite storage, along with the backend-neutral helpers that storage.h declares.
 * Writes from all threads pass through one writer connection under a mutex, and transactions
 * queued behind each other share a single SQLite commit. Reads on a file borrow a connection from
 * a bounded pool and run against a snapshot; an in-memory database has no pool, so its reads take
 * turns on the writer. Each connection keeps its statements prepared for its whole life and is
 * used by one thread at a time, since it is opened without SQLite's own mutex.
 */
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "server/core/storage.h"

namespace srv {

// Call it inside a writing transaction: the read and the write are separate steps, and the
// transaction keeps two callers from getting the same number. `first` matters just while nothing
// is stored: with 1000 the results run 1000, 1001, 1002. A stored value that is not a number makes
// stoll throw.
long long StorageTxn::NextCounter(std::string_view name, long long first) {
  auto cur = Get("counter", name);
  long long next = cur ? std::stoll(*cur) + 1 : first;
  Put("counter", name, std::to_string(next));
  return next;
}

bool OutsideChange::Touches(std::string_view space, std::string_view key) const {
  if (everything) return true;
  for (auto& [s, k] : keys)
    if (s == space && k == key) return true;
  for (auto& r : ranges)
    if (r.space == space && key >= r.from && (r.to.empty() || key < r.to)) return true;
  return false;
}

// Treats the prefix as the key range [prefix, PrefixEnd(prefix)) and looks for an overlap with
// each erased range. For "ab" that is ["ab", "ac"): an erase of ["aa", "ab") misses it, because
// its end is exclusive, while ["abz", no bound) hits it.
bool OutsideChange::TouchesPrefix(std::string_view space, std::string_view prefix) const {
  if (everything) return true;
  for (auto& [s, k] : keys)
    if (s == space && k.compare(0, prefix.size(), prefix) == 0) return true;
  const std::string end = PrefixEnd(prefix);
  for (auto& r : ranges)
    if (r.space == space && (end.empty() || r.from < end) && (r.to.empty() || std::string_view(r.to) > prefix))
      return true;
  return false;
}

std::string PrefixEnd(std::string_view prefix) {
  std::string end(prefix);
  // Raises the last byte that can still grow and drops the 0xff bytes after it: "ab" gives "ac",
  // and "a" followed by 0xff gives "b". A prefix that is empty or all 0xff ends up empty, which
  // Scan and EraseRange read as no upper bound.
  while (!end.empty()) {
    // Compared as unsigned, since a signed char would hold 0xff as -1 and be incremented instead
    // of dropped.
    auto& c = reinterpret_cast<unsigned char&>(end.back());
    if (c < 0xff) {
      ++c;
      return end;
    }
    end.pop_back();
  }
  return end;  // no bound
}

std::unique_ptr<Storage> OpenStorage(const std::string& where) {
  // rfind from position 0 matches at the start alone, so a file path that merely contains such a
  // scheme further on still goes to SQLite.
  if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0) return OpenPostgresStorage(where);
  return OpenSqliteStorage(where);
}

namespace {

// Thrown when the file is not a sound database; the message is the whole line to show.
struct Damaged : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Flattens the report to one line: the banner goes when it comes first, line breaks become spaces
// and leading spaces are cut, so the example below becomes "Page 6: ...".
std::string DamagedLine(const std::string& file, std::string why) {
  // The check's report spans lines ("*** in database main ***\nPage 6: ...").
  const std::string banner = "*** in database main ***";
  if (why.rfind(banner, 0) == 0) why.erase(0, banner.size());
  for (char& c : why)
    if (c == '\n' || c == '\r') c = ' ';
  while (!why.empty() && why.front() == ' ') why.erase(0, 1);
  return file + " is damaged (" + why + ") and will not be served. Recover what it holds with: sqlite3 '" + file +
         "' .recover | sqlite3 '" + file +
         ".recovered', then move the damaged file and its -wal and -shm files "
         "away and put the recovered file in its place; or move them away to start empty.";
}

// Owns one prepared statement. Copying is disabled because two owners would finalize the same
// handle twice.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("sqlite prepare: ") + sqlite3_errmsg(db));
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  // Resets first, because SQLite refuses to bind to a statement that is still being stepped.
  // SQLITE_STATIC makes no copy, so the caller's bytes must stay alive until the stepping is over.
  // Values go in as text, and BLOB columns leave them unconverted; since SQLite sorts text before
  // blobs, binding blobs instead would no longer match the rows already stored.
  sqlite3_stmt* Bind(std::initializer_list<std::string_view> values) {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    int i = 1;
    for (auto v : values) sqlite3_bind_text(stmt_, i++, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
    return stmt_;
  }
  sqlite3_stmt* get() { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// The view points into SQLite's buffer and dies with the next step or reset, so callers copy it. A
// zero-length value comes back as a null pointer, hence the "".
std::string_view Column(sqlite3_stmt* s, int i) {
  auto p = static_cast<const char*>(sqlite3_column_blob(s, i));
  return {p ? p : "", static_cast<size_t>(sqlite3_column_bytes(s, i))};
}

// One connection to the file: the writer, or one of the readers (which SQLite itself keeps from
// writing).
class Connection final : public StorageTxn {
 public:
  Connection(const std::string& file, bool writer) : file_(file), read_only_(!writer) {
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      // SQLite usually hands out a handle even when opening fails, and it must be closed; closing
      // null does nothing.
      sqlite3_close(db_);
      throw std::runtime_error("cannot open " + file + ": " + why);
    }
    try {
      // Waits up to 5 seconds for a lock held elsewhere instead of failing at once.
      Exec("PRAGMA busy_timeout=5000");
      if (writer) {
        // Comes before the journal mode and the table are set, so that a damaged file is refused
        // before those statements write to it.
        QuickCheck();
        // With the write-ahead log, readers keep their snapshot while the writer goes on. Under
        // synchronous=NORMAL a power cut may lose the latest commits but does not corrupt the
        // database.
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=NORMAL");
        Exec(
            "CREATE TABLE IF NOT EXISTS kv(space BLOB NOT NULL, key BLOB NOT NULL, value BLOB NOT NULL,"
            " PRIMARY KEY(space, key)) WITHOUT ROWID");
      } else {
        Exec("PRAGMA query_only=1");
      }
      // Needs the table to exist, as SQLite resolves names when it prepares. A reader relies on
      // the writer having created it.
      Prepare();
    } catch (...) {
      // The destructor does not run for a constructor that throws, so the handle and the
      // statements prepared so far are released here.
      Close();
      throw;
    }
  }
  ~Connection() override { Close(); }

  // A write takes SQLite's write lock at once (BEGIN IMMEDIATE), so it cannot fail halfway on
  // turning from reader into writer. A plain BEGIN fixes its snapshot at the first read.
  void Begin(bool write) { Step(write ? *begin_write_ : *begin_read_); }
  void Commit() { Step(*commit_); }
  void Savepoint() { Step(*savepoint_); }
  void Release() { Step(*release_); }
  // Undoes the writes since the savepoint and ends it.
  void RollbackToSavepoint() {
    Step(*rollback_to_);
    Step(*release_);
  }
  bool InTransaction() const { return !sqlite3_get_autocommit(db_); }
  void Rollback() {
    // After a failed statement SQLite may already have ended the transaction.
    if (!sqlite3_get_autocommit(db_)) Step(*rollback_);
  }
  // While set, the writer refuses writes (a read on an in-memory database, which has no readers);
  // a reader always does.
  void SetReadOnly(bool on) { read_only_ = on; }

  std::optional<std::string> Get(std::string_view space, std::string_view key) override {
    auto s = get_->Bind({space, key});
    int rc = sqlite3_step(s);
    std::optional<std::string> value;
    if (rc == SQLITE_ROW)
      value = std::string(Column(s, 0));
    else
      Check(rc);
    // Resetting ends the statement's read; the value was copied out before.
    sqlite3_reset(s);
    return value;
  }
  void Put(std::string_view space, std::string_view key, std::string_view value) override {
    Writable();
    Check(sqlite3_step(put_->Bind({space, key, value})));
  }
  void Erase(std::string_view space, std::string_view key) override {
    Writable();
    Check(sqlite3_step(erase_->Bind({space, key})));
  }
  // The four statements cover both directions, with and without an upper bound. Rows are stepped
  // one at a time, so stopping early leaves the rest unread. A visitor must not start another Scan
  // of the same direction and kind of bound on this connection, since that would rebind the
  // statement being stepped.
  void Scan(std::string_view space, std::string_view from, std::string_view to, bool reverse,
            const Visitor& visit) override {
    Statement& st = to.empty() ? (reverse ? *rscan_open_ : *scan_open_) : (reverse ? *rscan_ : *scan_);
    auto s = to.empty() ? st.Bind({space, from}) : st.Bind({space, from, to});
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      // Copies: the visitor may write, which may move SQLite's buffers.
      std::string key(Column(s, 0)), value(Column(s, 1));
      if (!visit(key, value)) {
        sqlite3_reset(s);
        return;
      }
    }
    sqlite3_reset(s);
    Check(rc);
  }
  void EraseRange(std::string_view space, std::string_view from, std::string_view to) override {
    Writable();
    Check(sqlite3_step(to.empty() ? erase_open_->Bind({space, from}) : erase_range_->Bind({space, from, to})));
  }

 private:
  void QuickCheck() {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check(1)", -1, &s, nullptr);
    std::string result;
    if (rc == SQLITE_OK && (rc = sqlite3_step(s)) == SQLITE_ROW) result = std::string(Column(s, 0));
    std::string why = rc == SQLITE_ROW ? result : sqlite3_errmsg(db_);
    sqlite3_finalize(s);
    // A healthy file, a newly created one included, reports the single row "ok". Any other row, or
    // a failure to run the check at all, counts as damage.
    if (rc != SQLITE_ROW || result != "ok") throw Damaged(DamagedLine(file_, why));
  }
  void Prepare() {
    get_ = std::make_unique<Statement>(db_, "SELECT value FROM kv WHERE space=?1 AND key=?2");
    put_ = std::make_unique<Statement>(db_, "INSERT OR REPLACE INTO kv(space, key, value) VALUES(?1, ?2, ?3)");
    erase_ = std::make_unique<Statement>(db_, "DELETE FROM kv WHERE space=?1 AND key=?2");
    scan_ = std::make_unique<Statement>(db_,
                                        "SELECT key, value FROM kv WHERE space=?1 AND key>=?2 AND key<?3 ORDER BY key");
    scan_open_ = std::make_unique<Statement>(db_, "SELECT key, value FROM kv WHERE space=?1 AND key>=?2 ORDER BY key");
    rscan_ = std::make_unique<Statement>(
        db_, "SELECT key, value FROM kv WHERE space=?1 AND key>=?2 AND key<?3 ORDER BY key DESC");
    rscan_open_ =
        std::make_unique<Statement>(db_, "SELECT key, value FROM kv WHERE space=?1 AND key>=?2 ORDER BY key DESC");
    erase_range_ = std::make_unique<Statement>(db_, "DELETE FROM kv WHERE space=?1 AND key>=?2 AND key<?3");
    erase_open_ = std::make_unique<Statement>(db_, "DELETE FROM kv WHERE space=?1 AND key>=?2");
    begin_write_ = std::make_unique<Statement>(db_, "BEGIN IMMEDIATE");
    begin_read_ = std::make_unique<Statement>(db_, "BEGIN");
    commit_ = std::make_unique<Statement>(db_, "COMMIT");
    rollback_ = std::make_unique<Statement>(db_, "ROLLBACK");
    savepoint_ = std::make_unique<Statement>(db_, "SAVEPOINT one");
    release_ = std::make_unique<Statement>(db_, "RELEASE one");
    rollback_to_ = std::make_unique<Statement>(db_, "ROLLBACK TO one");
  }
  void Close() {
    // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
    // ones.
    for (auto* st : {&get_, &put_, &erase_, &scan_, &scan_open_, &rscan_, &rscan_open_, &erase_range_, &erase_open_,
                     &begin_write_, &begin_read_, &commit_, &rollback_, &savepoint_, &release_, &rollback_to_})
      st->reset();
    sqlite3_close(db_);
    db_ = nullptr;
  }
  // For an in-memory read this is the sole guard, as the writer connection does not have
  // query_only set.
  void Writable() const {
    if (read_only_) throw std::logic_error("storage: a write inside a read");
  }
  void Exec(const char* sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
      std::string why = err ? err : sqlite3_errstr(rc);
      sqlite3_free(err);
      if (rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB) throw Damaged(DamagedLine(file_, why));
      throw std::runtime_error(std::string("sqlite ") + sql + ": " + why);
    }
  }
  void Step(Statement& st) {
    int rc = sqlite3_step(st.Bind({}));
    // Reset before the check, so that a failed statement is not left active when Check throws.
    sqlite3_reset(st.get());
    Check(rc);
  }
  void Check(int rc) {
    if (rc != SQLITE_DONE && rc != SQLITE_ROW && rc != SQLITE_OK)
      throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db_));
  }

  std::string file_;
  sqlite3* db_ = nullptr;
  bool read_only_ = false;
  std::unique_ptr<Statement> get_, put_, erase_, scan_, scan_open_, rscan_, rscan_open_, erase_range_, erase_open_,
      begin_write_, begin_read_, commit_, rollback_, savepoint_, release_, rollback_to_;
};

class SqliteStorage final : public Storage {
 public:
  // The writer opens during construction, before any reader can, so readers find the table in
  // place. The pool limit is twice the hardware threads, kept within 4 to 32: 8 threads give 16,
  // and an unknown count (0) gives 4.
  explicit SqliteStorage(const std::string& file)
      : file_(file),
        memory_(file == ":memory:" || file.empty()),
        // The handler threads and the HTTP loops read at once.
        max_readers_(std::clamp(2 * static_cast<int>(std::thread::hardware_concurrency()), 4, 32)),
        writer_(file, true) {}

  // Group commit: a transaction that finds others queued behind it leaves the writer's
  // transaction open for them, and the last of the group (or the one that fills it) commits
  // them all at once. Each runs in a savepoint of its own, so a rollback or a throw undoes only
  // its own writes; each caller returns only once its writes are committed, and a failed commit
  // fails every caller of the group.
  bool Transact(const std::function<bool(StorageTxn&)>& work) override {
    // Counted before the lock is requested, so the transaction now running can see at its end that
    // someone will follow and leave the commit to them.
    queued_.fetch_add(1);
    std::unique_lock lock(write_mutex_);
    queued_.fetch_sub(1);
    if (!open_) {
      writer_.Begin(true);
      open_ = std::make_shared<Group>();
      members_ = 0;
    }
    // Keeps its own reference, because open_ may already belong to a later group by the time this
    // caller wakes.
    std::shared_ptr<Group> group = open_;
    bool commit = false;
    try {
      writer_.Savepoint();
      commit = work(writer_);
      if (commit)
        writer_.Release();
      else
        writer_.RollbackToSavepoint();
    } catch (...) {
      Undo(group);
      throw;
    }
    // Runs even when the work returned false: earlier members may be waiting and this may be the
    // last in the queue. If A wrote and left the group to B, and B rolls back, B's turn still
    // commits A's writes.
    EndTurn();
    if (!commit) return false;
    // Waiting releases the write lock, which is what lets the next queued transaction join the
    // group.
    committed_.wait(lock, [&] { return group->done; });
    if (!group->error.empty()) throw std::runtime_error(group->error);
    return true;
  }

  bool ReadsWithoutWaiting() const override { return !memory_; }

  bool Read(const std::function<bool(StorageTxn&)>& work) override {
    if (memory_) {
      // Every connection to ":memory:" is a database of its own: read on the writer.
      std::lock_guard lock(write_mutex_);
      if (open_) Finish();  // the writer cannot begin a read inside a group's transaction
      writer_.SetReadOnly(true);
      // Restores writing on a throw as well. Declared after the lock, it is destroyed first, so
      // the flag is back before another thread gets the writer.
      struct Reset {
        Connection& c;
        ~Reset() { c.SetReadOnly(false); }
      } reset{writer_};
      return RunRead(writer_, work);
    }
    std::unique_ptr<Connection> reader = TakeReader();
    bool result = false;
    try {
      result = RunRead(*reader, work);
    } catch (...) {
      GiveBack(std::move(reader));
      throw;
    }
    GiveBack(std::move(reader));
    return result;
  }

 private:
  // Outcome shared by the callers of one commit, read and written under write_mutex_.
  struct Group {
    bool done = false;
    std::string error;  // why its commit failed; empty once committed
  };
  // Bounds the wait of the first member under steady load, when the queue may never be empty: the
  // 256th transaction commits even with others behind it.
  static constexpr int kMostInGroup = 256;

  // With the write lock held, after a transaction of the open group: leaves the group to the
  // next one queued, or commits it.
  void EndTurn() {
    ++members_;
    if (queued_.load() > 0 && members_ < kMostInGroup) return;
    Finish();
  }
  void Finish() {
    // The move leaves open_ null, so the next Transact begins a new SQLite transaction and group.
    std::shared_ptr<Group> group = std::move(open_);
    try {
      writer_.Commit();
    } catch (const std::exception& e) {
      group->error = e.what();
      try {
        // Ends a transaction that a failed commit left open, which would otherwise block the next
        // BEGIN. A further error is dropped, as the first one is what the callers get.
        writer_.Rollback();
      } catch (...) {
      }
    }
    // Set on failure too, or the members would sleep forever; they tell the outcomes apart by
    // `error`.
    group->done = true;
    committed_.notify_all();
  }
  // A transaction threw: its own writes go; when SQLite ended the whole transaction with it,
  // the group's earlier writes went too, and their callers fail.
  void Undo(const std::shared_ptr<Group>& group) {
    try {
      // SQLite can end the whole transaction by itself on some errors, such as a full disk. While
      // it is still open, undoing the savepoint is enough and the group carries on.
      if (writer_.InTransaction()) {
        writer_.RollbackToSavepoint();
        EndTurn();
        return;
      }
    } catch (const std::exception& e) {
      group->error = e.what();
      try {
        writer_.Rollback();
      } catch (...) {
      }
    }
    if (group->error.empty()) group->error = "storage: the transaction was lost with a failed write";
    open_.reset();
    group->done = true;
    committed_.notify_all();
  }

  static bool RunRead(Connection& c, const std::function<bool(StorageTxn&)>& work) {
    c.Begin(false);
    bool result = false;
    try {
      result = work(c);
    } catch (...) {
      c.Rollback();
      throw;
    }
    // Nothing was written, so rolling back simply ends the snapshot; `result` is the work's
    // answer, not a sign of a commit.
    c.Rollback();
    return result;
  }

  std::unique_ptr<Connection> TakeReader() {
    std::unique_lock lock(pool_mutex_);
    pool_changed_.wait(lock, [&] { return !idle_.empty() || open_readers_ < max_readers_; });
    if (!idle_.empty()) {
      auto c = std::move(idle_.back());
      idle_.pop_back();
      return c;
    }
    // The slot is claimed before unlocking, so threads opening at the same moment cannot exceed
    // the limit, and the slow opening happens outside the lock. A failed opening returns the slot
    // and wakes a waiter, who may then try.
    ++open_readers_;
    lock.unlock();
    try {
      return std::make_unique<Connection>(file_, false);
    } catch (...) {
      lock.lock();
      --open_readers_;
      pool_changed_.notify_one();
      throw;
    }
  }
  void GiveBack(std::unique_ptr<Connection> c) {
    std::lock_guard lock(pool_mutex_);
    idle_.push_back(std::move(c));
    pool_changed_.notify_one();
  }

  const std::string file_;
  const bool memory_;
  const int max_readers_;
  std::mutex write_mutex_;
  Connection writer_;
  std::shared_ptr<Group> open_;  // the group the writer's open transaction belongs to
  // Transactions that have had their turn in the open group, rolled-back ones included.
  int members_ = 0;
  std::atomic<int> queued_{0};  // transactions waiting for the write lock
  std::condition_variable committed_;
  std::mutex pool_mutex_;
  std::condition_variable pool_changed_;
  std::vector<std::unique_ptr<Connection>> idle_;
  // Readers in existence, both idle and lent out.
  int open_readers_ = 0;
};

}  // namespace

std::unique_ptr<Storage> OpenSqliteStorage(const std::string& file) { return std::make_unique<SqliteStorage>(file); }

}  // namespace srv
