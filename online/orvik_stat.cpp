/*
 * Reports the player's account, plays, purchases, advertisements and play time to a statistics
 * service through form posts, and advertisement revenue to a separate collecting host as JSON.
 * Init chooses host, path prefix and package from the stored country, then registers or logs in;
 * the uid cookie of that reply is the session. Nearly every later call first asks GateOpen, which
 * for reports also wants that cookie, so they do nothing or answer with a fallback until an
 * account is signed in. Post carries the requests to the service and drops replies that outlive
 * the component, while Read turns reply bodies into records. A game's end report waits for the
 * reply to its start report, which brings the game id.
 */
#include "online/orvik_stat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "foundation/backend_client.h"
#include "foundation/foundation_saves.h"
#include "foundation/game_context.h"
#include "foundation/player_id.h"
#include "foundation/player_saves.h"
#include "foundation/values.h"
#include "online/encryption_utils.h"
#include "online/online_links.h"
#include "online/online_saves.h"
#include "platform/core/crash_keys.h"
#include "platform/core/log.h"
#include "platform/storage/prefs.h"

using pf::Json;
using pf::PlayerPrefs;
using pf::cloud::Reply;

namespace {

// Parsed text (depth-checked), or a discarded value when it is not JSON.
Json ParseOrDiscard(std::string_view text) {
  // The error text is dropped: callers test is_object(), which a discarded value fails, so broken
  // text and JSON of another shape take the same path.
  std::string error;
  auto parsed = pf::TryParseJson(text, error);
  return parsed ? std::move(*parsed) : Json(Json::value_t::discarded);
}

// In seconds, like the other timeouts here; used by the register, log-in and hub connect posts.
constexpr int kAccountTimeout = 30;
// The waits before a lost registration is sent again: 2 s, doubling, at most 5 min.
constexpr float kRegisterRetryFirst = 2.f;
constexpr float kRegisterRetryMost = 300.f;
constexpr int kNicknamesTimeout = 5;
constexpr int kBasicInformationTimeout = 10;
// Every OrvikStat made in the game, and the one Instance last gave. Weak references: a client
// made while the engine tears down may outlive the context.
struct Clients {
  // Filled by the constructor in order of creation; dead entries stay until Instance sweeps them
  // out, so readers must test each with Alive.
  std::vector<pf::Ref<OrvikStat>> made;
  pf::Ref<OrvikStat> current;
};
// Kept in the current game context and not in a static, so another context starts with its own
// empty list.
Clients& GameClients() { return GameContext::Current().Own<Clients>(); }

// A component already marked for destruction counts as gone, although its reference may still
// resolve.
bool Alive(const OrvikStat* stat) { return stat && !stat->IsDestroyPending(); }

// The first OrvikStat of the game, inactive ones too.
std::string FindTrimmedUid() {
  // Order of creation decides: the first live client answers, even with "" while it is not signed
  // in.
  for (const pf::Ref<OrvikStat>& stat : GameClients().made)
    if (Alive(stat.Get())) return stat->GetTrimmedUid();
  return "";
}

// The stored region, as the statistics service reads it.
OrvikStat::Country StoredCountry() { return static_cast<OrvikStat::Country>(RegionSaves::Country().Get()); }

// A variable set to an empty text counts as unset, so the fallback stands.
std::string Env(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

// Field readers: a missing (or null) field keeps the default; a field of another type fails.
bool ReadField(const Json& j, const char* key, int& out) {
  // On a missing field and on a failure alike out is left untouched, so the record's own initial
  // value survives.
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return true;
  auto n = pf::JsonToInt<int>(*it);
  if (!n) return false;
  out = *n;
  return true;
}
// Nothing is converted: "nickname": 12 fails the read and does not become "12".
bool ReadField(const Json& j, const char* key, std::string& out) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}
// Only a JSON true or false passes; 1 or "true" fails.
bool ReadField(const Json& j, const char* key, bool& out) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return true;
  if (!it->is_boolean()) return false;
  out = it->get<bool>();
  return true;
}

