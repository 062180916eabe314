/*
 * Tests the game clock with its saved date entries and countdown tasks, and the network gate. The
 * clock reads the device, or a back-end if set to, and then counts on by itself; a pause makes it
 * not ready until it resumes and reads again. It saves its latest time and does not go back before
 * it, so table cases clear the preferences before using an earlier date. They also destroy the old
 * manager and step before making another, because a second manager removes itself.
 */
#include "foundation/time_manager.h"

#include <gtest/gtest.h>

#include "foundation/foundation_saves.h"
#include "foundation/localization.h"
#include "foundation/network_manager.h"
#include "foundation/values.h"
#include "platform/core/log.h"
#include "platform/core/network.h"
#include "platform/core/runner.h"
#include "platform/core/time.h"
#include "platform/storage/prefs.h"

namespace {

using pf::DateTime;
using pf::PlayerPrefs;
using Span = TimeManager::TimeSpan;
constexpr int kHour = 3600;

// A DateTime holds plain calendar fields without a zone; the offset of 0 reads them as UTC.
int64_t Utc(const DateTime& t) { return t.ToUnixMillis(0); }

class TimeManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  }
  // A started clock whose device reads the UTC instant in the given zone.
  TimeManager* StartAt(const DateTime& utc, int offsetSeconds) {
    runner.clock().SetOffsetSeconds(offsetSeconds);
    // Zone and time are set before the manager is added, because it takes its first reading when
    // it starts in the step below.
    runner.clock().SetNowUnixMillis(Utc(utc));
    auto* tm = pf::GameObject::Create("TimeManager")->AddComponent<TimeManager>();
    runner.Step();
    return tm;
  }
  pf::HeadlessRunner runner;
};

// The two times are in different zones: nowUtc is an instant in UTC, while stored is text in the
// local time of the device, as the manager itself would have written it.
struct DayCase {
  const char* name;
  int offsetHours;
  DateTime nowUtc;
  const char* stored;  // nullptr: never written
  int expected;
};

TEST_F(TimeManagerTest, DayDifferencesCountLocalMidnights) {
  // In Tokyo 15:30 UTC is 00:30 on the 11th, so an entry from 23:00 on the 10th is one day old
  // after only 90 minutes. In New York the same instant is 10:30 on the 10th, the day of the
  // entry, so the answer is 0. From 28 February 2028 the count passes the 29th and reaches 1
  // March, which makes 2.
  const DayCase cases[] = {
      {"23:59 yesterday, now 00:01", 0, {2026, 3, 10, 0, 1, 0}, "2026-03-09 23:59:00", 1},
      {"00:01 today, now 23:59", 0, {2026, 3, 10, 23, 59, 0}, "2026-03-10 00:01:00", 0},
      {"Tokyo already past midnight", 9, {2026, 3, 10, 15, 30, 0}, "2026-03-10 23:00:00", 1},
      {"New York still the same day", -5, {2026, 3, 10, 15, 30, 0}, "2026-03-10 01:00:00", 0},
      {"across a month and a leap day", 0, {2028, 3, 1, 12, 0, 0}, "2028-02-28 12:00:00", 2},
      {"a week back across the year", 0, {2027, 1, 3, 8, 0, 0}, "2026-12-27 22:00:00", 7},
      {"never written", 0, {2026, 3, 10, 12, 0, 0}, nullptr, TimeManager::kMissing},
      {"unreadable text", 0, {2026, 3, 10, 12, 0, 0}, "yesterday", TimeManager::kMissing},
      {"month 13", 0, {2026, 3, 10, 12, 0, 0}, "2026-13-01 00:00:00", TimeManager::kMissing},
  };
  for (const DayCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the entry of the case before and the clock's saved marks. The cases do not run in
    // date order: the one in 2028 comes before the one in 2027, and its mark would hold the clock
    // in 2028.
    PlayerPrefs::DeleteAll();
    if (c.stored) Values::SetPrevDateTimeString("daily", c.stored);
    TimeManager* tm = StartAt(c.nowUtc, c.offsetHours * kHour);
    EXPECT_EQ(tm->GetDateDifferenceWithPreviousEntry("daily"), c.expected);
    // Every difference with an entry answers a missing or unreadable one alike.
    if (c.expected == TimeManager::kMissing) {
      EXPECT_EQ(tm->GetHourDifferenceWithPreviousEntry("daily"), TimeManager::kMissing);
      EXPECT_EQ(tm->GetMinuteDifferenceWithPreviousEntry("daily"), TimeManager::kMissing);
      // The span form has no code of its own for a missing entry: it gives kMissing counted in
      // days.
      EXPECT_EQ(tm->GetTimeSpanWithPreviousEntry("daily"), std::chrono::hours(24 * TimeManager::kMissing));
      int answer = 0;
      // The callback form has to answer before it returns, since the local variable is read on the
      // next line.
      tm->GetMinuteDifferenceWithPreviousEntry("daily", [&](int v) { answer = v; });
      EXPECT_EQ(answer, TimeManager::kMissing);
    }
    pf::Destroy(tm->gameObject());
    // The step completes the removal; otherwise the next case's manager would be the duplicate and
    // destroy itself.
    runner.Step();
  }
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "cannot convert dateStr : yesterday"));
}

