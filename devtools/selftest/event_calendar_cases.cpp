/*
 * Holds the rows of inputs and answers that the event calendar is tried against, and the two
 * helpers that turn a row's text into a time. Each table is a function-local static, built on its
 * first call and returned by reference from then on. The dated tables spell out their years, while
 * the monthly ones come in threes whose order matches kStartDays.
 */
#include "devtools/selftest/event_calendar_cases.h"

#include "progression/events/event_calendar.h"

namespace devtools::calendar_cases {

pf::DateTime At(const std::string& text) { return PellmoraKit::EventCalendar::TimeFromText(text); }

pf::DateTime Midnight(const std::string& text) {
  // Goes through At, so the text may carry a time of day, which is then dropped.
  pf::DateTime t = At(text);
  t.hour = t.minute = t.second = 0;
  return t;
}

// The columns are the eve, the start day and a day past the end: an event from 24 October is over
// on 8 November, fifteen days on. 29 April is shorter and already over on 7 May, eight days on, so
// one length for every event would fail. The 24 December lines end in January of the same year,
// which tries the event begun the December before.
const FlagTable& DuringEvent() {
  static const FlagTable table = {"event window",
                                  {false, true, false},
                                  {{"24 October", {"2021-10-23", "2021-10-24", "2021-11-08"}},
                                   {"24 October", {"2022-10-23", "2022-10-24", "2022-11-08"}},
                                   {"24 December", {"2021-12-23", "2021-12-24", "2021-01-08"}},
                                   {"24 December", {"2022-12-23", "2022-12-24", "2022-01-08"}},
                                   {"11 February", {"2021-02-10", "2021-02-11", "2021-02-26"}},
                                   {"11 February", {"2022-02-10", "2022-02-11", "2022-02-26"}},
                                   {"29 April", {"2021-04-28", "2021-04-29", "2021-05-07"}},
                                   {"23 June", {"2021-06-22", "2021-06-23", "2021-07-08"}},
                                   {"10 August", {"2021-08-09", "2021-08-10", "2021-08-25"}}}};
  return table;
}

// The middle column is a late day of the shop: for 24 October it is open on 13 November, twenty
// days on, and shut on the 14th, which fits fourteen event days plus seven. 29 April is open on 12
// May and shut on the 13th, which fits seven plus seven. The 11 February lines jump from 1 to 5
// March, so they do not fix the exact closing day.
const FlagTable& EventShopAvailable() {
  static const FlagTable table = {"shop window",
                                  {false, true, false},
                                  {{"24 October", {"2021-10-23", "2021-11-13", "2021-11-14"}},
                                   {"24 October", {"2022-10-23", "2022-11-13", "2022-11-14"}},
                                   {"24 December", {"2021-12-23", "2021-01-13", "2021-01-14"}},
                                   {"24 December", {"2022-12-23", "2022-01-13", "2022-01-14"}},
                                   {"11 February", {"2021-02-10", "2021-03-01", "2021-03-05"}},
                                   {"11 February", {"2022-02-10", "2022-03-01", "2022-03-05"}},
                                   {"29 April", {"2021-04-28", "2021-05-12", "2021-05-13"}},
                                   {"23 June", {"2021-06-22", "2021-07-13", "2021-07-14"}},
                                   {"10 August", {"2021-08-09", "2021-08-30", "2021-08-31"}}}};
  return table;
}

// Only the eve answers yes. The last column lies eight days before the start, such as 16 October
// for 24 October, and must answer no, so waiting covers just the days close to a start.
const FlagTable& WaitingForEventStart() {
  static const FlagTable table = {"waiting for the start",
                                  {true, false, false},
                                  {{"24 October", {"2021-10-23", "2021-10-24", "2021-10-16"}},
                                   {"24 October", {"2022-10-23", "2022-10-24", "2022-10-16"}},
                                   {"24 December", {"2021-12-23", "2021-12-24", "2021-12-16"}},
                                   {"24 December", {"2022-12-23", "2022-12-24", "2022-12-16"}},
                                   {"11 February", {"2021-02-10", "2021-02-11", "2021-02-03"}},
                                   {"11 February", {"2022-02-10", "2022-02-11", "2022-02-03"}},
                                   {"29 April", {"2021-04-28", "2021-04-29", "2021-04-21"}},
                                   {"23 June", {"2021-06-22", "2021-06-23", "2021-06-15"}},
                                   {"10 August", {"2021-08-09", "2021-08-10", "2021-08-02"}}}};
  return table;
}

// The answer is the latest start at or before the input, even once that event is over: 23 December
// 2021 still gives 24 October. 10 February 2021 gives 24 December 2020, so the search must reach
// into the year before.
const std::vector<DateRow>& CurrentEventStart() {
  static const std::vector<DateRow> rows = {
      {"2021-10-24", "2021-10-24"}, {"2021-12-23", "2021-10-24"}, {"2021-12-24", "2021-12-24"},
      {"2021-02-10", "2020-12-24"}, {"2021-02-11", "2021-02-11"}, {"2021-04-28", "2021-02-11"},
      {"2021-04-29", "2021-04-29"}, {"2021-06-22", "2021-04-29"}, {"2021-06-25", "2021-06-23"},
      {"2021-08-09", "2021-06-23"}, {"2021-08-15", "2021-08-10"}, {"2021-10-23", "2021-08-10"}};
  return rows;
}

// The answer is later than the input's own day: 24 October gives 24 December, not itself. 24
// December 2021 gives 11 February 2022, which needs the step into the next year.
const std::vector<DateRow>& NextEventStart() {
  static const std::vector<DateRow> rows = {
      {"2021-10-24", "2021-12-24"}, {"2021-12-23", "2021-12-24"}, {"2021-12-24", "2022-02-11"},
      {"2022-02-10", "2022-02-11"}, {"2021-02-11", "2021-04-29"}, {"2021-04-28", "2021-04-29"},
      {"2021-04-29", "2021-06-23"}, {"2021-06-22", "2021-06-23"}, {"2021-06-25", "2021-08-10"},
      {"2021-08-09", "2021-08-10"}, {"2021-08-15", "2021-10-24"}, {"2021-10-23", "2021-10-24"}};
  return rows;
}

// Each input is the day after a start, and twelve starts in a row pay twelve different skins. At
// six events a year the rotation takes two years, so 25 October gives fire in 2021 and blackHat in
// 2022.
const std::vector<SkinRow>& LevelChainReward() {
  static const std::vector<SkinRow> rows = {
      {"2021-10-25", "fire"},          {"2021-12-25", "leaf"},      {"2022-02-12", "mask"},
      {"2022-04-30", "rose"},          {"2022-06-24", "scratchScar"}, {"2022-08-11", "whiteFlower"},
      {"2022-10-25", "blackHat"},      {"2022-12-25", "eyeMask"},   {"2023-02-12", "pumpkinHat"},
      {"2023-04-30", "singleEyeMask"}, {"2023-06-24", "angelWing"}, {"2023-08-11", "heart"}};
  return rows;
}

// In the same order as the skins of LevelChainReward, so a change to the rotation has to be made
// in both lists.
const std::vector<std::string>& RotationSkins() {
  static const std::vector<std::string> skins = {"fire",     "leaf",    "mask",       "rose",
                                                 "scratchScar", "whiteFlower", "blackHat", "eyeMask",
                                                 "pumpkinHat", "singleEyeMask", "angelWing", "heart"};
  return skins;
}

// An input before the start day falls back a month: from the 5th, 4 October gives 5 September. A
// start stays the answer after its fourteen days, as 15 August still gives 1 August.
const MonthlyDates& MonthlyCurrentStart() {
  static const MonthlyDates tables = {
      "current start",
      {{{"10-06", "2021-10-01"}, {"02-06", "2021-02-01"}, {"07-15", "2021-07-01"}, {"08-14 23:59:59", "2021-08-01"},
        {"08-15", "2021-08-01"}},
       {{"10-04", "2021-09-05"}, {"02-06", "2021-02-05"}, {"07-19", "2021-07-05"}, {"08-18 23:59:59", "2021-08-05"},
        {"08-19", "2021-08-05"}},
       {{"10-04", "2021-09-27"}, {"07-10", "2021-06-27"}, {"07-11", "2021-06-27"}, {"08-10", "2021-07-27"},
        {"03-12", "2021-02-27"}, {"03-13", "2021-02-27"}}}};
  return tables;
}

// The end is the start plus fourteen days, so from the 27th the month's length counts: 27 June
// leads to 11 July, 27 July to 10 August and 27 February 2021 to 13 March. Between two windows the
// answer is the coming end, while MonthlyCurrentStart still gives the past start: from the 1st, 15
// July gives 15 August here and 1 July there.
const MonthlyDates& MonthlyCurrentEnd() {
  static const MonthlyDates tables = {
      "current end",
      {{{"10-06", "2021-10-15"}, {"02-06", "2021-02-15"}, {"07-15", "2021-08-15"}, {"08-14 23:59:59", "2021-08-15"},
        {"08-15", "2021-09-15"}},
       {{"10-04", "2021-10-19"}, {"02-06", "2021-02-19"}, {"07-19", "2021-08-19"}, {"08-18 23:59:59", "2021-08-19"},
        {"08-19", "2021-09-19"}},
       {{"10-04", "2021-10-11"}, {"07-10", "2021-07-11"}, {"07-11", "2021-08-10"}, {"08-10", "2021-09-10"},
        {"03-12", "2021-03-13"}, {"03-13", "2021-04-10"}}}};
  return tables;
}

// The end itself is outside the window: from the 1st, the last second of 14 August is in and 15
// August is out.
const MonthlyFlags& MonthlyDuringEvent() {
  static const MonthlyFlags tables = {
      "event window",
      false,
      {{{"10-06", true}, {"02-06", true}, {"07-15", false}, {"08-14 23:59:59", true}, {"08-15", false}},
       {{"10-04", false}, {"02-06", true}, {"07-19", false}, {"08-18 23:59:59", true}, {"08-19", false}},
       {{"10-04", true}, {"07-10", true}, {"07-11", false}, {"08-10", false}, {"03-12", true}, {"03-13", false}}}};
  return tables;
}

// The shop closes seven days after the end: from the 1st, the 15th becomes the 22nd, so the last
// second of 21 August is open and 22 August is shut.
const MonthlyFlags& MonthlyEventShopAvailable() {
  static const MonthlyFlags tables = {
      "shop window",
      false,
      {{{"10-13", true}, {"02-13", true}, {"07-22", false}, {"08-21 23:59:59", true}, {"08-22", false}},
       {{"10-04", false}, {"02-13", true}, {"07-26", false}, {"08-25 23:59:59", true}, {"08-26", false}},
       {{"10-11", true}, {"07-17", true}, {"07-18", false}, {"08-17", false}, {"03-19", true}, {"03-20", false}}}};
  return tables;
}

// Only the October start counts here, so 6 November is no from the 1st although the cycle would
// have it inside. From the 27th the window runs on into the next month: 9 November is yes and 10
// November, fourteen days after the start, is no.
const MonthlyFlags& MonthlyDuringEventWithoutCycle() {
  static const MonthlyFlags tables = {
      "event window, October only",
      true,
      {{{"10-06", true}, {"11-06", false}, {"07-15", false}, {"08-14 23:59:59", false}, {"08-15", false}},
       {{"10-04", false}, {"11-06", false}, {"10-09", true}, {"08-18 23:59:59", false}, {"08-19", false}},
       {{"10-31", true}, {"11-09", true}, {"11-10", false}, {"12-05", false}, {"03-12", false}, {"03-13", false}}}};
  return tables;
}

}  // namespace devtools::calendar_cases
