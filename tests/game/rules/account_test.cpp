// One account per shot: however many lists, chains and falls a shot sets going, its round ends
// once, after all of them, and input stays locked until then.
#include <gtest/gtest.h>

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
    lockedWhilePending = lockedWhilePending && scene.screen.locked;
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
  EXPECT_EQ(scene.logic->comboNum, 1);
  EXPECT_EQ(scene.screen.combos, std::vector<int>{1});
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
  EXPECT_FALSE(scene.screen.locked);
  EXPECT_EQ(scene.Board(), Trim(R"(Red Blue Green
                                   . .
                                   . . .)"));

  // A skill whose list is empty, handed over outside any shot, ends its round too.
  scene.logic->OnNewRound();
  scene.screen.LockInput();
  scene.logic->DestroyTiles({}, false, true, false, false, true);
  ASSERT_TRUE(scene.Settle());
  EXPECT_EQ(scene.logic->CheckGoalCount(), 2);
  EXPECT_FALSE(scene.screen.locked);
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
  EXPECT_EQ(scene.logic->comboNum, 0);
  EXPECT_EQ(scene.logic->CheckGoalCount(), 2);
}

TEST(AccountTest, OnceARoundStepsRunBeforeTheGoalCheckAndOnlyOnce) {
  BoardScene scene;
  scene.Load("Red Red Blue Blue Green Green");
  std::vector<std::string> order;
  scene.logic->onRoundEndAction.push_back([&] {
    order.push_back("action, checks so far " + std::to_string(scene.logic->CheckGoalCount()));
  });
  scene.ShootInto(ColorBubbleType::Red, 1, 0);
  ASSERT_TRUE(scene.Settle());
  EXPECT_EQ(order, std::vector<std::string>{"action, checks so far 0"});
  EXPECT_TRUE(scene.logic->onRoundEndAction.empty());
  EXPECT_EQ(scene.logic->CheckGoalCount(), 1);
}

}  // namespace