TEST_F(TimeManagerTest, EntriesWhileTheClockIsNotReady) {
  TimeManager* tm = StartAt({2026, 3, 10, 12, 0, 0}, 0);
  tm->OnApplicationPause(true);
  // A missing entry is reported as missing even while the clock is not ready, so this check comes
  // before the one for readiness. An entry that exists gives kNotReady instead.
  EXPECT_EQ(tm->GetDateDifferenceWithPreviousEntry("never"), TimeManager::kMissing);
  Values::SetPrevDateTimeString("written", "2026-03-09 12:00:00");
  EXPECT_EQ(tm->GetDateDifferenceWithPreviousEntry("written"), TimeManager::kNotReady);
  EXPECT_EQ(tm->GetHourDifferenceWithPreviousEntry("written"), TimeManager::kNotReady);
  EXPECT_EQ(tm->GetMinuteDifferenceWithPreviousEntry("written"), TimeManager::kNotReady);
  tm->OnApplicationPause(false);
  // The resume reads the device clock at once, with no step needed: noon on the 9th to noon on the
  // 10th is 24 hours.
  EXPECT_EQ(tm->GetHourDifferenceWithPreviousEntry("written"), 24);
}

TEST_F(TimeManagerTest, HourAndMinuteDifferencesTruncateAndTakeTheCurrentTextFirst) {
  TimeManager* tm = StartAt({2026, 3, 10, 12, 0, 0}, 0);
  const DateTime base{2026, 3, 10, 12, 0, 0};
  const DateTime later59{2026, 3, 10, 12, 59, 0}, earlier59{2026, 3, 10, 11, 1, 0};
  // The DateTime forms take the earlier reading first and give second minus first. They cut
  // towards zero: 59 minutes either way is 0 hours, 25.5 hours is 25, and minus 90 seconds is -1
  // minute, where rounding down would give -2.
  EXPECT_EQ(TimeManager::GetHourDifference(base, later59), 0);
  EXPECT_EQ(TimeManager::GetHourDifference(base, earlier59), 0);
  EXPECT_EQ(TimeManager::GetHourDifference(base, DateTime{2026, 3, 11, 13, 30, 0}), 25);
  EXPECT_EQ(TimeManager::GetMinuteDifference(base, DateTime{2026, 3, 10, 12, 1, 59}), 1);
  EXPECT_EQ(TimeManager::GetMinuteDifference(base, DateTime{2026, 3, 10, 11, 58, 30}), -1);

  // The text forms take their arguments the other way round, current before previous. Here 25
  // hours give 2, since two midnights lie between the texts; the hour form below cuts 2.5 hours to
  // 2.
  EXPECT_EQ(tm->GetDateDifference("2026-03-12 00:00:00", "2026-03-10 23:00:00"), 2);
  EXPECT_EQ(tm->GetHourDifference("2026-03-10 15:00:00", "2026-03-10 12:30:00"), 2);
  EXPECT_EQ(tm->GetMinuteDifference("2026-03-10 12:30:00", "2026-03-10 12:00:00"), 30);
  for (const char* prev : {"", "garbage"}) {
    EXPECT_EQ(tm->GetDateDifference("2026-03-12 00:00:00", prev), TimeManager::kMissing);
    EXPECT_EQ(tm->GetHourDifference("2026-03-12 00:00:00", prev), TimeManager::kMissing);
    EXPECT_EQ(tm->GetMinuteDifference("2026-03-12 00:00:00", prev), TimeManager::kMissing);
  }
}

