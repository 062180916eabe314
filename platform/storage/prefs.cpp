#include "platform/storage/prefs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace fs = std::filesystem;

namespace pf {

// Values are stored with their kind: 0 int, 1 float, 2 string. A read of another kind than the one
// stored gives the fallback, as the engine's store does.
namespace {
// One stored value with its kind (-1: no such key).
struct Row {
  int kind = -1;
  long long i = 0;
  double f = 0;
  std::string s;
};
}  // namespace

namespace {
// Only these mean the file itself is bad; a lock, a permission or a full disk is no reason to set a
// sound database aside.
bool IsDamage(int rc) {
  rc &= 0xFF;
  return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}
// A write that fails for a reason of the file's content (a broken schema, a constraint or trigger
// of no store of ours) fails every time: the file is damaged.
bool IsWriteDamage(int rc) {
  rc &= 0xFF;
  return IsDamage(rc) || rc == SQLITE_ERROR || rc == SQLITE_CONSTRAINT || rc == SQLITE_MISMATCH ||
         rc == SQLITE_SCHEMA;
}
// The file can be read but not written (a read-only folder or file).
bool IsUnwritable(int rc) {
  rc &= 0xFF;
  return rc == SQLITE_READONLY || rc == SQLITE_CANTOPEN || rc == SQLITE_PERM || rc == SQLITE_AUTH;
}

// A row as SQLite holds it, copied out of one database to be written into another.
struct SavedRow {
  std::string key;
  int kind = 0;
  std::unique_ptr<sqlite3_value, decltype(&sqlite3_value_free)> value{nullptr, &sqlite3_value_free};
};

// Percent-escapes a path for a "file:" name.
std::string FileUri(const std::string& path, const char* query) {
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      uri += hex;
    }
  }
  return uri + "?" + query;
}

// The store holds the account password: the file is the owner's alone. A missing file is made
// with mode 0600 (SQLite gives its journals the file's mode); one found open to others loses their
// bits, and the owner's bits stay as they are.
void OwnerOnly(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    struct stat st {};
    std::string file = path + suffix;
    if (::stat(file.c_str(), &st) == 0 && (st.st_mode & 077)) ::chmod(file.c_str(), st.st_mode & 0700);
  }
}

// Databases this small get the full check, which also compares every index with its table.
constexpr long long kFullCheckBytes = 8LL << 20;

// The note a clean close leaves beside the file: the file's size and change time then. While a
// store has the file open there is none, so a file left by a killed game, or changed since by
// anything else, is checked page by page at the next open; an untouched one is not.
std::string ClosedNote(const std::string& path) { return path + ".closed"; }

bool FileStamp(const std::string& path, std::string& stamp) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  stamp = std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
          std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_ino) + "\n";
  return true;
}

// Whether the file is as the last clean close left it; the note goes either way.
bool ClosedCleanly(const std::string& path) {
  std::string note;
  if (std::FILE* f = std::fopen(ClosedNote(path).c_str(), "rb")) {
    char buffer[128];
    note.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
    std::fclose(f);
  } else {
    return false;
  }
  ::unlink(ClosedNote(path).c_str());
  struct stat wal {};
  // A write-ahead log with frames holds writes that no clean close took into the file.
  if (::stat((path + "-wal").c_str(), &wal) == 0 && wal.st_size > 0) return false;
  std::string stamp;
  return FileStamp(path, stamp) && stamp == note;
}

