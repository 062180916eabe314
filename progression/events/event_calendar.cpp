/*
 * Works out event times purely from the time passed in, the settings and the list of records; it
 * never reads a clock, so the same input gives the same answer. Queries first find the start of
 * the current cycle or record, and the event and shop windows are that start plus a number of
 * days. The methods ending in At pick the monthly or the dated variant by one setting. Record
 * lookups walk the list in order, so it must have gone through OrderEventDatas first. The skin
 * rewards build on the same lookup through an event number that grows from year to year.
 */
#include "progression/events/event_calendar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "characters/roster/skin_system.h"
#include "platform/core/log.h"

namespace PellmoraKit {

namespace {

// A day is a fixed 24 * 60 * 60 * 1000 ms. Times are converted with the same zero argument in both
// directions, so day arithmetic stays in the caller's local time.
constexpr int64_t kDayMs = 86400000;

int64_t Wall(const pf::DateTime& t) { return t.ToUnixMillis(0); }
pf::DateTime FromWall(int64_t ms) { return pf::DateTime::FromUnixMillis(ms, 0); }
pf::DateTime FirstOfMonth(int year, int month) { return {year, month, 1, 0, 0, 0, 0}; }

}  // namespace

// ---- Date helpers ----

pf::DateTime EventCalendar::SetToSameYear(const pf::DateTime& inputDate, const pf::DateTime& refDate) {
  return {refDate.year, inputDate.month, inputDate.day, inputDate.hour, inputDate.minute, inputDate.second, 0};
}

pf::DateTime EventCalendar::AddDays(const pf::DateTime& t, double days) {
  // Rounds to the nearest millisecond instead of cutting off, so a fractional day that falls a
  // hair short in floating point does not lose one. For 1.5 days it adds 129600000 ms.
  return FromWall(Wall(t) + static_cast<int64_t>(std::llround(days * static_cast<double>(kDayMs))));
}

pf::DateTime EventCalendar::AddMonths(const pf::DateTime& t, int months) {
  // Counting months from zero lets one division handle the year change in both directions. January
  // 2022 minus one month is 2022 * 12 + 0 - 1 = 24263, which gives year 2021 and remainder 11, so
  // December.
  int index = t.year * 12 + (t.month - 1) + months;
  pf::DateTime out = t;
  out.year = index / 12;
  out.month = index % 12 + 1;
  // 31 January plus one month becomes 28 or 29 February. The day lost this way does not come back
  // when another month is added to the result.
  out.day = std::min(t.day, pf::DateTime::DaysInMonth(out.year, out.month));
  return out;
}

// Negative when b is before a. The window checks rely on the fraction: a window of 7 days is over
// one millisecond after 7.0.
double EventCalendar::DaysBetween(const pf::DateTime& a, const pf::DateTime& b) {
  return static_cast<double>(Wall(b) - Wall(a)) / static_cast<double>(kDayMs);
}

EventCalendar::TimeSpan EventCalendar::Between(const pf::DateTime& a, const pf::DateTime& b) {
  return TimeSpan(Wall(b) - Wall(a));
}

std::string EventCalendar::DateText(const pf::DateTime& t) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", t.year, t.month, t.day);
  return buffer;
}

std::string EventCalendar::MonthDayText(const pf::DateTime& t) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d/%02d", t.month, t.day);
  return buffer;
}

// ---- Settings and order ----

pf::DateTime EventCalendar::TimeFromText(const std::string& text) {
  // Text that fits neither form gives this default, the first second of 2021, and no error is
  // reported.
  pf::DateTime t{2021, 1, 1, 0, 0, 1, 0};
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  // The long form is tried first. "10-24" fills only two numbers here and falls through to the
  // short form, which then overwrites the month and day. Requiring a first number above 31 keeps a
  // month or a day from being taken for a year.
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) >= 3 && y > 31) {
    t = {y, mo, d, 0, 0, 1, 0};
    // More than ten characters means that a time follows the date, so the read hour, minute and
    // second replace the default one second past midnight. The short form does the same beyond
    // five characters.
    if (text.size() > 10) t = {y, mo, d, h, mi, s, 0};
  } else if (std::sscanf(text.c_str(), "%d-%d %d:%d:%d", &mo, &d, &h, &mi, &s) >= 2) {
    t = {2021, mo, d, 0, 0, 1, 0};
    if (text.size() > 5) t = {2021, mo, d, h, mi, s, 0};
  }
  return t;
}