// No field is required, so an empty object reads as a record of defaults. The chain stops at the
// first field of a wrong type; what was filled by then does not matter, because Read throws the
// record away.
bool ReadRecord(const Json& j, OrvikStat::UserRegisterResponding& r) {
  return ReadField(j, "uid", r.uid) && ReadField(j, "username", r.username) && ReadField(j, "password", r.password) &&
         ReadField(j, "nickname", r.nickname) && ReadField(j, "cookie", r.cookie);
}
bool ReadRecord(const Json& j, OrvikStat::NexarbHubSetting& r) {
  return ReadField(j, "enable", r.enable) && ReadField(j, "period", r.period) && ReadField(j, "gems", r.gems) &&
         ReadField(j, "serial_code", r.serial_code) && ReadField(j, "start", r.start) && ReadField(j, "end", r.end);
}
// A reply object without game_id still succeeds and leaves the record's default id.
bool ReadRecord(const Json& j, OrvikStat::GameStartResponding& r) { return ReadField(j, "game_id", r.game_id); }
bool ReadRecord(const Json& j, OrvikStat::AddPlayTimeReturnSetting& r) {
  return ReadField(j, "status", r.status) && ReadField(j, "total_entry", r.total_entry) &&
         ReadField(j, "serial_code", r.serial_code) && ReadField(j, "start", r.start) && ReadField(j, "end", r.end);
}
// A missing or null "result" is an empty list and succeeds, while a single malformed pair fails
// the whole record, so a caller does not get a partial list.
bool ReadRecord(const Json& j, OrvikStat::BatchedUserBasicInfo& r) {
  if (!ReadField(j, "status", r.status)) return false;
  auto it = j.find("result");
  if (it == j.end() || it->is_null()) return true;
  if (!it->is_array()) return false;
  for (auto& item : *it) {
    OrvikStat::BatchedUserBasicInfo::NicknameUidPair pair;
    if (!item.is_object() || !ReadField(item, "nickname", pair.nickname) || !ReadField(item, "uid", pair.uid))
      return false;
    r.result.push_back(std::move(pair));
  }
  return true;
}
// An absent user is no error: the call succeeds and leaves present as it was, which is how a
// reader tells "no such user" from a user whose fields are all defaults.
bool ReadUser(const Json& j, const char* key, OrvikStat::LeaderBoardData::UserInfo& u, bool* present = nullptr) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return true;
  if (!it->is_object()) return false;
  if (present) *present = true;
  return ReadField(*it, "nickname", u.nickname) && ReadField(*it, "rank", u.rank) && ReadField(*it, "score", u.score) &&
         ReadField(*it, "user_id", u.user_id);
}
// The two single users and the plain fields come first, the leaders last; a missing or null
// "leaders" leaves the list empty, one bad entry fails the board.
bool ReadRecord(const Json& j, OrvikStat::LeaderBoardData& r) {
  if (!ReadUser(j, "current_user", r.current_user, &r.hasCurrentUser) ||
      !ReadUser(j, "higher_ranked_user", r.higher_ranked_user, &r.hasHigherRankedUser) ||
      !ReadField(j, "last_update_time", r.last_update_time) || !ReadField(j, "status", r.status))
    return false;
  auto it = j.find("leaders");
  if (it == j.end() || it->is_null()) return true;
  if (!it->is_array()) return false;
  for (auto& item : *it) {
    // ReadUser looks its object up by key, so each array entry is wrapped as {"u": entry}. It
    // would take a null entry for an absent user and succeed, hence the separate is_object test.
    Json holder = {{"u", item}};
    OrvikStat::LeaderBoardData::UserInfo user;
    if (!item.is_object() || !ReadUser(holder, "u", user)) return false;
    r.leaders.push_back(std::move(user));
  }
  return true;
}

std::string Bool(bool v) { return v ? "true" : "false"; }

// The text under "json" in the receipt's "Payload" text.
std::string ReceiptData(const std::string& receipt) {
  // Unwraps JSON held as text inside JSON: a receipt {"Payload": "{\"json\": \"abc\"}"} gives abc.
  // Any layer that is missing or malformed gives "", so the purchase is still reported, with an
  // empty receipt.
  Json wrapper = ParseOrDiscard(receipt);
  if (!wrapper.is_object()) {
    pf::Log::Warning("wrapper is still null after trying to correct it");
    return "";
  }
  auto payload = wrapper.find("Payload");
  if (payload == wrapper.end() || !payload->is_string()) {
    pf::Log::Warning("no key payload exists in wrapper");
    return "";
  }
  Json inner = ParseOrDiscard(payload->get<std::string>());
  if (!inner.is_object() || !inner.contains("json")) return "";
  // Text is returned as it stands, since dump() would put it in quotes and escape it; an object or
  // number is turned into its JSON text.
  return inner["json"].is_string() ? inner["json"].get<std::string>() : inner["json"].dump();
}

// std::to_chars writes the shortest text that reads back as the same float and ignores the locale,
// so the decimal sign stays a point. It adds no terminating null, which is why the string is built
// from buf to end.
std::string FloatText(float value) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ec == std::errc() ? std::string(buf, end) : "0";
}

// The game's clients of the hosts of their own settings.
struct HostClouds {
  // Holds the clients alive for as long as the game context keeps this struct: CloudForHost hands
  // out plain references to them.
  std::map<std::string, std::shared_ptr<pf::cloud::Cloud>> byHost;
};
// The client of a host setting of its own; the process-wide one for an empty host.
pf::cloud::Cloud& CloudForHost(const std::string& host) {
  // Clients are made on first use and then shared, so two OrvikStat objects with the same host
  // setting talk through one client, and also share the session set on it.
  if (host.empty()) return BackendClient::Get();
  auto& slot = GameContext::Current().Own<HostClouds>().byHost[host];
  if (!slot) slot = pf::cloud::Cloud::FromSetting(host, PlayerPrefs::DataFolder());
  return *slot;
}

}  // namespace

// ---- Records ----

std::string OrvikStat::BatchedUserBasicInfo::ToString() const {
  // One pair to a line, with the break before every pair but the first, so there is no trailing
  // newline.
  std::string out;
  for (size_t i = 0; i < result.size(); ++i) out += (i ? "\n" : "") + result[i].ToString();
  return out;
}

std::string OrvikStat::LeaderBoardData::UserInfo::ToString() const {
  return "nickname " + nickname + " is of rank " + std::to_string(rank) + ", score " + std::to_string(score) +
         ", uid " + std::to_string(user_id);
}

// A snapshot: the saves are read at construction, so an object built before a level is finished
// keeps the older numbers.
OrvikStat::GameProgress::GameProgress()
    : passed_level(ProgressSaves::LastSelectedLevel().Get()),
      challenge_level_record(ProgressSaves::ChallengeLevelHighScore().Get()),
      completed_level_num(ProgressSaves::CompletedLevelNum().Get()),
      completed_challenge_num(StatSaves::CompletedChallengeLevelNum().Get()) {}

// Takes the progress snapshot first, then adds the purchase; the receipt is stored already
// unwrapped by ReceiptData.
OrvikStat::GameProgress::GameProgress(const Product& product, bool isLosePopupPresented) : GameProgress() {
  product_id = product.id;
  transaction_id = product.transactionId;
  receipt = ReceiptData(product.receipt);
  when_lose = isLosePopupPresented;
}

