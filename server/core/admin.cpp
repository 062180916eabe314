#include "server/core/admin.h"

#include <algorithm>
#include <set>

#include "server/core/accounts.h"
#include "server/core/crypto.h"

namespace srv {

namespace {

// Idempotency keys of the admin mails: "<collection>/<uid>/<key>" -> "pending" while the mail is
// being written, "sent" once it is.
constexpr char kSpace[] = "admin_mail";
constexpr size_t kMaxKey = 200;

const std::set<std::string> kMailFields = {"Title", "ShortDescription", "Description", "Date",
                                           "Params", "IsRead", "IsClaimed", "Rewards"};

bool TokenMatches(const Request& request, const std::string& token) {
  std::string header = request.Header("authorization");
  const std::string scheme = "Bearer ";
  std::string given = header.rfind(scheme, 0) == 0 ? header.substr(scheme.size()) : "";
  // Digests of equal length, so neither the length nor the first difference shows in the time.
  return SameSecret(Sha256Hex(given), Sha256Hex(token)) && !given.empty();
}

// Lower-case letters, digits and "_", ending in "users" ("jp_users", "us_temp_users").
bool IsUsersCollection(const Json& value) {
  if (!value.is_string()) return false;
  const std::string& name = value.get_ref<const std::string&>();
  if (name.size() < 5 || name.size() > 64 || name.compare(name.size() - 5, 5, "users") != 0) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

struct Target {
  std::string collection, uid;
  Caller owner;
};

// The mailbox the body names, or the 400 reply.
std::optional<Reply> ReadTarget(const Json& body, Target& out) {
  if (!body.is_object()) return ErrorReply(400, "the body is not an object");
  if (!IsUsersCollection(body.value("collection", Json()))) return ErrorReply(400, "\"collection\" is not a users collection");
  const Json& uid = body.value("uid", Json());
  if (!uid.is_string() || !ParseUid(uid.get_ref<const std::string&>(), out.owner.uid))
    return ErrorReply(400, "\"uid\" is not a player id");
  out.collection = body["collection"];
  out.uid = uid;
  return std::nullopt;
}

bool Registered(Storage& storage, const std::string& uid) {
  bool found = false;
  storage.Read([&](StorageTxn& txn) {
    found = AccountExists(txn, uid);
    return true;
  });
  return found;
}

Reply Mailbox(const Json& body, Storage& storage, DocumentStore& documents) {
  Target t;
  if (auto bad = ReadTarget(body, t)) return *bad;
  if (!Registered(storage, t.uid)) return ErrorReply(404, "no such player");
  // The owner's own read of its box.
  return documents.Query(t.owner, Json{{"query",
                                        {{"collection", t.collection + "/" + t.uid + "/mails"},
                                         {"order_by", {{"field", "Date"}, {"descending", true}}}}}});
}

Reply Mail(const Json& body, Storage& storage, DocumentStore& documents, const LogFn& log) {
  Target t;
  if (auto bad = ReadTarget(body, t)) return *bad;
  const Json& key = body.value("key", Json());
  if (!key.is_string() || key.get_ref<const std::string&>().empty() || key.get_ref<const std::string&>().size() > kMaxKey)
    return ErrorReply(400, "\"key\" is not a text of 1 to 200 characters");
  const Json& fields = body.value("fields", Json());
  if (!fields.is_object()) return ErrorReply(400, "\"fields\" is not an object");
  for (auto& [name, value] : fields.items())
    if (!kMailFields.count(name)) return ErrorReply(400, "\"" + name + "\" is not a mail field");
  if (!Registered(storage, t.uid)) return ErrorReply(404, "no such player");

  const std::string stored = t.collection + "/" + t.uid + "/" + key.get<std::string>();
  // One document per key: a run that died between writing the mail and marking it sent finds it.
  const std::string mailPath = t.collection + "/" + t.uid + "/mails/" + Sha256Hex(stored).substr(0, 20);
  std::optional<std::string> state;
  storage.Transact([&](StorageTxn& txn) {
    state = txn.Get(kSpace, stored);
    if (!state) txn.Put(kSpace, stored, "pending");
    return !state;
  });
  auto markSent = [&] {
    storage.Transact([&](StorageTxn& txn) {
      txn.Put(kSpace, stored, "sent");
      return true;
    });
  };
  auto answer = [](const char* result) { return JsonReply(200, Json{{"status", "success"}, {"result", result}}); };
  if (state == "sent") return answer("already_sent");
  if (state) {
    // Begun before and not marked: written unless the document is missing.
    Reply got = documents.Get(t.owner, Json{{"path", mailPath}});
    Json doc = got.status == 200 ? ParseJson(got.body) : Json();
    if (doc.is_object() && doc.value("document", Json::object()).value("exists", false)) {
      markSent();
      return answer("already_sent");
    }
  }
  // The owner's own write into its box, which may carry rewards. The box lists mails by "Date".
  Json mail = fields;
  if (!mail.contains("Date")) mail["Date"] = Json{{"serverTimestamp", true}};
  Reply written = documents.Commit(
      t.owner, Json{{"writes", Json::array({{{"op", "set"}, {"path", mailPath}, {"fields", mail}}})}});
  if (written.status != 200) return written;
  markSent();
  if (log) log("admin: sent a mail to player " + t.uid + " in " + t.collection);
  return answer("sent");
}

}  // namespace

Reply HandleAdmin(const std::string& path, const Request& request, const Json& body, Storage& storage,
                  DocumentStore& documents, const ServerConfig& config, const LogFn& log) {
  if (config.admin_token.empty()) {
    if (log) log("admin: refused a request: no admin token is configured");
    return ErrorReply(403, "the admin path is closed");
  }
  if (!TokenMatches(request, config.admin_token)) {
    if (log) log("admin: refused a request with a wrong admin token");
    return ErrorReply(403, "wrong admin token");
  }
  if (path == "/admin/mail") return Mail(body, storage, documents, log);
  if (path == "/admin/mailbox") return Mailbox(body, storage, documents);
  return ErrorReply(404, "no such path");
}

}  // namespace srv
