#pragma once
// Client of the account-and-statistics web service: one anonymous account per install and
// country, registered on the first start and logged in on every later one; the cookie of the last
// registration or log-in goes with every report and query. The numeric part of the cookie is the
// game-wide player id (TrimmedUid).
//
// Requests are form posts through the platform's cloud client (either way to the back-end). Every
// routine checks the traffic gate when it starts: (a) debug mode or not in the development editor,
// (b) a country other than OTHER, (c) a cookie, except for registration, log-in and hub connect.
// A closed gate drops the request. Nothing is retried or queued; only a log-in that the service
// refuses (it does not know the stored account, e.g. after a server reset) registers a new account,
// keeping the refused one under the "previous_" keys. Logs never carry the account name, password,
// cookie, hub token, serial code or measurement secret.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/cloud/cloud.h"
#include "platform/core/json.h"
#include "platform/core/object.h"

using StatForm = std::vector<std::pair<std::string, std::string>>;

class OrvikStat : public pf::Component {
 public:
  enum class Country { OTHER = 0, JP = 1, US = 2 };
  enum class LeaderboardType { Today = 0, Yesterday = 1, ThisWeek = 2, LastWeek = 3 };
  enum class LeaderboardClass { CompleteLevelNum = 0, ChallengeModeRecord = 1 };

  // Where the service is. An empty host is the back-end the cloud client reaches (PELLMORA_SERVER);
  // every value can come from the environment (names beside each).
  struct Settings {
    std::string packageIdentifier = "com.pellmora";  // PELLMORA_PACKAGE_ID
    std::string jpHost, usHost, testHost;            // PELLMORA_STAT_JP_HOST, _US_HOST, _TEST_HOST
    std::string collectHost;                         // PELLMORA_COLLECT_HOST
    std::string measurementSecret;                   // PELLMORA_MEASUREMENT_SECRET; never logged
    std::string firebaseAppId = "1:pellmora:linux";  // PELLMORA_FIREBASE_APP_ID
    bool inEditor = false;                           // PELLMORA_DEV_HOST=1: the development host
    static Settings FromEnvironment();
  };
  // The settings in use (read from the environment on first use).
  static Settings& settings();

  // ---- Reply records (read by field name; a missing field keeps its default) ----
  struct UserRegisterResponding {
    int uid = 0;
    std::string username, password, nickname, cookie;
  };
  struct NexarbHubSetting {
    bool enable = false;
    int period = 0;  // seconds of active play per reward period
    int gems = 0;    // reward per completed period
    std::string serial_code;
    int start = 0, end = 0;
  };
  struct GameStartResponding {
    int game_id = 0;
  };
  struct AddPlayTimeReturnSetting {
    std::string status;
    int total_entry = 0;
    std::string serial_code;
    int start = 0, end = 0;
  };
  struct BatchedUserBasicInfo {
    struct NicknameUidPair {
      std::string nickname;
      int uid = 0;
      std::string ToString() const { return std::to_string(uid) + "," + nickname; }
    };
    std::vector<NicknameUidPair> result;
    std::string status;
    std::string ToString() const;
  };
  struct LeaderBoardData {
    struct UserInfo {
      UserInfo() = default;
      UserInfo(std::string nickName, int rank, int score, int userId)
          : nickname(std::move(nickName)), rank(rank), score(score), user_id(userId) {}
      std::string nickname;
      int rank = 0, score = 0, user_id = 0;
      std::string ToString() const;
    };
    LeaderBoardData() = default;
    LeaderBoardData(UserInfo currentUser, UserInfo higherRankedUser, std::string lastUpdateTime,
                    std::vector<UserInfo> leaders, std::string status)
        : current_user(std::move(currentUser)),
          higher_ranked_user(std::move(higherRankedUser)),
          last_update_time(std::move(lastUpdateTime)),
          leaders(std::move(leaders)),
          status(std::move(status)),
          hasCurrentUser(true),
          hasHigherRankedUser(true) {}
    UserInfo current_user, higher_ranked_user;
    std::string last_update_time;
    std::vector<UserInfo> leaders;
    std::string status;
    // Whether the reply carried the two players; one it left out (or sent as null) reads as a
    // default UserInfo, which is nobody's row.
    bool hasCurrentUser = false, hasHigherRankedUser = false;
  };

