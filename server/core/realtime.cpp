/*
 * Keeps a tree of JSON values as leaves in one storage space, keyed by slash path, and lets
 * players read, set, push, increment and listen for added children. A request's path is
 * normalised, checked in Refusal and then served in a storage transaction. A write works out which
 * children it added and hands them to Publish after the commit, which wakes listens through
 * Changed and calls in-process watchers. A listen is answered from the log of recent changes, or
 * parked until Changed, Expire or StopWaiting takes it out. mutex_ covers the change number, log
 * and waiters; replies go out after its release.
 */
#include "server/core/realtime.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <chrono>
#include <future>
#include <optional>
#include <set>

#include "server/core/crypto.h"

namespace srv {

namespace {

constexpr char kTree[] = "rt";
// Bounds the log that listens catch up from. A listen that has fallen behind its oldest entry gets
// the whole listing instead.
constexpr size_t kRecentAdds = 10000;
constexpr long long kMaxWaitMs = 25'000;
constexpr int kMaxDepth = 32;
// The 64 characters stand in ascending byte order, so numbers written with them at a fixed width
// sort as text in numeric order. NewPushKey and the sort in Answer rest on this.
constexpr char kPushChars[] = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";

// Not derived from std::exception, so a catch of that type lets it through. Code that can reach
// Fail has to run under Guard or catch this type itself, as ListenAsync does.
struct RtError {
  int status;
  std::string message;
};
[[noreturn]] void Fail(int status, std::string message) { throw RtError{status, std::move(message)}; }

bool GoodKey(std::string_view s) {
  if (s.empty() || s.size() > 768) return false;
  return std::none_of(s.begin(), s.end(), [](char c) {
    // Without the cast, bytes of 0x80 and above would be negative where char is signed and would
    // count as control characters, which would refuse keys with UTF-8 text.
    return static_cast<unsigned char>(c) < 0x20 || c == '.' || c == '#' || c == '$' || c == '[' || c == ']' || c == '/';
  });
}

// "a/b/c" from "/a//b/c/"; throws on a bad segment. An empty result is the root.
std::string NormalPath(const Json& j) {
  if (!j.is_string()) Fail(400, "\"path\" is not text");
  std::string_view rest = j.get_ref<const std::string&>();
  std::string out;
  int depth = 0;
  while (!rest.empty()) {
    auto slash = rest.find('/');
    auto seg = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    if (seg.empty()) continue;
    // Empty segments were skipped before this, so they do not count towards the depth: "/a//b/"
    // becomes "a/b" with depth 2.
    if (!GoodKey(seg) || ++depth > kMaxDepth) Fail(400, "malformed path");
    if (!out.empty()) out += '/';
    out += seg;
  }
  return out;
}

// The root's path is the empty string, and its children are keyed without a leading slash.
std::string Join(const std::string& parent, std::string_view child) {
  return parent.empty() ? std::string(child) : parent + "/" + std::string(child);
}

// Leaves of `value` under `path`: nulls and empty objects leave nothing.
void Leaves(const std::string& path, const Json& value, std::vector<std::pair<std::string, std::string>>& out,
            int depth) {
  if (depth > kMaxDepth) Fail(400, "value nested too deep");
  if (value.is_null()) return;
  if (value.is_object()) {
    for (auto& [k, v] : value.items()) {
      if (!GoodKey(k)) Fail(400, "malformed key \"" + k + "\"");
      Leaves(Join(path, k), v, out, depth + 1);
    }
    return;
  }
  if (value.is_array()) {
    // An array is stored by index and comes back from Build as an object: ["x", "y"] at "a" gives
    // the leaves "a/0" and "a/1", which read as {"0": "x", "1": "y"}.
    for (size_t i = 0; i < value.size(); ++i) Leaves(Join(path, std::to_string(i)), value[i], out, depth + 1);
    return;
  }
  // A plain value here would need an empty storage key.
  if (path.empty()) Fail(400, "the root holds only children");
  out.emplace_back(path, DumpJson(value));
}

// A node has no record of its own: it exists when it is a leaf or when some leaf lies below it.
bool Exists(StorageTxn& txn, const std::string& path) {
  if (txn.Get(kTree, path)) return true;
  bool any = false;
  // The slash keeps siblings out: "a/b2" does not make "a/b" exist.
  std::string prefix = path + "/";
  txn.Scan(kTree, prefix, PrefixEnd(prefix), false, [&](std::string_view, std::string_view) {
    any = true;
    return false;
  });
  return any;
}

// The (node, child) pairs that a write at `path` adds: from the first missing node on the way
// down, every one below.
std::vector<std::pair<std::string, std::string>> AddedAlong(StorageTxn& txn, const std::string& path) {
  std::vector<std::pair<std::string, std::string>> fresh;
  std::string node;
  std::string_view rest = path;
  bool missing = false;
  while (!rest.empty()) {
    auto slash = rest.find('/');
    std::string seg(rest.substr(0, slash));
    std::string child = Join(node, seg);
    // Nothing can exist below a missing node, so the lookups stop at the first one. With only "a"
    // stored, a write at "a/b/c" gives the pairs ("a", "b") and ("a/b", "c").
    if (missing || !Exists(txn, child)) {
      missing = true;
      fresh.emplace_back(node, seg);
    }
    node = child;
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
  }
  return fresh;
}

// A node with children cannot also be a value: ancestors of `path` that were leaves go.
void EraseAncestorLeaves(StorageTxn& txn, const std::string& path) {
  // Cuts the path at each slash: for "a/b/c" the keys "a" and "a/b" are erased. The path's own key
  // is left to the calling code.
  for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
    txn.Erase(kTree, path.substr(0, slash));
}

// The stored leaves of the node at `path`: its own value, or its subtree's leaves by key.
struct Stored {
  std::optional<std::string> leaf;
  // Keys are relative to the node, so for the node "a" the leaf "a/b/c" is held as "b/c".
  std::vector<std::pair<std::string, std::string>> below;
};

Stored Collect(StorageTxn& txn, const std::string& path) {
  Stored out;
  if (!path.empty()) out.leaf = txn.Get(kTree, path);
  // Writes keep a node from being both a leaf and a parent, so a leaf needs no scan below it.
  if (out.leaf) return out;
  std::string prefix = path.empty() ? "" : path + "/";
  txn.Scan(kTree, prefix, PrefixEnd(prefix), false, [&](std::string_view key, std::string_view value) {
    out.below.emplace_back(std::string(key.substr(prefix.size())), std::string(value));
    return true;
  });
  return out;
}

// A stored value that cannot be read reads as null.
Json Readable(std::string_view text) {
  Json v = ParseJson(text);
  return v.is_discarded() ? Json() : v;
}

// Turns leaves back into a value, with null when nothing is stored. The pairs ("b/c", 1) and ("d",
// 2) give {"b": {"c": 1}, "d": 2}.
Json Build(const Stored& stored) {
  if (stored.leaf) return Readable(*stored.leaf);
  Json root = nullptr;
  for (auto& [key, value] : stored.below) {
    if (root.is_null()) root = Json::object();
    Json* node = &root;
    std::string_view rest = key;
    while (true) {
      auto slash = rest.find('/');
      std::string seg(rest.substr(0, slash));
      if (slash == std::string_view::npos) {
        (*node)[seg] = Readable(value);
        break;
      }
      // Indexing creates a missing level as null, and the next step down turns that null into an
      // object.
      node = &(*node)[seg];
      rest = rest.substr(slash + 1);
    }
  }
  return root;
}

Json ReadTree(StorageTxn& txn, const std::string& path) { return Build(Collect(txn, path)); }

std::vector<std::string> Split(const std::string& path) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < path.size()) {
    auto slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    out.push_back(path.substr(pos, slash - pos));
    pos = slash + 1;
  }
  return out;
}