// OrderedJson keeps the fields in the order they are set here, where plain Json would not promise
// it.
std::string OrvikStat::GameProgress::ToJson() const {
  pf::OrderedJson j;
  j["product_id"] = product_id;
  j["transaction_id"] = transaction_id;
  j["receipt"] = receipt;
  j["passed_level"] = passed_level;
  j["challenge_level_record"] = challenge_level_record;
  j["completed_level_num"] = completed_level_num;
  j["completed_challenge_num"] = completed_challenge_num;
  j["when_lose"] = when_lose;
  return j.dump();
}

// Gives no value for text that is not JSON, for JSON that is not an object and for a field of a
// wrong type. The ReadRecord overload is picked by T, so a new record type needs its own overload
// above.
template <class T>
std::optional<T> OrvikStat::Read(const std::string& body) {
  Json j = ParseOrDiscard(body);
  if (!j.is_object()) return std::nullopt;
  T record;
  if (!ReadRecord(j, record)) return std::nullopt;
  return record;
}
// The template's body is visible only in this source file, so each record type used elsewhere must
// be instantiated here, or the program does not link.
template std::optional<OrvikStat::UserRegisterResponding> OrvikStat::Read(const std::string&);
template std::optional<OrvikStat::NexarbHubSetting> OrvikStat::Read(const std::string&);
template std::optional<OrvikStat::GameStartResponding> OrvikStat::Read(const std::string&);
template std::optional<OrvikStat::AddPlayTimeReturnSetting> OrvikStat::Read(const std::string&);
template std::optional<OrvikStat::BatchedUserBasicInfo> OrvikStat::Read(const std::string&);
template std::optional<OrvikStat::LeaderBoardData> OrvikStat::Read(const std::string&);

// ---- Settings ----

OrvikStat::Settings OrvikStat::Settings::FromEnvironment() {
  // The package and app ids fall back to the values built into Settings, while hosts and secret
  // fall back to "". An empty host is meaningful: CloudForHost then answers with the process-wide
  // client.
  Settings s;
  s.packageIdentifier = Env("PELLMORA_PACKAGE_ID", s.packageIdentifier);
  s.jpHost = Env("PELLMORA_STAT_JP_HOST", "");
  s.usHost = Env("PELLMORA_STAT_US_HOST", "");
  s.testHost = Env("PELLMORA_STAT_TEST_HOST", "");
  s.collectHost = Env("PELLMORA_COLLECT_HOST", "");
  s.measurementSecret = Env("PELLMORA_MEASUREMENT_SECRET", "");
  s.firebaseAppId = Env("PELLMORA_FIREBASE_APP_ID", s.firebaseAppId);
  // Only the exact text 1 turns this on. It closes GateOpen unless debug mode is set, and makes
  // IsNexarbUser true.
  s.inEditor = Env("PELLMORA_DEV_HOST", "") == "1";
  return s;
}

namespace {
struct SettingsSlot {
  // The environment is read once, when this slot is first made; a later change of a variable is
  // not seen, but a caller can change the values through the reference settings() returns.
  OrvikStat::Settings settings = OrvikStat::Settings::FromEnvironment();
};
}  // namespace

OrvikStat::Settings& OrvikStat::settings() { return GameContext::Current().Own<SettingsSlot>().settings; }

// ---- The component ----

OrvikStat* OrvikStat::Instance() {
  // Prefers the client given last, then the first one on an active object, and makes a new object
  // only when neither exists. The client given last is kept even if its object has become inactive
  // since.
  Clients& clients = GameClients();
  if (OrvikStat* current = clients.current.Get(); Alive(current)) return current;
  // Must come before the loop below, which dereferences the references without testing them.
  std::erase_if(clients.made, [](const pf::Ref<OrvikStat>& stat) { return !Alive(stat.Get()); });
  for (const pf::Ref<OrvikStat>& stat : clients.made)
    if (stat->gameObject()->activeInHierarchy()) return (clients.current = stat).Get();
  // Creation can fail, so callers have to expect a null Instance.
  pf::GameObject* object = pf::GameObject::Create("OrvikStat");
  if (!object) return nullptr;
  clients.current = object->AddComponent<OrvikStat>();
  return clients.current.Get();
}

OrvikStat::OrvikStat() {
  // Every client enters itself, however it was made, so one placed in a scene is found as well as
  // one made by Instance.
  GameClients().made.emplace_back(this);
  // A plain function is handed over, not this object: it looks through the clients at the time it
  // is called and so does not depend on this one still being there.
  PlayerId::SetLookup(&FindTrimmedUid);
}

std::string OrvikStat::TrimmedUid() { return PlayerId::Get(); }
void OrvikStat::SetTrimmedUid(const std::string& playerId) { PlayerId::Set(playerId); }
void OrvikStat::ClearTrimmedUid() { PlayerId::Clear(); }

// Cuts the bare player id out of the cookie: "uid=123:abc" gives "123". Without a '=' the text is
// taken from its start, without a ':' up to its end.
std::string OrvikStat::GetTrimmedUid() const {
  if (uid.empty()) return "";
  size_t eq = uid.find('=');
  std::string id = eq == std::string::npos ? uid : uid.substr(eq + 1);
  return id.substr(0, id.find(':'));
}

// Returns the pair "uid=<value>", ready to be sent back as a cookie header, or "" when the line
// holds no such cookie.
std::string OrvikStat::GetUid(const std::string& cookieHeader) {
  std::string value = pf::cloud::CookieValue(cookieHeader, "uid");
  return value.empty() ? "" : "uid=" + value;
}

// Looked up under packageName, which Init sets, so it belongs to the current country's account;
// the player id stands in while no nickname is stored.
std::string OrvikStat::GetNickName() const {
  std::string stored = AccountSaves::Of(packageName, "nickname").Get();
  return stored.empty() ? TrimmedUid() : stored;
}

