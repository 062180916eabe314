#pragma once
// The account-and-statistics service: registration, log-in, hub connect, reports, nicknames,
// leaderboards and hub play time. Requests are form posts; replies are JSON objects.
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "server/core/config.h"
#include "server/core/storage.h"
#include "server/core/wire.h"

namespace srv {

// The signed-in player a request comes from.
struct Caller {
  uint32_t uid = 0;
  std::string package;  // package name of the account, e.g. "com.pellmora.jp"
  std::string Id() const { return std::to_string(uid); }
};

enum class LeaderboardType { Today = 0, Yesterday = 1, ThisWeek = 2, LastWeek = 3 };
enum class LeaderboardClass { CompleteLevelNum = 0, ChallengeModeRecord = 1 };

// True when the text is the id of a registered player.
bool AccountExists(StorageTxn& txn, std::string_view uid);
// A player id as the back-end writes it: decimal digits without a sign or a leading zero, from 1
// to 2^32 - 1.
bool ParseUid(std::string_view text, uint32_t& uid);

// Failed sign-ins counted per key (an account name, an address) over a sliding window; a key that
// failed `limit` times in the window is refused until the oldest failure leaves it. With a
// `shared` storage (one that other processes write too) the failures are kept there, under
// `name`, so that they count across the processes; else in this process.
class SignInThrottle {
 public:
  SignInThrottle(int limit, long long window_ms, Storage* shared = nullptr, std::string name = "")
      : limit_(limit), window_ms_(window_ms), shared_(shared), name_(std::move(name)) {}
  bool Blocked(const std::string& key, long long now_ms);
  void Failed(const std::string& key, long long now_ms);
  void Succeeded(const std::string& key);

 private:
  void Expire(std::deque<long long>& times, long long now_ms) const;
  std::deque<long long> Stored(StorageTxn& txn, const std::string& key) const;
  int limit_;
  long long window_ms_;
  Storage* shared_;
  std::string name_;
  std::mutex mutex_;
  std::unordered_map<std::string, std::deque<long long>> failures_;
};

class AccountService {
 public:
  AccountService(Storage& storage, const ServerConfig& config, ClockFn clock, LogFn log = {});

  // The player of a "cookie" request header holding uid=<id>:<token>, when the token is valid.
  std::optional<Caller> Authenticate(std::string_view cookie_header);

  // Paths without a country prefix: "/user/register_v4" and so on. `caller` is empty for the
  // three account paths, which need no cookie.
  bool Handles(std::string_view path) const;
  bool NeedsCaller(std::string_view path) const;
  // `peer` is the client's address (empty in process), for the throttling of sign-ins.
  Reply Handle(std::string_view path, const Fields& form, const std::optional<Caller>& caller,
               const std::string& peer = "");

  // Another process committed: the tokens cached for the accounts it wrote (every account, when
  // it is not known which) are checked against the storage again, so a token it retired goes.
  void OutsideCommit(const OutsideChange& change);

  // Country text ("jp", "us", "other") of a package name, from its suffix.
  static std::string CountryOf(std::string_view package);

 private:
  Reply Register(const Fields& form);
  Reply Login(const Fields& form, const std::string& peer);
  Reply ConnectHub(const Fields& form, const std::string& peer);
  // The account of that name when the password is its own, checked outside any transaction and
  // throttled per account name and per address. `refusal` is set when it is not.
  // `text` (when given) receives the account as stored.
  std::optional<std::pair<uint32_t, Json>> CheckSignIn(const std::string& username, const std::string& password,
                                                      const std::string& peer, Reply& refusal,
                                                      std::string* text = nullptr);
  Reply AddGamePlay(const Caller& caller);
  Reply AddGameRecord(const Caller& caller, const Fields& form);
  Reply GetLeaderboard(const Caller& caller, const Fields& form);
  Reply SetBasicInformation(const Caller& caller, const Fields& form);
  Reply GetNicknames(const Fields& form);
  Reply AddTimePlayed(const Caller& caller, const Fields& form);
  Reply RecordLog(const Caller& caller, std::string_view kind, const Fields& form,
                  std::initializer_list<const char*> int_fields);

  // Day number at the regional midnight of the package's country, and its Monday-based week.
  long long RegionalDay(std::string_view package, long long unix_ms) const;
  // Secrets are made before a transaction, so that the storage lock is not held for them.
  struct NewToken {
    std::string token, stored;
  };
  static NewToken MakeToken();
  static Json MakeTimeWindow();
  // Adds the token to the account and makes its cookie; `remember` caches it as checked (for a
  // write that cannot fail after this).
  std::string IssueToken(Json& account, uint32_t uid, const NewToken& token, bool remember = true);
  Json GiveTimeWindow(Json& account, const Json& window);

  // Tokens already checked against the stored salted hashes, by player: SHA-256 of the token ->
  // the stored hash it matched. Entries go when their stored hash is retired.
  // `generation` (when not -1) is the outside-commit count before the account was read: a read
  // that an outside commit overtook is not cached.
  void Remember(uint32_t uid, const std::string& token, const std::string& stored, const Json& kept,
                long long generation = -1);

  // 403 with one log line.
  Reply Refuse(const std::string& who, const std::string& why);

  Storage& storage_;
  const ServerConfig& config_;
  ClockFn clock_;
  LogFn log_;
  SignInThrottle by_account_;
  SignInThrottle by_address_;
  std::mutex cache_mutex_;
  std::unordered_map<uint32_t, std::pair<std::string, std::map<std::string, std::string>>> checked_;  // package, tokens
  long long generation_ = 0;  // outside commits heard
};

}  // namespace srv
