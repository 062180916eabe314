// The level map's resume chains: the runner with stand-in steps, the first chains, and the steps
// whose rules are the map's own.
#include <gtest/gtest.h>

#include "foundation/player_saves.h"
#include "foundation/values.h"
#include "progression/events/event_data_manager.h"
#include "progression/level_map/level_screen_fixture.h"
#include "platform/ui/text.h"
#include "ui/popups/alert_popup.h"

namespace level_map_test {
namespace {

using Chain = LevelScreen::Chain;

// Adds a hand-driven chain to the level screen fixture. A step is a function that receives the
// continuation of the chain, and the chain moves on only when that continuation is called, so log
// shows which steps ran and in what order, and held lets a test resume the chain when it chooses.
class ChainTest : public LevelScreenTest {
 protected:
  // A step that records its name and goes on at once, or keeps its continuation for later.
  LevelScreen::Step Record(const std::string& name, bool goOn = true) {
    // The name is captured by copy because the step outlives this call; log and held are reached
    // through the fixture, which must outlive the chain.
    return [this, name, goOn](std::function<void()> next) {
      log.push_back(name);
      if (goOn) next();
      else held = next;
    };
  }
  std::vector<std::string> log;
  // Continuation of the latest step recorded with goOn false. It is empty until such a step has
  // run, and calling it then would throw.
  std::function<void()> held;
};

TEST_F(ChainTest, StepsRunInOrderAndEachWaitsForTheOneBefore) {
  Open();
  auto chain = std::make_shared<Chain>();
  chain->push(Record("a"));
  chain->push(Record("b", false));
  chain->push(Record("c"));
  int done = 0;
  screen->CheckActions(chain, [&] { ++done; });
  // No frame is run before this check: "a" goes on inside CheckActions itself, so "b" has already
  // been logged when the call returns, and "c" waits on the continuation kept in held.
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(done, 0);
  // The held step goes on once; a second call changes nothing.
  held();
  held();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(done, 1);
}

TEST_F(ChainTest, AStepThatDoesNotGoOnEndsTheChain) {
  Open();
  auto chain = std::make_shared<Chain>();
  chain->push(Record("a"));
  // The continuation is dropped uncalled, so neither the next step nor the completion callback can
  // be reached.
  chain->push([this](std::function<void()>) { log.push_back("end"); });
  chain->push(Record("never"));
  bool done = false;
  screen->CheckActions(chain, [&] { done = true; });
  // The frames give a step or callback that was merely delayed the chance to show up in log.
  runner.Step(3);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "end"}));
  EXPECT_FALSE(done);
}

TEST_F(ChainTest, AStepsPopupLetsTheChainGoOnOnlyWhenItCloses) {
  StandIns({"Popups/LikeUsPopup"});
  Open();
  // Level 12 reached from GameScreen makes the prompt due, with neither answer flag set; the table
  // of the rate-us test below has the same case as its first row.
  ProgressSaves::NextLevel().Set(12);
  SceneSaves::PreviousScene().Set("GameScreen");
  auto chain = std::make_shared<Chain>();
  chain->push([this](std::function<void()> next) { screen->CheckPopupLikeUsPopup(next); });
  chain->push(Record("after"));
  // The completion callback is left empty, although the chain does reach its end once "after" goes
  // on.
  screen->CheckActions(chain, {});
  runner.Step(2);
  ASSERT_EQ(FrontName(), "Popups/LikeUsPopup");
  EXPECT_TRUE(log.empty());
  CloseFront();
  EXPECT_EQ(log, (std::vector<std::string>{"after"}));
}

// A step whose popup has no template yet (a later part's) lets the chain go on.
TEST_F(ChainTest, AStepWhosePopupIsNotRegisteredGoesOn) {
  // The prompt is due under these saves, so the absent template is what keeps the popup away, not
  // the step's own conditions.
  ProgressSaves::NextLevel().Set(12);
  SceneSaves::PreviousScene().Set("GameScreen");
  Open();
  ASSERT_EQ(FrontName(), "");
  auto chain = std::make_shared<Chain>();
  chain->push([this](std::function<void()> next) { screen->CheckPopupLikeUsPopup(next); });
  chain->push(Record("after"));
  screen->CheckActions(chain, {});
  EXPECT_EQ(FrontName(), "");
  EXPECT_EQ(log, (std::vector<std::string>{"after"}));
}

