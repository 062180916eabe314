#include <sqlite3.h>

#include <mutex>
#include <stdexcept>

#include "server/core/storage.h"

namespace srv {

long long StorageTxn::NextCounter(std::string_view name, long long first) {
  auto cur = Get("counter", name);
  long long next = cur ? std::stoll(*cur) + 1 : first;
  Put("counter", name, std::to_string(next));
  return next;
}

std::string PrefixEnd(std::string_view prefix) {
  std::string end(prefix);
  while (!end.empty()) {
    auto& c = reinterpret_cast<unsigned char&>(end.back());
    if (c < 0xff) {
      ++c;
      return end;
    }
    end.pop_back();
  }
  return end;  // no bound
}

namespace {

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("sqlite prepare: ") + sqlite3_errmsg(db));
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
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

std::string_view Column(sqlite3_stmt* s, int i) {
  auto p = static_cast<const char*>(sqlite3_column_blob(s, i));
  return {p ? p : "", static_cast<size_t>(sqlite3_column_bytes(s, i))};
}

class SqliteStorage final : public Storage, private StorageTxn {
 public:
  explicit SqliteStorage(const std::string& file) {
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw std::runtime_error("cannot open " + file + ": " + why);
    }
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=NORMAL");
    Exec("PRAGMA busy_timeout=5000");
    Exec("CREATE TABLE IF NOT EXISTS kv(space BLOB NOT NULL, key BLOB NOT NULL, value BLOB NOT NULL,"
         " PRIMARY KEY(space, key)) WITHOUT ROWID");
    get_ = std::make_unique<Statement>(db_, "SELECT value FROM kv WHERE space=?1 AND key=?2");
    put_ = std::make_unique<Statement>(db_, "INSERT OR REPLACE INTO kv(space, key, value) VALUES(?1, ?2, ?3)");
    erase_ = std::make_unique<Statement>(db_, "DELETE FROM kv WHERE space=?1 AND key=?2");
    scan_ = std::make_unique<Statement>(db_, "SELECT key, value FROM kv WHERE space=?1 AND key>=?2 AND key<?3 ORDER BY key");
    scan_open_ = std::make_unique<Statement>(db_, "SELECT key, value FROM kv WHERE space=?1 AND key>=?2 ORDER BY key");
    rscan_ = std::make_unique<Statement>(db_, "SELECT key, value FROM kv WHERE space=?1 AND key>=?2 AND key<?3 ORDER BY key DESC");
    rscan_open_ = std::make_unique<Statement>(db_, "SELECT key, value FROM kv WHERE space=?1 AND key>=?2 ORDER BY key DESC");
    erase_range_ = std::make_unique<Statement>(db_, "DELETE FROM kv WHERE space=?1 AND key>=?2 AND key<?3");
    erase_open_ = std::make_unique<Statement>(db_, "DELETE FROM kv WHERE space=?1 AND key>=?2");
    begin_ = std::make_unique<Statement>(db_, "BEGIN IMMEDIATE");
    commit_ = std::make_unique<Statement>(db_, "COMMIT");
    rollback_ = std::make_unique<Statement>(db_, "ROLLBACK");
  }
  ~SqliteStorage() override {
    get_.reset(), put_.reset(), erase_.reset(), scan_.reset(), scan_open_.reset(), rscan_.reset(),
        rscan_open_.reset(), erase_range_.reset(), erase_open_.reset(), begin_.reset(), commit_.reset(),
        rollback_.reset();
    sqlite3_close(db_);
  }

  bool Transact(const std::function<bool(StorageTxn&)>& work) override {
    std::lock_guard lock(mutex_);
    Step(*begin_);
    bool commit = false;
    try {
      commit = work(*this);
    } catch (...) {
      Step(*rollback_);
      throw;
    }
    Step(commit ? *commit_ : *rollback_);
    return commit;
  }

 private:
  std::optional<std::string> Get(std::string_view space, std::string_view key) override {
    auto s = get_->Bind({space, key});
    int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) return std::string(Column(s, 0));
    Check(rc);
    return std::nullopt;
  }
  void Put(std::string_view space, std::string_view key, std::string_view value) override {
    Check(sqlite3_step(put_->Bind({space, key, value})));
  }
  void Erase(std::string_view space, std::string_view key) override { Check(sqlite3_step(erase_->Bind({space, key}))); }
  void Scan(std::string_view space, std::string_view from, std::string_view to, bool reverse,
            const Visitor& visit) override {
    Statement& st = to.empty() ? (reverse ? *rscan_open_ : *scan_open_) : (reverse ? *rscan_ : *scan_);
    auto s = to.empty() ? st.Bind({space, from}) : st.Bind({space, from, to});
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      // Copies: the visitor may write, which resets nothing here but may move SQLite's buffers.
      std::string key(Column(s, 0)), value(Column(s, 1));
      if (!visit(key, value)) {
        sqlite3_reset(s);
        return;
      }
    }
    Check(rc);
    sqlite3_reset(s);
  }
  void EraseRange(std::string_view space, std::string_view from, std::string_view to) override {
    Check(sqlite3_step(to.empty() ? erase_open_->Bind({space, from}) : erase_range_->Bind({space, from, to})));
  }

  void Exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
      std::string why = err ? err : "unknown";
      sqlite3_free(err);
      throw std::runtime_error(std::string("sqlite ") + sql + ": " + why);
    }
  }
  void Step(Statement& st) {
    int rc = sqlite3_step(st.Bind({}));
    sqlite3_reset(st.get());
    Check(rc);
  }
  void Check(int rc) {
    if (rc != SQLITE_DONE && rc != SQLITE_ROW && rc != SQLITE_OK)
      throw std::runtime_error(std::string("sqlite: ") + sqlite3_errmsg(db_));
  }

  std::mutex mutex_;
  sqlite3* db_ = nullptr;
  std::unique_ptr<Statement> get_, put_, erase_, scan_, scan_open_, rscan_, rscan_open_, erase_range_, erase_open_,
      begin_, commit_, rollback_;
};

}  // namespace

std::unique_ptr<Storage> OpenSqliteStorage(const std::string& file) { return std::make_unique<SqliteStorage>(file); }

}  // namespace srv
