#include "platform/storage/prefs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "platform/core/log.h"
#include "support/temp_dir.h"

namespace {

class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
  }
  TempDir dir;
  std::string file = dir / "prefs.sqlite";
};

TEST_F(PrefsTest, ValuesOfEachKindSurviveReopenAndOtherKindsReadAsFallback) {
  const std::string with_nul("a\0b", 3);
  {
    pf::PrefStore store(file);
    store.SetInt("zero", 0);
    store.SetInt("max", INT_MAX);
    store.SetInt("min", INT_MIN);
    store.SetFloat("tenth", 0.1f);
    store.SetFloat("inf", std::numeric_limits<float>::infinity());
    store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    store.SetString("empty", "");
    store.SetString("text", "Grüße, 泡泡");
    store.SetString("nul", with_nul);
    store.SetString(with_nul, "key with a nul");
    store.SetInt("changes", 7);
    store.SetString("changes", "now text");
  }
  pf::PrefStore store(file);
  EXPECT_EQ(store.path(), file);
  EXPECT_EQ(store.GetInt("zero", 9), 0);
  EXPECT_EQ(store.GetInt("max"), INT_MAX);
  EXPECT_EQ(store.GetInt("min"), INT_MIN);
  EXPECT_EQ(store.GetFloat("tenth"), 0.1f);
  EXPECT_EQ(store.GetFloat("inf"), std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(store.GetFloat("nan", 1)));
  EXPECT_EQ(store.GetString("empty", "fallback"), "");
  EXPECT_EQ(store.GetString("text"), "Grüße, 泡泡");
  EXPECT_EQ(store.GetString("nul"), with_nul);
  EXPECT_EQ(store.GetString(with_nul), "key with a nul");
  EXPECT_EQ(store.GetString("changes"), "now text");

  // A read of another kind, or of a missing key, gives the caller's fallback.
  EXPECT_EQ(store.GetFloat("max", -1.5f), -1.5f);
  EXPECT_EQ(store.GetString("zero", "fb"), "fb");
  EXPECT_EQ(store.GetInt("tenth", 42), 42);
  EXPECT_EQ(store.GetInt("changes", 3), 3);
  EXPECT_EQ(store.GetInt("missing", 5), 5);
  EXPECT_EQ(store.GetString("missing", "x"), "x");
}

TEST_F(PrefsTest, HasDeleteAndDeleteAllLastAcrossReopen) {
  {
    pf::PrefStore store(file);
    store.SetInt("a", 1);
    store.SetFloat("b", 2);
    store.SetString("c", "3");
    EXPECT_TRUE(store.HasKey("a"));
    EXPECT_FALSE(store.HasKey("z"));
    store.DeleteKey("b");
    store.DeleteKey("z");  // a missing key is no error
    EXPECT_FALSE(store.HasKey("b"));
  }
  {
    pf::PrefStore store(file);
    EXPECT_EQ(store.Keys(), (std::vector<std::string>{"a", "c"}));
    store.DeleteAll();
    EXPECT_TRUE(store.Keys().empty());
  }
  pf::PrefStore store(file);
  EXPECT_FALSE(store.HasKey("a"));
  EXPECT_FALSE(store.HasKey("c"));
  EXPECT_FALSE(pf::Log::Contains(pf::LogLevel::Error, "preference store"));
}

TEST_F(PrefsTest, PlayerPrefsUsesTheStoreInTheDataFolder) {
  pf::PlayerPrefs::SetDataFolder(dir.path.string());
  pf::PlayerPrefs::SetInt("coins", 12);
  EXPECT_EQ(pf::PlayerPrefs::Store().path(), file);
  pf::PlayerPrefs::SetDataFolder(dir.path.string());  // drops the open store
  EXPECT_EQ(pf::PlayerPrefs::GetInt("coins"), 12);
  pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  EXPECT_FALSE(pf::PlayerPrefs::HasKey("coins"));
  pf::PlayerPrefs::SetDataFolder("");
  pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
}

// Whatever starts a test program, a test saves into a fresh folder of its own, never the saved
// game of the user who runs it nor a folder another test wrote in.
TEST(TestDataFolder, EachTestSavesInAFreshFolderOfItsOwn) {
  const std::string folder = pf::PlayerPrefs::DataFolder();
  const char* home = std::getenv("HOME");
  EXPECT_NE(folder.find("TestDataFolder.EachTestSavesInAFreshFolderOfItsOwn"), std::string::npos) << folder;
  if (home) {
    EXPECT_NE(folder.rfind(home, 0), 0u) << folder;
  }
  EXPECT_EQ(std::string(std::getenv("PELLMORA_DATA_DIR") ? std::getenv("PELLMORA_DATA_DIR") : ""), folder);
  EXPECT_FALSE(pf::PlayerPrefs::HasKey("written_by_an_earlier_test"));
  pf::PlayerPrefs::SetInt("written_by_an_earlier_test", 1);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / "prefs.sqlite"));
}

