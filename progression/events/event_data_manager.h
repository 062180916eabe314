#pragma once
// The live events' manager: the calendar read from the game clock, the current record fixed at
// start-up, the new-event check, the event tokens, the event quests with their baselines, the
// level chains' progress and rewards, and the reset of an unfinished chain attempt at quit. Kept
// across scene loads; a later duplicate removes itself.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "characters/roster/skin_system.h"
#include "foundation/singleton.h"
#include "platform/core/event.h"
#include "progression/events/event_calendar.h"

namespace PellmoraKit {

class EventDataManager : public Singleton<EventDataManager> {
 public:
  using TimeSpan = EventCalendar::TimeSpan;
  static constexpr const char* PREV_EVENT_START_DATE = "prev_event_start_date";

  // The calendar asset read at Awake.
  std::string calendarKey = EventCalendarAsset::kDefaultKey;
  EventCalendar calendar;
  SkinSystem skinSystem;

  // The chain and level handed over for play (from 0); in memory only.
  int currentLevelChainIdx = 0;
  int currentLevelIdx = 0;
  pf::Event<int> onTokenNumberChanged;
  // Set when this run detected a new event; the level map clears it.
  bool isNewEvent = false;
  // The record current when Init ran.
  std::optional<EventData> currentEventData;
  int eventRewardCount = 0;
  pf::Event<int> onEventRewardCountChanged;

  // Keeps itself across loads, reads the calendar asset and the skin catalogue, orders the
  // records, then Init.
  void Awake() override;
  // During the event window and without a won game in the scene, the chain attempt handed over in
  // this run is thrown away when it is part way (a chain not begun or complete is left as it is).
  void OnApplicationQuit() override;

  // ---- Life cycle ----
  // Stores "is_during_event", fixes currentEventData and starts the new-event check.
  void Init();
  // Replaces the calendar (ordered) and runs Init again.
  void UseCalendar(EventCalendar replacement);
  void OrderEventDatas() { calendar.OrderEventDatas(); }
  void SetEventCycleInfo(int eventStartDateInMonth, int eventDurationDayNum, int eventShopExtraDurationDayNum,
                         bool noEventCycle, int singleEventMonth) {
    calendar.SetEventCycleInfo(eventStartDateInMonth, eventDurationDayNum, eventShopExtraDurationDayNum,
                               noEventCycle, singleEventMonth);
  }
  int EventDurationDayNum() const { return calendar.settings.eventDurationDayNum; }
  int EventShopExtraDurationDayNum() const { return calendar.settings.eventShopExtraDurationDayNum; }
  // The game clock (TimeManager's time; the engine's clock without one).
  pf::DateTime Now() const;

  // ---- Calendar, now ----
  bool IsDuringEvent() const { return calendar.IsDuringEventAt(Now()); }
  bool IsEventShopAvailable() const { return calendar.IsEventShopAvailableAt(Now()); }
  bool IsWaitingForEventStart() const { return calendar.IsWaitingForEventStart(Now()); }
  bool HasNextEvent() const { return calendar.HasNextEvent(Now()); }
  pf::DateTime GetCurrentEventStartTime() const { return calendar.GetCurrentEventStartTimeAt(Now()); }
  pf::DateTime GetCurrentEventEndTime() const { return calendar.GetCurrentEventEndTimeAt(Now()); }
  pf::DateTime GetCurrentEventShopEndTime() const { return calendar.GetCurrentEventShopEndTimeAt(Now()); }
  pf::DateTime GetNextEventStartTime() const { return calendar.GetNextEventStartTimeAt(Now()); }
  TimeSpan GetTimeUntilEventEnd() const { return calendar.GetTimeUntilEventEnd(Now()); }
  TimeSpan GetTimeUntilEventShopEnd() const { return calendar.GetTimeUntilEventShopEnd(Now()); }
  const EventData* GetCurrentEventData() const { return calendar.GetCurrentEventData(Now()); }
  const EventData* GetNextEventData() const { return calendar.GetNextEventData(Now()); }
  int GetCurrentEventIdx() const { return calendar.GetCurrentEventIdx(Now()); }
  int GetNextEventIdx() const { return GetCurrentEventIdx() + 1; }
  // The name of the record current now, with no check of the event window; "" without records.
  std::string GetCurrentEventName() const;
  // The live event's name while its event window is open, else "" (event tokens go to it).
  std::string LiveEventName() const;

