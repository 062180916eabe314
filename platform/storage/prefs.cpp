#include "platform/storage/prefs.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/core/log.h"

namespace fs = std::filesystem;

namespace pf {

// Values are stored with their kind: 0 int, 1 float, 2 string. A read of another kind than the one
// stored gives the fallback, as the engine's store does.
struct PrefStore::Impl {
  sqlite3* db = nullptr;
  sqlite3_stmt* get = nullptr;
  sqlite3_stmt* put = nullptr;
  sqlite3_stmt* del = nullptr;

  ~Impl() { Close(); }
  void Close() {
    sqlite3_finalize(get);
    sqlite3_finalize(put);
    sqlite3_finalize(del);
    get = put = del = nullptr;
    if (db) sqlite3_close(db);
    db = nullptr;
  }
  bool Open(const std::string& path) {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(path.empty() ? ":memory:" : path.c_str(), &db, flags, nullptr) != SQLITE_OK) return false;
    const char* schema =
        "PRAGMA journal_mode=WAL;"
        "PRAGMA synchronous=FULL;"
        "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value);";
    if (sqlite3_exec(db, schema, nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    // Reading every row proves the file is a sound database.
    if (sqlite3_exec(db, "SELECT count(*) FROM prefs;", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    if (sqlite3_prepare_v2(db, "SELECT kind, value FROM prefs WHERE key = ?1;", -1, &get, nullptr) != SQLITE_OK)
      return false;
    if (sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3);", -1, &put,
                           nullptr) != SQLITE_OK)
      return false;
    if (sqlite3_prepare_v2(db, "DELETE FROM prefs WHERE key = ?1;", -1, &del, nullptr) != SQLITE_OK) return false;
    return true;
  }
  void Report(const char* what) const {
    Log::Error(std::string("preference store: ") + what + ": " + (db ? sqlite3_errmsg(db) : "not open"));
  }
};

PrefStore::PrefStore(const std::string& file_path) : impl_(std::make_unique<Impl>()), path_(file_path) {
  if (!path_.empty()) {
    std::error_code ec;
    fs::create_directories(fs::path(path_).parent_path(), ec);
  }
  if (impl_->Open(path_)) return;
  impl_->Close();
  if (!path_.empty()) {
    std::string aside;
    for (int n = 1;; ++n) {
      aside = path_ + ".damaged-" + std::to_string(n);
      if (!fs::exists(aside)) break;
    }
    std::error_code ec;
    fs::rename(path_, aside, ec);
    fs::remove(path_ + "-wal", ec);
    fs::remove(path_ + "-shm", ec);
    Log::Error("preference store " + path_ + " could not be read; kept as " + aside + ", starting fresh");
    if (impl_->Open(path_)) return;
    impl_->Close();
  }
  Log::Error("preference store could not be opened; using memory only");
  path_.clear();
  impl_->Open("");
}

PrefStore::~PrefStore() = default;

namespace {
struct Row {
  int kind = -1;
  long long i = 0;
  double f = 0;
  std::string s;
};
Row Read(sqlite3_stmt* get, const std::string& key) {
  Row row;
  if (!get) return row;
  sqlite3_reset(get);
  sqlite3_bind_text(get, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(get) == SQLITE_ROW) {
    row.kind = sqlite3_column_int(get, 0);
    row.i = sqlite3_column_int64(get, 1);
    row.f = sqlite3_column_double(get, 1);
    if (const unsigned char* text = sqlite3_column_text(get, 1))
      row.s.assign(reinterpret_cast<const char*>(text), sqlite3_column_bytes(get, 1));
  }
  sqlite3_reset(get);
  return row;
}
}  // namespace

int PrefStore::GetInt(const std::string& key, int fallback) const {
  Row r = Read(impl_->get, key);
  return r.kind == 0 ? static_cast<int>(r.i) : fallback;
}
float PrefStore::GetFloat(const std::string& key, float fallback) const {
  Row r = Read(impl_->get, key);
  return r.kind == 1 ? static_cast<float>(r.f) : fallback;
}
std::string PrefStore::GetString(const std::string& key, const std::string& fallback) const {
  Row r = Read(impl_->get, key);
  return r.kind == 2 ? r.s : fallback;
}
bool PrefStore::HasKey(const std::string& key) const { return Read(impl_->get, key).kind >= 0; }

void PrefStore::SetInt(const std::string& key, int value) {
  auto* st = impl_->put;
  sqlite3_reset(st);
  sqlite3_bind_text(st, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(st, 2, 0);
  sqlite3_bind_int64(st, 3, value);
  if (sqlite3_step(st) != SQLITE_DONE) impl_->Report("write failed");
  sqlite3_reset(st);
}
void PrefStore::SetFloat(const std::string& key, float value) {
  auto* st = impl_->put;
  sqlite3_reset(st);
  sqlite3_bind_text(st, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(st, 2, 1);
  sqlite3_bind_double(st, 3, value);
  if (sqlite3_step(st) != SQLITE_DONE) impl_->Report("write failed");
  sqlite3_reset(st);
}
void PrefStore::SetString(const std::string& key, const std::string& value) {
  auto* st = impl_->put;
  sqlite3_reset(st);
  sqlite3_bind_text(st, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(st, 2, 2);
  sqlite3_bind_text(st, 3, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(st) != SQLITE_DONE) impl_->Report("write failed");
  sqlite3_reset(st);
}
void PrefStore::DeleteKey(const std::string& key) {
  auto* st = impl_->del;
  sqlite3_reset(st);
  sqlite3_bind_text(st, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(st) != SQLITE_DONE) impl_->Report("delete failed");
  sqlite3_reset(st);
}
void PrefStore::DeleteAll() {
  if (sqlite3_exec(impl_->db, "DELETE FROM prefs;", nullptr, nullptr, nullptr) != SQLITE_OK)
    impl_->Report("delete all failed");
}
std::vector<std::string> PrefStore::Keys() const {
  std::vector<std::string> keys;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(impl_->db, "SELECT key FROM prefs ORDER BY key;", -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW)
      keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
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