// Both times are in UTC, so the expected midnight can be compared whatever zone the device has.
struct MidnightCase {
  const char* name;
  int country;  // 0: not stored
  int deviceOffsetHours;
  DateTime nowUtc;
  DateTime expectedUtc;
};

TEST_F(TimeManagerTest, RegionalMidnightIsTheRegionsOwnWhateverTheDeviceZone) {
  // Midnight in Japan is 15:00 UTC, so one second past it the next is a whole day away. The US
  // cases use UTC-4, the eastern summer time in force on that date: at 02:00 UTC it is still 22:00
  // on the 9th there, so midnight comes two hours later, at 04:00 UTC on the 10th.
  const MidnightCase cases[] = {
      {"JP, device in UTC", 1, 0, {2026, 3, 10, 12, 0, 0}, {2026, 3, 10, 15, 0, 0}},
      {"JP, device in New York", 1, -5, {2026, 3, 10, 14, 0, 0}, {2026, 3, 10, 15, 0, 0}},
      {"JP, just past its midnight", 1, 0, {2026, 3, 10, 15, 0, 1}, {2026, 3, 11, 15, 0, 0}},
      {"US, device in Tokyo", 2, 9, {2026, 3, 10, 20, 0, 0}, {2026, 3, 11, 4, 0, 0}},
      {"US, device in UTC", 2, 0, {2026, 3, 10, 2, 0, 0}, {2026, 3, 10, 4, 0, 0}},
      {"country missing reads JP", 0, 2, {2026, 3, 10, 16, 0, 0}, {2026, 3, 11, 15, 0, 0}},
      {"other country: UTC", 5, 9, {2026, 3, 10, 16, 0, 0}, {2026, 3, 11, 0, 0, 0}},
  };
  for (const MidnightCase& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerPrefs::DeleteAll();
    // Country 0 writes nothing, so that case goes through the default for a missing value rather
    // than through a stored zero.
    if (c.country) RegionSaves::Country().Set(c.country);
    TimeManager* tm = StartAt(c.nowUtc, c.deviceOffsetHours * kHour);
    const int offset = c.deviceOffsetHours * kHour;
    DateTime midnight = tm->GetMidNightTime(tm->GetCurrentTimeInstant());
    // The midnight belongs to the region but is expressed in the local time of the device. For
    // Japan with the device in New York, 15:00 UTC is expected as 10:00.
    EXPECT_EQ(midnight, DateTime::FromUnixMillis(Utc(c.expectedUtc), offset));
    // The game clock has run one frame since the reading.
    EXPECT_NEAR(static_cast<double>(tm->GetTimeUntilMidNight().count()),
                static_cast<double>(Utc(c.expectedUtc) - Utc(c.nowUtc)), 100);
    pf::Destroy(tm->gameObject());
    runner.Step();
  }
}

