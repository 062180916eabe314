/*
 * Routes each request of the back-end to the account, document, realtime, analytics, link or asset
 * code and turns the outcome, exceptions included, into a reply. HandleAsync is the core: it
 * identifies the caller from the cookie, gives account paths to accounts_ and the rest to
 * HandleJson, then calls `done` with the reply and the caller's id. The two listen routes are the
 * exception, as they take `done` along and answer it themselves; Handle wraps the same path for
 * callers that can block. Accounts, documents and realtime share one storage, whose outside
 * commits are passed on to all three.
 */
#include "server/core/service.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <future>

#include "server/core/admin.h"
#include "server/core/crypto.h"

namespace srv {

namespace {
constexpr const char* kRemoteAssetsPrefix = "/remote_assets/";
}  // namespace

namespace {

// The refusal text in Analytics spells this number out, so the two change together.
constexpr size_t kMaxEvents = 25;
constexpr int kMaxParamsDepth = 8;
// Event names are the game's own: long enough for every name it composes, short enough that a
// request cannot fill the storage with one.
constexpr size_t kMaxEventName = 256;

// Letters, digits, "_", "-" and ".", from 1 to kMaxEventName characters.
bool IsEventName(const Json& name) {
  if (!name.is_string()) return false;
  const std::string& text = name.get_ref<const std::string&>();
  if (text.empty() || text.size() > kMaxEventName) return false;
  // Explicit ASCII ranges instead of isalnum keep the answer independent of the locale, and any
  // byte of a UTF-8 multibyte character is refused.
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
  });
}

// Drops one leading country or environment prefix but keeps the slash that follows: "/jp/time" has
// a prefix of 4 characters, is cut at 3 and gives "/time". "/jp" alone stays as it is, because the
// match includes the closing slash.
std::string StripCountryPrefix(const std::string& path) {
  for (const char* prefix : {"/jp/", "/dev/", "/test/"}) {
    std::string p = prefix;
    if (path.rfind(p, 0) == 0) return path.substr(p.size() - 1);
  }
  return path;
}

std::string QueryValue(const std::string& query, std::string_view name) { return FieldValue(ParseForm(query), name); }

}  // namespace

// The three services are built on *storage_, config_, clock_ and log_. Members are initialised in
// the order the class declares them, not the order written here, so those four must stay declared
// before the services.
Backend::Backend(std::unique_ptr<Storage> storage, ServerConfig config, ClockFn clock, LogFn log)
    : storage_(std::move(storage)),
      config_(std::move(config)),
      clock_(std::move(clock)),
      log_(std::move(log)),
      accounts_(*storage_, config_, clock_, log_),
      documents_(*storage_, config_, clock_, log_),
      realtime_(*storage_, clock_, log_) {
  // Registered in the body, when all three services exist, because the callback reaches them
  // through `this`.
  storage_->OnOutsideCommit([this](const OutsideChange& change) {
    accounts_.OutsideCommit(change);
    documents_.OutsideCommit(change);
    realtime_.OutsideCommit(change);
  });
}

Backend::~Backend() {
  // The callback holds `this`, so it is taken out before the members it calls are destroyed.
  storage_->OnOutsideCommit({});
  StopWaiting();
}

// Creates the folder with any missing parents first; an existing folder is fine, and a failure
// throws out of Open.
std::unique_ptr<Backend> Backend::Open(const std::string& dir, const std::string& file, ServerConfig config,
                                       LogFn log) {
  std::filesystem::create_directories(dir);
  auto storage = OpenSqliteStorage((std::filesystem::path(dir) / file).string());
  return std::make_unique<Backend>(std::move(storage), std::move(config), SystemClockMs, std::move(log));
}

// Every refusal is a 404, so the reply never tells a malformed name from a missing file. The whole
// file is read into memory for the reply.
Reply Backend::RemoteAsset(const std::string& file) const {
  if (config_.remote_assets_dir.empty()) return ErrorReply(404, "no remote assets are served");
  // Plain names under the folder only: no "..", no absolute path, no hidden files.
  bool plain = !file.empty() && file.size() < 256;
  // The cast matters: isalnum on a negative char is undefined behaviour.
  for (char c : file)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == '/')) plain = false;
  // Checks each part between slashes. The bound is <= so that a trailing slash yields one last
  // empty part: "a/" gives "a", then at = 2 equals the size and the empty part is refused. A
  // leading slash fails likewise, which matters because joining an absolute path would replace the
  // configured folder.
  for (size_t at = 0; plain && at <= file.size();) {
    size_t end = file.find('/', at);
    if (end == std::string::npos) end = file.size();
    const std::string_view part(file.data() + at, end - at);
    if (part.empty() || part.front() == '.') plain = false;
    at = end + 1;
  }
  if (!plain) return ErrorReply(404, "no such remote asset");
  const std::filesystem::path where = std::filesystem::path(config_.remote_assets_dir) / file;
  // With an error code the check answers false instead of throwing, so a file system error ends as
  // a 404 and not a 500.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(where, ec)) return ErrorReply(404, "no such remote asset");
  std::ifstream in(where, std::ios::binary);
  if (!in) return ErrorReply(404, "no such remote asset");
  Reply reply;
  // The size test comes first because size() - 5 would wrap around for a shorter name.
  reply.content_type = file.size() >= 5 && file.compare(file.size() - 5, 5, ".json") == 0 ? "application/json"
                                                                                        : "application/octet-stream";
  reply.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return reply;
}