void EventCalendar::OrderEventDatas() {
  // Compares months only, so two records in the same month must already be listed by day: the
  // lookups stop at the first record that lies ahead. Sorting moves the records, so pointers
  // returned earlier by the lookups may then point at a different one.
  std::stable_sort(eventDatas.begin(), eventDatas.end(), [](const EventData& a, const EventData& b) {
    return a.eventStartDateTime.month < b.eventStartDateTime.month;
  });
}

// Replaces the five monthly settings together without checking their ranges. The announcement days
// and the choice of mode are left as they were.
void EventCalendar::SetEventCycleInfo(int eventStartDateInMonth, int eventDurationDayNum,
                                      int eventShopExtraDurationDayNum, bool noEventCycle, int singleEventMonth) {
  settings.eventStartDateInMonth = eventStartDateInMonth;
  settings.eventDurationDayNum = eventDurationDayNum;
  settings.eventShopExtraDurationDayNum = eventShopExtraDurationDayNum;
  settings.noEventCycle = noEventCycle;
  settings.singleEventMonth = singleEventMonth;
}

// ---- Records ----

int EventCalendar::GetCurrentEventDataIdxInYear(const pf::DateTime& t) const {
  if (eventDatas.empty()) return -1;
  // Starting from the last record covers the days before the year's first start. With starts in
  // February and December, 10 January stops at once and keeps the December record, and 1 March
  // gives the February one.
  int result = static_cast<int>(eventDatas.size()) - 1;
  for (size_t k = 0; k < eventDatas.size(); ++k) {
    if (t < SetToSameYear(eventDatas[k].eventStartDateTime, t)) break;
    result = static_cast<int>(k);
  }
  return result;
}

const EventData* EventCalendar::GetCurrentEventData(const pf::DateTime& t) const {
  const int idx = GetCurrentEventDataIdxInYear(t);
  // The pointer leads into eventDatas, so it is good only until that list is changed or sorted.
  return idx < 0 ? nullptr : &eventDatas[static_cast<size_t>(idx)];
}

const EventData* EventCalendar::GetNextEventData(const pf::DateTime& t) const {
  if (eventDatas.empty()) return nullptr;
  for (const EventData& data : eventDatas)
    if (SetToSameYear(data.eventStartDateTime, t) > t) return &data;
  // No start is left this year, so the list wraps round to the first record, whose next start is
  // in the coming year.
  return &eventDatas.front();
}

int EventCalendar::GetCurrentEventIdx(const pf::DateTime& t) const {
  const int count = static_cast<int>(eventDatas.size());
  const int idx = GetCurrentEventDataIdxInYear(t);
  // Zero is also a real event number, so the result alone does not tell that there are no records.
  if (idx < 0) return 0;
  // Counted in the year the current record last started: early in a year, before the year's first
  // start, last year's final event keeps its number (and its skins) across the new year.
  const pf::DateTime start = SetToSameYear(eventDatas[static_cast<size_t>(idx)].eventStartDateTime, t);
  const int year = start > t ? t.year - 1 : t.year;
  // With six records from February to December, October 2021 is 4 + 6 * 0 - 4 = 0, December 2021
  // and the following January are 1, and February 2022 is 0 + 6 * 1 - 4 = 2. Earlier events of
  // 2021 come out negative, which GetSkinReward allows for. Changing the number of records
  // renumbers the events and so shifts the skins.
  return idx + count * (year - kFirstEventYear) - 4;
}

const EventData* EventCalendar::FindEventData(const std::string& eventName) const {
  for (const EventData& data : eventDatas)
    if (data.eventName == eventName) return &data;
  return nullptr;
}

