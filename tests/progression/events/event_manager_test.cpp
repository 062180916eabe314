// The event manager over the game clock and the saved game: the new-event check, the tokens, the
// quests' baselines, the chains' progress and rewards, and what a quit and a restart of the
// program leave of a chain attempt.
#include <gtest/gtest.h>

#include <memory>

#include "economy/item_manager.h"
#include "foundation/localization.h"
#include "foundation/time_manager.h"
#include "foundation/values.h"
#include "game/board/level_info.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "progression/events/event_data_manager.h"
#include "progression/events/event_fixture.h"
#include "progression/events/event_saves.h"
#include "progression/level_services.h"

namespace events_test {
namespace {

using PellmoraKit::EventCalendarAsset;
using PellmoraKit::EventDataManager;
using PellmoraKit::EventSaves;
using pf::PlayerPrefs;
using Progress = EventLevelSystem::LevelChainProgress;

constexpr const char* kPlays = "event_level_gameplay";

// "Sakura" from 1 April for 14 days, its shop 7 days more: chain 0 of 3 levels sharing 20 bubbles
// pays 100 coins and the rotation's skin; chain 1 has 2 levels.
EventCalendar SakuraCalendar() {
  EventCalendar calendar;
  calendar.settings.useEventDataEventTime = true;
  calendar.settings.eventAnnouncementDayNum = 3;
  calendar.settings.eventShopExtraDurationDayNum = 7;
  EventData sakura = Record("Sakura", 4, 1, 14);
  EventLevelSystem::LevelChain three, two;
  three.totalBubbleNum = 20;
  three.levels = {{"Level1", 0}, {"Level2", 0}, {"Level3", 0}};
  three.rewards = {IapPack::IapReward(EntityType::Coin, -1, 100), IapPack::IapReward(EntityType::Skin, -1, 1)};
  two.totalBubbleNum = 30;
  two.difficulty = EventLevelSystem::Difficulty::Hard;
  two.levels = {{"Level4", 0}, {"Level5", 0}};
  two.rewards = {IapPack::IapReward(EntityType::Gem, -1, 5)};
  sakura.eventLevelSystem.levelChains = {three, two};
  sakura.eventProductSystem.eventProducts = {{"Coins", EntityType::Coin, -1, 500, 10, 5}};
  AchievementView::AchievementEntry quest;
  quest.achievementName = "SakuraQuestPlay";
  quest.packageName = kPlays;
  quest.threshold = 2;
  quest.level = 0;
  sakura.eventQuestSystem.requirements = {quest};
  calendar.eventDatas = {sakura};
  return calendar;
}

// One run of the program: its clock, the managers kept across scenes, the game screen's services.
struct ProgramRun {
  explicit ProgramRun(const pf::DateTime& now, const EventCalendar& calendar = SakuraCalendar()) {
    // The saved game as the next program finds it on disk.
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(PlayerPrefs::Store().path()));
    runner.clock().SetLocal(now);
    pf::GameObject* managers = pf::GameObject::Create("Managers");
    managers->AddComponent<TimeManager>();
    items = managers->AddComponent<ItemManager>();
    events = managers->AddComponent<EventDataManager>();
    events->UseCalendar(calendar);
    PellmoraKit::GameScreenServices::Install(&services);
    runner.Step(3);
  }
  ~ProgramRun() { PellmoraKit::GameScreenServices::Install(nullptr); }
  Progress Chain(int i) const { return events->currentEventData->eventLevelSystem.GetLevelChainProgress(i); }
  void Quit() { runner.engine().Quit(); }

  pf::HeadlessRunner runner;
  PellmoraKit::LevelServices services;
  ItemManager* items = nullptr;
  EventDataManager* events = nullptr;
};

// The game's clock never runs back before a time it saved, so the runs of a test go forward.
const pf::DateTime kBefore{2026, 3, 20, 12, 0, 0, 0};
const pf::DateTime kInside{2026, 4, 5, 12, 0, 0, 0};
const pf::DateTime kShopOnly{2026, 4, 18, 12, 0, 0, 0};
const pf::DateTime kClosed{2026, 5, 10, 12, 0, 0, 0};
const pf::DateTime kNextYear{2027, 4, 5, 12, 0, 0, 0};

class EventManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
  }
};

