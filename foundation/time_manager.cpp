/*
 * Keeps a game clock from falling behind the latest time it has reached, and runs countdowns and
 * elapsed-time checks on it. InitTimeSetting starts a reading at start and on resume;
 * GetInternetTime takes it from the server or the device, and FinishReading raises it to the saved
 * marks and answers the waiting callers. After that the time is the reading plus the milliseconds
 * counted since. The marks, one in UTC and one in local wall time, advance with the clock and are
 * saved for the next session. Entry differences return a not-ready code until a reading exists.
 */
#include "foundation/time_manager.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "foundation/foundation_saves.h"
#include "foundation/localization.h"
#include "foundation/values.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/time.h"

namespace {

// These are 64-bit because products with them soon leave the range of int: 25 days are already
// 2,160,000,000 ms.
constexpr int64_t kMsPerMinute = 60 * 1000;
constexpr int64_t kMsPerHour = 60 * kMsPerMinute;
constexpr int64_t kMsPerDay = 24 * kMsPerHour;

// The clock is a function static, so the reference that clock() hands out without an engine stays
// valid.
const pf::SystemClock& SystemClockInstance() {
  static const pf::SystemClock clock;
  return clock;
}

// Offset of the region's midnight from UTC, in seconds.
int RegionOffsetSeconds(int country) {
  // The offsets are constants, so a region's midnight stays at the same UTC time all year: 15:00
  // for region 1 and 04:00 for region 2.
  switch (country) {
    case 1: return 9 * 3600;   // JP
    case 2: return -4 * 3600;  // US
    default: return 0;
  }
}

// A saved mark: decimal milliseconds; nothing (with a log line) for a damaged one.
std::optional<int64_t> ReadMark(const SavedValue<std::string>& mark) {
  if (!mark.Exists()) return std::nullopt;
  const std::string& key = mark.key();
  const std::string text = mark.Get();
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so "12x" would pass as 12 without the
  // check on end. A number too large for 64 bits is reported through error.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    pf::Log::Error("the saved game clock mark " + key + " \"" + text + "\" is unreadable; ignored");
    return std::nullopt;
  }
  return value;
}

// A missing mark sets no lower bound, so b is returned as it is.
int64_t Later(const std::optional<int64_t>& a, int64_t b) { return a ? std::max(*a, b) : b; }

// Takes exactly the given count of digits, so "07" gives 7 while a sign or a space fails. On
// failure out keeps its old value.
bool ReadNumber(const std::string& s, size_t at, size_t digits, int& out) {
  if (at + digits > s.size()) return false;
  int v = 0;
  for (size_t i = at; i < at + digits; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = v;
  return true;
}

}  // namespace

const pf::Clock& TimeManager::clock() const {
  if (pf::Engine* engine = pf::Engine::Current()) return engine->clock();
  return SystemClockInstance();
}

void TimeManager::Awake() {
  timeCountingTasks.clear();
  dateOffset = 0;
  // The marks are loaded before the first reading, so that a time asked for in between already
  // respects them.
  if (KeepAcrossLoadsOrDestroy("TimeManager")) LoadLatest();
}

void TimeManager::Start() { InitTimeSetting(); }

void TimeManager::OnApplicationPause(bool paused) {
  if (paused) {
    // Without a finished reading there is no running time to add up, so the marks stay as they
    // are.
    if (isTimeInitialized) {
      AdvanceLatest();
      SaveLatest();
    }
    // Frames do not count the time spent paused, so resuming has to take a new reading. Callers
    // still in waitingReads are kept and answered by that one.
    isTimeInitialized = false;
    waitingForServer = false;
  } else {
    InitTimeSetting();
  }
}

void TimeManager::OnApplicationQuit() {
  if (!isTimeInitialized) return;
  AdvanceLatest();
  SaveLatest();
}