TEST_F(TimeManagerTest, CountsUnscaledSecondsAndRereadsTheDeviceOnResume) {
  TimeManager* tm = StartAt({2026, 3, 10, 12, 0, 0}, 0);
  // With the time scale at 0, scaled time stands still; the ten seconds stepped here must reach
  // the clock all the same.
  pf::Time::SetTimeScale(0);
  runner.StepSeconds(10);
  pf::Time::SetTimeScale(1);
  EXPECT_NEAR(static_cast<double>(TimeManager::WallMillis(tm->GetCurrentTimeInstant()) -
                                  Utc({2026, 3, 10, 12, 0, 0})),
              10000, 50);
  // In the background the device clock moves; the game clock picks it up on return.
  tm->OnApplicationPause(true);
  runner.clock().SetNowUnixMillis(Utc({2026, 3, 11, 8, 0, 0}));
  tm->OnApplicationPause(false);
  // Exact equality holds because no frame runs between the resume and this reading.
  EXPECT_EQ(tm->GetCurrentTimeInstant(), (DateTime{2026, 3, 11, 8, 0, 0}));
  // The developer's day offset counts only outside release builds.
  tm->SetDateOffset(3);
  EXPECT_EQ(tm->GetCurrentTimeInstant().day, 11);
  Values::IsReleaseVersion = false;
  EXPECT_EQ(tm->GetCurrentTimeInstant().day, 14);
}

TEST_F(TimeManagerTest, EntriesAreWrittenAndShiftedInTheSavedForm) {
  TimeManager* tm = StartAt({2026, 3, 10, 7, 5, 9}, 0);
  tm->SetCurrentDateOnEntry("login");
  EXPECT_EQ(Values::GetPrevDateTimeString("login"), "2026-03-10 07:05:09");
  // Half hours count, and the date changes with the time: 07:05:09 less 7 h 30 min is 23:35:09 on
  // the day before.
  tm->ShiftEntryTimeByHours("login", -7.5f);
  EXPECT_EQ(Values::GetPrevDateTimeString("login"), "2026-03-09 23:35:09");
  // Shifting an entry that does not exist must not create one.
  tm->ShiftEntryTimeByHours("missing", 2);
  EXPECT_FALSE(Values::HasPrevDateString("missing"));
  // A window never started restarts at once.
  Values::ClearPrevDateTimeString(Values::PIGGY_BANK_START_DATE_STR);
  // Gives the progress a value other than zero, so that the 0 read below shows that the restart
  // cleared it.
  Values::IncreaseWinInPackage("piggy_bank_level_progress", 4);
  tm->InitializePiggyBank();
  EXPECT_EQ(Values::GetPrevDateTimeString(Values::PIGGY_BANK_START_DATE_STR), "2026-03-10 07:05:09");
  EXPECT_EQ(Values::GetWinInPackage("piggy_bank_level_progress"), 0);
}

TEST_F(TimeManagerTest, RemainingTimeTexts) {
  // The expected texts are built from translated words, so the language has to be set before they
  // are looked up.
  Translations::SetCurrentLanguage("English");
  using std::chrono::hours, std::chrono::minutes, std::chrono::seconds, std::chrono::milliseconds;
  const std::string day = Translations::Translate("Day"), second = Translations::Translate("Second");
  // The short form shows just the largest unit, cut to a whole number: 47 hours are 1 day, without
  // the plural ending. A negative span is shown by its size, so minus 48 hours reads as 2 days,
  // and less than one second gives a dash.
  EXPECT_EQ(TimeManager::GetRemainTimeShortString(hours(47)), "1 " + day);
  EXPECT_EQ(TimeManager::GetRemainTimeShortString(-hours(48)), "2 " + day + "s");
  EXPECT_EQ(TimeManager::GetRemainTimeShortString(seconds(59)), "59 " + second + "s");
  EXPECT_EQ(TimeManager::GetRemainTimeShortString(milliseconds(500)), "-");
  // Hours are not carried over into days, so 27 stays 27, and the field grows beyond two digits
  // when it must, as with 123.
  EXPECT_EQ(TimeManager::GetGeneralRemainTimeString(hours(27) + minutes(5) + seconds(9)), "27:05:09");
  EXPECT_EQ(TimeManager::GetGeneralRemainTimeString(hours(123) + seconds(1)), "123:00:01");
}

