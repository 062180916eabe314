/*
 * Reports named analytics events to a list of sinks and reads remote settings. The helpers build
 * event names from levels, prices and days and pass them to Log, which counts, filters by build,
 * queues until the backend is ready and finally calls Send. Awake has to run before the first Log,
 * since it records the thread that Log compares against. Setting lookups try a local map, then
 * RemoteConfig, and end in the caller's default.
 */
#include "online/firebase_manager.h"

#include <cstdio>

#include "foundation/values.h"
#include "online/online_links.h"
#include "online/online_saves.h"
#include "online/remote_config.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

void LocalAnalyticsRecorder::LogEvent(const std::string& eventName, const std::string& paramName,
                                      const std::string& value) {
  events.push_back({eventName, paramName, value});
  // Keeps the newest QUEUE_LIMIT events; the oldest one makes room.
  if (events.size() > FirebaseManager::QUEUE_LIMIT) events.pop_front();
}

void BackendAnalyticsSink::LogEvent(const std::string& eventName, const std::string& paramName,
                                    const std::string& value) {
  // An empty parameter name stands for an event without parameters.
  if (paramName.empty()) {
    analytics.LogEvent(eventName);
  } else {
    analytics.LogEvent(eventName, {{paramName, value}});
  }
}

void FirebaseManager::Awake() {
  mainThread = std::this_thread::get_id();
  levelThresholdArr.clear();
  // Gives 1 to 9, 10 to 90 and 100 to 900, 27 values in rising order. The clear above keeps a
  // repeated Awake from doubling them.
  for (int scale = 1; scale <= 100; scale *= 10)
    for (int k = 1; k <= 9; ++k) levelThresholdArr.push_back(k * scale);
  pf::DontDestroyOnLoad(gameObject());
}

// Created on first use and put at the front, ahead of the sinks already in the list.
LocalAnalyticsRecorder& FirebaseManager::LocalRecorder() {
  if (!localRecorder) {
    localRecorder = std::make_shared<LocalAnalyticsRecorder>();
    sinks.insert(sinks.begin(), localRecorder);
  }
  return *localRecorder;
}

void FirebaseManager::OnBackendReady() {
  isInit = true;
  // The flushing flag keeps a second ready signal from starting another coroutine on the same
  // queue.
  if (!eventNamesQueue.empty() && !flushing) {
    flushing = true;
    StartCoroutine(LogEventNamesQueue());
    // An inactive component cannot be relied on to run the coroutine, so the flag is dropped and a
    // later call can try again.
    if (!isActiveAndEnabled()) flushing = false;
  }
}

// Sends one queued event per frame to spread the work. Events logged meanwhile go straight to the
// sinks, because isInit is already true, and can overtake those still waiting.
pf::Routine FirebaseManager::LogEventNamesQueue() {
  while (!eventNamesQueue.empty()) {
    std::string name = std::move(eventNamesQueue.front());
    eventNamesQueue.pop_front();
    // Counted (or not) when it was logged; sent now without a parameter, never queued again.
    Send(name, "", "");
    co_await pf::NextFrame{};
  }
  flushing = false;
}

void FirebaseManager::Log(const std::string& eventName, bool logToPlayerPrefs,
                          const std::optional<std::string>& paramName, const std::optional<std::string>& stringVal) {
  if (std::this_thread::get_id() != mainThread) {
    pf::Log::Warning("PlayerPrefs related function need to be called in main thread!");
    // The rest runs on the main thread, without the counter.
    if (pf::Engine* engine = pf::Engine::Current()) {
      // The manager may be destroyed before the posted call runs; the Ref turns that case into a
      // no-op.
      pf::Ref<FirebaseManager> self(this);
      engine->Post([self, eventName, paramName, stringVal] {
        if (self) self->Log(eventName, false, paramName, stringVal);
      });
    }
    return;
  }
  // Counting comes before the build and backend checks, so the saved counter grows even when the
  // event is queued or not sent at all.
  if (logToPlayerPrefs) Values::IncreaseEntry(eventName);
  if (!Values::IsReleaseVersion) return;
  if (!isInit) {
    // A full queue gives up its oldest name. Only names are stored, so an event logged before the
    // backend is ready loses its parameter.
    if (eventNamesQueue.size() >= QUEUE_LIMIT) eventNamesQueue.pop_front();
    eventNamesQueue.push_back(eventName);
    return;
  }
  // A name without a value, or a value without a name, is sent as a plain event.
  if (paramName && stringVal)
    Send(eventName, *paramName, *stringVal);
  else
    Send(eventName, "", "");
}

void FirebaseManager::Send(const std::string& eventName, const std::string& paramName, const std::string& value) {
  // With no sink registered, the local recorder is added so that the event is still kept
  // somewhere.
  if (sinks.empty()) LocalRecorder();
  for (auto& sink : sinks) sink->LogEvent(eventName, paramName, value);
}

void FirebaseManager::LogChallengeModeHighScore(int prevHighScore, int highScore) {
  // Integer division finds the step of five. Going from 7 to 12 moves from step 1 to step 2 and
  // logs level 10; a jump from 4 to 16 logs only 15, not the steps between.
  if (highScore / 5 > prevHighScore / 5) Log("challenge_mode_level" + std::to_string(highScore / 5 * 5), true);
}

void FirebaseManager::LogPassedLevelThresholdEvent(int entryNumAfterIncreased, const std::string& entryName,
                                                   bool logToPlayerPrefs) {
  for (int threshold : levelThresholdArr)
    if (threshold == entryNumAfterIncreased) {
      Log(entryName + "_" + std::to_string(entryNumAfterIncreased), logToPlayerPrefs);
      break;
    }
  // Runs whether or not a threshold matched, because the first-day check has its own set of
  // levels.
  LogFirstDayPassLevelEvent(entryNumAfterIncreased);
}