TEST(TestDataFolder, EachTestSavesInAFreshFolderOfItsOwnToo) {
  EXPECT_FALSE(pf::PlayerPrefs::HasKey("written_by_an_earlier_test"));
  pf::PlayerPrefs::SetInt("written_by_an_earlier_test", 1);
}

// The store keeps the account password: neither the file nor its journal is readable by others,
// whether the store made the file or found it readable by all.
TEST_F(PrefsTest, TheFileAndItsJournalAreTheOwnersAlone) {
  auto mode = [](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : -1u;
  };
  mode_t old = ::umask(022);
  {
    pf::PrefStore store(file);
    store.SetString("__com.pellmora.jp__password__", "p");
    EXPECT_EQ(mode(file), 0600u);
    EXPECT_EQ(mode(file + "-wal"), 0600u);
  }
  ::chmod(file.c_str(), 0644);
  {
    pf::PrefStore store(file);
    EXPECT_EQ(store.GetString("__com.pellmora.jp__password__"), "p");
    EXPECT_EQ(mode(file), 0600u);
  }
  ::umask(old);
}

// Writes a sound database holding many rows, then spoils the page after the schema page.
std::string DatabaseWithDamagedPage(const std::string& path) {
  {
    pf::PrefStore store(path);
    for (int i = 0; i < 400; ++i) store.SetString("key" + std::to_string(i), std::string(40, 'v'));
  }
  std::string bytes = ReadBytes(path);
  EXPECT_GT(bytes.size(), 3u * 4096);
  for (size_t i = 4096; i < 2 * 4096; ++i) bytes[i] = static_cast<char>(0xA5 ^ (i * 31));
  WriteBytes(path, bytes);
  return bytes;
}

TEST_F(PrefsTest, DamagedDatabaseIsKeptAsideAndAFreshOneStarted) {
  struct Case {
    const char* what;
    std::function<std::string(const std::string&)> damage;  // returns the damaged bytes
  };
  const Case cases[] = {
      {"garbage bytes",
       [](const std::string& path) {
         std::string garbage;
         for (int i = 0; i < 5000; ++i) garbage += static_cast<char>((i * 7919) % 251);
         WriteBytes(path, garbage);
         WriteBytes(path + "-wal", "journal bytes");
         return garbage;
       }},
      {"a damaged page behind a sound header", DatabaseWithDamagedPage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir here;
    const std::string path = here / "prefs.sqlite";
    const std::string damaged = c.damage(path);
    const bool had_wal = std::filesystem::exists(path + "-wal");
    pf::Log::ClearCaptured();
    {
      pf::PrefStore store(path);
      EXPECT_EQ(store.path(), path);
      EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "kept as " + path + ".damaged-1"));
      EXPECT_TRUE(store.Keys().empty());
      store.SetInt("fresh", 1);
    }
    EXPECT_TRUE(ReadBytes(path + ".damaged-1") == damaged) << "the damaged file is kept as it was";
    if (had_wal) {
      EXPECT_EQ(ReadBytes(path + ".damaged-1-wal"), "journal bytes");
    }
    EXPECT_EQ(pf::PrefStore(path).GetInt("fresh"), 1);

    // A second damaged file never replaces the first one kept.
    WriteBytes(path, "not a database either, and long enough to have a header of sorts.........");
    pf::PrefStore again(path);
    EXPECT_TRUE(pf::Log::Contains("kept as " + path + ".damaged-2"));
    EXPECT_TRUE(ReadBytes(path + ".damaged-1") == damaged) << "the damaged file is kept as it was";
  }
}