// 3 levels on 20 bubbles: a win with 12 left carries them to level 2, a loss starts over at 20/20,
// a quit part way does too; after a restart the whole chain pays once, in one saved change, and
// stays complete across the next quit and restart.
TEST_F(EventManagerTest, AChainAttemptAcrossQuitsAndRestartsPaysOnceAndStaysComplete) {
  int coins = 0;
  {
    ProgramRun run(kInside);
    ASSERT_TRUE(run.events->IsDuringEvent());
    EXPECT_EQ(run.Chain(0), (Progress{20, 0}));
    run.events->StartLevelChain(0);
    EXPECT_EQ(run.services.GetRemainedLevelBubbleNum(24), 20);
    EXPECT_EQ(run.services.CurrentLevelChainLength(), 3);
    run.services.PassEventLevel(12);
    EXPECT_EQ(run.Chain(0), (Progress{12, 1}));
    EXPECT_EQ(run.services.GetRemainedLevelBubbleNum(24), 12);
    EXPECT_EQ(run.services.CurrentLevelIdx(), 1);
    run.services.ResetLevelChainProgress();  // lost
    EXPECT_EQ(run.Chain(0), (Progress{20, 0}));
    EXPECT_EQ(run.services.CurrentLevelIdx(), 0);
    run.events->StartLevelChain(0);
    run.services.PassEventLevel(15);
    run.Quit();  // part way, on the map
    EXPECT_EQ(run.Chain(0), (Progress{20, 0}));
    EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Info, "reset level chain progress when application quit"));
    coins = run.items->GetCoinNum();
  }
  std::string skin;
  {
    ProgramRun run(kInside);
    EXPECT_EQ(run.Chain(0), (Progress{20, 0}));
    run.events->StartLevelChain(0);
    run.services.PassEventLevel(18);
    run.services.PassEventLevel(10);
    EXPECT_EQ(run.items->GetCoinNum(), coins);
    const auto rewards = run.services.GetCurrentEventLevelChainRewards();
    ASSERT_EQ(rewards.size(), 2u);
    skin = rewards[1].entityName;
    ASSERT_FALSE(skin.empty());
    EXPECT_EQ(PlayerPrefs::GetInt("has_skin_" + skin), 0);
    run.services.PassEventLevel(4);
    EXPECT_EQ(run.Chain(0), (Progress{4, 3}));
    EXPECT_EQ(run.items->GetCoinNum(), coins + 100);
    EXPECT_EQ(PlayerPrefs::GetInt("has_skin_" + skin), 1);
    // The win popup's list is the one paid; a second pass of a complete chain pays nothing.
    EXPECT_EQ(run.services.GetCurrentEventLevelChainRewards(), rewards);
    run.services.OnLevelChainComplete();
    EXPECT_EQ(PlayerPrefs::GetInt("complete_event_level_chain_normal"), 0);  // no analytics manager here
    run.services.PassEventLevel(2);
    EXPECT_EQ(run.items->GetCoinNum(), coins + 100);
    EXPECT_EQ(run.Chain(0), (Progress{4, 3}));
    run.Quit();
    EXPECT_EQ(run.Chain(0), (Progress{4, 3}));
  }
  {
    ProgramRun run(kInside);
    EXPECT_EQ(run.Chain(0), (Progress{4, 3}));
    run.Quit();
    EXPECT_EQ(run.Chain(0), (Progress{4, 3}));
    EXPECT_EQ(run.items->GetCoinNum(), coins + 100);
  }
}

