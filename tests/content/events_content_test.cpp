// The shipped event calendars load, the monthly one gives every month its own event, the dated one
// keeps its six events apart, and every event's levels, rewards and texts exist.
#include <gtest/gtest.h>

#include <set>

#include "foundation/localization.h"
#include "game/board/level_info.h"
#include "platform/core/log.h"
#include "progression/events/event_calendar.h"
#include "tests/content/shipped_content_test.h"

namespace {

using PellmoraKit::EventCalendar;
using PellmoraKit::EventCalendarAsset;
using PellmoraKit::EventData;

class EventsContentTest : public ShippedContentTest {
 protected:
  static EventCalendar Load(const std::string& key) {
    auto asset = EventCalendarAsset::Load(key);
    EventCalendar calendar;
    if (!asset) {
      ADD_FAILURE() << key << " does not load";
      return calendar;
    }
    calendar.settings = asset->settings;
    calendar.eventDatas = asset->eventDatas;
    calendar.OrderEventDatas();
    return calendar;
  }
  // Every chain level loads, every chain pays, and the titles and quest texts are translated.
  static void ExpectPlayable(const EventCalendar& calendar) {
    std::vector<std::string> tokens;
    for (const EventData& data : calendar.eventDatas) {
      SCOPED_TRACE(data.eventName);
      tokens.push_back(data.eventName + "EventTitle");
      EXPECT_FALSE(data.eventLevelSystem.levelChains.empty());
      for (const auto& chain : data.eventLevelSystem.levelChains) {
        EXPECT_FALSE(chain.rewards.empty());
        int supply = 0;
        for (const auto& level : chain.levels) {
          auto info = level.levelInfo();
          ASSERT_TRUE(info) << level.levelName;
          supply += info->NumBubbles;
        }
        // The shared supply covers the levels' own supplies.
        EXPECT_GE(chain.totalBubbleNum, supply);
      }
      EXPECT_FALSE(data.eventProductSystem.eventProducts.empty());
      for (const auto& quest : data.eventQuestSystem.requirements) tokens.push_back(quest.achievementDescription);
    }
    ExpectTranslated(tokens);
  }
};

TEST_F(EventsContentTest, TheMonthlyCalendarRunsAnEventOfItsOwnInEveryMonth) {
  const EventCalendar calendar = Load(EventCalendarAsset::kDefaultKey);
  ASSERT_FALSE(calendar.settings.useEventDataEventTime);
  ASSERT_FALSE(calendar.settings.noEventCycle);
  std::set<std::string> names;
  for (int month = 1; month <= 12; ++month) {
    SCOPED_TRACE(month);
    // The cycle's start in that month, a year apart, and its last hour.
    for (int year : {2026, 2027}) {
      const pf::DateTime start{year, month, calendar.settings.eventStartDateInMonth, 0, 0, 1, 0};
      ASSERT_TRUE(calendar.IsDuringEventAt(start));
      const EventData* data = calendar.GetCurrentEventData(start);
      ASSERT_TRUE(data);
      EXPECT_EQ(data->eventStartDateTime.month, month);
      const pf::DateTime last = EventCalendar::AddDays(start, calendar.settings.eventDurationDayNum - 1.0 / 24);
      EXPECT_EQ(calendar.GetCurrentEventData(last), data);
      names.insert(data->eventName);
    }
  }
  EXPECT_EQ(names.size(), 12u);
  ExpectPlayable(calendar);
}

TEST_F(EventsContentTest, TheDatedCalendarsSixEventsNeverOverlap) {
  const EventCalendar calendar = Load("Configuration/EventCalendarDated");
  ASSERT_TRUE(calendar.settings.useEventDataEventTime);
  ASSERT_EQ(calendar.eventDatas.size(), 6u);
  const int extra = calendar.settings.eventShopExtraDurationDayNum;
  const int announce = calendar.settings.eventAnnouncementDayNum;
  for (size_t i = 0; i < calendar.eventDatas.size(); ++i) {
    const EventData& data = calendar.eventDatas[i];
    const EventData& next = calendar.eventDatas[(i + 1) % calendar.eventDatas.size()];
    SCOPED_TRACE(data.eventName + " then " + next.eventName);
    EXPECT_FALSE(data.eventStartDateTime.month == 2 && data.eventStartDateTime.day == 29);
    // In a leap year and in a common one: the shop closes, and the announcement of the next event
    // begins, only after the event's shop is over.
    for (int year : {2027, 2028}) {
      const pf::DateTime start = EventCalendar::SetToSameYear(data.eventStartDateTime, {year, 1, 1});
      pf::DateTime nextStart = EventCalendar::SetToSameYear(next.eventStartDateTime, {year, 1, 1});
      if (!(nextStart > start)) nextStart = EventCalendar::AddYears(nextStart, 1);
      const pf::DateTime shopEnd = EventCalendar::AddDays(start, data.eventDuration + extra);
      EXPECT_LT(EventCalendar::AddDays(shopEnd, announce), nextStart);
      // Inside the event its own record is current.
      EXPECT_EQ(calendar.GetCurrentEventData(EventCalendar::AddDays(start, 1))->eventName, data.eventName);
      EXPECT_TRUE(calendar.IsDuringEventAt(EventCalendar::AddDays(start, 1)));
    }
  }
  ExpectPlayable(calendar);
}

}  // namespace