// Runs SQL on the file through a connection of its own.
void Exec(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// A store file holding key0..key49 (key<i> = i), its table made by the given statement.
void StoreWithTable(const std::string& path, const std::string& create) {
  std::string sql = "PRAGMA journal_mode=WAL;" + create + ";";
  for (int i = 0; i < 50; ++i)
    sql += "INSERT INTO prefs VALUES ('" + std::string(i % 2 ? "Key" : "key") + std::to_string(i) + "', 0, " +
           std::to_string(i) + ");";
  Exec(path, sql);
}
const char* kOurTable = "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)";
std::string KeyName(int i) { return std::string(i % 2 ? "Key" : "key") + std::to_string(i); }

TEST_F(PrefsTest, DamageThatPassesTheQuickCheckIsFoundAndTheRowsCarriedOver) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    bool rowsKept;
  };
  const Case cases[] = {
      // The index was built with another collation: the check of pages passes, look-ups miss rows.
      {"an index out of step with its table",
       [](const std::string& path) {
         StoreWithTable(path, "CREATE TABLE prefs (key TEXT PRIMARY KEY COLLATE NOCASE NOT NULL, kind INTEGER NOT "
                              "NULL, value)");
         Exec(path, std::string("PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql = '") + kOurTable +
                        "' WHERE name = 'prefs';");
       },
       true},
      // Without the unique key a write adds a second row and a read may find the first.
      {"a table without its unique key",
       [](const std::string& path) {
         StoreWithTable(path, "CREATE TABLE prefs (key TEXT NOT NULL, kind INTEGER NOT NULL, value)");
         Exec(path, "INSERT INTO prefs VALUES ('key0', 2, 'stale'); INSERT INTO prefs VALUES ('key0', 0, 0);");
       },
       true},
      {"a file every write fails on",
       [](const std::string& path) {
         StoreWithTable(path, kOurTable);
         Exec(path, "CREATE TRIGGER refuse BEFORE INSERT ON prefs BEGIN SELECT RAISE(ABORT, 'no'); END;");
       },
       true},
      {"other tables, ours gone",
       [](const std::string& path) {
         StoreWithTable(path, kOurTable);
         Exec(path, "ALTER TABLE prefs RENAME TO old_prefs;");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir here;
    const std::string path = here / "prefs.sqlite";
    c.make(path);
    pf::Log::ClearCaptured();
    {
      pf::PrefStore store(path);
      EXPECT_EQ(store.path(), path);
      EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "kept as " + path + ".damaged-1"));
      for (int i : {0, 1, 2, 49}) EXPECT_EQ(store.GetInt(KeyName(i), -1), c.rowsKept ? i : -1) << i;
      store.SetInt("fresh", 1);
    }
    EXPECT_TRUE(std::filesystem::exists(path + ".damaged-1"));
    pf::Log::ClearCaptured();
    pf::PrefStore again(path);
    EXPECT_FALSE(pf::Log::Contains(pf::LogLevel::Error, "preference store"));
    EXPECT_EQ(again.GetInt("fresh"), 1);
    EXPECT_EQ(again.GetInt("key2", -1), c.rowsKept ? 2 : -1);
    EXPECT_EQ(again.Keys().size(), c.rowsKept ? 51u : 1u);
  }
}

TEST_F(PrefsTest, AWriteThatFailsForTheFileIsDamageAndNothingIsLost) {
  StoreWithTable(file, kOurTable);
  pf::PrefStore store(file);
  EXPECT_EQ(store.GetInt("key0", -1), 0);
  // Something spoils the file while the game runs: from now on every write fails.
  Exec(file, "CREATE TRIGGER refuse BEFORE INSERT ON prefs BEGIN SELECT RAISE(ABORT, 'no'); END;");
  store.SetInt("key0", 100);
  store.SetString("late", "written");
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "kept as " + file + ".damaged-1"));
  EXPECT_EQ(store.path(), file);
  EXPECT_EQ(store.GetInt("key0"), 100);

  pf::PrefStore again(file);
  EXPECT_EQ(again.GetInt("key0"), 100);
  EXPECT_EQ(again.GetString("late"), "written");
  EXPECT_EQ(again.GetInt("Key49"), 49);
}

TEST_F(PrefsTest, AFailedReadIsLoggedAndAskedAgainNotTakenForAMissingKey) {
  { pf::PrefStore(file).SetInt("coins", 40); }
  pf::PrefStore store(file);
  Exec(file, "ALTER TABLE prefs RENAME TO away;");
  EXPECT_EQ(store.GetInt("coins", -1), -1);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "read of coins failed"));
  Exec(file, "ALTER TABLE away RENAME TO prefs;");
  EXPECT_EQ(store.GetInt("coins", -1), 40);
  EXPECT_TRUE(store.HasKey("coins"));
}

