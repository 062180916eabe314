// What every storage must keep: all-or-nothing transactions, ordered scans and range erases,
// unique counters, reads that never wait for the writer, and notice of other processes' commits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <numeric>
#include <thread>

#include "server/test_storages.h"
#include "support/temp_dir.h"

namespace {

using Keys = std::vector<std::string>;

// Collects keys through the storage's own Scan, in the order it hands them over. `from` is
// included, `to` is not, and an empty bound leaves that side open. The callback adds the key
// before it compares the count, so stop_after = 3 takes the third key and then returns false (3 <
// 3), while 0 would still take one.
Keys ScanKeys(srv::Storage& s, std::string_view space, std::string_view from, std::string_view to, bool reverse,
              size_t stop_after = SIZE_MAX) {
  Keys keys;
  s.Read([&](srv::StorageTxn& t) {
    t.Scan(space, from, to, reverse, [&](std::string_view k, std::string_view) {
      // The view is copied into a string of its own, so the result does not depend on how long the
      // storage keeps the key's bytes.
      keys.emplace_back(k);
      return keys.size() < stop_after;
    });
    return true;
  });
  return keys;
}

// Reads in a transaction of its own, so it sees what is committed and nothing of a write still
// open. An empty optional means no such key, which an empty stored value would not.
std::optional<std::string> ReadValue(srv::Storage& s, std::string_view space, std::string_view key) {
  std::optional<std::string> v;
  s.Read([&](srv::StorageTxn& t) {
    v = t.Get(space, key);
    return true;
  });
  return v;
}

// A key of its own number, zero-padded so the text order is the number order.
std::string NumberKey(int i) {
  // Text order matches number order for 0 to 9999 only: "k10000" would sort before "k9999". The
  // largest number used here is 2999.
  char buf[16];
  std::snprintf(buf, sizeof buf, "k%04d", i);
  return buf;
}

// Each test below runs once per storage kind; GetParam() is the kind's name, and tests that need
// two open storages on one location check it to leave out "sqlite".
class StorageContract : public StorageTest {};

TEST_P(StorageContract, TransactionsCommitWholeOrNotAtAll) {
  srv::Storage& s = *storage_;
  s.Transact([](srv::StorageTxn& t) {
    t.Put("s", "kept", "0");
    return true;
  });
  struct Case {
    const char* name;
    bool commit, throws;
  };
  // The "thrown" case has commit = true, but its work throws before it can return that, so the
  // exception alone must undo the writes.
  for (const Case& c :
       {Case{"committed", true, false}, Case{"rolled back", false, false}, Case{"thrown", true, true}}) {
    SCOPED_TRACE(c.name);
    // Makes one change of each sort: a new key, an overwritten one and an erased one. A rollback
    // that forgot one of them shows in the checks below.
    auto work = [&](srv::StorageTxn& t) -> bool {
      t.Put("s", c.name, "1");
      t.Put("s", "kept", c.name);
      t.Erase("s", "kept-too");
      if (c.throws) throw std::runtime_error("boom");
      return c.commit;
    };
    // Put back for each case, because the committed case erases it. That is why "kept-too" must be
    // present exactly when the work was not stored.
    s.Transact([](srv::StorageTxn& t) {
      t.Put("s", "kept-too", "x");
      return true;
    });
    if (c.throws) {
      // The work's own exception has to come out of Transact, not be turned into a false result.
      EXPECT_THROW(s.Transact(work), std::runtime_error);
    } else {
      EXPECT_EQ(s.Transact(work), c.commit);
    }
    bool stored = c.commit && !c.throws;
    EXPECT_EQ(ReadValue(s, "s", c.name).has_value(), stored);
    EXPECT_EQ(ReadValue(s, "s", "kept-too").has_value(), !stored);
    if (!stored) {
      // The first case leaves "committed" in "kept"; the two undone cases must not leave their own
      // names there.
      EXPECT_NE(ReadValue(s, "s", "kept"), std::optional<std::string>(c.name));
    }
  }
  // A transaction sees its own writes before it commits.
  s.Transact([](srv::StorageTxn& t) {
    t.Put("s", "own", "1");
    // Checked inside the transaction, since returning false drops the key right after.
    EXPECT_EQ(t.Get("s", "own"), std::optional<std::string>("1"));
    return false;
  });
  // A write inside a read is refused and leaves nothing.
  EXPECT_THROW(s.Read([](srv::StorageTxn& t) {
    t.Put("s", "sneaked", "1");
    return true;
  }),
               std::logic_error);
  EXPECT_FALSE(ReadValue(s, "s", "sneaked"));
}

TEST_P(StorageContract, ScansAndRangeErasesFollowByteOrder) {
  srv::Storage& s = *storage_;
  // More keys than one fetch of a paging storage, and keys with bytes at both ends of the range.
  const std::string nul("a\0b", 3), high = "a\xff", higher = "a\xff\xff";
  s.Transact([&](srv::StorageTxn& t) {
    for (int i = 0; i < 600; ++i) t.Put("n", NumberKey(i), std::to_string(i));
    // Byte order here is "a", "a\0b", "ab", "a\xff", "a\xff\xff", "b". A storage that cut keys at
    // a zero byte, or compared bytes as signed, would lose a key or misplace the \xff ones.
    for (const std::string& k : {std::string("a"), nul, std::string("ab"), high, higher, std::string("b")})
      t.Put("b", k, "v");
    // The same key text as in space "b", so a scan or an erase that leaks between spaces is
    // noticed.
    t.Put("other", "a", "v");
    return true;
  });
  struct Case {
    const char* name;
    std::string space, from, to;
    bool reverse;
    size_t stop_after;
    Keys expect;
  };
  Keys all, down;
  for (int i = 0; i < 600; ++i) all.push_back(NumberKey(i));
  // down[i] is the key of 599 - i. The backward range from 250 up to 530 starts at 529, which is
  // down[70], and ends at 250, which is down[349]; hence the slice 70 to 350.
  down.assign(all.rbegin(), all.rend());
  // Bounds keep their meaning in reverse: `from` is still the low, included end. For the prefix
  // "a\xff", the end from PrefixEnd must sort above "a\xff\xff" but not above "b", or the expected
  // pair would not come out.
  const Case cases[] = {
      {"everything", "n", "", "", false, SIZE_MAX, all},
      {"everything backwards", "n", "", "", true, SIZE_MAX, down},
      {"a range", "n", NumberKey(250), NumberKey(530), false, SIZE_MAX, Keys(all.begin() + 250, all.begin() + 530)},
      {"a range backwards", "n", NumberKey(250), NumberKey(530), true, SIZE_MAX,
       Keys(down.begin() + 70, down.begin() + 350)},
      {"stopped early", "n", NumberKey(10), "", false, 3, {NumberKey(10), NumberKey(11), NumberKey(12)}},
      {"stopped early backwards", "n", "", "", true, 2, {NumberKey(599), NumberKey(598)}},
      {"a prefix", "b", "a", srv::PrefixEnd("a"), false, SIZE_MAX, {"a", nul, "ab", high, higher}},
      {"a prefix of high bytes", "b", high, srv::PrefixEnd(high), false, SIZE_MAX, {high, higher}},
      {"a prefix of high bytes backwards", "b", high, srv::PrefixEnd(high), true, SIZE_MAX, {higher, high}},
      {"nothing", "b", "c", "", false, SIZE_MAX, {}},
      {"a space of one", "other", "", "", false, SIZE_MAX, {"a"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScanKeys(s, c.space, c.from, c.to, c.reverse, c.stop_after), c.expect) << c.name;

  // Range erases: bounded, then open-ended; other spaces untouched.
  s.Transact([&](srv::StorageTxn& t) {
    // The upper bound stays: k0100 to k0499 go and k0500 is kept, leaving 100 keys at each end.
    t.EraseRange("n", NumberKey(100), NumberKey(500));
    // With no upper bound this takes "a\xff", "a\xff\xff" and also "b".
    t.EraseRange("b", high, "");
    return true;
  });
  Keys left(all.begin(), all.begin() + 100);
  left.insert(left.end(), all.begin() + 500, all.end());
  EXPECT_EQ(ScanKeys(s, "n", "", "", false), left);
  EXPECT_EQ(ScanKeys(s, "b", "", "", false), (Keys{"a", nul, "ab"}));
  EXPECT_EQ(ScanKeys(s, "other", "", "", false), Keys{"a"});
}

TEST_P(StorageContract, CountersHandOutEachValueOnce) {
  srv::Storage& s = *storage_;
  long long first = 0, started = 0;
  s.Transact([&](srv::StorageTxn& t) {
    first = t.NextCounter("plain");
    // The second argument is the value a new counter begins at; without it the first value is 1.
    started = t.NextCounter("started", 1000);
    return true;
  });
  EXPECT_EQ(first, 1);
  EXPECT_EQ(started, 1000);
  // A rolled-back value comes again.
  s.Transact([](srv::StorageTxn& t) {
    // This takes 2 and gives it back, so the threads below must be handed 2 first.
    t.NextCounter("plain");
    return false;
  });
  // From threads at once, on one storage and (where it is shared) on a second one.
  std::vector<std::unique_ptr<srv::Storage>> more;
  if (GetParam() != "sqlite") more.push_back(srv::OpenStorage(location_));
  // Plain pointers: `s` belongs to the fixture and the others to `more`, which has to outlive the
  // joined threads. With two storages, threads 0, 2 and 4 use the first and 1, 3 and 5 the second.
  std::vector<srv::Storage*> storages = {&s};
  for (auto& m : more) storages.push_back(m.get());
  constexpr int kThreads = 6, kEach = 30;
  std::mutex m;
  std::vector<long long> values;
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      for (int j = 0; j < kEach; ++j) {
        long long v = 0;
        storages[i % storages.size()]->Transact([&](srv::StorageTxn& t) {
          v = t.NextCounter("plain");
          return true;
        });
        std::lock_guard lock(m);
        // Recorded only once Transact has returned, so the list holds values of finished
        // transactions.
        values.push_back(v);
      }
    });
  for (auto& th : threads) th.join();
  // Threads finish in any order. Sorted, the 6 * 30 = 180 values must be exactly 2 to 181, which
  // rules out both repeats and gaps.
  std::sort(values.begin(), values.end());
  std::vector<long long> expect(kThreads * kEach);
  std::iota(expect.begin(), expect.end(), 2);
  EXPECT_EQ(values, expect);
}

// Many writers at once (which the storage may commit together): each one's writes are kept or
// undone on their own, and a write is readable as soon as its Transact returns.
TEST_P(StorageContract, ConcurrentTransactionsKeepOrUndoOnlyTheirOwnWrites) {
  srv::Storage& s = *storage_;
  constexpr int kThreads = 8, kEach = 40;
  std::atomic<int> unseen{0}, wrong_result{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      for (int j = 0; j < kEach; ++j) {
        // Unique across threads, 0 to 319, and n % 3 picks the fate: 0 commits, 1 returns false, 2
        // throws.
        int n = i * kEach + j;
        const std::string key = NumberKey(n);
        auto work = [&](srv::StorageTxn& t) {
          t.Put("w", key, "1");
          // All the threads read and rewrite this one key, so a lost update, or an undone +1 that
          // another transaction built on, changes the final sum.
          auto sum = t.Get("w", "sum");
          t.Put("w", "sum", std::to_string((sum ? std::stoi(*sum) : 0) + 1));
          // Thrown after the writes, so that there is something to undo.
          if (n % 3 == 2) throw std::runtime_error("undone");
          return n % 3 == 0;
        };
        try {
          if (s.Transact(work) != (n % 3 == 0)) ++wrong_result;
        } catch (const std::runtime_error&) {
          // An exception may reach only the caller whose work threw it, not one whose transaction
          // was committed alongside.
          if (n % 3 != 2) ++wrong_result;
        }
        // Read at once by the writing thread, before anything else could give a late commit time
        // to appear.
        if (n % 3 == 0 && !ReadValue(s, "w", key)) ++unseen;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong_result, 0);
  EXPECT_EQ(unseen, 0) << "a write not yet readable when its Transact returned";
  Keys expect;
  for (int n = 0; n < kThreads * kEach; ++n)
    if (n % 3 == 0) expect.push_back(NumberKey(n));
  // "sum" sorts after the "k" keys, so it belongs at the end.
  expect.push_back("sum");
  EXPECT_EQ(ScanKeys(s, "w", "", "", false), expect);
  // The multiples of 3 below 320 are 0 to 318, which makes (320 + 2) / 3 = 107 commits.
  EXPECT_EQ(ReadValue(s, "w", "sum"), std::to_string((kThreads * kEach + 2) / 3));
}

TEST_P(StorageContract, ReadsDoNotWaitForAnOpenWrite) {
  srv::Storage& s = *storage_;
  s.Transact([](srv::StorageTxn& t) {
    t.Put("s", "k", "old");
    return true;
  });
  std::promise<void> written, read_done;
  // Taken before the writer thread starts, because that thread waits on it.
  std::future<void> read_done_future = read_done.get_future();
  bool reader_finished_first = false;
  std::thread writer([&] {
    s.Transact([&](srv::StorageTxn& t) {
      t.Put("s", "k", "new");
      written.set_value();
      // Held open until the read is through (or long enough to show it waits).
      reader_finished_first = read_done_future.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
      return true;
    });
  });
  // Reading starts only after the Put has run inside the open transaction, so the two surely
  // overlap.
  written.get_future().wait();
  // If this read waited for the writer, the writer would give up after its 10 seconds and commit;
  // the flag would then be false, and the test fails instead of hanging.
  std::optional<std::string> seen = ReadValue(s, "s", "k");
  read_done.set_value();
  // The join also makes it sound to read the plain bool the writer thread set.
  writer.join();
  EXPECT_TRUE(reader_finished_first);
  EXPECT_EQ(seen, std::optional<std::string>("old"));  // the last commit, not the open write
  EXPECT_EQ(ReadValue(s, "s", "k"), std::optional<std::string>("new"));
}

TEST_P(StorageContract, CommitsOfAnotherProcessAreAnnounced) {
  if (GetParam() == "sqlite") GTEST_SKIP() << "a SQLite file has one process writing it";
  srv::Storage& mine = *storage_;
  // A second storage opened on the same location plays the other process.
  auto other = srv::OpenStorage(location_);
  // Guards the counts and change_here, which the listeners write and the test reads.
  std::mutex m;
  std::condition_variable cv;
  int heard_here = 0, heard_there = 0;
  srv::OutsideChange change_here;
  mine.OnOutsideCommit([&](const srv::OutsideChange& change) {
    std::lock_guard lock(m);
    ++heard_here;
    change_here = change;
    cv.notify_all();
  });
  other->OnOutsideCommit([&](const srv::OutsideChange&) {
    std::lock_guard lock(m);
    ++heard_there;
    cv.notify_all();
  });
  auto write = [](srv::Storage& s, bool commit) {
    s.Transact([&](srv::StorageTxn& t) {
      t.Put("s", "k", "v");
      return commit;
    });
  };
  // Neither a rollback nor a read is a commit to announce.
  write(*other, false);
  other->Read([](srv::StorageTxn& t) { return t.Get("s", "k").has_value(); });
  // A transaction that commits but wrote nothing. The comma drops the Get's result and returns
  // true.
  other->Transact([](srv::StorageTxn& t) { return t.Get("s", "k").has_value(), true; });
  write(*other, true);
  {
    std::unique_lock lock(m);
    // The condition is checked before waiting, so a notice that came earlier is not missed.
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return heard_here > 0; }));
  }
  // A commit must already be readable here by the time its notice is heard.
  EXPECT_EQ(ReadValue(mine, "s", "k"), std::optional<std::string>("v"));
  {
    // The notice names what was written.
    std::lock_guard lock(m);
    EXPECT_FALSE(change_here.everything);
    EXPECT_TRUE(change_here.Touches("s", "k"));
    EXPECT_FALSE(change_here.Touches("s", "other"));
  }
  write(mine, true);
  {
    std::unique_lock lock(m);
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return heard_there > 0; }));
  }
  // A storage is not told of its own commits, the ones before were told once, and a listener
  // removed hears no more.
  mine.OnOutsideCommit({});
  write(*other, true);
  // Absence can't be waited for, so a wrong notice gets this long to arrive before the counts are
  // checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::lock_guard lock(m);
  // Still 1: the rollback, the two transactions that only read, this storage's own commit and the
  // commit after the listener was removed must all have gone unheard.
  EXPECT_EQ(heard_here, 1);
  EXPECT_EQ(heard_there, 1);
}

