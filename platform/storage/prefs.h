#pragma once
// The preference store: integers, floats and strings under text keys, kept in SQLite in the user's
// data folder. Every write is committed at once; a damaged database is moved aside and a fresh one
// started with what could still be read of it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pf {

class PrefStore {
 public:
  // Opens (or creates) the database file; never fails. A damaged database is moved aside with its
  // journals ("<file>.damaged-<n>", n never reused) with a log line and a fresh one is started:
  // not a database, a page that fails the check, an index out of step with its table, a table that
  // is gone or lost its unique key, or a file every write fails on. When the pages are sound, the
  // rows are carried over into the fresh file. A write that later fails for the file's content is
  // damage too. A file that can be read but not written (a read-only folder) is read into memory:
  // its values are there, changes of this session are not kept (one log line). A file that cannot
  // be opened for another reason (locked) is left alone and the store lives in memory, with a log
  // line. With an empty path the store lives in memory only.
  explicit PrefStore(const std::string& file_path);
  ~PrefStore();
  PrefStore(const PrefStore&) = delete;

  int GetInt(const std::string& key, int fallback = 0) const;
  float GetFloat(const std::string& key, float fallback = 0) const;
  std::string GetString(const std::string& key, const std::string& fallback = "") const;
  void SetInt(const std::string& key, int value);
  void SetFloat(const std::string& key, float value);
  void SetString(const std::string& key, const std::string& value);
  bool HasKey(const std::string& key) const;
  void DeleteKey(const std::string& key);
  void DeleteAll();
  void Save() {}  // every write is already committed
  std::vector<std::string> Keys() const;
  // The file in use; empty when the store lives in memory (asked for, a read-only file, or as the
  // last fallback).
  const std::string& path() const { return path_; }

  struct Impl;  // the SQLite connection, in the .cpp

 private:
  std::unique_ptr<Impl> impl_;
  std::string path_;
};

// The process-wide store the game reads through, under the engine-like names. The folder is
// $PELLMORA_DATA_DIR, else $XDG_DATA_HOME/pellmora, else ~/.local/share/pellmora.
class PlayerPrefs {
 public:
  static int GetInt(const std::string& key, int fallback = 0);
  static float GetFloat(const std::string& key, float fallback = 0);
  static std::string GetString(const std::string& key, const std::string& fallback = "");
  static void SetInt(const std::string& key, int value);
  static void SetFloat(const std::string& key, float value);
  static void SetString(const std::string& key, const std::string& value);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  static void Save();

  static PrefStore& Store();
  // Replaces the store (tests: an in-memory one with "", or a file in a temporary folder).
  static void UseStore(std::unique_ptr<PrefStore> store);
  static std::string DataFolder();
  static void SetDataFolder(const std::string& folder);
};

}  // namespace pf
