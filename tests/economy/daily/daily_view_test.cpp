// The daily view on the injected clock: the new-day check across local midnights and time zones,
// the login track claimed once a day, the weekly bar, the continuous-login count, the quest and
// mission tabs and their claims.
#include <gtest/gtest.h>

#include "economy/daily/daily_content.h"
#include "economy/daily/daily_links.h"
#include "economy/daily/daily_saves.h"
#include "economy/daily/daily_templates.h"
#include "economy/daily/daily_view.h"
#include "economy/daily/goal_rows.h"
#include "economy/economy_links.h"
#include "economy/item_manager.h"
#include "economy/time_limited.h"
#include "economy/ui/economy_ui.h"
#include "economy/ui/reward_views.h"
#include "economy/ui/rewarded_progress_bar.h"
#include "foundation/localization.h"
#include "foundation/time_manager.h"
#include "foundation/values.h"
#include "online/resource_manager.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui.h"
#include "support/temp_dir.h"
#include "ui/popups/standard_popups.h"
#include "ui/screens/base_screen.h"
#include "ui/screens/tabs.h"

using pf::DateTime;
using pf::PlayerPrefs;

namespace {

// In seconds, the unit the runner's clock takes its zone offset in.
constexpr int kHour = 3600;

class DailyViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    StandardPopups::RegisterTemplates();
    EconomyUi::RegisterTemplates();
    DailyTemplates::RegisterTemplates();
    EconomyLinks::Get().spriteResolver = EconomyUi::ArtSprite;
    EconomyLinks::Get().notEnoughAlert = EconomyUi::NotEnoughAlert;
    items = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
    items->dataFolder = temp.path.string();
    pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>()->InitPopupPrefabDict();
    pf::GameObject* canvasObject = pf::CreateUIObject("Canvas");
    auto* canvas = canvasObject->AddComponent<pf::Canvas>();
    screen = canvasObject->AddComponent<BaseScreen>();
    screen->Canvas = canvas;
  }
  // The game clock started at a local wall time in a zone.
  void ClockAt(const DateTime& local, int offsetHours = 0) {
    // The old manager is destroyed and a frame stepped before the clock moves, so two time
    // managers do not live side by side. The first call in a test has none to destroy.
    if (clock) pf::Destroy(clock->gameObject());
    runner.Step();
    runner.clock().SetOffsetSeconds(offsetHours * kHour);
    // The wall time is turned into UTC with the same offset the clock was just given. Half past
    // midnight on 11 March at +9 hours is 15:30 UTC on 10 March. A different offset in the two
    // calls would show the game another local time.
    runner.clock().SetNowUnixMillis(local.ToUnixMillis(offsetHours * kHour));
    // Created after the clock was moved, so the manager starts on the new time and does not see a
    // jump while running.
    clock = pf::GameObject::Create("TimeManager")->AddComponent<TimeManager>();
    runner.Step();
  }
  // Goes through the screen's popup path as the game does, then gives the view two frames to set
  // itself up. Several tests check the result for null before using it.
  DailyView* Open() {
    auto* view = screen->OpenPopup<DailyView>(DailyView::kTemplateKey);
    runner.Step(2);
    return view;
  }
  // The second of running time lets the closing finish before a test opens the view again or
  // replaces the clock.
  void CloseAll() {
    screen->CloseAllPopups(true);
    runner.StepSeconds(1);
  }
  // Reads the raw saved number. A missing key gives 0, so 0 means cleared or never written.
  static int Saved(const std::string& key) { return PlayerPrefs::GetInt(key, 0); }
  // Tabs are numbered from 0: the login track, the daily quests, the beginner missions. The casts
  // in the two helpers hold for tabs whose button is of this badge-carrying type.
  static InfoSwitchTabButtonController* Badge(DailyView* view, int tab) {
    return dynamic_cast<InfoSwitchTabButtonController*>(view->tabSystemController->tabs[static_cast<size_t>(tab)].tabButton.Get());
  }
  static int BadgeCount(DailyView* view, int tab) {
    return dynamic_cast<RewardIndicator*>(Badge(view, tab)->rewardIndicator.Get())->rewardCount;
  }
  // Calls the cell's click handler directly, so even a cell that is not open gets the tap and has
  // to refuse it itself. Days count from 0 on Monday. The wait covers the claim, which is not
  // finished in the same frame.
  void TapDay(DailyView* view, int day) {
    view->dailyLoginPanel->dailyRewards[static_cast<size_t>(day)].dailyLoginRewardPanelRenderer->RewardOnClick();
    runner.StepSeconds(0.7);
  }

  TempDir temp;
  pf::HeadlessRunner runner;
  // Null until the first ClockAt, and replaced by each later one, so a copy of this pointer does
  // not survive a change of time.
  TimeManager* clock = nullptr;
  ItemManager* items = nullptr;
  BaseScreen* screen = nullptr;
};

