/*
 * Turns calls on the document store and the realtime database into JSON requests to fixed back-end
 * paths, and the replies into snapshots, values or an error text. One-shot calls go through
 * Cloud::PostJson, except the conditional commit, which needs the bare status and uses
 * Cloud::Send. Document writes become entries of a WriteBatch and share one commit path. Listeners
 * run PollLoop on a thread of their own; it hands replies to the main thread and ends through a
 * stop flag shared with the ListenerRegistration. Callbacks capture no DocumentStore or
 * RealtimeDb, so those may go once a call has returned, but the Cloud must still be there when a
 * call is made.
 */
#include "platform/cloud/documents.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <set>
#include <thread>

#include "platform/core/log.h"

namespace pf::cloud {

namespace Value {
// The doubled braces matter here and below: a list of pairs that each begin with a text becomes a
// JSON object, so this gives {"string": "x"} and not an array.
Json String(const std::string& text) { return {{"string", text}}; }
Json Integer(long long value) { return {{"integer", value}}; }
Json Double(double value) { return {{"double", value}}; }
Json Boolean(bool value) { return {{"boolean", value}}; }
Json Null() { return {{"null", nullptr}}; }
Json Timestamp(long long seconds, int nanos) { return {{"timestamp", {{"seconds", seconds}, {"nanos", nanos}}}}; }
Json Array(const std::vector<Json>& values) { return {{"array", values}}; }
Json Map(const Json& fields) { return {{"map", fields}}; }
Json ServerTimestamp() { return {{"serverTimestamp", true}}; }
Json ArrayUnion(const std::vector<Json>& values) { return {{"arrayUnion", values}}; }
Json ArrayRemove(const std::vector<Json>& values) { return {{"arrayRemove", values}}; }
Json DeleteField() { return {{"delete", true}}; }

// Unwraps by the single key that names the type, so {"integer": 5} gives 5. Null is the answer for
// an untyped value, for an object with no key or several, and for an unreadable timestamp, so a
// caller cannot tell these from a stored null.
Json Plain(const Json& value) {
  if (!value.is_object() || value.size() != 1) return nullptr;
  const std::string& type = value.begin().key();
  const Json& v = value.begin().value();
  if (type == "timestamp") {
    // Seconds within the years 1 to 9999 and nanoseconds below one second, as the back-end writes them.
    auto part = [&](const char* name, long long low, long long high) -> std::optional<long long> {
      if (!v.is_object()) return std::nullopt;
      auto it = v.find(name);
      // A missing part counts as 0, so {"seconds": 10} alone is a full timestamp; a part that is
      // present but not a whole number, or out of range, makes the whole value unreadable.
      if (it == v.end()) return 0LL;
      auto n = JsonToInt<long long>(*it);
      if (n && (*n < low || *n > high)) n.reset();
      return n;
    };
    auto seconds = part("seconds", -62'135'596'800LL, 253'402'300'799LL);
    auto nanos = part("nanos", 0, 999'999'999);
    if (!seconds || !nanos) {
      Log::Error("cloud: a timestamp value is unreadable: " + v.dump());
      return nullptr;
    }
    // Seconds 10 with nanos 500000000 gives 10.5. A double cannot hold nanosecond steps for
    // present-day times, so code that needs the exact time must keep the typed value.
    return static_cast<double>(*seconds) + static_cast<double>(*nanos) / 1e9;
  }
  if (type == "array" && v.is_array()) {
    Json out = Json::array();
    // Each item carries its own type key, so the recursion unwraps to any depth; an unreadable
    // item becomes null and keeps its place, so the positions of the others do not shift.
    for (auto& item : v) out.push_back(Plain(item));
    return out;
  }
  if (type == "map" && v.is_object()) {
    Json out = Json::object();
    for (auto& [k, item] : v.items()) out[k] = Plain(item);
    return out;
  }
  if (type == "null") return nullptr;
  // Text, numbers and booleans are plain already. A type name not handled above also ends here,
  // its content handed on unchanged.
  return v;
}
}  // namespace Value

namespace {

// Member `name` of the object when it is there and of the kind `is` tests; false (the reason in
// `why`) when it is there with another kind. `into` is left as it was when it is missing.
bool Member(const Json& object, const char* name, bool (Json::*is)() const noexcept, const char* kind,
            const Json*& into, std::string& why) {
  // True does not mean found: callers start `into` at nullptr and test it afterwards to tell a
  // missing member from a present one.
  auto it = object.find(name);
  if (it == object.end()) return true;
  if (!((*it).*is)()) {
    why = std::string("\"") + name + "\" is not " + kind;
    return false;
  }
  // Points into `object` rather than copying, so it holds only while that object lives and is not
  // changed.
  into = &*it;
  return true;
}

// A reply that cannot be read: one log line, and the error the call fails with.
std::string Malformed(const std::string& path, const std::string& why) {
  // Logs and returns the text in one step, so a one-shot call can pass the result straight to its
  // callback; listeners, which have no error callback, call it for the log line alone.
  Log::Error("cloud: the reply to " + path + " is malformed: " + why);
  return "malformed reply: " + why;
}

// The documents of a reply's list member ("documents"): none when it is missing.
std::optional<std::vector<DocumentSnapshot>> ReadDocuments(const Json& object, std::string& why) {
  std::vector<DocumentSnapshot> docs;
  if (!object.is_object()) {
    why = "not an object";
    return std::nullopt;
  }
  const Json* list = nullptr;
  if (!Member(object, "documents", &Json::is_array, "a list", list, why)) return std::nullopt;
  if (!list) return docs;
  for (const Json& d : *list) {
    auto doc = DocumentSnapshot::Read(d, why);
    // One unreadable document fails the whole list, so a caller does not take a partial list for
    // the complete answer.
    if (!doc) return std::nullopt;
    docs.push_back(std::move(*doc));
  }
  return docs;
}

}  // namespace

std::optional<DocumentSnapshot> DocumentSnapshot::Read(const Json& json, std::string& why) {
  DocumentSnapshot doc;
  if (!json.is_object()) {
    why = "a document is not an object";
    return std::nullopt;
  }
  const Json *path = nullptr, *id = nullptr, *exists = nullptr, *fields = nullptr;
  // The checks stop at the first member of a wrong kind, so `why` names that one. All four pass
  // before anything is copied into the snapshot.
  if (!Member(json, "path", &Json::is_string, "a text", path, why) ||
      !Member(json, "id", &Json::is_string, "a text", id, why) ||
      !Member(json, "exists", &Json::is_boolean, "true or false", exists, why) ||
      !Member(json, "fields", &Json::is_object, "an object", fields, why))
    return std::nullopt;
  if (path) doc.path = path->get<std::string>();
  if (id) doc.id = id->get<std::string>();
  if (exists) doc.exists = exists->get<bool>();
  if (fields) doc.fields = *fields;
  // The times are kept in the form received, without a check of their kind; Value::Plain does that
  // when they are unwrapped.
  if (auto it = json.find("create_time"); it != json.end()) doc.createTime = *it;
  if (auto it = json.find("update_time"); it != json.end()) doc.updateTime = *it;
  return doc;
}

// Walks a dotted path through nested maps: "stats.level" finds "stats" in the fields, steps into
// its "map", finds "level" there and returns it unwrapped. Since every dot splits, a field whose
// own name holds a dot cannot be reached this way.
Json DocumentSnapshot::Get(const std::string& field) const {
  const Json* at = &fields;
  size_t start = 0;
  for (;;) {
    size_t dot = field.find('.', start);
    // On the last part `dot` is npos; the difference is then still a huge count, which substr cuts
    // to the end of the text.
    std::string part = field.substr(start, dot - start);
    // The check must come before the lookup: indexing a const JSON object with a key it lacks is
    // undefined.
    if (!at->is_object() || !at->contains(part)) return nullptr;
    const Json& value = (*at)[part];
    if (dot == std::string::npos) return Value::Plain(value);
    // Path parts remain, so the value must be a map to go on; an array or a simple value ends the
    // walk with null.
    if (!value.is_object() || !value.contains("map")) return nullptr;
    at = &value["map"];
    start = dot + 1;
  }
}

// Optional parts are left out of the request rather than sent empty. A direction without `orderBy`
// is therefore not sent at all.
Json Query::ToJson() const {
  Json q = {{"collection", collection}};
  if (!whereIdIn.empty()) q["where_id_in"] = whereIdIn;
  if (!idPrefix.empty()) q["id_prefix"] = idPrefix;
  if (!orderBy.empty()) q["order_by"] = {{"field", orderBy}, {"descending", descending}};
  // The id is what makes a cursor: `startAfterValue` set without `startAfterId` is ignored.
  if (startAfterId) {
    Json cursor = {{"id", *startAfterId}};
    if (startAfterValue) cursor["value"] = *startAfterValue;
    q["start_after"] = cursor;
  }
  // A negative limit is treated like 0 and leaves the query without one.
  if (limit > 0) q["limit"] = limit;
  return q;
}

// Appends one entry and returns the batch so that calls can be chained; entries keep the order of
// the calls. Nothing is sent until the batch is given to DocumentStore::Commit or CommitWhen.
WriteBatch& WriteBatch::Set(const std::string& path, const Json& fields, bool merge) {
  writes_.push_back({{"op", "set"}, {"path", path}, {"fields", fields}, {"merge", merge}});
  return *this;
}
WriteBatch& WriteBatch::Update(const std::string& path, const Json& fields) {
  writes_.push_back({{"op", "update"}, {"path", path}, {"fields", fields}});
  return *this;
}
// The same "update" operation as Update, with the condition added as "when". Send such a batch
// with CommitWhen, which tells an unmet condition from a failure.
WriteBatch& WriteBatch::UpdateWhen(const std::string& path, const Json& when, const Json& fields) {
  writes_.push_back({{"op", "update"}, {"path", path}, {"fields", fields}, {"when", when}});
  return *this;
}
WriteBatch& WriteBatch::Delete(const std::string& path) {
  writes_.push_back({{"op", "delete"}, {"path", path}});
  return *this;
}
WriteBatch& WriteBatch::Add(const std::string& collection, const Json& fields) {
  writes_.push_back({{"op", "add"}, {"collection", collection}, {"fields", fields}});
  return *this;
}

namespace {

// Calling an empty std::function throws, so a missing callback is replaced by one that does
// nothing and the completions can call it without a test.
StatusFn OrNothing(StatusFn fn) {
  return fn ? fn : [](const std::string&) {};
}

// Long-polls `path` with bodies made by `body(since)` until stopped; hands each reply to
// `on_reply` on the main thread. A failed poll waits a moment and tries again.
void PollLoop(Cloud& cloud, const std::string& path, std::function<Json(long long since, int wait_ms)> body,
              std::shared_ptr<std::atomic<bool>> stop, std::function<void(const Json& reply)> on_reply) {
  std::shared_ptr<Transport> transport = cloud.sharedTransport();
  // The client outlives its loops (it joins them), so each poll takes the session of the moment.
  Cloud* client = &cloud;
  // Everything is captured by value because the loop runs on after PollLoop has returned. The stop
  // flag is read between exchanges and pauses, so a stop during an exchange takes effect when that
  // exchange ends.
  cloud.Spawn([=](const std::function<bool()>& stopping) {
    long long since = 0;
    int failures = 0;
    while (!*stop && !stopping()) {
      Request request;
      request.path = path;
      request.headers = {{"content-type", "application/json"}, {"cookie", client->Session()}};
      // The first poll does not wait, so the present state comes without delay; later polls let
      // the back-end hold the request until something changes or the wait runs out. Failures
      // before the first success leave `since` at 0, so those retries do not wait either.
      int wait_ms = since == 0 ? 0 : transport->ListenWaitMs();
      request.body = body(since, wait_ms).dump();
      // The time-out must outlast the wait asked for, or a quiet poll would count as failed: a
      // wait of 20000 ms gives 20 + 15 = 35 seconds.
      request.timeout_seconds = wait_ms / 1000 + 15;
      Reply reply = transport->Exchange(request);
      std::string parse_error;
      auto read = reply.Ok() ? TryParseJson(reply.body, parse_error) : std::nullopt;
      Json parsed = read ? std::move(*read) : Json();
      // A usable "seq" is the one sign of a good poll. A failed exchange, a body that is not JSON,
      // and a missing or negative "seq" all leave this empty and take the retry path below.
      std::optional<long long> seq;
      if (parsed.is_object() && parsed.contains("seq")) {
        seq = JsonToInt<long long>(parsed["seq"]);
        if (!seq || *seq < 0) {
          Log::Error("cloud: a listener poll of " + path + " has an unreadable \"seq\": " + parsed["seq"].dump());
          seq.reset();
        }
      }
      if (!seq) {
        // Only the first failure of a run is logged, so a long outage does not fill the log. The
        // pause grows by 100 ms a failure: 300 ms after the third, 2 seconds from the twentieth
        // on.
        if (++failures == 1) Log::Warning("cloud: a listener poll of " + path + " failed: " + reply.ErrorText());
        // Up to two seconds between tries, in small steps so that a stop is seen soon.
        for (int i = 0; i < std::min(failures, 20) && !*stop && !stopping(); ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // `since` is unchanged here, so the retry asks from the same point and skips nothing.
        continue;
      }
      failures = 0;
      // Moves on before the reply is handled, so a reply whose content turns out malformed is not
      // asked for again.
      since = *seq;
      if (*stop) break;
      // The flag is tested again when the queued call runs, because the listener may be removed
      // between queueing and that frame. After a Remove on the main thread no further reply is
      // handed over.
      Cloud::ToMainThread([stop, on_reply, parsed] {
        if (!*stop) on_reply(parsed);
      });
    }
  });
}

}  // namespace

// The snapshot passed to `done` is a local of the completion: the pointer holds only during the
// callback, and a caller that wants to keep the document must copy it.
void DocumentStore::Get(const std::string& path, SnapshotFn done) {
  cloud_.PostJson("/store/get", {{"path", path}}, [done](const Json* body, const std::string& error) {
    if (!done) return;
    if (!body) return done(nullptr, error);
    std::string why;
    const Json* document = nullptr;
    // Starts as an empty snapshot, so a reply without a "document" member is reported as a
    // document that does not exist, not as an error.
    std::optional<DocumentSnapshot> doc = DocumentSnapshot{};
    if (!body->is_object()) {
      why = "not an object";
      doc.reset();
    } else if (!Member(*body, "document", &Json::is_object, "an object", document, why)) {
      doc.reset();
    } else if (document) {
      doc = DocumentSnapshot::Read(*document, why);
    }
    if (!doc) return done(nullptr, Malformed("/store/get", why));
    done(&*doc, "");
  });
}

// Success is any reply PostJson accepts; its content is not looked at. An unmet UpdateWhen
// condition comes back here as an ordinary error text, because PostJson treats each status outside
// 2xx as a failure.
void DocumentStore::Commit(const WriteBatch& batch, StatusFn done) {
  cloud_.PostJson("/store/commit", {{"writes", batch.writes()}},
                  [done = OrNothing(done)](const Json* body, const std::string& error) { done(body ? "" : error); });
}

// Builds the request by hand because PostJson passes on only an error text for a status outside
// 2xx, and the completion has to see 409 itself. The headers PostJson would supply, content type
// and session cookie, are therefore added here.
void DocumentStore::CommitWhen(const WriteBatch& batch, ConditionalFn done) {
  Request request;
  request.path = "/store/commit";
  request.body = Json{{"writes", batch.writes()}}.dump();
  request.headers.emplace_back("content-type", "application/json");
  if (std::string cookie = cloud_.Session(); !cookie.empty()) request.headers.emplace_back("cookie", cookie);
  cloud_.Send(std::move(request), [done](const Reply& reply) {
    if (!done) return;
    // 409: a condition did not hold, which is an answer, not a failure.
    if (reply.Answered() && reply.status == 409) return done(false, "");
    // Three outcomes reach the caller: written; not written with an empty error, when a condition
    // did not hold; not written with an error text. Test the error before reading false as an
    // unmet condition.
    if (reply.Ok()) return done(true, "");
    std::string error = reply.ErrorText();
    std::string parse_error;
    // Adds the back-end's own explanation when the body has one. Each test guards the next, so a
    // body that is empty, not JSON or without a text "message" just leaves the plain error.
    if (auto body = TryParseJson(reply.body, parse_error); body && body->is_object() && body->contains("message") &&
                                                             (*body)["message"].is_string())
      error += ": " + (*body)["message"].get<std::string>();
    done(false, error);
  });
}

void DocumentStore::UpdateWhen(const std::string& path, const Json& when, const Json& fields, ConditionalFn done) {
  CommitWhen(WriteBatch().UpdateWhen(path, when, fields), std::move(done));
}

void DocumentStore::Set(const std::string& path, const Json& fields, bool merge, StatusFn done) {
  Commit(WriteBatch().Set(path, fields, merge), std::move(done));
}

void DocumentStore::Update(const std::string& path, const Json& fields, StatusFn done) {
  Commit(WriteBatch().Update(path, fields), std::move(done));
}

void DocumentStore::Delete(const std::string& path, StatusFn done) {
  Commit(WriteBatch().Delete(path), std::move(done));
}

// The reply lists the paths written; this batch has a single write, so the first path is the new
// document's.
void DocumentStore::Add(const std::string& collection, const Json& fields,
                        std::function<void(const std::string& id, const std::string& error)> done) {
  cloud_.PostJson("/store/commit", {{"writes", WriteBatch().Add(collection, fields).writes()}},
                  [done](const Json* body, const std::string& error) {
                    if (!done) return;
                    if (!body) return done("", error);
                    // Preset for the case where the first test below fails; Member replaces it
                    // when "paths" is there but is not a list.
                    std::string why = "not an object";
                    const Json* paths = nullptr;
                    if (!body->is_object() || !Member(*body, "paths", &Json::is_array, "a list", paths, why))
                      return done("", Malformed("/store/commit", why));
                    std::string path;
                    if (paths && !paths->empty()) {
                      if (!paths->front().is_string()) return done("", Malformed("/store/commit", "a path is not a text"));
                      path = paths->front().get<std::string>();
                    }
                    // The id is the last segment: "users/abc" gives "abc". Without a slash rfind
                    // returns npos, and npos + 1 wraps to 0, so the whole text is taken. A reply
                    // with no paths gives an empty id and no error.
                    done(path.substr(path.rfind('/') + 1), "");
                  });
}

// A refusal by the back-end arrives as `result` with an empty error; the error is set only when
// the exchange failed or the reply has no "result" text.
void DocumentStore::FileInvitation(const std::string& collection, const std::string& inviter,
                                   std::function<void(const std::string& result, const std::string& error)> done) {
  cloud_.PostJson("/store/invitation", {{"collection", collection}, {"inviter", inviter}},
                  [done](const Json* body, const std::string& error) {
                    if (!done) return;
                    if (!body) return done("", error);
                    if (!body->is_object() || !body->contains("result") || !(*body)["result"].is_string())
                      return done("", Malformed("/store/invitation", "no \"result\" text"));
                    done((*body)["result"].get<std::string>(), "");
                  });
}

// An empty result is a pointer to an empty list, while a null pointer means failure. The list
// lives only during the callback.
void DocumentStore::Run(const Query& query, QueryFn done) {
  cloud_.PostJson("/store/query", {{"query", query.ToJson()}}, [done](const Json* body, const std::string& error) {
    if (!done) return;
    if (!body) return done(nullptr, error);
    std::string why;
    auto docs = ReadDocuments(*body, why);
    if (!docs) return done(nullptr, Malformed("/store/query", why));
    done(&*docs, "");
  });
}

// Both Listen forms come through here and differ only in the target they name and in how they read
// a snapshot. The returned handle shares `stop` with the loop, so dropping the handle ends the
// listening at once.
ListenerRegistration DocumentStore::ListenTarget(Json target, std::function<void(const Json& snapshot)> onChange) {
  auto stop = std::make_shared<std::atomic<bool>>(false);
  PollLoop(
      cloud_, "/store/listen",
      [target](long long since, int wait_ms) {
        return Json{{"targets", Json::array({target})}, {"since", since}, {"wait_ms", wait_ms}};
      },
      stop,
      [onChange](const Json& reply) {
        std::string why;
        const Json* changes = nullptr;
        if (!Member(reply, "changes", &Json::is_array, "a list", changes, why)) {
          // A listener has no way to report an error, so the reply is logged and dropped, and
          // polling goes on with the next one.
          Malformed("/store/listen", why);
          return;
        }
        if (!changes) return;
        for (const Json& change : *changes)
          if (change.is_object() && change.contains("snapshot")) onChange(change["snapshot"]);
      });
  return ListenerRegistration(stop);
}

// An unreadable snapshot is logged and not passed on; `onChange` is called without a test, so it
// must not be empty.
ListenerRegistration DocumentStore::Listen(const std::string& path,
                                           std::function<void(const DocumentSnapshot&)> onChange) {
  return ListenTarget({{"doc", path}}, [onChange](const Json& snapshot) {
    std::string why;
    auto doc = DocumentSnapshot::Read(snapshot, why);
    if (!doc) {
      Malformed("/store/listen", why);
      return;
    }
    onChange(*doc);
  });
}

// Uses the same reader as Run, so a snapshot without "documents" is an empty list, and one
// unreadable document drops the whole snapshot.
ListenerRegistration DocumentStore::Listen(const Query& query,
                                           std::function<void(const std::vector<DocumentSnapshot>&)> onChange) {
  return ListenTarget({{"query", query.ToJson()}}, [onChange](const Json& snapshot) {
    std::string why;
    auto docs = ReadDocuments(snapshot, why);
    if (!docs) {
      Malformed("/store/listen", why);
      return;
    }
    onChange(*docs);
  });
}

void RealtimeDb::Read(const std::string& path, ValueFn done) {
  cloud_.PostJson("/rtdb/get", {{"path", path}}, [done](const Json* body, const std::string& error) {
    if (!done) return;
    if (!body) return done(nullptr, error);
    if (!body->is_object()) return done(nullptr, Malformed("/rtdb/get", "not an object"));
    // A reply without "value" reads as JSON null, the same as an empty node. `done` gets a pointer
    // to this local, valid only during the callback; a null pointer, unlike a JSON null, means the
    // call failed.
    Json value = body->value("value", Json());
    done(&value, "");
  });
}

void RealtimeDb::Set(const std::string& path, const Json& value, StatusFn done) {
  cloud_.PostJson("/rtdb/set", {{"path", path}, {"value", value}},
                  [done = OrNothing(done)](const Json* body, const std::string& error) { done(body ? "" : error); });
}

void RealtimeDb::Push(const std::string& path, const Json& value,
                      std::function<void(const std::string& key, const std::string& error)> done) {
  cloud_.PostJson("/rtdb/push", {{"path", path}, {"value", value}}, [done](const Json* body, const std::string& error) {
    if (!done) return;
    if (!body) return done("", error);
    if (!body->is_object() || !body->contains("key") || !(*body)["key"].is_string())
      return done("", Malformed("/rtdb/push", "no \"key\" text"));
    done((*body)["key"].get<std::string>(), "");
  });
}

// Uses the same path as Set; the "expect" member makes the write conditional. When it did not
// write, the caller can work out a new value from `current` and try again with that as `expected`.
void RealtimeDb::CompareAndSet(const std::string& path, const Json& expected, const Json& value, SwapFn done) {
  cloud_.PostJson("/rtdb/set", {{"path", path}, {"value", value}, {"expect", expected}},
                  [done](const Json* body, const std::string& error) {
                    if (!done) return;
                    if (!body) return done(false, nullptr, error);
                    if (!body->is_object() || !body->contains("written") || !(*body)["written"].is_boolean())
                      return done(false, nullptr, Malformed("/rtdb/set", "no \"written\" true or false"));
                    // `current` is a null pointer both here and on errors; it is set only when the
                    // exchange worked but the node held something else, so test it before use.
                    if ((*body)["written"].get<bool>()) return done(true, nullptr, "");
                    Json current = body->value("value", Json());
                    done(false, &current, "");
                  });
}

// A delta of 3.0 is sent as 3 and 0.5 stays a double. The bound of 9e15 lies just under 2^53,
// where doubles still hold whole numbers exactly and the cast to long long cannot overflow.
void RealtimeDb::Increment(const std::string& path, double delta, ValueFn done) {
  // A whole delta goes as an integer, so whole counters stay whole.
  Json d = std::abs(delta) < 9e15 && delta == std::floor(delta) ? Json(static_cast<long long>(delta)) : Json(delta);
  // The back-end counts a request id once, so a resent request is not counted twice.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  // Sixteen hex digits for the 64-bit number plus the closing zero. The generator is kept per
  // thread, so calls from several threads need no lock.
  char id[17];
  std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(random()));
  cloud_.PostJson("/rtdb/increment", {{"path", path}, {"delta", d}, {"request_id", id}},
                  [done](const Json* body, const std::string& error) {
                    if (!done) return;
                    if (!body) return done(nullptr, error);
                    if (!body->is_object()) return done(nullptr, Malformed("/rtdb/increment", "not an object"));
                    Json value = body->value("value", Json());
                    done(&value, "");
                  });
}

// The set of seen keys is held by shared_ptr because PollLoop copies the handler for each reply; a
// set captured by value would start empty in every copy. It is used only on the main thread and
// needs no lock. It grows for the listener's whole life, so a key that is removed and added again
// is not reported twice.
ListenerRegistration RealtimeDb::OnChildAdded(const std::string& path,
                                              std::function<void(const std::string& key, const Json& value)> onAdded) {
  auto stop = std::make_shared<std::atomic<bool>>(false);
  // A poll that fell behind repeats children it already gave: each key is given once.
  auto seen = std::make_shared<std::set<std::string>>();
  PollLoop(
      cloud_, "/rtdb/listen",
      [path](long long since, int wait_ms) {
        return Json{{"path", path}, {"since", since}, {"wait_ms", wait_ms}};
      },
      stop,
      [onAdded, seen](const Json& reply) {
        std::string why;
        const Json* added = nullptr;
        if (!Member(reply, "added", &Json::is_array, "a list", added, why)) {
          Malformed("/rtdb/listen", why);
          return;
        }
        if (!added) return;
        for (const Json& child : *added) {
          if (!child.is_object() || !child.contains("key") || !child["key"].is_string()) {
            Malformed("/rtdb/listen", "a child without a key text is skipped");
            // Only the bad child is skipped; the others in the same reply are still given.
            continue;
          }
          std::string key = child["key"];
          // insert reports true only for a new key: replies with a, b and then b, c lead to calls
          // for a, b and c. The key is recorded before the callback runs, and a child without
          // "value" is given as null.
          if (seen->insert(key).second) onAdded(key, child.value("value", Json()));
        }
      });
  return ListenerRegistration(stop);
}

}  // namespace pf::cloud