// The quit throws away only a chain attempt part way that this run handed over, and only during
// the event window.
TEST_F(EventManagerTest, TheQuitResetLeavesChainsNotBegunCompleteOrOfAnotherRun) {
  struct Case {
    const char* name;
    Progress saved[2];  // chains 0 and 1 before the run
    int played;         // the chain handed over in this run; -1: none
    int passes;         // its levels won in this run
    pf::DateTime now;
    Progress after[2];
  };
  const Case cases[] = {
      {"a fresh run quits on the map", {{9, 3}, {30, 0}}, -1, 0, kInside, {{9, 3}, {30, 0}}},
      {"a chain complete before is chosen", {{9, 3}, {11, 1}}, 0, 0, kInside, {{9, 3}, {11, 1}}},
      {"part way from an earlier run", {{20, 0}, {11, 1}}, -1, 0, kInside, {{20, 0}, {11, 1}}},
      {"part way in this run", {{20, 0}, {30, 0}}, 1, 1, kInside, {{20, 0}, {30, 0}}},
      {"completed in this run", {{20, 0}, {30, 0}}, 1, 2, kInside, {{20, 0}, {7, 2}}},
      {"part way in the shop-only days", {{12, 1}, {30, 0}}, 0, 0, kShopOnly, {{12, 1}, {30, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerPrefs::DeleteAll();
    for (int i = 0; i < 2; ++i) {
      EventSaves::ChainLevelIdx("Sakura", i).Set(c.saved[i].currentLevelIdx);
      EventSaves::ChainRemainBubbles("Sakura", i).Set(c.saved[i].remainBubbleNum);
    }
    // This event was detected before: its start-up leaves the saved chains alone.
    EventSaves::PrevEventStartDate().Set("2026-04-01");
    ProgramRun run(c.now);
    if (c.played >= 0) {
      run.events->StartLevelChain(c.played);
      for (int k = 0; k < c.passes; ++k) run.services.PassEventLevel(7);
    }
    run.Quit();
    for (int i = 0; i < 2; ++i) EXPECT_EQ(run.Chain(i), c.after[i]) << "chain " << i;
  }
}

// A new event is detected only while its shop is open at start-up; the first start-up in it
// clears its tokens and stores its start, later ones change nothing; a year later the same event
// starts fresh: its chains, purchase counts and quest baselines too.
TEST_F(EventManagerTest, ARecurringEventStartsFreshEachYear) {
  {
    ProgramRun run(kBefore);
    EXPECT_FALSE(run.events->isNewEvent);
    EXPECT_FALSE(EventSaves::PrevEventStartDate().Exists());
    EXPECT_EQ(PlayerPrefs::GetInt(Values::IS_DURING_EVENT, -1), 0);
  }
  PlayerPrefs::SetInt(kPlays, 4);
  EventSaves::TokenNum("Sakura").Set(9);
  {
    ProgramRun run(kInside);
    EXPECT_TRUE(run.events->isNewEvent);
    EXPECT_EQ(EventSaves::PrevEventStartDate().Get(), "2026-04-01");
    EXPECT_EQ(run.events->GetEventTokenNumber(), 0);
    EXPECT_EQ(PlayerPrefs::GetInt(Values::IS_DURING_EVENT), 1);
    // The quests count from the event's start, not from the counter's whole past.
    EXPECT_EQ(run.events->GetWinCount(run.events->currentEventData->eventQuestSystem.requirements[0]), 0);
    run.events->IncreaseEventToken(25);
    EventSaves::PurchasedCount("Sakura", "Coins").Set(5);
    run.events->StartLevelChain(1);
    run.services.PassEventLevel(12);
    run.services.PassEventLevel(8);
    EXPECT_EQ(run.Chain(1), (Progress{8, 2}));
    PlayerPrefs::SetInt(kPlays, 7);
    PlayerPrefs::SetInt("SakuraQuestPlay", 1);
  }
  {
    ProgramRun run(kShopOnly);  // the same event, later
    EXPECT_FALSE(run.events->isNewEvent);
    EXPECT_EQ(run.events->GetEventTokenNumber(), 25);
    EXPECT_EQ(run.Chain(1), (Progress{8, 2}));
    EXPECT_EQ(PlayerPrefs::GetInt(Values::IS_DURING_EVENT), 0);
  }
  {
    ProgramRun run(kNextYear);
    EXPECT_TRUE(run.events->isNewEvent);
    EXPECT_EQ(EventSaves::PrevEventStartDate().Get(), "2027-04-01");
    EXPECT_EQ(run.events->GetEventTokenNumber(), 0);
    EXPECT_EQ(run.Chain(0), (Progress{20, 0}));
    EXPECT_EQ(run.Chain(1), (Progress{30, 0}));
    EXPECT_EQ(EventSaves::PurchasedCount("Sakura", "Coins").Get(), 0);
    EXPECT_EQ(EventSaves::QuestBaseline(kPlays, "Sakura").Get(), 7);
    EXPECT_EQ(PlayerPrefs::GetInt("SakuraQuestPlay"), 0);
    // Its chains pay again this year.
    const int gems = run.items->GetDiamondNum();
    run.events->StartLevelChain(1);
    run.services.PassEventLevel(12);
    run.services.PassEventLevel(8);
    EXPECT_EQ(run.items->GetDiamondNum(), gems + 5);
  }
}

TEST_F(EventManagerTest, TokensAreGainedInTheEventAndSpentUntilTheShopCloses) {
  std::vector<int> heard;
  {
    ProgramRun run(kInside);
    run.events->onTokenNumberChanged.Add([&](int n) { heard.push_back(n); });
    run.events->IncreaseEventToken(30);
    run.events->IncreaseEventToken(-10);
    EXPECT_EQ(run.events->GetEventTokenNumber(), 20);
    // The economy's event-token rewards go to the live event.
    EXPECT_EQ(run.events->LiveEventName(), "Sakura");
  }
  {
    ProgramRun run(kShopOnly);
    run.events->onTokenNumberChanged.Add([&](int n) { heard.push_back(n); });
    run.events->IncreaseEventToken(5);
    EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "Try to get event token when no event is presented"));
    run.events->IncreaseEventToken(-15);
    EXPECT_EQ(run.events->GetEventTokenNumber(), 5);
    EXPECT_EQ(run.events->LiveEventName(), "");
    EXPECT_TRUE(run.events->IsEventShopAvailable());
  }
  EXPECT_EQ(heard, (std::vector<int>{30, 20, 5}));
}

TEST_F(EventManagerTest, QuestsCountFromTheDaysBaselineUntilClaimed) {
  ProgramRun run(kInside);
  PlayerPrefs::SetInt(Values::NEXT_LEVEL, 2);  // the quest of level 0 is unlocked
  std::vector<int> badge;
  const pf::EventHandlerId id = run.events->AddEventRewardCountListener([&](int n) { badge.push_back(n); });
  EXPECT_EQ(run.events->GetEventMissionRewardsCount(), 0);
  PlayerPrefs::SetInt(kPlays, PlayerPrefs::GetInt(kPlays) + 2);
  EXPECT_EQ(run.events->GetEventMissionRewardsCount(), 1);
  run.events->DecreaseEventRewardCount();
  PlayerPrefs::SetInt("SakuraQuestPlay", 1);  // claimed
  EXPECT_EQ(run.events->GetEventMissionRewardsCount(), 0);
  // A new quest day: a new baseline and the claim cleared.
  run.events->ResetQuestProgress();
  EXPECT_EQ(PlayerPrefs::GetInt("SakuraQuestPlay"), 0);
  EXPECT_EQ(run.events->GetWinCountOfEventEntity(kPlays, true), 0);
  EXPECT_EQ(run.events->GetWinCountOfEventEntity(kPlays, false), PlayerPrefs::GetInt(kPlays));
  run.events->RemoveEventRewardCountListener(id);
  run.events->DecreaseEventRewardCount();
  EXPECT_EQ(badge, (std::vector<int>{0, 0}));
}

TEST_F(EventManagerTest, AChainsSupplyIsReadFromItsSaveOnlyAfterItsFirstLevel) {
  {
    ProgramRun run(kInside);
    const EventLevelSystem& chains = run.events->currentEventData->eventLevelSystem;
    EventSaves::ChainRemainBubbles("Sakura", 0).Set(3);
    EXPECT_EQ(chains.GetLevelChainProgress(0), (Progress{20, 0}));
    EventSaves::ChainLevelIdx("Sakura", 0).Set(2);
    EXPECT_EQ(chains.GetLevelChainProgress(0), (Progress{3, 2}));
  }
  // Outside the event window the chain cannot be played or stored.
  ProgramRun later(kClosed);
  later.events->StartLevelChain(0);
  EXPECT_EQ(later.services.GetCurrentEventLevelInfo(), nullptr);
  EXPECT_EQ(later.services.GetRemainedLevelBubbleNum(24), 24);
  later.services.PassEventLevel(1);
  later.services.ResetLevelChainProgress();
  EXPECT_EQ(later.Chain(0), (Progress{3, 2}));
}

TEST_F(EventManagerTest, AnEventLevelIsTheChainsNextLevelAsset) {
  ProgramRun run(kInside);
  run.events->StartLevelChain(1);
  auto level = run.services.GetCurrentEventLevelInfo();
  ASSERT_TRUE(level);
  EXPECT_EQ(level->Number, 4);
  run.services.PassEventLevel(9);
  ASSERT_TRUE(run.services.GetCurrentEventLevelInfo());
  EXPECT_EQ(run.services.GetCurrentEventLevelInfo()->Number, 5);
  EXPECT_EQ(run.services.CurrentLevelChainIdx(), 1);
  EXPECT_EQ(run.services.CurrentLevelChainLength(), 2);
}

TEST(EventCalendarAsset, RefusesWhatCannotRepeatEveryYearOrCannotBePaid) {
  pf::Log::SetQuiet(true);
  auto calendarWith = [](const std::string& record) {
    return pf::Json::parse(R"({"eventDatas": [)" + record + "]}", nullptr, false);
  };
  const std::string good =
      R"({"eventName": "Sakura", "eventStartDateTime": "04/01/2021 12:00:00 AM", "eventDuration": 14,)"
      R"( "levelChains": [{"totalBubbleNum": 20, "levels": ["Level1"], "rewards": [{"entityType": "Skin"}]}]})";
  std::string error;
  auto asset = EventCalendarAsset::FromJson(calendarWith(good), error);
  ASSERT_TRUE(asset) << error;
  EXPECT_EQ(asset->eventDatas[0].eventStartDateTime, (pf::DateTime{2021, 4, 1, 0, 0, 0, 0}));
  EXPECT_EQ(asset->eventDatas[0].eventLevelSystem.eventName, "Sakura");
  const std::vector<std::pair<std::string, std::string>> bad = {
      {R"({"eventName": "Leap", "eventStartDateTime": "02/29/2024 12:00:00 AM", "eventDuration": 14})", "29 February"},
      {R"({"eventName": "Odd", "eventStartDateTime": "someday", "eventDuration": 14})", "unreadable eventStartDateTime"},
      {R"({"eventName": "Short", "eventStartDateTime": "04/01/2021 12:00:00 AM", "eventDuration": 0})", "eventDuration"},
      {good + "," + good, "given twice"},
      {R"({"eventName": "Empty", "eventStartDateTime": "04/01/2021 12:00:00 AM", "eventDuration": 14,)"
       R"( "levelChains": [{"totalBubbleNum": 20, "levels": []}]})",
       "no levels"},
      {R"({"eventName": "Debt", "eventStartDateTime": "04/01/2021 12:00:00 AM", "eventDuration": 14,)"
       R"( "levelChains": [{"totalBubbleNum": 20, "levels": ["Level1"], "rewards": [{"entityType": "Coin", "amount": -5}]}]})",
       "can't be granted"},
  };
  for (const auto& [record, why] : bad) {
    SCOPED_TRACE(why);
    error.clear();
    EXPECT_FALSE(EventCalendarAsset::FromJson(calendarWith(record), error));
    EXPECT_NE(error.find(why), std::string::npos) << error;
  }
  EXPECT_FALSE(EventCalendarAsset::FromJson(pf::Json::parse("[]"), error));
  EXPECT_FALSE(EventCalendarAsset::FromJson(pf::Json::parse(R"({"eventDatas": []})"), error));
}

// Without a readable calendar nothing runs, and nothing is saved for an event.
TEST_F(EventManagerTest, WithoutACalendarNoEventRuns) {
  pf::HeadlessRunner runner;
  pf::GameObject* managers = pf::GameObject::Create("Managers");
  auto* events = managers->AddComponent<EventDataManager>();
  EXPECT_FALSE(EventCalendarAsset::Load("Configuration/NoSuchCalendar"));
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "NoSuchCalendar.json is missing: no event runs"));
  events->UseCalendar(EventCalendar{});
  runner.Step(2);
  EXPECT_FALSE(events->IsDuringEvent());
  EXPECT_FALSE(events->IsWaitingForEventStart());
  EXPECT_FALSE(events->currentEventData);
  EXPECT_EQ(events->GetCurrentEventName(), "");
  events->IncreaseEventToken(-3);
  events->StartLevelChain(0);
  EXPECT_FALSE(events->PassEventLevel(3));
  // A second manager, as a later scene would bring, removes itself.
  pf::GameObject::Create("Managers")->AddComponent<EventDataManager>();
  runner.Step(2);
  EXPECT_EQ(EventDataManager::Instance(), events);
  EXPECT_EQ(pf::GameObject::FindObjectsOfType<EventDataManager>().size(), 1u);
  runner.engine().Quit();
  EXPECT_EQ(PlayerPrefs::GetInt(Values::IS_DURING_EVENT, -1), 0);
  EXPECT_FALSE(EventSaves::PrevEventStartDate().Exists());
}