// ---- Monthly cycle ----

pf::DateTime EventCalendar::GetCurrentEventStartTime(const pf::DateTime& t) const {
  // The first of the month is already day 1, so start day 24 means adding 23 days.
  const double offset = settings.eventStartDateInMonth - 1;
  const pf::DateTime month = FirstOfMonth(t.year, t.month);
  pf::DateTime start = AddDays(month, offset);
  // Before this month's start, the current cycle is still the one that began last month. With
  // start day 24, 10 May belongs to the cycle of 24 April.
  if (start > t) start = AddDays(AddMonths(month, -1), offset);
  return start;
}

bool EventCalendar::IsDuringEvent(const pf::DateTime& t) const {
  const pf::DateTime start = GetCurrentEventStartTime(t);
  // The month compared is that of the start and not of t, so a single event that runs over the end
  // of its month stays open.
  if (settings.noEventCycle && start.month != settings.singleEventMonth) return false;
  // The end is inclusive: with start day 24 and 7 days, the event is still on at exactly midnight
  // on the 31st and over just after it.
  return DaysBetween(start, t) <= settings.eventDurationDayNum;
}

bool EventCalendar::IsEventShopAvailable(const pf::DateTime& t) const {
  const pf::DateTime start = GetCurrentEventStartTime(t);
  if (settings.noEventCycle && start.month != settings.singleEventMonth) return false;
  return DaysBetween(start, t) <= settings.eventDurationDayNum + settings.eventShopExtraDurationDayNum;
}

pf::DateTime EventCalendar::GetNextEventStartTime(const pf::DateTime& t) const {
  return AddMonths(GetCurrentEventStartTime(t), 1);
}

bool EventCalendar::HasNextEventByMonthlyCycle(const pf::DateTime& t) const {
  if (!settings.noEventCycle) return true;
  // With a single event in October and start day 24, this holds from 24 September until the event
  // starts on 24 October; after that the next cycle starts in November and there is none.
  return GetNextEventStartTime(t).month == settings.singleEventMonth;
}

bool EventCalendar::IsWaitingForEventStartByMonthlyCycle(const pf::DateTime& t) const {
  // Waiting begins only once the shop has closed too, so the game is never in the shop window and
  // waiting at the same time.
  return HasNextEventByMonthlyCycle(t) && !IsEventShopAvailable(t);
}

pf::DateTime EventCalendar::GetCurrentEventEndTime(const pf::DateTime& t) const {
  const double offset = settings.eventStartDateInMonth + settings.eventDurationDayNum - 1;
  const pf::DateTime month = FirstOfMonth(t.year, t.month);
  // Looks at the ends of the cycles begun last month, this month and next month, and takes the
  // first that is not before t. With start day 24 and 7 days, 10 May passes over 1 May and gives
  // 31 May. Between events the result is therefore the end of the coming one, not of the one just
  // over.
  for (int m = -1; m <= 1; ++m) {
    const pf::DateTime end = AddDays(AddMonths(month, m), offset);
    if (!(end < t)) return end;
  }
  return AddDays(AddMonths(month, 1), offset);
}

pf::DateTime EventCalendar::GetCurrentEventShopEndTime(const pf::DateTime& t) const {
  // Counted from the current start, so after the shop has closed this lies before t.
  // GetTimeUntilEventShopEnd checks the window first for that reason.
  return AddDays(GetCurrentEventStartTime(t), settings.eventDurationDayNum + settings.eventShopExtraDurationDayNum);
}

// ---- Dated ----

pf::DateTime EventCalendar::GetCurrentEventStartTimeByEventDataEventTime(const pf::DateTime& t) const {
  const EventData* record = GetCurrentEventData(t);
  if (!record) return t;
  pf::DateTime start = SetToSameYear(record->eventStartDateTime, t);
  // Only a record carried over from last year can start after t here. On 10 January a December
  // record would land eleven months ahead, so it is moved back a year.
  if (start > t) start = AddYears(start, -1);
  return start;
}