// Flags and counters that a new day or a new week clears, set as a played day leaves them.
void PlayADay() {
  // Win counters are saved under the name with "Win" appended, so this one is read back as
  // PassLevelDailyWin.
  Values::IncreaseWinInPackage("PassLevelDaily", 3);
  Values::IncreaseWinInPackage("FinishDailyQuests", 2);
  // SKIP_RATED, which the new-day test reads, is among the flags set by this loop.
  for (const auto& flag : Values::DailyTriggerNames) Values::SetTriggered(flag);
  Values::SetTriggered("DailyQuestPlayGames");
  // The 0 is the first cell of the login track, and on the next line the first reward of the
  // weekly bar. Both belong to the week, so a plain new day must leave them set.
  Values::SetTriggered(Values::DAILY_LOGIN_REWARD + "0");
  Values::SetTriggered(Values::DAILY_LOGIN_PROGRESS_REWARD + "0");
  PlayerPrefs::SetInt(Values::WEEKLY_CUMULATIVE_LOGIN_NUM, 3);
}

struct DayCase {
  const char* name;
  const char* lastCheck;  // local text; nullptr: never
  DateTime now;           // local
  int offsetHours;
  bool dailyReset;
  bool weeklyReset;
};

// A day is new when the local date has changed, however short the time: 23:59 to 00:01 resets
// after two minutes, 00:01 to 23:59 does not. The week ends with the Sunday that follows the last
// check, not after seven days: Monday the 2nd to Sunday the 8th keeps the weekly state, while
// Wednesday the 4th to Tuesday the 10th, also six days, clears it.
TEST_F(DailyViewTest, TheNewDayCheckResetsDailyStateOncePerLocalDayAndTheWeekAfterItsSunday) {
  // 2026-03-01 is a Sunday, 03-02 a Monday.
  const DayCase cases[] = {
      {"first start", nullptr, {2026, 3, 4, 10, 0, 0}, 0, false, false},
      {"later the same day", "2026-03-04 00:01:00", {2026, 3, 4, 23, 59, 0}, 0, false, false},
      {"Sunday night to Monday morning", "2026-03-01 23:59:00", {2026, 3, 2, 0, 1, 0}, 0, true, true},
      {"Monday to the Sunday of that week", "2026-03-02 08:00:00", {2026, 3, 8, 20, 0, 0}, 0, true, false},
      {"Wednesday to the Tuesday after", "2026-03-04 08:00:00", {2026, 3, 10, 8, 0, 0}, 0, true, true},
      {"Tokyo past its midnight", "2026-03-10 23:00:00", {2026, 3, 11, 0, 30, 0}, 9, true, false},
      {"New York before its midnight", "2026-03-10 01:00:00", {2026, 3, 10, 22, 30, 0}, -5, false, false},
      {"unreadable date starts over without a reset", "soon", {2026, 3, 10, 8, 0, 0}, 0, false, false},
  };
  for (const DayCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the date recorded by the case before as well; otherwise "first start" would not be
    // one.
    PlayerPrefs::DeleteAll();
    PlayADay();
    if (c.lastCheck) Values::SetPrevDateTimeString(Values::LAST_LOGIN_DATE_STR, c.lastCheck);
    // The two zone cases come out the other way round if dates are compared in UTC. Tokyo's 23:00
    // and 00:30 are 14:00 and 15:30 UTC of one day, yet the day is new; New York's 01:00 and 22:30
    // are 06:00 UTC and 03:30 UTC of the next day, yet it is not.
    ClockAt(c.now, c.offsetHours);
    DailyView* view = Open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Saved("PassLevelDailyWin"), c.dailyReset ? 0 : 3);
    EXPECT_EQ(Values::IsTriggered(Values::SKIP_RATED), !c.dailyReset);
    EXPECT_EQ(Values::IsTriggered("DailyQuestPlayGames"), !c.dailyReset);
    // Counts new days, so it stays 0 on a first start, on the same day and after an unreadable
    // date.
    EXPECT_EQ(Saved(Values::LOGIN_DAY_NUM), c.dailyReset ? 1 : 0);
    EXPECT_EQ(Values::IsTriggered(Values::DAILY_LOGIN_REWARD + "0"), !c.weeklyReset);
    EXPECT_EQ(Values::IsTriggered(Values::DAILY_LOGIN_PROGRESS_REWARD + "0"), !c.weeklyReset);
    EXPECT_EQ(Saved(Values::WEEKLY_CUMULATIVE_LOGIN_NUM), c.weeklyReset ? 0 : 3);
    // Every run records the check, so a second opening the same day resets nothing.
    EXPECT_EQ(Values::GetPrevDateTimeString(Values::LAST_LOGIN_DATE_STR), TimeManager::FormatDate(c.now));
    CloseAll();
    // Raised after the check has run, to 1 or 4 depending on the case. A check that ran twice on
    // one day would bring it back to 0.
    Values::IncreaseWinInPackage("PassLevelDaily");
    const int before = Saved("PassLevelDailyWin");
    Open();
    EXPECT_EQ(Saved("PassLevelDailyWin"), before);
    CloseAll();
  }
  // The log is not cleared between the cases, so the message from the last one can be looked for
  // here.
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "When parsing date time soon"));
}

