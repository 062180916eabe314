// The storage on PostgreSQL: every process that opens the same database shares one table of
// (space, key, value), writes in serialisable transactions that are run again when PostgreSQL
// reports a conflict, and tells the others of its commits on a notification channel, with the
// keys they touched (or "everything" when those do not fit in a notice). The notice goes out
// after the commit from the listening thread, one for all the commits made while the last one
// was on its way: PostgreSQL serialises every committing transaction that notifies, so
// notifying inside each write would make all processes' writes wait in one line. (A process
// killed between a commit and its notice leaves the others to hear of it with the next one.)
#include <fcntl.h>
#include <libpq-fe.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "server/core/crypto.h"
#include "server/core/storage.h"

namespace srv {
namespace {

constexpr const char* kChannel = "pellmora_commit";
constexpr int kScanPage = 256;
constexpr int kMaxAttempts = 60;
// PostgreSQL takes notices of fewer than 8000 bytes.
constexpr size_t kMaxNotice = 7900;

std::string ToHex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

bool FromHex(std::string_view hex, std::string& out) {
  if (hex.size() % 2) return false;
  out.clear();
  auto value = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  for (size_t i = 0; i < hex.size(); i += 2) {
    int hi = value(hex[i]), lo = value(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
  }
  return true;
}

// A notice's lines after the sender's name: "*" for everything, "k<space> <key>" for a key and
// "r<space> <from> <to>" for an erased range, each part in hex.
void AddLines(const OutsideChange& change, std::string& out) {
  if (change.everything) {
    out += "\n*";
    return;
  }
  for (auto& [space, key] : change.keys) out += "\nk" + ToHex(space) + " " + ToHex(key);
  for (auto& r : change.ranges) out += "\nr" + ToHex(r.space) + " " + ToHex(r.from) + " " + ToHex(r.to);
}

// Reads the lines of a notice into `into`; a notice that names nothing, or that cannot be read,
// counts as everything.
void ReadLines(std::string_view lines, OutsideChange& into) {
  bool named = false;
  while (!lines.empty() && !into.everything) {
    size_t end = lines.find('\n');
    std::string_view line = lines.substr(0, end);
    lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
    if (line.empty()) continue;
    std::vector<std::string> parts;
    for (size_t at = 1; at <= line.size();) {
      size_t space = line.find(' ', at);
      if (space == std::string_view::npos) space = line.size();
      parts.emplace_back();
      if (!FromHex(line.substr(at, space - at), parts.back())) parts.clear();
      if (parts.empty()) break;
      at = space + 1;
    }
    if (line[0] == 'k' && parts.size() == 2) {
      into.keys.emplace_back(parts[0], parts[1]);
    } else if (line[0] == 'r' && parts.size() == 3) {
      into.ranges.push_back({parts[0], parts[1], parts[2]});
    } else {
      into.everything = true;
    }
    named = true;
  }
  if (!named) into.everything = true;
  if (into.everything) {
    into.keys.clear();
    into.ranges.clear();
  }
}

// PostgreSQL could not serialise the transaction with another one; it is run again.
struct Conflict : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

std::string FirstLine(const char* text) {
  std::string s = text ? text : "";
  auto nl = s.find('\n');
  return nl == std::string::npos ? s : s.substr(0, nl);
}

PGconn* Connect(const std::string& url) {
  PGconn* c = PQconnectdb(url.c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    std::string why = c ? FirstLine(PQerrorMessage(c)) : "out of memory";
    PQfinish(c);
    throw std::runtime_error("cannot connect to PostgreSQL: " + why);
  }
  return c;
}

class PgConnection final : public StorageTxn {
 public:
  explicit PgConnection(const std::string& url) : conn_(Connect(url)) {
    try {
      Prepare();
    } catch (...) {
      PQfinish(conn_);
      throw;
    }
  }
  ~PgConnection() override { PQfinish(conn_); }

  // Reconnects a connection the server dropped; false when that fails too.
  bool Healthy() {
    if (PQstatus(conn_) == CONNECTION_OK) return true;
    PQreset(conn_);
    if (PQstatus(conn_) != CONNECTION_OK) return false;
    try {
      Prepare();
    } catch (const std::exception&) {
      return false;
    }
    return true;
  }

  void Start(bool write) {
    conflicted_ = false;
    wrote_ = false;
    touched_ = {};
    read_only_ = !write;
    Command(write ? "BEGIN ISOLATION LEVEL SERIALIZABLE" : "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
  }
  // Commits; true when the transaction wrote.
  bool Commit() {
    Command("COMMIT");
    return wrote_;
  }
  void Rollback() { Result r(PQexec(conn_, "ROLLBACK"), PQclear); }
  bool conflicted() const { return conflicted_; }
  // What the transaction wrote: keys and erased ranges.
  OutsideChange& touched() { return touched_; }

  std::optional<std::string> Get(std::string_view space, std::string_view key) override {
    Result r = Run("get", {space, key});
    if (PQntuples(r.get()) == 0) return std::nullopt;
    return std::string(PQgetvalue(r.get(), 0, 0), static_cast<size_t>(PQgetlength(r.get(), 0, 0)));
  }
  void Put(std::string_view space, std::string_view key, std::string_view value) override {
    Writable();
    Run("put", {space, key, value});
    touched_.keys.emplace_back(space, key);
  }
  void Erase(std::string_view space, std::string_view key) override {
    Writable();
    Run("erase", {space, key});
    touched_.keys.emplace_back(space, key);
  }
  void Scan(std::string_view space, std::string_view from, std::string_view to, bool reverse,
            const Visitor& visit) override {
    // Page by page, so that a visitor that stops early does not fetch the whole range.
    std::string lo(from), hi(to);
    while (true) {
      const char* name = hi.empty() ? (reverse ? "rscan_open" : "scan_open") : (reverse ? "rscan" : "scan");
      Result r = hi.empty() ? Run(name, {space, lo}) : Run(name, {space, lo, hi});
      int n = PQntuples(r.get());
      std::string last;
      for (int i = 0; i < n; ++i) {
        std::string key(PQgetvalue(r.get(), i, 0), static_cast<size_t>(PQgetlength(r.get(), i, 0)));
        std::string value(PQgetvalue(r.get(), i, 1), static_cast<size_t>(PQgetlength(r.get(), i, 1)));
        if (!visit(key, value)) return;
        last = std::move(key);
      }
      if (n < kScanPage) return;
      if (reverse) {
        if (last.empty()) return;  // nothing sorts below the empty key
        hi = last;
      } else {
        lo = last + '\0';  // the least key above the last one
      }
    }
  }
  void EraseRange(std::string_view space, std::string_view from, std::string_view to) override {
    Writable();
    if (to.empty())
      Run("erase_open", {space, from});
    else
      Run("erase_range", {space, from, to});
    touched_.ranges.push_back({std::string(space), std::string(from), std::string(to)});
  }

 private:
  void Prepare() {
    static const std::pair<const char*, const char*> kStatements[] = {
        {"get", "SELECT value FROM pellmora_kv WHERE space=$1 AND key=$2"},
        {"put",
         "INSERT INTO pellmora_kv(space, key, value) VALUES($1, $2, $3)"
         " ON CONFLICT (space, key) DO UPDATE SET value=EXCLUDED.value"},
        {"erase", "DELETE FROM pellmora_kv WHERE space=$1 AND key=$2"},
        {"scan", "SELECT key, value FROM pellmora_kv WHERE space=$1 AND key>=$2 AND key<$3 ORDER BY key LIMIT 256"},
        {"scan_open", "SELECT key, value FROM pellmora_kv WHERE space=$1 AND key>=$2 ORDER BY key LIMIT 256"},
        {"rscan",
         "SELECT key, value FROM pellmora_kv WHERE space=$1 AND key>=$2 AND key<$3 ORDER BY key DESC LIMIT 256"},
        {"rscan_open", "SELECT key, value FROM pellmora_kv WHERE space=$1 AND key>=$2 ORDER BY key DESC LIMIT 256"},
        {"erase_range", "DELETE FROM pellmora_kv WHERE space=$1 AND key>=$2 AND key<$3"},
        {"erase_open", "DELETE FROM pellmora_kv WHERE space=$1 AND key>=$2"},
    };
    static_assert(kScanPage == 256, "the scan statements fetch pages of kScanPage rows");
    for (auto& [name, sql] : kStatements) {
      Result r(PQprepare(conn_, name, sql, 0, nullptr), PQclear);
      if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
        throw std::runtime_error(std::string("PostgreSQL prepare: ") + FirstLine(PQerrorMessage(conn_)));
    }
  }
  void Writable() {
    if (read_only_) throw std::logic_error("storage: a write inside a read");
    wrote_ = true;
  }
  void Command(const char* sql) { Check(Result(PQexec(conn_, sql), PQclear)); }
  Result Run(const char* name, std::initializer_list<std::string_view> params) {
    const char* values[3];
    int lengths[3], formats[3];
    int n = 0;
    for (auto p : params) {
      values[n] = p.data() ? p.data() : "";
      lengths[n] = static_cast<int>(p.size());
      formats[n] = 1;
      ++n;
    }
    return Check(Result(PQexecPrepared(conn_, name, n, values, lengths, formats, 1), PQclear));
  }
  Result Check(Result r) {
    auto status = PQresultStatus(r.get());
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return r;
    const char* state = r ? PQresultErrorField(r.get(), PG_DIAG_SQLSTATE) : nullptr;
    std::string why = FirstLine(r ? PQresultErrorMessage(r.get()) : PQerrorMessage(conn_));
    if (state && (std::string_view(state) == "40001" || std::string_view(state) == "40P01")) {
      conflicted_ = true;
      throw Conflict(why);
    }
    throw std::runtime_error("PostgreSQL: " + why);
  }

  PGconn* conn_;
  bool conflicted_ = false, wrote_ = false, read_only_ = false;
  OutsideChange touched_;
};

class PostgresStorage final : public Storage {
 public:
  explicit PostgresStorage(std::string url)
      : url_(std::move(url)),
        origin_(RandomHex(8)),
        max_connections_(std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 4, 16)) {
    CreateTable();
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("PostgreSQL storage: no pipe");
    // Listening before the first commit, so that no commit after the open goes unseen.
    PGconn* listen = nullptr;
    try {
      listen = StartListening();
    } catch (...) {
      close(wake_[0]);
      close(wake_[1]);
      throw;
    }
    listening_ = std::thread([this, listen] { ListenLoop(listen); });
  }
  ~PostgresStorage() override {
    stopping_ = true;
    Wake();
    listening_.join();
    close(wake_[0]);
    close(wake_[1]);
  }

  bool Transact(const std::function<bool(StorageTxn&)>& work) override {
    for (int attempt = 1;; ++attempt) {
      {
        Lease lease(*this);
        PgConnection& c = *lease.conn;
        bool commit = false;
        try {
          c.Start(true);
          commit = work(c);
          if (c.conflicted()) throw Conflict("a statement conflicted");  // the work caught it
          if (!commit) {
            c.Rollback();
            return false;
          }
          if (c.Commit()) Announce(c.touched());
          return true;
        } catch (const Conflict&) {
          c.Rollback();
          if (attempt == kMaxAttempts)
            throw std::runtime_error("PostgreSQL: a transaction still conflicted after " + std::to_string(attempt) +
                                     " attempts");
        } catch (...) {
          c.Rollback();
          if (!c.conflicted()) throw;
        }
      }
      // Back off a random while, longer after each conflict, so that the rivals drift apart.
      thread_local std::mt19937 random(std::random_device{}());
      int cap = std::min(1 << std::min(attempt, 6), 50);
      std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, cap)(random)));
    }
  }