bool LowerAlnum(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

bool EndsWith(std::string_view s, std::string_view end) {
  // The text has to be longer than the ending, so a bare "_chat" does not match and the part
  // before it is not empty.
  return s.size() > end.size() && s.substr(s.size() - end.size()) == end;
}

// "jp_chat", "us_temp_chat": a country's chat root.
bool IsChatRoot(std::string_view s) {
  // The longer ending is tried first, because "us_temp_chat" also ends in "_chat" and would then
  // leave "us_temp", whose underscore LowerAlnum refuses. The 10 and 5 are the lengths of the two
  // endings.
  if (EndsWith(s, "_temp_chat")) return LowerAlnum(s.substr(0, s.size() - 10));
  if (EndsWith(s, "_chat")) return LowerAlnum(s.substr(0, s.size() - 5));
  return false;
}

bool IsLevelStatRoot(std::string_view s) { return s == "level_stat" || s == "debug_level_stat"; }

// "level_12": a level number without a sign or a leading zero.
bool IsLevelNode(std::string_view s) {
  // Leaves one to nine characters for the number, and makes sure that the substr calls start
  // inside the text.
  if (s.size() < 7 || s.size() > 15 || s.substr(0, 6) != "level_") return false;
  uint32_t n = 0;
  return ParseUid(s.substr(6), n);
}

const std::array<const char*, 9> kStatCounters = {
    "user_attempt_num",        "user_pass_num",        "total_attempt_num",       "total_pass_num",
    "continue_level_user_num", "total_continue_level_num", "first_pass_level_num", "one_shot_trial_user_num",
    "one_shot_pass_user_num"};
constexpr char kStatMean[] = "avg_first_pass_bubble_num";
constexpr long long kMaxCounter = 2'147'483'647;  // the game keeps the counters as 32-bit numbers
constexpr double kMaxMean = 1'000'000;

bool IsStatCounter(std::string_view name) {
  return std::any_of(kStatCounters.begin(), kStatCounters.end(), [&](const char* c) { return name == c; });
}

// Why `after` is not `before` moved on by counted steps, or "".
std::string StatStepRefusal(const Json& before, const Json& after, long long max_step) {
  if (!after.is_object()) return "level statistics are a record";
  if (!before.is_null() && !before.is_object()) return "the stored level statistics are not a record";
  // Names outside the known set are refused, so a record cannot be used to store other data. The
  // mean has only a range check, while the counters are compared with their old values below.
  for (auto& [k, v] : after.items()) {
    if (k == kStatMean) {
      if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0 || v.get<double>() > kMaxMean)
        return "the mean of first-pass bubbles is out of range";
    } else if (!IsStatCounter(k)) {
      return "\"" + k + "\" is no level statistic";
    }
  }
  for (const char* name : kStatCounters) {
    // A counter absent from a record counts as 0 on that side. A new record therefore starts from
    // 0, and one that leaves out a counter standing at 5 is refused, since 5 to 0 is a fall.
    long long old = 0, now = 0;
    if (before.is_object() && before.contains(name)) {
      // The expected record may write a count as 3.0: the same number as 3.
      const Json& b = before[name];
      // Unsigned values are compared before the conversion, because one above the range of long
      // long would come out as a negative number.
      if (b.is_number_unsigned() ? b.get<unsigned long long>() <= kMaxCounter : b.is_number_integer()) {
        old = b.get<long long>();
      } else if (b.is_number_float() && std::isfinite(b.get<double>()) && std::abs(b.get<double>()) <= kMaxCounter &&
                 b.get<double>() == std::floor(b.get<double>())) {
        old = static_cast<long long>(b.get<double>());
      } else {
        return std::string("the expected \"") + name + "\" is not a count";
      }
    }
    if (after.contains(name)) {
      if (!after[name].is_number_integer() ||
          (after[name].is_number_unsigned() && after[name].get<unsigned long long>() > kMaxCounter))
        return std::string("\"") + name + "\" is not a count";
      now = after[name].get<long long>();
    }
    // With a max_step of 1, going from 7 to 7 or 8 passes, while 6 and 9 are refused.
    if (now < old || now - old > max_step || now > kMaxCounter)
      return std::string("\"") + name + "\" changes by more than a counted step";
  }
  return "";
}

}  // namespace