TEST_F(DailyViewTest, WhileTheClockIsNotReadyNothingIsReset) {
  PlayADay();
  Values::SetPrevDateTimeString(Values::LAST_LOGIN_DATE_STR, "2026-03-01 10:00:00");
  ClockAt({2026, 3, 9, 10, 0, 0});
  // Pausing makes the clock not ready. From Sunday the 1st to Monday the 9th both a day and a week
  // have passed, so with a ready clock the opening would clear both numbers checked below.
  clock->OnApplicationPause(true);
  DailyView* view = Open();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(Saved("PassLevelDailyWin"), 3);
  EXPECT_EQ(Saved(Values::WEEKLY_CUMULATIVE_LOGIN_NUM), 3);
}

TEST_F(DailyViewTest, TodaysLoginRewardIsClaimedOnceAndTheBadgesGoDownOnce) {
  ClockAt({2026, 3, 4, 10, 0, 0});  // a Wednesday
  DailyView* view = Open();
  DailyLoginPanel* login = view->dailyLoginPanel.Get();
  ASSERT_NE(login, nullptr);
  // Monday is 0, so a Wednesday is 2.
  EXPECT_EQ(login->currentDayIdx, 2);
  EXPECT_TRUE(login->IsDailyRewardAvailable());
  // Yesterday's reward was not taken, and it cannot be made up for.
  EXPECT_FALSE(login->dailyRewards[1].dailyLoginRewardPanelRenderer->isAvailable);
  // This number covers the tabs together, while BadgeCount reads a single one. Other tabs may add
  // to it, hence "at least 1" and the later comparison with one less.
  const int total = DailySaves::DailyRewardCount().Get();
  EXPECT_GE(total, 1);
  EXPECT_EQ(BadgeCount(view, 0), 1);

  const DailyContent::LoginReward wednesday = DailyContent::Shipped().dailyRewards[2];
  // The expected amount comes from the shipped content, so it may change there freely. The kind
  // may not, because the test measures the claim in coins.
  ASSERT_EQ(wednesday.entityType, EntityType::Coin);
  const int coins = items->GetCoinNum();
  TapDay(view, 1);  // not today: nothing
  TapDay(view, 2);
  EXPECT_EQ(items->GetCoinNum(), coins + wednesday.rewardNum);
  EXPECT_TRUE(Values::IsTriggered(Values::DAILY_LOGIN_REWARD + "2"));
  // A claim leaves two marks: one for the weekday's cell, and this one for the day as a whole.
  EXPECT_TRUE(Values::IsTriggered(DailyKeys::IsDailyRewardClaimed));
  EXPECT_EQ(Saved(Values::WEEKLY_CUMULATIVE_LOGIN_NUM), 1);
  EXPECT_EQ(DailySaves::DailyRewardCount().Get(), total - 1);
  EXPECT_EQ(BadgeCount(view, 0), 0);
  EXPECT_TRUE(login->claimButtonMaskObj->activeSelf());

  // The cell still reports available; a second tap grants nothing and leaves the badges alone.
  TapDay(view, 2);
  EXPECT_EQ(items->GetCoinNum(), coins + wednesday.rewardNum);
  EXPECT_EQ(DailySaves::DailyRewardCount().Get(), total - 1);
  EXPECT_EQ(BadgeCount(view, 0), 0);
  // The automatic claim reports whether it granted something, and here the day is already taken.
  EXPECT_FALSE(login->AutoClaimLoginReward());
  CloseAll();

  // Reopened the same day: claimed, nothing to count on the login tab.
  view = Open();
  EXPECT_FALSE(view->dailyLoginPanel->IsDailyRewardAvailable());
  EXPECT_EQ(BadgeCount(view, 0), 0);
  CloseAll();

  // The next day opens Thursday's cell.
  ClockAt({2026, 3, 5, 9, 0, 0});
  view = Open();
  EXPECT_EQ(view->dailyLoginPanel->currentDayIdx, 3);
  EXPECT_TRUE(view->dailyLoginPanel->IsDailyRewardAvailable());
  EXPECT_EQ(BadgeCount(view, 0), 1);
}

