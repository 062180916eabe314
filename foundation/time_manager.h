#pragma once
// The game clock: reads the time at start and on every return from the background, then counts
// unscaled seconds from that reading. Writes and compares the date entries
// ("yyyy-MM-dd HH:mm:ss" under name + "_prev_date_time"), gives day, hour and minute differences,
// the next regional midnight and remaining-time texts, and ticks the countdown tasks.
//
// The reading is the back-end's time when it answers (useSystemTime clear and a back-end clock
// connected), else the device clock. Either way the game's time never goes back before the latest
// time it has saved: a device clock set back waits at that mark, so a day once claimed never
// opens again and a running window ends when it ends.
//
// Date-times are local wall-clock fields (pf::DateTime); the time zone comes from the engine's
// clock, so tests inject both.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/foundation_links.h"
#include "foundation/singleton.h"
#include "platform/core/clock.h"
#include "platform/core/event.h"

class TimeManager : public Singleton<TimeManager> {
 public:
  using TimeSpan = std::chrono::milliseconds;

  // A countdown; the caller keeps the handle to remove it. A task with an owner stops once that
  // object is destroyed.
  class TimeCountingTask {
   public:
    std::function<TimeSpan()> timeCountInitializer;
    std::function<void()> onTimeCountEnd;
    std::function<void(TimeSpan)> timeCountCallback;
    TimeSpan timeSpan{0};
    pf::Ref<pf::Object> owner;
    bool hasOwner = false;
  };
  using TaskHandle = std::shared_ptr<TimeCountingTask>;

  // Answer of the differences for an entry never written (or unreadable).
  static constexpr int kMissing = 10000;
  // Answer of the differences with an entry while the clock is not read yet.
  static constexpr int kNotReady = -1;
  static constexpr const char* kDateFormat = "yyyy-MM-dd HH:mm:ss";
  // How long a reading waits for the back-end before it takes the device clock (unscaled seconds).
  static constexpr float kServerWaitSeconds = 5;
  // The latest time is saved at least this often while the game runs (milliseconds of game time).
  static constexpr int64_t kSaveLatestEveryMs = 10000;

  // The back-end's clock is FoundationLinks::serverTimeRequest; unfilled, the device clock is read.
  using ServerTimeAnswer = FoundationLinks::ServerTimeAnswer;

  bool useSystemTime = true;
  pf::DateTime currentTime{};
  const pf::DateTime defaultTime{1, 1, 1, 0, 0, 0, 0};
  // Whole hours of a piggy-bank window (from the game configuration).
  int piggyBankRemainHourNum = 72;
  int dateOffset = 0;
  bool isTimeInitialized = false;
  pf::DateTime initializedInternetTime{};
  double secondsAfterInternetTimeInitialized = 0;
  std::vector<TaskHandle> timeCountingTasks;
  // Raised after every reading of the clock (start, resume), once the piggy bank and the countdowns
  // have taken it.
  pf::Event<> onTimeInitialized;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

  // ---- Clock ----
  // Before a reading: the device's local now, never before the latest saved time; while the
  // back-end is asked, the latest saved time itself (the device's now when none is saved).
  pf::DateTime GetCurrentTimeInstant() const;
  // The same instant as Unix milliseconds (without the developer's day offset).
  int64_t GetCurrentUnixMillis() const;
  // "server" or "device": where the current reading came from; empty before the first one.
  const std::string& TimeSource() const { return timeSource; }
  void GetInternetTime(std::function<void(pf::DateTime)> callback = {});
  void InitTimeSetting();
  void AfterTimeInitialized(pf::DateTime now);
  void SetCurrentDateOnEntry(const std::string& entryName);
  void ShiftEntryTimeByHours(const std::string& entryName, float hours);
  // The text as local time; on failure logs "cannot convert dateStr : " + text and answers now.
  pf::DateTime DateStrToLocalDateTime(const std::string& dateStr) const;
  static std::optional<pf::DateTime> ParseDate(const std::string& dateStr);
  static std::string FormatDate(const pf::DateTime& t);
  static pf::DateTime SetDateToMidNight(const pf::DateTime& t);
  // The next midnight in the player's region, as local time, later than current.
  pf::DateTime GetMidNightTime(const pf::DateTime& current) const;
  TimeSpan GetTimeUntilMidNight() const;
  void InitializePiggyBank();
  void SetDateOffset(int days) { dateOffset = days; }