  // What the store tells of a purchased product.
  struct Product {
    std::string id;
    std::string transactionId;
    std::string receipt;  // the store receipt: a JSON object whose "Payload" text holds "json"
  };
  // The player's progress sent with a store purchase.
  struct GameProgress {
    // Only the four progress values, from the preferences.
    GameProgress();
    GameProgress(const Product& product, bool isLosePopupPresented);
    std::string product_id, transaction_id, receipt;
    int passed_level = 0, challenge_level_record = 0, completed_level_num = 0, completed_challenge_num = 0;
    bool when_lose = false;
    // The keys in their order.
    std::string ToJson() const;
  };

  // Joins the game's statistics clients and makes itself where PlayerId finds the player id.
  OrvikStat();

  // The game's OrvikStat (the first made that is alive and active); when it has none, makes the
  // object "OrvikStat".
  static OrvikStat* Instance();

  // Reads the country and picks server and package name, then registers (no stored account) or
  // logs in. A second Init with another country forgets the player id of the first.
  void Init(int bundleVersion, bool isDebugMode, bool useTestServer);
  void Init() { Init(version, isDebugMode, false); }

  int Version() const { return version; }
  // The player id: the first non-empty one of the run (kept in PlayerId).
  static std::string TrimmedUid();
  // Replaces the kept player id; an empty value is ignored.
  static void SetTrimmedUid(const std::string& playerId);
  // Forgets the kept player id.
  static void ClearTrimmedUid();
  // The player id computed from uid now: after the first "=", cut at the first ":".
  std::string GetTrimmedUid() const;
  const std::string& GetUID() const { return uid; }
  // The cookie "uid=..." of one set-cookie header text, matched by name; "" when it has none.
  static std::string GetUid(const std::string& cookieHeader);
  // The stored service nickname, or the player id when none is stored.
  std::string GetNickName() const;
  // The package identifier with ".jp"/".us" by the stored country (nothing for OTHER).
  static std::string GetPackageName();
  // true in the development editor; otherwise when a hub setting is held and enabled.
  bool IsNexarbUser() const;
  int GetRewardAmount() const { return NexarbSetting ? NexarbSetting->gems : 10; }
  float GetRewardInterval() const { return NexarbSetting ? static_cast<float>(NexarbSetting->period) : 10.f; }
  float GetTimeoutPeriod() const { return 5.f; }

  // The common sender: no gate; the cookie when setUid; timeout in seconds (0: none).
  void SendWebRequest(const std::string& path, const StatForm& form, bool setUid, int timeout,
                      std::function<void(const std::string& body)> onRequestSuccess,
                      std::function<void(const std::string& error)> onRequestFailed);

  // Signs in with another account's name and password (the test accounts of a developer build):
  // when the service takes them, its cookie goes with every later request and its id becomes the
  // player id of the run (not saved: the next start signs in with the stored account again).
  // done learns whether it did; a closed gate or a refusal leave the identity as it was.
  void LogInWith(const std::string& username, const std::string& password, std::function<void(bool signedIn)> done);

