#include "server/core/realtime.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <optional>
#include <set>

#include "server/core/crypto.h"

namespace srv {

namespace {

constexpr char kTree[] = "rt";
constexpr size_t kRecentAdds = 10000;
constexpr long long kMaxWaitMs = 25'000;
constexpr int kMaxDepth = 32;
constexpr char kPushChars[] = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";

struct RtError {
  int status;
  std::string message;
};
[[noreturn]] void Fail(int status, std::string message) { throw RtError{status, std::move(message)}; }

bool GoodKey(std::string_view s) {
  if (s.empty() || s.size() > 768) return false;
  return std::none_of(s.begin(), s.end(), [](char c) {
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
    if (!GoodKey(seg) || ++depth > kMaxDepth) Fail(400, "malformed path");
    if (!out.empty()) out += '/';
    out += seg;
  }
  return out;
}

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
    for (size_t i = 0; i < value.size(); ++i) Leaves(Join(path, std::to_string(i)), value[i], out, depth + 1);
    return;
  }
  if (path.empty()) Fail(400, "the root holds only children");
  out.emplace_back(path, value.dump());
}

bool Exists(StorageTxn& txn, const std::string& path) {
  if (txn.Get(kTree, path)) return true;
  bool any = false;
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
  for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
    txn.Erase(kTree, path.substr(0, slash));
}

Json ReadTree(StorageTxn& txn, const std::string& path) {
  if (!path.empty())
    if (auto leaf = txn.Get(kTree, path)) return Json::parse(*leaf);
  Json root = nullptr;
  std::string prefix = path.empty() ? "" : path + "/";
  txn.Scan(kTree, prefix, PrefixEnd(prefix), false, [&](std::string_view key, std::string_view value) {
    if (root.is_null()) root = Json::object();
    Json* node = &root;
    std::string_view rest = key.substr(prefix.size());
    while (true) {
      auto slash = rest.find('/');
      std::string seg(rest.substr(0, slash));
      if (slash == std::string_view::npos) {
        (*node)[seg] = Json::parse(value);
        break;
      }
      node = &(*node)[seg];
      rest = rest.substr(slash + 1);
    }
    return true;
  });
  return root;
}

}  // namespace

RealtimeDb::RealtimeDb(Storage& storage, ClockFn clock) : storage_(storage), clock_(std::move(clock)) {}

RealtimeDb::~RealtimeDb() { StopWaiting(); }

void RealtimeDb::StopWaiting() {
  std::vector<Waiter> waiting;
  long long seq = 0;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    waiting.swap(waiters_);
    for (auto& w : waiting) deadlines_.Cancel(w.deadline);
    seq = seq_;
  }
  for (auto& w : waiting) Answer(w.path, {}, false, seq, w.done);
}

void RealtimeDb::OutsideCommit() { Changed({}, true); }

std::string RealtimeDb::NewPushKey() {
  std::lock_guard lock(key_mutex_);
  long long now = std::max(clock_(), 0LL);
  if (now == last_push_ms_) {
    // Same millisecond: the next key in order.
    int i = 11;
    while (i >= 0 && last_random_[i] == 'z') last_random_[i--] = '-';
    if (i >= 0) last_random_[i] = kPushChars[std::string_view(kPushChars).find(last_random_[i]) + 1];
  } else {
    last_push_ms_ = now;
    std::string r = RandomHex(12);
    last_random_.assign(12, '-');
    // Leave room below 'z' so that many keys of one millisecond still count up.
    for (int i = 0; i < 12; ++i) last_random_[i] = kPushChars[std::stoi(r.substr(2 * i, 2), nullptr, 16) % 48];
  }
  std::string time(8, '-');
  for (int i = 7; i >= 0; --i) {
    time[i] = kPushChars[now % 64];
    now /= 64;
  }
  return time + last_random_;
}

Json RealtimeDb::Read(const std::string& path) {
  Json value;
  storage_.Transact([&](StorageTxn& txn) {
    value = ReadTree(txn, path);
    return false;
  });
  return value;
}