// Notices have a size bound: the keys of a big commit, and a range, are still heard.
TEST_P(StorageContract, ABigCommitOfAnotherProcessIsAnnouncedAsEverything) {
  if (GetParam() == "sqlite") GTEST_SKIP() << "a SQLite file has one process writing it";
  srv::Storage& mine = *storage_;
  auto other = srv::OpenStorage(location_);
  std::mutex m;
  std::condition_variable cv;
  std::vector<srv::OutsideChange> heard;
  mine.OnOutsideCommit([&](const srv::OutsideChange& change) {
    std::lock_guard lock(m);
    heard.push_back(change);
    cv.notify_all();
  });
  // Waits for at least one notice and merges what has come into a single change, so the checks do
  // not depend on how many notices carried it. Clearing the list makes the next call wait for a
  // new one.
  auto wait_heard = [&] {
    std::unique_lock lock(m);
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return !heard.empty(); }));
    srv::OutsideChange all;
    for (auto& h : heard) {
      all.everything = all.everything || h.everything;
      all.keys.insert(all.keys.end(), h.keys.begin(), h.keys.end());
      all.ranges.insert(all.ranges.end(), h.ranges.begin(), h.ranges.end());
    }
    heard.clear();
    return all;
  };
  other->Transact([](srv::StorageTxn& t) {
    // Each key is 5 + 20 = 25 bytes, so the 400 keys come to 10,000 bytes, too many to be named
    // one by one in a notice.
    for (int i = 0; i < 400; ++i) t.Put("s", NumberKey(i) + std::string(20, 'x'), "v");
    return true;
  });
  srv::OutsideChange big = wait_heard();
  EXPECT_TRUE(big.everything);
  EXPECT_TRUE(big.Touches("anything", "at all"));
  other->Transact([](srv::StorageTxn& t) {
    // '0' is the byte right after '/', so this range covers exactly the keys that begin with "a/".
    t.EraseRange("r", "a/", "a0");
    return true;
  });
  srv::OutsideChange range = wait_heard();
  EXPECT_FALSE(range.everything);
  EXPECT_TRUE(range.Touches("r", "a/b"));
  // The prefix "a" is wider than the erased range, but overlapping it is enough.
  EXPECT_TRUE(range.TouchesPrefix("r", "a"));
  EXPECT_FALSE(range.Touches("r", "b"));
  // The listener refers to locals of this test, while the fixture's storage outlives them.
  mine.OnOutsideCommit({});
}

