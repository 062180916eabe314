// A level played to its end by presses aimed at cells: the outcome, the saved progress, the
// goal counts and the saved statistics.
#include <gtest/gtest.h>

#include "foundation/values.h"
#include "tests/game/shooting/launcher_scene.h"

namespace {

using namespace shooting_test;
using PellmoraKit::ColorBubbleType;

int Saved(const std::string& key) { return pf::PlayerPrefs::GetInt(key, 0); }

// Reds at (0, 0) and (0, 1): a red landing at (1, 1) makes three; a blue at (1, 4) matches
// nothing. Bubbles in hand take the board's colours in the order first met: Red 0, Blue 1,
// Green 2.
constexpr const char* kBoard = "Red Red Blue Blue Green Green Blue Blue Green";

void AddGoal(LauncherScene& scene, ColorBubbleType type, int amount) {
  auto goal = std::make_shared<PellmoraKit::CollectBubblesGoal>();
  goal->Type = type;
  goal->Amount = amount;
  scene.board.info->Goals.push_back(goal);
}

TEST(PlayTest, LevelOneIsWonByPressesAndItsBubblesLeftScore) {
  LauncherScene scene;
  pf::PlayerPrefs::SetInt(Values::LAST_SELECTED_LEVEL, 1);
  scene.Load(kBoard, 3, false, {1, 0, 2});
  AddGoal(scene, ColorBubbleType::Red, 3);
  // A blue that matches nothing, then the red that completes the group of three.
  scene.ShootAt(1, 4);
  ASSERT_TRUE(scene.WaitUntilReady());
  EXPECT_FALSE(scene.board.logic->GameWon());
  scene.ShootAt(1, 1);
  ASSERT_TRUE(scene.board.runner.StepUntil([&] { return scene.board.logic->GameWon(); }, 600));

  EXPECT_EQ(scene.board.logic->gameState().ExplodedBubbles.at(ColorBubbleType::Red), 3);
  EXPECT_EQ(Saved(Values::NEXT_LEVEL), 2);
  EXPECT_EQ(Saved(Values::UNLOCKED_NEXT_LEVEL), 1);
  EXPECT_EQ(Saved(Values::COMPLETED_LEVEL_NUM), 1);
  EXPECT_EQ(Saved("effective_shot_num"), 1);
  EXPECT_EQ(Saved("destroyed_bubble_num"), 3);
  EXPECT_EQ(scene.board.logic->bubbleUsage, 2);
  EXPECT_EQ(scene.board.logic->gameState().Score, 30);
  // The bubble left is fired for the unused-bubble score, then the win popup opens.
  scene.board.runner.StepSeconds(2);
  EXPECT_EQ(scene.bubbles->NumBubblesLeft(), 0);
  EXPECT_EQ(scene.board.logic->gameState().Score, 80);
  EXPECT_EQ(scene.board.screen.wins, 2);
  EXPECT_EQ(scene.board.screen.losses, 0);
}

TEST(PlayTest, LevelIsLostWhenItsBubblesRunOutShortOfTheGoal) {
  LauncherScene scene;
  pf::PlayerPrefs::SetInt(Values::LAST_SELECTED_LEVEL, 4);
  pf::PlayerPrefs::SetInt(Values::NEXT_LEVEL, 4);
  scene.Load(kBoard, 2, false, {0, 1});
  AddGoal(scene, ColorBubbleType::Red, 4);
  scene.ShootAt(1, 1);  // three reds: one short
  ASSERT_TRUE(scene.WaitUntilReady());
  scene.ShootAt(1, 4);
  ASSERT_TRUE(scene.WaitUntilReady());
  EXPECT_TRUE(scene.board.logic->GameLost());
  EXPECT_FALSE(scene.board.logic->GameStarted());
  EXPECT_EQ(scene.board.screen.losses, 1);
  EXPECT_EQ(scene.board.screen.wins, 0);
  EXPECT_EQ(scene.board.logic->gameState().ExplodedBubbles.at(ColorBubbleType::Red), 3);
  EXPECT_EQ(Saved(Values::NEXT_LEVEL), 4);
  EXPECT_EQ(Saved(Values::COMPLETED_LEVEL_NUM), 0);
  EXPECT_EQ(Saved("effective_shot_num"), 1);
  EXPECT_EQ(Saved("destroyed_bubble_num"), 3);
  EXPECT_EQ(scene.board.logic->bubbleUsage, 2);

  // A continue keeps the board and the score and gives the configuration's extra bubbles.
  const int score = scene.board.logic->gameState().Score;
  scene.board.logic->ContinueGame();
  ASSERT_TRUE(scene.WaitUntilReady());
  EXPECT_TRUE(scene.board.logic->GameStarted());
  EXPECT_FALSE(scene.board.logic->GameLost());
  EXPECT_EQ(scene.bubbles->NumBubblesLeft(), 5);
  EXPECT_NE(scene.bubbles->PrimaryBubble(), nullptr);
  EXPECT_EQ(scene.board.logic->gameState().Score, score);
  EXPECT_EQ(scene.board.logic->bubbleUsage, 2);
}

}  // namespace