  bool Read(const std::function<bool(StorageTxn&)>& work) override {
    Lease lease(*this);
    PgConnection& c = *lease.conn;
    c.Start(false);
    bool result = false;
    try {
      result = work(c);
    } catch (...) {
      c.Rollback();
      throw;
    }
    c.Rollback();
    return result;
  }

  bool SharedWithOtherProcesses() const override { return true; }

  void OnOutsideCommit(OutsideFn listener) override {
    std::lock_guard lock(listener_mutex_);  // waits for a call in progress
    listener_ = std::move(listener);
  }

 private:
  // A connection of the pool for one transaction.
  struct Lease {
    PostgresStorage& storage;
    std::unique_ptr<PgConnection> conn;
    explicit Lease(PostgresStorage& s) : storage(s), conn(s.Take()) {}
    ~Lease() { storage.GiveBack(std::move(conn)); }
  };

  std::unique_ptr<PgConnection> Take() {
    std::unique_lock lock(pool_mutex_);
    pool_changed_.wait(lock, [&] { return !idle_.empty() || open_ < max_connections_; });
    if (!idle_.empty()) {
      auto c = std::move(idle_.back());
      idle_.pop_back();
      lock.unlock();
      if (c->Healthy()) return c;
      lock.lock();
      --open_;  // dropped by the server and not back: open a fresh one
    }
    ++open_;
    lock.unlock();
    try {
      return std::make_unique<PgConnection>(url_);
    } catch (...) {
      lock.lock();
      --open_;
      pool_changed_.notify_one();
      throw;
    }
  }
  void GiveBack(std::unique_ptr<PgConnection> c) {
    if (!c) return;
    std::lock_guard lock(pool_mutex_);
    idle_.push_back(std::move(c));
    pool_changed_.notify_one();
  }

