// The game screen played from its level asset by presses aimed at computed cells, to a win and to
// a loss: the stored stars and best score, the goal counters, the saved statistics.
#include <gtest/gtest.h>

#include "game/board/level_goal.h"
#include "game/board/level_info.h"
#include "game/screen/hud.h"
#include "platform/ui/text.h"
#include "tests/game/screen/screen_scene.h"

namespace {

using namespace screen_test;
using PellmoraKit::AutoPlayer;

TEST(PlayScreenTest, LevelOneIsWonAndItsStarsAndScoreAreStored) {
  ScreenScene scene;
  scene.Open(1);
  ASSERT_TRUE(scene.screen->IsLevelReady());
  auto info = scene.screen->GetLevelInfo();
  ASSERT_EQ(info->Number, 1);
  const int startBubbles = scene.Bubbles().NumBubblesLeft();
  EXPECT_EQ(startBubbles, info->NumBubbles);

  const int shots = scene.PlayToTheEnd(AutoPlayer::Aim::Match);
  ASSERT_TRUE(scene.Logic().GameWon()) << "after " << shots << " shots";
  // The bubbles left are fired for points, then the result shows.
  ASSERT_TRUE(scene.runner.StepUntil([&] { return !scene.screen->ResultText().empty(); }, 3000));

  const int score = scene.Logic().gameState().Score;
  const int expectedStars = score >= info->Star3Score ? 3 : score >= info->Star2Score ? 2 : 0;
  EXPECT_EQ(ScreenScene::Saved(Values::GetLevelStarEntryName(1)), expectedStars);
  EXPECT_EQ(ScreenScene::Saved(Values::GetLevelHighScoreEntryName(1)), score);
  EXPECT_EQ(ScreenScene::Saved(Values::PASSED_LEVEL_NUM), 1);
  EXPECT_EQ(ScreenScene::Saved(Values::NEXT_LEVEL), 2);
  EXPECT_EQ(scene.screen->GameUi->ScoreWidget->scoreText->text, std::to_string(score));
  EXPECT_EQ(scene.Bubbles().NumBubblesLeft(), 0);

  // Every goal counter shows its goal reached.
  auto* goals = scene.screen->LevelGoalsWidget.Get();
  ASSERT_EQ(goals->goalWidgets.size(), info->Goals.size());
  for (size_t i = 0; i < goals->goalWidgets.size(); ++i) {
    EXPECT_TRUE(goals->Widget(i)->IsDone());
    EXPECT_EQ(goals->Widget(i)->Remaining(), 0);
  }
  // Shots and bubbles as the statistics counted them.
  int destroyed = 0;
  for (auto& [colour, count] : scene.Logic().gameState().ExplodedBubbles) destroyed += count;
  EXPECT_GE(ScreenScene::Saved(Values::EFFECTIVE_SHOT_NUM), 1);
  EXPECT_LE(ScreenScene::Saved(Values::EFFECTIVE_SHOT_NUM), shots);
  EXPECT_GT(ScreenScene::Saved(Values::DESTROYED_BUBBLE_NUM) + ScreenScene::Saved(Values::FALL_BUBBLE_NUM), 0);
  EXPECT_GE(destroyed, 10);
  EXPECT_EQ(ScreenScene::Saved(Values::COMPLETED_LEVEL_NUM), 1);
  EXPECT_EQ(scene.Logic().bubbleUsage, shots);
}

TEST(PlayScreenTest, LevelIsLostWhenItsBubblesRunOutAndNothingIsStored) {
  ScreenScene scene;
  scene.Open(1);
  auto info = scene.screen->GetLevelInfo();
  ASSERT_TRUE(info);
  // Every bubble goes to another colour: the reds of the goal stay on the board.
  const int shots = scene.PlayToTheEnd(AutoPlayer::Aim::Miss);
  ASSERT_TRUE(scene.Logic().GameLost()) << "after " << shots << " shots";
  EXPECT_EQ(shots, info->NumBubbles);  // the last bubble is fired too
  ASSERT_TRUE(scene.runner.StepUntil([&] { return !scene.screen->ResultText().empty(); }, 600));
  EXPECT_NE(scene.screen->ResultText().find("Out of bubbles"), std::string::npos);

  EXPECT_FALSE(pf::PlayerPrefs::HasKey(Values::GetLevelStarEntryName(1)));
  EXPECT_FALSE(pf::PlayerPrefs::HasKey(Values::GetLevelHighScoreEntryName(1)));
  EXPECT_EQ(ScreenScene::Saved(Values::COMPLETED_LEVEL_NUM), 0);
  EXPECT_EQ(scene.Logic().bubbleUsage, shots);
  EXPECT_FALSE(scene.screen->CanPlayerShoot());

  // The red counter shows what is still missing.
  auto* goal = dynamic_cast<PellmoraKit::CollectBubblesGoal*>(info->Goals.at(0).get());
  ASSERT_NE(goal, nullptr);
  auto* widget = scene.screen->LevelGoalsWidget->Widget(0);
  const int collected = scene.Logic().gameState().ExplodedCount(goal->Type);
  EXPECT_LT(collected, goal->Amount);
  EXPECT_EQ(widget->Remaining(), goal->Amount - collected);
  EXPECT_FALSE(widget->IsDone());
  EXPECT_EQ(ScreenScene::Saved(Values::EFFECTIVE_SHOT_NUM) > 0, scene.Logic().gameState().Score > 0);
}

}  // namespace

namespace {

using namespace screen_test;
using PellmoraKit::AutoPlayer;

TEST(PlayScreenTest, RetryAfterALossBuildsTheLevelAgainForANewAttempt) {
  ScreenScene scene;
  scene.Open(1);
  scene.PlayToTheEnd(AutoPlayer::Aim::Miss);
  ASSERT_TRUE(scene.Logic().GameLost());
  ASSERT_TRUE(scene.runner.StepUntil([&] { return !scene.screen->ResultText().empty(); }, 600));
  const auto* firstBoard = scene.screen->GetLevel();

  scene.Logic().RestartGame();  // the result's Retry
  EXPECT_TRUE(scene.screen->ResultText().empty());
  ASSERT_TRUE(scene.screen->IsLevelReady());
  EXPECT_NE(scene.screen->GetLevel(), firstBoard);
  EXPECT_EQ(scene.Logic().gameState().Score, 0);
  EXPECT_EQ(scene.Logic().bubbleUsage, 0);
  EXPECT_EQ(scene.screen->GameUi->ScoreWidget->FillAmount(), 0);
  EXPECT_EQ(scene.screen->LevelGoalsWidget->Widget(0)->Remaining(), 10);
  EXPECT_EQ(scene.Bubbles().NumBubblesLeft(), scene.screen->GetLevelInfo()->NumBubbles);
  // Play starts again a moment later, and the new attempt can be won.
  ASSERT_TRUE(scene.WaitForShot());
  scene.PlayToTheEnd(AutoPlayer::Aim::Match);
  EXPECT_TRUE(scene.Logic().GameWon());
  EXPECT_EQ(scene.screen->LevelGoalsWidget->Widget(0)->Remaining(), 0);
}

}  // namespace