TEST_F(ChainTest, TheRateUsPromptFollowsWhereThePlayerCameFromAndTheirAnswer) {
  StandIns({"Popups/LikeUsPopup"});
  // The first row meets every condition, and each later row breaks just one: level 11 instead of
  // 12, another previous scene, or one of the two answer flags.
  struct Case {
    const char* previous;
    int next;
    const char* answered;  // flag set, or ""
    bool shown;
  } cases[] = {{"GameScreen", 12, "", true},
               {"GameScreen", 11, "", false},
               {"HomeScreen", 30, "", false},
               {"GameScreen", 30, "has_rated", false},
               {"GameScreen", 30, "skip_rated", false}};
  Open();
  bool wentOn = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.previous) + " " + std::to_string(c.next) + " " + c.answered);
    screen->CloseAllPopups(true);
    runner.Step(2);
    // Cleared only after the close and its frames, because the earlier row's continuation writes
    // the same variable and may run as its popup goes away.
    wentOn = false;
    pf::PlayerPrefs::DeleteKey("has_rated");
    pf::PlayerPrefs::DeleteKey("skip_rated");
    // Tests the first character, so the empty string sets no flag.
    if (*c.answered) pf::PlayerPrefs::SetInt(c.answered, 1);
    SceneSaves::PreviousScene().Set(c.previous);
    ProgressSaves::NextLevel().Set(c.next);
    screen->CheckPopupLikeUsPopup([&] { wentOn = true; });
    runner.Step(2);
    EXPECT_EQ(FrontName() == "Popups/LikeUsPopup", c.shown);
    EXPECT_EQ(wentOn, !c.shown);
  }
  // With one already open, the step ends the chain.
  screen->CloseAllPopups(true);
  runner.Step(2);
  wentOn = false;
  screen->OpenPopup(std::string("Popups/LikeUsPopup"));
  // This flag alone would make the step go on, as the has_rated row showed. That wentOn stays
  // false therefore proves the already open popup is considered first.
  pf::PlayerPrefs::SetInt("has_rated", 1);
  screen->CheckPopupLikeUsPopup([&] { wentOn = true; });
  EXPECT_FALSE(wentOn);
}

TEST_F(ChainTest, TheHandOverRunsOncePerScreenUntilTheMapIsLeft) {
  ProgressSaves::NextLevel().Set(3);
  ProgressSaves::LastSelectedLevel().Set(2);
  Open();
  runner.Step(5);
  ASSERT_EQ(FrontName(), "StartGamePopup");
  screen->CloseAllPopups(true);
  runner.Step(2);
  // Calls the step directly with the saves unchanged since the first offer, so only the memory of
  // having shown the popup can hold it back.
  screen->CheckAutoOpenStartGamePopup({});
  runner.Step(3);
  EXPECT_EQ(Front(), nullptr);
  EXPECT_TRUE(Logged("auto start game popup is already shown before, return"));
  // Leaving the map and coming back offers the level again.
  screen->OnHide();
  screen->OnResume();
  runner.Step(3);
  EXPECT_EQ(FrontName(), "StartGamePopup");
}

TEST_F(ChainTest, TheFirstChainIsShortAfterAWorldSwitchAndTheSwitchFlagIsCleared) {
  // Init is called by hand and OnResume only at the end, so the chains can be counted before the
  // first resume.
  Open(false);
  screen->Init();
  const size_t common = screen->onResumeActions.size();
  EXPECT_EQ(common, 4u);
  // The first chain is its own steps followed by the shared resume steps: 9 + 4 = 13 normally and
  // 3 + 4 = 7 after a world switch. A new shared step changes common, a new first step one of
  // these two sums.
  EXPECT_EQ(screen->FirstChain(false).size(), 9u + common);
  EXPECT_EQ(screen->FirstChain(true).size(), 3u + common);
  Values::SetTriggered(Values::JUST_CHANGE_WORLD);
  screen->OnResume();
  EXPECT_FALSE(Values::IsTriggered(Values::JUST_CHANGE_WORLD));
  EXPECT_TRUE(screen->isResumedOnce);
}

