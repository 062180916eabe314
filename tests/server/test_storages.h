#pragma once
// The storages a back-end test runs on, as a test parameter: "sqlite" (a file of its own in a
// temporary folder) and "postgresql" (a fresh database on the test program's own server, skipped
// with the reason where PostgreSQL is not installed, failed where it is but does not work).
//
//   class MyTest : public StorageTest {};
//   TEST_P(MyTest, ...) { srv::Backend backend(TakeStorage(), srv::ServerConfig{}); ... }
//   INSTANTIATE_TEST_SUITE_P(Storages, MyTest, ::testing::ValuesIn(TestStorageKinds()), StorageName);
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "server/core/storage.h"
#include "support/postgres_server.h"
#include "support/temp_dir.h"

inline std::vector<std::string> TestStorageKinds() { return {"sqlite", "postgresql"}; }

inline std::string StorageName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

// Where a fresh, empty storage of that kind lives: a file, or a PostgreSQL URL (for
// srv::OpenStorage and pellmora-server --storage). Empty with `why` set when there is none here.
inline std::string NewTestStorageLocation(const std::string& kind, std::string* why) {
  if (kind == "postgresql") {
    TestPostgres& pg = TestPostgres::Shared();
    std::string url = pg.NewDatabase();
    if (url.empty()) {
      *why = pg.ok() ? "cannot create a database on the test's PostgreSQL" : pg.why();
      // Installed but not working is a fault to mend, not a reason to skip.
      if (pg.installed()) ADD_FAILURE() << *why;
    }
    return url;
  }
  static TempDir files;
  static std::atomic<int> n{0};
  return files / ("storage" + std::to_string(++n) + ".db");
}

// A fresh storage of that kind; null with `why` set when there is none here.
inline std::unique_ptr<srv::Storage> OpenTestStorage(const std::string& kind, std::string* why) {
  std::string where = NewTestStorageLocation(kind, why);
  return where.empty() ? nullptr : srv::OpenStorage(where);
}

// A test on each storage: SetUp opens a fresh one (or skips, saying why).
class StorageTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    std::string why;
    location_ = NewTestStorageLocation(GetParam(), &why);
    if (location_.empty()) GTEST_SKIP() << why;
    storage_ = srv::OpenStorage(location_);
  }
  // The fresh storage, for a Backend to own.
  std::unique_ptr<srv::Storage> TakeStorage() { return std::move(storage_); }

  std::string location_;  // the file or URL it lives at
  std::unique_ptr<srv::Storage> storage_;
};