  void CreateTable() {
    PGconn* c = Connect(url_);
    PQsetNoticeProcessor(
        c, [](void*, const char*) {}, nullptr);  // "already exists, skipping"
    // The lock keeps processes that start together from creating the table twice.
    Result r(PQexec(c,
                    "SELECT pg_advisory_lock(72600115);"
                    "CREATE TABLE IF NOT EXISTS pellmora_kv(space bytea NOT NULL, key bytea NOT NULL,"
                    " value bytea NOT NULL, PRIMARY KEY(space, key));"
                    "SELECT pg_advisory_unlock(72600115);"),
             PQclear);
    bool ok = PQresultStatus(r.get()) == PGRES_TUPLES_OK;
    std::string why = FirstLine(PQerrorMessage(c));
    PQfinish(c);
    if (!ok) throw std::runtime_error("PostgreSQL: cannot create the storage table: " + why);
  }

  PGconn* StartListening() {
    PGconn* c = Connect(url_);
    Result r(PQexec(c, (std::string("LISTEN ") + kChannel).c_str()), PQclear);
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) {
      std::string why = FirstLine(PQerrorMessage(c));
      PQfinish(c);
      throw std::runtime_error("PostgreSQL: cannot listen: " + why);
    }
    return c;
  }

  // Has the listening thread tell the others of a commit and what it touched, unless a notice
  // is already due (which then names these keys too).
  void Announce(const OutsideChange& touched) {
    {
      std::lock_guard lock(announce_mutex_);
      if (!pending_.everything) {
        for (auto& k : touched.keys) pending_size_ += 4 + 2 * (k.first.size() + k.second.size());
        for (auto& r : touched.ranges) pending_size_ += 5 + 2 * (r.space.size() + r.from.size() + r.to.size());
        if (pending_size_ + origin_.size() > kMaxNotice) {
          pending_ = {};
          pending_.everything = true;
        } else {
          pending_.keys.insert(pending_.keys.end(), touched.keys.begin(), touched.keys.end());
          pending_.ranges.insert(pending_.ranges.end(), touched.ranges.begin(), touched.ranges.end());
        }
      }
    }
    if (!announce_.exchange(true)) Wake();
  }
  void Wake() {
    char c = 1;
    (void)!write(wake_[1], &c, 1);  // a full pipe wakes the thread all the same
  }
  // Sends the notice of this storage's commits; false when the connection is lost.
  bool SendAnnouncement(PGconn* c) {
    announce_ = false;
    OutsideChange sent;
    {
      std::lock_guard lock(announce_mutex_);
      std::swap(sent, pending_);
      pending_size_ = 0;
    }
    if (!sent.everything && sent.keys.empty() && sent.ranges.empty()) return true;  // sent with the last one
    // The name and the lines are hex, so they go into the statement as they are.
    std::string notice = origin_;
    AddLines(sent, notice);
    Result r(PQexec(c, (std::string("NOTIFY ") + kChannel + ", '" + notice + "'").c_str()), PQclear);
    if (PQresultStatus(r.get()) == PGRES_COMMAND_OK) return true;
    // Sent again once connected, with whatever came meanwhile.
    {
      std::lock_guard lock(announce_mutex_);
      pending_ = {};
      pending_.everything = true;
    }
    announce_ = true;
    return false;
  }

  // Waits for notifications and sends this storage's own; after a lost connection, reconnects and
  // counts the gap as a commit.
  void ListenLoop(PGconn* c) {
    while (!stopping_) {
      if (!c) {
        try {
          c = StartListening();
          OutsideChange unseen;  // commits may have gone by meanwhile
          unseen.everything = true;
          Fire(unseen);
        } catch (const std::exception&) {
          WaitWake(1000);
          continue;
        }
      }
      pollfd fds[2] = {{PQsocket(c), POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents) Drain();
      if (stopping_) break;
      if ((announce_ && !SendAnnouncement(c)) || !PQconsumeInput(c)) {
        PQfinish(c);
        c = nullptr;
        continue;
      }
      bool outside = false;
      OutsideChange change;
      while (PGnotify* n = PQnotifies(c)) {
        std::string_view notice(n->extra);
        size_t end = notice.find('\n');
        if (notice.substr(0, end) != origin_) {
          outside = true;
          ReadLines(end == std::string_view::npos ? std::string_view() : notice.substr(end + 1), change);
        }
        PQfreemem(n);
      }
      if (outside) Fire(change);
    }
    PQfinish(c);
  }
  // Waits `ms` or until woken.
  void WaitWake(int ms) {
    pollfd fd{wake_[0], POLLIN, 0};
    if (poll(&fd, 1, ms) > 0) Drain();
  }
  void Drain() {
    char bytes[64];
    while (read(wake_[0], bytes, sizeof bytes) > 0) {
    }
  }
  void Fire(const OutsideChange& change) {
    std::lock_guard lock(listener_mutex_);
    if (listener_) listener_(change);
  }

  const std::string url_;
  const std::string origin_;  // this storage's name on the channel, to pass over its own commits
  const int max_connections_;
  std::mutex pool_mutex_;
  std::condition_variable pool_changed_;
  std::vector<std::unique_ptr<PgConnection>> idle_;
  int open_ = 0;

  std::mutex listener_mutex_;
  OutsideFn listener_;
  std::mutex announce_mutex_;
  OutsideChange pending_;  // what the next notice names
  size_t pending_size_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> announce_{false};  // a commit of ours the others have not been told of
  int wake_[2] = {-1, -1};
  std::thread listening_;
};

}  // namespace

std::unique_ptr<Storage> OpenPostgresStorage(const std::string& url) { return std::make_unique<PostgresStorage>(url); }

}  // namespace srv