void FirebaseManager::LogIapProductByPrice(const std::string& logPrefix, float usdPrice) {
  // Upper bounds are inclusive: 2 is low, 10 is mid, 20 is high, and anything above is super.
  const char* band = usdPrice <= 2 ? "_low" : usdPrice <= 10 ? "_mid" : usdPrice <= 20 ? "_high" : "_super";
  Log(logPrefix + band, true);
}

// Logs up to five events: the click with its price band, the plain click, the product type, and
// the first two again under the open-type prefix. An empty product type ends it before the
// prefixed pair, even when a prefix exists.
void FirebaseManager::LogIapButtonOnClicked(float usdPrice, const std::string& productTypeName, bool considerPrefix) {
  static const std::string kClicked = "iap_product_onclicked";
  LogIapProductByPrice(kClicked, usdPrice);
  Log(kClicked, true);
  if (productTypeName.empty()) return;
  Log(productTypeName, true);
  const std::string prefix = considerPrefix ? OnlineLinks::Get().openTypePrefix() : "";
  if (prefix.empty()) return;
  LogIapProductByPrice(prefix + kClicked, usdPrice);
  Log(prefix + kClicked, true);
}

void FirebaseManager::LogPurchaseDateEvent(int purchaseDateDiff) {
  // Taking the last entry as the largest needs the list in rising order.
  if (purchaseDateList.empty() || purchaseDateDiff > purchaseDateList.back()) return;
  // Each listed day not yet passed gets an event: with days 1, 3 and 7, a difference of 2 logs
  // days 3 and 7.
  for (int day : purchaseDateList)
    if (day >= purchaseDateDiff) Log("d" + std::to_string(day) + "_purhcase");
}

namespace {
// Local midnights between a stored "yyyy-MM-dd HH:mm:ss" date and now; nothing when unreadable.
std::optional<long long> DaysSince(const std::string& text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  // The time fields are read only to check the format. The difference uses dates alone, so 23:59
  // to 00:01 the next day counts as 1.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s) != 6) return std::nullopt;
  pf::Engine* engine = pf::Engine::Current();
  if (!engine) return std::nullopt;
  pf::DateTime then;
  then.year = y;
  then.month = mo;
  then.day = d;
  return engine->clock().NowLocal().DaysSinceEpoch() - then.DaysSinceEpoch();
}
}  // namespace

void FirebaseManager::LogFirstDayPassLevelEvent(int passedLevelNum) {
  if (!firstDayPassLevelNumSet.count(passedLevelNum)) return;
  auto days = DaysSince(Values::GetPrevDateTimeString(Values::REGISTRATION_DATE_STR));
  // Day 0 is the calendar day of registration itself. An unreadable date logs nothing.
  if (days && *days == 0) Log("d1_passed_level_num_" + std::to_string(passedLevelNum), true);
}

// An entry in the local map wins over RemoteConfig for the same key.
std::optional<std::string> FirebaseManager::RemoteValue(const std::string& remoteConfigKey) const {
  if (auto it = remoteConfig.find(remoteConfigKey); it != remoteConfig.end()) return it->second;
  return RemoteConfig::Value(remoteConfigKey);
}

// A missing key and a text that does not parse end the same way, with a warning and the default.
long FirebaseManager::GetRemoteConfigLong(const std::string& remoteConfigKey, long defaultValue) const {
  if (auto text = RemoteValue(remoteConfigKey))
    if (auto value = RemoteConfig::ParseLong(*text)) return static_cast<long>(*value);
  pf::Log::Warning("[FirebaseManager][GetRemoteConfigLong] catch error: " + remoteConfigKey);
  return defaultValue;
}

bool FirebaseManager::GetRemoteConfigBool(const std::string& remoteConfigKey, bool defaultValue) const {
  if (auto text = RemoteValue(remoteConfigKey))
    if (auto value = RemoteConfig::ParseBool(*text)) return *value;
  pf::Log::Warning("[FirebaseManager][GetRemoteConfigBool] catch error: " + remoteConfigKey);
  return defaultValue;
}

double FirebaseManager::GetRemoteConfigDouble(const std::string& remoteConfigKey, double defaultValue) const {
  if (auto text = RemoteValue(remoteConfigKey))
    if (auto value = RemoteConfig::ParseDouble(*text)) return *value;
  pf::Log::Warning("[FirebaseManager][GetRemoteConfigDouble] catch error: " + remoteConfigKey);
  return defaultValue;
}

std::string FirebaseManager::GetRemoteConfigString(const std::string& remoteConfigKey,
                                                   const std::string& defaultValue) const {
  // There is no parsing step here, so an empty stored text is returned as it is and does not fall
  // back to the default.
  if (auto text = RemoteValue(remoteConfigKey)) return *text;
  pf::Log::Warning("[FirebaseManager][GetRemoteConfigString] catch error: " + remoteConfigKey);
  return defaultValue;
}

void FirebaseManager::LogRetentionEvent(int dateDiff) {
  if (!retentionDateSet.count(dateDiff)) return;
  // Every start of a tracked day asks; the day counts once.
  const SavedValue<bool> sent = StatSaves::RetentionSent(dateDiff);
  if (sent.Get()) return;
  // Marked before logging, so later starts on the same day stop at the test above.
  sent.Set(true);
  Log("d" + std::to_string(dateDiff) + "_retention", false);
}

void FirebaseManager::LogContinuousLoginEvent(int continuousLoginDayNum) {
  // Days outside 1 to 7 log nothing, so a longer streak goes quiet from day 8.
  if (continuousLoginDayNum >= 1 && continuousLoginDayNum <= 7)
    Log("continuous_login_day_num_" + std::to_string(continuousLoginDayNum), true);
}
