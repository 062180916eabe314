#pragma once
// The event calendar's arithmetic at a given local time: which record is current, whether its
// event or shop window is open, whether the game waits for the next event, and when these start
// and end. Two modes: the monthly cycle (an event every month from the same day) and the dated one
// (each record's own yearly start and length). The record's year is never read.
#include <chrono>
#include <string>
#include <vector>

#include "progression/events/event_data.h"

class SkinSystem;

namespace PellmoraKit {

class EventCalendar {
 public:
  using TimeSpan = std::chrono::milliseconds;
  // The year whose first events the global event number counts from.
  static constexpr int kFirstEventYear = 2021;

  EventCalendarSettings settings;
  // Ordered by start month (OrderEventDatas); at least one record for an event to run.
  std::vector<EventData> eventDatas;

  bool HasRecords() const { return !eventDatas.empty(); }
  // A time in the calendar tables' short form: "2021-10-24" or "10-24" (in 2021), one second
  // into its day unless a time "23:59:59" follows.
  static pf::DateTime TimeFromText(const std::string& text);
  // Stable sort on the start's month; records of one month keep their order.
  void OrderEventDatas();
  void SetEventCycleInfo(int eventStartDateInMonth, int eventDurationDayNum, int eventShopExtraDurationDayNum,
                         bool noEventCycle, int singleEventMonth);

  // ---- Both modes (by useEventDataEventTime) ----
  bool IsDuringEventAt(const pf::DateTime& t) const;
  bool IsEventShopAvailableAt(const pf::DateTime& t) const;
  bool IsWaitingForEventStart(const pf::DateTime& t) const;
  bool HasNextEvent(const pf::DateTime& t) const;
  pf::DateTime GetCurrentEventStartTimeAt(const pf::DateTime& t) const;
  pf::DateTime GetCurrentEventEndTimeAt(const pf::DateTime& t) const;
  pf::DateTime GetCurrentEventShopEndTimeAt(const pf::DateTime& t) const;
  pf::DateTime GetNextEventStartTimeAt(const pf::DateTime& t) const;
  // During the event, until its end; otherwise until the next start.
  TimeSpan GetTimeUntilEventEnd(const pf::DateTime& t) const;
  // Until the shop's end; outside the shop window, until the next start plus the event's and the
  // shop's extra days.
  TimeSpan GetTimeUntilEventShopEnd(const pf::DateTime& t) const;

  // ---- Monthly cycle ----
  bool IsDuringEvent(const pf::DateTime& t) const;
  bool IsEventShopAvailable(const pf::DateTime& t) const;
  bool IsWaitingForEventStartByMonthlyCycle(const pf::DateTime& t) const;
  bool HasNextEventByMonthlyCycle(const pf::DateTime& t) const;
  pf::DateTime GetCurrentEventStartTime(const pf::DateTime& t) const;
  pf::DateTime GetCurrentEventEndTime(const pf::DateTime& t) const;
  pf::DateTime GetCurrentEventShopEndTime(const pf::DateTime& t) const;
  pf::DateTime GetNextEventStartTime(const pf::DateTime& t) const;

  // ---- Dated ----
  bool IsDuringEventByEventDataEventTime(const pf::DateTime& t) const;
  bool IsEventShopAvailableByEventDataEventTime(const pf::DateTime& t) const;
  bool IsWaitingForEventStartByEventDataEventTime(const pf::DateTime& t) const;
  pf::DateTime GetCurrentEventStartTimeByEventDataEventTime(const pf::DateTime& t) const;
  pf::DateTime GetCurrentEventEndTimeByEventDataEventTime(const pf::DateTime& t) const;
  pf::DateTime GetCurrentEventShopEndTimeByEventDataEventTime(const pf::DateTime& t) const;
  pf::DateTime GetNextEventStartTimeByEventDataEventTime(const pf::DateTime& t) const;

  // ---- Records (both modes) ----
  // The last record whose start this year is not after t, walking in list order and stopping at
  // the first one ahead; before the first start of the year, the last record (last year's final
  // event). -1 without records.
  int GetCurrentEventDataIdxInYear(const pf::DateTime& t) const;
  // Null without records.
  const EventData* GetCurrentEventData(const pf::DateTime& t) const;
  // The first record whose start this year is later than t, else the first record.
  const EventData* GetNextEventData(const pf::DateTime& t) const;
  // The events numbered across years (for the skin rotation): the October 2021 event of a
  // February-to-December calendar of six is 0. An event keeps its number across the new year.
  int GetCurrentEventIdx(const pf::DateTime& t) const;
  // The first record of that name; null when none has it.
  const EventData* FindEventData(const std::string& eventName) const;

  // ---- Level-chain rewards ----
  // The chain's rewards in order, each skin replaced by the rotation's skin of the event and chain.
  std::vector<IapPack::IapReward> GetLevelChainRewards(const EventLevelSystem::LevelChain& levelChain, int eventIdx,
                                                       int levelChainIdx, const SkinSystem& skins) const;
  // Chain levelChainIdx of the record current at t, with the event number at t; empty for a chain
  // the record lacks.
  std::vector<IapPack::IapReward> GetLevelChainRewards(const pf::DateTime& t, int levelChainIdx,
                                                       const SkinSystem& skins) const;
  // Skin (levelChainIdx + 2 * eventIdx) mod the catalogue's size, made non-negative; a nameless
  // skin (logged) for an empty catalogue.
  static IapPack::IapReward GetSkinReward(int eventIdx, int levelChainIdx, const SkinSystem& skins);

  // ---- Date helpers ----
  // inputDate's month, day and time of day in refDate's year, without fractions of a second.
  static pf::DateTime SetToSameYear(const pf::DateTime& inputDate, const pf::DateTime& refDate);
  static pf::DateTime AddDays(const pf::DateTime& t, double days);
  // The same day number n months on, or that month's last day when it is shorter.
  static pf::DateTime AddMonths(const pf::DateTime& t, int months);
  static pf::DateTime AddYears(const pf::DateTime& t, int years) { return AddMonths(t, 12 * years); }
  // b - a in fractional days.
  static double DaysBetween(const pf::DateTime& a, const pf::DateTime& b);
  static TimeSpan Between(const pf::DateTime& a, const pf::DateTime& b);
  // "yyyy-MM-dd" and "MM/dd".
  static std::string DateText(const pf::DateTime& t);
  static std::string MonthDayText(const pf::DateTime& t);
};

}  // namespace PellmoraKit