TEST_F(DailyViewTest, TheWeeklyBarPaysEachRewardOnceWhenItsClaimsAreReached) {
  ClockAt({2026, 3, 2, 10, 0, 0});  // Monday
  Open();
  CloseAll();
  const RewardBarContent& bar = DailyContent::Shipped().weeklyBar;
  ASSERT_FALSE(bar.thresholds.empty());
  ASSERT_EQ(bar.rewards[0].entityType, EntityType::Coin);
  // The first threshold is a number of claims. Starting on a Monday, the loop needs one day for
  // each claim, and the day's number is also the index of its cell. This holds for thresholds of
  // up to seven, one week.
  const int days = static_cast<int>(bar.thresholds[0]);
  for (int day = 0; day < days; ++day) {
    ClockAt({2026, 3, 2 + day, 10, 0, 0});
    DailyView* view = Open();
    TapDay(view, day);
    CloseAll();
  }
  EXPECT_EQ(Saved(Values::WEEKLY_CUMULATIVE_LOGIN_NUM), days);
  // Opened again on the last day of the loop, so the bar is built from the saved number of claims.
  DailyView* view = Open();
  Orvik::UI::RewardedProgressBar* progress = view->dailyLoginPanel->rewardedProgressBar.Get();
  ASSERT_EQ(progress->segmentRewardRenderers.size(), bar.rewards.size());
  const int coins = items->GetCoinNum();
  // The order matters: the second reward is tried first and must refuse, then the first is pressed
  // twice. The exact coin total shows one payment and nothing from the other.
  progress->segmentRewardRenderers[1]->rewardButton->Press();  // not reached yet
  progress->segmentRewardRenderers[0]->rewardButton->Press();
  progress->segmentRewardRenderers[0]->rewardButton->Press();
  EXPECT_EQ(items->GetCoinNum(), coins + bar.rewards[0].amount);
  EXPECT_TRUE(Values::IsTriggered(Values::DAILY_LOGIN_PROGRESS_REWARD + "0"));
  EXPECT_FALSE(Values::IsTriggered(Values::DAILY_LOGIN_PROGRESS_REWARD + "1"));
  CloseAll();

  // The next Monday starts a new week: the bar and the day cells are open again.
  ClockAt({2026, 3, 9, 10, 0, 0});
  // The opening runs the check that clears the week; the date recorded last lies before Sunday the
  // 8th.
  view = Open();
  EXPECT_EQ(Saved(Values::WEEKLY_CUMULATIVE_LOGIN_NUM), 0);
  EXPECT_FALSE(Values::IsTriggered(Values::DAILY_LOGIN_PROGRESS_REWARD + "0"));
  EXPECT_TRUE(view->dailyLoginPanel->IsDailyRewardAvailable());
}