RealtimeDb::RealtimeDb(Storage& storage, ClockFn clock, LogFn log)
    : storage_(storage), clock_(std::move(clock)), log_(std::move(log)) {}

// Parked listens are answered while the members that Answer uses still exist.
RealtimeDb::~RealtimeDb() { StopWaiting(); }

void RealtimeDb::StopWaiting() {
  std::vector<Waiter> waiting;
  long long seq = 0;
  {
    std::lock_guard lock(mutex_);
    // Set under the same lock that ListenAsync holds when it parks a waiter, so no listen can be
    // parked after the list has been emptied.
    stopping_ = true;
    waiting.swap(waiters_);
    for (auto& w : waiting) deadlines_.Cancel(w.deadline);
    seq = seq_;
  }
  // Runs after the lock is released, so a callback may call back into the database. The reply has
  // no added children and carries the current change number, from which the client can listen
  // again.
  for (auto& w : waiting) Answer(w.path, {}, false, seq, w.done, w.last);
}

namespace {
// True when a write at one of `touched` may change the children of `path`. A key written or
// erased there or below does; one above does not, since a leaf has no children and a node set
// above erases its subtree too. An entry ending in "/" is such an erased subtree, which changes
// the nodes in it and the ones above it. An empty scope touches every node.
bool Related(const std::string& path, const std::vector<std::string>& touched) {
  if (touched.empty()) return true;
  // True for a strict descendant. The byte after the outer path has to be a slash, so "a/bc" is
  // not under "a/b".
  auto under = [](std::string_view inner, std::string_view outer) {
    return outer.empty() || (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
                             inner[outer.size()] == '/');
  };
  return std::any_of(touched.begin(), touched.end(), [&](const std::string& t) {
    if (!t.empty() && t.back() == '/') {
      std::string_view subtree(t.data(), t.size() - 1);
      // An erased "a/b/" concerns a listener on "a/b", on "a" above it and on "a/b/c" inside it.
      return subtree == path || under(subtree, path) || under(path, subtree);
    }
    return t == path || under(t, path);
  });
}

// The children of `path` that writes at `touched` reached, each once; none when one of them may
// have changed more than a child of its own (an empty scope, an erased subtree at or around it).
std::optional<std::vector<std::string>> TouchedChildren(const std::string& path, const std::vector<std::string>& touched) {
  if (touched.empty()) return std::nullopt;
  const std::string prefix = path.empty() ? std::string() : path + "/";
  std::vector<std::string> children;
  for (const std::string& t : touched) {
    const bool subtree = !t.empty() && t.back() == '/';
    // The path without the slash that marks an erased subtree, so that both kinds of entry compare
    // alike.
    const std::string_view at(t.data(), subtree ? t.size() - 1 : t.size());
    // The node's own key and its ancestors' are written with every child; an erased subtree at the
    // node or around it may have taken children away.
    if (subtree && (at == path || (path.size() > at.size() && path.compare(0, at.size(), at) == 0 && path[at.size()] == '/')))
      return std::nullopt;
    // Passes over keys outside this node, and also the node's own key and those of its ancestors,
    // which name no child.
    if (at.size() <= prefix.size() || at.compare(0, prefix.size(), prefix) != 0) continue;
    std::string_view rest = at.substr(prefix.size());
    // The first segment below the node is the child: for the node "a", a touched "a/b/c" gives
    // "b".
    std::string child(rest.substr(0, rest.find('/')));
    if (!child.empty() && std::find(children.begin(), children.end(), child) == children.end())
      children.push_back(std::move(child));
  }
  return children;
}
}  // namespace

void RealtimeDb::OutsideCommit(const OutsideChange& change) {
  if (change.everything) return Changed({}, true);
  std::vector<std::string> touched;
  // Keys of other spaces, such as the chat rates and request ids, do not concern listeners on the
  // tree.
  for (auto& [space, key] : change.keys)
    if (space == kTree) touched.push_back(key);
  for (auto& r : change.ranges) {
    if (r.space != kTree) continue;
    // A node's subtree: [path + "/", its end).
    if (r.from.empty() || r.from.back() != '/') return Changed({}, true);
    touched.push_back(r.from);
  }
  // This has to return here, because an empty scope passed to Changed means that the whole tree
  // may have changed.
  if (touched.empty()) return;  // nothing of the tree
  Changed({}, true, std::move(touched));
}

std::string RealtimeDb::NewPushKey() {
  std::lock_guard lock(key_mutex_);
  long long now = std::max(clock_(), 0LL);
  // Counts the random part up as a base-64 number, carrying from the right: one that ends in "0z"
  // continues as "1-". Keys made in the same millisecond thus keep their order.
  if (now == last_push_ms_) {
    // Same millisecond: the next key in order.
    int i = 11;
    while (i >= 0 && last_random_[i] == 'z') last_random_[i--] = '-';
    if (i >= 0) last_random_[i] = kPushChars[std::string_view(kPushChars).find(last_random_[i]) + 1];
  } else {
    last_push_ms_ = now;
    std::string r = RandomHex(12);
    // Two hex digits pick each character from the first 48 of the alphabet, '-' to 'j'.
    last_random_.assign(12, '-');
    // Leave room below 'z' so that many keys of one millisecond still count up.
    for (int i = 0; i < 12; ++i) last_random_[i] = kPushChars[std::stoi(r.substr(2 * i, 2), nullptr, 16) % 48];
  }
  std::string time(8, '-');
  // Writes the time as eight base-64 digits, the highest first, so that later keys sort after
  // earlier ones. A clock of 65 is 1 * 64 + 1 and gives "------00".
  for (int i = 7; i >= 0; --i) {
    time[i] = kPushChars[now % 64];
    now /= 64;
  }
  return time + last_random_;
}

