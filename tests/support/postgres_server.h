#pragma once
// A PostgreSQL server of the test program's own in a temporary folder, started on first use and
// stopped when the program ends. It listens on a Unix socket in that folder only. As root it runs
// as the user "nobody", since PostgreSQL refuses to run as root.
#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

class TestPostgres {
 public:
  static constexpr const char* kBin = "/usr/lib/postgresql/15/bin";

  // The one server of this process.
  static TestPostgres& Shared() {
    static TestPostgres server;
    return server;
  }

  bool ok() const { return why_.empty(); }
  // False when PostgreSQL 15 is not there at all (a skip); true when it is, started or not.
  bool installed() const { return installed_; }
  // Why there is no server (for GTEST_SKIP), when there is none.
  const std::string& why() const { return why_; }

  // A libpq URL of a fresh empty database; empty when there is no server.
  std::string NewDatabase() {
    if (!ok()) return "";
    std::string name = "t" + std::to_string(getpid()) + "_" + std::to_string(++databases_);
    if (Run(std::string(kBin) + "/psql -q -h " + dir_.path.string() +
            " -p 5432 -U postgres -d postgres -c 'CREATE DATABASE " + name + "' >>" + (dir_ / "psql.log") + " 2>&1") !=
        0)
      return "";
    return Url(name);
  }

  std::string Url(const std::string& database) const {
    return "postgresql:///" + database + "?host=" + dir_.path.string() + "&port=5432&user=postgres";
  }

 private:
  TestPostgres() : owner_(getpid()) {
    for (const char* tool : {"initdb", "pg_ctl", "psql"})
      if (!std::filesystem::exists(std::string(kBin) + "/" + tool)) {
        why_ =
            "PostgreSQL 15 is not installed (no " + std::string(kBin) + "/" + tool + "; scripts/setup.sh installs it)";
        return;
      }
    installed_ = true;
    if (geteuid() == 0) {
      passwd* nobody = getpwnam("nobody");
      if (!nobody || !std::filesystem::exists("/usr/sbin/runuser")) {
        why_ = "running as root, and there is no user \"nobody\" and runuser to start PostgreSQL as";
        return;
      }
      if (chown(dir_.path.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
        why_ = "cannot hand " + dir_.path.string() + " to the user nobody";
        return;
      }
      as_ = "/usr/sbin/runuser -u nobody -- ";
    }
    std::string db = dir_ / "db";
    if (Run(as_ + kBin + "/initdb -D " + db + " -U postgres -A trust -E UTF8 --no-sync >" + (dir_ / "initdb.log") +
            " 2>&1") != 0) {
      why_ = "initdb failed: " + ReadBytes(dir_ / "initdb.log");
      return;
    }
    // The data is thrown away at the end: no need to wait for the disk.
    if (Run(as_ + kBin + "/pg_ctl -D " + db + " -l " + (dir_ / "server.log") + " -w -t 60 -o \"-k " +
            dir_.path.string() + " -p 5432 -c listen_addresses='' -c fsync=off -c max_connections=400\" start >" +
            (dir_ / "pg_ctl.log") + " 2>&1") != 0) {
      why_ = "PostgreSQL did not start: " + ReadBytes(dir_ / "server.log");
      return;
    }
    started_ = true;
  }
  ~TestPostgres() {
    if (started_ && getpid() == owner_)
      Run(as_ + kBin + "/pg_ctl -D " + (dir_ / "db") + " -m immediate -w stop >/dev/null 2>&1");
  }
  // In the folder, which the user nobody may enter.
  int Run(const std::string& command) const {
    return std::system(("cd " + dir_.path.string() + " && " + command).c_str());
  }

  TempDir dir_;
  pid_t owner_;
  std::string as_;
  std::string why_;
  bool installed_ = false;
  bool started_ = false;
  std::atomic<int> databases_{0};
};