TEST_F(DailyViewTest, ConsecutiveClaimDaysCountUpToSixThenWrapAndAMissedDayRestarts) {
  std::vector<int> counts;
  auto claimOn = [&](int day) {
    // Days are added as milliseconds to the first wall time, so the helper needs no care for the
    // end of a month. The 24LL makes the product 64 bits wide; in 32 bits it would overflow from
    // the 25th day on.
    ClockAt(TimeManager::FromWallMillis(DateTime{2026, 3, 2, 10, 0, 0}.ToUnixMillis(0) + day * 24LL * kHour * 1000));
    DailyView* view = Open();
    view->dailyLoginPanel->AutoClaimLoginReward();
    runner.StepSeconds(0.7);
    // Read after the wait, once the day's claim has been counted.
    counts.push_back(DailySaves::ContinuousLoginDays().Get());
    CloseAll();
  };
  for (int day = 0; day < 8; ++day) claimOn(day);
  claimOn(9);  // day 8 missed
  // The first claim counts 0 and each following day adds one: day 6 gives 6 and day 7 wraps to 0.
  // Day 9 would give 1 if day 8 had not been missed, so the last 0 is a restart and not a
  // continuation.
  EXPECT_EQ(counts, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 0, 0}));
}

TEST_F(DailyViewTest, QuestsCountTheDaysEventsAndPayOnceDoubledForSubscribers) {
  ClockAt({2026, 3, 4, 10, 0, 0});
  PlayerPrefs::SetInt(Values::NEXT_LEVEL, 2);  // level 1 won: the level-0 quests are offered
  // Three games complete the first quest and no other, so the tab's badge is 1.
  Values::IncreaseWinInPackage("GamePlayDaily", 3);
  Values::SetTriggered(Values::IS_MID_SUBSCRIPTION);
  DailyView* view = Open();
  auto* quests = view->tabSystemController->tabs[1].tabViewObj->GetComponent<DailyQuestsPanel>();
  ASSERT_NE(quests, nullptr);
  std::vector<std::string> offered;
  for (const auto& row : quests->achievementEntryRenderers) offered.push_back(row->achievementEntry.achievementName);
  // The expected names and their order come from the shipped quests, and the rows below are picked
  // by these positions.
  EXPECT_EQ(offered, (std::vector<std::string>{"DailyQuestPlayGames", "DailyQuestPassLevels", "DailyQuestFinishAll"}));
  EXPECT_EQ(BadgeCount(view, 1), 1);
  const int total = DailySaves::DailyRewardCount().Get();

  view->tabSystemController->TabButtonOnClick(1);
  AchievementEntryRenderer* play = quests->achievementEntryRenderers[0].Get();
  EXPECT_EQ(play->rewardText->text, "50");  // the row shows the single amount
  const int coins = items->GetCoinNum();
  play->rewardButton->Press();
  // The claim shows what it gave in the daily view's reward popup.
  auto* obtained = dynamic_cast<ObtainItemPopup*>(screen->GetCurrentPopup());
  ASSERT_NE(obtained, nullptr);
  // The subscription doubles the 50 of the row when it is claimed, and the popup shows what was
  // really given.
  EXPECT_EQ(obtained->amountText->text, "X100");
  EXPECT_EQ(obtained->descriptionText->text, Translations::Translate("ChallengeRewardObtainedDescription"));
  // Pressed again while the reward popup is open: neither coins nor a second popup may follow.
  play->rewardButton->Press();
  EXPECT_EQ(items->GetCoinNum(), coins + 100);
  EXPECT_EQ(screen->CurrentPopups.size(), 2u);  // the view and one reward popup
  EXPECT_TRUE(Values::IsTriggered("DailyQuestPlayGames"));
  // A claimed quest itself counts towards this counter, which stands at 2 once the second quest is
  // claimed further down.
  EXPECT_EQ(Values::GetWinInPackage("FinishDailyQuests"), 1);
  EXPECT_EQ(BadgeCount(view, 1), 0);
  EXPECT_EQ(DailySaves::DailyRewardCount().Get(), total - 1);

  // A quest not reached leads to its place on the map instead.
  AchievementEntryRenderer* pass = quests->achievementEntryRenderers[1].Get();
  // Empty until the hook runs, so the comparison also proves that the button called it.
  std::optional<LevelScreenLink> opened;
  DailyLinks::Get().openLevelScreenLink = [&](LevelScreenLink link, const std::optional<LevelScreenLinkArgs>&) {
    opened = link;
  };
  pass->rewardButton->Press();
  EXPECT_EQ(opened, LevelScreenLink::LevelScreenTab);
  EXPECT_FALSE(Values::IsTriggered("DailyQuestPassLevels"));

  // Winning two levels (the game's daily counter) completes it.
  Values::IncreaseWinInPackage("PassLevelDaily", 2);
  // Reads the counters again and returns how many quests can be claimed. The first is already
  // taken, so only the second counts, and its button now pays instead of jumping to the map.
  EXPECT_EQ(quests->UpdateQuestStatus(), 1);
  pass->rewardButton->Press();
  EXPECT_EQ(Values::GetWinInPackage("FinishDailyQuests"), 2);
  CloseAll();

  // The next day the quests are claimable again from zero.
  ClockAt({2026, 3, 5, 10, 0, 0});
  // Moving the clock changes no saved state by itself; opening the view brings the reset, so the
  // returned view is not needed.
  Open();
  EXPECT_FALSE(Values::IsTriggered("DailyQuestPlayGames"));
  EXPECT_EQ(Values::GetWinInPackage("GamePlayDaily"), 0);
}