Json RealtimeDb::Read(const std::string& path) {
  Stored stored;
  storage_.Read([&](StorageTxn& txn) {
    // Only the copying happens inside the transaction; the JSON is parsed and assembled after it.
    stored = Collect(txn, path);
    return true;
  });
  return Build(stored);
}

// Replaces the whole node; a null or empty value removes it. With `expect`, nothing is written
// unless the stored value equals it, and a mismatch returns 0 and puts the stored value in
// `current`. Otherwise the change number is returned.
long long RealtimeDb::Write(const std::string& path, const Json& value, const Json* expect, Json* current) {
  if (path.empty()) Fail(403, "the root cannot be written");
  std::vector<std::pair<std::string, std::string>> leaves;
  // The depth starts at the length of the path, so path and value share one limit: under a path of
  // 3 segments a value may go 29 levels further down.
  Leaves(path, value, leaves, static_cast<int>(Split(path).size()));
  std::vector<std::pair<std::string, std::string>> added;
  bool written = storage_.Transact([&](StorageTxn& txn) {
    if (expect) {
      // Read in the same transaction as the write, so nothing can change the node between the
      // comparison and the write. A missing node reads as null, so an `expect` of null means
      // "create only when absent".
      Json now = ReadTree(txn, path);
      if (now != *expect) {
        if (current) *current = std::move(now);
        return false;
      }
    }
    // Has to come before the erasures below, which would make existing nodes look missing.
    std::vector<std::pair<std::string, std::string>> fresh = AddedAlong(txn, path);
    bool missing = !fresh.empty();
    // The children present before the write, so that a replaced object reports just its new ones.
    // When the node was a plain value this stays empty and every non-null child counts as new.
    std::set<std::string> before_children;
    if (!missing && value.is_object()) {
      Json old = ReadTree(txn, path);
      if (old.is_object())
        for (auto& [k, v] : old.items()) before_children.insert(k);
    }
    // Replace the node: ancestors that were leaves, the node, its subtree.
    EraseAncestorLeaves(txn, path);
    txn.Erase(kTree, path);
    // The range starts after the slash, so a write at "a/b" leaves its sibling "a/b2" alone.
    txn.EraseRange(kTree, path + "/", PrefixEnd(path + "/"));
    for (auto& [k, v] : leaves) txn.Put(kTree, k, v);
    // A write that stores no leaf creates no node, so an erasure reports no added children.
    if (!leaves.empty()) {
      added = fresh;
      if (value.is_object())
        for (auto& [k, v] : value.items())
          if (!v.is_null() && !before_children.count(k)) added.emplace_back(path, k);
    }
    return true;
  });
  if (!written) return 0;
  // Runs after the commit, since listeners and watchers read the values back from storage.
  Publish(added);
  std::lock_guard lock(mutex_);
  return seq_;
}

// Numbers one change, logs it and wakes the waiters it concerns. `added` names new children
// exactly; `scope` holds the keys another process touched, and counts only with `outside`. A
// change that added nothing still takes a number, but wakes nobody.
void RealtimeDb::Changed(const std::vector<std::pair<std::string, std::string>>& added, bool outside,
                         std::vector<std::string> scope) {
  struct Woken {
    Waiter waiter;
    std::vector<std::string> keys;
    bool everything = false;
  };
  std::vector<Woken> woken;
  long long seq = 0;
  {
    std::lock_guard lock(mutex_);
    seq = ++seq_;
    for (auto w = waiters_.begin(); w != waiters_.end();) {
      std::vector<std::string> keys;
      bool everything = false;
      for (auto& [parent, child] : added)
        if (parent == w->path) keys.push_back(child);
      // A touched key may be a change to an old child or its removal, so these keys are
      // candidates. Answer reads them again and drops the ones that are gone.
      if (outside) {
        // Another process's write: its touched keys name the children it reached.
        if (auto children = TouchedChildren(w->path, scope))
          keys.insert(keys.end(), children->begin(), children->end());
        else
          everything = Related(w->path, scope);
      }
      if (keys.empty() && !everything) {
        ++w;
        continue;
      }
      deadlines_.Cancel(w->deadline);
      // A waiter leaves the list under the lock, so whichever of Changed, Expire and StopWaiting
      // finds it first is the one that answers it.
      woken.push_back({std::move(*w), std::move(keys), everything});
      w = waiters_.erase(w);
    }
    // The children added by one change share its number, which a later listen compares with its
    // "since".
    for (auto& [parent, child] : added) recent_.push_back({seq_, parent, child});
    if (outside) recent_.push_back({seq_, "", "", true, std::move(scope)});
    while (recent_.size() > kRecentAdds) recent_.pop_front();
  }
  for (auto& w : woken) Answer(w.waiter.path, w.keys, w.everything, seq, w.waiter.done, w.waiter.last);
}

void RealtimeDb::Expire(long long waiter) {
  std::optional<Waiter> w;
  long long seq = 0;
  {
    std::lock_guard lock(mutex_);
    auto found = std::find_if(waiters_.begin(), waiters_.end(), [&](const Waiter& x) { return x.id == waiter; });
    // The waiter was answered between the timer firing and this lock, so there is nothing left to
    // do.
    if (found == waiters_.end()) return;
    w = std::move(*found);
    waiters_.erase(found);
    seq = seq_;
  }
  Answer(w->path, {}, false, seq, w->done, w->last);
}