void Backend::StopWaiting() {
  documents_.StopWaiting();
  realtime_.StopWaiting();
}

// Blocks the calling thread until `done` runs, which for a waiting listen request can be many
// seconds.
Reply Backend::Handle(const Request& request, std::string* who) {
  // A promise can only be moved while a std::function must be copyable, hence the shared pointer.
  // A second call of `done` would throw from set_value.
  auto answer = std::make_shared<std::promise<std::pair<Reply, std::string>>>();
  auto future = answer->get_future();
  HandleAsync(request, [answer](Reply reply, const std::string& caller) { answer->set_value({std::move(reply), caller}); });
  auto [reply, caller] = future.get();
  if (who) *who = caller;
  return reply;
}

bool Backend::AnswersWithoutWaiting(const Request& request) const {
  std::string path = StripCountryPrefix(request.path);
  if (path == "/time" || path == "/config/fetch") return true;
  // HandleJson answers 405 to other methods on these routes, and the reads qualify only while the
  // storage reports that its reads do not wait.
  if (request.method != "POST" || !storage_->ReadsWithoutWaiting()) return false;
  for (const char* read : {"/store/get", "/store/query", "/store/listen", "/rtdb/get", "/rtdb/listen"})
    if (path == read) return true;
  return false;
}

void Backend::HandleAsync(const Request& request, DoneFn done) {
  std::string who;
  std::optional<Reply> reply;
  try {
    std::string path = StripCountryPrefix(request.path);
    std::optional<Caller> caller;
    std::string cookie = request.Header("cookie");
    // A missing or unaccepted cookie is no error here: `caller` stays empty and each route decides
    // whether it needs one.
    if (!cookie.empty()) caller = accounts_.Authenticate(cookie);
    if (caller) who = caller->Id();
    if (accounts_.Handles(path)) {
      if (request.method != "POST")
        reply = ErrorReply(405, "use POST");
      else if (accounts_.NeedsCaller(path) && !caller)
        reply = ErrorReply(401, "not signed in");
      else
        reply = accounts_.Handle(path, ParseForm(request.body), caller, request.peer);
    } else {
      reply = HandleJson(request.path, request, caller, done, who);
      if (!reply) return;  // a waiting listen request answers `done` itself
    }
  } catch (const Json::exception&) {
    // A value of the wrong type where the request's shape wants another.
    reply = ErrorReply(400, "malformed request");
  } catch (const std::exception& e) {
    if (log_) log_(std::string("backend: internal error: ") + e.what());
    reply = ErrorReply(500, "internal error");
  }
  // Outside the try block, so an exception thrown by `done` cannot lead to a second reply for the
  // same request.
  done(std::move(*reply), who);
}

// Returns nothing only for the two listen routes. The order of the tests is the access rule:
// config, time and assets take any method, analytics, link resolving and admin paths need a POST
// but no signed-in caller at this level, and everything after the `known` test needs one.
std::optional<Reply> Backend::HandleJson(const std::string& path, const Request& request,
                                         const std::optional<Caller>& caller, const DoneFn& done,
                                         const std::string& who) {
  if (path == "/config/fetch")
    return JsonReply(200, Json{{"status", "success"}, {"values", config_.remote_values}});
  if (path == "/time") return JsonReply(200, Json{{"status", "success"}, {"now_ms", clock_()}});
  if (path.rfind(kRemoteAssetsPrefix, 0) == 0) return RemoteAsset(path.substr(std::strlen(kRemoteAssetsPrefix)));
  if (request.method != "POST") return ErrorReply(path.empty() ? 404 : 405, "use POST");
  // An empty body counts as {}, so a route that needs no fields can be posted to without one.
  Json body = request.body.empty() ? Json::object() : ParseJson(request.body);
  if (body.is_discarded()) return ErrorReply(400, "the body is not JSON, or nested too deep");

  if (path == "/mp/collect") {
    if (!config_.measurement_secret.empty() &&
        !SameSecret(QueryValue(request.query, "api_secret"), config_.measurement_secret)) {
      if (log_) log_("analytics: refused a collect request with a wrong measurement secret");
      return ErrorReply(403, "wrong measurement secret");
    }
    return Analytics(body, caller);
  }
  if (path == "/analytics/log") return Analytics(body, caller);
  if (path == "/links/resolve") return ResolveLink(body);
  if (path.rfind(kAdminPrefix, 0) == 0) return HandleAdmin(path, request, body, *storage_, documents_, config_, log_);

  // Tested before the caller, so an unknown path outside these prefixes gets 404 even when nobody
  // is signed in.
  bool known = path.rfind("/store/", 0) == 0 || path.rfind("/rtdb/", 0) == 0 || path == "/links/create";
  if (!known) return ErrorReply(404, "no such path");
  if (!caller) return ErrorReply(401, "not signed in");
  const Caller& c = *caller;
  if (path == "/store/get") return documents_.Get(c, body);
  if (path == "/store/commit") return documents_.Commit(c, body);
  if (path == "/store/query") return documents_.Query(c, body);
  if (path == "/store/listen" || path == "/rtdb/listen") {
    // Copies `done` and `who`, since the answer may come after HandleAsync has returned and its
    // locals are gone.
    auto answer = [done, who](Reply reply) { done(std::move(reply), who); };
    if (path == "/store/listen")
      documents_.ListenAsync(c, body, answer);
    else
      realtime_.ListenAsync(c, body, answer);
    return std::nullopt;
  }
  if (path == "/store/invitation") return documents_.FileInvitation(c, body);
  if (path == "/rtdb/get") return realtime_.Get(c, body);
  if (path == "/rtdb/set") return realtime_.Set(c, body);
  if (path == "/rtdb/push") return realtime_.Push(c, body);
  if (path == "/rtdb/increment") return realtime_.Increment(c, body);
  if (path == "/links/create") return CreateLink(c);
  return ErrorReply(404, "no such path");
}