// Works from the stored region and not from the members Init fills, so it can be asked before
// Init. The suffixes must stay equal to those in Init, whose packageName is part of the keys the
// account is saved under.
std::string OrvikStat::GetPackageName() {
  std::string name = settings().packageIdentifier;
  switch (StoredCountry()) {
    case Country::JP: return name + ".jp";
    case Country::US: return name + ".us";
    default: return name;
  }
}

// Outside the editor this turns true only once a log-in reply has brought a play-time setting that
// is enabled.
bool OrvikStat::IsNexarbUser() const {
  if (settings().inEditor) return true;
  return NexarbSetting && NexarbSetting->enable;
}

// The override wins over every host setting, for PostRevenue too.
pf::cloud::Cloud& OrvikStat::Cloud() {
  if (cloudOverride) return *cloudOverride;
  return CloudForHost(hostCloudFor);
}

// May run again, for instance after a change of country. Country, host and package have to be
// settled before the end, where the saved account is looked up by package and the first request
// goes out.
void OrvikStat::Init(int bundleVersion, bool debugMode, bool useTestServer) {
  pf::DontDestroyOnLoad(gameObject());
  country = StoredCountry();
  // Any other stored number becomes OTHER, for which GateOpen lets nothing through.
  if (country != Country::JP && country != Country::US) country = Country::OTHER;
  isDebugMode = debugMode;
  // Another country is another account: its player id is not the first one's.
  if (initialised && country != initCountry) {
    // Without clearing uid, reports would pass the gate and go out with the former account's
    // cookie until the new log-in is answered.
    pf::Log::Info("country changed: the player id of the previous account is forgotten");
    ClearTrimmedUid();
    uid.clear();
  }
  initialised = true;
  initCountry = country;
  // A waiting retry still carries the package and version of the earlier Init and would register
  // an account for the former country.
  if (registerRetry) CancelInvoke(registerRetry);
  registerRetry = 0;
  registerAttempts = 0;

  const Settings& s = settings();
  packageName = s.packageIdentifier;
  std::string prefix;
  if (country == Country::JP) {
    hostCloudFor = s.jpHost;
    prefix = "/jp";
    // The suffix gives each country an account of its own, since the saved user name and password
    // are keyed by package.
    packageName += ".jp";
  } else if (country == Country::US) {
    hostCloudFor = s.usHost;
    prefix = "/dev";
    packageName += ".us";
  } else {
    hostCloudFor.clear();
  }
  if (useTestServer) {
    // Replaces only host and prefix. Package and gate still follow the country, so with OTHER
    // nothing is sent to the test server either.
    hostCloudFor = s.testHost;
    prefix = "/test";
    pf::Log::Warning("You are using test server");
  }
  // Post cuts hostCloudFor off the front of server again to get the path prefix, so the two must
  // be set together: host "h" and prefix "/jp" make "h/jp", of which "/jp" is left. If one changed
  // alone, requests would get a wrong path.
  server = prefix.empty() ? "" : hostCloudFor + prefix;
  version = bundleVersion;

  // A stored user name means an account exists, so it logs in; registering again would leave that
  // account behind.
  std::string username = AccountSaves::Of(packageName, "username").Get();
  if (username.empty()) {
    SendUserRegister(packageName, version);
  } else {
    SendUserLogin(username, AccountSaves::Of(packageName, "password").Get(), version);
  }
}

bool OrvikStat::GateOpen(bool needsUid) const {
  // In the editor requests leave only in debug mode, so ordinary development runs do not add to
  // the statistics.
  if (!isDebugMode && settings().inEditor) return false;
  if (country == Country::OTHER) return false;
  // Register, log-in and connect pass needsUid as false because they are what brings the uid.
  if (needsUid && uid.empty()) return false;
  return true;
}

// Calls done at most once, and not at all if the component is gone by then. That is why the
// callbacks given to it may capture this directly.
void OrvikStat::Post(const std::string& path, const StatForm& form, bool withCookie, int timeout, Done done) {
  pf::cloud::Request request;
  // The server's path prefix; a host of its own is the client's base address.
  request.path = server.substr(hostCloudFor.size()) + path;
  request.body = pf::cloud::EncodeForm(form);
  request.headers.emplace_back("content-type", "application/x-www-form-urlencoded");
  // uid already has the form "uid=<value>", so it is the whole header; without a session the
  // header is left out.
  if (withCookie && !uid.empty()) request.headers.emplace_back("cookie", uid);
  request.timeout_seconds = timeout;
  // A weak reference: the reply may arrive after this component has been destroyed.
  pf::Ref<OrvikStat> self(this);
  Cloud().Send(std::move(request), [self, done = std::move(done)](const Reply& reply) {
    if (self && done) done(reply);
  });
}

void OrvikStat::SetUidFrom(const Reply& reply) {
  // Cleared first, so a reply without the cookie leaves the client signed out and not on the
  // former session.
  uid.clear();
  // By name, over every set-cookie line: "xuid=" is not "uid=".
  for (const std::string& line : reply.HeaderLines("set-cookie")) {
    uid = GetUid(line);
    if (!uid.empty()) break;
  }
  // The shared client gets the same cookie, or "" when the reply brought none, so the two do not
  // disagree.
  Cloud().SetSession(uid);
}

// Splits Post's single callback in two: one of them runs for a reply, whichever fits, and either
// may be empty. setUid only decides whether the cookie is sent; the stored uid does not change.
void OrvikStat::SendWebRequest(const std::string& path, const StatForm& form, bool setUid, int timeout,
                               std::function<void(const std::string& body)> onRequestSuccess,
                               std::function<void(const std::string& error)> onRequestFailed) {
  Post(path, form, setUid, timeout, [onRequestSuccess, onRequestFailed](const Reply& reply) {
    if (!reply.Ok()) {
      pf::Log::Warning("request failed with reason : " + reply.ErrorText());
      if (onRequestFailed) onRequestFailed(reply.ErrorText());
      return;
    }
    if (onRequestSuccess) onRequestSuccess(reply.body);
  });
}