// After the last connection closed: the note for the next open. With a log still there another
// connection is open, and its writes may follow.
void NoteCleanClose(const std::string& path) {
  struct stat wal {};
  if (::stat((path + "-wal").c_str(), &wal) == 0) return;
  std::string stamp;
  if (!FileStamp(path, stamp)) return;
  const int fd = ::open(ClosedNote(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const bool written = ::write(fd, stamp.data(), stamp.size()) == static_cast<ssize_t>(stamp.size());
  ::close(fd);
  if (!written) ::unlink(ClosedNote(path).c_str());
}
}  // namespace

struct PrefStore::Impl {
  sqlite3* db = nullptr;
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* put = nullptr;
  sqlite3_stmt* del = nullptr;
  // Set by Open when the pages are sound but the schema or a write is not: the rows can be read out.
  bool rowsReadable = false;
  mutable std::mutex mutex;  // the statements are shared; workers may read too
  // What the database holds, as read or written by this store, misses included: a read costs a
  // look-up instead of a query.
  std::unordered_map<std::string, Row> cache;

  // The file this store keeps its values in, once started on it; its clean close is noted.
  std::string openFile;

  ~Impl() {
    Close();
    if (!openFile.empty()) NoteCleanClose(openFile);
  }
  void Close() {
    sqlite3_finalize(get);
    sqlite3_finalize(put);
    sqlite3_finalize(del);
    get = put = del = nullptr;
    if (db) sqlite3_close(db);
    db = nullptr;
  }
  // SQLITE_OK, or the code of the first step that failed.
  int Open(const std::string& path) {
    rowsReadable = false;
    // An untouched file that a store closed cleanly needs no check of every page.
    const bool untouched = !path.empty() && ClosedCleanly(path);
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(path.empty() ? ":memory:" : path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) return rc;
    // Another process of the game may hold the write lock for a moment.
    sqlite3_busy_timeout(db, 1000);
    // WAL with NORMAL sync: each write is committed at once and survives the process being killed;
    // only a power cut can lose the last few writes, never the database. FULL would add an fsync
    // (a few hundred microseconds) to every saved counter of every shot.
    if ((rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr)) !=
        SQLITE_OK)
      return rc;
    // A database of other tables without ours has lost it.
    long long objects = 0, ours = 0;
    if ((rc = Count("SELECT count(*) FROM sqlite_master;", objects)) != SQLITE_OK) return rc;
    if ((rc = Count("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'prefs';", ours)) != SQLITE_OK)
      return rc;
    if (objects > 0 && ours == 0) return SQLITE_CORRUPT;
    const char* schema = "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value);";
    if ((rc = sqlite3_exec(db, schema, nullptr, nullptr, nullptr)) != SQLITE_OK) return rc;
    // A damaged page may sit behind a sound header: check every page before trusting the file.
    if (!untouched && (rc = CheckPages()) != SQLITE_OK) return rc;
    // From here the pages are sound, so what is wrong can be read out of the table.
    rowsReadable = true;
    if ((rc = CheckSchema()) != SQLITE_OK) return rc;
    if ((rc = ProbeWrite()) != SQLITE_OK) return IsWriteDamage(rc) ? SQLITE_CORRUPT : rc;
    rowsReadable = false;
    return Prepare();
  }
  int Prepare() {
    int rc = sqlite3_prepare_v2(db, "SELECT kind, value FROM prefs WHERE key = ?1;", -1, &get, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3);", -1, &put,
                            nullptr);
    if (rc != SQLITE_OK) return rc;
    return sqlite3_prepare_v2(db, "DELETE FROM prefs WHERE key = ?1;", -1, &del, nullptr);
  }
  int Count(const char* sql, long long& out) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(st);
      if (rc == SQLITE_ROW) {
        out = sqlite3_column_int64(st, 0);
        rc = SQLITE_OK;
      }
    }
    sqlite3_finalize(st);
    return rc;
  }
  // quick_check looks at every page; integrity_check also finds rows missing from an index, which
  // makes them unreadable by key. The full check is cheap at the size a store of preferences has.
  int CheckPages() {
    long long pages = 0, page_size = 0;
    int rc = Count("PRAGMA page_count;", pages);
    if (rc == SQLITE_OK) rc = Count("PRAGMA page_size;", page_size);
    if (rc != SQLITE_OK) return rc;
    const bool full = pages * page_size <= kFullCheckBytes;
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(db, full ? "PRAGMA integrity_check;" : "PRAGMA quick_check;", -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    bool ok = false;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(st, 0);
      ok = text && std::string(reinterpret_cast<const char*>(text)) == "ok";
      if (!ok) break;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return rc;
    if (ok) return SQLITE_OK;
    // The pages themselves may be sound: then only an index is out of step with its table.
    if (full) rowsReadable = QuickCheckPasses();
    return SQLITE_CORRUPT;
  }
  bool QuickCheckPasses() {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check;", -1, &st, nullptr) != SQLITE_OK) return false;
    bool ok = sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0) &&
              std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "ok" &&
              sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    return ok;
  }
  // The store relies on its three columns and on the key being unique (one row per key).
  int CheckSchema() {
    long long columns = 0, unique_key = 0;
    int rc = Count("SELECT count(*) FROM pragma_table_info('prefs') WHERE name IN ('key', 'kind', 'value');", columns);
    if (rc != SQLITE_OK) return rc;
    rc = Count(
        "SELECT count(*) FROM pragma_index_list('prefs') AS l WHERE l.\"unique\" = 1 AND "
        "(SELECT group_concat(name) FROM pragma_index_info(l.name)) = 'key';",
        unique_key);
    if (rc != SQLITE_OK) return rc;
    return columns == 3 && unique_key > 0 ? SQLITE_OK : SQLITE_CORRUPT;
  }
  // A write that is taken back at once: a file every write fails on is found now.
  int ProbeWrite() {
    int rc = sqlite3_exec(db, "SAVEPOINT probe;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_exec(db, "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (' probe', 0, 0);", nullptr, nullptr,
                      nullptr);
    sqlite3_exec(db, "ROLLBACK TO probe; RELEASE probe;", nullptr, nullptr, nullptr);
    return rc;
  }
  // Every row of the table in the order written; stops at the first row that cannot be read.
  std::vector<SavedRow> SavedRows() const {
    std::vector<SavedRow> rows;
    sqlite3_stmt* st = nullptr;
    if (!db || sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs ORDER BY rowid;", -1, &st, nullptr) != SQLITE_OK)
      return rows;
    while (sqlite3_step(st) == SQLITE_ROW) {
      SavedRow row;
      if (const unsigned char* key = sqlite3_column_text(st, 0))
        row.key.assign(reinterpret_cast<const char*>(key), sqlite3_column_bytes(st, 0));
      row.kind = sqlite3_column_int(st, 1);
      row.value.reset(sqlite3_value_dup(sqlite3_column_value(st, 2)));
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    return rows;
  }
  // Writes rows (a later one of a key wins) and the values this store knows into the open database.
  void Restore(const std::vector<SavedRow>& rows) {
    sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
    for (const SavedRow& row : rows) {
      sqlite3_reset(put);
      sqlite3_bind_text(put, 1, row.key.data(), static_cast<int>(row.key.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int(put, 2, row.kind);
      sqlite3_bind_value(put, 3, row.value.get());
      sqlite3_step(put);
    }
    for (auto it = cache.begin(); it != cache.end();) {
      const Row& known = it->second;
      if (known.kind < 0) {
        it = cache.erase(it);  // a miss of the old file proves nothing about the new one
        continue;
      }
      sqlite3_reset(put);
      sqlite3_bind_text(put, 1, it->first.data(), static_cast<int>(it->first.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int(put, 2, known.kind);
      if (known.kind == 0) sqlite3_bind_int64(put, 3, known.i);
      else if (known.kind == 1) sqlite3_bind_double(put, 3, known.f);
      else sqlite3_bind_text(put, 3, known.s.data(), static_cast<int>(known.s.size()), SQLITE_TRANSIENT);
      sqlite3_step(put);
      ++it;
    }
    sqlite3_reset(put);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  }
  // The rows of a file that cannot be written, read through a read-only connection.
  static std::optional<std::vector<SavedRow>> ReadOnlyRows(const std::string& path) {
    // "mode=ro" reads the write-ahead log too; "immutable" also works without the shared-memory file
    // a read-only folder cannot hold.
    for (const char* query : {"mode=ro", "immutable=1"}) {
      Impl reader;
      if (sqlite3_open_v2(FileUri(path, query).c_str(), &reader.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) !=
          SQLITE_OK)
        continue;
      long long ours = 0;
      if (reader.Count("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'prefs';", ours) != SQLITE_OK ||
          ours == 0 || !reader.QuickCheckPasses())
        continue;
      return reader.SavedRows();
    }
    return std::nullopt;
  }
  void Report(const char* what) const {
    Log::Error(std::string("preference store: ") + what + ": " + (db ? sqlite3_errmsg(db) : "not open"));
  }

  // Opens the file, or what is the best after it: a fresh file in place of a damaged one (keeping
  // what can be read of it), an in-memory copy of a file that cannot be written, memory alone.
  // Clears path when the store ends up in memory.
  void Start(std::string& path) {
    int rc = Open(path);
    if (rc == SQLITE_OK) {
      openFile = path;
      return;
    }
    std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (!path.empty() && IsDamage(rc) && Replace(path, reason)) {
      openFile = path;
      return;
    }
    std::optional<std::vector<SavedRow>> kept;
    if (!path.empty() && IsUnwritable(rc)) {
      Close();
      std::error_code ec;
      if (fs::exists(path, ec)) kept = ReadOnlyRows(path);
    }
    Close();
    if (kept) {
      Log::Error("preference store " + path + " cannot be written (" + reason +
                 "); saved preferences are read, changes made in this session will not be kept");
    } else {
      Log::Error("preference store " + path + " could not be opened (" + reason + "); using memory only");
    }
    path.clear();
    Open("");
    if (kept) Restore(*kept);
  }

  // Moves a damaged file aside and starts a fresh one there, with the rows that could still be read
  // and the values this store knows. False when no fresh file could be made.
  bool Replace(const std::string& path, const std::string& reason) {
    std::vector<SavedRow> rows;
    if (rowsReadable) rows = SavedRows();
    // Closing the last connection deletes the write-ahead log, which may hold committed rows.
    if (db) {
      int keep = 1;
      sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
    }
    Close();
    std::string aside = MoveAside(path);
    if (aside.empty()) return false;
    std::string carried = rows.empty() ? "" : ", " + std::to_string(rows.size()) + " saved values carried over";
    Log::Error("preference store " + path + " could not be used (" + reason + "); kept as " + aside +
               ", starting fresh" + carried);
    OwnerOnly(path);
    if (Open(path) != SQLITE_OK) {
      Close();
      return false;
    }
    Restore(rows);
    return true;
  }

  // Moves the file and its journals to "<file>.damaged-<n>" (n never reused); returns the new name.
  static std::string MoveAside(const std::string& path) {
    std::error_code ec;
    std::string aside;
    for (int n = 1;; ++n) {
      aside = path + ".damaged-" + std::to_string(n);
      if (!fs::exists(aside, ec) && !fs::exists(aside + "-wal", ec) && !fs::exists(aside + "-journal", ec)) break;
    }
    fs::rename(path, aside, ec);
    if (ec) return {};
    // The journals may hold committed rows of the damaged file: they go with it.
    for (const char* suffix : {"-wal", "-journal"}) {
      if (fs::exists(path + suffix, ec)) fs::rename(path + suffix, aside + suffix, ec);
    }
    fs::remove(path + "-shm", ec);
    return aside;
  }
};

PrefStore::PrefStore(const std::string& file_path) : impl_(std::make_unique<Impl>()), path_(file_path) {
  if (!path_.empty()) {
    std::error_code ec;
    fs::create_directories(fs::path(path_).parent_path(), ec);
    OwnerOnly(path_);
  }
  impl_->Start(path_);
}

PrefStore::~PrefStore() = default;

namespace {
// The stored row, or kind -1 when there is none; false when the database could not be read.
bool Read(const PrefStore::Impl& impl, const std::string& key, Row& row) {
  sqlite3_stmt* get = impl.get;
  if (!get) return false;
  sqlite3_reset(get);
  sqlite3_bind_text(get, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  const int rc = sqlite3_step(get);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    impl.Report(("read of " + key + " failed").c_str());
    sqlite3_reset(get);
    return false;
  }
  if (rc == SQLITE_ROW) {
    row.kind = sqlite3_column_int(get, 0);
    // SQLite keeps a NaN as NULL.
    bool null = sqlite3_column_type(get, 1) == SQLITE_NULL;
    row.i = sqlite3_column_int64(get, 1);
    row.f = null ? std::numeric_limits<double>::quiet_NaN() : sqlite3_column_double(get, 1);
    if (const unsigned char* text = sqlite3_column_text(get, 1))
      row.s.assign(reinterpret_cast<const char*>(text), sqlite3_column_bytes(get, 1));
  }
  sqlite3_reset(get);
  return true;
}

// A failed read is not remembered as a miss: the next read asks the database again.
const Row& Lookup(PrefStore::Impl& impl, const std::string& key) {
  auto it = impl.cache.find(key);
  if (it != impl.cache.end()) return it->second;
  Row row;
  if (!Read(impl, key, row)) {
    static const Row kUnread;
    return kUnread;
  }
  return impl.cache.emplace(key, std::move(row)).first->second;
}
}  // namespace

int PrefStore::GetInt(const std::string& key, int fallback) const {
  std::lock_guard lock(impl_->mutex);
  const Row& r = Lookup(*impl_, key);
  return r.kind == 0 ? static_cast<int>(r.i) : fallback;
}
float PrefStore::GetFloat(const std::string& key, float fallback) const {
  std::lock_guard lock(impl_->mutex);
  const Row& r = Lookup(*impl_, key);
  return r.kind == 1 ? static_cast<float>(r.f) : fallback;
}
std::string PrefStore::GetString(const std::string& key, const std::string& fallback) const {
  std::lock_guard lock(impl_->mutex);
  const Row& r = Lookup(*impl_, key);
  return r.kind == 2 ? r.s : fallback;
}
bool PrefStore::HasKey(const std::string& key) const {
  std::lock_guard lock(impl_->mutex);
  return Lookup(*impl_, key).kind >= 0;
}

namespace {
// Binds the value (parameter 3) and runs the prepared insert.
template <class Bind>
void Put(PrefStore::Impl& impl, std::string& path, const std::string& key, Row row, Bind bind) {
  std::lock_guard lock(impl.mutex);
  // A write that fails for the file's content is damage: the file is replaced and the write tried
  // once more on the fresh one.
  for (int attempt = 0; attempt < 2; ++attempt) {
    sqlite3_stmt* st = impl.put;
    if (!st) return;
    sqlite3_reset(st);
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 2, row.kind);
    bind(st);
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc == SQLITE_DONE) {
      impl.cache[key] = std::move(row);
      return;
    }
    impl.Report("write failed");
    impl.cache.erase(key);  // read it back from the database
    if (attempt > 0 || path.empty() || !IsWriteDamage(rc)) return;
    impl.rowsReadable = impl.QuickCheckPasses();
    if (!impl.Replace(path, sqlite3_errstr(rc))) {
      Log::Error("preference store " + path + " could not be replaced; using memory only");
      path.clear();
      impl.Close();
      impl.Open("");
      impl.Restore({});
    }
  }
}
}  // namespace

void PrefStore::SetInt(const std::string& key, int value) {
  Put(*impl_, path_, key, Row{0, value, 0, {}}, [&](sqlite3_stmt* st) { sqlite3_bind_int64(st, 3, value); });
}
void PrefStore::SetFloat(const std::string& key, float value) {
  // Kept as the database will read it back (a float widened to double).
  Put(*impl_, path_, key, Row{1, 0, static_cast<double>(value), {}},
      [&](sqlite3_stmt* st) { sqlite3_bind_double(st, 3, value); });
}
void PrefStore::SetString(const std::string& key, const std::string& value) {
  Put(*impl_, path_, key, Row{2, 0, 0, value}, [&](sqlite3_stmt* st) {
    sqlite3_bind_text(st, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  });
}
void PrefStore::DeleteKey(const std::string& key) {
  std::lock_guard lock(impl_->mutex);
  auto* st = impl_->del;
  if (!st) return;
  sqlite3_reset(st);
  sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(st) == SQLITE_DONE) {
    impl_->cache[key] = Row{};
  } else {
    impl_->Report("delete failed");
    impl_->cache.erase(key);
  }
  sqlite3_reset(st);
}
void PrefStore::DeleteAll() {
  std::lock_guard lock(impl_->mutex);
  if (sqlite3_exec(impl_->db, "DELETE FROM prefs;", nullptr, nullptr, nullptr) != SQLITE_OK)
    impl_->Report("delete all failed");
  impl_->cache.clear();
}
std::vector<std::string> PrefStore::Keys() const {
  std::lock_guard lock(impl_->mutex);
  std::vector<std::string> keys;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(impl_->db, "SELECT key FROM prefs ORDER BY key;", -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW)
      keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0));
  }
  sqlite3_finalize(st);
  return keys;
}