long long RealtimeDb::Write(const std::string& path, const Json& value, const Json* expect, Json* current) {
  if (path.empty()) Fail(403, "the root cannot be written");
  std::vector<std::pair<std::string, std::string>> leaves;
  Leaves(path, value, leaves, 0);
  std::vector<std::pair<std::string, std::string>> added;
  bool written = storage_.Transact([&](StorageTxn& txn) {
    if (expect) {
      Json now = ReadTree(txn, path);
      if (now != *expect) {
        if (current) *current = std::move(now);
        return false;
      }
    }
    std::vector<std::pair<std::string, std::string>> fresh = AddedAlong(txn, path);
    bool missing = !fresh.empty();
    std::set<std::string> before_children;
    if (!missing && value.is_object()) {
      Json old = ReadTree(txn, path);
      if (old.is_object())
        for (auto& [k, v] : old.items()) before_children.insert(k);
    }
    // Replace the node: ancestors that were leaves, the node, its subtree.
    EraseAncestorLeaves(txn, path);
    txn.Erase(kTree, path);
    txn.EraseRange(kTree, path + "/", PrefixEnd(path + "/"));
    for (auto& [k, v] : leaves) txn.Put(kTree, k, v);
    if (!leaves.empty()) {
      added = fresh;
      if (value.is_object())
        for (auto& [k, v] : value.items())
          if (!v.is_null() && !before_children.count(k)) added.emplace_back(path, k);
    }
    return true;
  });
  if (!written) return 0;
  Publish(added);
  std::lock_guard lock(mutex_);
  return seq_;
}

void RealtimeDb::Changed(const std::vector<std::pair<std::string, std::string>>& added, bool outside) {
  struct Woken {
    Waiter waiter;
    std::vector<std::string> keys;
  };
  std::vector<Woken> woken;
  long long seq = 0;
  {
    std::lock_guard lock(mutex_);
    seq = ++seq_;
    for (auto w = waiters_.begin(); w != waiters_.end();) {
      std::vector<std::string> keys;
      for (auto& [parent, child] : added)
        if (parent == w->path) keys.push_back(child);
      if (keys.empty() && !outside) {
        ++w;
        continue;
      }
      deadlines_.Cancel(w->deadline);
      woken.push_back({std::move(*w), std::move(keys)});
      w = waiters_.erase(w);
    }
    for (auto& [parent, child] : added) recent_.push_back({seq_, parent, child});
    if (outside) recent_.push_back({seq_, "", "", true});
    while (recent_.size() > kRecentAdds) recent_.pop_front();
  }
  for (auto& w : woken) Answer(w.waiter.path, w.keys, outside, seq, w.waiter.done);
}

void RealtimeDb::Expire(long long waiter) {
  std::optional<Waiter> w;
  long long seq = 0;
  {
    std::lock_guard lock(mutex_);
    auto found = std::find_if(waiters_.begin(), waiters_.end(), [&](const Waiter& x) { return x.id == waiter; });
    if (found == waiters_.end()) return;
    w = std::move(*found);
    waiters_.erase(found);
    seq = seq_;
  }
  Answer(w->path, {}, false, seq, w->done);
}

void RealtimeDb::Answer(const std::string& path, const std::vector<std::string>& keys, bool everything, long long seq,
                        const ReplyFn& done) {
  Reply reply;
  try {
    Json added = Json::array();
    if (everything) {
      added = Children(path);
    } else {
      for (auto& k : keys) {
        Json v = Read(Join(path, k));
        if (!v.is_null()) added.push_back({{"key", k}, {"value", v}});
      }
    }
    reply = JsonReply(200, Json{{"status", "success"}, {"seq", seq}, {"added", added}});
  } catch (const std::exception&) {
    reply = ErrorReply(500, "internal error");
  }
  done(std::move(reply));
}

