// The calendar's arithmetic against its agreed tables (the rows the developer self-test runs too):
// the dated calendar of six events a year and the monthly cycle from the 1st, 5th and 27th, one
// second into a day unless a time is given.
#include <gtest/gtest.h>

#include <functional>

#include "devtools/selftest/event_calendar_cases.h"
#include "platform/core/log.h"
#include "progression/events/event_fixture.h"

namespace events_test {
namespace {

namespace cases = devtools::calendar_cases;

// The six fields in a fixed width make two times equal as text just when they agree to the second,
// and a failed check prints readable dates.
std::string Text(const pf::DateTime& t) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return buffer;
}

// ---- Dated calendar ----

struct FlagTable {
  const cases::FlagTable& rows;
  bool (EventCalendar::*op)(const pf::DateTime&) const;
};

TEST(DatedCalendar, WindowsAndTheWaitFollowTheirTables) {
  const EventCalendar calendar = SixEventsCalendar();
  const std::vector<FlagTable> tables = {
      {cases::DuringEvent(), &EventCalendar::IsDuringEventByEventDataEventTime},
      {cases::EventShopAvailable(), &EventCalendar::IsEventShopAvailableByEventDataEventTime},
      {cases::WaitingForEventStart(), &EventCalendar::IsWaitingForEventStartByEventDataEventTime},
  };
  for (const FlagTable& table : tables)
    for (const cases::FlagLine& line : table.rows.lines)
      for (int column = 0; column < 3; ++column) {
        SCOPED_TRACE(std::string(table.rows.name) + ", " + line.event + ", " + line.inputs[column]);
        // The expected answer belongs to the column and not to the line: heads[0] holds for the
        // first input of every event in the table, heads[1] for the second. A new line needs three
        // inputs, placed under the matching answers.
        EXPECT_EQ((calendar.*table.op)(At(line.inputs[column])), table.rows.heads[column]);
      }
}

using cases::DateRow;

TEST(DatedCalendar, CurrentAndNextStartsFollowTheirTables) {
  const EventCalendar calendar = SixEventsCalendar();
  const std::vector<DateRow>& current = cases::CurrentEventStart();
  const std::vector<DateRow>& next = cases::NextEventStart();
  for (const DateRow& row : current) {
    SCOPED_TRACE(std::string("current start at ") + row.input);
    // An input without a time is one second past midnight, yet the start must come back at
    // 00:00:00, so an answer that kept the input's time of day would fail.
    EXPECT_EQ(Text(calendar.GetCurrentEventStartTimeByEventDataEventTime(At(row.input))), Text(Midnight(row.expected)));
  }
  for (const DateRow& row : next) {
    SCOPED_TRACE(std::string("next start after ") + row.input);
    EXPECT_EQ(Text(calendar.GetNextEventStartTimeByEventDataEventTime(At(row.input))), Text(Midnight(row.expected)));
  }
}

TEST(DatedCalendar, ChainZeroPaysTheSkinOfItsEventsPlaceInTheRotation) {
  const EventCalendar calendar = SixEventsCalendar();
  // The rotation's skins take the even places because each event moves on by two: on chain 0,
  // event 1 reads place 2 and event 2 reads place 4. A step of one would land on a filler.
  const SkinSystem skins = SkinsAtEvenPlaces(cases::RotationSkins());
  const std::vector<cases::SkinRow>& rows = cases::LevelChainReward();
  for (const auto& [input, skin] : rows) {
    SCOPED_TRACE(input);
    IapPack::IapReward expected(EntityType::Skin, skin);
    expected.id = -1;
    EXPECT_EQ(calendar.GetLevelChainRewards(At(input), 0, skins), std::vector<IapPack::IapReward>{expected});
  }
}

// An event keeps its number, and so its skins, for the whole of its window: the December event
// pays the same skin in January as it did in December.
TEST(DatedCalendar, AnEventAcrossNewYearKeepsItsNumber) {
  const EventCalendar calendar = SixEventsCalendar();
  EXPECT_EQ(calendar.GetCurrentEventIdx(At("2021-10-25")), 0);
  EXPECT_EQ(calendar.GetCurrentEventIdx(At("2021-12-25")), 1);
  // The number follows the year in which the event began. Counting 5 January among the events of
  // 2022 would put it six higher, at 7, and could change the skin halfway through the window.
  EXPECT_EQ(calendar.GetCurrentEventIdx(At("2022-01-05")), 1);
  EXPECT_EQ(calendar.GetCurrentEventIdx(At("2022-02-12")), 2);
  // Before the first events of the numbering, the numbers run below 0.
  EXPECT_EQ(calendar.GetCurrentEventIdx(At("2021-08-11")), -1);
  // This is the December event of 2020, a full round of six before the one of December 2021: -5 +
  // 6 gives the 1 expected above.
  EXPECT_EQ(calendar.GetCurrentEventIdx(At("2021-01-05")), -5);
}

TEST(DatedCalendar, TheYearsTurnInsideTheDecemberEvent) {
  const EventCalendar calendar = SixEventsCalendar();
  // Early in a year the current event is last year's December one.
  EXPECT_EQ(calendar.GetCurrentEventData(At("2021-02-10"))->eventName, "Winter");
  // The event ended at midnight on 7 January and its shop closes at midnight on the 14th, so the
  // 8th is outside the event while the 13th is still inside the shop's time. Winter stays current
  // after both, until the next event starts.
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
  EXPECT_TRUE(calendar.HasNextEvent(At("2021-05-20")));
}

TEST(DatedCalendar, RecordsOfOneMonthKeepTheirOrderWhateverTheirDays) {
  EventCalendar calendar;
  calendar.eventDatas = {Record("Late", 5, 20, 5), Record("Winter", 12, 1, 5), Record("Early", 5, 2, 5),
                         Record("Spring", 3, 1, 5)};
  // The order looks at the month alone and must be stable: 20 May stands before 2 May in the input
  // and stays there, while March moves to the front. Comparing days as well would put Early before
  // Late.
  calendar.OrderEventDatas();
  std::vector<std::string> order;
  for (const EventData& data : calendar.eventDatas) order.push_back(data.eventName);
  EXPECT_EQ(order, (std::vector<std::string>{"Spring", "Late", "Early", "Winter"}));
}

// ---- Monthly cycle ----

using cases::kStartDays;

// Runs the three tables in order; a row's answer is compared as `expectedOf` shows it.
template <class Tables, class Result, class ExpectedOf>
void RunMonthly(const Tables& c, bool noEventCycle, std::function<Result(const EventCalendar&, const pf::DateTime&)> op,
                ExpectedOf expectedOf) {
  EventCalendar calendar = SixEventsCalendar();
  for (int table = 0; table < 3; ++table) {
    // Start day and table share an index, so tables[1] must hold the answers for kStartDays[1].
    // The call replaces the cycle that the previous table left in the same calendar.
    calendar.SetEventCycleInfo(kStartDays[table], cases::kCycleDuration, 7, noEventCycle, 10);
    for (const auto& row : c.tables[table]) {
      SCOPED_TRACE(std::string(c.name) + ", from day " + std::to_string(kStartDays[table]) + ", " + row.input);
      EXPECT_EQ(op(calendar, At(row.input)), expectedOf(row.expected));
    }
  }
}

TEST(MonthlyCycle, StartsAndEndsFollowTheirTables) {
  auto midnight = [](const char* date) { return Text(Midnight(date)); };
  // The result type is written out because a lambda cannot deduce the std::function parameter.
  // Both the answer and the row's date are compared as text.
  RunMonthly<cases::MonthlyDates, std::string>(
      cases::MonthlyCurrentStart(), false,
      [](const EventCalendar& c, const pf::DateTime& t) { return Text(c.GetCurrentEventStartTime(t)); }, midnight);
  RunMonthly<cases::MonthlyDates, std::string>(
      cases::MonthlyCurrentEnd(), false,
      [](const EventCalendar& c, const pf::DateTime& t) { return Text(c.GetCurrentEventEndTime(t)); }, midnight);
}

TEST(MonthlyCycle, WindowsFollowTheirTables) {
  using Flag = std::function<bool(const EventCalendar&, const pf::DateTime&)>;
  const Flag during = [](const EventCalendar& c, const pf::DateTime& t) { return c.IsDuringEvent(t); };
  const Flag shop = [](const EventCalendar& c, const pf::DateTime& t) { return c.IsEventShopAvailable(t); };
  const std::vector<std::pair<const cases::MonthlyFlags*, Flag>> tables = {
      {&cases::MonthlyDuringEvent(), during},
      {&cases::MonthlyEventShopAvailable(), shop},
      {&cases::MonthlyDuringEventWithoutCycle(), during},
  };
  for (const auto& [rows, op] : tables)
    RunMonthly<cases::MonthlyFlags, bool>(*rows, rows->noEventCycle, op, [](bool b) { return b; });
}

TEST(MonthlyCycle, TheShopOpensUntilMidnightOfItsLastDayAndTheNextStartKeepsItsDay) {
  EventCalendar calendar = SixEventsCalendar();
  calendar.settings.useEventDataEventTime = false;
  // From the 1st, 14 days of event reach 15 August and 7 more days of shop reach the 22nd. That
  // midnight itself still counts as open; one second later the shop is closed and the wait has
  // begun, so the two states meet without a gap.
  calendar.SetEventCycleInfo(1, 14, 7, false, 10);
  EXPECT_TRUE(calendar.IsEventShopAvailable(Midnight("2021-08-22")));
  EXPECT_FALSE(calendar.IsEventShopAvailable(At("2021-08-22")));
  EXPECT_TRUE(calendar.IsWaitingForEventStart(At("2021-08-22")));
  EXPECT_FALSE(calendar.IsWaitingForEventStart(At("2021-08-21")));
  EXPECT_EQ(Text(calendar.GetCurrentEventShopEndTime(At("2021-08-03"))), Text(Midnight("2021-08-22")));
  // From the 31st: a 30-day month's start runs over into the next month; the next start after
  // January's is February's last day.
  calendar.SetEventCycleInfo(31, 14, 7, false, 10);
  // The two lookups treat a short month differently. A 31st of April counts on to 1 May, which is
  // already current one second into that day, while the step from 31 January is cut to 28 February
  // and does not run into March.
  EXPECT_EQ(Text(calendar.GetCurrentEventStartTime(At("2021-05-01"))), Text(Midnight("2021-05-01")));
  EXPECT_EQ(Text(calendar.GetNextEventStartTime(At("2021-02-05"))), Text(Midnight("2021-02-28")));
  // Across the new year: the December event holds on into January.
  calendar.SetEventCycleInfo(27, 14, 7, false, 10);
  // On 5 January that month's 27th is still ahead, so the start comes from December, and 14 days
  // from 27 December give 10 January.
  EXPECT_EQ(Text(calendar.GetCurrentEventStartTime(At("2022-01-05"))), Text(Midnight("2021-12-27")));
  EXPECT_TRUE(calendar.IsDuringEvent(At("2022-01-05")));
  EXPECT_EQ(Text(calendar.GetCurrentEventEndTime(At("2022-01-05"))), Text(Midnight("2022-01-10")));
  EXPECT_EQ(Text(calendar.GetNextEventStartTime(At("2021-12-28"))), Text(Midnight("2022-01-27")));
}

TEST(MonthlyCycle, WithOneEventMonthTheWaitRunsOnlyFromTheMonthBefore) {
  EventCalendar calendar = SixEventsCalendar();
  calendar.settings.useEventDataEventTime = false;
  calendar.SetEventCycleInfo(1, 14, 7, true, 10);
  // October holds the only event, with its shop open to the 22nd. August is too early to wait,
  // September waits from its first day, and 25 October does not wait although the shop has closed,
  // because no start follows.
  const std::vector<std::pair<const char*, bool>> rows = {
      {"2021-08-25", false}, {"2021-09-01", true}, {"2021-09-25", true}, {"2021-10-02", false},
      {"2021-10-25", false}, {"2021-11-05", false}, {"2022-03-05", false}};
  for (const auto& [input, waiting] : rows) {
    SCOPED_TRACE(input);
    EXPECT_EQ(calendar.IsWaitingForEventStart(At(input)), waiting);
    EXPECT_EQ(calendar.HasNextEvent(At(input)), At(input).month == 9);
  }
}

// ---- Skins and records ----

TEST(SkinRotation, TakesTwoSkinsAnEventAndStaysInTheCatalogueBelowZero) {
  SkinSystem seven;
  for (int i = 0; i < 7; ++i) seven.skinDatas.push_back({"skin" + std::to_string(i)});
  struct Row {
    int eventIdx, chain;
    const char* skin;
  } rows[] = {{3, 1, "skin0"}, {-1, 0, "skin5"}, {0, 0, "skin0"}, {0, 6, "skin6"}, {-4, 1, "skin0"}, {-11, 2, "skin1"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.eventIdx) + " " + std::to_string(row.chain));
    // The place is eventIdx * 2 + chain, wrapped to the seven skins. Event 3 on chain 1 gives 7,
    // so skin0; event -1 on chain 0 gives -2, so skin5; event -11 on chain 2 gives -20, and adding
    // 21 makes 1. The % operator keeps a negative sign, so the remainder must be brought to 0 or
    // above before it can index.
    const IapPack::IapReward reward = EventCalendar::GetSkinReward(row.eventIdx, row.chain, seven);
    EXPECT_EQ(reward.entityType, EntityType::Skin);
    EXPECT_EQ(reward.entityName, row.skin);
    EXPECT_EQ(reward.id, -1);
    EXPECT_EQ(reward.amount, 1);
  }
  pf::Log::SetQuiet(true);
  pf::Log::ClearCaptured();
  // A remainder by a size of 0 is undefined, so an empty catalogue has to be answered before the
  // place is worked out. The log was cleared just above, so the error found below comes from this
  // call.
  EXPECT_EQ(EventCalendar::GetSkinReward(2, 0, SkinSystem{}).entityName, "");
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "skin catalogue is empty"));
}

TEST(SkinRotation, OnlySkinsAreReplacedAndTheOthersKeepTheirPlace) {
  EventLevelSystem::LevelChain chain;
  chain.rewards = {IapPack::IapReward(EntityType::Coin, -1, 100), IapPack::IapReward(EntityType::Skin, -1, 1),
                   IapPack::IapReward(EntityType::Gem, -1, 5)};
  const SkinSystem skins = SkinsAtEvenPlaces({"a", "b", "c"});
  EventCalendar calendar;
  // Event 1 on chain 1 reads place 3. The named skins fill places 0, 2 and 4 of the six, which
  // leaves a filler there, and the coin and the gem must come back unchanged around it.
  const auto rewards = calendar.GetLevelChainRewards(chain, 1, 1, skins);
  ASSERT_EQ(rewards.size(), 3u);
  EXPECT_EQ(rewards[0], chain.rewards[0]);
  EXPECT_EQ(rewards[1].entityName, "filler1");  // (1 + 2) mod 6
  EXPECT_EQ(rewards[2], chain.rewards[2]);
}

}  // namespace
}  // namespace events_test