bool EventCalendar::IsDuringEventByEventDataEventTime(const pf::DateTime& t) const {
  const EventData* record = GetCurrentEventData(t);
  if (!record) return false;
  // Uses the record's own length, while the shop's extra days come from the shared settings in
  // both modes. The last moment counts as inside, as in the monthly cycle.
  return DaysBetween(GetCurrentEventStartTimeByEventDataEventTime(t), t) <= record->eventDuration;
}

bool EventCalendar::IsEventShopAvailableByEventDataEventTime(const pf::DateTime& t) const {
  const EventData* record = GetCurrentEventData(t);
  if (!record) return false;
  return DaysBetween(GetCurrentEventStartTimeByEventDataEventTime(t), t) <=
         record->eventDuration + settings.eventShopExtraDurationDayNum;
}

pf::DateTime EventCalendar::GetCurrentEventEndTimeByEventDataEventTime(const pf::DateTime& t) const {
  const EventData* record = GetCurrentEventData(t);
  const pf::DateTime start = GetCurrentEventStartTimeByEventDataEventTime(t);
  return record ? AddDays(start, record->eventDuration) : start;
}

pf::DateTime EventCalendar::GetCurrentEventShopEndTimeByEventDataEventTime(const pf::DateTime& t) const {
  const EventData* record = GetCurrentEventData(t);
  const pf::DateTime start = GetCurrentEventStartTimeByEventDataEventTime(t);
  return record ? AddDays(start, record->eventDuration + settings.eventShopExtraDurationDayNum) : start;
}

pf::DateTime EventCalendar::GetNextEventStartTimeByEventDataEventTime(const pf::DateTime& t) const {
  const EventData* next = GetNextEventData(t);
  if (!next) return t;
  pf::DateTime start = SetToSameYear(next->eventStartDateTime, t);
  // True when the lookup wrapped round to the first record, whose start this year has passed or is
  // exactly t. The result is therefore always later than t when there are records.
  if (!(start > t)) start = AddYears(start, 1);
  return start;
}

bool EventCalendar::IsWaitingForEventStartByEventDataEventTime(const pf::DateTime& t) const {
  if (!HasRecords() || IsEventShopAvailableByEventDataEventTime(t)) return false;
  // In this mode waiting covers only the last eventAnnouncementDayNum days before the next start,
  // unlike the monthly cycle, which waits from the moment the shop closes.
  return DaysBetween(t, GetNextEventStartTimeByEventDataEventTime(t)) <= settings.eventAnnouncementDayNum;
}

// ---- Both modes ----

bool EventCalendar::IsDuringEventAt(const pf::DateTime& t) const {
  // The monthly arithmetic would answer without any record, so this check is what keeps an empty
  // calendar from running an event with no data behind it.
  if (!HasRecords()) return false;
  return settings.useEventDataEventTime ? IsDuringEventByEventDataEventTime(t) : IsDuringEvent(t);
}

bool EventCalendar::IsEventShopAvailableAt(const pf::DateTime& t) const {
  if (!HasRecords()) return false;
  return settings.useEventDataEventTime ? IsEventShopAvailableByEventDataEventTime(t) : IsEventShopAvailable(t);
}

bool EventCalendar::IsWaitingForEventStart(const pf::DateTime& t) const {
  if (!HasRecords()) return false;
  return settings.useEventDataEventTime ? IsWaitingForEventStartByEventDataEventTime(t)
                                        : IsWaitingForEventStartByMonthlyCycle(t);
}

bool EventCalendar::HasNextEvent(const pf::DateTime& t) const {
  if (!HasRecords()) return false;
  // Dated records repeat every year, so with at least one of them there is always a next event.
  return settings.useEventDataEventTime || HasNextEventByMonthlyCycle(t);
}

pf::DateTime EventCalendar::GetCurrentEventStartTimeAt(const pf::DateTime& t) const {
  // Without records the monthly variant still returns a date and the dated one returns t itself,
  // so check HasRecords before showing the result.
  return settings.useEventDataEventTime ? GetCurrentEventStartTimeByEventDataEventTime(t)
                                        : GetCurrentEventStartTime(t);
}