void TimeManager::Update() {
  const float dt = pf::Time::unscaledDeltaTime();
  if (isTimeInitialized) {
    secondsAfterInternetTimeInitialized += dt;
    AdvanceLatest();
    // The marks advance every frame but are saved only after the clock has moved on by
    // kSaveLatestEveryMs, or when this object has not saved them yet.
    if (!savedUnixMillis || *latestUnixMillis - *savedUnixMillis >= kSaveLatestEveryMs) SaveLatest();
  } else if (waitingForServer) {
    serverWaitedSeconds += dt;
    if (serverWaitedSeconds >= kServerWaitSeconds) {
      pf::Log::Warning("the back-end gave no time within " + std::to_string(static_cast<int>(kServerWaitSeconds)) +
                       " s; the device clock is read");
      FinishReading(clock().NowUnixMillis(), "device");
    }
  }
  const TimeSpan step{static_cast<int64_t>(dt * 1000.0f)};
  // A copy: callbacks may add or remove tasks. A task removed during the pass is skipped; one
  // added during it waits for the next frame. The copy goes into a buffer kept from frame to
  // frame, so a running countdown allocates nothing.
  std::vector<TaskHandle> pass;
  pass.swap(taskPass);
  pass.assign(timeCountingTasks.begin(), timeCountingTasks.end());
  for (const TaskHandle& task : pass) {
    if (std::find(timeCountingTasks.begin(), timeCountingTasks.end(), task) == timeCountingTasks.end()) continue;
    // A task whose owner is gone is dropped without running its callbacks, which may refer to that
    // owner.
    if (!TaskAlive(*task)) {
      RemoveTimeCountingTaskListener(task);
      continue;
    }
    task->timeSpan -= step;
    // Zero itself is still a tick: with 10 ms left, a 10 ms step reports 0, and the next step that
    // takes the span below zero ends the countdown.
    if (task->timeSpan < TimeSpan{0}) {
      if (task->onTimeCountEnd) task->onTimeCountEnd();
      // The end callback may have destroyed the owner, so the task is tested again. A living task
      // asks its initializer for a new span and so starts over.
      if (TaskAlive(*task)) InitTask(*task);
    } else if (task->timeCountCallback) {
      task->timeCountCallback(task->timeSpan);
    }
  }
  // Clearing releases the task handles now but keeps the buffer's capacity for the next frame.
  pass.clear();
  taskPass.swap(pass);
}

// ---- Clock ----

int64_t TimeManager::DeviceWallMillis(int64_t unixMillis) const {
  // The result counts milliseconds of local wall time, not UTC: at an offset of 9 hours, instant 0
  // becomes 32,400,000, which reads as 09:00.
  return unixMillis + clock().LocalOffsetSeconds(unixMillis) * 1000LL;
}

int64_t TimeManager::UnreadUnixMillis() const {
  const int64_t device = clock().NowUnixMillis();
  // While a server answer is expected, a saved mark outranks the device clock, even a later one.
  // With a mark of 10:00 and a device time of 12:00 this gives 10:00; without a server to ask it
  // gives 12:00.
  if (AsksServer()) return latestUnixMillis.value_or(device);
  return Later(latestUnixMillis, device);
}

int64_t TimeManager::UnreadWallMillis() const {
  const int64_t device = DeviceWallMillis(clock().NowUnixMillis());
  if (AsksServer()) return latestWallMillis.value_or(device);
  return Later(latestWallMillis, device);
}

pf::DateTime TimeManager::GetCurrentTimeInstant() const {
  if (!isTimeInitialized) return FromWallMillis(UnreadWallMillis());
  int64_t ms = readingWallMillis + CountedMillis();
  // The offset is added to the answer only and not to the reading, so AdvanceLatest does not carry
  // it into the saved marks.
  if (!Values::IsReleaseVersion) ms += dateOffset * kMsPerDay;
  return FromWallMillis(ms);
}

int64_t TimeManager::GetCurrentUnixMillis() const {
  return isTimeInitialized ? readingUnixMillis + CountedMillis() : UnreadUnixMillis();
}

void TimeManager::GetInternetTime(std::function<void(pf::DateTime)> callback) {
  if (isTimeInitialized) {
    currentTime = GetCurrentTimeInstant();
    if (callback) callback(currentTime);
    return;
  }
  // The callback must be queued before a reading begins, because the device path below runs
  // FinishReading at once and that empties the queue.
  if (callback) waitingReads.push_back(std::move(callback));
  // One request serves all callers that arrive while it is under way.
  if (waitingForServer) return;
  currentTime = defaultTime;
  if (!AsksServer()) {
    if (!useSystemTime) pf::Log::Info("no back-end clock is connected; the device clock is read");
    FinishReading(clock().NowUnixMillis(), "device");
    return;
  }
  waitingForServer = true;
  serverWaitedSeconds = 0;
  // The number ties a reply to its request. If reading 1 is replaced by reading 2 after a pause,
  // the late reply to 1 fails the comparison and is dropped.
  const int reading = ++readingNumber;
  // The reply can arrive after this object is destroyed, so the lambda holds a reference it can
  // test and not a bare this.
  pf::Ref<TimeManager> self(this);
  FoundationLinks::Get().serverTimeRequest([self, reading](std::optional<int64_t> unixMillis) {
    TimeManager* tm = self.Get();
    // A later reading, a pause or the wait's end has taken over.
    if (!tm || tm->readingNumber != reading || !tm->waitingForServer) return;
    if (unixMillis) {
      tm->FinishReading(*unixMillis, "server");
    } else {
      pf::Log::Warning("the back-end gave no time; the device clock is read");
      tm->FinishReading(tm->clock().NowUnixMillis(), "device");
    }
  });
}

