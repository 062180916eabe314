#pragma once
// The analytics facade: every event of the game goes through Log, which can count it in a saved
// counter, sends it only in release builds, and holds it in a bounded queue until the back-end is
// ready. Destinations are sinks: the back-end's analytics (BackendAnalyticsSink, connected at
// start-up) and the other analytics SDKs as they are connected; without any, the default sink
// keeps the sent events in memory.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/singleton.h"
#include "platform/cloud/analytics.h"
#include "platform/core/routine.h"

class IAnalyticsSink {
 public:
  virtual ~IAnalyticsSink() = default;
  // paramName and value are empty for an event without a parameter.
  virtual void LogEvent(const std::string& eventName, const std::string& paramName, const std::string& value) = 0;
};

// Keeps the newest 1000 events in memory.
class LocalAnalyticsRecorder : public IAnalyticsSink {
 public:
  struct Entry {
    std::string eventName, paramName, value;
    bool operator==(const Entry&) const = default;
  };
  void LogEvent(const std::string& eventName, const std::string& paramName, const std::string& value) override;
  const std::deque<Entry>& Events() const { return events; }

 private:
  std::deque<Entry> events;
};

// Sends each event to the back-end's analytics intake.
class BackendAnalyticsSink : public IAnalyticsSink {
 public:
  // Through the process-wide client.
  BackendAnalyticsSink() = default;
  explicit BackendAnalyticsSink(pf::cloud::Cloud& cloud) : analytics(cloud) {}
  void LogEvent(const std::string& eventName, const std::string& paramName, const std::string& value) override;
  pf::cloud::Analytics analytics;
};

class FirebaseManager : public Singleton<FirebaseManager> {
 public:
  static constexpr size_t QUEUE_LIMIT = 1000;

  // 1..9, 10..90, 100..900.
  std::vector<int> levelThresholdArr;
  std::set<int> firstDayPassLevelNumSet = {5, 8, 10};
  std::set<int> retentionDateSet = {1, 2, 3, 4, 5, 6, 7, 14, 30};
  // Names logged before the back-end was ready (names only; parameters are not kept).
  std::deque<std::string> eventNamesQueue;
  // Remote configuration values set on this manager; they win over RemoteConfig's.
  std::map<std::string, std::string> remoteConfig;

  void Awake() override;

  bool IsInitialized() const { return isInit; }
  // The back-end is ready: from now on events are sent; the queue is sent one per frame, oldest
  // first, the first at once.
  void OnBackendReady();

  void AddSink(std::shared_ptr<IAnalyticsSink> sink) { sinks.push_back(std::move(sink)); }
  // The default sink (made on first use when no other sink was added).
  LocalAnalyticsRecorder& LocalRecorder();

  void Log(const std::string& eventName, bool logToPlayerPrefs = false,
           const std::optional<std::string>& paramName = std::nullopt,
           const std::optional<std::string>& stringVal = std::nullopt);
  void LogGamePlay() { Log("gameplay", true); }
  // "challenge_mode_level" + (highScore / 5 * 5) when a new multiple of 5 is reached.
  void LogChallengeModeHighScore(int prevHighScore, int highScore);
  // entryName + "_" + n for the level thresholds, then the first-day event.
  void LogPassedLevelThresholdEvent(int entryNumAfterIncreased, const std::string& entryName, bool logToPlayerPrefs);
  // "d1_passed_level_num_" + n for 5, 8 and 10 passed levels on the day of registration.
  void LogFirstDayPassLevelEvent(int passedLevelNum);
  // "d<n>_retention" for the listed days, each once per installation.
  void LogRetentionEvent(int dateDiff);
  // "continuous_login_day_num_<n>" for 1..7.
  void LogContinuousLoginEvent(int continuousLoginDayNum);
  void LogIapStoreOnClickedDailyEvent() {}
  void LogIapButtonOnClickedDailyEvent() {}

  // Day marks of the purchase-day events; the last is the latest day reported.
  std::vector<int> purchaseDateList = {0, 1, 2, 3, 4, 5, 6, 7, 14, 30};
  // logPrefix + "_low" (up to 2 dollars), "_mid" (up to 10), "_high" (up to 20) or "_super", counted.
  void LogIapProductByPrice(const std::string& logPrefix, float usdPrice);
  // The price band and the count of "iap_product_onclicked", then productTypeName (when not empty),
  // then with considerPrefix the prefixed band and event while the prefix is not empty.
  void LogIapButtonOnClicked(float usdPrice, const std::string& productTypeName, bool considerPrefix);
  // "d" + d + "_purhcase" for every day mark d from purchaseDateDiff on; nothing past the last mark.
  void LogPurchaseDateEvent(int purchaseDateDiff);

  long GetRemoteConfigLong(const std::string& remoteConfigKey, long defaultValue) const;
  bool GetRemoteConfigBool(const std::string& remoteConfigKey, bool defaultValue) const;
  double GetRemoteConfigDouble(const std::string& remoteConfigKey, double defaultValue) const;
  std::string GetRemoteConfigString(const std::string& remoteConfigKey, const std::string& defaultValue) const;

 private:
  std::optional<std::string> RemoteValue(const std::string& remoteConfigKey) const;
  void Send(const std::string& eventName, const std::string& paramName, const std::string& value);
  pf::Routine LogEventNamesQueue();
  bool isInit = false;
  bool flushing = false;
  std::thread::id mainThread;
  std::vector<std::shared_ptr<IAnalyticsSink>> sinks;
  std::shared_ptr<LocalAnalyticsRecorder> localRecorder;
};