void RealtimeDb::Answer(const std::string& path, std::vector<std::string> keys, bool everything, long long seq,
                        const ReplyFn& done, long long last) {
  Reply reply;
  try {
    // The values are read after `seq` was taken and may be newer than it. A client that listens
    // again from `seq` may then see a child twice, but it does not miss one.
    Json added = Json::array();
    if (everything) {
      added = last > 0 ? Window(path, last, std::nullopt) : Children(path);
    } else {
      std::sort(keys.begin(), keys.end());  // push keys sort by time
      // A key can be there twice, for instance when several logged changes reached the same child.
      keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
      for (auto& k : keys) {
        Json v = Read(Join(path, k));
        if (!v.is_null()) added.push_back({{"key", k}, {"value", v}});
      }
    }
    reply = JsonReply(200, Json{{"status", "success"}, {"seq", seq}, {"added", added}});
  } catch (const std::exception&) {
    reply = ErrorReply(500, "internal error");
  }
  // Called outside the try block, so an exception from the callback does not lead to a second
  // reply.
  done(std::move(reply));
}

void RealtimeDb::Publish(const std::vector<std::pair<std::string, std::string>>& added) {
  // Comes before the early return, because a write that adds no child still has to raise the
  // change number.
  Changed(added, false);
  if (added.empty()) return;
  std::lock_guard lock(watch_mutex_);
  // The loop runs over a copy, so a callback that adds or removes a watcher does not invalidate
  // it.
  auto watchers = watchers_;
  for (auto& [parent, child] : added)
    for (auto& w : watchers)
      if (w.path == parent) w.fn(child, Read(Join(parent, child)));
}

Json RealtimeDb::Children(const std::string& path) {
  Json list = Json::array();
  Json node = Read(path);
  if (node.is_object())
    for (auto& [k, v] : node.items()) list.push_back({{"key", k}, {"value", v}});
  return list;
}

// Lists the last `last` children in stored order, or all of them for 0, ending with `end_at` when
// it is given. It reads just the leaves it needs, where Children loads the whole node.
Json RealtimeDb::Window(const std::string& path, long long last, const std::optional<std::string>& end_at) {
  const std::string prefix = path.empty() ? "" : path + "/";
  // A child's leaves are one run of keys, "<prefix><child>" or "<prefix><child>/...": the scan
  // walks back from the end (or from end_at's run) and stops once it has passed `last` children.
  std::string to = end_at ? prefix + *end_at + "0" : PrefixEnd(prefix);  // '0' follows '/'
  std::vector<std::pair<std::string, Stored>> picked;  // newest first
  storage_.Read([&](StorageTxn& txn) {
    // Starts afresh, so the body gives the same result if it is run again.
    picked.clear();
    txn.Scan(kTree, prefix, to, true, [&](std::string_view key, std::string_view value) {
      std::string_view rest = key.substr(prefix.size());
      auto slash = rest.find('/');
      std::string child(rest.substr(0, slash));
      // Some later children sort inside the range: with end_at "ab" the scan runs up to "ab0",
      // which takes in "ab-c" because '-' comes before '/'.
      if (end_at && child > *end_at) return true;
      if (picked.empty() || picked.back().first != child) {
        // Checked when a new child begins, so the last child taken has all its leaves.
        if (last > 0 && static_cast<long long>(picked.size()) == last) return false;
        picked.emplace_back(child, Stored{});
      }
      Stored& s = picked.back().second;
      if (slash == std::string_view::npos)
        s.leaf = std::string(value);
      else
        s.below.emplace_back(std::string(rest.substr(slash + 1)), std::string(value));
      return true;
    });
    return true;
  });
  Json list = Json::array();
  for (auto it = picked.rbegin(); it != picked.rend(); ++it) {
    // The backward scan collected children and leaves in reverse; walking `picked` from its end
    // restores the one, and this the other.
    std::reverse(it->second.below.begin(), it->second.below.end());
    list.push_back({{"key", it->first}, {"value", Build(it->second)}});
  }
  return list;
}

long long RealtimeDb::WatchChildren(const std::string& path, ChildFn fn) {
  std::string p;
  try {
    p = NormalPath(path);
  } catch (const RtError&) {
    return 0;
  }
  // Held from registering to the end of the first calls, so Publish cannot slip in between. A
  // child committed just before may reach `fn` twice, once from the listing and once from Publish.
  std::lock_guard lock(watch_mutex_);
  long long id = next_watch_++;
  watchers_.push_back({id, p, fn});
  for (auto& c : Children(p)) fn(c["key"], c["value"]);
  return id;
}

void RealtimeDb::Unwatch(long long id) {
  std::lock_guard lock(watch_mutex_);
  watchers_.erase(std::remove_if(watchers_.begin(), watchers_.end(), [&](const Watcher& w) { return w.id == id; }),
                  watchers_.end());
}

template <typename F>
static Reply Guard(F&& f) {
  // Turns an RtError into its reply. Other exceptions, such as one for a JSON value of the wrong
  // type, pass on to the calling code.
  try {
    return f();
  } catch (const RtError& e) {
    return ErrorReply(e.status, e.message);
  }
}

// The body's "limit_to_last": 1 to kMaxWindow, or 0 when there is none.
static long long WindowSize(const Json& body) {
  auto it = body.find("limit_to_last");
  if (it == body.end()) return 0;
  // Clamping changes a number that is out of range, and the difference gives it away: 0 becomes 1
  // and is refused.
  if (!it->is_number_integer() || ClampedInteger(*it, 1, RealtimeDb::kMaxWindow) != it->get<long long>())
    Fail(400, "\"limit_to_last\" is a whole number of 1 to " + std::to_string(RealtimeDb::kMaxWindow));
  return it->get<long long>();
}