void TimeManager::FinishReading(int64_t unixMillis, const std::string& source) {
  waitingForServer = false;
  LoadLatest();
  int64_t unix = unixMillis;
  // A source that is behind does not pull the game back: with a mark of 12:00 and a reading of
  // 11:30, the clock goes on from 12:00.
  if (latestUnixMillis && unix < *latestUnixMillis) {
    pf::Log::Warning("the " + source + " clock reads " + FormatDate(pf::DateTime::FromUnixMillis(unix)) +
                     " UTC, before the latest time of the game " +
                     FormatDate(pf::DateTime::FromUnixMillis(*latestUnixMillis)) + " UTC; the game goes on from there");
    unix = *latestUnixMillis;
  }
  // The local wall time never goes back either (a time zone moved west waits too).
  const int64_t wall = Later(latestWallMillis, DeviceWallMillis(unix));
  readingUnixMillis = unix;
  readingWallMillis = wall;
  secondsAfterInternetTimeInitialized = 0;
  timeSource = source;
  const pf::DateTime reading = FromWallMillis(wall);
  if (source == "server") {
    pf::Log::Info("GetFirebaseInternetTime : " + FormatDate(reading));
  } else {
    pf::Log::Warning("system time : " + FormatDate(reading));
    pf::Log::Debug("currentTime : " + FormatDate(currentTime));
  }
  currentTime = reading;
  initializedInternetTime = reading;
  isTimeInitialized = true;
  // The marks are raised and saved before any callback runs, so what a callback writes with this
  // time is not ahead of them.
  AdvanceLatest();
  SaveLatest();
  // The list is moved out first, so a callback that starts another reading fills a fresh queue and
  // not the one being looped over.
  std::vector<std::function<void(pf::DateTime)>> reads = std::move(waitingReads);
  waitingReads.clear();
  for (auto& read : reads) read(reading);
  // This comes after the queued reads. One of them is InitTimeSetting's, so the countdowns have
  // been restarted by the time listeners are told.
  onTimeInitialized.Invoke();
}

void TimeManager::LoadLatest() {
  // A stored mark can raise the one in memory but never lower it.
  if (auto unix = ReadMark(ClockSaves::LatestUnixMs())) latestUnixMillis = Later(latestUnixMillis, *unix);
  if (auto wall = ReadMark(ClockSaves::LatestWallMs())) latestWallMillis = Later(latestWallMillis, *wall);
}

// Call this only after a reading has finished, since both marks are computed from the reading's
// values.
void TimeManager::AdvanceLatest() {
  latestUnixMillis = Later(latestUnixMillis, readingUnixMillis + CountedMillis());
  latestWallMillis = Later(latestWallMillis, readingWallMillis + CountedMillis());
}

void TimeManager::SaveLatest() {
  if (!latestUnixMillis || !latestWallMillis) return;
  ClockSaves::LatestUnixMs().Set(std::to_string(*latestUnixMillis));
  ClockSaves::LatestWallMs().Set(std::to_string(*latestWallMillis));
  // Update measures the time to its next save from this value.
  savedUnixMillis = latestUnixMillis;
}

void TimeManager::InitTimeSetting() {
  secondsAfterInternetTimeInitialized = 0;
  isTimeInitialized = false;
  // A reading under way is replaced by this one; its callers are answered by this one.
  waitingForServer = false;
  // The callback of an interrupted reading is still queued. Adding another would run
  // AfterTimeInitialized twice for one reading.
  if (afterReadingWaits) {
    GetInternetTime();
    return;
  }
  afterReadingWaits = true;
  GetInternetTime([this](pf::DateTime now) {
    // Cleared first, so that an InitTimeSetting called from within the next step queues its
    // callback again.
    afterReadingWaits = false;
    AfterTimeInitialized(now);
  });
}