// Runs body as a user that cannot write the folder (root writes anywhere); true when it returned true.
bool AsReader(const std::string& folder, const std::function<bool()>& body) {
  std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                           std::filesystem::perms::others_read | std::filesystem::perms::others_exec |
                                           std::filesystem::perms::group_read | std::filesystem::perms::group_exec);
  pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    _exit(body() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(PrefsTest, AReadOnlyFolderStillGivesTheSavedValues) {
  {
    pf::PrefStore store(file);
    store.SetInt("lives", 3);
    store.SetString("name", "Mira");
  }
  // The reader is another user here; the store keeps its file to its owner, so let it read.
  for (const char* suffix : {"", "-wal", "-shm"}) ::chmod((file + suffix).c_str(), 0644);
  EXPECT_TRUE(AsReader(dir.path.string(), [&] {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    pf::PrefStore store(file);
    bool ok = store.GetInt("lives") == 3 && store.GetString("name") == "Mira";
    ok = ok && pf::Log::Contains(pf::LogLevel::Error, "changes made in this session will not be kept");
    int lines = 0;
    for (const auto& line : pf::Log::Captured()) lines += line.text.find("preference store") != std::string::npos;
    store.SetInt("lives", 2);  // works for this session
    return ok && lines == 1 && store.GetInt("lives") == 2 && store.path().empty();
  }));
  EXPECT_EQ(pf::PrefStore(file).GetInt("lives"), 3);
  EXPECT_FALSE(std::filesystem::exists(file + ".damaged-1"));
}

TEST_F(PrefsTest, LockedDatabaseIsLeftAloneNotMovedAside) {
  { pf::PrefStore(file).SetInt("kept", 5); }
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr),
            SQLITE_OK);
  {
    pf::PrefStore store(file);
    EXPECT_EQ(store.path(), "");  // works in memory for now
    EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "using memory only"));
    store.SetInt("kept", 6);
    EXPECT_EQ(store.GetInt("kept"), 6);
  }
  EXPECT_FALSE(std::filesystem::exists(file + ".damaged-1"));
  sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(pf::PrefStore(file).GetInt("kept"), 5);
}

TEST_F(PrefsTest, WriterKilledMidStreamLosesNothingItCommitted) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    pf::Log::SetQuiet(true);
    pf::PrefStore store(file);
    for (int i = 1;; ++i) {
      store.SetInt("counter", i);
      store.SetString("text", "value-" + std::to_string(i));
      store.SetFloat("half", static_cast<float>(i) * 0.5f);
      // Reported only once all three are committed.
      if (write(fds[1], &i, sizeof i) != sizeof i) _exit(1);
    }
  }
  close(fds[1]);
  int reported = 0, value = 0;
  while (reported < 150 && read(fds[0], &value, sizeof value) == sizeof value) reported = value;
  usleep(300);  // let the kill land inside a write rather than between two
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  while (read(fds[0], &value, sizeof value) == sizeof value) reported = value;
  close(fds[0]);
  ASSERT_GE(reported, 150);

  pf::PrefStore store(file);
  EXPECT_EQ(store.path(), file);
  EXPECT_FALSE(pf::Log::Contains(pf::LogLevel::Error, "preference store"));
  // Each value is the last reported one or the one after it, which may have been committed too.
  const int counter = store.GetInt("counter", -1);
  EXPECT_TRUE(counter == reported || counter == reported + 1) << counter << " vs " << reported;
  const std::string text = store.GetString("text");
  EXPECT_TRUE(text == "value-" + std::to_string(reported) || text == "value-" + std::to_string(reported + 1))
      << text;
  const float half = store.GetFloat("half", -1);
  EXPECT_TRUE(half == reported * 0.5f || half == (reported + 1) * 0.5f) << half;
}

// Spoils the page after the schema page and gives the file back its size and times, so that only
// what the store knows of its last close can tell.
void DamageKeepingTheStamp(const std::string& path) {
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  std::string bytes = ReadBytes(path);
  for (size_t i = 4096; i < 2 * 4096 && i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5 ^ (i * 31));
  WriteBytes(path, bytes);
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The check of every page at open is left out only for a file as a clean close left it. A game
// killed while the file was open (even one that wrote nothing) leaves it to the full check.
TEST_F(PrefsTest, AFileLeftByAKilledGameIsCheckedPageByPage) {
  struct Case {
    const char* what;
    bool writes;
  };
  for (const Case& c : {Case{"killed after writing", true}, Case{"killed having written nothing", false}}) {
    SCOPED_TRACE(c.what);
    TempDir here;
    const std::string path = here / "prefs.sqlite";
    {
      pf::PrefStore store(path);
      for (int i = 0; i < 400; ++i) store.SetString("key" + std::to_string(i), std::string(40, 'v'));
    }
    {
      // A clean close: the next open finds everything.
      pf::PrefStore store(path);
      EXPECT_EQ(store.GetString("key399"), std::string(40, 'v'));
      EXPECT_EQ(store.path(), path);
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      pf::Log::SetQuiet(true);
      auto* store = new pf::PrefStore(path);  // never closed
      if (c.writes) store->SetInt("late", 1);
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (!c.writes) DamageKeepingTheStamp(path);
    pf::Log::ClearCaptured();
    pf::PrefStore store(path);
    if (c.writes) {
      EXPECT_EQ(store.GetInt("late"), 1);
      EXPECT_FALSE(pf::Log::Contains(pf::LogLevel::Error, "preference store"));
    } else {
      EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "kept as " + path + ".damaged-1"));
      EXPECT_EQ(store.path(), path);
    }
  }
}

}  // namespace