// ---- Account ----

void OrvikStat::SendUserRegister(const std::string& package, int bundleVersion) {
  if (!GateOpen(false)) return;
  Post("/user/register_v4", {{"package_name", package}, {"version", std::to_string(bundleVersion)}}, false,
       kAccountTimeout, [this, package, bundleVersion](const Reply& reply) {
         if (!reply.Ok()) {
           // A refusal is final; a lost request, a failing or busy server is tried again.
           if (!reply.Answered() || reply.status >= 500 || reply.status == 429)
             RetryRegister(package, bundleVersion, reply.ErrorText());
           else
             pf::Log::Error("registration error : " + reply.ErrorText());
           return;
         }
         // A successful status with an unreadable body is retried like a lost request, since there
         // is no account to store.
         auto account = Read<UserRegisterResponding>(reply.body);
         if (!account) {
           RetryRegister(package, bundleVersion, "the reply is not an account record");
           return;
         }
         // The next series of failures starts again from the shortest wait.
         registerAttempts = 0;
         // Saved under the package the request was made for, not under packageName, which another
         // Init may have changed while the reply was under way.
         AccountSaves::Registered(package).Set(1);
         AccountSaves::Of(package, "username").Set(account->username);
         AccountSaves::Of(package, "password").Set(account->password);
         AccountSaves::Of(package, "nickname").Set(account->nickname);
         SetUidFrom(reply);
         if (uid.empty()) pf::Log::Warning("registration reply without a uid cookie");
         // A token handed over by the hub links the new account at once; the connect names the
         // package without its country suffix and ends in a log-in with the new credentials.
         if (AccountSaves::HubToken().Exists())
           SendNexarbConnect(AccountSaves::HubToken().Get(), settings().packageIdentifier, bundleVersion,
                             account->username, account->password, {}, {});
       });
}

void OrvikStat::RetryRegister(const std::string& package, int bundleVersion, const std::string& why) {
  // The wait is worked out before the count goes up: 2 · 2^0 = 2 s, then 4, 8 and so on to 256 s
  // for the eighth, and 300 s from the ninth on. Even when the power overflows to infinity, min
  // still gives 300.
  const float wait = std::min(kRegisterRetryMost, kRegisterRetryFirst * std::pow(2.f, static_cast<float>(registerAttempts)));
  ++registerAttempts;
  char seconds[16];
  std::snprintf(seconds, sizeof seconds, "%.0f", wait);
  pf::Log::Error("registration error : " + why + "; attempt " + std::to_string(registerAttempts) + ", sent again in " +
                 seconds + " s");
  // At most one retry is pending, so two failures close together do not register two accounts.
  if (registerRetry) CancelInvoke(registerRetry);
  registerRetry = Invoke(
      [this, package, bundleVersion] {
        // The timer has fired; its handle is forgotten so that a later Init or retry does not
        // cancel something that no longer exists.
        registerRetry = 0;
        SendUserRegister(package, bundleVersion);
      },
      wait);
}

// Reached from Init and after every hub connect; the credentials are passed in because a 401 needs
// them to keep the old account aside.
void OrvikStat::SendUserLogin(const std::string& username, const std::string& password, int bundleVersion) {
  if (!GateOpen(false)) return;
  Post("/user/login_v4",
       {{"package_name", packageName},
        {"username", username},
        {"password", password},
        {"version", std::to_string(bundleVersion)}},
       false, kAccountTimeout, [this, username, password, bundleVersion](const Reply& reply) {
         if (!reply.Ok()) {
           // Any failure but a 401 is only logged; the client stays without a new session until
           // something logs in again.
           pf::Log::Error("request error : " + reply.ErrorText());
           // The service answered that it does not know this account (not a network failure).
           if (reply.Answered() && reply.status == 401) RegisterInPlaceOf(username, password, bundleVersion);
           return;
         }
         std::string syncCheck = AccountSaves::HubSyncCheck().Get();
         if (!syncCheck.empty()) {
           // Deleted before the connect's own log-in runs, so that one does not connect again.
           AccountSaves::HubSyncCheck().Delete();
           SendNexarbConnect(syncCheck, settings().packageIdentifier, bundleVersion, username, password, {}, {});
         }
         SetUidFrom(reply);
         if (uid.empty()) pf::Log::Warning("log-in reply without a uid cookie");
         // The session is already set here. The rest only looks for the hub's setting, so each
         // return below leaves the player signed in and NexarbSetting as it was.
         Json body = ParseOrDiscard(reply.body);
         if (!body.is_object()) return;
         auto setting = body.find("game_setting");
         if (setting == body.end()) {
           pf::Log::Warning("No game setting info is included!");
           return;
         }
         if (!setting->is_object() || !setting->contains("time_played")) return;
         const Json& timePlayed = (*setting)["time_played"];
         NexarbHubSetting hub;
         // Read into a local first, so a malformed setting does not half overwrite the one held.
         if (timePlayed.is_object() && ReadRecord(timePlayed, hub)) NexarbSetting = hub;
       });
}