void TimeManager::AfterTimeInitialized(pf::DateTime) {
  InitializePiggyBank();
  // Each task gets a fresh span, because time away was not counted down. The loop uses a copy
  // since a callback may add or remove tasks.
  std::vector<TaskHandle> tasks = timeCountingTasks;
  for (const TaskHandle& task : tasks) InitTask(*task);
}

void TimeManager::SetCurrentDateOnEntry(const std::string& entryName) {
  Values::SetPrevDateTimeString(entryName, FormatDate(GetCurrentTimeInstant()));
  // What is written is never ahead of the saved mark.
  if (!isTimeInitialized) return;
  // Otherwise a later session that starts from an older mark could find this entry in its future
  // and get a negative difference.
  AdvanceLatest();
  SaveLatest();
}

void TimeManager::ShiftEntryTimeByHours(const std::string& entryName, float hours) {
  std::optional<pf::DateTime> stored = ReadEntry(entryName);
  if (!stored) return;
  // Hours may be fractional or negative: 1.5 gives 5,400,000 ms, and -2 moves the entry two hours
  // back.
  const int64_t shift = static_cast<int64_t>(static_cast<double>(hours) * static_cast<double>(kMsPerHour));
  Values::SetPrevDateTimeString(entryName, FormatDate(FromWallMillis(WallMillis(*stored) + shift)));
}

std::optional<pf::DateTime> TimeManager::ParseDate(const std::string& s) {
  // yyyy-MM-dd HH:mm:ss
  pf::DateTime t;
  // The length is tested first, which makes the fixed positions valid to index. Unpadded text such
  // as "2024-2-3 10:00:00" fails here.
  if (s.size() != 19 || s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' || s[16] != ':') return std::nullopt;
  if (!ReadNumber(s, 0, 4, t.year) || !ReadNumber(s, 5, 2, t.month) || !ReadNumber(s, 8, 2, t.day) ||
      !ReadNumber(s, 11, 2, t.hour) || !ReadNumber(s, 14, 2, t.minute) || !ReadNumber(s, 17, 2, t.second))
    return std::nullopt;
  // The month is checked before DaysInMonth is asked, so that call never gets a month outside 1 to
  // 12. A date such as 2024-02-30 is refused.
  if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > pf::DateTime::DaysInMonth(t.year, t.month) ||
      t.hour > 23 || t.minute > 59 || t.second > 59)
    return std::nullopt;
  return t;
}

// For years 1 to 9999 ParseDate can read the text back. Milliseconds are dropped, so a stored time
// can be up to 999 ms earlier than the clock was.
std::string TimeManager::FormatDate(const pf::DateTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return text;
}

pf::DateTime TimeManager::DateStrToLocalDateTime(const std::string& dateStr) const {
  if (auto t = ParseDate(dateStr)) return *t;
  pf::Log::Error("cannot convert dateStr : " + dateStr);
  // Unreadable text counts as the device's present time here, whereas ReadEntry returns nothing
  // for it.
  return DeviceNow();
}

std::optional<pf::DateTime> TimeManager::ReadEntry(const std::string& entryName) const {
  const std::string text = Values::GetPrevDateTimeString(entryName);
  if (text.empty()) return std::nullopt;
  auto t = ParseDate(text);
  if (!t) pf::Log::Error("cannot convert dateStr : " + text + " (entry " + entryName + "); read as never written");
  return t;
}

pf::DateTime TimeManager::SetDateToMidNight(const pf::DateTime& t) {
  pf::DateTime m = t;
  m.hour = m.minute = m.second = m.millisecond = 0;
  return m;
}

pf::DateTime TimeManager::GetMidNightTime(const pf::DateTime& current) const {
  const int country = RegionSaves::CountryOr(1).Get();  // a region not chosen yet reads as JP
  const int region = RegionOffsetSeconds(country);
  // current is local wall time: find its instant, then the next midnight on the region's clock.
  const int64_t guess = WallMillis(current);
  // The offset is looked up as if the wall time were UTC, then subtracted to reach the real
  // instant.
  const int64_t instant = guess - clock().LocalOffsetSeconds(guess) * 1000LL;
  pf::DateTime regional = SetDateToMidNight(pf::DateTime::FromUnixMillis(instant, region));
  // Goes to the end of the region's current day. For a device at UTC+9 and region 2, 10:00 local
  // is 01:00 UTC, or 21:00 the day before in the region; its next midnight is 04:00 UTC, returned
  // as 13:00 local.
  const int64_t midnight = regional.ToUnixMillis(region) + kMsPerDay;
  return pf::DateTime::FromUnixMillis(midnight, clock().LocalOffsetSeconds(midnight));
}

