#pragma once
// Developer self-test of the event calendar: runs the calendar operations of the event manager on
// the same object against the agreed tables (event_calendar_cases.h) and logs every mismatching
// row and a summary. A run changes the manager's cycle settings and the order of its records.
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "devtools/selftest/event_calendar_cases.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "progression/events/event_data_manager.h"

namespace devtools {

class EventDataManagerTest : public pf::Component {
 public:
  struct Summary {
    bool ended = false;
    int passed = 0;
    int total = 0;
  };

  // Runs the registered cases (the dated calendar) and logs the summary; done when it returns.
  void Test();
  // Runs the named cases in this order.
  void Run(const std::vector<std::string>& caseNames);
  const Summary& LastSummary() const { return summary_; }
  // Every case, the registered ones first.
  static std::vector<std::string> CaseNames();

  static std::string ToText(bool value) { return value ? "True" : "False"; }
  static std::string ToText(const pf::DateTime& t);
  static std::string ToText(const IapPack::IapReward& reward) { return reward.ToString(); }

  // Sets the cycle (7 extra shop days) and compares testedFunc's result with every row's answer;
  // a mismatch logs the settings and the row and fails the table. True when every row matched.
  template <class In, class Out>
  bool PassAllTestCases(int eventStartDateInMonth, int eventDuration, const std::vector<std::pair<In, Out>>& testCases,
                        const std::function<Out(const In&)>& testedFunc, bool stopWhenWrong, bool noEventCycle,
                        int singleEventMonth) {
    return PassAll<In, Out>(eventStartDateInMonth, eventDuration, testCases, testedFunc, stopWhenWrong, noEventCycle,
                            singleEventMonth, [](const Out& v) { return ToText(v); });
  }
  // The same for answers that are lists, equal element by element in order.
  template <class In, class E>
  bool PassAllTestCasesWithEnumerableOutput(int eventStartDateInMonth, int eventDuration,
                                            const std::vector<std::pair<In, std::vector<E>>>& testCases,
                                            const std::function<std::vector<E>(const In&)>& testedFunc,
                                            bool stopWhenWrong, bool noEventCycle, int singleEventMonth) {
    return PassAll<In, std::vector<E>>(eventStartDateInMonth, eventDuration, testCases, testedFunc, stopWhenWrong,
                                       noEventCycle, singleEventMonth, [](const std::vector<E>& items) {
                                         std::string out;
                                         for (size_t i = 0; i < items.size(); ++i) out += (i ? "," : "") + ToText(items[i]);
                                         return out;
                                       });
  }

 private:
  using Case = bool (EventDataManagerTest::*)();
  struct Entry {
    const char* name;
    Case run;
    bool registered;
  };
  static const std::vector<Entry>& Catalogue();
  bool ExecuteTest(const std::string& testFunctionName, Case testTask);
  void RunEntries(const std::vector<Entry>& entries);

  template <class In, class Out, class Show>
  bool PassAll(int eventStartDateInMonth, int eventDuration, const std::vector<std::pair<In, Out>>& testCases,
               const std::function<Out(const In&)>& testedFunc, bool stopWhenWrong, bool noEventCycle,
               int singleEventMonth, Show show) {
    eventDataManager->SetEventCycleInfo(eventStartDateInMonth, eventDuration, 7, noEventCycle, singleEventMonth);
    bool passed = true;
    for (const auto& [input, answer] : testCases) {
      const Out result = testedFunc(input);
      if (result == answer) continue;
      pf::Log::Error("Event cycle info, eventStartDateInMonth " + std::to_string(eventStartDateInMonth) +
                     ", eventDuration " + std::to_string(eventDuration));
      pf::Log::Error("input " + ToText(input) + ", answer " + show(answer) + ", your result " + show(result));
      passed = false;
      if (stopWhenWrong) break;
    }
    return passed;
  }

  // ---- the cases ----
  using FlagOp = bool (PellmoraKit::EventCalendar::*)(const pf::DateTime&) const;
  using TimeOp = pf::DateTime (PellmoraKit::EventCalendar::*)(const pf::DateTime&) const;
  bool DatedFlags(const char* name, FlagOp op, const calendar_cases::FlagTable& table);
  bool DatedTimes(const char* name, TimeOp op, const std::vector<calendar_cases::DateRow>& rows);
  bool MonthlyTimes(const char* name, TimeOp op, const calendar_cases::MonthlyDates& tables);
  bool MonthlyFlags(const char* name, FlagOp op, const calendar_cases::MonthlyFlags& tables);
  bool TestIsDuringEventByEventDataEventTime();
  bool TestIsEventShopAvailableByEventDataEventTime();
  bool TestGetCurrentEventStartTimeByEventDataEventTime();
  bool TestGetNextEventStartTimeByEventDataEventTime();
  bool TestIsWaitingForEventStartByEventDataEventTime();
  bool TestLevelChainReward();
  bool TestGetCurrentEventStartTime();
  bool TestGetCurrentEventEndTime();
  bool TestIsDuringEvent();
  bool TestIsEventShopAvailable();
  bool TestIsDuringEventWithoutEventCycle();

  PellmoraKit::EventDataManager* eventDataManager = nullptr;
  Summary summary_;
};

}  // namespace devtools