void OrvikStat::LogInWith(const std::string& username, const std::string& password,
                          std::function<void(bool signedIn)> done) {
  // done hears false at once when the gate is closed, so a caller waiting for an answer is not
  // left hanging.
  if (!GateOpen(false)) {
    if (done) done(false);
    return;
  }
  Post("/user/login_v4",
       {{"package_name", packageName}, {"username", username}, {"password", password},
        {"version", std::to_string(version)}},
       false, kAccountTimeout, [this, done](const Reply& reply) {
         // The cookie is looked for before SetUidFrom is called, because that clears uid first: a
         // refused log-in thus leaves the present session untouched.
         std::string cookie;
         for (const std::string& line : reply.HeaderLines("set-cookie"))
           if (cookie = GetUid(line); !cookie.empty()) break;
         if (!reply.Ok() || cookie.empty()) {
           pf::Log::Error("log-in with other credentials refused : " + reply.ErrorText());
           if (done) done(false);
           return;
         }
         SetUidFrom(reply);
         // The other credentials may belong to another player, so the id handed to the rest of the
         // game is replaced together with the session. The credentials themselves are not saved
         // here.
         SetTrimmedUid(GetTrimmedUid());
         if (done) done(true);
       });
}

void OrvikStat::RegisterInPlaceOf(const std::string& username, const std::string& password, int bundleVersion) {
  // Once a run: a new account that is refused too is left for the next start.
  if (registeredInPlace) return;
  registeredInPlace = true;
  pf::Log::Warning("the service does not know the stored account; a new one is registered and the old one kept aside");
  // Kept under keys of their own because the registration that follows overwrites "username" and
  // "password".
  AccountSaves::Of(packageName, "previous_username").Set(username);
  AccountSaves::Of(packageName, "previous_password").Set(password);
  SendUserRegister(packageName, bundleVersion);
}

void OrvikStat::SendNexarbConnect(const std::string& token, const std::string& packageNameWithoutSuffix,
                                  int bundleVersion, const std::string& username, const std::string& password,
                                  std::function<void()> onFail, std::function<void()> onSuccess) {
  // With the gate closed neither callback is called and no log-in follows.
  if (!GateOpen(false)) return;
  Post("/nexarb_center/connect_game",
       {{"token", token},
        {"package_name", packageNameWithoutSuffix},
        {"version", std::to_string(bundleVersion)},
        {"username", username},
        {"password", password}},
       false, kAccountTimeout, [this, username, password, bundleVersion, onFail, onSuccess](const Reply& reply) {
         if (!reply.Ok()) {
           pf::Log::Warning("hub connect error : " + reply.ErrorText());
           if (onFail) onFail();
         } else if (onSuccess) {
           onSuccess();
         }
         // Runs whether or not the connect succeeded, after the callbacks: a failed link to the
         // hub must not cost the player the session with the service.
         SendUserLogin(username, password, bundleVersion);
       });
}

// ---- Reports and queries ----

void OrvikStat::SendGameStart() {
  OnlineLinks::Get().beforeGameStart();  // the interstitial preload, even with the gate closed
  if (!GateOpen(true)) return;
  // Each play has its own shared record, so a late reply fills in the play it was sent for, even
  // when the next one has begun.
  auto play = std::make_shared<GamePlay>();
  // Set before the request goes out, so that a SendGameEnd arriving ahead of the reply finds this
  // play and waits for its id.
  lastGamePlay = play;
  Post("/casual_games/add_game_play", {}, true, 0, [this, play](const Reply& reply) {
    // Without an id this play's records go under 0, never under another play.
    play->answered = true;
    auto started = reply.Ok() ? Read<GameStartResponding>(reply.body) : std::nullopt;
    if (started) {
      play->id = started->game_id;
    } else {
      pf::Log::Warning("game play report failed: " + (reply.Ok() ? std::string("no game id") : reply.ErrorText()));
    }
    // A late reply of an earlier play must not overwrite the id of the current one.
    if (lastGamePlay == play) game_id = play->id;
    // Taken out of the play before sending, so each waiting record is posted once.
    auto waiting = std::move(play->waitingRecords);
    play->waitingRecords.clear();
    for (auto& form : waiting) PostGameRecord(std::move(form), play->id);
  });
}

void OrvikStat::SendGameEnd(int special_event_1, int special_event_2, int special_event_3, int special_event_4,
                            int special_event_5) {
  if (!GateOpen(true)) return;
  StatForm form = {{"special_event_1", std::to_string(special_event_1)},
                   {"special_event_2", std::to_string(special_event_2)},
                   {"special_event_3", std::to_string(special_event_3)},
                   {"special_event_4", std::to_string(special_event_4)},
                   {"special_event_5", std::to_string(special_event_5)}};
  // Example: the game ends before the start report is answered, so the form waits here; the reply
  // brings id 57 and the form goes out with game_id 57. Once answered, records go straight out.
  if (lastGamePlay && !lastGamePlay->answered) {
    lastGamePlay->waitingRecords.push_back(std::move(form));
    return;
  }
  // Id 0 marks a record for which no start was reported by this client.
  PostGameRecord(std::move(form), lastGamePlay ? lastGamePlay->id : 0);
}

void OrvikStat::PostGameRecord(StatForm form, int id) {
  // Asked again because a record may have waited, and the session may have been cleared in the
  // meantime.
  if (!GateOpen(true)) return;
  form.insert(form.begin(), {"game_id", std::to_string(id)});
  Post("/casual_games/add_game_record", form, true, 0, {});
}