TEST_F(ChainTest, TheStoriesTriedAreTheIntroOnceThenTheLevelsAndTheIntroFlagWaitsForItsStart) {
  ProgressSaves::NextLevel().Set(1);
  Open();
  screen->CloseAllPopups(true);
  // CheckStory only fills the queue; PlayStoryFromQueue is what takes names from it and starts a
  // story.
  screen->CheckStory([] {});
  ASSERT_EQ(screen->storyNameQueue.size(), 2u);
  EXPECT_EQ(screen->storyNameQueue.front(), "Intro");
  EXPECT_EQ(screen->storyNameQueue.back(), "BeforeLevel1Intro");
  // No intro story exists: the flag stays clear, and the chain goes on.
  bool wentOn = false;
  screen->PlayStoryFromQueue([&] { wentOn = true; });
  EXPECT_TRUE(wentOn);
  EXPECT_FALSE(Values::IsTriggered("finish_intro"));
  EXPECT_TRUE(Logged("storyName : Intro doesn't exist, continue looping"));
  // Once it exists it starts, the flag is set and the chain ends there.
  AddTapStory("Intro", {"Hello"});
  // The pass above used up the queue, so it has to be filled again before the Intro can be tried.
  screen->CheckStory([] {});
  wentOn = false;
  screen->PlayStoryFromQueue([&] { wentOn = true; });
  EXPECT_FALSE(wentOn);
  EXPECT_TRUE(stories->IsInStory());
  // Asked to start is not started: a kill now must tell the Intro again.
  EXPECT_FALSE(Values::IsTriggered("finish_intro"));
  // The story starts on this frame, and finish_intro is set with it.
  runner.Step();
  ASSERT_NE(stories->GetCurrentMessage(), nullptr);
  EXPECT_TRUE(Values::IsTriggered("finish_intro"));
  stories->EndStory();
  screen->CheckStory([] {});
  // With finish_intro set only the level's story is queued.
  EXPECT_EQ(screen->storyNameQueue.size(), 1u);
}

TEST_F(ChainTest, StoriesWaitWhileAPopupIsOpen) {
  Open();
  screen->CloseAllPopups(true);
  runner.Step(2);
  AddTapStory("BeforeLevel1Intro", {"Hi"});
  // The queue is filled before the alert opens, so the popup is the reason nothing plays.
  screen->CheckStory([] {});
  screen->ShowAlertString("hello");
  bool wentOn = false;
  screen->CheckPlayStories([&] { wentOn = true; });
  runner.Step(2);
  // The request stays pending: no story has started, and the chain has not been told to go on
  // either.
  EXPECT_TRUE(screen->startCheckStories);
  EXPECT_FALSE(wentOn);
  EXPECT_FALSE(stories->IsInStory());
  EXPECT_TRUE(Logged("Story is blocked since there are popups on top"));
}

TEST_F(ChainTest, TheEventAnnouncementShowsOnceForItsStartDateAndOfflineTheChainGoesOnAfterTheAlert) {
  StandIns({"Popups/EventAnnouncementPopup"});
  Open();
  screen->CloseAllPopups(true);
  runner.Step(2);
  int wentOn = 0;
  // Nothing scheduled: at once.
  screen->CheckEventAnnouncementPopup([&] { ++wentOn; });
  EXPECT_EQ(wentOn, 1);
  // An event starting in two days (the runner's clock reads 1 January 2026): announced.
  PellmoraKit::EventCalendar calendar;
  calendar.settings.useEventDataEventTime = true;
  // Three days of notice against a start two days away puts the event inside the announcement
  // window.
  calendar.settings.eventAnnouncementDayNum = 3;
  PellmoraKit::EventData soon;
  soon.eventName = "Soon";
  soon.eventDuration = 14;
  soon.eventStartDateTime = {2026, 1, 3, 0, 0, 0};
  calendar.eventDatas = {soon};
  auto* events = pf::GameObject::Create("EventDataManager")->AddComponent<PellmoraKit::EventDataManager>();
  events->UseCalendar(calendar);
  ASSERT_TRUE(events->IsWaitingForEventStart());
  online = false;
  screen->CheckEventAnnouncementPopup([&] { ++wentOn; });
  runner.Step(2);
  EXPECT_EQ(FrontName(), "AlertPopup");
  // The offline alert holds the chain, and the count rises only when it is closed.
  EXPECT_EQ(wentOn, 1);
  CloseFront();
  EXPECT_EQ(wentOn, 2);
  online = true;
  // The announcement still appears once online, so the offline alert did not count as having shown
  // it for this date.
  screen->CheckEventAnnouncementPopup([&] { ++wentOn; });
  runner.Step(2);
  EXPECT_EQ(FrontName(), "Popups/EventAnnouncementPopup");
  CloseFront();
  EXPECT_EQ(wentOn, 3);
  // Shown for that date: not again.
  screen->CheckEventAnnouncementPopup([&] { ++wentOn; });
  runner.Step(2);
  EXPECT_EQ(Front(), nullptr);
  EXPECT_EQ(wentOn, 4);
}

