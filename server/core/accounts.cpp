/*
 * Answers a game's account, leaderboard, log and play-time requests and keeps their data in a
 * key-value store. Authenticate turns the uid cookie into a Caller, and Handle passes it to the
 * method for the path; registering, signing in and connecting the hub need no caller. Changes run
 * inside Storage::Transact, whose callback returns false to give up, while hashing and random
 * values are prepared before it. Beside the store there are a cache of checked tokens, guarded by
 * cache_mutex_ and kept current by OutsideCommit, and two throttles that sign-ins pass first.
 */
#include "server/core/accounts.h"

#include <algorithm>
#include <array>

#include "server/core/crypto.h"

namespace srv {

namespace {

// Holds two kinds of entry: accounts under "u/" and, under "name/", the uid that belongs to a user
// name.
constexpr char kAcct[] = "acct";
constexpr char kBoard[] = "lb";
constexpr char kLog[] = "log";
constexpr size_t kMaxText = 512;
// Further ids in a request are ignored; the request is not refused.
constexpr size_t kMaxNicknameIds = 200;
constexpr size_t kTokensKept = 4;  // log-ins in flight at once may each use their own cookie
constexpr long long kMaxSecondsPerReport = 3600;
constexpr long long kMaxCount = 2'147'483'647;

// Ten digits hold the largest 32-bit uid, so keys have one length and sort by uid: 100001 gives
// "u/0000100001".
std::string AccountKey(uint32_t uid) { return "u/" + Padded(uid, 10); }

// A missing entry, text that does not parse and JSON that is no object all come out as no account,
// so callers have one case to handle.
std::optional<Json> AccountFromText(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto j = ParseJson(*text);
  if (!j.is_object()) return std::nullopt;
  return j;
}

std::optional<Json> LoadAccount(StorageTxn& txn, uint32_t uid) { return AccountFromText(txn.Get(kAcct, AccountKey(uid))); }

}  // namespace

// A leading zero is refused, and with it uid 0, so a uid has exactly one text form. Padded ids
// from storage keys must lose their zeros before they come here. On false, uid keeps its old
// value.
bool ParseUid(std::string_view text, uint32_t& uid) {
  if (text.empty() || text.size() > 10 || text[0] == '0') return false;
  // At most ten digits reach the loop, so the value stays below 10,000,000,000 and cannot overflow
  // 64 bits before the range check; 4294967296 is the first value that check refuses.
  unsigned long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v > 0xffffffffULL) return false;
  uid = static_cast<uint32_t>(v);
  return true;
}

// Relies on the times being oldest first, as it stops at the first one still inside the window. A
// failure exactly window_ms_ old is dropped: with a window of 900000 and now at 1000000, times up
// to 100000 go.
void SignInThrottle::Expire(std::deque<long long>& times, long long now_ms) const {
  while (!times.empty() && times.front() <= now_ms - window_ms_) times.pop_front();
}

namespace {
constexpr char kThrottle[] = "throttle";
}  // namespace

std::deque<long long> SignInThrottle::Stored(StorageTxn& txn, const std::string& key) const {
  // The failure times in milliseconds, oldest first, separated by spaces.
  std::deque<long long> times;
  // The name in front of the key keeps throttles with different names apart in the one storage
  // space.
  if (auto text = txn.Get(kThrottle, name_ + key)) {
    for (size_t at = 0; at < text->size();) {
      size_t end = text->find(' ', at);
      if (end == std::string::npos) end = text->size();
      long long t = 0;
      if (ParseInt(text->substr(at, end - at), t)) times.push_back(t);
      // Steps over the space: in "100 250" the first number ends at 3 and the next starts at 4. A
      // piece that is no number is skipped without losing the others.
      at = end + 1;
    }
  }
  return times;
}

// With shared storage the expired times are dropped from the local copy and nothing is written
// back; the stored text is trimmed at the next failure. In memory the table itself is trimmed.
bool SignInThrottle::Blocked(const std::string& key, long long now_ms) {
  if (shared_) {
    std::deque<long long> times;
    shared_->Read([&](StorageTxn& txn) {
      times = Stored(txn, key);
      return true;
    });
    Expire(times, now_ms);
    // With a limit of 5, the fifth failure inside the window blocks the key until the oldest of
    // the five leaves the window.
    return static_cast<int>(times.size()) >= limit_;
  }
  std::lock_guard lock(mutex_);
  auto it = failures_.find(key);
  if (it == failures_.end()) return false;
  Expire(it->second, now_ms);
  if (it->second.empty()) {
    failures_.erase(it);
    return false;
  }
  return static_cast<int>(it->second.size()) >= limit_;
}