static const Json& Body(const Json& body) {
  // Has to come before lookups with a default, since value() on JSON that is not an object throws
  // an error that Guard does not turn into a reply.
  if (!body.is_object()) Fail(400, "the body is not an object");
  return body;
}

// Returns why the caller may not do this, or an empty text when it may. The first segment chooses
// the rules, and a path that fits none of them is refused, so a new kind of root needs a branch
// here.
std::string RealtimeDb::Refusal(const Caller& caller, Op op, const std::string& path, const Json& body) {
  const std::vector<std::string> s = Split(path);
  if (s.size() <= 1 && op != Op::Read) return "a root is not written by players";
  if (s.empty()) return "the whole database is not read by players";
  const bool write = op == Op::Set || op == Op::CompareAndSet || op == Op::Push;
  if (s[0] == "online") {
    if (s.size() < 2) return "the online root is not read whole";
    if (op == Op::Read) return "";
    if (op == Op::Increment) return "online nodes are not counted";
    // Everyone may read online nodes, but a player writes only at or below the one that bears its
    // own id.
    if (s[1] != caller.Id()) return "another player's online node";
    if (write && DumpJson(body.value("value", Json())).size() > kMaxOnlineBytes) return "an online value too large";
    return "";
  }
  if (IsLevelStatRoot(s[0])) {
    if (s.size() < 2 || !IsLevelNode(s[1]) || s.size() > 3 || (s.size() == 3 && !IsStatCounter(s[2])))
      return "no level statistic there";
    if (op == Op::Read) return "";
    if (op == Op::Increment) {
      if (s.size() != 3) return "only a counter is incremented";
      const Json& delta = body.value("delta", Json());
      if (!delta.is_number_integer() ||
          (delta.is_number_unsigned() ? delta.get<unsigned long long>() < 1 || delta.get<unsigned long long>() > kMaxStatStep
                                      : delta.get<long long>() < 1 || delta.get<long long>() > kMaxStatStep))
        return "a level statistic rises by 1 to " + std::to_string(kMaxStatStep) + " a step";
      return "";
    }
    // The step is measured from the client's `expect`, and the write goes through only if the
    // stored record equals it, so both checks together bound the change to the stored counters.
    if (op == Op::CompareAndSet && s.size() == 2) {
      // Read here for the reason; the write checks `expect` against the node in its transaction.
      return StatStepRefusal(body.value("expect", Json()), body.value("value", Json()), kMaxStatStep);
    }
    return "level statistics change only by counted steps";
  }
  if (IsChatRoot(s[0])) {
    // The index of the segment that must be "messages": 2 in "jp_chat/world_chat/messages", 3 in
    // "jp_chat/chats/<a>,<b>/messages".
    size_t room = 0;
    if (s.size() >= 2 && s[1] == "world_chat") {
      room = 2;
    } else if (s.size() >= 3 && s[1] == "chats") {
      // A room's two ids must stand in text order, not numeric order, which gives each pair one
      // name: players 9 and 10 share "10,9", and "9,10" is refused.
      auto comma = s[2].find(',');
      uint32_t a = 0, b = 0;
      if (comma == std::string::npos || !ParseUid(std::string_view(s[2]).substr(0, comma), a) ||
          !ParseUid(std::string_view(s[2]).substr(comma + 1), b) ||
          !(s[2].substr(0, comma) < s[2].substr(comma + 1)))
        return "no chat room there";
      if (a != caller.uid && b != caller.uid) return "a private chat of other players";
      room = 3;
    } else {
      return "no chat room there";
    }
    if (s.size() < room + 1 || s[room] != "messages") return "a chat room holds only its messages";
    // Readable are the list of messages and a single line in it, but nothing deeper.
    if (op == Op::Read) return s.size() <= room + 2 ? "" : "no chat line there";
    if (op != Op::Push) return "chat lines are only pushed";
    if (s.size() != room + 1) return "chat lines are pushed into the room's messages";
    return "";
  }
  return "no player data there";
}

void RealtimeDb::Authorise(const Caller& caller, Op op, const std::string& path, const Json& body) {
  std::string why = Refusal(caller, op, path, body);
  if (why.empty()) return;
  // Indexed by the value of Op, so the names have to stay in the order of its enumerators.
  static const char* names[] = {"read", "set", "compare-and-set", "push", "increment"};
  if (log_)
    log_("realtime database: refused a " + std::string(names[static_cast<int>(op)]) + " of player " + caller.Id() +
         " at \"" + path + "\": " + why);
  Fail(403, "refused: " + why);
}

