#include "platform/storage/prefs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <mutex>
#include <unordered_map>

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

struct PrefStore::Impl {
  sqlite3* db = nullptr;
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* put = nullptr;
  sqlite3_stmt* del = nullptr;
  mutable std::mutex mutex;  // the statements are shared; workers may read too
  // What the database holds, as read or written by this store, misses included: a read costs a
  // look-up instead of a query.
  std::unordered_map<std::string, Row> cache;

  ~Impl() { Close(); }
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
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(path.empty() ? ":memory:" : path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) return rc;
    // Another process of the game may hold the write lock for a moment.
    sqlite3_busy_timeout(db, 1000);
    // WAL with NORMAL sync: each write is committed at once and survives the process being killed;
    // only a power cut can lose the last few writes, never the database. FULL would add an fsync
    // (a few hundred microseconds) to every saved counter of every shot.
    const char* schema =
        "PRAGMA journal_mode=WAL;"
        "PRAGMA synchronous=NORMAL;"
        "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value);";
    if ((rc = sqlite3_exec(db, schema, nullptr, nullptr, nullptr)) != SQLITE_OK) return rc;
    // A damaged page may sit behind a sound header: check every page before trusting the file.
    if ((rc = QuickCheck()) != SQLITE_OK) return rc;
    if ((rc = sqlite3_prepare_v2(db, "SELECT kind, value FROM prefs WHERE key = ?1;", -1, &get, nullptr)) !=
        SQLITE_OK)
      return rc;
    if ((rc = sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3);", -1,
                                 &put, nullptr)) != SQLITE_OK)
      return rc;
    return sqlite3_prepare_v2(db, "DELETE FROM prefs WHERE key = ?1;", -1, &del, nullptr);
  }
  int QuickCheck() {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check;", -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    bool ok = false;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(st, 0);
      ok = text && std::string(reinterpret_cast<const char*>(text)) == "ok";
      if (!ok) break;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return rc;
    return ok ? SQLITE_OK : SQLITE_CORRUPT;
  }
  void Report(const char* what) const {
    Log::Error(std::string("preference store: ") + what + ": " + (db ? sqlite3_errmsg(db) : "not open"));
  }
};

namespace {
// Only these mean the file itself is bad; a lock, a permission or a full disk is no reason to set a
// sound database aside.
bool IsDamage(int rc) { return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT; }

// The store holds the account password: the file is the owner's alone (SQLite gives its journals
// the same mode).
void OwnerOnly(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) ::chmod((path + suffix).c_str(), 0600);
}

// Moves the file and its journals to "<file>.damaged-<n>" (n never reused); returns the new name.
std::string MoveAside(const std::string& path) {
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
}  // namespace

PrefStore::PrefStore(const std::string& file_path) : impl_(std::make_unique<Impl>()), path_(file_path) {
  if (!path_.empty()) {
    std::error_code ec;
    fs::create_directories(fs::path(path_).parent_path(), ec);
    OwnerOnly(path_);
  }
  int rc = impl_->Open(path_);
  if (rc == SQLITE_OK) return;
  std::string reason = impl_->db ? sqlite3_errmsg(impl_->db) : sqlite3_errstr(rc);
  // Closing the last connection deletes the write-ahead log, which may hold committed rows.
  if (impl_->db) {
    int keep = 1;
    sqlite3_file_control(impl_->db, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
  }
  impl_->Close();
  if (!path_.empty() && IsDamage(rc)) {
    std::string aside = MoveAside(path_);
    if (!aside.empty()) {
      Log::Error("preference store " + path_ + " could not be read (" + reason + "); kept as " + aside +
                 ", starting fresh");
      OwnerOnly(path_);
      if (impl_->Open(path_) == SQLITE_OK) return;
      reason = impl_->db ? sqlite3_errmsg(impl_->db) : "open failed";
      impl_->Close();
    }
  }
  Log::Error("preference store " + path_ + " could not be opened (" + reason + "); using memory only");
  path_.clear();
  impl_->Open("");
}

PrefStore::~PrefStore() = default;

namespace {
Row Read(sqlite3_stmt* get, const std::string& key) {
  Row row;
  if (!get) return row;
  sqlite3_reset(get);
  sqlite3_bind_text(get, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(get) == SQLITE_ROW) {
    row.kind = sqlite3_column_int(get, 0);
    // SQLite keeps a NaN as NULL.
    bool null = sqlite3_column_type(get, 1) == SQLITE_NULL;
    row.i = sqlite3_column_int64(get, 1);
    row.f = null ? std::numeric_limits<double>::quiet_NaN() : sqlite3_column_double(get, 1);
    if (const unsigned char* text = sqlite3_column_text(get, 1))
      row.s.assign(reinterpret_cast<const char*>(text), sqlite3_column_bytes(get, 1));
  }
  sqlite3_reset(get);
  return row;
}
}  // namespace

namespace {
const Row& Lookup(PrefStore::Impl& impl, const std::string& key) {
  auto it = impl.cache.find(key);
  if (it != impl.cache.end()) return it->second;
  return impl.cache.emplace(key, Read(impl.get, key)).first->second;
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
void Put(PrefStore::Impl& impl, const std::string& key, Row row, Bind bind) {
  std::lock_guard lock(impl.mutex);
  sqlite3_stmt* st = impl.put;
  if (!st) return;
  sqlite3_reset(st);
  sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(st, 2, row.kind);
  bind(st);
  if (sqlite3_step(st) == SQLITE_DONE) {
    impl.cache[key] = std::move(row);
  } else {
    impl.Report("write failed");
    impl.cache.erase(key);  // read it back from the database
  }
  sqlite3_reset(st);
}
}  // namespace

void PrefStore::SetInt(const std::string& key, int value) {
  Put(*impl_, key, Row{0, value, 0, {}}, [&](sqlite3_stmt* st) { sqlite3_bind_int64(st, 3, value); });
}
void PrefStore::SetFloat(const std::string& key, float value) {
  // Kept as the database will read it back (a float widened to double).
  Put(*impl_, key, Row{1, 0, static_cast<double>(value), {}},
      [&](sqlite3_stmt* st) { sqlite3_bind_double(st, 3, value); });
}
void PrefStore::SetString(const std::string& key, const std::string& value) {
  Put(*impl_, key, Row{2, 0, 0, value}, [&](sqlite3_stmt* st) {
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