void OrvikStat::GetLeaderboard(LeaderboardType leaderboardType, LeaderboardClass leaderboardClass,
                               std::function<void(const LeaderBoardData*)> onLeaderboardReceive) {
  // A null board stands for a closed gate, a failed request and an unreadable reply alike, so the
  // caller has one case to handle.
  if (!GateOpen(true)) {
    if (onLeaderboardReceive) onLeaderboardReceive(nullptr);
    return;
  }
  Post("/casual_games/get_leaderboard",
       {{"leaderboard_type", std::to_string(static_cast<int>(leaderboardType))},
        {"leaderboard_class", std::to_string(static_cast<int>(leaderboardClass))}},
       true, 0, [onLeaderboardReceive](const Reply& reply) {
         if (!onLeaderboardReceive) return;
         // A failed request is no board, even when its body is JSON.
         if (!reply.Ok()) {
           pf::Log::Warning("leaderboard request failed: " + reply.ErrorText());
           return onLeaderboardReceive(nullptr);
         }
         auto board = Read<LeaderBoardData>(reply.body);
         if (!board) {
           pf::Log::Error("Error when requesting leaderboardData : the reply is not a leaderboard");
           return onLeaderboardReceive(nullptr);
         }
         // Points to a local value: the board is valid only during the callback and must be copied
         // to be kept.
         onLeaderboardReceive(&*board);
       });
}

// No done callback is given, so a lost or refused report is neither logged here nor sent again.
void OrvikStat::SendOpenInterstitialAd(const std::string& adunitid, int price) {
  if (!GateOpen(true)) return;
  Post("/rewarded_video/back_interstitial_log",
       {{"version", std::to_string(version)},
        {"position", "0"},
        {"impression", "1"},
        {"adunitid", adunitid},
        {"price", std::to_string(price)}},
       true, 0, {});
}

void OrvikStat::SendOpenRewardedAd(int price) {
  if (!GateOpen(true)) return;
  Post("/rewarded_video/back_rewarded_video_log", {{"vid_type", "44"}, {"price", std::to_string(price)}}, true, 0, {});
}

std::string OrvikStat::PriceText(double usdPrice) {
  // Rounded to whole cents before the split, so that 1.999 becomes 2.00; rounding the fraction
  // alone could give 100 cents.
  long long cents = std::llround(std::fabs(usdPrice) * 100.0);
  std::string whole = std::to_string(cents / 100);
  std::string grouped;
  for (size_t i = 0; i < whole.size(); ++i) {
    // A comma goes in wherever the digits still to come are a multiple of three: 1234.5 is 123450
    // cents, "1234" becomes "1,234" and the result is "1,234.50".
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
    grouped += whole[i];
  }
  char fraction[4];
  std::snprintf(fraction, sizeof fraction, "%02lld", cents % 100);
  // The sign is judged after rounding, so -0.004 gives "0.00" and not "-0.00".
  return (usdPrice < 0 && cents > 0 ? "-" : "") + grouped + "." + fraction;
}

void OrvikStat::SendIapPurchase(const Product& product, double usdPrice, bool isSuccessful,
                                const std::optional<GameProgress>& gameProgress) {
  // Purchases are reported only from a release build outside the editor, even in debug mode, so
  // trial purchases stay out of the log.
  if (!Values::IsReleaseVersion || settings().inEditor) return;
  if (!GateOpen(true)) return;
  // Progress given by the caller is sent as it is, and product is then not looked at. Otherwise a
  // snapshot is taken now, with when_lose false.
  GameProgress progress = gameProgress ? *gameProgress : GameProgress(product, false);
  Post("/log/record_iap_log",
       {{"price", PriceText(usdPrice)}, {"is_success", Bool(isSuccessful)}, {"iap_data", progress.ToJson()}}, true, 0,
       [](const Reply& reply) { pf::Log::Info("purchase log reply: " + reply.body); });
}

void OrvikStat::SendDiamondPurchase(int diamondUsage, const std::string& productName, bool isSuccessful) {
  // Logged before the checks, so the line appears even when nothing is sent.
  pf::Log::Warning("Try send diamond purchase of " + productName + " with price " + std::to_string(diamondUsage));
  if (!Values::IsReleaseVersion || settings().inEditor) return;
  if (!GateOpen(true)) return;
  Post("/log/record_iap_diamond_log",
       {{"diamond_usage", std::to_string(diamondUsage)},
        {"product_name", productName},
        {"is_success", Bool(isSuccessful)}},
       true, 0, [](const Reply& reply) { pf::Log::Info("diamond log reply: " + reply.body); });
}

void OrvikStat::SendUserSetBasicInformation(const std::string& nickname, int gender, int age,
                                            std::function<void(bool taken)> done) {
  if (!GateOpen(true)) {
    if (done) {
      pf::Log::Warning("basic information not sent: no signed-in statistics account");
      done(false);
    }
    return;
  }
  // The time limit is set only when someone waits for the answer; without done it is passed as 0.
  Post("/user/set_basic_information",
       {{"nickname", nickname}, {"gender", std::to_string(gender)}, {"age", std::to_string(age)}}, true,
       done ? kBasicInformationTimeout : 0, [done](const Reply& reply) {
         if (reply.Ok()) {
           pf::Log::Info("basic information reply: " + reply.body);
         } else {
           pf::Log::Warning("basic information not taken: " + reply.ErrorText());
         }
         if (done) done(reply.Ok());
       });
}

void OrvikStat::SendBatchUserGetBasicInformation(
    const std::vector<std::string>& uids,
    std::function<void(const BatchedUserBasicInfo*)> onBatchedUserBasicInfoReceived,
    std::function<void(const std::string& error)> onRequestFailed) {
  // A closed gate answers with an empty record, which keeps it apart from null, the sign of an
  // unreadable reply. A failed request goes to onRequestFailed alone.
  if (!GateOpen(true)) {
    BatchedUserBasicInfo empty;
    if (onBatchedUserBasicInfoReceived) onBatchedUserBasicInfoReceived(&empty);
    return;
  }
  std::string list;
  // Joined with commas, so three ids become "1,2,3"; Post then encodes the whole list as one form
  // value.
  for (size_t i = 0; i < uids.size(); ++i) list += (i ? "," : "") + uids[i];
  SendWebRequest(
      "/user/get_nicknames_by_uids", {{"uid_list", list}}, true, kNicknamesTimeout,
      [onBatchedUserBasicInfoReceived](const std::string& body) {
        if (!onBatchedUserBasicInfoReceived) return;
        auto info = Read<BatchedUserBasicInfo>(body);
        if (!info) {
          pf::CrashKeys::SetCustomKey("return text when batched info is null", body);
          return onBatchedUserBasicInfoReceived(nullptr);
        }
        // Like the leaderboard, the record lives only until the callback returns.
        onBatchedUserBasicInfoReceived(&*info);
      },
      onRequestFailed);
}