  // ---- Differences (whole units, truncated toward zero) ----
  static int GetDateDifference(const pf::DateTime& prev, const pf::DateTime& curr);
  int GetDateDifference(const std::string& currDateStr, const std::string& prevDateStr) const;
  int GetDateDifferenceWithPreviousEntry(const std::string& entryName) const;
  static int GetHourDifference(const pf::DateTime& prev, const pf::DateTime& curr);
  int GetHourDifference(const std::string& currDateStr, const std::string& prevDateStr) const;
  int GetHourDifferenceWithPreviousEntry(const std::string& entryName) const;
  static int GetMinuteDifference(const pf::DateTime& prev, const pf::DateTime& curr);
  int GetMinuteDifference(const std::string& currDateStr, const std::string& prevDateStr) const;
  int GetMinuteDifferenceWithPreviousEntry(const std::string& entryName) const;
  void GetMinuteDifferenceWithPreviousEntry(const std::string& entryName, std::function<void(int)> callback);
  // Now minus the entry; kMissing days for an entry never written or unreadable.
  TimeSpan GetTimeSpanWithPreviousEntry(const std::string& entryName) const;

  // ---- Texts ----
  static std::string GetRemainTimeShortString(TimeSpan span);
  static std::string GetLocalizedTimeExpression(int units, const std::string& noun);
  static std::string GetGeneralRemainTimeString(TimeSpan span);

  // ---- Countdowns ----
  // owner: the object the countdown belongs to; it stops when the owner is destroyed.
  TaskHandle AddTimeCountingTaskListener(std::function<TimeSpan()> initializer, std::function<void()> onTimeCountEnd,
                                         std::function<void(TimeSpan)> timeCountCallback,
                                         pf::Object* owner = nullptr);
  void AddTimeCountingTaskListener(const TaskHandle& task);
  void RemoveTimeCountingTaskListener(const TaskHandle& task);

  // Local wall time <-> milliseconds on one line (for arithmetic on wall times).
  static int64_t WallMillis(const pf::DateTime& t) { return t.ToUnixMillis(0); }
  static pf::DateTime FromWallMillis(int64_t ms) { return pf::DateTime::FromUnixMillis(ms, 0); }

 private:
  const pf::Clock& clock() const;
  pf::DateTime DeviceNow() const { return clock().NowLocal(); }
  int64_t DeviceWallMillis(int64_t unixMillis) const;
  int64_t CountedMillis() const { return static_cast<int64_t>(secondsAfterInternetTimeInitialized * 1000.0); }
  // The instants before a reading (see GetCurrentTimeInstant).
  int64_t UnreadUnixMillis() const;
  int64_t UnreadWallMillis() const;
  bool AsksServer() const { return !useSystemTime && FoundationLinks::Get().serverTimeRequest.filled(); }
  // Takes a reading of the source, not before the latest saved time, and answers the waiting
  // callers.
  void FinishReading(int64_t unixMillis, const std::string& source);
  // The latest saved time, merged into the one of this run (the later of both).
  void LoadLatest();
  void SaveLatest();
  void AdvanceLatest();

  std::string timeSource;
  int64_t readingUnixMillis = 0;
  int64_t readingWallMillis = 0;
  bool waitingForServer = false;
  float serverWaitedSeconds = 0;
  int readingNumber = 0;
  bool afterReadingWaits = false;
  std::vector<std::function<void(pf::DateTime)>> waitingReads;
  // The buffer of Update's copy of the countdowns.
  std::vector<TaskHandle> taskPass;
  // The latest game time of this run or saved before it (Unix and local wall milliseconds), and
  // the one last written.
  std::optional<int64_t> latestUnixMillis, latestWallMillis, savedUnixMillis;
  // The stored entry's date; nullopt (logged when unreadable) for a missing or unreadable entry.
  std::optional<pf::DateTime> ReadEntry(const std::string& entryName) const;
  using Difference = int (*)(const pf::DateTime& prev, const pf::DateTime& curr);
  // The difference between texts, or with a stored entry, by the missing and not-ready rules.
  int TextDifference(const std::string& currDateStr, const std::string& prevDateStr, Difference diff) const;
  int EntryDifference(const std::string& entryName, Difference diff) const;
  static void InitTask(TimeCountingTask& task);
  static bool TaskAlive(const TimeCountingTask& task) {
    return !task.hasOwner || (task.owner && !task.owner->IsDestroyPending());
  }
};