struct ClockMoveCase {
  const char* name;
  std::vector<int> deviceHours;  // the device clock at each start after the first, from the first
  // Expected totals over all starts of the case, the first one included.
  int loginClaims, questClaims, diamondClaims;
};

// The player moves the device clock between starts and takes whatever the daily view offers each
// time: the login track, the first daily quest and the subscription's daily diamonds. A move
// forward counts as a new day; moving back and forward again never opens a day already claimed.
TEST_F(DailyViewTest, MovingTheDeviceClockBackAndForthOpensNoDayTwice) {
  const DateTime first{2026, 3, 4, 10, 0, 0};  // a Wednesday
  // Traced for the first case: the start claims once, the week ahead claims again, and going back
  // and ahead once more claims nothing, which makes 2. A day back was never claimed, yet it is
  // earlier than the last claimed day and opens nothing, so the second case stays at 1.
  const ClockMoveCase cases[] = {
      {"a week ahead and back, twice", {168, 0, 168, 0}, 2, 2, 2},
      {"a day back and forward again, twice", {-24, 0, -24, 0}, 1, 1, 1},
      {"a day ahead and back", {24, 0, 24}, 2, 2, 2},
  };
  for (const ClockMoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetInt(Values::NEXT_LEVEL, 2);  // the level-0 quests are offered
    Values::SetTriggered(Values::IS_SMALL_SUBSCRIPTION);
    int login = 0, quests = 0, diamonds = 0;
    // The first start, at no distance from the first time, is put in front of the moves.
    std::vector<int> hours = {0};
    hours.insert(hours.end(), c.deviceHours.begin(), c.deviceHours.end());
    for (int h : hours) {
      // Each move is measured from the first start and not from the one before, so 0 means back at
      // the first time.
      ClockAt(TimeManager::FromWallMillis(TimeManager::WallMillis(first) + h * 3600LL * 1000));
      Values::IncreaseWinInPackage("GamePlayDaily", 3);  // the day's games played
      DailyView* view = Open();
      ASSERT_NE(view, nullptr);
      if (view->dailyLoginPanel->AutoClaimLoginReward()) ++login;
      runner.StepSeconds(0.7);
      view->tabSystemController->TabButtonOnClick(1);
      auto* panel = view->tabSystemController->tabs[1].tabViewObj->GetComponent<DailyQuestsPanel>();
      AchievementEntryRenderer* play = panel->achievementEntryRenderers[0].Get();
      ASSERT_EQ(play->achievementEntry.achievementName, "DailyQuestPlayGames");
      const int coins = items->GetCoinNum();
      play->rewardButton->Press();
      // A press does not tell whether it paid, since on a closed quest it may do something else,
      // so a rise in coins is taken as the claim.
      if (items->GetCoinNum() > coins) ++quests;
      // The month card's claim of the day, as its panel in the shop makes it.
      if (!Values::IsTriggered(Values::IS_SMALL_SUBSCRIPTION_DAILY_DIAMOND_CLAIMED)) {
        Values::SetTriggered(Values::IS_SMALL_SUBSCRIPTION_DAILY_DIAMOND_CLAIMED);
        ++diamonds;
      }
      CloseAll();
    }
    EXPECT_EQ(login, c.loginClaims);
    EXPECT_EQ(quests, c.questClaims);
    EXPECT_EQ(diamonds, c.diamondClaims);
  }
}