// Checks every event before storing anything, so one bad event refuses the whole request. Works
// with or without a caller.
Reply Backend::Analytics(const Json& body, const std::optional<Caller>& caller) {
  // is_object comes first because value() throws on anything else; a missing "events" reads as
  // null and is refused too.
  if (!body.is_object() || !body.value("events", Json()).is_array()) return ErrorReply(400, "\"events\" is not a list");
  const Json& events = body["events"];
  if (events.size() > kMaxEvents) return ErrorReply(400, "at most 25 events a request");
  for (auto& e : events) {
    if (!e.is_object() || !IsEventName(e.value("name", Json())))
      return ErrorReply(400, "an event needs a name of 1 to " + std::to_string(kMaxEventName) +
                                 " letters, digits, \"_\", \"-\" or \".\"");
    if (e.contains("params") && (!e["params"].is_object() || !JsonDepthWithin(e["params"], kMaxParamsDepth)))
      return ErrorReply(400, "event params are an object nested at most " + std::to_string(kMaxParamsDepth) + " deep");
  }
  // Read once, so all events of a request carry the same server time.
  long long now = clock_();
  std::vector<std::string> records;
  for (auto& e : events) {
    Json record = {{"time", now},
                   {"uid", caller ? Json(caller->uid) : Json()},
                   {"app_instance_id", body.value("app_instance_id", Json())},
                   {"name", e["name"]},
                   {"params", e.value("params", Json::object())}};
    records.push_back(DumpJson(record));
  }
  // One transaction for the batch: its events are stored together or not at all.
  storage_->Transact([&](StorageTxn& txn) {
    for (auto& record : records) txn.Put("analytics", Padded(txn.NextCounter("analytics")), record);
    return true;
  });
  return JsonReply(200, Json{{"status", "success"}, {"accepted", events.size()}});
}

// Gives a player the same code on every call. The plain read answers the usual repeat without a
// write transaction.
Reply Backend::CreateLink(const Caller& caller) {
  std::string deep = config_.web_host + "/?invitedby=" + caller.Id();
  std::string code;
  storage_->Read([&](StorageTxn& txn) {
    if (auto existing = txn.Get("link", "by/" + caller.Id())) code = *existing;
    return true;
  });
  if (!code.empty())
    return JsonReply(200, Json{{"status", "success"}, {"short_link", config_.link_host + "/" + code}, {"deep_link", deep}});
  storage_->Transact([&](StorageTxn& txn) {
    // One short link per player.
    if (auto existing = txn.Get("link", "by/" + caller.Id())) {
      code = *existing;
      return false;
    }
    code = RandomId(10);
    // Both records go in together, so a code found under a player also resolves to its deep link.
    txn.Put("link", "code/" + code, deep);
    txn.Put("link", "by/" + caller.Id(), code);
    return true;
  });
  return JsonReply(200,
                   Json{{"status", "success"}, {"short_link", config_.link_host + "/" + code}, {"deep_link", deep}});
}

Reply Backend::ResolveLink(const Json& body) {
  if (!body.is_object() || !body.value("link", Json()).is_string()) return ErrorReply(400, "no \"link\"");
  std::string link = body["link"];
  // Accepts a full link or a bare code: "host/AB12" gives "AB12", and without a slash rfind
  // returns npos, which wraps to 0 when 1 is added and keeps the whole text.
  std::string code = link.substr(link.rfind('/') + 1);
  std::optional<std::string> deep;
  storage_->Read([&](StorageTxn& txn) {
    deep = txn.Get("link", "code/" + code);
    return true;
  });
  if (!deep) return ErrorReply(404, "no such link");
  return JsonReply(200, Json{{"status", "success"}, {"deep_link", *deep}});
}

}  // namespace srv