TEST_F(TimeManagerTest, CountdownsRestartEndWithTheirOwnerAndSurviveChangesDuringThePass) {
  TimeManager* tm = StartAt({2026, 3, 10, 12, 0, 0}, 0);
  // An initializer of zero reports zero until a frame takes it below, then ends and restarts.
  int ends = 0;
  std::vector<int64_t> reports;
  // The first function gives the starting span, the second runs at the end, and the third receives
  // what is left. Adding the task reports once straight away, before any frame.
  auto zero = tm->AddTimeCountingTaskListener([] { return Span{0}; }, [&] { ++ends; },
                                              [&](Span s) { reports.push_back(s.count()); });
  ASSERT_EQ(reports, std::vector<int64_t>{0});
  runner.Step();
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(reports.size(), 2u);  // the restart reports its fresh span
  tm->RemoveTimeCountingTaskListener(zero);

  // Owned by an object: stops once the object is destroyed.
  auto* owner = pf::GameObject::Create("timer label");
  int ownedTicks = 0;
  tm->AddTimeCountingTaskListener([] { return Span{60000}; }, {}, [&](Span) { ++ownedTicks; }, owner);
  runner.Step(2);
  // One report comes from adding the task and one from each of the two frames.
  EXPECT_EQ(ownedTicks, 3);
  pf::Destroy(owner);
  runner.Step(3);
  EXPECT_EQ(ownedTicks, 3);
  // Nobody removed the owned task by hand, so the manager has to drop it by itself once the owner
  // is gone.
  EXPECT_TRUE(tm->timeCountingTasks.empty());

  // A callback that removes another task and adds a new one: neither breaks the pass.
  TimeManager::TaskHandle second;
  int secondTicks = 0, addedTicks = 0;
  bool changed = false;
  tm->AddTimeCountingTaskListener([] { return Span{60000}; }, {}, [&](Span) {
    // Adding this task calls the callback at once, while second is still empty, so that first call
    // must do nothing. The changed flag then limits the removal and the addition to a single pass.
    if (!second || changed) return;
    changed = true;
    tm->RemoveTimeCountingTaskListener(second);
    tm->AddTimeCountingTaskListener([] { return Span{60000}; }, {}, [&](Span) { ++addedTicks; });
  });
  second = tm->AddTimeCountingTaskListener([] { return Span{60000}; }, {}, [&](Span) { ++secondTicks; });
  runner.Step(2);
  // The first task's callback removes this one earlier in the same pass, so it must be skipped
  // when its turn would come.
  EXPECT_EQ(secondTicks, 1);  // only its own start
  // A task added during a pass reports on being added but is not advanced in that pass; otherwise
  // the count would be 3.
  EXPECT_EQ(addedTicks, 2);   // its start and the next frame
  // A task made this way has no initializer, so there is no span to start from and the log must
  // say so.
  auto missing = std::make_shared<TimeManager::TimeCountingTask>();
  tm->AddTimeCountingTaskListener(missing);
  runner.Step();
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "time count initializer is null!"));
}

TEST_F(TimeManagerTest, SurvivesSceneLoadsAndALaterDuplicateDestroysItself) {
  runner.engine().RegisterScene("A", [](pf::Scene&) {});
  runner.engine().RegisterScene("B", [](pf::Scene&) {
    // Loading B makes a second manager while the first, kept across loads, is still alive.
    pf::GameObject::Create("Second TimeManager")->AddComponent<TimeManager>();
  });
  ASSERT_TRUE(runner.engine().LoadSceneNow("A"));
  auto* first = pf::GameObject::Create("TimeManager")->AddComponent<TimeManager>();
  runner.Step();
  ASSERT_TRUE(runner.engine().LoadSceneNow("B"));
  // The duplicate is gone only after this step, so the search for managers has to come later.
  runner.Step();
  auto all = pf::GameObject::FindObjectsOfType<TimeManager>();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0], first);
  EXPECT_EQ(TimeManager::Instance(), first);
}