INSTANTIATE_TEST_SUITE_P(Storages, StorageContract, ::testing::ValuesIn(TestStorageKinds()), StorageName);

// A SQLite file that fails its check is refused at open with one line saying how to recover it.
TEST(SqliteStorage, DamagedFileIsRefusedAtOpenWithTheWayToRecover) {
  struct Case {
    const char* name;
    long offset;  // where the damage goes; -1 overwrites the header
  };
  // The first case overwrites 4096 bytes from offset 20480. The 3000 values of 100 bytes make the
  // file far longer than that, so the damage lands inside it.
  for (const Case& c : {Case{"a damaged page", 5 * 4096}, Case{"not a database", -1}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string file = dir / "server.db";
    {
      auto s = srv::OpenSqliteStorage(file);
      s->Transact([](srv::StorageTxn& t) {
        for (int i = 0; i < 3000; ++i) t.Put("docs", NumberKey(i), std::string(100, 'x'));
        return true;
      });
    }
    // The storage was closed by the scope above. Content left in the write-ahead log could stand
    // in for the damaged page, so the log must be gone or empty before the file is changed.
    ASSERT_FALSE(std::filesystem::exists(file + "-wal") && std::filesystem::file_size(file + "-wal") > 0);
    {
      // Opened for both reading and writing, because output alone would empty the file first.
      std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(c.offset < 0 ? 0 : c.offset);
      // 100 bytes is the length of a SQLite file's header.
      std::string junk(c.offset < 0 ? 100 : 4096, '\x5a');
      f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    // Stays empty if the open succeeds, and then the two searches for text below fail.
    std::string message;
    try {
      srv::OpenSqliteStorage(file);
    } catch (const std::runtime_error& e) {
      message = e.what();
    }
    EXPECT_NE(message.find(file + " is damaged"), std::string::npos) << message;
    EXPECT_NE(message.find("sqlite3 '" + file + "' .recover"), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  }
  // A sound file opens with its data.
  TempDir dir;
  {
    // Closed at the end of this scope, so the second open has to pass the check and read the value
    // from the file.
    auto s = srv::OpenSqliteStorage(dir / "good.db");
    s->Transact([](srv::StorageTxn& t) {
      t.Put("s", "k", "v");
      return true;
    });
  }
  EXPECT_EQ(ReadValue(*srv::OpenSqliteStorage(dir / "good.db"), "s", "k"), std::optional<std::string>("v"));
}

}  // namespace