TEST_F(DailyViewTest, BeginnerMissionDaysOpenDayByDaySinceTheFirstStart) {
  const DateTime first{2026, 3, 4, 10, 0, 0};
  Values::SetPrevDateTimeString(Values::REGISTRATION_DATE_STR, TimeManager::FormatDate(first));
  PlayerPrefs::SetInt(Values::COMPLETED_LEVEL_NUM, 1);    // day 0: first win done
  PlayerPrefs::SetInt(Values::PASSED_LEVEL_NUM, 3);       // day 1: reach level 3 done
  // Gives one value for each day's tab, true for locked. The panel is fetched from the view at
  // each call, because a reopened view is a different one.
  auto locks = [](DailyView* view) {
    auto* missions = view->tabSystemController->tabs[2].tabViewObj->GetComponent<BeginnerMissionPanel>();
    std::vector<bool> locked;
    for (const auto& tab : missions->tabSystem->tabs) locked.push_back(dynamic_cast<LockTabButtonController*>(tab.Get())->isLocked);
    return locked;
  };
  ClockAt({2026, 3, 4, 22, 0, 0});
  DailyView* view = Open();
  EXPECT_EQ(locks(view), (std::vector<bool>{false, true, true, true, true, true, true}));
  // The second day's goal is met as well, but its tab is still locked, and goals behind a lock are
  // not counted.
  EXPECT_EQ(BadgeCount(view, 2), 1);
  CloseAll();
  ClockAt({2026, 3, 5, 7, 0, 0});
  view = Open();
  // Days go by the calendar: 07:00 is 21 hours after the first start at 10:00, and the second day
  // is open all the same. Its finished goal now raises the badge to 2.
  EXPECT_EQ(locks(view), (std::vector<bool>{false, false, true, true, true, true, true}));
  EXPECT_EQ(BadgeCount(view, 2), 2);
  // Claiming the first day's win pays once and lowers the tab's badge.
  view->tabSystemController->TabButtonOnClick(2);
  auto* missions = view->tabSystemController->tabs[2].tabViewObj->GetComponent<BeginnerMissionPanel>();
  AchievementEntryRenderer* win = nullptr;
  // The row is found by its goal's name, so the order of the rows does not matter. If there is
  // none, the pointer stays null and the check below stops the test.
  missions->missionEntriesHolderT->ForEachChild([&](pf::GameObject* row) {
    auto* r = row->GetComponent<AchievementEntryRenderer>();
    if (r && r->achievementEntry.achievementName == "MissionFirstWin") win = r;
  });
  ASSERT_NE(win, nullptr);
  const int coins = items->GetCoinNum();
  win->rewardButton->Press();
  win->rewardButton->Press();
  EXPECT_EQ(items->GetCoinNum(), coins + win->achievementEntry.rewardAmount);
  EXPECT_EQ(BadgeCount(view, 2), 1);
  CloseAll();
  clock->OnApplicationPause(true);
  view = Open();
  // Without a ready clock the days since the first start are unknown, so even the two days opened
  // before are shown locked.
  EXPECT_EQ(locks(view), std::vector<bool>(7, true));
}

