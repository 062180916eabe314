#include "platform/cloud/documents.h"

#include <chrono>
#include <set>
#include <thread>

#include "platform/core/log.h"

namespace pf::cloud {

namespace Value {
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

Json Plain(const Json& value) {
  if (!value.is_object() || value.size() != 1) return nullptr;
  const std::string& type = value.begin().key();
  const Json& v = value.begin().value();
  if (type == "timestamp" && v.is_object()) return v.value("seconds", 0LL) + v.value("nanos", 0LL) / 1e9;
  if (type == "array" && v.is_array()) {
    Json out = Json::array();
    for (auto& item : v) out.push_back(Plain(item));
    return out;
  }
  if (type == "map" && v.is_object()) {
    Json out = Json::object();
    for (auto& [k, item] : v.items()) out[k] = Plain(item);
    return out;
  }
  if (type == "null") return nullptr;
  return v;
}
}  // namespace Value

DocumentSnapshot DocumentSnapshot::FromJson(const Json& json) {
  DocumentSnapshot doc;
  if (!json.is_object()) return doc;
  doc.path = json.value("path", "");
  doc.id = json.value("id", "");
  doc.exists = json.value("exists", false);
  if (json.contains("fields") && json["fields"].is_object()) doc.fields = json["fields"];
  doc.createTime = json.value("create_time", Json());
  doc.updateTime = json.value("update_time", Json());
  return doc;
}

Json DocumentSnapshot::Get(const std::string& field) const {
  const Json* at = &fields;
  size_t start = 0;
  for (;;) {
    size_t dot = field.find('.', start);
    std::string part = field.substr(start, dot - start);
    if (!at->is_object() || !at->contains(part)) return nullptr;
    const Json& value = (*at)[part];
    if (dot == std::string::npos) return Value::Plain(value);
    if (!value.is_object() || !value.contains("map")) return nullptr;
    at = &value["map"];
    start = dot + 1;
  }
}

Json Query::ToJson() const {
  Json q = {{"collection", collection}};
  if (!whereIdIn.empty()) q["where_id_in"] = whereIdIn;
  if (!idPrefix.empty()) q["id_prefix"] = idPrefix;
  if (!orderBy.empty()) q["order_by"] = {{"field", orderBy}, {"descending", descending}};
  if (startAfterId) {
    Json cursor = {{"id", *startAfterId}};
    if (startAfterValue) cursor["value"] = *startAfterValue;
    q["start_after"] = cursor;
  }
  if (limit > 0) q["limit"] = limit;
  return q;
}

WriteBatch& WriteBatch::Set(const std::string& path, const Json& fields, bool merge) {
  writes_.push_back({{"op", "set"}, {"path", path}, {"fields", fields}, {"merge", merge}});
  return *this;
}
WriteBatch& WriteBatch::Update(const std::string& path, const Json& fields) {
  writes_.push_back({{"op", "update"}, {"path", path}, {"fields", fields}});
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
  cloud.Spawn([=](const std::function<bool()>& stopping) {
    long long since = 0;
    int failures = 0;
    while (!*stop && !stopping()) {
      Request request;
      request.path = path;
      request.headers = {{"content-type", "application/json"}, {"cookie", client->Session()}};
      int wait_ms = since == 0 ? 0 : transport->ListenWaitMs();
      request.body = body(since, wait_ms).dump();
      request.timeout_seconds = wait_ms / 1000 + 15;
      Reply reply = transport->Exchange(request);
      std::string parse_error;
      auto read = reply.Ok() ? TryParseJson(reply.body, parse_error) : std::nullopt;
      Json parsed = read ? std::move(*read) : Json();
      if (!parsed.is_object() || !parsed.contains("seq")) {
        if (++failures == 1) Log::Warning("cloud: a listener poll of " + path + " failed: " + reply.ErrorText());
        // Up to two seconds between tries, in small steps so that a stop is seen soon.
        for (int i = 0; i < std::min(failures, 20) && !*stop && !stopping(); ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        continue;
      }
      failures = 0;
      since = parsed.value("seq", since);
      if (*stop) break;
      Cloud::ToMainThread([stop, on_reply, parsed] {
        if (!*stop) on_reply(parsed);
      });
    }
  });
}

}  // namespace

void DocumentStore::Get(const std::string& path, SnapshotFn done) {
  cloud_.PostJson("/store/get", {{"path", path}}, [done](const Json* body, const std::string& error) {
    if (!done) return;
    if (!body) return done(nullptr, error);
    DocumentSnapshot doc = DocumentSnapshot::FromJson(body->value("document", Json()));
    done(&doc, "");
  });
}

void DocumentStore::Commit(const WriteBatch& batch, StatusFn done) {
  cloud_.PostJson("/store/commit", {{"writes", batch.writes()}},
                  [done = OrNothing(done)](const Json* body, const std::string& error) { done(body ? "" : error); });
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

void DocumentStore::Add(const std::string& collection, const Json& fields,
                        std::function<void(const std::string& id, const std::string& error)> done) {
  cloud_.PostJson("/store/commit", {{"writes", WriteBatch().Add(collection, fields).writes()}},
                  [done](const Json* body, const std::string& error) {
                    if (!done) return;
                    if (!body) return done("", error);
                    std::string path;
                    if (body->contains("paths") && (*body)["paths"].is_array() && !(*body)["paths"].empty())
                      path = (*body)["paths"][0].get<std::string>();
                    done(path.substr(path.rfind('/') + 1), "");
                  });
}

void DocumentStore::FileInvitation(const std::string& collection, const std::string& inviter,
                                   std::function<void(const std::string& result, const std::string& error)> done) {
  cloud_.PostJson("/store/invitation", {{"collection", collection}, {"inviter", inviter}},
                  [done](const Json* body, const std::string& error) {
                    if (!done) return;
                    if (!body) return done("", error);
                    if (!body->value("result", Json()).is_string()) return done("", "malformed reply");
                    done((*body)["result"].get<std::string>(), "");
                  });
}

void DocumentStore::Run(const Query& query, QueryFn done) {
  cloud_.PostJson("/store/query", {{"query", query.ToJson()}}, [done](const Json* body, const std::string& error) {
    if (!done) return;
    if (!body) return done(nullptr, error);
    std::vector<DocumentSnapshot> docs;
    for (auto& d : body->value("documents", Json::array())) docs.push_back(DocumentSnapshot::FromJson(d));
    done(&docs, "");
  });
}

ListenerRegistration DocumentStore::ListenTarget(Json target, std::function<void(const Json& snapshot)> onChange) {
  auto stop = std::make_shared<std::atomic<bool>>(false);
  PollLoop(
      cloud_, "/store/listen",
      [target](long long since, int wait_ms) {
        return Json{{"targets", Json::array({target})}, {"since", since}, {"wait_ms", wait_ms}};
      },
      stop,
      [onChange](const Json& reply) {
        for (auto& change : reply.value("changes", Json::array()))
          if (change.is_object() && change.contains("snapshot")) onChange(change["snapshot"]);
      });
  return ListenerRegistration(stop);
}

ListenerRegistration DocumentStore::Listen(const std::string& path,
                                           std::function<void(const DocumentSnapshot&)> onChange) {
  return ListenTarget({{"doc", path}},
                      [onChange](const Json& snapshot) { onChange(DocumentSnapshot::FromJson(snapshot)); });
}

ListenerRegistration DocumentStore::Listen(const Query& query,
                                           std::function<void(const std::vector<DocumentSnapshot>&)> onChange) {
  return ListenTarget({{"query", query.ToJson()}}, [onChange](const Json& snapshot) {
    std::vector<DocumentSnapshot> docs;
    for (auto& d : snapshot.value("documents", Json::array())) docs.push_back(DocumentSnapshot::FromJson(d));
    onChange(docs);
  });
}

void RealtimeDb::Read(const std::string& path, ValueFn done) {
  cloud_.PostJson("/rtdb/get", {{"path", path}}, [done](const Json* body, const std::string& error) {
    if (!done) return;
    if (!body) return done(nullptr, error);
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
    done(body->value("key", ""), "");
  });
}

void RealtimeDb::CompareAndSet(const std::string& path, const Json& expected, const Json& value, SwapFn done) {
  cloud_.PostJson("/rtdb/set", {{"path", path}, {"value", value}, {"expect", expected}},
                  [done](const Json* body, const std::string& error) {
                    if (!done) return;
                    if (!body) return done(false, nullptr, error);
                    if (!body->value("written", Json()).is_boolean()) return done(false, nullptr, "malformed reply");
                    if ((*body)["written"].get<bool>()) return done(true, nullptr, "");
                    Json current = body->value("value", Json());
                    done(false, &current, "");
                  });
}

void RealtimeDb::Increment(const std::string& path, double delta, ValueFn done) {
  // A whole delta goes as an integer, so whole counters stay whole.
  Json d =
      delta == static_cast<double>(static_cast<long long>(delta)) ? Json(static_cast<long long>(delta)) : Json(delta);
  cloud_.PostJson("/rtdb/increment", {{"path", path}, {"delta", d}},
                  [done](const Json* body, const std::string& error) {
                    if (!done) return;
                    if (!body) return done(nullptr, error);
                    Json value = body->value("value", Json());
                    done(&value, "");
                  });
}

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
        for (auto& child : reply.value("added", Json::array())) {
          if (!child.is_object() || !child.contains("key") || !child["key"].is_string()) continue;
          std::string key = child["key"];
          if (seen->insert(key).second) onAdded(key, child.value("value", Json()));
        }
      });
  return ListenerRegistration(stop);
}

}  // namespace pf::cloud