void SignInThrottle::Failed(const std::string& key, long long now_ms) {
  if (shared_) {
    // Reading, trimming and writing happen in one transaction, so failures counted by two
    // processes at once do not overwrite each other.
    shared_->Transact([&](StorageTxn& txn) {
      std::deque<long long> times = Stored(txn, key);
      Expire(times, now_ms);
      // Added at the end, which keeps the order Expire depends on. The trim that follows keeps the
      // newest limit_ times, as Blocked needs no more than that to decide.
      times.push_back(now_ms);
      while (static_cast<int>(times.size()) > limit_) times.pop_front();
      std::string text;
      for (long long t : times) text += (text.empty() ? "" : " ") + std::to_string(t);
      txn.Put(kThrottle, name_ + key, text);
      return true;
    });
    return;
  }
  std::lock_guard lock(mutex_);
  // Keys whose failures all left the window go, so that many names cannot grow the table for ever.
  if (failures_.size() > 100'000)
    for (auto it = failures_.begin(); it != failures_.end();) {
      Expire(it->second, now_ms);
      it = it->second.empty() ? failures_.erase(it) : std::next(it);
    }
  auto& times = failures_[key];
  Expire(times, now_ms);
  times.push_back(now_ms);
  while (static_cast<int>(times.size()) > limit_) times.pop_front();
}

void SignInThrottle::Succeeded(const std::string& key) {
  if (shared_) {
    bool failed_before = false;
    // Looks with a read first, so a sign-in without earlier failures costs no write transaction.
    shared_->Read([&](StorageTxn& txn) {
      failed_before = txn.Get(kThrottle, name_ + key).has_value();
      return true;
    });
    if (failed_before)
      shared_->Transact([&](StorageTxn& txn) {
        txn.Erase(kThrottle, name_ + key);
        return true;
      });
    return;
  }
  std::lock_guard lock(mutex_);
  failures_.erase(key);
}

bool AccountExists(StorageTxn& txn, std::string_view text) {
  uint32_t uid = 0;
  return ParseUid(text, uid) && txn.Get(kAcct, AccountKey(uid)).has_value();
}

namespace {

// Replaces the whole record. An existing account must therefore have been loaded in the same
// transaction, or a change made in between would be lost.
void SaveAccount(StorageTxn& txn, uint32_t uid, const Json& account) { txn.Put(kAcct, AccountKey(uid), DumpJson(account)); }

// Reads the named integer fields; false names the first bad one.
bool ReadInts(const Fields& form, std::initializer_list<const char*> names, std::vector<long long>& out,
              std::string& bad) {
  // The values come out in the order of the names, and callers pick them by position, so a change
  // to a list of names must be matched where its values are read. After a failure the vector holds
  // the fields before the bad one.
  out.clear();
  for (auto name : names) {
    long long v = 0;
    if (!ParseInt(FieldValue(form, name), v)) {
      bad = name;
      return false;
    }
    out.push_back(v);
  }
  return true;
}

bool IsBool(const std::string& text) { return text == "true" || text == "false"; }

Reply Missing(std::string_view field) {
  return ErrorReply(400, "field \"" + std::string(field) + "\" is missing or malformed");
}

Reply Success(Json body = Json::object()) {
  // Set last, so it overrides a status already in the body.
  body["status"] = "success";
  return JsonReply(200, body);
}

// The separator after each part keeps one board from being a prefix of another: a scan for package
// "a.b" does not run into "a.b.jp". The padded uid follows the last separator.
std::string BoardPrefix(std::string_view package, LeaderboardClass cls, std::string_view window) {
  std::string k(package);
  k += '\x01';
  k += std::to_string(static_cast<int>(cls));
  k += '\x01';
  k += window;
  k += '\x01';
  return k;
}

// The letter keeps a day window apart from a week window of the same number.
std::string DayWindow(long long day) { return "d" + Padded(day, 8); }
// Weeks start on Monday; day 0 (1970-01-01) was a Thursday.
std::string WeekWindow(long long day) { return "w" + Padded((day + 3) / 7, 8); }

}  // namespace

// Sign-ins are limited to 5 failures for an account name and 30 for an address within 15 minutes.
// When other processes use the same storage the failure times are kept there, so that all of them
// count together; otherwise they stay in memory.
AccountService::AccountService(Storage& storage, const ServerConfig& config, ClockFn clock, LogFn log)
    : storage_(storage),
      config_(config),
      clock_(std::move(clock)),
      log_(std::move(log)),
      by_account_(5, 15 * 60'000LL, storage.SharedWithOtherProcesses() ? &storage : nullptr, "a"),
      by_address_(30, 15 * 60'000LL, storage.SharedWithOtherProcesses() ? &storage : nullptr, "p") {}

// The reason goes to the client as well as to the log, so it must not contain anything the client
// should not read.
Reply AccountService::Refuse(const std::string& who, const std::string& why) {
  if (log_) log_("accounts: refused a request of player " + who + ": " + why);
  return ErrorReply(403, why);
}

std::string AccountService::CountryOf(std::string_view package) {
  // The package must be longer than the suffix, so ".jp" alone counts as "other", while "a.b.jp"
  // gives "jp".
  auto ends = [&](std::string_view s) { return package.size() > s.size() && package.substr(package.size() - s.size()) == s; };
  if (ends(".jp")) return "jp";
  if (ends(".us")) return "us";
  return "other";
}

// Shifts the time by the region's offset and counts whole days. With an offset of 540 minutes,
// 54000000 ms becomes 86400000 ms, which is day 1, though it is still day 0 without the shift. A
// country without a configured offset uses 0.
long long AccountService::RegionalDay(std::string_view package, long long unix_ms) const {
  int offset = 0;
  if (auto it = config_.region_offset_minutes.find(CountryOf(package)); it != config_.region_offset_minutes.end())
    offset = it->second;
  long long local_ms = unix_ms + offset * 60'000LL;
  long long day = local_ms / 86'400'000LL;
  // Integer division rounds towards zero, so -1 ms would land in day 0; it belongs to day -1.
  // Exact multiples of a day are already right.
  if (local_ms < 0 && local_ms % 86'400'000LL != 0) --day;
  return day;
}

std::optional<Caller> AccountService::Authenticate(std::string_view cookie_header) {
  std::string value = CookieValue(cookie_header, "uid");
  auto colon = value.find(':');
  if (colon == std::string::npos) return std::nullopt;
  uint32_t uid = 0;
  if (!ParseUid(std::string_view(value).substr(0, colon), uid)) return std::nullopt;
  std::string token = value.substr(colon + 1);
  // The cache is keyed by the token's digest, so it does not hold the token itself.
  std::string digest = Sha256Hex(token);
  long long generation = 0;
  {
    std::lock_guard lock(cache_mutex_);
    auto it = checked_.find(uid);
    // A hit needs neither a storage read nor VerifySecret, so it is only correct as long as the
    // cache follows changes to the stored tokens.
    if (it != checked_.end() && it->second.second.count(digest)) return Caller{uid, it->second.first};
    // Taken under the lock and before the account is read. If another process commits in between,
    // OutsideCommit raises the number and Remember drops what was read, which may be out of date.
    generation = generation_;
  }
  std::optional<std::string> text;
  storage_.Read([&](StorageTxn& txn) {
    text = txn.Get(kAcct, AccountKey(uid));
    return true;
  });
  auto account = AccountFromText(text);
  // An absent field reads as null and fails its type check, so an incomplete account is simply not
  // signed in.
  if (!account || !(*account)["tokens"].is_array() || !(*account)["package"].is_string()) return std::nullopt;
  // The cookie does not say which of the kept hashes belongs to its token, so they are tried in
  // turn.
  for (auto& stored : (*account)["tokens"]) {
    if (stored.is_string() && VerifySecret(token, stored.get<std::string>())) {
      Remember(uid, token, stored.get<std::string>(), *account, generation);
      return Caller{uid, (*account)["package"].get<std::string>()};
    }
  }
  return std::nullopt;
}

void AccountService::Remember(uint32_t uid, const std::string& token, const std::string& stored, const Json& account,
                              long long generation) {
  std::lock_guard lock(cache_mutex_);
  // A generation below 0 skips this check, for callers that did not get the account through
  // Authenticate's read.
  if (generation >= 0 && generation != generation_) return;
  auto& [package, tokens] = checked_[uid];
  package = account.value("package", "");
  // An empty token adds nothing, but the package is still refreshed and the dropped tokens are
  // still removed.
  if (!token.empty()) tokens[Sha256Hex(token)] = stored;
  // Only tokens whose hash the account still keeps stay valid.
  const Json& kept = account["tokens"];
  for (auto it = tokens.begin(); it != tokens.end();) {
    // Compares stored hashes and not digests: a token whose hash IssueToken pushed out of the
    // account loses its place in the cache here.
    bool still = std::any_of(kept.begin(), kept.end(), [&](const Json& h) { return h == it->second; });
    it = still ? std::next(it) : tokens.erase(it);
  }
}

void AccountService::OutsideCommit(const OutsideChange& change) {
  std::lock_guard lock(cache_mutex_);
  // Raised even when no account was touched, and before any entry goes, so that an Authenticate
  // between its read and Remember cannot put an old account back.
  ++generation_;
  // A changed range in the account space may cover any number of uids, so the whole cache is
  // emptied instead of working out which ones.
  bool ranges = std::any_of(change.ranges.begin(), change.ranges.end(), [](auto& r) { return r.space == kAcct; });
  if (change.everything || ranges) {
    checked_.clear();
    return;
  }
  for (auto& [space, key] : change.keys) {
    // AccountKey's form: "u/" and the id padded with zeros to 10 digits.
    if (space != kAcct || key.size() != 12 || key.compare(0, 2, "u/") != 0) continue;
    std::string_view digits(key);
    digits.remove_prefix(2);
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    uint32_t uid = 0;
    // Erasing the entry is enough: the next request of that uid finds nothing cached and reads the
    // account again.
    if (ParseUid(digits, uid)) checked_.erase(uid);
  }
}

// These paths run without a caller. Both lists must agree with the branches of Handle: a path that
// is missing here is not reported by Handles, even if Handle has a branch for it.
static const std::array<std::string_view, 3> kOpenPaths = {"/user/register_v4", "/user/login_v4",
                                                           "/nexarb_center/connect_game"};
static const std::array<std::string_view, 10> kSignedPaths = {
    "/casual_games/add_game_play",         "/casual_games/add_game_record",
    "/casual_games/get_leaderboard",       "/rewarded_video/back_interstitial_log",
    "/rewarded_video/back_rewarded_video_log", "/log/record_iap_log",
    "/log/record_iap_diamond_log",         "/user/set_basic_information",
    "/user/get_nicknames_by_uids",         "/casual_games/add_time_played"};

bool AccountService::Handles(std::string_view path) const {
  return std::find(kOpenPaths.begin(), kOpenPaths.end(), path) != kOpenPaths.end() || NeedsCaller(path);
}

bool AccountService::NeedsCaller(std::string_view path) const {
  return std::find(kSignedPaths.begin(), kSignedPaths.end(), path) != kSignedPaths.end();
}

Reply AccountService::Handle(std::string_view path, const Fields& form, const std::optional<Caller>& caller,
                             const std::string& peer) {
  if (path == "/user/register_v4") return Register(form);
  if (path == "/user/login_v4") return Login(form, peer);
  if (path == "/nexarb_center/connect_game") return ConnectHub(form, peer);
  // Comes before the remaining paths are compared, so without a caller an unknown path gets 401 as
  // well; 404 is for signed-in callers.
  if (!caller) return ErrorReply(401, "not signed in");
  const Caller& c = *caller;
  if (path == "/casual_games/add_game_play") return AddGamePlay(c);
  if (path == "/casual_games/add_game_record") return AddGameRecord(c, form);
  if (path == "/casual_games/get_leaderboard") return GetLeaderboard(c, form);
  if (path == "/casual_games/add_time_played") return AddTimePlayed(c, form);
  if (path == "/user/set_basic_information") return SetBasicInformation(c, form);
  if (path == "/user/get_nicknames_by_uids") return GetNicknames(form);
  if (path == "/rewarded_video/back_interstitial_log")
    return RecordLog(c, "interstitial", form, {"version", "position", "impression", "price"});
  if (path == "/rewarded_video/back_rewarded_video_log") return RecordLog(c, "rewarded", form, {"vid_type", "price"});
  if (path == "/log/record_iap_log") {
    // Parsed just to check that it is an object. RecordLog stores the field as the text that was
    // sent.
    auto data = ParseJson(FieldValue(form, "iap_data"));
    if (!data.is_object()) return Missing("iap_data");
    if (FieldValue(form, "price").empty()) return Missing("price");
    if (!IsBool(FieldValue(form, "is_success"))) return Missing("is_success");
    // No integer fields are named, as the checks above cover this kind; price has to be present
    // but is not parsed as a number.
    return RecordLog(c, "iap", form, {});
  }
  if (path == "/log/record_iap_diamond_log") {
    if (!IsBool(FieldValue(form, "is_success"))) return Missing("is_success");
    if (FieldValue(form, "product_name").empty()) return Missing("product_name");
    return RecordLog(c, "diamond", form, {"diamond_usage"});
  }
  return ErrorReply(404, "no such path");
}

// The plain token goes out in the cookie and the hash goes into the account. Made ahead of the
// transactions, so the hashing does not hold up the writer.
AccountService::NewToken AccountService::MakeToken() {
  NewToken t;
  t.token = RandomHex(16);
  t.stored = HashSecret(t.token);
  return t;
}

std::string AccountService::IssueToken(Json& account, uint32_t uid, const NewToken& token, bool remember) {
  Json& tokens = account["tokens"];
  // Covers an account with no token list yet or with something else in that field.
  if (!tokens.is_array()) tokens = Json::array();
  // Appended at the end while the trim removes from the front, so a fifth sign-in ends the oldest
  // of the four kept before it.
  tokens.push_back(token.stored);
  while (tokens.size() > kTokensKept) tokens.erase(tokens.begin());
  if (remember) Remember(uid, token.token, token.stored, account);
  // Authenticate splits the value at its first colon, so the uid has to come first.
  return "uid=" + std::to_string(uid) + ":" + token.token;
}

Json AccountService::MakeTimeWindow() {
  std::string serial = RandomHex(32);  // 64 characters
  auto r = RandomHex(2);
  // The start lies in 0 to 31 and the length in 16 to 32, so the end is at most 63 and stays
  // inside the 64 characters. For r = "2a05", 42 % 32 gives start 10 and 5 % 17 gives 5, so the
  // end is 31.
  int start = std::stoi(r.substr(0, 2), nullptr, 16) % 32;
  int end = start + 16 + std::stoi(r.substr(2, 2), nullptr, 16) % 17;
  return Json{{"serial_code", serial}, {"start", start}, {"end", end}};
}

// Stores the window in the account, replacing the one before, and returns what the client is told.
// The account must be saved afterwards, or the client's next proof is checked against the old
// window. The feature counts as enabled only with the setting on and the hub connected.
Json AccountService::GiveTimeWindow(Json& account, const Json& window) {
  account["time_played"] = window;
  bool enable = config_.time_played_enable && account.value("hub", false);
  return Json{{"enable", enable},
              {"period", config_.time_played_period},
              {"gems", config_.time_played_gems},
              {"serial_code", window["serial_code"]},
              {"start", window["start"]},
              {"end", window["end"]}};
}

Reply AccountService::Register(const Fields& form) {
  std::string package = FieldValue(form, "package_name");
  long long version = 0;
  if (package.empty() || package.size() > kMaxText) return Missing("package_name");
  if (!ParseInt(FieldValue(form, "version"), version)) return Missing("version");
  Json body;
  std::string cookie;
  // The plain password appears in this reply alone; the account keeps its hash, so it cannot be
  // looked up later.
  const std::string password = RandomHex(16), suffix = RandomHex(4), stored_password = HashSecret(password);
  const NewToken token = MakeToken();
  storage_.Transact([&](StorageTxn& txn) {
    auto uid = static_cast<uint32_t>(txn.NextCounter("uid", 100001));
    std::string username = "u" + std::to_string(uid) + suffix;
    std::string nickname = "Player" + std::to_string(uid);
    Json account = {{"package", package}, {"username", username}, {"password", stored_password},
                    {"nickname", nickname}, {"gender", 0}, {"age", 0}, {"version", version},
                    {"created", clock_()}, {"hub", false}, {"tokens", Json::array()}};
    // Issued before the save, because it adds the token's hash to the account that is about to be
    // written.
    cookie = IssueToken(account, uid, token);
    SaveAccount(txn, uid, account);
    // CheckSignIn finds the account through this entry, so it is written together with the
    // account: neither is of use without the other.
    txn.Put(kAcct, "name/" + username, std::to_string(uid));
    body = {{"uid", uid}, {"username", username}, {"password", password}, {"nickname", nickname},
            {"cookie", cookie}, {"status", "success"}};
    return true;
  });
  Reply r = JsonReply(200, body);
  r.headers.emplace_back("set-cookie", cookie + "; Path=/; HttpOnly");
  return r;
}

// Checks the throttles, looks the name up, verifies the password and then records the outcome. An
// unknown name and a wrong password get the same reply, and both count as failures. On success it
// returns the uid and the account and, if asked, the exact text that was read, which Login
// compares later.
std::optional<std::pair<uint32_t, Json>> AccountService::CheckSignIn(const std::string& username,
                                                                    const std::string& password,
                                                                    const std::string& peer, Reply& refusal,
                                                                    std::string* stored_text) {
  const long long now = clock_();
  const std::string account_key = "name/" + username, address_key = "peer/" + peer;
  // A request held back here returns without being counted as another failure, so the block ends
  // when the earlier failures expire. An unknown peer is limited by account name only.
  if (by_account_.Blocked(account_key, now) || (!peer.empty() && by_address_.Blocked(address_key, now))) {
    if (log_) log_("accounts: sign-in held back after too many failures" + (peer.empty() ? "" : " from " + peer));
    refusal = ErrorReply(429, "too many failed sign-ins, try again later");
    return std::nullopt;
  }
  std::optional<std::string> text;
  uint32_t uid = 0;
  storage_.Read([&](StorageTxn& txn) {
    auto id = txn.Get(kAcct, "name/" + username);
    if (id && ParseUid(*id, uid)) text = txn.Get(kAcct, AccountKey(uid));
    return true;
  });
  auto account = AccountFromText(text);
  if (!account || !VerifySecret(password, account->value("password", ""))) {
    by_account_.Failed(account_key, now);
    if (!peer.empty()) by_address_.Failed(address_key, now);
    refusal = ErrorReply(401, "wrong account name or password");
    return std::nullopt;
  }
  // Clears the account's failures only; those of the address stay until they leave the window.
  by_account_.Succeeded(account_key);
  // The text is present here, since an account can only have been parsed from it.
  if (stored_text) *stored_text = std::move(*text);
  return std::make_pair(uid, std::move(*account));
}

Reply AccountService::Login(const Fields& form, const std::string& peer) {
  std::string package = FieldValue(form, "package_name");
  std::string username = FieldValue(form, "username");
  std::string password = FieldValue(form, "password");
  long long version = 0;
  if (package.empty()) return Missing("package_name");
  if (username.empty() || username.size() > kMaxText) return Missing("username");
  if (!ParseInt(FieldValue(form, "version"), version)) return Missing("version");
  Reply refusal;
  std::string read_text;
  auto found = CheckSignIn(username, password, peer, refusal, &read_text);
  if (!found) return refusal;
  if ((*found).second["package"] != package) return ErrorReply(401, "wrong account name or password");
  const uint32_t uid = found->first;
  // The stored hash, kept so the second attempt can tell whether the password was changed after it
  // was checked.
  const Json checked_password = found->second["password"];
  std::string cookie;
  Json setting;
  const NewToken token = MakeToken();
  const Json window = MakeTimeWindow();
  // Worked out on the account as it was read, outside the write; the write only checks that
  // nobody changed it meanwhile, so that the writer is held for as little as it can be.
  Json changed = std::move(found->second);
  changed["version"] = version;
  // Not remembered yet: the write below may find the account changed, and then the cache would
  // hold a token that the account does not.
  const std::string issued = IssueToken(changed, uid, token, false);
  const Json offered = GiveTimeWindow(changed, window);
  const std::string changed_text = DumpJson(changed);
  bool written = storage_.Transact([&](StorageTxn& txn) {
    // Compares the whole stored text, so any change to the account since it was read, not just a
    // new token, sends the log-in to the second attempt.
    if (txn.Get(kAcct, AccountKey(uid)) != read_text) return false;
    txn.Put(kAcct, AccountKey(uid), changed_text);
    return true;
  });
  if (written) {
    Remember(uid, token.token, token.stored, changed);
    cookie = issued;
    setting = offered;
  } else {
    // Changed meanwhile (another log-in, most likely): worked out again inside the write.
    storage_.Transact([&](StorageTxn& txn) {
      auto account = LoadAccount(txn, uid);
      if (!account || (*account)["password"] != checked_password) return false;
      (*account)["version"] = version;
      // Works on the freshly loaded account, so a token that another log-in added meanwhile is
      // kept beside this one.
      cookie = IssueToken(*account, uid, token);
      setting = GiveTimeWindow(*account, window);
      SaveAccount(txn, uid, *account);
      return true;
    });
  }
  // The cookie is still empty when both attempts gave up, because the account has gone or its
  // password is no longer the one checked.
  if (cookie.empty()) return ErrorReply(401, "wrong account name or password");
  Reply r = Success({{"game_setting", {{"time_played", setting}}}});
  r.headers.emplace_back("set-cookie", cookie + "; Path=/; HttpOnly");
  return r;
}

Reply AccountService::ConnectHub(const Fields& form, const std::string& peer) {
  std::string token = FieldValue(form, "token");
  std::string package = FieldValue(form, "package_name");
  std::string username = FieldValue(form, "username");
  std::string password = FieldValue(form, "password");
  long long version = 0;
  if (token.empty() || token.size() > kMaxText) return Missing("token");
  if (package.empty()) return Missing("package_name");
  if (username.size() > kMaxText) return Missing("username");
  if (!ParseInt(FieldValue(form, "version"), version)) return Missing("version");
  Reply refusal;
  auto found = CheckSignIn(username, password, peer, refusal);
  if (!found) return refusal;
  // The hub knows the game by its identifier without the country suffix.
  std::string own = found->second.value("package", "");
  // Accepts the identifier itself or one that continues with a dot: an account of "a.b.jp" matches
  // "a.b", while one of "a.bc" does not.
  if (own != package && own.rfind(package + ".", 0) != 0) return ErrorReply(401, "wrong account name or password");
  const uint32_t uid = found->first;
  const std::string stored_token = HashSecret(token);
  bool ok = storage_.Transact([&](StorageTxn& txn) {
    // Loaded again instead of using the account from the sign-in check, so that changes made since
    // then are not overwritten. The flag set below is what GiveTimeWindow looks at.
    auto account = LoadAccount(txn, uid);
    if (!account) return false;
    (*account)["hub"] = true;
    (*account)["hub_token"] = stored_token;
    SaveAccount(txn, uid, *account);
    return true;
  });
  if (!ok) return ErrorReply(401, "wrong account name or password");
  return Success();
}

Reply AccountService::AddGamePlay(const Caller& caller) {
  long long id = 0;
  storage_.Transact([&](StorageTxn& txn) {
    id = txn.NextCounter("game_id");
    // Notes who started the game, which AddGameRecord compares with the caller before it takes a
    // record for this id.
    txn.Put("play", Padded(id), caller.Id());
    return true;
  });
  return Success({{"game_id", id}});
}

Reply AccountService::AddGameRecord(const Caller& caller, const Fields& form) {
  std::vector<long long> v;
  std::string bad;
  if (!ReadInts(form, {"game_id", "special_event_1", "special_event_2", "special_event_3", "special_event_4",
                       "special_event_5"},
                v, bad))
    return Missing(bad);
  // The values follow the names above: v[0] is the game id and v[1] to v[5] are the five events.
  long long game_id = v[0];
  if (game_id < 0) return Missing("game_id");
  long long now = clock_();
  long long day = RegionalDay(caller.package, now);
  bool refused = false;
  storage_.Transact([&](StorageTxn& txn) {
    // 0 is a record sent before the game play was acknowledged.
    if (game_id > 0) {
      auto owner = txn.Get("play", Padded(game_id));
      if (!owner || *owner != caller.Id()) {
        // Tells this case apart for the reply after the transaction.
        refused = true;
        return false;
      }
    }
    Json record = {{"uid", caller.uid}, {"game_id", game_id}, {"events", {v[1], v[2], v[3], v[4], v[5]}}, {"time", now}};
    txn.Put(kLog, "game_record/" + Padded(txn.NextCounter("log")), DumpJson(record));
    std::optional<LeaderboardClass> cls;
    // An event 1 of 1 puts the record on a board, and event 2 picks which: 0 the level count, 1
    // the challenge record. Other combinations are logged and reach no board.
    if (v[1] == 1 && v[2] == 0) cls = LeaderboardClass::CompleteLevelNum;
    if (v[1] == 1 && v[2] == 1) cls = LeaderboardClass::ChallengeModeRecord;
    if (!cls) return true;
    // The score goes into the day's board and the week's: day 19723 gives "d00019723" and
    // "w00002818".
    for (const std::string& window : {DayWindow(day), WeekWindow(day)}) {
      std::string key = BoardPrefix(caller.package, *cls, window) + Padded(caller.uid, 10);
      long long score = 0;
      if (auto cur = txn.Get(kBoard, key)) ParseInt(*cur, score);
      // The level count grows by one per record and stops at kMaxCount. The challenge board keeps
      // the best result: with 7 stored, a 5 leaves 7 and a 9 replaces it. A player without an
      // entry starts from 0.
      score = *cls == LeaderboardClass::CompleteLevelNum ? (score < kMaxCount ? score + 1 : score) : std::max(score, v[3]);
      txn.Put(kBoard, key, std::to_string(score));
    }
    return true;
  });
  if (refused) return Refuse(caller.Id(), "the game play is not the caller's");
  return Success();
}

Reply AccountService::GetLeaderboard(const Caller& caller, const Fields& form) {
  std::vector<long long> v;
  std::string bad;
  if (!ReadInts(form, {"leaderboard_type", "leaderboard_class"}, v, bad)) return Missing(bad);
  // The range checks come before the casts, so the enums cannot take a value outside the ones
  // handled below.
  if (v[0] < 0 || v[0] > 3) return Missing("leaderboard_type");
  if (v[1] < 0 || v[1] > 1) return Missing("leaderboard_class");
  auto type = static_cast<LeaderboardType>(v[0]);
  auto cls = static_cast<LeaderboardClass>(v[1]);
  long long now = clock_();
  long long day = RegionalDay(caller.package, now);
  // Going back 7 days always lands in the week before, whatever the weekday.
  std::string window = type == LeaderboardType::Today       ? DayWindow(day)
                       : type == LeaderboardType::Yesterday ? DayWindow(day - 1)
                       : type == LeaderboardType::ThisWeek  ? WeekWindow(day)
                                                            : WeekWindow(day - 7);
  struct Entry {
    uint32_t uid;
    long long score;
  };
  std::vector<Entry> entries;
  Json leaders = Json::array();
  Json current, higher;
  storage_.Read([&](StorageTxn& txn) {
    std::string prefix = BoardPrefix(caller.package, cls, window);
    // Reads the whole board and not just the leaders, since the caller's rank depends on all
    // entries.
    txn.Scan(kBoard, prefix, PrefixEnd(prefix), false, [&](std::string_view key, std::string_view value) {
      uint32_t uid = 0;
      long long score = 0;
      std::string_view id = key.substr(prefix.size());
      while (id.size() > 1 && id.front() == '0') id.remove_prefix(1);
      if (ParseUid(id, uid) && ParseInt(value, score)) entries.push_back({uid, score});
      return true;
    });
    // Equal scores are ordered by the lower uid. As a uid occurs once on a board, the order is
    // definite and no rank is shared.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.score != b.score ? a.score > b.score : a.uid < b.uid; });
    // Loads an account only for an entry that is shown, and so gives the player's present
    // nickname; the board itself stores none.
    auto info = [&](size_t index) {
      const Entry& e = entries[index];
      auto account = LoadAccount(txn, e.uid);
      return Json{{"nickname", account ? account->value("nickname", "") : ""},
                  {"rank", static_cast<long long>(index) + 1},
                  {"score", e.score},
                  {"user_id", e.uid}};
    };
    for (size_t i = 0; i < entries.size() && i < static_cast<size_t>(config_.leaderboard_size); ++i)
      leaders.push_back(info(i));
    auto mine = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.uid == caller.uid; });
    // Stands in when there is no one to overtake: the caller is first, or the board is empty.
    Json nobody = {{"nickname", ""}, {"rank", 0}, {"score", 0}, {"user_id", 0}};
    if (mine != entries.end()) {
      size_t index = static_cast<size_t>(mine - entries.begin());
      current = info(index);
      higher = index > 0 ? info(index - 1) : nobody;
    } else {
      // A caller without an entry is reported with rank 0 and score 0, as real ranks start at 1.
      auto account = LoadAccount(txn, caller.uid);
      current = {{"nickname", account ? account->value("nickname", "") : ""}, {"rank", 0}, {"score", 0},
                 {"user_id", caller.uid}};
      // Unranked: the one to overtake is the last ranked player.
      higher = entries.empty() ? nobody : info(entries.size() - 1);
    }
    return false;
  });
  return Success({{"current_user", current},
                  {"higher_ranked_user", higher},
                  {"last_update_time", IsoTime(now)},
                  {"leaders", leaders}});
}

Reply AccountService::SetBasicInformation(const Caller& caller, const Fields& form) {
  std::string nickname = FieldValue(form, "nickname");
  if (nickname.size() > kMaxText) return Missing("nickname");
  std::vector<long long> v;
  std::string bad;
  if (!ReadInts(form, {"gender", "age"}, v, bad)) return Missing(bad);
  storage_.Transact([&](StorageTxn& txn) {
    // Loaded and saved in one transaction, so tokens or play time written by other requests are
    // kept.
    auto account = LoadAccount(txn, caller.uid);
    if (!account) return false;
    (*account)["nickname"] = nickname;
    (*account)["gender"] = v[0];
    (*account)["age"] = v[1];
    SaveAccount(txn, caller.uid, *account);
    return true;
  });
  return Success();
}

Reply AccountService::GetNicknames(const Fields& form) {
  std::string list = FieldValue(form, "uid_list");
  std::vector<uint32_t> uids;
  std::string_view rest = list;
  // The limit counts the ids accepted, not the pieces read: a malformed piece is skipped and does
  // not use up a place.
  while (!rest.empty() && uids.size() < kMaxNicknameIds) {
    auto comma = rest.find(',');
    uint32_t uid = 0;
    if (ParseUid(rest.substr(0, comma), uid)) uids.push_back(uid);
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
  }
  std::vector<std::pair<uint32_t, std::string>> texts;
  storage_.Read([&](StorageTxn& txn) {
    // Only copies the texts out, leaving the parsing until the read has ended. A uid without an
    // account is left out, so the answer can be shorter than the list and has to be matched by
    // uid.
    for (uint32_t uid : uids)
      if (auto text = txn.Get(kAcct, AccountKey(uid))) texts.emplace_back(uid, std::move(*text));
    return true;
  });
  Json result = Json::array();
  for (auto& [uid, text] : texts)
    if (auto account = AccountFromText(text))
      result.push_back({{"nickname", account->value("nickname", "")}, {"uid", uid}});
  return Success({{"result", result}});
}

Reply AccountService::AddTimePlayed(const Caller& caller, const Fields& form) {
  std::string proof = FieldValue(form, "serial_code");
  long long seconds = 0;
  if (!ParseInt(FieldValue(form, "second"), seconds) || seconds <= 0 || seconds > kMaxSecondsPerReport)
    return Missing("second");
  Json body;
  const Json window = MakeTimeWindow();
  bool accepted = storage_.Transact([&](StorageTxn& txn) {
    auto account = LoadAccount(txn, caller.uid);
    // A window comes from a log-in or an earlier report; an account that has had neither is
    // refused.
    if (!account || !account->contains("time_played")) return false;
    const Json& held = (*account)["time_played"];
    // Copied out of the account, because GiveTimeWindow below replaces the object that held refers
    // to.
    std::string serial = held.value("serial_code", "");
    int start = held.value("start", 0), end = held.value("end", 0);
    // Keeps the part taken from the serial inside its length, even if the stored numbers do not
    // fit it; an empty account field gives 0 and 0.
    if (start < 0 || end < start || static_cast<size_t>(end) > serial.size()) return false;
    // The proof is the hex SHA-256 of the serial's characters from start up to, but not including,
    // end: with 10 and 31 that is 21 characters.
    if (!SameSecret(proof, Sha256Hex(std::string_view(serial).substr(start, end - start)))) return false;
    long long entries = account->value("time_played_entries", 0LL) + 1;
    (*account)["time_played_entries"] = entries;
    (*account)["time_played_seconds"] = account->value("time_played_seconds", 0LL) + seconds;
    // An accepted report uses up its window. The client must take the new serial and bounds from
    // this reply for its next proof, as the old one no longer matches.
    Json fresh = GiveTimeWindow(*account, window);
    SaveAccount(txn, caller.uid, *account);
    body = {{"total_entry", entries}, {"serial_code", fresh["serial_code"]}, {"start", fresh["start"]},
            {"end", fresh["end"]}};
    return true;
  });
  if (!accepted) return Refuse(caller.Id(), "the play-time proof does not match");
  return Success(body);
}

Reply AccountService::RecordLog(const Caller& caller, std::string_view kind, const Fields& form,
                                std::initializer_list<const char*> int_fields) {
  std::vector<long long> v;
  std::string bad;
  // The integers are only checked here; the record keeps all fields as the text that was sent.
  if (!ReadInts(form, int_fields, v, bad)) return Missing(bad);
  Json fields = Json::object();
  // An oversized field is left out without an error, and the rest of the record is still written.
  for (auto& [k, value] : form)
    if (k.size() <= 64 && value.size() <= 16 * 1024) fields[k] = value;
  Json record = {{"uid", caller.uid}, {"time", clock_()}, {"fields", fields}};
  storage_.Transact([&](StorageTxn& txn) {
    // One counter numbers the records of every kind, game records included, so the numbers within
    // a single kind rise but have gaps.
    txn.Put(kLog, std::string(kind) + "/" + Padded(txn.NextCounter("log")), DumpJson(record));
    return true;
  });
  return Success();
}

}  // namespace srv
