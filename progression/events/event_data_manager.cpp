/*
 * Runs the live events by asking the calendar about the game clock and keeping each event's
 * progress in saved values, mostly under keys that carry the event's name. Awake loads and orders
 * the calendar, then Init copies the current record into currentEventData and starts a coroutine
 * that wipes the old progress when the event's start date differs from the saved one. Level chain,
 * quest reset and popup code works on that copy, while names, tokens and quest counts look the
 * record up again at the current time. For chains, StartLevelChain must come first, since it sets
 * the two indexes that PassEventLevel and the reward lookups rely on.
 */
#include "progression/events/event_data_manager.h"

#include <cctype>

#include "economy/item_manager.h"
#include "foundation/localization.h"
#include "foundation/time_manager.h"
#include "game/board/level_info.h"
#include "game/rules/game_logic.h"
#include "online/firebase_manager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/routine.h"
#include "platform/storage/prefs.h"
#include "progression/events/event_saves.h"
#include "ui/screens/base_screen.h"

namespace PellmoraKit {

// ---- Life cycle ----

void EventDataManager::Awake() {
  // A duplicate stops here, so it neither reads the calendar nor starts a second new-event check.
  if (!KeepAcrossLoadsOrDestroy("EventDataManager")) return;
  // When the asset is missing or refused, the calendar keeps the contents it already had and
  // start-up goes on.
  if (auto asset = EventCalendarAsset::Load(calendarKey)) {
    calendar.settings = asset->settings;
    calendar.eventDatas = std::move(asset->eventDatas);
  }
  skinSystem = SkinSystem::Shipped();
  // The order must be settled before Init, which picks the current record out of the calendar.
  OrderEventDatas();
  Init();
}

// Init has to follow, or currentEventData would still hold a record of the replaced calendar.
// Pointers taken earlier from GetCurrentLevelChain must be dropped, as they point into that copy.
void EventDataManager::UseCalendar(EventCalendar replacement) {
  calendar = std::move(replacement);
  OrderEventDatas();
  Init();
}

// The clock is read afresh at each call. The system clock is the last resort, used when there is
// neither a TimeManager nor a running engine.
pf::DateTime EventDataManager::Now() const {
  if (TimeManager* clock = TimeManager::Instance()) return clock->GetCurrentTimeInstant();
  if (pf::Engine* engine = pf::Engine::Current()) return engine->clock().NowLocal();
  return pf::SystemClock().NowLocal();
}

void EventDataManager::Init() {
  EventSaves::IsDuringEvent().Set(IsDuringEvent() ? 1 : 0);
  const EventData* record = GetCurrentEventData();
  // This is a copy, so it stays the same until the next Init even if the clock moves on to another
  // event. Without a current record it is emptied, and the methods that use it then do nothing or
  // return empty results.
  if (record) currentEventData = *record;
  else currentEventData.reset();
  pf::Log::Warning("get event data : " + (record ? record->eventName : std::string()));
  // Init can run again through UseCalendar; a check still waiting from the earlier run is stopped
  // so that two of them can't both reset the event.
  if (newEventCheck) StopCoroutine(newEventCheck);
  newEventCheck = StartCoroutine(CheckNewEvent());
}

// Detects a new event by comparing the text of the current start date with the one saved at the
// last detection. No saved date, or a different one, counts as new; the same date leaves all
// progress alone.
pf::Routine EventDataManager::CheckNewEvent() {
  // While the shop is closed the saved date is left untouched, so the event can still be detected
  // by a later Init.
  if (!IsEventShopAvailable()) co_return;
  // The start date depends on the clock, so it is worked out only after the TimeManager has its
  // time. Without a TimeManager there is nothing to wait for.
  co_await pf::WaitUntil{[] {
    TimeManager* clock = TimeManager::Instance();
    return !clock || clock->isTimeInitialized;
  }};
  const std::string current = EventCalendar::DateText(GetCurrentEventStartTime());
  const SavedValue<std::string> prev = EventSaves::PrevEventStartDate();
  if (prev.Exists()) {
    pf::Log::Info("has prev event start date " + prev.Get() + ", current start date " + current);
    if (prev.Get() == current) co_return;
  }
  StartNewEvent(current);
}

void EventDataManager::StartNewEvent(const std::string& startDate) {
  isNewEvent = true;
  pf::Log::Info("New event is detected, reset current event token and record event start date");
  // One saved change: a kill leaves the event either not yet detected (and detected again at the
  // next start) or detected with all of its state fresh.
  EconomyChange change;
  // Without a current record only the start date is saved.
  if (currentEventData) {
    const EventData& record = *currentEventData;
    change.prefSets.emplace_back(EventSaves::TokenNum(record.eventName).key(), 0);
    const EventLevelSystem& chains = record.eventLevelSystem;
    // Each chain goes back to its full bubble supply and its first level.
    for (size_t i = 0; i < chains.levelChains.size(); ++i) {
      change.prefSets.emplace_back(EventSaves::ChainRemainBubbles(record.eventName, static_cast<int>(i)).key(),
                                   chains.levelChains[i].totalBubbleNum);
      change.prefSets.emplace_back(EventSaves::ChainLevelIdx(record.eventName, static_cast<int>(i)).key(), 0);
    }
    for (const EventProduct& product : record.eventProductSystem.eventProducts)
      change.prefSets.emplace_back(EventSaves::PurchasedCount(record.eventName, product.productName).key(), 0);
    // Quest counters keep running across events, so the present count becomes the baseline. With a
    // counter at 40 the baseline is 40, and when the counter reaches 45 GetWinCount gives 5.
    for (const auto& quest : record.eventQuestSystem.requirements) {
      change.prefSets.emplace_back(EventSaves::QuestBaseline(quest.packageName, record.eventName).key(),
                                   pf::PlayerPrefs::GetInt(quest.packageName, 0));
      // The claim flag: GetEventMissionRewardsCount treats a value of 0 or less as not yet
      // claimed.
      change.prefSets.emplace_back(quest.achievementName, 0);
    }
  }
  pf::Log::Info("Save start date str " + startDate);
  change.textSets.emplace_back(EventSaves::PrevEventStartDate().key(), startDate);
  ItemManager* items = ItemManager::Instance();
  // The direct writes below run only when the single change failed or there is no ItemManager.
  if (items && items->Commit(change)) return;
  if (items) pf::Log::Error("the new event's fresh state could not be saved as one change; it is written directly");
  for (const auto& [key, value] : change.prefSets) pf::PlayerPrefs::SetInt(key, value);
  // The start date is written after the progress values, so an interruption before this point
  // leaves the old date and the next check repeats the reset.
  for (const auto& [key, value] : change.textSets) pf::PlayerPrefs::SetString(key, value);
}

void EventDataManager::OnApplicationQuit() {
  // Progress saved in an earlier run is kept unless a chain was started or passed in this one.
  if (!IsDuringEvent() || !currentEventData || !chainPlayedThisRun) return;
  if (auto* logic = pf::GameObject::FindObjectOfType<GameLogic>(); logic && logic->GameWon()) return;
  const EventLevelSystem& system = currentEventData->eventLevelSystem;
  if (!system.HasChain(currentLevelChainIdx)) return;
  const int levels = system.levelChains[static_cast<size_t>(currentLevelChainIdx)].LevelCount();
  const int reached = system.GetLevelChainProgress(currentLevelChainIdx).currentLevelIdx;
  // Judged by the saved level index, not the one in memory. In a chain of 3 levels, 1 and 2 are
  // part way and are reset, while 0 (not begun) and 3 (complete) are kept.
  if (reached <= 0 || reached >= levels) return;
  pf::Log::Info("reset level chain progress when application quit");
  ResetLevelChainProgress();
}

// ---- Names, texts and art ----

std::string EventDataManager::GetCurrentEventName() const {
  const EventData* record = GetCurrentEventData();
  return record ? record->eventName : "";
}

std::string EventDataManager::LiveEventName() const { return IsDuringEvent() ? GetCurrentEventName() : ""; }

std::string EventDataManager::GetEventTitleNameStr(const EventData& eventData) {
  const std::string token = eventData.eventName + "EventTitle";
  return Translations::Translate(token, token);
}

// The length comes from the calendar's settings, not from the record's eventDuration. A start on
// 10/01 with 14 days gives "10/01 ~ 10/15".
std::string EventDataManager::GetCurrentEventDurationTextStr() const {
  const pf::DateTime start = GetCurrentEventStartTime();
  return EventCalendar::MonthDayText(start) + " ~ " +
         EventCalendar::MonthDayText(EventCalendar::AddDays(start, EventDurationDayNum()));
}

std::string EventDataManager::GetNextEventDurationTextStr() const {
  const pf::DateTime start = GetNextEventStartTime();
  return EventCalendar::MonthDayText(start) + " ~ " +
         EventCalendar::MonthDayText(EventCalendar::AddDays(start, EventDurationDayNum()));
}

std::string EventDataManager::GetEventLevelButtonSprite() const {
  return currentEventData ? currentEventData->eventLevelButtonSprite : "";
}
std::string EventDataManager::GetEventScreenIconSprite() const {
  return currentEventData ? currentEventData->eventLevelScreenIcon : "";
}
std::string EventDataManager::GetCurrentEventTokenSprite() const {
  return currentEventData ? currentEventData->eventTokenSprite : "";
}
// Searches the whole calendar by name, so it also serves events other than the current one.
std::string EventDataManager::GetTokenSprite(const std::string& eventName) const {
  const EventData* record = calendar.FindEventData(eventName);
  return record ? record->eventTokenSprite : "";
}

// ---- Tokens ----

int EventDataManager::GetEventTokenNumber() const {
  const std::string name = GetCurrentEventName();
  return name.empty() ? 0 : EventSaves::TokenNum(name).Get();
}

void EventDataManager::IncreaseEventToken(int amount) {
  // Only gains are tied to the event window; a negative amount passes, so tokens can still be
  // spent while the shop stays open after the end.
  if (amount > 0 && !IsDuringEvent()) {
    pf::Log::Error("Try to get event token when no event is presented");
    return;
  }
  const std::string name = GetCurrentEventName();
  if (name.empty()) return;
  const int balance = Values::IncreaseEntry(EventSaves::TokenNum(name).key(), amount);
  onTokenNumberChanged.Invoke(balance);
}

// ---- Quests ----

int EventDataManager::GetWinCountOfEventEntity(const std::string& tracedEntityName, bool compareWithCachedValue) const {
  const int value = pf::PlayerPrefs::GetInt(tracedEntityName, 0);
  if (!compareWithCachedValue) return value;
  // Wins since the baseline was taken, which is stored per counter and event.
  return value - EventSaves::QuestBaseline(tracedEntityName, GetCurrentEventName()).Get();
}

int EventDataManager::GetEventMissionRewardsCount() {
  if (!IsDuringEvent()) return 0;
  const EventData* record = GetCurrentEventData();
  int count = 0;
  if (record)
    for (const auto& quest : record->eventQuestSystem.GetDailyQuests())
      if (GetWinCount(quest) >= quest.threshold && pf::PlayerPrefs::GetInt(quest.achievementName, 0) <= 0) ++count;
  // The count is stored without notifying the listeners.
  eventRewardCount = count;
  return count;
}

pf::EventHandlerId EventDataManager::AddEventRewardCountListener(std::function<void(int)> callback) {
  const pf::EventHandlerId id = onEventRewardCountChanged.Add(std::move(callback));
  // Gives the new listener the present count at once; listeners added earlier are called again
  // with the same value.
  onEventRewardCountChanged.Invoke(eventRewardCount);
  return id;
}

// Changes only the count in memory. The next GetEventMissionRewardsCount during the event works it
// out again from the saved counters and claim flags.
void EventDataManager::DecreaseEventRewardCount() {
  --eventRewardCount;
  onEventRewardCountChanged.Invoke(eventRewardCount);
}

void EventDataManager::ResetQuestProgress() {
  if (!currentEventData) return;
  // Covers every quest of the record, not just the ones GetDailyQuests returns; tokens and chains
  // are untouched.
  for (const auto& quest : currentEventData->eventQuestSystem.requirements) {
    EventSaves::QuestBaseline(quest.packageName, currentEventData->eventName)
        .Set(pf::PlayerPrefs::GetInt(quest.packageName, 0));
    pf::PlayerPrefs::SetInt(quest.achievementName, 0);
  }
}

// ---- Level chains ----

void EventDataManager::StartLevelChain(int levelChainIdx) {
  currentLevelChainIdx = levelChainIdx;
  // An index the record lacks is still stored, with level 0; GetCurrentLevelChain then returns
  // null, so nothing can be played or paid for it.
  currentLevelIdx = currentEventData && currentEventData->eventLevelSystem.HasChain(levelChainIdx)
                        ? currentEventData->eventLevelSystem.GetLevelChainProgress(levelChainIdx).currentLevelIdx
                        : 0;
  chainPlayedThisRun = true;
}

void EventDataManager::SetLevelChainProgress(int levelChainIdx, int remainBubbleNum, int levelIdx) {
  if (!IsDuringEvent() || !currentEventData) return;
  currentEventData->eventLevelSystem.SetLevelChainProgress(levelChainIdx, remainBubbleNum, levelIdx);
}

// Moves from the level in memory to the next. In a chain of 3 levels, passing index 0 or 1 saves 1
// or 2, and passing index 2 pays the rewards and saves 3, which marks the chain complete.
bool EventDataManager::PassEventLevel(int remainBubbleNum) {
  const EventLevelSystem::LevelChain* chain = GetCurrentLevelChain();
  if (!chain) return false;
  chainPlayedThisRun = true;
  const EventLevelSystem& system = currentEventData->eventLevelSystem;
  const int levels = chain->LevelCount();
  // The saved index decides, so a finished chain that is handed over again is not paid a second
  // time.
  if (system.GetLevelChainProgress(currentLevelChainIdx).currentLevelIdx >= levels) {
    pf::Log::Error("event chain " + std::to_string(currentLevelChainIdx) + " is complete already: nothing is paid again");
    return false;
  }
  const int next = currentLevelIdx + 1;
  if (next < levels) {
    currentLevelIdx = next;
    SetLevelChainProgress(currentLevelChainIdx, remainBubbleNum, currentLevelIdx);
    return true;
  }
  // The last level: the chain's rewards and its completion go into one saved change.
  ItemManager* items = ItemManager::Instance();
  if (!items) {
    pf::Log::Error("no item manager: the event chain's rewards cannot be paid, the chain stays open");
    return false;
  }
  EconomyChange completion;
  completion.prefSets.emplace_back(EventSaves::ChainRemainBubbles(system.eventName, currentLevelChainIdx).key(),
                                   remainBubbleNum);
  completion.prefSets.emplace_back(EventSaves::ChainLevelIdx(system.eventName, currentLevelChainIdx).key(), next);
  // The progress travels with the rewards, so neither can be saved without the other.
  if (!items->GetIapRewards(GetCurrentLevelChainRewards(), completion)) {
    pf::Log::Error("the event chain's rewards were refused; the chain stays at its last level");
    return false;
  }
  // Moved on only after the payment succeeded; a refusal leaves the last level current and it can
  // be passed again.
  currentLevelIdx = next;
  return true;
}

void EventDataManager::ResetLevelChainProgress() {
  if (!IsDuringEvent() || !currentEventData) return;
  currentEventData->eventLevelSystem.ResetLevelChainProgress(currentLevelChainIdx);
  currentLevelIdx = 0;
}

int EventDataManager::GetRemainedLevelBubbleNum() const {
  if (!currentEventData) return 0;
  return currentEventData->eventLevelSystem.GetLevelChainProgress(currentLevelChainIdx).remainBubbleNum;
}

// The pointer leads into currentEventData and is valid only until Init replaces that record.
const EventLevelSystem::LevelChain* EventDataManager::GetCurrentLevelChain() const {
  if (!IsDuringEvent() || !currentEventData) return nullptr;
  const EventLevelSystem& system = currentEventData->eventLevelSystem;
  return system.HasChain(currentLevelChainIdx) ? &system.levelChains[static_cast<size_t>(currentLevelChainIdx)]
                                               : nullptr;
}

std::shared_ptr<LevelInfo> EventDataManager::GetCurrentEventLevelInfo() const {
  const EventLevelSystem::LevelChain* chain = GetCurrentLevelChain();
  // After the last level is passed, currentLevelIdx equals the level count, so there is no level
  // to return.
  if (!chain || currentLevelIdx < 0 || currentLevelIdx >= chain->LevelCount()) return nullptr;
  return chain->levels[static_cast<size_t>(currentLevelIdx)].levelInfo();
}

// Only reports the completion to analytics; the rewards and progress are handled by
// PassEventLevel.
void EventDataManager::OnLevelChainComplete() {
  const EventLevelSystem::LevelChain* chain = GetCurrentLevelChain();
  if (!chain) return;
  std::string name = EventLevelSystem::DifficultyName(chain->difficulty);
  // The cast to unsigned char is needed because tolower is undefined for negative char values.
  name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
  if (FirebaseManager* analytics = FirebaseManager::Instance()) analytics->Log("complete_event_level_chain_" + name, true);
}

// The rewards are worked out by the calendar from the chain, the current event's index and the
// skin catalogue, rather than read straight from the chain's list.
std::vector<IapPack::IapReward> EventDataManager::GetCurrentEventLevelChainRewards(int levelChainIdx) const {
  if (!currentEventData || !currentEventData->eventLevelSystem.HasChain(levelChainIdx)) return {};
  return GetCurrentEventLevelChainRewards(
      currentEventData->eventLevelSystem.levelChains[static_cast<size_t>(levelChainIdx)], levelChainIdx);
}

std::vector<IapPack::IapReward> EventDataManager::GetCurrentLevelChainRewards() const {
  const EventLevelSystem::LevelChain* chain = GetCurrentLevelChain();
  return chain ? GetCurrentEventLevelChainRewards(*chain, currentLevelChainIdx) : std::vector<IapPack::IapReward>{};
}

// ---- Popups ----

void EventDataManager::ShowEventPopup(int /*defaultPanelIdx*/, std::function<void()> callback) {
  BaseScreen* screen = BaseScreen::Current();
  // When there is no screen or no record, nothing opens and the callback is not run.
  if (!screen || !currentEventData) return;
  screen->OpenPopup<Popup>("Popups/" + currentEventData->eventPopupTemplate, {}, std::move(callback));
}

void EventDataManager::ShowEventAnnouncementPopup(std::function<void()> callback) {
  BaseScreen* screen = BaseScreen::Current();
  if (!screen) return;
  // The callback is handed over twice, so it is copied rather than moved. No current record is
  // needed here, unlike in ShowEventPopup.
  screen->OpenPopup<Popup>("Popups/EventAnnouncementPopup", {}, callback, {}, false, callback);
}

}  // namespace PellmoraKit