void RealtimeDb::Publish(const std::vector<std::pair<std::string, std::string>>& added) {
  Changed(added, false);
  if (added.empty()) return;
  std::lock_guard lock(watch_mutex_);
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

long long RealtimeDb::WatchChildren(const std::string& path, ChildFn fn) {
  std::string p;
  try {
    p = NormalPath(path);
  } catch (const RtError&) {
    return 0;
  }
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
  try {
    return f();
  } catch (const RtError& e) {
    return ErrorReply(e.status, e.message);
  }
}

static const Json& Body(const Json& body) {
  if (!body.is_object()) Fail(400, "the body is not an object");
  return body;
}

Reply RealtimeDb::Get(const Caller&, const Json& body) {
  return Guard([&] {
    return JsonReply(200, Json{{"status", "success"}, {"value", Read(NormalPath(Body(body).value("path", Json())))}});
  });
}

Reply RealtimeDb::Set(const Caller&, const Json& body) {
  return Guard([&] {
    std::string path = NormalPath(Body(body).value("path", Json()));
    if (!body.contains("value")) Fail(400, "no \"value\"");
    if (body.contains("expect")) {
      Json current;
      long long seq = Write(path, body["value"], &body["expect"], &current);
      if (seq == 0) return JsonReply(200, Json{{"status", "conflict"}, {"written", false}, {"value", current}});
      return JsonReply(200, Json{{"status", "success"}, {"written", true}, {"seq", seq}});
    }
    long long seq = Write(path, body["value"]);
    return JsonReply(200, Json{{"status", "success"}, {"seq", seq}});
  });
}

Reply RealtimeDb::Push(const Caller&, const Json& body) {
  return Guard([&] {
    std::string path = NormalPath(Body(body).value("path", Json()));
    if (!body.contains("value") || body["value"].is_null()) Fail(400, "no \"value\"");
    std::string key = NewPushKey();
    long long seq = Write(Join(path, key), body["value"]);
    return JsonReply(200, Json{{"status", "success"}, {"key", key}, {"seq", seq}});
  });
}

Reply RealtimeDb::Increment(const Caller&, const Json& body) {
  return Guard([&] {
    std::string path = NormalPath(Body(body).value("path", Json()));
    if (path.empty()) Fail(403, "the root cannot be written");
    const Json delta = body.value("delta", Json());
    if (!delta.is_number()) Fail(400, "\"delta\" is not a number");
    Json result;
    std::vector<std::pair<std::string, std::string>> added;
    storage_.Transact([&](StorageTxn& txn) {
      auto leaf = txn.Get(kTree, path);
      Json cur = leaf ? Json::parse(*leaf) : Json(0);
      if (!leaf && Exists(txn, path)) Fail(409, "the node holds children, not a number");
      if (!cur.is_number()) Fail(409, "the node is not a number");
      if (cur.is_number_integer() && delta.is_number_integer())
        result = cur.get<long long>() + delta.get<long long>();
      else
        result = cur.get<double>() + delta.get<double>();
      if (!leaf) {
        added = AddedAlong(txn, path);
        EraseAncestorLeaves(txn, path);  // as in a set
      }
      txn.Put(kTree, path, result.dump());
      return true;
    });
    Publish(added);
    return JsonReply(200, Json{{"status", "success"}, {"value", result}});
  });
}

Reply RealtimeDb::Listen(const Caller& caller, const Json& body) {
  auto answer = std::make_shared<std::promise<Reply>>();
  std::future<Reply> reply = answer->get_future();
  ListenAsync(caller, body, [answer](Reply r) { answer->set_value(std::move(r)); });
  return reply.get();
}

void RealtimeDb::ListenAsync(const Caller&, const Json& body, ReplyFn done) {
  std::string path;
  std::vector<std::string> keys;
  bool everything = false;
  long long seq = 0;
  try {
    path = NormalPath(Body(body).value("path", Json()));
    long long since = body.value("since", 0LL);
    long long wait_ms = std::clamp(body.value("wait_ms", kMaxWaitMs), 0LL, kMaxWaitMs);
    std::lock_guard lock(mutex_);
    everything = since <= 0 || since > seq_ || (!recent_.empty() && since < recent_.front().seq - 1);
    if (!everything)
      for (auto& a : recent_) {
        if (a.seq <= since) continue;
        if (a.outside) everything = true;
        if (a.parent == path) keys.push_back(a.child);
      }
    seq = seq_;
    if (!everything && keys.empty() && !stopping_ && wait_ms > 0) {
      long long id = next_waiter_++;
      long long deadline =
          deadlines_.At(Deadlines::Clock::now() + std::chrono::milliseconds(wait_ms), [this, id] { Expire(id); });
      waiters_.push_back({id, path, std::move(done), deadline});
      return;
    }
  } catch (const RtError& e) {
    done(ErrorReply(e.status, e.message));
    return;
  }
  Answer(path, keys, everything, seq, done);
}

}  // namespace srv