// Returns whether a report was sent, not whether the service took it. Each report proves itself
// with the window of the serial code held now, and its reply brings the window for the next one.
bool OrvikStat::SendCompleteRewardSessions(int count) {
  if (!NexarbSetting || NexarbSetting->serial_code.empty()) {
    pf::Log::Error("Try to send complete reward sessions when nexarb setting is absent, abort");
    return false;
  }
  if (!GateOpen(true)) return false;
  const NexarbHubSetting& held = *NexarbSetting;
  // Everything held but the serial code goes into the crash key.
  pf::CrashKeys::SetCustomKey("NexarbSetting", "enable " + Bool(held.enable) + ", period " +
                                                   std::to_string(held.period) + ", gems " + std::to_string(held.gems) +
                                                   ", start " + std::to_string(held.start) + ", end " +
                                                   std::to_string(held.end));
  std::string proof = EncryptionUtils::GetSerialCode(held.serial_code, held.start, held.end);
  if (proof.empty()) {
    pf::Log::Error("play-time report skipped: the held window does not fit the serial code");
    return false;
  }
  // A session counts as ten seconds: a count of 3 reports 30.
  Post("/casual_games/add_time_played", {{"serial_code", proof}, {"second", std::to_string(count * 10)}}, true, 0,
       [this](const Reply& reply) {
         // The tests below run left to right, so end is known not to be negative when it is cast
         // to an unsigned size. With a serial code of 8 characters, start 2 and end 5 are taken,
         // while end 9 keeps the held window.
         auto next = reply.Ok() ? Read<AddPlayTimeReturnSetting>(reply.body) : std::nullopt;
         // Only a sound window replaces the held one: a failed reply must not end the hub rewards.
         bool sound = next && !next->serial_code.empty() && next->start >= 0 && next->start <= next->end &&
                      static_cast<size_t>(next->end) <= next->serial_code.size();
         if (!sound) {
           pf::Log::Error("addPlayTimeReturnSetting has unexpected format : " +
                          (reply.Ok() ? std::string("no sound play-time window") : reply.ErrorText()));
           return;
         }
         // The setting may have been dropped while the request was under way.
         if (!NexarbSetting) return;
         // Only the code and its window move on; enable, period and gems stay as the log-in gave
         // them.
         NexarbSetting->serial_code = next->serial_code;
         NexarbSetting->start = next->start;
         NexarbSetting->end = next->end;
       });
  return true;
}

void OrvikStat::CheckSendCumulativeRevenueLog(float usdRevenue) {
  // Runs in release builds and in the editor; elsewhere the amount is not even added to the saved
  // sum.
  if (!Values::IsReleaseVersion && !settings().inEditor) return;
  const auto& kept = StatSaves::CumulativeRevenue();
  // Small amounts add up over calls: 0.004 and then 0.003 are kept as about 0.007, and another
  // 0.005 makes about 0.012, which is sent as one report.
  float sum = kept.Get() + usdRevenue;
  std::string id = StatSaves::AppInstanceId().Get();
  if (id.empty() || sum < 0.01f) {
    pf::Log::Error(id.empty() ? "No app instance id, abort sending revenue log"
                              : "Revenue below one cent, kept for a later report");
    kept.Set(sum);
    return;
  }
  // The money is zeroed only when its report really goes out.
  if (!GateOpen(true)) {
    pf::Log::Warning("revenue report held back: no signed-in statistics account");
    kept.Set(sum);
    return;
  }
  // Zeroed before the send, so revenue that comes in while the report is under way starts a new
  // sum and is not counted twice.
  kept.Set(0.f);
  PostRevenue(sum, id);
}

void OrvikStat::PostRevenue(float sum, const std::string& appInstanceId) {
  const Settings& s = settings();
  // Json::array keeps "events" a list although it holds a single event. The value is sent as text
  // made by FloatText, so it does not show the extra digits a float gains when widened to double.
  Json body = {{"app_instance_id", appInstanceId},
               {"events", Json::array({{{"name", "Total_Ads_Revenue_001"},
                                        {"params", {{"currency", "USD"}, {"value", FloatText(sum)}}}}})}};
  pf::cloud::Request request;
  request.path = "/mp/collect";
  // The query is put together by hand, so both values must be escaped, or a '&' inside one would
  // end it early.
  request.query = "api_secret=" + pf::cloud::UrlEncode(s.measurementSecret) +
                  "&firebase_app_id=" + pf::cloud::UrlEncode(s.firebaseAppId);
  request.headers.emplace_back("content-type", "application/json");
  request.body = body.dump();
  // Goes around Post on purpose of its differences: another host, a JSON body, no path prefix and
  // no session cookie.
  pf::cloud::Cloud& cloud = cloudOverride ? *cloudOverride : CloudForHost(s.collectHost);
  cloud.Send(std::move(request), [](const Reply& reply) {
    // Only a missing answer is logged as an error; an answer with a failing status is logged with
    // its body like any other. The callback uses nothing of this object, so it may run after the
    // object is gone.
    if (!reply.Answered()) {
      pf::Log::Error("revenue report error : " + reply.error);
    } else {
      pf::Log::Info("revenue report reply: " + reply.body);
    }
  });
}