TimeManager::TimeSpan TimeManager::GetTimeUntilMidNight() const {
  const pf::DateTime now = GetCurrentTimeInstant();
  // Exactly at midnight this is a full day and not zero, because the midnight used is the
  // following one.
  return TimeSpan{WallMillis(GetMidNightTime(now)) - WallMillis(now)};
}

void TimeManager::InitializePiggyBank() {
  const int hours = GetHourDifferenceWithPreviousEntry(Values::PIGGY_BANK_START_DATE_STR);
  // kNotReady is a code and not a number of hours, so it must not reach the subtraction below.
  if (hours == kNotReady) return;
  // The period ends as soon as the whole hours reach the limit: with 48 allowed, 47 h 59 min
  // counts as 47 and leaves it running.
  if (piggyBankRemainHourNum - hours <= 0) {
    SetCurrentDateOnEntry(Values::PIGGY_BANK_START_DATE_STR);
    Values::ResetWinInPackage("piggy_bank_level_progress");
    Values::ResetWinInPackage("piggy_bank_previous_level_progress");
  }
}

// ---- Differences ----

int TimeManager::GetDateDifference(const pf::DateTime& prev, const pf::DateTime& curr) {
  // Counts calendar days and not spans of 24 hours: from 23:59 to 00:01 the next day is 1, though
  // the hour difference is 0.
  return static_cast<int>(curr.DaysSinceEpoch() - prev.DaysSinceEpoch());
}

// Holds the text handling shared by the day, hour and minute versions; diff supplies the unit. An
// unreadable earlier date gives kMissing, but an unreadable current one is replaced by the
// device's time.
int TimeManager::TextDifference(const std::string& currDateStr, const std::string& prevDateStr, Difference diff) const {
  if (prevDateStr.empty()) return kMissing;
  auto prev = ParseDate(prevDateStr);
  if (!prev) {
    pf::Log::Error("cannot convert dateStr : " + prevDateStr + "; read as never written");
    return kMissing;
  }
  return diff(*prev, DateStrToLocalDateTime(currDateStr));
}

int TimeManager::EntryDifference(const std::string& entryName, Difference diff) const {
  auto prev = ReadEntry(entryName);
  // Tested before the clock's state, so an entry never written gives kMissing even while no
  // reading exists.
  if (!prev) return kMissing;
  if (!isTimeInitialized) return kNotReady;
  return diff(*prev, GetCurrentTimeInstant());
}

int TimeManager::GetDateDifference(const std::string& currDateStr, const std::string& prevDateStr) const {
  // The type of the Difference parameter picks the overload that takes two DateTime values.
  return TextDifference(currDateStr, prevDateStr, &TimeManager::GetDateDifference);
}

int TimeManager::GetDateDifferenceWithPreviousEntry(const std::string& entryName) const {
  return EntryDifference(entryName, &TimeManager::GetDateDifference);
}

int TimeManager::GetHourDifference(const pf::DateTime& prev, const pf::DateTime& curr) {
  // Division drops the fraction toward zero: 1 h 59 min gives 1, and 30 minutes in the wrong
  // direction gives 0.
  return static_cast<int>((WallMillis(curr) - WallMillis(prev)) / kMsPerHour);
}

int TimeManager::GetHourDifference(const std::string& currDateStr, const std::string& prevDateStr) const {
  return TextDifference(currDateStr, prevDateStr, &TimeManager::GetHourDifference);
}

int TimeManager::GetHourDifferenceWithPreviousEntry(const std::string& entryName) const {
  return EntryDifference(entryName, &TimeManager::GetHourDifference);
}

int TimeManager::GetMinuteDifference(const pf::DateTime& prev, const pf::DateTime& curr) {
  return static_cast<int>((WallMillis(curr) - WallMillis(prev)) / kMsPerMinute);
}

int TimeManager::GetMinuteDifference(const std::string& currDateStr, const std::string& prevDateStr) const {
  return TextDifference(currDateStr, prevDateStr, &TimeManager::GetMinuteDifference);
}

int TimeManager::GetMinuteDifferenceWithPreviousEntry(const std::string& entryName) const {
  return EntryDifference(entryName, &TimeManager::GetMinuteDifference);
}