constexpr int64_t kHourMs = 3600LL * 1000;

struct ClockMoveCase {
  const char* name;
  // The two lists run in parallel: entry i of gameHours is what the clock must show after move i
  // of deviceHours.
  std::vector<int> deviceHours;  // the device clock at each start, in hours from the first
  std::vector<int> gameHours;    // the game clock read then
};

// The player sets the device clock between two starts (a new process, or a return from the
// background): the game's time goes forward with it, never back before the latest time it saved.
TEST_F(TimeManagerTest, ADeviceClockSetBackWaitsAtTheLatestSavedTime) {
  const DateTime first{2026, 3, 10, 12, 0, 0};
  // Each expected hour is the highest device hour so far. The device hours 0, 168, 0, 168, 0
  // therefore read as 0, 168, 168, 168, 168, and a device set back by 24 hours leaves the game at
  // 0.
  const ClockMoveCase cases[] = {
      {"a week ahead and back, twice", {0, 168, 0, 168, 0}, {0, 168, 168, 168, 168}},
      {"a day back and forward again", {0, -24, 0, -24, 0}, {0, 0, 0, 0, 0}},
      {"three hours ahead and back", {0, 3, 0}, {0, 3, 3}},
      {"forward only", {0, 5, 30}, {0, 5, 30}},
  };
  for (const ClockMoveCase& c : cases) {
    for (bool restart : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (restart ? ", restarted" : ", resumed"));
      // Without this the mark of an earlier case, up to 168 hours ahead, would hold the clock of
      // the next one.
      PlayerPrefs::DeleteAll();
      TimeManager* tm = StartAt(first, 0);
      for (size_t i = 0; i < c.deviceHours.size(); ++i) {
        const int64_t device = Utc(first) + c.deviceHours[i] * kHourMs;
        if (i > 0 && restart) {
          pf::Destroy(tm->gameObject());
          runner.Step();
          tm = StartAt(TimeManager::FromWallMillis(device), 0);
        } else if (i > 0) {
          tm->OnApplicationPause(true);
          runner.clock().SetNowUnixMillis(device);
          tm->OnApplicationPause(false);
        }
        // Frames of play between moves count a little on top.
        EXPECT_NEAR(static_cast<double>(tm->GetCurrentUnixMillis() - Utc(first)),
                    static_cast<double>(c.gameHours[i] * kHourMs), 1000)
            << "start " << i;
        // The instant and the local time are reached by separate calls; with a zone offset of 0
        // they must agree to the millisecond.
        EXPECT_EQ(TimeManager::WallMillis(tm->GetCurrentTimeInstant()) - Utc(first),
                  tm->GetCurrentUnixMillis() - Utc(first));
        runner.Step();
      }
      pf::Destroy(tm->gameObject());
      runner.Step();
    }
  }
}

