// Goals, the event bus, and how a game ends: win, loss, the saved progress of a main level, a
// challenge win, an event win, continues and restarts.
#include <gtest/gtest.h>

#include "foundation/values.h"
#include "game/board/level_info.h"
#include "game/board/level_system.h"
#include "game/rules/event_manager.h"
#include "tests/game/rules/board_scene.h"

namespace {

using namespace rules_test;
using namespace PellmoraKit;

// Checks how a game is judged and ended: goals against counts and boards, listeners on the event
// bus, score bonuses, then wins, losses, continues and restarts. Most tests load a short text
// board into a BoardScene, shoot or call the logic directly, and then read the logic's state, the
// recorded rules events, the screen's record or the stored preferences. Goals for text boards are
// added to the scene's level info after loading and before the shot, because the outcome is
// decided when the shot ends. Tests that follow the end-of-level calls give the logic an
// OutcomeScreen before loading. Stored values are read with a default of 0, so a missing key and a
// stored 0 look alike.
int Saved(const std::string& key) { return pf::PlayerPrefs::GetInt(key, 0); }

// Sets only the amount; the caller fills in the colour or kind. The pointer is shared, so a test
// can change a goal that a level or a table already holds.
template <class G>
std::shared_ptr<G> Goal(int amount) {
  auto goal = std::make_shared<G>();
  goal->Amount = amount;
  return goal;
}

// A screen that records the end of a level as the game screen would act on it.
struct OutcomeScreen : TestScreen {
  // Kept in call order, so a test can check the sequence as well as the calls themselves.
  std::vector<std::string> calls;
  // The two callbacks of a challenge win are held here and not run, which lets a test choose when
  // each stage goes on.
  std::function<void()> afterWin, afterAlert;
  // -1 means that PassEventLevel never came, which differs from a win with 0 bubbles left.
  int passedWithBubbles = -1;

