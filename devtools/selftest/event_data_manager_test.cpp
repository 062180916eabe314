/*
 * Runs the calendar's operations against the shared tables and reports how many cases passed. Test
 * and Run pick entries from Catalogue, RunEntries finds the manager on the same object, and
 * ExecuteTest calls each case through its member pointer. The case methods hand a table and an
 * operation to a table runner, except the chain reward case, which builds its own rows; the rows
 * then go to the comparing templates, which set the cycle before they ask for answers. The cases
 * use eventDataManager unchecked, so they must be reached through RunEntries.
 */
#include "devtools/selftest/event_data_manager_test.h"

#include <algorithm>
#include <cstdio>
#include <exception>

namespace devtools {

namespace cases = calendar_cases;
using PellmoraKit::EventCalendar;

namespace {
// The dated tables all run from the 1st, 14 days, with every record's own dates.
constexpr int kDatedStartDay = 1;
constexpr int kDatedDuration = 14;
// Passed along with every table, but only the rows of TestIsDuringEventWithoutEventCycle also turn
// the cycle off, leaving October as the one event.
constexpr int kSingleEventMonth = 10;
}  // namespace

std::string EventDataManagerTest::ToText(const pf::DateTime& t) {
  // A usual time takes 19 characters and the terminator; snprintf cuts a longer one short instead
  // of writing past the buffer.
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return buffer;
}

// The names are the keys Run looks up, and the last field says whether Test runs the case too. The
// five monthly cases are not registered, so they run only when named. The list is one static
// returned by reference, so iterators from separate calls belong to the same vector.
const std::vector<EventDataManagerTest::Entry>& EventDataManagerTest::Catalogue() {
  static const std::vector<Entry> all = {
      {"TestIsDuringEventByEventDataEventTime", &EventDataManagerTest::TestIsDuringEventByEventDataEventTime, true},
      {"TestIsEventShopAvailableByEventDataEventTime", &EventDataManagerTest::TestIsEventShopAvailableByEventDataEventTime, true},
      {"TestGetCurrentEventStartTimeByEventDataEventTime", &EventDataManagerTest::TestGetCurrentEventStartTimeByEventDataEventTime, true},
      {"TestGetNextEventStartTimeByEventDataEventTime", &EventDataManagerTest::TestGetNextEventStartTimeByEventDataEventTime, true},
      {"TestIsWaitingForEventStartByEventDataEventTime", &EventDataManagerTest::TestIsWaitingForEventStartByEventDataEventTime, true},
      {"TestLevelChainReward", &EventDataManagerTest::TestLevelChainReward, true},
      {"TestGetCurrentEventStartTime", &EventDataManagerTest::TestGetCurrentEventStartTime, false},
      {"TestGetCurrentEventEndTime", &EventDataManagerTest::TestGetCurrentEventEndTime, false},
      {"TestIsDuringEvent", &EventDataManagerTest::TestIsDuringEvent, false},
      {"TestIsEventShopAvailable", &EventDataManagerTest::TestIsEventShopAvailable, false},
      {"TestIsDuringEventWithoutEventCycle", &EventDataManagerTest::TestIsDuringEventWithoutEventCycle, false},
  };
  return all;
}

std::vector<std::string> EventDataManagerTest::CaseNames() {
  std::vector<std::string> names;
  for (const Entry& e : Catalogue()) names.push_back(e.name);
  return names;
}

void EventDataManagerTest::Test() {
  std::vector<Entry> entries;
  for (const Entry& e : Catalogue())
    if (e.registered) entries.push_back(e);
  RunEntries(entries);
}

void EventDataManagerTest::Run(const std::vector<std::string>& caseNames) {
  std::vector<Entry> entries;
  for (const std::string& name : caseNames) {
    auto it = std::find_if(Catalogue().begin(), Catalogue().end(), [&](const Entry& e) { return name == e.name; });
    // An unknown name is logged and left out of the total, so it does not count as a failed case.
    // A name given twice runs twice.
    if (it == Catalogue().end()) pf::Log::Error("no event-calendar self-test case " + name);
    else entries.push_back(*it);
  }
  RunEntries(entries);
}

void EventDataManagerTest::RunEntries(const std::vector<Entry>& entries) {
  const int total = static_cast<int>(entries.size());
  int passed = 0;
  // Looked up again for each run, so a manager added or replaced since the last one is found.
  eventDataManager = gameObject()->GetComponent<PellmoraKit::EventDataManager>();
  // Without a manager the total still stands, so a run of the six registered cases ends as 0 / 6.
  if (!eventDataManager) {
    pf::Log::Error("the event-calendar self-test needs an EventDataManager on its object; no case ran");
  } else {
    for (const Entry& entry : entries)
      if (ExecuteTest(entry.name, entry.run)) ++passed;
  }
  // A run with no entries also lands here, as 0 of 0.
  if (passed == total)
    pf::Log::Warning("All " + std::to_string(passed) + " tests are passed");
  else
    pf::Log::Error(std::to_string(passed) + " / " + std::to_string(total) + " tests are passed!");
  // Written only at the end, so LastSummary gives the previous run's figures until this one is
  // over.
  summary_ = {true, passed, total};
}

bool EventDataManagerTest::ExecuteTest(const std::string& testFunctionName, Case testTask) {
  pf::Log::Info("Testing function " + testFunctionName + "...");
  // Starts as false so that a case left by an exception counts as failed; catching it here lets
  // the remaining cases run.
  bool passed = false;
  try {
    passed = (this->*testTask)();
  } catch (const std::exception& e) {
    pf::Log::Error("function " + testFunctionName + " stopped by an error: " + e.what());
  }
  if (passed)
    pf::Log::Info("function " + testFunctionName + " has passed the test");
  else
    pf::Log::Error("function " + testFunctionName + " has unexpected behaviour");
  return passed;
}

// ---- table runners ----

bool EventDataManagerTest::DatedFlags(const char* name, FlagOp op, const cases::FlagTable& table) {
  // The dated operations go by the records' own dates, so the records are ordered before any row
  // is tried. The monthly runners leave this out.
  eventDataManager->OrderEventDatas();
  std::vector<std::pair<pf::DateTime, bool>> rows;
  // Each line gives one row for each column head, so nine lines become 27 rows. The first line of
  // DuringEvent gives 23 October no, 24 October yes and 8 November no.
  for (const cases::FlagLine& line : table.lines)
    for (int column = 0; column < 3; ++column) rows.emplace_back(cases::At(line.inputs[column]), table.heads[column]);
  pf::Log::Info(std::string(name) + " testcases1");
  // A reference and not a copy: the cycle is set on the manager only inside the call below, and
  // the operation must see the calendar as it is then.
  const EventCalendar& calendar = eventDataManager->calendar;
  // The template arguments are spelled out because they cannot be deduced from a lambda where a
  // std::function is expected. The first false goes on after a wrong row, so one run logs all of
  // them; the second keeps the event cycle on.
  return PassAllTestCases<pf::DateTime, bool>(kDatedStartDay, kDatedDuration, rows,
                                              [&](const pf::DateTime& t) { return (calendar.*op)(t); }, false, false,
                                              kSingleEventMonth);
}

bool EventDataManagerTest::DatedTimes(const char* name, TimeOp op, const std::vector<cases::DateRow>& table) {
  eventDataManager->OrderEventDatas();
  std::vector<std::pair<pf::DateTime, pf::DateTime>> rows;
  // Inputs are one second into their day and answers are midnights, so an operation that passed
  // the input's time of day through would fail even on a start day.
  for (const cases::DateRow& row : table) rows.emplace_back(cases::At(row.input), cases::Midnight(row.expected));
  pf::Log::Info(std::string(name) + " testcases1");
  const EventCalendar& calendar = eventDataManager->calendar;
  return PassAllTestCases<pf::DateTime, pf::DateTime>(kDatedStartDay, kDatedDuration, rows,
                                                      [&](const pf::DateTime& t) { return (calendar.*op)(t); }, false,
                                                      false, kSingleEventMonth);
}

bool EventDataManagerTest::MonthlyTimes(const char* name, TimeOp op, const cases::MonthlyDates& tables) {
  const EventCalendar& calendar = eventDataManager->calendar;
  // The index pairs each table with its start day: 0 with the 1st, 1 with the 5th and 2 with the
  // 27th. A failing table ends the case, so later start days are not tried, though that table's
  // wrong rows are all logged.
  for (int table = 0; table < 3; ++table) {
    std::vector<std::pair<pf::DateTime, pf::DateTime>> rows;
    for (const cases::DateRow& row : tables.tables[table]) rows.emplace_back(cases::At(row.input), cases::Midnight(row.expected));
    pf::Log::Info(std::string(name) + " testcases" + std::to_string(table + 1));
    if (!PassAllTestCases<pf::DateTime, pf::DateTime>(cases::kStartDays[table], cases::kCycleDuration, rows,
                                                      [&](const pf::DateTime& t) { return (calendar.*op)(t); }, false,
                                                      false, kSingleEventMonth))
      return false;
  }
  return true;
}

// Works like MonthlyTimes, but takes noEventCycle from the tables, so that two cases can try
// IsDuringEvent once with the cycle and once without.
bool EventDataManagerTest::MonthlyFlags(const char* name, FlagOp op, const cases::MonthlyFlags& tables) {
  const EventCalendar& calendar = eventDataManager->calendar;
  for (int table = 0; table < 3; ++table) {
    std::vector<std::pair<pf::DateTime, bool>> rows;
    for (const cases::FlagRow& row : tables.tables[table]) rows.emplace_back(cases::At(row.input), row.expected);
    pf::Log::Info(std::string(name) + " testcases" + std::to_string(table + 1));
    if (!PassAllTestCases<pf::DateTime, bool>(cases::kStartDays[table], cases::kCycleDuration, rows,
                                              [&](const pf::DateTime& t) { return (calendar.*op)(t); }, false,
                                              tables.noEventCycle, kSingleEventMonth))
      return false;
  }
  return true;
}

// ---- the cases ----

bool EventDataManagerTest::TestIsDuringEventByEventDataEventTime() {
  return DatedFlags("TestIsDuringEventByEventDataEventTime", &EventCalendar::IsDuringEventByEventDataEventTime,
                    cases::DuringEvent());
}
bool EventDataManagerTest::TestIsEventShopAvailableByEventDataEventTime() {
  return DatedFlags("TestIsEventShopAvailableByEventDataEventTime", &EventCalendar::IsEventShopAvailableByEventDataEventTime,
                    cases::EventShopAvailable());
}
bool EventDataManagerTest::TestIsWaitingForEventStartByEventDataEventTime() {
  return DatedFlags("TestIsWaitingForEventStartByEventDataEventTime",
                    &EventCalendar::IsWaitingForEventStartByEventDataEventTime, cases::WaitingForEventStart());
}
bool EventDataManagerTest::TestGetCurrentEventStartTimeByEventDataEventTime() {
  return DatedTimes("TestGetCurrentEventStartTimeByEventDataEventTime",
                    &EventCalendar::GetCurrentEventStartTimeByEventDataEventTime, cases::CurrentEventStart());
}
bool EventDataManagerTest::TestGetNextEventStartTimeByEventDataEventTime() {
  return DatedTimes("TestGetNextEventStartTimeByEventDataEventTime", &EventCalendar::GetNextEventStartTimeByEventDataEventTime,
                    cases::NextEventStart());
}

// The rows are built here because the answers are lists of rewards, which the flag and time
// runners cannot hold.
bool EventDataManagerTest::TestLevelChainReward() {
  eventDataManager->OrderEventDatas();
  std::vector<std::pair<pf::DateTime, std::vector<IapPack::IapReward>>> rows;
  for (const cases::SkinRow& row : cases::LevelChainReward()) {
    IapPack::IapReward reward(EntityType::Skin, row.skin);
    reward.id = -1;
    // A list of one: vectors of different lengths are unequal, so an additional reward fails the
    // row as surely as a wrong one.
    rows.emplace_back(cases::At(row.input), std::vector<IapPack::IapReward>{reward});
  }
  pf::Log::Info("TestLevelChainReward testcases1");
  // A local copy of the pointer, so the lambda can capture it by value and needs no this.
  PellmoraKit::EventDataManager* manager = eventDataManager;
  return PassAllTestCasesWithEnumerableOutput<pf::DateTime, IapPack::IapReward>(
      kDatedStartDay, kDatedDuration, rows, [manager](const pf::DateTime& t) { return manager->GetLevelChainRewards(t, 0); },
      false, false, kSingleEventMonth);
}

bool EventDataManagerTest::TestGetCurrentEventStartTime() {
  return MonthlyTimes("TestGetCurrentEventStartTime", &EventCalendar::GetCurrentEventStartTime, cases::MonthlyCurrentStart());
}
bool EventDataManagerTest::TestGetCurrentEventEndTime() {
  return MonthlyTimes("TestGetCurrentEventEndTime", &EventCalendar::GetCurrentEventEndTime, cases::MonthlyCurrentEnd());
}
bool EventDataManagerTest::TestIsDuringEvent() {
  return MonthlyFlags("TestIsDuringEvent", &EventCalendar::IsDuringEvent, cases::MonthlyDuringEvent());
}
bool EventDataManagerTest::TestIsEventShopAvailable() {
  return MonthlyFlags("TestIsEventShopAvailable", &EventCalendar::IsEventShopAvailable, cases::MonthlyEventShopAvailable());
}
bool EventDataManagerTest::TestIsDuringEventWithoutEventCycle() {
  return MonthlyFlags("TestIsDuringEventWithoutEventCycle", &EventCalendar::IsDuringEvent,
                      cases::MonthlyDuringEventWithoutCycle());
}

}  // namespace devtools
