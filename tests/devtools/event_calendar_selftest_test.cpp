// The event-calendar self-test: every case passes on the six-event calendar, and a calendar
// broken on purpose fails the cases that guard it, with every mismatching row logged and the
// run's count.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "devtools/selftest/event_calendar_cases.h"
#include "devtools/selftest/event_data_manager_test.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/runner.h"
#include "progression/events/event_fixture.h"

namespace {

using devtools::EventDataManagerTest;
using events_test::EventCalendar;

// Runs the event self-test on calendars whose outcome is known and judges it by its summary and
// its log. Make puts a manager with the given calendar and the self-test on one object; Test then
// runs the six cases named here, while Run takes a list of names. A good calendar must pass
// everything, a damaged one must fail just the expected cases, and a missing manager or an empty
// calendar must still end in a count. The captured log is shared by the process, so it is cleared
// before a new run whose lines are counted.
const std::vector<std::string> kRegistered = {
    "TestIsDuringEventByEventDataEventTime",          "TestIsEventShopAvailableByEventDataEventTime",
    "TestGetCurrentEventStartTimeByEventDataEventTime", "TestGetNextEventStartTimeByEventDataEventTime",
    "TestIsWaitingForEventStartByEventDataEventTime", "TestLevelChainReward"};
// Test does not include these five; they run only when their names are handed to Run.
const std::vector<std::string> kFurther = {"TestGetCurrentEventStartTime", "TestGetCurrentEventEndTime", "TestIsDuringEvent",
                                           "TestIsEventShopAvailable", "TestIsDuringEventWithoutEventCycle"};

class EventCalendarSelfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
  }
  // The manager and the self-test on one object, the manager holding this calendar.
  EventDataManagerTest* Make(const EventCalendar& calendar) {
    auto* object = pf::GameObject::Create("events");
    // The test keeps a pointer to the manager to look at its calendar after a run; each Make
    // replaces it.
    manager = object->AddComponent<PellmoraKit::EventDataManager>();
    manager->UseCalendar(calendar);
    manager->skinSystem = events_test::SkinsAtEvenPlaces(devtools::calendar_cases::RotationSkins());
    return object->AddComponent<EventDataManagerTest>();
  }
  // Counts error lines that begin with the prefix. Lines of passed cases also begin with "function
  // " but are logged below the error level, so they stay out of the count.
  static int Count(const std::string& prefix) {
    int n = 0;
    for (const pf::LogLine& line : pf::Log::Captured())
      n += line.level == pf::LogLevel::Error && line.text.rfind(prefix, 0) == 0;
    return n;
  }
  pf::HeadlessRunner runner;
  PellmoraKit::EventDataManager* manager = nullptr;
};

TEST_F(EventCalendarSelfTest, EveryCasePassesOnTheSixEventCalendar) {
  EventDataManagerTest* test = Make(events_test::SixEventsCalendar());
  test->Test();
  EXPECT_EQ(test->LastSummary().passed, 6);
  EXPECT_EQ(test->LastSummary().total, 6);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "All 6 tests are passed"));
  for (const std::string& name : kRegistered) {
    EXPECT_TRUE(pf::Log::Contains("function " + name + " has passed the test")) << name;
    EXPECT_TRUE(pf::Log::Contains(name + " testcases1")) << name;
  }
  test->Run(kFurther);
  // The summary covers the latest run only: 5 here, not 11 together with the six before.
  EXPECT_EQ(test->LastSummary().passed, 5);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "All 5 tests are passed"));
  EXPECT_TRUE(pf::Log::Contains("TestIsDuringEventWithoutEventCycle testcases3"));
  EXPECT_EQ(Count(""), 0);
  // The run leaves the manager on the last table's cycle.
  EXPECT_EQ(manager->calendar.settings.eventStartDateInMonth, 27);
}

TEST_F(EventCalendarSelfTest, ABrokenCalendarFailsTheCasesThatGuardItAndLogsEveryWrongRow) {
  // Each row holds one way to damage the calendar, the cases to run on it, how many of them must
  // fail, how many rows must be logged as wrong, and a text that must be among the errors.
  struct Case {
    const char* what;
    std::function<void(EventCalendar&)> breakIt;
    std::vector<std::string> cases;
    int failed;
    int wrongRows;
    const char* row;
  } cases[] = {
      {"the October event a day late",
       [](EventCalendar& c) {
         // With the start moved to the 25th, one second past midnight on the 24th is no longer
         // inside the event, though the self-test's table says it is.
         for (auto& d : c.eventDatas)
           if (d.eventStartDateTime.month == 10) d.eventStartDateTime.day = 25;
       },
       {"TestIsDuringEventByEventDataEventTime"}, 1, 2,
       "input 2021-10-24 00:00:01, answer True, your result False"},
      {"the April event two days longer",
       [](EventCalendar& c) {
         // The duration of 9 days keeps the event running at 2021-05-07 00:00:01, when it should
         // be over. Two of the six cases fail, so the summary reads 4 / 6.
         for (auto& d : c.eventDatas)
           if (d.eventStartDateTime.month == 4) d.eventDuration = 9;
       },
       kRegistered, 2, 2, "input 2021-05-07 00:00:01, answer False, your result True"},
      {"a coin in place of the chain's skin",
       [](EventCalendar& c) {
         // Only the reward case looks at the chain's prize; TestIsDuringEvent runs beside it to
         // show that a case not concerned still passes, giving 1 / 2.
         for (auto& d : c.eventDatas) d.eventLevelSystem.levelChains[0].rewards[0] = IapPack::IapReward(EntityType::Coin, -1, 1);
       },
       {"TestLevelChainReward", "TestIsDuringEvent"}, 1, 12, "answer Skin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pf::Log::ClearCaptured();
    // A new calendar for each row keeps the damage of one row out of the next.
    EventCalendar calendar = events_test::SixEventsCalendar();
    c.breakIt(calendar);
    EventDataManagerTest* test = Make(calendar);
    test->Run(c.cases);
    const int total = static_cast<int>(c.cases.size());
    EXPECT_EQ(test->LastSummary().passed, total - c.failed);
    EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, std::to_string(total - c.failed) + " / " + std::to_string(total) +
                                                             " tests are passed!"));
    EXPECT_EQ(Count("input "), c.wrongRows);
    // Each wrong row is logged together with the cycle it was judged on, so both counts must
    // match.
    EXPECT_EQ(Count("Event cycle info, eventStartDateInMonth 1, eventDuration 14"), c.wrongRows);
    EXPECT_EQ(Count("function "), c.failed);
    EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, c.row));
    // The object goes before the next row builds its own. The fixture's manager pointer goes stale
    // with it and must not be used until Make sets it again.
    pf::DestroyImmediate(test->gameObject());
  }
}

TEST_F(EventCalendarSelfTest, WithoutAManagerOrRecordsTheRunStillEndsWithItsCount) {
  // This object carries no manager, so all six cases must fail, yet the run has to reach its end
  // and report them.
  auto* alone = pf::GameObject::Create("alone")->AddComponent<EventDataManagerTest>();
  alone->Test();
  EXPECT_TRUE(alone->LastSummary().ended);
  EXPECT_EQ(alone->LastSummary().passed, 0);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "0 / 6 tests are passed!"));

  // The first run logged the same 0 / 6 line; without clearing, the last check would pass on that
  // old line.
  pf::Log::ClearCaptured();
  EventDataManagerTest* empty = Make(EventCalendar());
  empty->Test();
  EXPECT_TRUE(empty->LastSummary().ended);
  EXPECT_EQ(empty->LastSummary().passed, 0);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "0 / 6 tests are passed!"));
}

}  // namespace