bool RealtimeDb::TakeChatToken(uint32_t uid) {
  long long now = clock_();
  // Adds one token for every kChatRefillMs that passed, in fractions too, up to kChatBurst, then
  // takes one if a whole one is there. A clock that steps back adds nothing and does not move
  // `at`, so no span of time is credited twice.
  auto refill = [&](double& tokens, long long& at) {
    if (now > at) tokens = std::min<double>(kChatBurst, tokens + static_cast<double>(now - at) / kChatRefillMs);
    at = std::max(at, now);
    if (tokens < 1) return false;
    tokens -= 1;
    return true;
  };
  if (storage_.SharedWithOtherProcesses()) {
    // Kept in the storage, so that the rate holds across the processes: "<tokens> <at ms>".
    bool taken = false;
    storage_.Transact([&](StorageTxn& txn) {
      // A player without an entry, or with one that cannot be parsed, starts with a full bucket.
      double tokens = kChatBurst;
      long long at = now;
      if (auto text = txn.Get("chat_rate", std::to_string(uid))) {
        char* end = nullptr;
        double t = std::strtod(text->c_str(), &end);
        long long a = 0;
        if (end && *end == ' ' && std::isfinite(t) && ParseInt(end + 1, a)) {
          tokens = std::clamp<double>(t, 0, kChatBurst);
          at = a;
        }
      }
      taken = refill(tokens, at);
      // Written after a refusal too: `at` has moved on, and the fraction gained so far would
      // otherwise not match it.
      txn.Put("chat_rate", std::to_string(uid), std::to_string(tokens) + " " + std::to_string(at));
      return true;
    });
    return taken;
  }
  std::lock_guard lock(chat_mutex_);
  if (chat_tokens_.size() > 100'000) chat_tokens_.clear();  // a full bucket for everyone is the default
  // An existing bucket is kept as it is; the full one applies to a player seen for the first time.
  auto it = chat_tokens_.try_emplace(uid, static_cast<double>(kChatBurst), now).first;
  return refill(it->second.first, it->second.second);
}

Reply RealtimeDb::Get(const Caller& caller, const Json& body) {
  return Guard([&] {
    std::string path = NormalPath(Body(body).value("path", Json()));
    Authorise(caller, Op::Read, path, body);
    // Either field turns the reply from one value into an ordered list of children. An "end_at"
    // alone leaves the number of children unlimited.
    if (body.contains("limit_to_last") || body.contains("end_at")) {
      long long last = WindowSize(body);
      std::optional<std::string> end_at;
      if (body.contains("end_at")) {
        if (!body["end_at"].is_string() || !GoodKey(body["end_at"].get_ref<const std::string&>()))
          Fail(400, "\"end_at\" is a key");
        end_at = body["end_at"].get<std::string>();
      }
      return JsonReply(200, Json{{"status", "success"}, {"children", Window(path, last, end_at)}});
    }
    return JsonReply(200, Json{{"status", "success"}, {"value", Read(path)}});
  });
}

Reply RealtimeDb::Set(const Caller& caller, const Json& body) {
  return Guard([&] {
    std::string path = NormalPath(Body(body).value("path", Json()));
    // A missing value is an error, while an explicit null is accepted and erases the node.
    if (!body.contains("value")) Fail(400, "no \"value\"");
    if (body.contains("expect")) {
      Authorise(caller, Op::CompareAndSet, path, body);
      Json current;
      long long seq = Write(path, body["value"], &body["expect"], &current);
      // Write returns 0 only for a mismatch. The client gets the stored value and can retry with
      // it as the next "expect".
      if (seq == 0) return JsonReply(200, Json{{"status", "conflict"}, {"written", false}, {"value", current}});
      return JsonReply(200, Json{{"status", "success"}, {"written", true}, {"seq", seq}});
    }
    Authorise(caller, Op::Set, path, body);
    long long seq = Write(path, body["value"]);
    return JsonReply(200, Json{{"status", "success"}, {"seq", seq}});
  });
}

Reply RealtimeDb::Push(const Caller& caller, const Json& body) {
  return Guard([&] {
    std::string path = NormalPath(Body(body).value("path", Json()));
    // A null would store nothing, and the returned key would name no child.
    if (!body.contains("value") || body["value"].is_null()) Fail(400, "no \"value\"");
    Authorise(caller, Op::Push, path, body);
    Json value = body["value"];
    // The path has a first segment here, because Authorise refuses a push at the root.
    if (IsChatRoot(Split(path)[0])) {
      // A chat line: the sender's name and the text from the client, the rest from the back-end.
      if (!value.is_object()) Fail(400, "a chat line is an object");
      // "uid" and "timestamp" are accepted from the client, but their values are dropped when the
      // line is rebuilt below.
      for (auto& [k, v] : value.items())
        if (k != "uid" && k != "sender" && k != "text" && k != "timestamp") Fail(400, "a chat line has no \"" + k + "\"");
      const Json& sender = value.value("sender", Json());
      const Json& text = value.value("text", Json());
      if (!sender.is_string() || sender.get_ref<const std::string&>().size() > kMaxChatSender)
        Fail(400, "a chat line's \"sender\" is a text of at most " + std::to_string(kMaxChatSender) + " bytes");
      if (!text.is_string() || text.get_ref<const std::string&>().empty() ||
          text.get_ref<const std::string&>().size() > kMaxChatText)
        Fail(400, "a chat line's \"text\" is a text of 1 to " + std::to_string(kMaxChatText) + " bytes");
      // Taken after the checks on the line's form, so a malformed line does not use up a token.
      if (!TakeChatToken(caller.uid)) {
        if (log_) log_("realtime database: player " + caller.Id() + " sends chat lines too fast");
        Fail(429, "too many chat lines, wait a moment");
      }
      value = Json{{"uid", caller.Id()}, {"sender", sender}, {"text", text}, {"timestamp", clock_()}};
    }
    std::string key = NewPushKey();
    long long seq = Write(Join(path, key), value);
    return JsonReply(200, Json{{"status", "success"}, {"key", key}, {"seq", seq}});
  });
}

Reply RealtimeDb::Increment(const Caller& caller, const Json& body) {
  return Guard([&] {
    std::string path = NormalPath(Body(body).value("path", Json()));
    const Json delta = body.value("delta", Json());
    if (!delta.is_number()) Fail(400, "\"delta\" is not a number");
    if (delta.is_number_float() && !std::isfinite(delta.get<double>())) Fail(400, "\"delta\" is not finite");
    const Json& rid = body.value("request_id", Json());
    if (!rid.is_string() || rid.get_ref<const std::string&>().empty() || rid.get_ref<const std::string&>().size() > 64)
      Fail(400, "\"request_id\" is a text of 1 to 64 bytes, the same on every retry");
    Authorise(caller, Op::Increment, path, body);
    // The player's id is part of the key, so two players may use the same request id without
    // getting each other's answers.
    const std::string seen_key = caller.Id() + "/" + rid.get<std::string>();
    const long long now = clock_();
    Json result;
    std::vector<std::pair<std::string, std::string>> added;
    bool repeated = false;
    storage_.Transact([&](StorageTxn& txn) {
      if (auto seen = txn.Get("rt_request", seen_key)) {
        // A retry of an increment that was counted: its answer again, nothing counted.
        result = Readable(*seen);
        repeated = true;
        return false;
      }
      auto leaf = txn.Get(kTree, path);
      // A missing counter starts at 0, so the first increment by 1 stores 1.
      Json cur = leaf ? Readable(*leaf) : Json(0);
      if (!leaf && Exists(txn, path)) Fail(409, "the node holds children, not a number");
      if (!cur.is_number()) Fail(409, "the node is not a number");
      if (cur.is_number_integer() && delta.is_number_integer()) {
        long long sum = 0;
        // Unsigned values are tested first, because a very large one would turn negative in the
        // conversion and could slip under the bound.
        auto beyond = [](const Json& v) {
          return v.is_number_unsigned() && v.get<unsigned long long>() > static_cast<unsigned long long>(kMaxCounter);
        };
        if (beyond(cur) || beyond(delta) ||
            __builtin_add_overflow(cur.get<long long>(), delta.get<long long>(), &sum) || sum > kMaxCounter)
          Fail(409, "the counter would pass its bound");
        result = sum;
      } else {
        // Authorise let only whole-number deltas through, so this branch serves a stored number
        // with a fraction part, such as 3.0.
        double sum = cur.get<double>() + delta.get<double>();
        if (!std::isfinite(sum)) Fail(409, "the sum is not finite");
        result = sum;
      }
      // An existing counter has its ancestors in place and adds no child, so listeners are not
      // woken by its new value.
      if (!leaf) {
        added = AddedAlong(txn, path);
        EraseAncestorLeaves(txn, path);  // as in a set
      }
      txn.Put(kTree, path, DumpJson(result));
      // Request ids are kept a day; each increment clears a few older ones.
      txn.Put("rt_request", seen_key, DumpJson(result));
      // An index by time: the padded number makes text order follow time order, so the scan below
      // meets the oldest entries first.
      txn.Put("rt_request_at", Padded(now) + "/" + seen_key, "");
      std::vector<std::string> old;
      txn.Scan("rt_request_at", "", Padded(now - 86'400'000LL), false, [&](std::string_view key, std::string_view) {
        old.emplace_back(key);
        // Stops at eight entries, which bounds the work of one increment while still clearing
        // faster than the one entry it adds.
        return old.size() < 8;
      });
      for (auto& k : old) {
        txn.Erase("rt_request_at", k);
        // The first slash ends the padded time. What follows is the player's id and the request
        // id, which may itself contain slashes.
        txn.Erase("rt_request", k.substr(k.find('/') + 1));
      }
      return true;
    });
    // A retry changed nothing, so it takes no change number.
    if (!repeated) Publish(added);
    return JsonReply(200, Json{{"status", "success"}, {"value", result}});
  });
}

Reply RealtimeDb::Listen(const Caller& caller, const Json& body) {
  // Shared because std::function needs a callable that can be copied, and a promise can only be
  // moved.
  auto answer = std::make_shared<std::promise<Reply>>();
  std::future<Reply> reply = answer->get_future();
  ListenAsync(caller, body, [answer](Reply r) { answer->set_value(std::move(r)); });
  return reply.get();
}

// Answers at once when the log already holds something for this path after "since", and otherwise
// parks the request. The log and the waiter list are handled under one lock, so a change cannot
// fall between the check and the parking.
void RealtimeDb::ListenAsync(const Caller& caller, const Json& body, ReplyFn done) {
  std::string path;
  std::vector<std::string> keys;
  bool everything = false;
  long long seq = 0;
  long long last = 0;
  try {
    path = NormalPath(Body(body).value("path", Json()));
    Authorise(caller, Op::Read, path, body);
    auto since_in = ClampedInteger(body.value("since", Json(0)), 0, std::numeric_limits<long long>::max());
    auto wait_in = ClampedInteger(body.value("wait_ms", Json(kMaxWaitMs)), 0, kMaxWaitMs);
    if (!since_in || !wait_in) Fail(400, "\"since\" and \"wait_ms\" are numbers");
    long long since = *since_in;
    long long wait_ms = *wait_in;
    last = WindowSize(body);
    std::lock_guard lock(mutex_);
    // The whole listing is sent for a first request, for a number this counter has not reached,
    // and when the log may have lost changes. If its oldest entry is 12, a "since" of 10 gets
    // everything, because change 11 may have been dropped.
    everything = since <= 0 || since > seq_ || (!recent_.empty() && since < recent_.front().seq - 1);
    if (!everything)
      for (auto& a : recent_) {
        if (a.seq <= since) continue;
        if (a.outside) {
          if (auto children = TouchedChildren(path, a.scope))
            keys.insert(keys.end(), children->begin(), children->end());
          else if (Related(path, a.scope))
            everything = true;
        }
        if (a.parent == path) keys.push_back(a.child);
      }
    seq = seq_;
    // With a "wait_ms" of 0, or once stopping has begun, the request is answered at once, even
    // with nothing added.
    if (!everything && keys.empty() && !stopping_ && wait_ms > 0) {
      long long id = next_waiter_++;
      // Set while mutex_ is held. Expire needs the same lock, so even a timer that fires at once
      // finds the waiter in the list.
      long long deadline =
          deadlines_.At(Deadlines::Clock::now() + std::chrono::milliseconds(wait_ms), [this, id] { Expire(id); });
      waiters_.push_back({id, path, std::move(done), deadline, last});
      return;
    }
  } catch (const RtError& e) {
    done(ErrorReply(e.status, e.message));
    return;
  }
  // The lock ended with the try block, so the reads and the callback run without it.
  Answer(path, keys, everything, seq, done, last);
}

}  // namespace srv
