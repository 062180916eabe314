#pragma once
// The event calendar's agreed tables: the dated calendar of six events a year (24 October, 24
// December, 11 February, 29 April, 23 June, 10 August) and the monthly cycle from the 1st, 5th
// and 27th. Inputs are "2021-10-24" (one second into the day unless "23:59:59" follows) or
// "10-06" in 2021; expected times are midnights. The developer self-test and the game's own
// tests read the rows from here.
#include <string>
#include <vector>

#include "platform/core/clock.h"

namespace devtools::calendar_cases {

// The input text as a time: one second into its day unless a time follows.
pf::DateTime At(const std::string& text);
// Midnight of the date.
pf::DateTime Midnight(const std::string& text);

// ---- Dated calendar ----

// Each line: three inputs whose answers are the table's three column heads.
struct FlagLine {
  const char* event;
  const char* inputs[3];
};
struct FlagTable {
  const char* name;
  bool heads[3];
  std::vector<FlagLine> lines;
};
const FlagTable& DuringEvent();
const FlagTable& EventShopAvailable();
const FlagTable& WaitingForEventStart();

struct DateRow {
  const char* input;
  const char* expected;  // a midnight
};
const std::vector<DateRow>& CurrentEventStart();
const std::vector<DateRow>& NextEventStart();

// Chain 0's one skin reward at the input time.
struct SkinRow {
  const char* input;
  const char* skin;
};
const std::vector<SkinRow>& LevelChainReward();
// The skins the rotation pays, in catalogue order of the even places.
const std::vector<std::string>& RotationSkins();

// ---- Monthly cycle: three tables, from these days of the month, 14 days each ----

inline constexpr int kStartDays[3] = {1, 5, 27};
inline constexpr int kCycleDuration = 14;

struct MonthlyDates {
  const char* name;
  std::vector<DateRow> tables[3];
};
struct FlagRow {
  const char* input;
  bool expected;
};
struct MonthlyFlags {
  const char* name;
  bool noEventCycle;  // with only the October event
  std::vector<FlagRow> tables[3];
};
const MonthlyDates& MonthlyCurrentStart();
const MonthlyDates& MonthlyCurrentEnd();
const MonthlyFlags& MonthlyDuringEvent();
const MonthlyFlags& MonthlyEventShopAvailable();
const MonthlyFlags& MonthlyDuringEventWithoutCycle();

}  // namespace devtools::calendar_cases