  // ---- Texts and art keys ----
  static std::string GetEventTitleNameStr(const EventData& eventData);
  // "MM/dd ~ MM/dd": the start and the start plus the event's length in days.
  std::string GetCurrentEventDurationTextStr() const;
  std::string GetNextEventDurationTextStr() const;
  std::string GetEventLevelButtonSprite() const;
  std::string GetEventScreenIconSprite() const;
  std::string GetCurrentEventTokenSprite() const;
  std::string GetTokenSprite(const std::string& eventName) const;

  // ---- Tokens ----
  int GetEventTokenNumber() const;
  // A gain outside the event window is refused (an error line); a payment is taken whenever.
  void IncreaseEventToken(int amount);

  // ---- Quests ----
  int GetWinCount(const AchievementView::AchievementEntry& questEntry) const {
    return GetWinCountOfEventEntity(questEntry.packageName, true);
  }
  int GetWinCountOfEventEntity(const std::string& tracedEntityName, bool compareWithCachedValue) const;
  static std::string GetEventEntityName(const std::string& entryName, const std::string& eventName) {
    return entryName + "_" + eventName;
  }
  // The unlocked quests reached and not claimed (0 outside the event window, the count kept).
  int GetEventMissionRewardsCount();
  pf::EventHandlerId AddEventRewardCountListener(std::function<void(int)> callback);
  void RemoveEventRewardCountListener(pf::EventHandlerId id) { onEventRewardCountChanged.Remove(id); }
  void DecreaseEventRewardCount();
  // The quest day begins: every quest's counter is its new baseline and its claim flag is cleared.
  void ResetQuestProgress();

  // ---- Level chains ----
  // Hands chain levelChainIdx over for play at its saved next level.
  void StartLevelChain(int levelChainIdx);
  void SetLevelChainProgress(int levelChainIdx, int remainBubbleNum, int currentLevelIdx);
  // During the event window: the current chain moves on to the next level with the bubbles left.
  // Passing the chain's last level pays its rewards in the same saved change as the progress
  // (false, nothing saved, when they are refused).
  bool PassEventLevel(int remainBubbleNum);
  // During the event window: the current chain starts over and currentLevelIdx is 0.
  void ResetLevelChainProgress();
  int GetRemainedLevelBubbleNum() const;
  // Null outside the event window or for a chain the record lacks.
  const EventLevelSystem::LevelChain* GetCurrentLevelChain() const;
  std::shared_ptr<LevelInfo> GetCurrentEventLevelInfo() const;
  void OnLevelChainComplete();
  std::vector<IapPack::IapReward> GetLevelChainRewards(const EventLevelSystem::LevelChain& levelChain, int eventIdx,
                                                       int levelChainIdx) const {
    return calendar.GetLevelChainRewards(levelChain, eventIdx, levelChainIdx, skinSystem);
  }
  std::vector<IapPack::IapReward> GetLevelChainRewards(const pf::DateTime& t, int levelChainIdx) const {
    return calendar.GetLevelChainRewards(t, levelChainIdx, skinSystem);
  }
  std::vector<IapPack::IapReward> GetCurrentEventLevelChainRewards(int levelChainIdx) const;
  std::vector<IapPack::IapReward> GetCurrentEventLevelChainRewards(const EventLevelSystem::LevelChain& levelChain,
                                                                   int levelChainIdx) const {
    return GetLevelChainRewards(levelChain, GetCurrentEventIdx(), levelChainIdx);
  }
  std::vector<IapPack::IapReward> GetCurrentLevelChainRewards() const;
  IapPack::IapReward GetSkinReward(int eventIdx, int levelChainIdx) const {
    return EventCalendar::GetSkinReward(eventIdx, levelChainIdx, skinSystem);
  }

  // ---- Popups ----
  void ShowEventPopup(int defaultPanelIdx, std::function<void()> callback = {});
  void ShowEventAnnouncementPopup(std::function<void()> callback = {});

 private:
  pf::Routine CheckNewEvent();
  // A new event: its tokens, chain progress and purchase counts start from nothing, the quests
  // take their baselines, and its start date is stored last.
  void StartNewEvent(const std::string& startDate);
  pf::RoutineHandle newEventCheck;
  // A chain was handed over, passed or lost in this run.
  bool chainPlayedThisRun = false;
};

}  // namespace PellmoraKit
