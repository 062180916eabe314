// One account per shot: however many lists, chains and falls a shot sets going, its round ends
// once, after all of them, and input stays locked until then.
#include <gtest/gtest.h>

#include "game/board/blocker_bubble.h"
#include "game/board/special_bubble.h"
#include "tests/game/rules/board_scene.h"

namespace {

using namespace rules_test;
using PellmoraKit::ColorBubbleType;

int Saved(const std::string& key) { return pf::PlayerPrefs::GetInt(key, 0); }

void AddRedGoal(BoardScene& scene, int amount) {
  auto goal = std::make_shared<PellmoraKit::CollectBubblesGoal>();
  goal->Type = ColorBubbleType::Red;
  goal->Amount = amount;
  scene.info->Goals.push_back(goal);
}

TEST(AccountTest, ShotThatSetsOffChainedBoostersAndMatchesEndsItsRoundOnceWithTrueCounts) {
  BoardScene scene;
  // The shot lands at (1, 2): next to a bomb (whose reach holds a horizontal bomb, which then
  // takes all of row 0) and, last in neighbour order, an add-bubble booster, which keeps the
  // shot alive so that it also matches the two reds. Everything left then falls.
  scene.Load(R"(Blue Blue . Bomb HorizontalBoosterBomb Blue
                  Blue Red . AddBubbleBooster Green
                Green Green Red . . .)");
  scene.launcher.left = 10;
  scene.ShootInto(ColorBubbleType::Red, 1, 2);
  // Input stays locked for as long as any of the shot's work is pending.
  bool lockedWhilePending = true;
  while (scene.logic->PendingWork() > 0) {
    lockedWhilePending = lockedWhilePending && scene.screen.locked();
    scene.runner.Step();
  }
  ASSERT_TRUE(scene.Settle());
  EXPECT_TRUE(lockedWhilePending);

  EXPECT_EQ(scene.logic->CheckGoalCount(), 1);
  EXPECT_TRUE(scene.logic->CheckEmptyLevel());
  EXPECT_EQ(scene.screen.wins, 1);
  // Twelve bubbles and the shot, each counted once however many lists took it: nine popped
  // (row 0, the add-bubble booster, the shot and the two reds), four fell.
  EXPECT_EQ(Saved("destroyed_bubble_num"), 13);
  EXPECT_EQ(Saved("fall_bubble_num"), 4);
  EXPECT_EQ(Saved("destroyed_booster_num"), 3);
  EXPECT_EQ(Saved("effective_shot_num"), 1);
  EXPECT_EQ(Saved("big_shot_num"), 1);
  EXPECT_EQ(Saved("mega_shot_num"), 0);
  EXPECT_EQ(scene.logic->model().comboNum, 1);
  EXPECT_EQ(scene.Combos(), std::vector<int>{1});
  EXPECT_EQ(scene.launcher.left, 10 - 1 + 5);
  EXPECT_EQ(scene.logic->gameState().Score, 130);
}

TEST(AccountTest, LastShotWhoseVoidChainCompletesTheGoalIsAWin) {
  BoardScene scene;
  // The shot pops three reds; the void next to them turns red and completes a second group,
  // which pops 0.3 s after the first list ends. Only both lists together reach the goal.
  scene.Load(R"(Red Red Void Red Red Blue
                  . . . . Blue)");
  AddRedGoal(scene, 5);
  scene.launcher.left = 1;
  scene.ShootInto(ColorBubbleType::Red, 1, 0);
  ASSERT_EQ(scene.launcher.left, 0);
  ASSERT_TRUE(scene.Settle());
  EXPECT_EQ(scene.logic->gameState().ExplodedBubbles.at(ColorBubbleType::Red), 6);
  EXPECT_EQ(scene.logic->CheckGoalCount(), 1);
  EXPECT_EQ(scene.screen.wins, 1);
  EXPECT_EQ(scene.screen.losses, 0);
  EXPECT_TRUE(scene.logic->GameWon());
  EXPECT_EQ(scene.Board(), Trim(R"(. . . . . Blue
                                   . . . . Blue)"));
}

TEST(AccountTest, LastShotThatFallsShortOfTheGoalIsLostOnce) {
  BoardScene scene;
  scene.Load(R"(Red Red Void Red Red Blue
                  . . . . Blue)");
  AddRedGoal(scene, 7);
  scene.launcher.left = 1;
  scene.ShootInto(ColorBubbleType::Red, 1, 0);
  ASSERT_TRUE(scene.Settle());
  EXPECT_EQ(scene.logic->CheckGoalCount(), 1);
  EXPECT_EQ(scene.screen.losses, 1);
  EXPECT_EQ(scene.screen.wins, 0);
}

TEST(AccountTest, SkullCostsBubblesAndTheShotStillMatchesBeforeTheRoundEnds) {
  BoardScene scene;
  scene.Load(R"(SkullBubble Red Red Blue
                  . . . )");
  AddRedGoal(scene, 3);
  scene.launcher.left = 4;
  // (1, 0) touches the skull first (the scene touches the first neighbour it finds).
  scene.ShootInto(ColorBubbleType::Red, 1, 0);
  ASSERT_TRUE(scene.Settle());
  EXPECT_EQ(scene.launcher.left, 0);  // one shot, three for the skull
  EXPECT_EQ(scene.logic->CheckGoalCount(), 1);
  EXPECT_EQ(scene.screen.wins, 1);  // the match completed the goal before the round ended
  EXPECT_EQ(scene.Board(), Trim(R"(SkullBubble . . Blue
                                   . . .)"));
}

TEST(AccountTest, SpikeSwallowsTheShotAndTheRoundEndsOnce) {
  BoardScene scene;
  scene.Load("SpikeBubble Red Red Blue");
  Bubble* shot = scene.ShootInto(ColorBubbleType::Red, 1, 0);
  ASSERT_TRUE(scene.Settle());
  EXPECT_FALSE(shot->gameObject()->activeSelf());
  EXPECT_EQ(scene.logic->CheckGoalCount(), 1);
  EXPECT_EQ(scene.Board(), Trim(R"(SpikeBubble Red Red Blue
                                   . . .
                                   . . . .)"));
}

TEST(AccountTest, SelectionThatPopsNothingStillEndsItsRound) {
  // A skill bubble of kind Penetration selects nothing: only the skill bubble goes.
  BoardScene scene;
  scene.Load("Red Blue Green");
  auto* special = scene.pools->EnergyBubblePool->GetObject()->GetComponent<SpecialBubble>();
  special->specialBubbleType = SpecialBubble::SpecialBubbleType::Penetration;
  special->GameLogic = scene.logic;
  special->transform().SetPosition({scene.Cell(1, 0).x, scene.Cell(1, 0).y, 0});
  scene.Fire(special);
  scene.logic->HandleMatches(special, scene.level->GetTile(0, 0));
  ASSERT_TRUE(scene.Settle());
  EXPECT_FALSE(special->gameObject()->activeSelf());
  EXPECT_EQ(scene.logic->CheckGoalCount(), 1);
  EXPECT_FALSE(scene.screen.locked());
  EXPECT_EQ(scene.Board(), Trim(R"(Red Blue Green
                                   . .
                                   . . .)"));

  // A skill whose list is empty, handed over outside any shot, ends its round too.
  scene.logic->OnNewRound();
  scene.screen.LockInput(InputLockReason::Shot);
  scene.logic->DestroyTiles({});
  ASSERT_TRUE(scene.Settle());
  EXPECT_EQ(scene.logic->CheckGoalCount(), 2);
  EXPECT_FALSE(scene.screen.locked());
}

TEST(AccountTest, SkillBubblesAndBoughtBoostersTakeTheirSelectionsAndGo) {
  // A ring explosion of radius 1 pops around where the skill bubble lands, 0.01 s apart.
  {
    BoardScene scene;
    scene.Load(R"(Red Blue Green Yellow
                    Purple Orange Pink)");
    AddRedGoal(scene, 99);
    auto* special = scene.pools->EnergyBubblePool->GetObject()->GetComponent<SpecialBubble>();
    special->specialBubbleType = SpecialBubble::SpecialBubbleType::RingExplode;
    special->propNum = 1;
    special->GameLogic = scene.logic;
    special->transform().SetPosition({scene.Cell(2, 1).x, scene.Cell(2, 1).y, 0});
    std::vector<double> pops;
    const double start = scene.logic->timeline().Now();
    scene.logic->Popped += [&](Bubble*) { pops.push_back(scene.logic->timeline().Now() - start); };
    scene.Fire(special);
    scene.logic->HandleMatches(special, scene.level->GetTile(1, 0));
    ASSERT_TRUE(scene.Settle());
    // (2, 1) touches (1, 0) and (1, 1); the skill bubble itself is not a colour bubble.
    ASSERT_EQ(pops.size(), 2u);
    EXPECT_NEAR(pops[1] - pops[0], 0.01, 1e-9);
    EXPECT_FALSE(special->gameObject()->activeSelf());
    EXPECT_EQ(scene.Board(), Trim(R"(Red Blue Green Yellow
                                     . . Pink
                                     . . . .
                                     . . .)"));
    EXPECT_EQ(scene.logic->CheckGoalCount(), 1);
  }
  // A bought horizontal bomb clears the row of the bubble it touched, and goes itself.
  {
    BoardScene scene;
    scene.Load(R"(Red Blue Green Yellow
                    Purple Orange Pink
                  Red . . Blue)");
    AddRedGoal(scene, 99);
    auto* bomb = scene.pools->GetPurchasableBoosterBubblePool(PellmoraKit::PurchasableBoosterBubbleType::HorizontalBomb)
                     ->GetObject()
                     ->GetComponent<Bubble>();
    bomb->GameLogic = scene.logic;
    bomb->transform().SetPosition({scene.Cell(3, 0).x, scene.Cell(3, 0).y, 0});
    scene.Fire(bomb);
    scene.logic->HandleMatches(bomb, scene.level->GetTile(2, 0));
    ASSERT_TRUE(scene.Settle());
    EXPECT_FALSE(bomb->gameObject()->activeSelf());
    EXPECT_EQ(scene.Board(), Trim(R"(Red Blue Green Yellow
                                     Purple Orange Pink
                                     . . . .
                                     . . .
                                     . . . .)"));
    EXPECT_EQ(scene.logic->CheckGoalCount(), 1);
    EXPECT_EQ(Saved("destroyed_bubble_num"), 2);  // the row's two bubbles; the bomb is not in its list
  }
}

TEST(AccountTest, NextShotFiredTheMomentInputIsFreeStartsWithAClearShotStatus) {
  BoardScene scene;
  scene.Load("Red Red Blue Blue Green Green");
  AddRedGoal(scene, 99);  // the game goes on
  scene.ShootInto(ColorBubbleType::Red, 1, 0);
  ASSERT_TRUE(scene.Settle());
  EXPECT_EQ(Saved("destroyed_bubble_num"), 3);
  // In the same frame the input came free: a shot that matches nothing.
  scene.ShootInto(ColorBubbleType::Yellow, 1, 2);
  ASSERT_TRUE(scene.Settle());
  EXPECT_EQ(Saved("destroyed_bubble_num"), 3);
  EXPECT_EQ(Saved("effective_shot_num"), 1);
  EXPECT_EQ(scene.logic->model().comboNum, 0);
  EXPECT_EQ(scene.logic->CheckGoalCount(), 2);
}

TEST(AccountTest, OnceARoundStepsRunBeforeTheGoalCheckAndOnlyOnce) {
  BoardScene scene;
  scene.Load("Red Red Blue Blue Green Green");
  std::vector<std::string> order;
  scene.logic->model().onRoundEndAction.push_back(
      [&] { order.push_back("action, checks so far " + std::to_string(scene.logic->CheckGoalCount())); });
  scene.ShootInto(ColorBubbleType::Red, 1, 0);
  ASSERT_TRUE(scene.Settle());
  EXPECT_EQ(order, std::vector<std::string>{"action, checks so far 0"});
  EXPECT_TRUE(scene.logic->model().onRoundEndAction.empty());
  EXPECT_EQ(scene.logic->CheckGoalCount(), 1);
}

TEST(AccountTest, TimedBlockersActAtEveryThirdRoundEndAndFactoryFlightsHoldTheRound) {
  BoardScene scene;
  // Limit 3: counted once when the board is built, once at every round end.
  scene.Load(R"(Red Blue Green Yellow Red Blue
                  IceTimedBomb Green Yellow Red Blue
                SmokeFactory Purple Green Yellow Red Blue)");
  AddRedGoal(scene, 99);
  auto fire = [&](int column) {
    scene.ShootInto(ColorBubbleType::Orange, 3, column);
    ASSERT_TRUE(scene.Settle());
  };
  fire(0);
  fire(2);
  EXPECT_EQ(scene.level->GetTile(1, 0)->GetBubbleName(), "IceTimedBomb");
  // Third round end: the bomb covers its radius-2 neighbourhood with ice and goes; the factory
  // sends three clouds, and the goal check waits until they have landed (0.5 s).
  scene.ShootInto(ColorBubbleType::Orange, 3, 4);
  const int checks = scene.logic->CheckGoalCount();
  bool checkedBeforeLanding = false;
  int clouds = 0;
  while (scene.logic->PendingWork() > 0 || scene.screen.locked()) {
    scene.runner.Step();
    clouds = 0;
    for (int r = 0; r < scene.level->Rows; ++r)
      for (int c = 0; c < scene.level->Width(r); ++c)
        if (auto* b = As<ColorBubble>(scene.level->GetTile(r, c)); b && b->CoverType == PellmoraKit::CoverType::Cloud)
          ++clouds;
    if (scene.logic->CheckGoalCount() > checks && clouds < 3) checkedBeforeLanding = true;
  }
  EXPECT_FALSE(checkedBeforeLanding);
  EXPECT_EQ(clouds, 3);
  EXPECT_EQ(scene.logic->CheckGoalCount(), checks + 1);
  EXPECT_EQ(scene.level->GetTile(1, 0), nullptr);
  auto* iced = As<ColorBubble>(scene.level->GetTile(0, 0));
  ASSERT_NE(iced, nullptr);
  EXPECT_EQ(iced->CoverType, PellmoraKit::CoverType::Ice);
  EXPECT_EQ(Saved("destroyed_blocker_num"), 2);
  EXPECT_EQ(static_cast<TimedBlockerBubble*>(scene.level->GetTile(2, 0))->roundCount, 1);
}

TEST(AccountTest, CoverLentOutAgainBeforeItsRemovalStepStaysOnItsNewBubble) {
  // The shot touches the smoke bomb and pops three reds, the cloud-covered one last: its cloud
  // goes back to its pool with it, and the bomb's round-end step, a frame later, hands that
  // cloud to a blue bubble near the bomb before the removal step of the old cloud runs.
  BoardScene scene;
  scene.Load(R"(Blue SmokeBomb Red Red+Cloud Green
                  Blue . . .)");
  AddRedGoal(scene, 99);
  scene.ShootInto(ColorBubbleType::Red, 1, 1);
  ASSERT_TRUE(scene.Settle());
  int clouds = 0;
  for (auto [r, c] : {std::pair{0, 0}, std::pair{1, 0}}) {
    auto* blue = As<ColorBubble>(scene.level->GetTile(r, c));
    ASSERT_NE(blue, nullptr);
    ASSERT_EQ(blue->CoverType, PellmoraKit::CoverType::Cloud) << r << "," << c;
    pf::GameObject* cover = blue->CoverObject();
    EXPECT_TRUE(cover && cover->activeSelf()) << r << "," << c;
    clouds += cover && cover->activeSelf();
  }
  EXPECT_EQ(clouds, 2);
}

TEST(AccountTest, TopRowBubbleReleasesItsLeafUnlessIceCoversIt) {
  BoardScene scene;
  scene.Load("Red+Cloud Red+Ice Blue Blue");
  for (int c = 0; c < 4; ++c) scene.leaves.emplace_back(scene.pools->LeafPool->GetObject());
  // A goal counter listens on the event bus as the game state does.
  struct Counter : PellmoraKit::IEventListener<PellmoraKit::LeavesCollectedEvent> {
    int leaves = 0;
    void HandleEvent(const PellmoraKit::LeavesCollectedEvent& e) override { leaves += e.Amount; }
  } counter;
  PellmoraKit::EventManager::RegisterListener<PellmoraKit::LeavesCollectedEvent>(&counter);
  scene.logic->OnNewRound();
  scene.logic->DestroyTiles({scene.level->GetTile(0, 0), scene.level->GetTile(0, 1)}, {.simulateExplode = false});
  ASSERT_TRUE(scene.Settle());
  PellmoraKit::EventManager::UnregisterListener<PellmoraKit::LeavesCollectedEvent>(&counter);
  EXPECT_EQ(counter.leaves, 1);
  EXPECT_FALSE(scene.leaves[0]);
  EXPECT_TRUE(scene.leaves[1]);
  EXPECT_EQ(scene.logic->gameState().CollectedLeaves, 1);
  EXPECT_EQ(scene.Board(), ". Red Blue Blue");
}

}  // namespace