TEST_F(DailyViewTest, TheCountingRunRunsTheCheckAndSavesTheBadgeWithoutAView) {
  ClockAt({2026, 3, 4, 10, 0, 0});
  // Played state with yesterday as the last check: the counting run has to clear it before it
  // counts, or yesterday's numbers would end up in the badge.
  PlayADay();
  Values::SetPrevDateTimeString(Values::LAST_LOGIN_DATE_STR, "2026-03-03 10:00:00");
  const int count = DailyView::CountRewards();
  EXPECT_EQ(Saved("PassLevelDailyWin"), 0);
  // What is returned and what is saved for the badge must be the same number.
  EXPECT_EQ(count, DailySaves::DailyRewardCount().Get());
  EXPECT_GE(count, 1);  // today's login reward
  EXPECT_EQ(screen->GetCurrentPopup(), nullptr);
}

TEST_F(DailyViewTest, TheAutoClaimHoldsTheViewOpenUntilItHasClaimed) {
  ClockAt({2026, 3, 4, 10, 0, 0});
  // The flag is set through the callback handed to OpenPopup, so that the view has it while it is
  // being opened.
  auto* view = screen->OpenPopup<DailyView>(DailyView::kTemplateKey, [](DailyView* v) { v->autoClaimLoginReward = true; });
  runner.Step(2);
  EXPECT_TRUE(view->IsAutoClaimingLoginReward);
  // Asked to close while the claim is still waiting. One second later the view is still the
  // current popup, and the claim is made within the half second after that.
  view->Close();
  runner.StepSeconds(1.0);
  EXPECT_EQ(screen->GetCurrentPopup(), view);
  runner.StepSeconds(0.5);
  EXPECT_FALSE(view->IsAutoClaimingLoginReward);
  EXPECT_TRUE(Values::IsTriggered(Values::DAILY_LOGIN_REWARD + "2"));
}

TEST_F(DailyViewTest, AnExpiredTabIsHiddenAndCountsNothing) {
  ClockAt({2026, 3, 4, 10, 0, 0});
  Values::SetPrevDateTimeString(Values::REGISTRATION_DATE_STR, "2026-03-04 08:00:00");
  PlayerPrefs::SetInt(Values::COMPLETED_LEVEL_NUM, 1);
  // The start of the tab's time limit, saved under the name that the component added below is
  // given.
  Values::SetPrevDateTimeString("beginner_missions", "2026-03-04 09:00:00");
  DailyView* view = Open();
  EXPECT_EQ(BadgeCount(view, 2), 1);
  // The total while the missions still count. Their badge is 1, so hiding the tab has to lower the
  // total by exactly one.
  const int withMissions = DailySaves::DailyRewardCount().Get();
  EXPECT_NE(view->GetTabButton(2), nullptr);
  // The missions' tab lasts 30 minutes from 09:00: it is over at 10:00.
  auto* limit = Badge(view, 2)->gameObject()->AddComponent<TimeLimitedComponent>();
  limit->timeEntryName = "beginner_missions";
  limit->expirationMinutes = 30;
  EXPECT_EQ(view->Init(true, false), withMissions - 1);
  EXPECT_EQ(DailySaves::DailyRewardCount().Get(), withMissions - 1);
  EXPECT_FALSE(Badge(view, 2)->gameObject()->activeSelf());
  EXPECT_FALSE(view->tabSystemController->tabs[2].tabViewObj->activeSelf());
  EXPECT_EQ(view->GetTabButton(2), nullptr);
  // Null for another reason than tab 2: the tabs end at index 2, so 3 does not exist. The two
  // warnings below tell the expired tab from the missing one.
  EXPECT_EQ(view->GetTabButton(3), nullptr);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "panel is expired!!!"));
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "tabIdx 3 out of range"));
}

}  // namespace