TEST_F(EventManagerTest, DateTextsAndCountdownsReadTheGameClock) {
  ASSERT_TRUE(Translations::SetCurrentLanguage("English"));
  EventCalendar calendar = SakuraCalendar();
  calendar.eventDatas[0].eventTokenSprite = "Events/SakuraToken";
  ProgramRun run(kInside, calendar);
  EXPECT_EQ(run.events->GetCurrentEventDurationTextStr(), "04/01 ~ 04/15");
  EXPECT_EQ(run.events->GetNextEventDurationTextStr(), "04/01 ~ 04/15");
  EXPECT_EQ(EventDataManager::GetEventTitleNameStr(*run.events->currentEventData), "Cherry Blossom Days");
  EXPECT_EQ(run.events->GetCurrentEventTokenSprite(), "Events/SakuraToken");
  EXPECT_EQ(run.events->GetTokenSprite("Sakura"), "Events/SakuraToken");
  EXPECT_EQ(run.events->GetTokenSprite("Nobody"), "");
  using std::chrono::hours;
  const auto near = [](EventCalendar::TimeSpan a, hours b) { return std::chrono::abs(a - b) < std::chrono::minutes(1); };
  EXPECT_TRUE(near(run.events->GetTimeUntilEventEnd(), hours(9 * 24 + 12)));
  EXPECT_TRUE(near(run.events->GetTimeUntilEventShopEnd(), hours(16 * 24 + 12)));
  EXPECT_EQ(run.events->GetNextEventIdx(), run.events->GetCurrentEventIdx() + 1);
  EXPECT_FALSE(run.events->IsWaitingForEventStart());
  EXPECT_TRUE(run.events->HasNextEvent());
}