TEST_F(ChainTest, TheSubscriptionGiftIsOfferedUntilClaimedAndPaysWithItsFlag) {
  Open();
  screen->CloseAllPopups(true);
  runner.Step(2);
  int wentOn = 0;
  screen->CheckSubscriptionRewards([&] { ++wentOn; });
  EXPECT_EQ(wentOn, 1);  // no subscription
  pf::PlayerPrefs::SetInt(Values::IS_SMALL_SUBSCRIPTION, 1);
  // Read before the offer, so the payment can be checked as a difference of 10 whatever the
  // starting balance.
  const int diamonds = ItemManager::Instance()->GetDiamondNum();
  screen->CheckSubscriptionRewards([&] { ++wentOn; });
  runner.Step(2);
  ASSERT_EQ(FrontName(), "AlertPopup");
  EXPECT_NE(dynamic_cast<AlertPopup*>(Front())->textLabel->text.find("10"), std::string::npos);
  EXPECT_EQ(wentOn, 1);
  CloseFront();
  EXPECT_EQ(wentOn, 2);
  EXPECT_EQ(ItemManager::Instance()->GetDiamondNum(), diamonds + 10);
  // The default of 0 makes a missing key fail here as well.
  EXPECT_EQ(pf::PlayerPrefs::GetInt(Values::IS_SMALL_SUBSCRIPTION_DAILY_DIAMOND_CLAIMED, 0), 1);
  // Claimed today: no popup.
  screen->CheckSubscriptionRewards([&] { ++wentOn; });
  runner.Step(2);
  EXPECT_EQ(Front(), nullptr);
  EXPECT_EQ(wentOn, 3);
}

TEST_F(ChainTest, TheRouletteOfTheLevelJustPassedIsOfferedOnceAfterThatLevel) {
  // Level 1 is the roulette level of map 0 (0 * 3 + 3 / 2), level 4 that of map 1.
  struct Case {
    // An offer needs a roulette level that was just passed, with next one above lastSelected, and
    // no spin yet. Integer division makes 3 / 2 equal 1, giving 0 + 1 = 1 and 3 + 1 = 4, so level
    // 2 gets none; 1 with next 4 is an old level played again.
    int lastSelected, next;
    bool spun, offered;
  } cases[] = {{1, 2, false, true}, {1, 2, true, false}, {1, 4, false, false}, {2, 3, false, false},
               {4, 5, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lastSelected) + " " + std::to_string(c.next) + (c.spun ? " spun" : ""));
    // Without a fresh save the spin flag for level 1 from the second row would remain, and the
    // third row would be refused for the wrong reason.
    FreshSave();
    ProgressSaves::LastSelectedLevel().Set(c.lastSelected);
    ProgressSaves::NextLevel().Set(c.next);
    if (c.spun) pf::PlayerPrefs::SetInt("has_spinned_roulette_level_" + std::to_string(c.lastSelected), 1);
    Open(false);
    screen->Init();
    bool wentOn = false;
    screen->CheckShowRoulette([&] { wentOn = true; });
    runner.Step(2);
    EXPECT_EQ(FrontName() == "RoulettePopup", c.offered);
    EXPECT_EQ(wentOn, !c.offered);
    // Each row opens its own screen, so this one's canvas is removed and given a frame to go
    // before the next Open.
    pf::Destroy(screen->Canvas->gameObject());
    runner.Step();
  }
}

}  // namespace
}  // namespace level_map_test