  void OnGameRestarted() override { calls.push_back("restarted"); }
  void InitializeLevel() override { calls.push_back("level"); }
  void InitChallengeLevel() override { calls.push_back("challenge level"); }
  void CloseTopCanvas() override { calls.push_back("top canvas"); }
  void OnGameContinued() override { calls.push_back("continued"); }
  void PassEventLevel(int left) override { passedWithBubbles = left; }
  void WinChallengeAsync(std::function<void()> a, std::function<void()> b) override {
    ++wins;
    afterWin = std::move(a);
    afterAlert = std::move(b);
  }
};

TEST(OutcomeTest, GoalsAreCompleteAndAchievableByTheirOwnCounts) {
  LevelInfo level;
  std::string error;
  auto parsed = LevelInfoFromText("Red Red Random2 Fish Blue", &error);
  ASSERT_TRUE(parsed) << error;
  level = std::move(*parsed);
  GameState state;
  // The counts are filled in by hand and are independent of the board: two reds and one green just
  // meet their goals, four leaves fall one short of five.
  state.ExplodedBubbles[ColorBubbleType::Red] = 2;
  state.ExplodedBubbles[ColorBubbleType::Green] = 1;
  state.CollectedCollectables[CollectableBubbleType::Fish] = 1;
  state.CollectedLeaves = 4;

  auto red = Goal<CollectBubblesGoal>(2);
  red->Type = ColorBubbleType::Red;
  auto random = Goal<CollectRandomBubblesGoal>(1);
  random->Type = RandomBubbleType::Random2;
  random->ConcreteType = ColorBubbleType::Green;
  auto fish = Goal<CollectCollectablesGoal>(1);
  fish->Type = CollectableBubbleType::Fish;
  auto leaves = Goal<CollectLeavesGoal>(5);
  struct Case {
    const char* name;
    std::shared_ptr<LevelGoal> goal;
    bool complete, achievable;
  };
  // Completeness is asked of the state and achievability of the level, so the two can differ, as
  // they do for the leaves. The random goal needs both its fields: its pops are counted under
  // ConcreteType, green, while the board has no green cell and offers only the Random2 slot.
  const Case cases[] = {
      {"two reds popped of two on the board", red, true, true},
      {"the colour behind the random slot", random, true, true},
      {"one fish", fish, true, true},
      {"five leaves, four collected, five cells in the top row", leaves, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.goal->IsComplete(state), c.complete);
    EXPECT_EQ(c.goal->IsAchievable(level), c.achievable);
  }
  // One more than the board holds cannot be reached; the counts of another colour do not count.
  red->Amount = 3;
  EXPECT_FALSE(red->IsAchievable(level));
  EXPECT_FALSE(red->IsComplete(state));
  random->ConcreteType = ColorBubbleType::Blue;
  EXPECT_FALSE(random->IsComplete(state));
  leaves->Amount = 6;
  EXPECT_FALSE(leaves->IsAchievable(level));
}

TEST(OutcomeTest, RandomGoalTakesTheColourTheFactoryGivesItsSlot) {
  BoardScene scene;
  auto info = FileUtils::LoadLevel("Level13");
  ASSERT_TRUE(info);
  // The scene gets the shared level info itself, so the colour chosen while the board is built can
  // be read from this object's goals.
  scene.Load(info);
  CollectRandomBubblesGoal* goal = nullptr;
  for (auto& g : info->Goals)
    if (auto* random = dynamic_cast<CollectRandomBubblesGoal*>(g.get()); random && random->Type == RandomBubbleType::Random9)
      goal = random;
  ASSERT_NE(goal, nullptr);
  ASSERT_EQ(scene.factory->RandomizedColors.size(), 4u);
  // The goal counts the colour the slot's cells were given in this play.
  int cells = 0;
  for (int r = 0; r < scene.level->Rows; ++r)
    for (int c = 0; c < scene.level->Width(r); ++c) {
      // The level info tells which random slot a cell came from and the built tile tells its
      // colour, so both are read at the same row and column.
      const auto* cell = dynamic_cast<const RandomBubbleTileInfo*>(info->Tiles[r].Tiles[c].get());
      if (!cell || cell->Type != RandomBubbleType::Random9) continue;
      auto* bubble = As<ColorBubble>(scene.level->GetTile(r, c));
      ASSERT_NE(bubble, nullptr);
      EXPECT_EQ(bubble->Type, goal->ConcreteType);
      ++cells;
    }
  // Keeps the test from passing without having compared enough cells.
  EXPECT_GE(cells, 12);
}

TEST(OutcomeTest, EventBusCallsListenersInOrderAndNotOnesThatLeftDuringTheEvent) {
  struct Listener : IEventListener<LeavesCollectedEvent> {
    std::vector<std::string>* log = nullptr;
    std::string name;
    Listener* leaving = nullptr;  // unregistered by this one when it is called
    void HandleEvent(const LeavesCollectedEvent& e) override {
      log->push_back(name + std::to_string(e.Amount));
      if (leaving) EventManager::UnregisterListener<LeavesCollectedEvent>(leaving);
    }
  };
  std::vector<std::string> log;
  Listener a, b, c;
  a.log = b.log = c.log = &log;
  a.name = "a";
  b.name = "b";
  c.name = "c";
  // When a is called it takes c off the bus before c's turn, so the first event logs a2, b2, b2
  // and no c2.
  a.leaving = &c;
  // The bus is shared by the whole program and may hold other listeners, so the end is compared
  // with this count and not with zero.
  const int before = EventManager::ListenerCount<LeavesCollectedEvent>();
  EventManager::RegisterListener<LeavesCollectedEvent>(&a);
  EventManager::RegisterListener<LeavesCollectedEvent>(&b);
  EventManager::RegisterListener<LeavesCollectedEvent>(&b);  // twice: called twice
  EventManager::RegisterListener<LeavesCollectedEvent>(&c);
  EventManager::RaiseEvent(LeavesCollectedEvent{2});
  EXPECT_EQ(log, (std::vector<std::string>{"a2", "b2", "b2"}));
  // With c gone already, removing a and one entry of b leaves a single b for the next event.
  EventManager::UnregisterListener<LeavesCollectedEvent>(&a);
  EventManager::UnregisterListener<LeavesCollectedEvent>(&b);  // its first entry only
  log.clear();
  EventManager::RaiseEvent(LeavesCollectedEvent{1});
  EXPECT_EQ(log, std::vector<std::string>{"b1"});
  // The listeners are local objects, so their last entries must leave the bus before the test
  // returns.
  EventManager::UnregisterListener<LeavesCollectedEvent>(&b);
  EventManager::UnregisterListener<LeavesCollectedEvent>(&b);  // not registered: nothing
  EXPECT_EQ(EventManager::ListenerCount<LeavesCollectedEvent>(), before);
}

TEST(OutcomeTest, EndedGameCountsNothingUntilItIsContinuedWhileTheBusStillCarriesThePops) {
  // The goal widgets count on the event bus; the game state counts only while the game runs.
  struct PopCounter : IEventListener<BubblesCollectedEvent> {
    int pops = 0;
    void HandleEvent(const BubblesCollectedEvent&) override { ++pops; }
  } counter;
  BoardScene scene;
  const int before = EventManager::ListenerCount<BubblesCollectedEvent>();
  EventManager::RegisterListener<BubblesCollectedEvent>(&counter);
  scene.Load("Red Red Blue Blue Red");
  // The difference of one is the counter itself: loading a board adds no listener for this event.
  EXPECT_EQ(EventManager::ListenerCount<BubblesCollectedEvent>(), before + 1);
  // Runs one round that destroys a single top-row bubble. The ASSERT leaves only this lambda when
  // it fails, not the test.
  auto pop = [&](int column) {
    scene.logic->OnNewRound();
    scene.logic->DestroyTiles({scene.level->GetTile(0, column)}, {.simulateExplode = false});
    ASSERT_TRUE(scene.Settle());
  };
  scene.logic->LoseGame();
  pop(0);
  // The lookup with at() needs an entry for red to exist even though nothing was counted.
  EXPECT_EQ(scene.logic->gameState().ExplodedBubbles.at(ColorBubbleType::Red), 0);
  // A continue counts again, once however often it comes.
  scene.logic->ContinueGame();
  scene.logic->ContinueGame();
  pop(1);
  EXPECT_EQ(scene.logic->gameState().ExplodedBubbles.at(ColorBubbleType::Red), 1);
  // Both pops reached the bus, although the game state counted only the one after the continue.
  EXPECT_EQ(counter.pops, 2);
  EventManager::UnregisterListener<BubblesCollectedEvent>(&counter);
  EXPECT_EQ(EventManager::ListenerCount<BubblesCollectedEvent>(), before);
}

TEST(OutcomeTest, ScoreTakesTheAnimalsBonusesPerBubbleAndPerShot) {
  struct Animal : CharacterBonusLink {
    // Mutable because ShotBonus is const but has to record its arguments.
    mutable std::vector<std::string> shots;
    int DestroyBubbleBonus() const override { return 2; }
    int FallingShootBonus() const override { return 5; }
    int ShotBonus(bool effective, bool bounced, bool penetrated, int destroyed, int combo) const override {
      shots.push_back(std::to_string(effective) + std::to_string(bounced) + std::to_string(penetrated) + " " +
                      std::to_string(destroyed) + " " + std::to_string(combo));
      return 100;
    }
  } animal;
  BoardScene scene;
  // The logic keeps a pointer to the animal, which is declared before the scene and therefore
  // outlives it.
  scene.logic->currentCharacter = &animal;
  // Three reds pop; the green hanging from them falls.
  scene.Load(R"(Red Red Blue Blue
                  Green . .)");
  scene.ShootInto(ColorBubbleType::Red, 1, 1);
  ASSERT_TRUE(scene.Settle());
  // Three popped reds give 3 * 12 = 36, the fallen green gives 17 as it earns both the bubble and
  // the falling bonus, and the shot adds 100: 153 in all. The record "100 4 1" reads effective,
  // not bounced, not penetrated, four destroyed with the fallen one included, combo 1.
  EXPECT_EQ(scene.logic->gameState().Score, 3 * (10 + 2) + (10 + 2 + 5) + 100);
  EXPECT_EQ(animal.shots, std::vector<std::string>{"100 4 1"});
}

TEST(OutcomeTest, EndOfAShotWinsLosesOrGoesOn) {
  struct Case {
    const char* name;
    int amount;  // of the red goal; 0: no goal
    int left;
    bool loaded;
    int wins, losses;
  };
  // The left column counts bubbles before the shot, which uses one: 2 leaves one and 1 leaves
  // none. A last bubble keeps the game going only if it is loaded. The goal of 3 is met by the two
  // reds on the board plus the shot itself.
  const Case cases[] = {
      {"goal met by the shot", 3, 5, true, 1, 0},
      {"level without goals", 0, 5, true, 1, 0},
      {"goal unmet, bubbles left", 9, 5, true, 0, 0},
      {"goal unmet, one left and loaded", 9, 2, true, 0, 0},
      {"goal unmet, one left and none loaded", 9, 2, false, 0, 1},
      {"goal unmet, none left", 9, 1, true, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoardScene scene;
    scene.Load("Red Red Blue Blue Green Green");
    if (c.amount > 0) {
      auto goal = Goal<CollectBubblesGoal>(c.amount);
      goal->Type = ColorBubbleType::Red;
      scene.info->Goals.push_back(goal);
    }
    scene.launcher.left = c.left;
    scene.launcher.loaded = c.loaded;
    scene.ShootInto(ColorBubbleType::Red, 1, 0);
    ASSERT_TRUE(scene.Settle());
    EXPECT_EQ(scene.screen.wins, c.wins);
    EXPECT_EQ(scene.screen.losses, c.losses);
    // Either outcome stops the game, so it is still running only in the rows with no win and no
    // loss.
    EXPECT_EQ(scene.logic->GameStarted(), c.wins + c.losses == 0);
  }
}

TEST(OutcomeTest, EmptiedBoardWinsWithGoalsUnmet) {
  BoardScene scene;
  OutcomeScreen screen;
  scene.logic->gameScreen = &screen;
  scene.Load("Red Red");
  // The board has no blue at all, so the win can come only from emptying it.
  auto goal = Goal<CollectBubblesGoal>(9);
  goal->Type = ColorBubbleType::Blue;
  scene.info->Goals.push_back(goal);
  scene.ShootInto(ColorBubbleType::Red, 1, 0);
  ASSERT_TRUE(scene.runner.StepUntil([&] { return scene.logic->GameWon(); }, 300));
  EXPECT_EQ(scene.Events(RulesEventKind::GoalsForced).size(), 1u);
  const auto over = scene.Events(RulesEventKind::GameOver);
  ASSERT_EQ(over.size(), 1u);
  EXPECT_EQ(over[0].outcome, RulesOutcome::Won);
  EXPECT_EQ(over[0].reason, RulesOutcomeReason::BoardCleared);
  // Winning by itself asks the screen for no restart and no new level.
  EXPECT_TRUE(screen.calls.empty());
}

TEST(OutcomeTest, MainWinMovesTheNextLevelOnlyFromTheNextLevel) {
  struct Case {
    int level;
    int next;  // 0: not stored
    int nextAfter, unlocked;
  };
  // Level 5 with next level 5 moves on to 6 and marks the unlock. Replaying level 3 while 6 is
  // next changes neither. With nothing stored, winning level 1 acts as if 1 were next and stores
  // 2.
  for (Case c : {Case{5, 5, 6, 1}, Case{3, 6, 6, 0}, Case{1, 0, 2, 1}}) {
    SCOPED_TRACE(c.level);
    BoardScene scene;
    scene.Load("Red Blue");
    pf::PlayerPrefs::SetInt(Values::LAST_SELECTED_LEVEL, c.level);
    if (c.next) pf::PlayerPrefs::SetInt(Values::NEXT_LEVEL, c.next);
    scene.launcher.left = 0;
    scene.logic->WinGame();
    EXPECT_TRUE(scene.logic->GameWon());
    EXPECT_EQ(Saved(Values::NEXT_LEVEL), c.nextAfter);
    EXPECT_EQ(Saved(Values::UNLOCKED_NEXT_LEVEL), c.unlocked);
    // Expected to be 1 in every case, so each scene has to start with this count unset.
    EXPECT_EQ(Saved(Values::COMPLETED_LEVEL_NUM), 1);
    EXPECT_EQ(scene.screen.wins, 1);
  }
}

TEST(OutcomeTest, ChallengeWinIsCountedOnceAndPlayGoesOnAfterTheNextAlert) {
  BoardScene scene;
  OutcomeScreen screen;
  screen.type = GameType::Challenge;
  scene.logic->gameScreen = &screen;
  scene.Load("Red Red Blue Blue");
  // Waits on this screen's lock, because the logic now talks to it and not to the scene's own
  // screen.
  auto settle = [&] {
    return scene.runner.StepUntil([&] { return scene.logic->PendingWork() == 0 && !screen.locked(); }, 300);
  };
  scene.ShootInto(ColorBubbleType::Red, 1, 0);  // no goals: won at the round end
  // With this lock held, settle can succeed only after the shot's lock has been released.
  screen.LockInput(InputLockReason::Shot);
  ASSERT_TRUE(settle());
  EXPECT_EQ(Saved(Values::COMPLETED_CHALLENGE_LEVEL_NUM), 1);
  // Between the win and the alert the game is neither won nor running; the challenge win is merely
  // pending.
  EXPECT_FALSE(scene.logic->GameWon());
  EXPECT_FALSE(scene.logic->GameStarted());
  // A late round end (a timed pass, a skill) while the win animation runs decides nothing.
  scene.logic->OnNewRound();
  scene.logic->DestroyTiles({});
  ASSERT_TRUE(settle());
  EXPECT_EQ(Saved(Values::COMPLETED_CHALLENGE_LEVEL_NUM), 1);
  EXPECT_EQ(screen.wins, 1);

  // Checked first because calling an empty std::function throws.
  ASSERT_TRUE(screen.afterWin && screen.afterAlert);
  // The first callback counts the challenge and sets up the next level; the game is expected to
  // run, with no win pending, once the second has been called.
  screen.afterWin();
  EXPECT_EQ(scene.logic->completeChallengeNum, 1);
  EXPECT_EQ(screen.calls, (std::vector<std::string>{"restarted", "challenge level"}));
  screen.afterAlert();
  EXPECT_TRUE(scene.logic->GameStarted());
  EXPECT_FALSE(scene.logic->IsChallengeWinPending());
}

TEST(OutcomeTest, EventWinRecordsTheBubblesLeft) {
  BoardScene scene;
  OutcomeScreen screen;
  screen.type = GameType::Event;
  scene.logic->gameScreen = &screen;
  scene.Load("Red Blue");
  scene.launcher.left = 7;
  scene.logic->WinGame();
  EXPECT_TRUE(scene.logic->GameWon());
  EXPECT_EQ(screen.passedWithBubbles, 7);
  EXPECT_EQ(screen.wins, 1);
  // An event win leaves the count of completed main levels alone.
  EXPECT_EQ(Saved(Values::COMPLETED_LEVEL_NUM), 0);
}

TEST(OutcomeTest, RestartsAndContinues) {
  BoardScene scene;
  OutcomeScreen screen;
  scene.logic->gameScreen = &screen;
  scene.Load("Red Blue");
  pf::PlayerPrefs::SetInt(Values::CHALLENGE_CONTINUE_CHANCE, 2);

  scene.logic->LoseGame();
  scene.logic->RestartGame();
  EXPECT_EQ(screen.calls, (std::vector<std::string>{"restarted", "level"}));
  EXPECT_FALSE(scene.logic->GameStarted());
  scene.runner.StepSeconds(0.35);  // play starts 0.3 s later
  EXPECT_TRUE(scene.logic->GameStarted());

  screen.calls.clear();
  // Continuing a challenge builds the level anew and uses up one stored chance, 2 to 1.
  scene.logic->ContinueChallengeLevel();
  EXPECT_EQ(screen.calls, (std::vector<std::string>{"restarted", "challenge level", "top canvas"}));
  EXPECT_EQ(Saved(Values::CHALLENGE_CONTINUE_CHANCE), 1);

  screen.calls.clear();
  scene.logic->LoseGame();
  // Continuing an event keeps the board: the screen hears only "continued", and the loss is taken
  // back at once.
  scene.logic->ContinueEventLevel();
  EXPECT_EQ(screen.calls, std::vector<std::string>{"continued"});
  EXPECT_TRUE(scene.logic->GameStarted());
  EXPECT_FALSE(scene.logic->GameLost());
}

TEST(OutcomeTest, BubblesLeftOnTheBoardAndOnScreen) {
  BoardScene scene;
  // Eleven rows: six of two bubbles, five of one.
  std::string text;
  for (int r = 0; r < 11; ++r) text += r % 2 ? "  Green\n" : "Red Blue\n";
  scene.Load(text);
  // All rows give 6 * 2 + 5 = 17. On screen, rows 2 to 10 hold five rows of two and four rows of
  // one, which makes 14.
  EXPECT_EQ(scene.logic->GetRemainedBubbleNumber(), 17);
  // The bottom row and the eight above it: rows 2 to 10.
  EXPECT_EQ(scene.logic->GetBubbleNumberOnScreen(), 14);
  scene.Load("Red Blue");
  // A board with fewer than nine rows is counted whole.
  EXPECT_EQ(scene.logic->GetBubbleNumberOnScreen(), 2);
}

TEST(OutcomeTest, DebugWinOnlyOutsideReleaseBuilds) {
  BoardScene scene;
  scene.Load("Red Blue");
  // The flag is shared by the whole program, so its value is put back at the end. The checks in
  // between are EXPECTs, which do not return early and skip that.
  const bool release = Values::IsReleaseVersion;
  Values::IsReleaseVersion = true;
  scene.logic->DebugWinGame();
  EXPECT_FALSE(scene.logic->GameWon());
  Values::IsReleaseVersion = false;
  scene.logic->DebugWinGame();
  EXPECT_TRUE(scene.logic->GameWon());
  Values::IsReleaseVersion = release;
}

TEST(OutcomeTest, PopupClosingNeverFreesInputThatAShotOrAChainHolds) {
  BoardScene scene;
  scene.Load(R"(Red Red Void Red Red Blue
                  . . . . Blue)");
  // A goal of 99 blues stays unmet, so the game goes on after the first shot and a second one can
  // follow.
  auto goal = Goal<CollectBubblesGoal>(99);
  goal->Type = ColorBubbleType::Blue;
  scene.info->Goals.push_back(goal);
  scene.ShootInto(ColorBubbleType::Red, 1, 0);
  // A pause opened and closed during the shot and the void chain it starts.
  bool chainSeen = false, freedEarly = false;
  // Opens and closes a popup before every step. Locks are kept by reason, so giving up the Popup
  // one must leave the input locked for as long as the shot or the chain is at work.
  while (scene.logic->PendingWork() > 0 || scene.logic->IsChainingVoids()) {
    scene.screen.LockInput(InputLockReason::Popup);
    scene.screen.UnlockInput(InputLockReason::Popup);
    chainSeen = chainSeen || scene.logic->IsChainingVoids();
    freedEarly = freedEarly || !scene.screen.locked();
    scene.runner.Step();
  }
  // Proves that the loop really covered a void chain; without one the next check would show
  // little.
  EXPECT_TRUE(chainSeen);
  EXPECT_FALSE(freedEarly);
  ASSERT_TRUE(scene.Settle());
  // And a popup still open keeps input locked after the shot.
  scene.screen.LockInput(InputLockReason::Popup);
  scene.ShootInto(ColorBubbleType::Green, 2, 4);
  // Waits for the work alone, since the open popup is meant to keep the input locked.
  ASSERT_TRUE(scene.runner.StepUntil([&] { return scene.logic->PendingWork() == 0; }, 300));
  // Thirty more steps leave time for a late unlock to show up.
  scene.runner.Step(30);
  EXPECT_TRUE(scene.screen.locked());
  // Popup is the one reason left, so the shot has given up its own.
  EXPECT_EQ(scene.screen.Lock().Describe(), "Popup");
}

}  // namespace