TEST(EventSavesTest, KeysKeepTheirStoredNames) {
  const std::vector<std::pair<std::string, std::string>> keys = {
      {EventSaves::IsDuringEvent().key(), "is_during_event"},
      {EventSaves::PrevEventStartDate().key(), "prev_event_start_date"},
      {EventSaves::TokenNum("Sakura").key(), "Sakura_token_num"},
      {EventSaves::QuestBaseline("event_level_gameplay", "Sakura").key(), "event_level_gameplay_Sakura"},
      {EventSaves::ChainLevelIdx("Sakura", 2).key(), "Sakura_level_chain_2_current_level_idx"},
      {EventSaves::ChainRemainBubbles("Sakura", 2).key(), "Sakura_level_chain_2_remain_bubble_num"},
      {EventSaves::PurchasedCount("Sakura", "Coins").key(), "Sakura_Coins_purchased_count"},
      {EventSaves::RewardCount("Sakura").key(), "Sakura_reward_count"},
      {EventSaves::AnnouncementShown("2026-04-01").key(), "event_announcement_shown_2026-04-01"},
      {EventDataManager::GetEventEntityName("event_level_gameplay", "Sakura"), "event_level_gameplay_Sakura"},
  };
  for (const auto& [key, stored] : keys) EXPECT_EQ(key, stored);
  EXPECT_STREQ(EventDataManager::PREV_EVENT_START_DATE, "prev_event_start_date");
}

}  // namespace
}  // namespace events_test