  // ---- Reports and queries ----
  // A game record waits for the id of its own game play, so it is never filed under another one.
  void SendGameStart();
  void SendGameEnd(int special_event_1, int special_event_2, int special_event_3, int special_event_4,
                   int special_event_5);
  void GetLeaderboard(LeaderboardType leaderboardType, LeaderboardClass leaderboardClass,
                      std::function<void(const LeaderBoardData*)> onLeaderboardReceive);
  void SendOpenInterstitialAd(const std::string& adunitid, int price);
  void SendOpenRewardedAd(int price);
  void SendIapPurchase(const Product& product, double usdPrice, bool isSuccessful,
                       const std::optional<GameProgress>& gameProgress);
  void SendDiamondPurchase(int diamondUsage, const std::string& productName, bool isSuccessful);
  // done, when given, learns whether the service took the nickname (false at once with the gate
  // closed; false on a network or HTTP error, or no answer within 10 seconds).
  void SendUserSetBasicInformation(const std::string& nickname, int gender, int age,
                                   std::function<void(bool taken)> done = {});
  void SendBatchUserGetBasicInformation(const std::vector<std::string>& uids,
                                        std::function<void(const BatchedUserBasicInfo*)> onBatchedUserBasicInfoReceived,
                                        std::function<void(const std::string& error)> onRequestFailed);
  // Reports completed hub play-time periods; false when nothing was sent (no hub setting, a closed
  // gate or a window that does not fit the serial code), so the caller keeps its count.
  bool SendCompleteRewardSessions(int count);
  void CheckSendCumulativeRevenueLog(float usdRevenue);

  // The price text of the purchase log: two decimals, "," between thousands, whatever the locale.
  static std::string PriceText(double usdPrice);
  // Reads a reply record; nothing when the text is not a JSON object of the record's types.
  template <class T>
  static std::optional<T> Read(const std::string& body);

  // The client requests go through; the process-wide one unless set (tests).
  void SetCloud(std::shared_ptr<pf::cloud::Cloud> next) { cloudOverride = std::move(next); }
  pf::cloud::Cloud& Cloud();

  // ---- State ----
  Country country = Country::OTHER;
  bool isDebugMode = false;
  std::string server;       // base: host and path prefix; empty until Init (and for OTHER)
  std::string packageName;  // empty until Init
  int version = 0;
  std::string uid;  // "uid=<id>:<token>" of the last registration or log-in; memory only
  // The id of the last game play started, once the service has answered; 0 before the first and
  // for a play without an id.
  int game_id = 0;
  std::optional<NexarbHubSetting> NexarbSetting;

 private:
  using Done = std::function<void(const pf::cloud::Reply&)>;
  bool GateOpen(bool needsUid) const;
  // Posts the form to server + path; done runs on the main thread while this component lives.
  void Post(const std::string& path, const StatForm& form, bool withCookie, int timeout, Done done);
  void SetUidFrom(const pf::cloud::Reply& reply);
  void SendUserRegister(const std::string& package, int bundleVersion);
  void SendUserLogin(const std::string& username, const std::string& password, int bundleVersion);
  // A log-in the service refused (401): the account goes under the "previous_" keys and a new one
  // is registered, once a run.
  void RegisterInPlaceOf(const std::string& username, const std::string& password, int bundleVersion);
  void SendNexarbConnect(const std::string& token, const std::string& packageNameWithoutSuffix, int bundleVersion,
                         const std::string& username, const std::string& password, std::function<void()> onFail,
                         std::function<void()> onSuccess);
  void PostRevenue(float sum, const std::string& appInstanceId);

  std::shared_ptr<pf::cloud::Cloud> cloudOverride;
  std::shared_ptr<pf::cloud::Cloud> hostCloud;  // for a host setting of its own
  std::string hostCloudFor;
  bool initialised = false;
  bool registeredInPlace = false;
  // A registration lost to the network or a failing server is sent again after a wait that
  // doubles each time; the pending one is dropped when the service starts over.
  int registerAttempts = 0;
  pf::TimerId registerRetry = 0;
  void RetryRegister(const std::string& package, int bundleVersion, const std::string& why);
  Country initCountry = Country::OTHER;
  // One reported game play: its id once the reply is in, and the records waiting for it.
  struct GamePlay {
    bool answered = false;
    int id = 0;
    std::vector<StatForm> waitingRecords;
  };
  void PostGameRecord(StatForm form, int id);
  std::shared_ptr<GamePlay> lastGamePlay;
};