void TimeManager::GetMinuteDifferenceWithPreviousEntry(const std::string& entryName,
                                                       std::function<void(int)> callback) {
  // The answer may come after this call has returned, so the name and callback are captured by
  // value. The entry is read at that point and includes anything written in the meantime.
  GetInternetTime([this, entryName, callback](pf::DateTime now) {
    auto prev = ReadEntry(entryName);
    pf::Log::Warning("prevDateStr : " + (prev ? FormatDate(*prev) : std::string()));
    pf::Log::Warning("current : " + FormatDate(now));
    int answer = !prev ? kMissing : !isTimeInitialized ? kNotReady : GetMinuteDifference(*prev, now);
    if (callback) callback(answer);
  });
}

TimeManager::TimeSpan TimeManager::GetTimeSpanWithPreviousEntry(const std::string& entryName) const {
  auto prev = ReadEntry(entryName);
  // The missing code is returned as that many days. Unlike the integer differences, this method
  // has no not-ready answer and uses the best time known before a reading.
  if (!prev) return TimeSpan{kMissing * kMsPerDay};
  return TimeSpan{WallMillis(GetCurrentTimeInstant()) - WallMillis(*prev)};
}

// ---- Texts ----

std::string TimeManager::GetLocalizedTimeExpression(int units, const std::string& noun) {
  // Only English gets a space and a plural, as in "1 Day" and "2 Days"; other languages join
  // number and noun directly.
  if (Translations::CurrentLanguage() == "English")
    return std::to_string(units) + " " + noun + (units >= 2 ? "s" : "");
  return std::to_string(units) + noun;
}

std::string TimeManager::GetRemainTimeShortString(TimeSpan span) {
  // The sign is dropped, so a moment two hours past reads the same as one two hours ahead.
  const int64_t ms = std::llabs(span.count());
  const std::pair<int64_t, const char*> units[] = {
      {ms / kMsPerDay, "Day"}, {ms / kMsPerHour, "Hour"}, {ms / kMsPerMinute, "Minute"}, {ms / 1000, "Second"}};
  // The largest unit that is not zero wins and the rest is cut off: 25 hours give 1 day, 90
  // minutes give 1 hour. Less than a second gives "-".
  for (auto& [n, token] : units)
    if (n > 0) return GetLocalizedTimeExpression(static_cast<int>(n), Translations::Translate(token));
  return "-";
}

std::string TimeManager::GetGeneralRemainTimeString(TimeSpan span) {
  const int64_t total = span.count() / 1000;
  // Hours are not wrapped into days: 93,784,000 ms are 93,784 s and give "26:03:04".
  const int64_t hours = total / 3600, minutes = (total / 60) % 60, seconds = total % 60;
  char text[48];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(hours),
                static_cast<long long>(minutes), static_cast<long long>(seconds));
  return text;
}

// ---- Countdowns ----

void TimeManager::InitTask(TimeCountingTask& task) {
  if (!task.timeCountInitializer) {
    pf::Log::Error("time count initializer is null!");
    return;
  }
  task.timeSpan = task.timeCountInitializer();
  // Reports the new span at once, so a display need not wait for the next frame.
  if (task.timeCountCallback) task.timeCountCallback(task.timeSpan);
}

TimeManager::TaskHandle TimeManager::AddTimeCountingTaskListener(std::function<TimeSpan()> initializer,
                                                                 std::function<void()> onTimeCountEnd,
                                                                 std::function<void(TimeSpan)> timeCountCallback,
                                                                 pf::Object* owner) {
  auto task = std::make_shared<TimeCountingTask>();
  task->timeCountInitializer = std::move(initializer);
  task->onTimeCountEnd = std::move(onTimeCountEnd);
  task->timeCountCallback = std::move(timeCountCallback);
  task->owner = pf::Ref<pf::Object>(owner);
  // Kept apart from the reference, which alone could not tell a task without an owner from one
  // whose owner is gone.
  task->hasOwner = owner != nullptr;
  AddTimeCountingTaskListener(task);
  return task;
}

void TimeManager::AddTimeCountingTaskListener(const TaskHandle& task) {
  if (!task) return;
  // The task is listed before its first callback runs, so a callback that removes it finds it in
  // the list.
  timeCountingTasks.push_back(task);
  InitTask(*task);
}

void TimeManager::RemoveTimeCountingTaskListener(const TaskHandle& task) {
  // Matches by handle identity, so the handle that was added is needed. One entry goes per call,
  // and an unknown handle changes nothing.
  auto it = std::find(timeCountingTasks.begin(), timeCountingTasks.end(), task);
  if (it != timeCountingTasks.end()) timeCountingTasks.erase(it);
}