TEST_F(TimeManagerTest, TheLatestTimeIsSavedWhileRunningAndItsLocalTimeNeverGoesBack) {
  const DateTime first{2026, 3, 10, 12, 0, 0};
  TimeManager* tm = StartAt(first, 9 * kHour);  // Tokyo
  runner.StepSeconds(25);
  // Killed without a pause: the mark of the last save (every 10 s of play) holds.
  pf::Destroy(tm->gameObject());
  runner.Step();
  // The device now reads an hour earlier. After 25 s of play the last save was at about 20 s, so
  // the clock goes on from there and up to 5 s of play may be lost.
  tm = StartAt({2026, 3, 10, 11, 0, 0}, 9 * kHour);
  EXPECT_GE(tm->GetCurrentUnixMillis() - Utc(first), 20000);
  EXPECT_LE(tm->GetCurrentUnixMillis() - Utc(first), 26000);
  // An entry written is never after the saved mark.
  tm->SetCurrentDateOnEntry("claimed");
  const std::string claimed = Values::GetPrevDateTimeString("claimed");
  pf::Destroy(tm->gameObject());
  runner.Step();
  tm = StartAt(first, 9 * kHour);
  // Compared as text, which follows time order because the fields run from year to second with a
  // fixed width.
  EXPECT_GE(TimeManager::FormatDate(tm->GetCurrentTimeInstant()), claimed);

  // The device moves west by nine hours at the same instant: the local time waits.
  const DateTime tokyoWall = tm->GetCurrentTimeInstant();
  tm->OnApplicationPause(true);
  // The instant stays the same, but local time would fall from about 21:00 to 12:00. Holding the
  // instant alone would not prevent that, so the local time needs a mark of its own.
  runner.clock().SetOffsetSeconds(0);
  tm->OnApplicationPause(false);
  EXPECT_GE(tm->GetCurrentTimeInstant(), tokyoWall);
  EXPECT_EQ(tm->GetDateDifferenceWithPreviousEntry("claimed"), 0);

  // A damaged mark is logged and read as none.
  pf::Destroy(tm->gameObject());
  runner.Step();
  ClockSaves::LatestUnixMs().Set("tomorrow");
  ClockSaves::LatestWallMs().Set("");
  tm = StartAt({2026, 3, 1, 8, 0, 0}, 0);
  // This date is earlier than every other time in the test, so reading it exactly shows that no
  // old mark holds the clock.
  EXPECT_EQ(TimeManager::FormatDate(tm->GetCurrentTimeInstant()), "2026-03-01 08:00:00");
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "game_clock_latest_unix_ms \"tomorrow\" is unreadable"));
}

class ServerClockTest : public TimeManagerTest {
 protected:
  void SetUp() override {
    TimeManagerTest::SetUp();
    // Stands in for the back-end: it counts the request and keeps the callback, so a test decides
    // when the answer comes, if at all.
    FoundationLinks::Get().serverTimeRequest = [this](TimeManager::ServerTimeAnswer answer) {
      ++asked;
      pending = std::move(answer);
    };
  }
  // A clock that asks the back-end, started with the device at `device`.
  TimeManager* StartAsking(const DateTime& device) {
    runner.clock().SetOffsetSeconds(0);
    runner.clock().SetNowUnixMillis(Utc(device));
    auto* tm = pf::GameObject::Create("TimeManager")->AddComponent<TimeManager>();
    // Set after the component is added but before the step, because the start decides which source
    // to ask.
    tm->useSystemTime = false;
    runner.Step();
    return tm;
  }
  void Answer(std::optional<int64_t> unixMillis) {
    auto answer = std::move(pending);
    // The callback is moved out and the member cleared before the call, so each request is
    // answered at most once and a new request made from inside the callback would not be
    // overwritten. With no request waiting, the assertion stops here.
    pending = nullptr;
    ASSERT_TRUE(answer);
    answer(unixMillis);
  }
  int asked = 0;
  TimeManager::ServerTimeAnswer pending;
};