pf::DateTime EventCalendar::GetCurrentEventEndTimeAt(const pf::DateTime& t) const {
  return settings.useEventDataEventTime ? GetCurrentEventEndTimeByEventDataEventTime(t) : GetCurrentEventEndTime(t);
}

pf::DateTime EventCalendar::GetCurrentEventShopEndTimeAt(const pf::DateTime& t) const {
  return settings.useEventDataEventTime ? GetCurrentEventShopEndTimeByEventDataEventTime(t)
                                        : GetCurrentEventShopEndTime(t);
}

pf::DateTime EventCalendar::GetNextEventStartTimeAt(const pf::DateTime& t) const {
  return settings.useEventDataEventTime ? GetNextEventStartTimeByEventDataEventTime(t) : GetNextEventStartTime(t);
}

EventCalendar::TimeSpan EventCalendar::GetTimeUntilEventEnd(const pf::DateTime& t) const {
  return IsDuringEventAt(t) ? Between(t, GetCurrentEventEndTimeAt(t)) : Between(t, GetNextEventStartTimeAt(t));
}

EventCalendar::TimeSpan EventCalendar::GetTimeUntilEventShopEnd(const pf::DateTime& t) const {
  if (IsEventShopAvailableAt(t)) return Between(t, GetCurrentEventShopEndTimeAt(t));
  const pf::DateTime later = AddDays(GetNextEventStartTimeAt(t),
                                     settings.eventDurationDayNum + settings.eventShopExtraDurationDayNum);
  return Between(t, later);
}

// ---- Level-chain rewards ----

IapPack::IapReward EventCalendar::GetSkinReward(int eventIdx, int levelChainIdx, const SkinSystem& skins) {
  // The reward starts without a name, and that is what the caller gets when the catalogue is
  // empty.
  IapPack::IapReward reward(EntityType::Skin, -1, 1);
  const int n = static_cast<int>(skins.skinDatas.size());
  if (n == 0) {
    pf::Log::Error("the skin catalogue is empty: an event chain's skin reward has no skin");
    return reward;
  }
  // Each event moves the rotation on by two skins, and each chain within it by one. With 5 skins,
  // event 1 and chain 4 give 6 % 5 = 1.
  int k = (levelChainIdx + 2 * eventIdx) % n;
  // In C++ the remainder of a negative number is negative: event -4 with chain 0 and 5 skins gives
  // -8 % 5 = -3, which becomes 2.
  if (k < 0) k += n;
  reward.entityName = skins.skinDatas[static_cast<size_t>(k)].skinSprite;
  return reward;
}

std::vector<IapPack::IapReward> EventCalendar::GetLevelChainRewards(const EventLevelSystem::LevelChain& levelChain,
                                                                    int eventIdx, int levelChainIdx,
                                                                    const SkinSystem& skins) const {
  std::vector<IapPack::IapReward> rewards;
  // Every skin reward is replaced, even one that already has a name. The choice depends only on
  // the event and the chain, so two skins in one chain would be the same one.
  for (const IapPack::IapReward& reward : levelChain.rewards)
    rewards.push_back(reward.entityType == EntityType::Skin ? GetSkinReward(eventIdx, levelChainIdx, skins) : reward);
  return rewards;
}

std::vector<IapPack::IapReward> EventCalendar::GetLevelChainRewards(const pf::DateTime& t, int levelChainIdx,
                                                                    const SkinSystem& skins) const {
  const EventData* record = GetCurrentEventData(t);
  if (!record || !record->eventLevelSystem.HasChain(levelChainIdx)) return {};
  // The record and the event number are both taken at the same t, so the chain and its skin belong
  // to the same event.
  return GetLevelChainRewards(record->eventLevelSystem.levelChains[static_cast<size_t>(levelChainIdx)],
                              GetCurrentEventIdx(t), levelChainIdx, skins);
}

}  // namespace PellmoraKit
