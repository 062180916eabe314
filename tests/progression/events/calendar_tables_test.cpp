// The calendar's arithmetic against its agreed tables: the dated calendar of six events a year and
// the monthly cycle from the 1st, 5th and 27th, one second into a day unless a time is given.
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/log.h"
#include "progression/events/event_fixture.h"

namespace events_test {
namespace {

// Turns a time into fixed-width text such as "2021-10-24 00:00:01", so that a failed comparison
// prints two readable dates. Anything finer than a second is dropped, so two times within the same
// second compare equal here.
std::string Text(const pf::DateTime& t) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  // The array converts to a std::string, which copies the characters before the local buffer goes
  // out of scope.
  return buffer;
}

// ---- Dated calendar ----

// Each line: three inputs whose answers are the table's three column heads.
struct FlagLine {
  const char* event;
  // The position matters: inputs[c] is checked against heads[c] of the table that holds the line.
  const char* inputs[3];
};
struct FlagTable {
  const char* name;
  // The three questions asked of the dated calendar share this signature, so a pointer to the
  // member lets one loop serve the three tables.
  bool (EventCalendar::*op)(const pf::DateTime&) const;
  bool heads[3];
  std::vector<FlagLine> lines;
};

// The inputs sit on both sides of each boundary. From 24 October, 14 days end at midnight of 7
// November, and 7 more shop days end at midnight of 14 November; 13 November is therefore open and
// 14 November, one second in, is closed. The 7-day April event ends on 6 May and its shop on 13
// May. January inputs on the December lines fall under the event begun the year before. The
// fixture announces a start 3 days ahead, so the day before is a wait and eight days before is
// not.
TEST(DatedCalendar, WindowsAndTheWaitFollowTheirTables) {
  const EventCalendar calendar = SixEventsCalendar();
  const std::vector<FlagTable> tables = {
      {"event window",
       &EventCalendar::IsDuringEventByEventDataEventTime,
       {false, true, false},
       {{"24 October", {"2021-10-23", "2021-10-24", "2021-11-08"}},
        {"24 October", {"2022-10-23", "2022-10-24", "2022-11-08"}},
        {"24 December", {"2021-12-23", "2021-12-24", "2021-01-08"}},
        {"24 December", {"2022-12-23", "2022-12-24", "2022-01-08"}},
        {"11 February", {"2021-02-10", "2021-02-11", "2021-02-26"}},
        {"11 February", {"2022-02-10", "2022-02-11", "2022-02-26"}},
        {"29 April", {"2021-04-28", "2021-04-29", "2021-05-07"}},
        {"23 June", {"2021-06-22", "2021-06-23", "2021-07-08"}},
        {"10 August", {"2021-08-09", "2021-08-10", "2021-08-25"}}}},
      {"shop window",
       &EventCalendar::IsEventShopAvailableByEventDataEventTime,
       {false, true, false},
       {{"24 October", {"2021-10-23", "2021-11-13", "2021-11-14"}},
        {"24 October", {"2022-10-23", "2022-11-13", "2022-11-14"}},
        {"24 December", {"2021-12-23", "2021-01-13", "2021-01-14"}},
        {"24 December", {"2022-12-23", "2022-01-13", "2022-01-14"}},
        {"11 February", {"2021-02-10", "2021-03-01", "2021-03-05"}},
        {"11 February", {"2022-02-10", "2022-03-01", "2022-03-05"}},
        {"29 April", {"2021-04-28", "2021-05-12", "2021-05-13"}},
        {"23 June", {"2021-06-22", "2021-07-13", "2021-07-14"}},
        {"10 August", {"2021-08-09", "2021-08-30", "2021-08-31"}}}},
      {"waiting for the start",
       &EventCalendar::IsWaitingForEventStartByEventDataEventTime,
       {true, false, false},
       {{"24 October", {"2021-10-23", "2021-10-24", "2021-10-16"}},
        {"24 October", {"2022-10-23", "2022-10-24", "2022-10-16"}},
        {"24 December", {"2021-12-23", "2021-12-24", "2021-12-16"}},
        {"24 December", {"2022-12-23", "2022-12-24", "2022-12-16"}},
        {"11 February", {"2021-02-10", "2021-02-11", "2021-02-03"}},
        {"11 February", {"2022-02-10", "2022-02-11", "2022-02-03"}},
        {"29 April", {"2021-04-28", "2021-04-29", "2021-04-21"}},
        {"23 June", {"2021-06-22", "2021-06-23", "2021-06-15"}},
        {"10 August", {"2021-08-09", "2021-08-10", "2021-08-02"}}}},
  };
  for (const FlagTable& table : tables)
    for (const FlagLine& line : table.lines)
      for (int column = 0; column < 3; ++column) {
        // One EXPECT line serves the whole set of tables, so the trace is what tells which table,
        // event and date failed.
        SCOPED_TRACE(std::string(table.name) + ", " + line.event + ", " + line.inputs[column]);
        // The parentheses around calendar.*table.op are required, because a call binds tighter
        // than the .* operator.
        EXPECT_EQ((calendar.*table.op)(At(line.inputs[column])), table.heads[column]);
      }
}

// The input is read one second into its day, while the expected date is compared at 00:00:00, so
// an answer that carried over the input's time of day would fail.
struct DateRow {
  const char* input;
  const char* expected;  // a midnight
};

// The current start is the latest one at or before the given time, even when that event is long
// over: 23 December still answers 24 October. The next start lies strictly after it, so 24
// December 2021 answers 11 February 2022. The records are written with the year 2021, yet 10
// February 2021 must answer 24 December 2020, so the year has to come from the input.
TEST(DatedCalendar, CurrentAndNextStartsFollowTheirTables) {
  const EventCalendar calendar = SixEventsCalendar();
  const std::vector<DateRow> current = {
      {"2021-10-24", "2021-10-24"}, {"2021-12-23", "2021-10-24"}, {"2021-12-24", "2021-12-24"},
      {"2021-02-10", "2020-12-24"}, {"2021-02-11", "2021-02-11"}, {"2021-04-28", "2021-02-11"},
      {"2021-04-29", "2021-04-29"}, {"2021-06-22", "2021-04-29"}, {"2021-06-25", "2021-06-23"},
      {"2021-08-09", "2021-06-23"}, {"2021-08-15", "2021-08-10"}, {"2021-10-23", "2021-08-10"}};
  const std::vector<DateRow> next = {
      {"2021-10-24", "2021-12-24"}, {"2021-12-23", "2021-12-24"}, {"2021-12-24", "2022-02-11"},
      {"2022-02-10", "2022-02-11"}, {"2021-02-11", "2021-04-29"}, {"2021-04-28", "2021-04-29"},
      {"2021-04-29", "2021-06-23"}, {"2021-06-22", "2021-06-23"}, {"2021-06-25", "2021-08-10"},
      {"2021-08-09", "2021-08-10"}, {"2021-08-15", "2021-10-24"}, {"2021-10-23", "2021-10-24"}};
  for (const DateRow& row : current) {
    SCOPED_TRACE(std::string("current start at ") + row.input);
    EXPECT_EQ(Text(calendar.GetCurrentEventStartTimeByEventDataEventTime(At(row.input))), Text(Midnight(row.expected)));
  }
  for (const DateRow& row : next) {
    SCOPED_TRACE(std::string("next start after ") + row.input);
    EXPECT_EQ(Text(calendar.GetNextEventStartTimeByEventDataEventTime(At(row.input))), Text(Midnight(row.expected)));
  }
}

// An event takes two places of the catalogue, so chain 0 of event n pays place 2n. The names stand
// at the even places: October 2022 is event 6, place 12, "blackHat". The 12 names and their
// fillers make 24 places, enough for two years of six events before the rotation repeats.
TEST(DatedCalendar, ChainZeroPaysTheSkinOfItsEventsPlaceInTheRotation) {
  const EventCalendar calendar = SixEventsCalendar();
  const SkinSystem skins =
      SkinsAtEvenPlaces({"fire", "leaf", "mask", "rose", "scratchScar", "whiteFlower", "blackHat", "eyeMask",
                         "pumpkinHat", "singleEyeMask", "angelWing", "heart"});
  const std::vector<std::pair<const char*, const char*>> rows = {
      {"2021-10-25", "fire"},       {"2021-12-25", "leaf"},          {"2022-02-12", "mask"},
      {"2022-04-30", "rose"},       {"2022-06-24", "scratchScar"},   {"2022-08-11", "whiteFlower"},
      {"2022-10-25", "blackHat"},   {"2022-12-25", "eyeMask"},       {"2023-02-12", "pumpkinHat"},
      {"2023-04-30", "singleEyeMask"}, {"2023-06-24", "angelWing"}, {"2023-08-11", "heart"}};
  for (const auto& [input, skin] : rows) {
    SCOPED_TRACE(input);
    IapPack::IapReward expected(EntityType::Skin, skin);
    // A rotating skin is identified by its name and carries the id -1, and the comparison below
    // covers the whole reward.
    expected.id = -1;
    // Comparing complete lists also proves that chain 0 pays nothing besides the skin.
    EXPECT_EQ(calendar.GetLevelChainRewards(At(input), 0, skins), std::vector<IapPack::IapReward>{expected});
  }
}

// An event keeps its number, and so its skins, for the whole of its window: the December event
// pays the same skin in January as it did in December.
TEST(DatedCalendar, AnEventAcrossNewYearKeepsItsNumber) {
  const EventCalendar calendar = SixEventsCalendar();
  // The numbering starts here: the October 2021 event is 0, and the count goes up by six a year.
  EXPECT_EQ(calendar.GetCurrentEventIdx(At("2021-10-25")), 0);
  EXPECT_EQ(calendar.GetCurrentEventIdx(At("2021-12-25")), 1);
  EXPECT_EQ(calendar.GetCurrentEventIdx(At("2022-01-05")), 1);
  EXPECT_EQ(calendar.GetCurrentEventIdx(At("2022-02-12")), 2);
  // Before the first events of the numbering, the numbers run below 0.
  EXPECT_EQ(calendar.GetCurrentEventIdx(At("2021-08-11")), -1);
  // Counting back from October 2021: August is -1, June -2, April -3, February -4, and the event
  // begun in December 2020 is -5.
  EXPECT_EQ(calendar.GetCurrentEventIdx(At("2021-01-05")), -5);
}

// The December event runs from 24 December to midnight of 7 January and its shop to midnight of 14
// January. A window built from the input's own year would miss its January days, so these checks
// step over the turn of the year from both sides.
TEST(DatedCalendar, TheYearsTurnInsideTheDecemberEvent) {
  const EventCalendar calendar = SixEventsCalendar();
  // Early in a year the current event is last year's December one.
  EXPECT_EQ(calendar.GetCurrentEventData(At("2021-02-10"))->eventName, "Winter");
  EXPECT_FALSE(calendar.IsDuringEventByEventDataEventTime(At("2021-01-08")));
  EXPECT_TRUE(calendar.IsEventShopAvailableByEventDataEventTime(At("2021-01-13")));
  EXPECT_EQ(Text(calendar.GetCurrentEventEndTimeByEventDataEventTime(At("2021-01-05"))), Text(Midnight("2021-01-07")));
  EXPECT_EQ(Text(calendar.GetCurrentEventShopEndTimeByEventDataEventTime(At("2021-01-05"))),
            Text(Midnight("2021-01-14")));
  // After the year's last event the next one is the first of the next year.
  EXPECT_EQ(calendar.GetNextEventData(At("2021-12-24"))->eventName, "Valentine");
  // The last day of the year and the first of the next are one event.
  EXPECT_TRUE(calendar.IsDuringEventByEventDataEventTime(At("2021-12-31 23:59:59")));
  EXPECT_TRUE(calendar.IsDuringEventByEventDataEventTime(At("2022-01-01")));
  // A start exactly at t has begun.
  EXPECT_EQ(calendar.GetCurrentEventData(Midnight("2021-06-23"))->eventName, "Rain");
  // 20 May lies between the April event's shop, closed since 13 May, and the start on 23 June.
  EXPECT_TRUE(calendar.HasNextEvent(At("2021-05-20")));
}

// The ordering looks at the month and must be stable. "Late" on 20 May was listed before "Early"
// on 2 May and stays before it; a sort that also compared days, or an unstable one, could swap
// them.
TEST(DatedCalendar, RecordsOfOneMonthKeepTheirOrderWhateverTheirDays) {
  EventCalendar calendar;
  calendar.eventDatas = {Record("Late", 5, 20, 5), Record("Winter", 12, 1, 5), Record("Early", 5, 2, 5),
                         Record("Spring", 3, 1, 5)};
  calendar.OrderEventDatas();
  std::vector<std::string> order;
  for (const EventData& data : calendar.eventDatas) order.push_back(data.eventName);
  EXPECT_EQ(order, (std::vector<std::string>{"Spring", "Late", "Early", "Winter"}));
}

// ---- Monthly cycle ----

template <class Answer>
struct MonthlyRow {
  const char* input;  // "10-06" in 2021, "08-14 23:59:59"
  Answer expected;
};
template <class Answer>
struct MonthlyTables {
  const char* name;
  // Handed to SetEventCycleInfo together with month 10: when true, just the cycle that starts in
  // October counts as an event.
  bool noEventCycle;
  // From the 1st, the 5th and the 27th, 14 days each.
  std::vector<MonthlyRow<Answer>> tables[3];
};

// The index is that of MonthlyTables::tables. The 27th is there to push the windows over a month's
// end: 27 September plus 14 days is 11 October.
constexpr int kStartDays[3] = {1, 5, 27};

// Runs the three tables in order; a row's answer is compared as `expectedOf` shows it.
template <class Answer, class Result, class ExpectedOf>
void RunMonthly(const MonthlyTables<Answer>& c, std::function<Result(const EventCalendar&, const pf::DateTime&)> op,
                ExpectedOf expectedOf) {
  EventCalendar calendar = SixEventsCalendar();
  for (int table = 0; table < 3; ++table) {
    // The arguments are the start day, 14 event days, 7 further shop days, the one-month switch
    // and its month. Setting them anew for each table is what lets the three share one calendar.
    calendar.SetEventCycleInfo(kStartDays[table], 14, 7, c.noEventCycle, 10);
    for (const auto& row : c.tables[table]) {
      SCOPED_TRACE(std::string(c.name) + ", from day " + std::to_string(kStartDays[table]) + ", " + row.input);
      EXPECT_EQ(op(calendar, At(row.input)), expectedOf(row.expected));
    }
  }
}

// The two answers do not always belong to the same event. The start is the latest one begun, but
// the end is the first one still ahead. From the 1st, the July event ends at midnight of 15 July;
// one second later the start is still 1 July, while the end is already 15 August. From the 27th,
// month lengths show: 27 February plus 14 days is 13 March, 27 June plus 14 is 11 July.
TEST(MonthlyCycle, StartsAndEndsFollowTheirTables) {
  const MonthlyTables<const char*> starts = {
      "current start",
      false,
      {{{"10-06", "2021-10-01"}, {"02-06", "2021-02-01"}, {"07-15", "2021-07-01"}, {"08-14 23:59:59", "2021-08-01"},
        {"08-15", "2021-08-01"}},
       {{"10-04", "2021-09-05"}, {"02-06", "2021-02-05"}, {"07-19", "2021-07-05"}, {"08-18 23:59:59", "2021-08-05"},
        {"08-19", "2021-08-05"}},
       {{"10-04", "2021-09-27"}, {"07-10", "2021-06-27"}, {"07-11", "2021-06-27"}, {"08-10", "2021-07-27"},
        {"03-12", "2021-02-27"}, {"03-13", "2021-02-27"}}}};
  const MonthlyTables<const char*> ends = {
      "current end",
      false,
      {{{"10-06", "2021-10-15"}, {"02-06", "2021-02-15"}, {"07-15", "2021-08-15"}, {"08-14 23:59:59", "2021-08-15"},
        {"08-15", "2021-09-15"}},
       {{"10-04", "2021-10-19"}, {"02-06", "2021-02-19"}, {"07-19", "2021-08-19"}, {"08-18 23:59:59", "2021-08-19"},
        {"08-19", "2021-09-19"}},
       {{"10-04", "2021-10-11"}, {"07-10", "2021-07-11"}, {"07-11", "2021-08-10"}, {"08-10", "2021-09-10"},
        {"03-12", "2021-03-13"}, {"03-13", "2021-04-10"}}}};
  // Expands an expected date to the full text at 00:00:00, so a start or end that is off by even a
  // second fails.
  auto midnight = [](const char* date) { return Text(Midnight(date)); };
  // A lambda can't have its result type deduced through std::function, so Result is named here,
  // and Answer with it because it comes first in the template's list.
  RunMonthly<const char*, std::string>(
      starts, [](const EventCalendar& c, const pf::DateTime& t) { return Text(c.GetCurrentEventStartTime(t)); }, midnight);
  RunMonthly<const char*, std::string>(
      ends, [](const EventCalendar& c, const pf::DateTime& t) { return Text(c.GetCurrentEventEndTime(t)); }, midnight);
}

// A window closes at midnight after its last day: from the 1st, 14 August 23:59:59 is inside and
// 15 August is outside. In the October table the month of the start decides, not that of the
// input: from the 27th, 9 November still belongs to October's event, which ends on 10 November.
TEST(MonthlyCycle, WindowsFollowTheirTables) {
  using Flag = std::function<bool(const EventCalendar&, const pf::DateTime&)>;
  const Flag during = [](const EventCalendar& c, const pf::DateTime& t) { return c.IsDuringEvent(t); };
  const Flag shop = [](const EventCalendar& c, const pf::DateTime& t) { return c.IsEventShopAvailable(t); };
  const std::vector<std::pair<MonthlyTables<bool>, Flag>> cases = {
      {{"event window",
        false,
        {{{"10-06", true}, {"02-06", true}, {"07-15", false}, {"08-14 23:59:59", true}, {"08-15", false}},
         {{"10-04", false}, {"02-06", true}, {"07-19", false}, {"08-18 23:59:59", true}, {"08-19", false}},
         {{"10-04", true}, {"07-10", true}, {"07-11", false}, {"08-10", false}, {"03-12", true}, {"03-13", false}}}},
       during},
      {{"shop window",
        false,
        {{{"10-13", true}, {"02-13", true}, {"07-22", false}, {"08-21 23:59:59", true}, {"08-22", false}},
         {{"10-04", false}, {"02-13", true}, {"07-26", false}, {"08-25 23:59:59", true}, {"08-26", false}},
         {{"10-11", true}, {"07-17", true}, {"07-18", false}, {"08-17", false}, {"03-19", true}, {"03-20", false}}}},
       shop},
      {{"event window, October only",
        true,
        {{{"10-06", true}, {"11-06", false}, {"07-15", false}, {"08-14 23:59:59", false}, {"08-15", false}},
         {{"10-04", false}, {"11-06", false}, {"10-09", true}, {"08-18 23:59:59", false}, {"08-19", false}},
         {{"10-31", true}, {"11-09", true}, {"11-10", false}, {"12-05", false}, {"03-12", false}, {"03-13", false}}}},
       during},
  };
  // The expected flags are already in the form the calendar returns, so they pass through
  // unchanged.
  for (const auto& [tables, op] : cases) RunMonthly<bool, bool>(tables, op, [](bool b) { return b; });
}

TEST(MonthlyCycle, TheShopOpensUntilMidnightOfItsLastDayAndTheNextStartKeepsItsDay) {
  EventCalendar calendar = SixEventsCalendar();
  // The fixture turns the dated records on; this test wants the wait of the monthly cycle.
  calendar.settings.useEventDataEventTime = false;
  calendar.SetEventCycleInfo(1, 14, 7, false, 10);
  // 1 August plus 14 and 7 days is 22 August. The closing instant itself still counts as open, and
  // one second later the shop is shut.
  EXPECT_TRUE(calendar.IsEventShopAvailable(Midnight("2021-08-22")));
  EXPECT_FALSE(calendar.IsEventShopAvailable(At("2021-08-22")));
  // The wait begins as soon as the shop has closed, here ten days before the start on 1 September,
  // so the fixture's 3 announcement days do not limit it in the monthly cycle.
  EXPECT_TRUE(calendar.IsWaitingForEventStart(At("2021-08-22")));
  EXPECT_FALSE(calendar.IsWaitingForEventStart(At("2021-08-21")));
  EXPECT_EQ(Text(calendar.GetCurrentEventShopEndTime(At("2021-08-03"))), Text(Midnight("2021-08-22")));
  // From the 31st: a 30-day month's start runs over into the next month; the next start after
  // January's is February's last day.
  calendar.SetEventCycleInfo(31, 14, 7, false, 10);
  // April has 30 days, so its 31st is taken as 1 May.
  EXPECT_EQ(Text(calendar.GetCurrentEventStartTime(At("2021-05-01"))), Text(Midnight("2021-05-01")));
  // The current start is 31 January, and one month on is cut to the last day of February. The
  // running-over used for the current start would have given 3 March instead.
  EXPECT_EQ(Text(calendar.GetNextEventStartTime(At("2021-02-05"))), Text(Midnight("2021-02-28")));
  // Across the new year: the December event holds on into January.
  calendar.SetEventCycleInfo(27, 14, 7, false, 10);
  EXPECT_EQ(Text(calendar.GetCurrentEventStartTime(At("2022-01-05"))), Text(Midnight("2021-12-27")));
  EXPECT_TRUE(calendar.IsDuringEvent(At("2022-01-05")));
  EXPECT_EQ(Text(calendar.GetCurrentEventEndTime(At("2022-01-05"))), Text(Midnight("2022-01-10")));
  EXPECT_EQ(Text(calendar.GetNextEventStartTime(At("2021-12-28"))), Text(Midnight("2022-01-27")));
}

// With October as the one event month, the wait covers September alone. On 2 October the event is
// running, and by 25 October its shop, closed since 22 October, is over and the next start is a
// year off.
TEST(MonthlyCycle, WithOneEventMonthTheWaitRunsOnlyFromTheMonthBefore) {
  EventCalendar calendar = SixEventsCalendar();
  calendar.settings.useEventDataEventTime = false;
  calendar.SetEventCycleInfo(1, 14, 7, true, 10);
  const std::vector<std::pair<const char*, bool>> rows = {
      {"2021-08-25", false}, {"2021-09-01", true}, {"2021-09-25", true}, {"2021-10-02", false},
      {"2021-10-25", false}, {"2021-11-05", false}, {"2022-03-05", false}};
  for (const auto& [input, waiting] : rows) {
    SCOPED_TRACE(input);
    EXPECT_EQ(calendar.IsWaitingForEventStart(At(input)), waiting);
    // In these rows a next event exists exactly when the input lies in September, the same rows
    // that wait.
    EXPECT_EQ(calendar.HasNextEvent(At(input)), At(input).month == 9);
  }
}

// ---- Skins and records ----

TEST(SkinRotation, TakesTwoSkinsAnEventAndStaysInTheCatalogueBelowZero) {
  // An odd catalogue size makes the steps of two wrap onto different places on the next round:
  // event 3, chain 1 gives 3 * 2 + 1 = 7, back at place 0.
  SkinSystem seven;
  for (int i = 0; i < 7; ++i) seven.skinDatas.push_back({"skin" + std::to_string(i)});
  struct Row {
    int eventIdx, chain;
    const char* skin;
  } rows[] = {{3, 1, "skin0"}, {-1, 0, "skin5"}, {0, 0, "skin0"}, {0, 6, "skin6"}, {-4, 1, "skin0"}, {-11, 2, "skin1"}};
  // The place is (2 * eventIdx + chain) mod 7, brought into 0 to 6. Event -1, chain 0 gives -2,
  // which the % operator would leave negative; it must become 5. Event -11, chain 2 gives -20,
  // which becomes 1.
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.eventIdx) + " " + std::to_string(row.chain));
    const IapPack::IapReward reward = EventCalendar::GetSkinReward(row.eventIdx, row.chain, seven);
    EXPECT_EQ(reward.entityType, EntityType::Skin);
    EXPECT_EQ(reward.entityName, row.skin);
    EXPECT_EQ(reward.id, -1);
    EXPECT_EQ(reward.amount, 1);
  }
  pf::Log::SetQuiet(true);
  // Clearing first means that the message looked for below can't be left over from an earlier
  // test.
  pf::Log::ClearCaptured();
  // With no skins there is no size to divide by, so the answer is a reward without a name,
  // together with a logged error.
  EXPECT_EQ(EventCalendar::GetSkinReward(2, 0, SkinSystem{}).entityName, "");
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "skin catalogue is empty"));
}

// This overload is handed the chain itself, with 1 as both numbers, so a calendar without records
// is enough.
TEST(SkinRotation, OnlySkinsAreReplacedAndTheOthersKeepTheirPlace) {
  EventLevelSystem::LevelChain chain;
  chain.rewards = {IapPack::IapReward(EntityType::Coin, -1, 100), IapPack::IapReward(EntityType::Skin, -1, 1),
                   IapPack::IapReward(EntityType::Gem, -1, 5)};
  const SkinSystem skins = SkinsAtEvenPlaces({"a", "b", "c"});
  EventCalendar calendar;
  const auto rewards = calendar.GetLevelChainRewards(chain, 1, 1, skins);
  // Stops the test on a wrong size, since the lines below index the list and would read past its
  // end.
  ASSERT_EQ(rewards.size(), 3u);
  EXPECT_EQ(rewards[0], chain.rewards[0]);
  EXPECT_EQ(rewards[1].entityName, "filler1");  // (1 + 2) mod 6
  EXPECT_EQ(rewards[2], chain.rewards[2]);
}

}  // namespace
}  // namespace events_test