TEST_F(ServerClockTest, TheBackEndsTimeIsReadWhenItAnswersAndTheDeviceWhenItDoesNot) {
  const DateTime real{2026, 3, 10, 12, 0, 0};
  const DateTime ahead{2026, 3, 10, 15, 0, 0};  // the device set three hours ahead
  Values::SetPrevDateTimeString("claimed", "2026-03-10 11:00:00");
  TimeManager* tm = StartAsking(ahead);
  EXPECT_EQ(asked, 1);
  // Until the answer nothing counts days, and the clock is not ahead of what it knew.
  EXPECT_FALSE(tm->isTimeInitialized);
  EXPECT_EQ(tm->GetHourDifferenceWithPreviousEntry("claimed"), TimeManager::kNotReady);
  int readings = 0;
  tm->onTimeInitialized.Add([&] { ++readings; });
  Answer(Utc(real));
  EXPECT_TRUE(tm->isTimeInitialized);
  EXPECT_EQ(tm->TimeSource(), "server");
  EXPECT_EQ(tm->GetCurrentTimeInstant(), real);
  // From 11:00 to the back-end's 12:00 is 1 hour; the device's 15:00 would have given 4.
  EXPECT_EQ(tm->GetHourDifferenceWithPreviousEntry("claimed"), 1);
  EXPECT_EQ(readings, 1);

  // Unreachable on the next return: the device clock, never before the game's latest time.
  tm->OnApplicationPause(true);
  runner.clock().SetNowUnixMillis(Utc({2026, 3, 10, 13, 0, 0}));
  tm->OnApplicationPause(false);
  EXPECT_EQ(tm->GetCurrentTimeInstant(), real);  // the latest saved time, while it asks
  // An empty answer means that no time could be had, and the clock falls back to the device
  // without waiting any longer. Its 13:00 is accepted because it lies after the latest saved time.
  Answer(std::nullopt);
  EXPECT_EQ(tm->TimeSource(), "device");
  EXPECT_EQ(tm->GetCurrentTimeInstant(), (DateTime{2026, 3, 10, 13, 0, 0}));

  // A back-end that never answers: the device clock after the wait; its late answer is dropped.
  tm->OnApplicationPause(true);
  runner.clock().SetNowUnixMillis(Utc({2026, 3, 10, 14, 0, 0}));
  tm->OnApplicationPause(false);
  // Half a second beyond the limit, so the wait has surely run out although no answer was given.
  runner.StepSeconds(TimeManager::kServerWaitSeconds + 0.5);
  EXPECT_TRUE(tm->isTimeInitialized);
  EXPECT_EQ(tm->TimeSource(), "device");
  const int64_t afterWait = tm->GetCurrentUnixMillis();
  // The callback of the expired request is still held and can be called; it must leave the clock
  // as it is.
  Answer(Utc(real));
  EXPECT_EQ(tm->GetCurrentUnixMillis(), afterWait);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "the back-end gave no time within 5 s"));

  // A back-end behind the game's latest time: the game goes on from its own.
  tm->OnApplicationPause(true);
  tm->OnApplicationPause(false);
  Answer(Utc(real));
  // The back-end says 12:00 while the game has already passed 14:00, so its answer must not pull
  // the clock back.
  EXPECT_GE(tm->GetCurrentUnixMillis(), afterWait);
  // One request at the start and one on each of the three returns.
  EXPECT_EQ(asked, 4);
}

class FakeScreen : public NetworkAlertHost {
 public:
  int alerts = 0;
  // Counts the alert and drops the callback it is given, so nothing runs later on its behalf.
  void OpenNetworkErrorAlert(std::function<void()>) override { ++alerts; }
};

TEST(NetworkManagerTest, GateFollowsTheForcedSettingAndAlertsTheScreen) {
  pf::Log::SetQuiet(true);
  FakeScreen screen;
  int ran = 0;
  pf::Network::SetForced(false);
  EXPECT_FALSE(NetworkManager::WifiCheck(&screen));
  EXPECT_FALSE(NetworkManager::WifiCheck(nullptr));
  NetworkManager::ExecuteActionWithWifiCheck(&screen, [&] { ++ran; });
  // The check and the refused action alert once each; the check without a screen has nobody to
  // tell and only returns false.
  EXPECT_EQ(screen.alerts, 2);
  EXPECT_EQ(ran, 0);
  pf::Network::SetForced(true);
  EXPECT_TRUE(NetworkManager::WifiCheck(&screen));
  NetworkManager::ExecuteActionWithWifiCheck(&screen, [&] { ++ran; });
  // Calling an empty std::function throws, so an empty action has to be passed over even when the
  // network is there.
  NetworkManager::ExecuteActionWithWifiCheck(&screen, {});
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(screen.alerts, 2);
  // Takes the forced setting away again, since it is shared and would otherwise reach later tests
  // in the same process.
  pf::Network::SetForced(std::nullopt);
  EXPECT_EQ(pf::Network::ParseSetting("off"), false);
  EXPECT_EQ(pf::Network::ParseSetting("on"), true);
  EXPECT_EQ(pf::Network::ParseSetting("maybe"), std::nullopt);
}

}  // namespace
