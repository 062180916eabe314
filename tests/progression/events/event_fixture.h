#pragma once
// Calendars and skin catalogues of the event tests.
#include <string>
#include <vector>

#include "characters/roster/skin_system.h"
#include "progression/events/event_calendar.h"

namespace events_test {

using PellmoraKit::EventCalendar;
using PellmoraKit::EventData;
using PellmoraKit::EventLevelSystem;

// "2021-10-24" (at 00:00:01 unless a time "23:59:59" follows) or "10-24 ..." in 2021.
inline pf::DateTime At(const std::string& text) { return EventCalendar::TimeFromText(text); }
// Midnight of "2021-10-24".
inline pf::DateTime Midnight(const std::string& text) {
  pf::DateTime t = At(text);
  t.hour = t.minute = t.second = 0;
  return t;
}

inline EventData Record(const std::string& name, int month, int day, int duration) {
  EventData data;
  data.eventName = name;
  data.eventStartDateTime = {2021, month, day, 0, 0, 0, 0};
  data.eventDuration = duration;
  data.eventLevelSystem.eventName = name;
  return data;
}

// Six events a year, 14 days each but the April one (7 days), listed from the October one as a
// developer would add them; chain 0 of each pays one rotating skin.
inline EventCalendar SixEventsCalendar() {
  EventCalendar calendar;
  calendar.settings.useEventDataEventTime = true;
  calendar.settings.eventAnnouncementDayNum = 3;
  calendar.settings.eventShopExtraDurationDayNum = 7;
  calendar.eventDatas = {Record("Halloween", 10, 24, 14), Record("Winter", 12, 24, 14), Record("Valentine", 2, 11, 14),
                         Record("Sakura", 4, 29, 7),      Record("Rain", 6, 23, 14),    Record("Summer", 8, 10, 14)};
  for (EventData& data : calendar.eventDatas) {
    EventLevelSystem::LevelChain chain;
    chain.totalBubbleNum = 20;
    chain.levels = {{"Level1", 0}};
    chain.rewards = {IapPack::IapReward(EntityType::Skin, -1, 1)};
    data.eventLevelSystem.levelChains = {chain};
  }
  calendar.OrderEventDatas();
  return calendar;
}

// A catalogue with the named skins at the even places and fillers between them.
inline SkinSystem SkinsAtEvenPlaces(const std::vector<std::string>& names) {
  SkinSystem skins;
  for (size_t i = 0; i < names.size(); ++i) {
    SkinSystem::SkinData named, filler;
    named.skinSprite = names[i];
    filler.skinSprite = "filler" + std::to_string(i);
    skins.skinDatas.push_back(named);
    skins.skinDatas.push_back(filler);
  }
  return skins;
}

}  // namespace events_test