// ---- PlayerPrefs ----

namespace {
std::mutex g_mutex;
std::unique_ptr<PrefStore> g_store;
std::string g_folder;
}  // namespace

std::string PlayerPrefs::DataFolder() {
  if (Engine* engine = Engine::Current(); engine && !engine->dataFolder().empty()) return engine->dataFolder();
  if (!g_folder.empty()) return g_folder;
  if (const char* d = std::getenv("PELLMORA_DATA_DIR"); d && *d) return d;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return (fs::path(x) / "pellmora").string();
  const char* home = std::getenv("HOME");
  return (fs::path(home && *home ? home : ".") / ".local" / "share" / "pellmora").string();
}

void PlayerPrefs::SetDataFolder(const std::string& folder) {
  std::lock_guard lock(g_mutex);
  g_folder = folder;
  g_store.reset();
}

PrefStore& PlayerPrefs::Store() {
  if (Engine* engine = Engine::Current())
    if (PrefStore* own = engine->prefStore()) return *own;
  std::lock_guard lock(g_mutex);
  if (!g_store) g_store = std::make_unique<PrefStore>((fs::path(DataFolder()) / "prefs.sqlite").string());
  return *g_store;
}

void PlayerPrefs::UseStore(std::unique_ptr<PrefStore> store) {
  std::lock_guard lock(g_mutex);
  g_store = std::move(store);
}

int PlayerPrefs::GetInt(const std::string& k, int f) { return Store().GetInt(k, f); }
float PlayerPrefs::GetFloat(const std::string& k, float f) { return Store().GetFloat(k, f); }
std::string PlayerPrefs::GetString(const std::string& k, const std::string& f) { return Store().GetString(k, f); }
void PlayerPrefs::SetInt(const std::string& k, int v) { Store().SetInt(k, v); }
void PlayerPrefs::SetFloat(const std::string& k, float v) { Store().SetFloat(k, v); }
void PlayerPrefs::SetString(const std::string& k, const std::string& v) { Store().SetString(k, v); }
bool PlayerPrefs::HasKey(const std::string& k) { return Store().HasKey(k); }
void PlayerPrefs::DeleteKey(const std::string& k) { Store().DeleteKey(k); }
void PlayerPrefs::DeleteAll() { Store().DeleteAll(); }
void PlayerPrefs::Save() { Store().Save(); }

}  // namespace pf
