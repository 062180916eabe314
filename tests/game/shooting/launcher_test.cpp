// The launcher played through the aim: shots fired by presses, the count and the bubble usage,
// the refill, swaps, booster bubbles and the end-of-game sequence.
#include <gtest/gtest.h>

#include "platform/physics/physics.h"
#include "tests/game/shooting/launcher_scene.h"

namespace {

using namespace shooting_test;
using PellmoraKit::ColorBubbleType;

TEST(LauncherTest, PressAboveTheLauncherShootsTheBubbleInFrontAndTheNextComesIn) {
  LauncherScene scene;
  scene.Load(R"(Red Red Blue Blue Green Green Red Blue Green
                  Red Red Blue Blue Green Green Red Blue)",
             10);
  ASSERT_NE(scene.bubbles->PrimaryBubble(), nullptr);
  ASSERT_NE(scene.bubbles->SecondaryBubble(), nullptr);
  pf::GameObject* first = scene.bubbles->PrimaryBubble();
  pf::GameObject* second = scene.bubbles->SecondaryBubble();

  scene.ShootAt(2, 4);
  EXPECT_EQ(scene.bubbles->NumBubblesLeft(), 9);
  EXPECT_EQ(scene.board.logic->bubbleUsage, 1);
  EXPECT_EQ(scene.board.logic->operationNum, 1);
  EXPECT_TRUE(scene.board.screen.locked());
  ASSERT_TRUE(scene.WaitUntilReady());
  // The shot took a cell of row 2; the waiting bubble is now in front, a new one beside it.
  Bubble* shot = first->GetComponent<Bubble>();
  EXPECT_EQ(shot->Row, 2);
  EXPECT_EQ(scene.board.level->GetTile(shot->Row, shot->Column), shot);
  EXPECT_EQ(scene.bubbles->PrimaryBubble(), second);
  EXPECT_NE(scene.bubbles->SecondaryBubble(), nullptr);
  EXPECT_NE(scene.bubbles->SecondaryBubble(), second);
  EXPECT_EQ(scene.board.logic->CheckGoalCount(), 1);
}

TEST(LauncherTest, PressesThatMustNotShoot) {
  struct Case {
    const char* name;
    pf::Vec2 from, to;
    bool dragBelowInBetween;
  };
  const float y = LauncherScene::kLauncherY;
  const Case cases[] = {
      {"press below the launcher", {0, y - 1}, {0, 3}, false},
      {"aim flatter than 30 degrees", {0, y + 1}, {5, y + 2}, false},
      {"drag that crossed below the launcher", {0, y + 1}, {0, 3}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LauncherScene scene;
    scene.Load("Red Red Blue Blue Green Green", 5);
    scene.board.runner.PointerDown(scene.ScreenOf(c.from));
    scene.board.runner.Step();
    if (c.dragBelowInBetween) {
      scene.board.runner.PointerMove(scene.ScreenOf({0, 2}));
      scene.board.runner.Step();
      scene.board.runner.PointerMove(scene.ScreenOf({0, y - 2}));
      scene.board.runner.Step();
    }
    scene.board.runner.PointerMove(scene.ScreenOf(c.to));
    scene.board.runner.Step();
    scene.board.runner.PointerUp(scene.ScreenOf(c.to));
    scene.board.runner.Step(30);
    EXPECT_EQ(scene.bubbles->NumBubblesLeft(), 5);
    EXPECT_EQ(scene.board.logic->operationNum, 0);
    EXPECT_TRUE(scene.shooter->DotsHidden());
  }
}

TEST(LauncherTest, NoShotWhileInputIsLockedForAnyReason) {
  LauncherScene scene;
  scene.Load("Red Red Blue Blue Green Green", 5);
  scene.board.screen.LockInput(InputLockReason::Popup);
  scene.ShootAt(1, 2);
  EXPECT_EQ(scene.bubbles->NumBubblesLeft(), 5);
  // The popup closes: the next press shoots.
  scene.board.screen.UnlockInput(InputLockReason::Popup);
  scene.ShootAt(1, 2);
  EXPECT_EQ(scene.bubbles->NumBubblesLeft(), 4);
  ASSERT_TRUE(scene.WaitUntilReady());
  // Once the game has ended no shot leaves, so none can hold input locked.
  scene.board.logic->LoseGame();
  scene.ShootAt(1, 4);
  scene.board.runner.Step(60);
  EXPECT_EQ(scene.bubbles->NumBubblesLeft(), 4);
  EXPECT_FALSE(scene.board.screen.locked());
}

TEST(LauncherTest, ScriptedOrderOfTheSecondLevelHandsOutItsFirstBubbles) {
  pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  LauncherScene scene;
  pf::PlayerPrefs::SetInt("last_selected_level", 2);
  // Bubbles in hand take the board's colours in the order first met: Red 0, Blue 1, Green 2.
  scene.Load(R"(Red Blue Green Red Blue Green Red Blue Green
                  Red Blue Green Red Blue Green Red Blue)",
             10);
  std::vector<std::string> handed{ColorName(scene.bubbles->PrimaryBubble()),
                                  ColorName(scene.bubbles->SecondaryBubble())};
  for (int shot = 0; shot < 3; ++shot) {
    scene.ShootAt(2, 1 + 2 * shot);
    ASSERT_TRUE(scene.WaitUntilReady());
    handed.push_back(ColorName(scene.bubbles->SecondaryBubble()));
  }
  EXPECT_EQ(handed, (std::vector<std::string>{"Green", "Red", "Blue", "Blue", "Red"}));
}

TEST(LauncherTest, SwapExchangesTheTwoBubblesButNotDuringARefill) {
  LauncherScene scene;
  scene.Load(R"(Red Blue Green Red Blue Green Red Blue Green
                  Red Blue Green Red Blue Green Red Blue)",
             10);
  pf::GameObject* first = scene.bubbles->PrimaryBubble();
  pf::GameObject* second = scene.bubbles->SecondaryBubble();
  scene.bubbles->SwapBubbles();
  scene.bubbles->SwapBubbles();  // a swap already runs: ignored
  scene.board.runner.StepSeconds(0.25);
  EXPECT_EQ(scene.bubbles->PrimaryBubble(), second);
  EXPECT_EQ(scene.bubbles->SecondaryBubble(), first);
  EXPECT_EQ(scene.bubbles->CurrentBubble(), second);
  EXPECT_NEAR(second->transform().position().x, 0, 1e-4);
  EXPECT_TRUE(second->GetComponent<Bubble>()->Collider()->enabled());
  EXPECT_FALSE(first->GetComponent<Bubble>()->Collider()->enabled());

  scene.ShootAt(2, 4);
  scene.board.runner.StepSeconds(0.45);  // the refill is under way
  ASSERT_TRUE(scene.bubbles->IsRefilling());
  scene.bubbles->SwapBubbles();
  EXPECT_FALSE(scene.bubbles->IsSwapping());
  ASSERT_TRUE(scene.WaitUntilReady());
  EXPECT_EQ(scene.bubbles->PrimaryBubble(), first);
}

// Every change of the count moves the bubble usage the other way, except a continue and the
// end-of-game sequence.
TEST(LauncherTest, CountAndBubbleUsageMoveTogether) {
  struct Step {
    const char* name;
    std::function<void(LauncherScene&)> act;
    int left, usage;
  };
  const std::vector<Step> steps = {
      {"shot", [](LauncherScene& s) { s.ShootAt(2, 4); ASSERT_TRUE(s.WaitUntilReady()); }, 3, 1},
      {"treasure adds two", [](LauncherScene& s) { s.bubbles->ChangeBubbleNum(2); }, 5, -1},
      {"skull takes three", [](LauncherScene& s) { s.bubbles->ChangeBubbleNum(-3); }, 2, 2},
      {"more taken than left", [](LauncherScene& s) { s.bubbles->ChangeBubbleNum(-5); }, 0, 4},
      {"continue", [](LauncherScene& s) {
         s.board.logic->ContinueGame();
         ASSERT_TRUE(s.WaitUntilReady());
       }, 5, 4},
      {"extra-bubbles skill", [](LauncherScene& s) { s.bubbles->AddBubbleNum(2); }, 7, 2},
  };
  LauncherScene scene;
  scene.Load(R"(Red Blue Green Red Blue Green Red Blue Green
                  Red Blue Green Red Blue Green Red Blue)",
             4);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act(scene);
    EXPECT_EQ(scene.bubbles->NumBubblesLeft(), step.left);
    EXPECT_EQ(scene.board.logic->bubbleUsage, step.usage);
  }
}

TEST(LauncherTest, LastBubbleShotLeavesNoBubbleInHandAndTheGameIsLost) {
  LauncherScene scene;
  scene.Load(R"(Red Blue Green Red Blue Green Red Blue Green
                  Red Blue Green Red Blue Green Red Blue)",
             1);
  EXPECT_EQ(scene.bubbles->SecondaryBubble(), nullptr);
  scene.ShootAt(2, 4);
  EXPECT_FALSE(scene.bubbles->HasBubblesLeftToShoot());
  ASSERT_TRUE(scene.WaitUntilReady());
  EXPECT_EQ(scene.bubbles->PrimaryBubble(), nullptr);
  EXPECT_TRUE(scene.board.logic->GameLost());
  EXPECT_EQ(scene.board.screen.losses, 1);
}

TEST(LauncherTest, LastBubbleThatHitsATreasureReloadsTheLauncherWithWhatItAdded) {
  LauncherScene scene;
  scene.Load(R"(Red Blue Green Red BubbleTreasure Green Red Blue Green
                  Red Blue Green Red Blue Green Red Blue)",
             1);
  // The shot lands below the treasure's row and touches it: two bubbles come back.
  Bubble* treasure = scene.board.level->GetTile(0, 4);
  ASSERT_NE(treasure, nullptr);
  // Remove the two bubbles under the treasure so the shot can reach it.
  scene.board.logic->OnNewRound();
  scene.board.logic->DestroyTiles({scene.board.level->GetTile(1, 3), scene.board.level->GetTile(1, 4)},
                                  {.transformVoids = false, .simulateExplode = false});
  ASSERT_TRUE(scene.WaitUntilReady());
  const int usageBefore = scene.board.logic->bubbleUsage;
  scene.ShootAt(1, 4);
  EXPECT_FALSE(scene.bubbles->HasBubblesLeftToShoot());
  // The colour analysis after the shot finds the launcher empty.
  scene.bubbles->UpdateAvailableColors({ColorBubbleType::Red, ColorBubbleType::Blue, ColorBubbleType::Green});
  ASSERT_TRUE(scene.WaitUntilReady());
  EXPECT_FALSE(scene.board.logic->GameLost());
  EXPECT_EQ(scene.bubbles->NumBubblesLeft(), 2);
  EXPECT_EQ(scene.board.logic->bubbleUsage, usageBefore + 1 - 2);
  ASSERT_NE(scene.bubbles->PrimaryBubble(), nullptr);
  EXPECT_NE(scene.bubbles->SecondaryBubble(), nullptr);
  // And the player can swap and shoot them.
  pf::GameObject* second = scene.bubbles->SecondaryBubble();
  scene.bubbles->SwapBubbles();
  scene.board.runner.StepSeconds(0.3);
  EXPECT_EQ(scene.bubbles->PrimaryBubble(), second);
  scene.ShootAt(2, 0);
  EXPECT_EQ(scene.bubbles->NumBubblesLeft(), 1);
}

TEST(LauncherTest, BoosterBubbleShotKeepsTheCountAndThePrimaryComesBack) {
  LauncherScene scene;
  scene.Load(R"(Red Blue Green Red Blue Green Red Blue Green
                  Red Blue Green Red Blue Green Red Blue)",
             10);
  pf::GameObject* primary = scene.bubbles->PrimaryBubble();
  scene.bubbles->CreatePurchasableBoosterBubble({}, 3);  // a circle bomb
  ASSERT_TRUE(scene.bubbles->IsSpecialBubbleActive());
  EXPECT_NE(scene.bubbles->CurrentBubble(), primary);
  EXPECT_FALSE(primary->GetComponent<Bubble>()->Collider()->enabled());
  scene.bubbles->SwapBubbles();  // no swap with a booster in front
  scene.board.runner.StepSeconds(0.3);
  EXPECT_EQ(scene.bubbles->PrimaryBubble(), primary);

  scene.ShootAt(2, 4);
  ASSERT_TRUE(scene.WaitUntilReady());
  EXPECT_EQ(scene.bubbles->NumBubblesLeft(), 10);
  EXPECT_EQ(scene.board.logic->bubbleUsage, 0);
  EXPECT_FALSE(scene.bubbles->IsSpecialBubbleActive());
  EXPECT_EQ(scene.bubbles->CurrentBubble(), primary);
  EXPECT_TRUE(primary->GetComponent<Bubble>()->Collider()->enabled());
  EXPECT_GT(scene.board.logic->gameState().Score, 0);
}

TEST(LauncherTest, EndOfGameSequenceFiresTheBubblesLeftForPointsThenOpensTheWinPopup) {
  struct Case {
    int left;
    double step;
  };
  for (Case c : {Case{4, 0.6}, Case{8, 0.15}}) {
    SCOPED_TRACE(c.left);
    LauncherScene scene;
    // Leaves hang over the top row: bubbles fired from hand must not release them.
    scene.Load("Red Red Blue Blue Green Green", c.left + 1, false);
    for (int col = 0; col < 6; ++col) scene.board.leaves.emplace_back(scene.board.pools->LeafPool->GetObject());
    scene.ShootAt(1, 0);  // pops the reds: no goals, so the level is won
    ASSERT_TRUE(scene.board.runner.StepUntil([&] { return scene.board.logic->GameWon(); }, 600));
    EXPECT_EQ(scene.board.screen.wins, 1);  // the level-completed banner
    ASSERT_TRUE(scene.bubbles->IsPlayingEndGameSequence());
    const int score = scene.board.logic->gameState().Score;
    const int usage = scene.board.logic->bubbleUsage;
    auto leavesLeft = [&] {
      return std::count_if(scene.board.leaves.begin(), scene.board.leaves.end(), [](auto& l) { return bool(l); });
    };
    const auto leaves = leavesLeft();  // the two popped reds released theirs
    ASSERT_EQ(leaves, 4);
    // One second, then one bubble per step, each scoring the unused-bubble score.
    scene.board.runner.StepSeconds(1.0 + c.step * (c.left - 1) + 0.05);
    EXPECT_EQ(scene.bubbles->NumBubblesLeft(), 0);
    EXPECT_EQ(scene.board.logic->gameState().Score, score + 50 * c.left);
    EXPECT_EQ(scene.board.screen.wins, 2);  // the win popup
    EXPECT_EQ(scene.board.logic->bubbleUsage, usage);
    EXPECT_EQ(leavesLeft(), leaves);
    scene.board.runner.StepSeconds(1);
    EXPECT_FALSE(scene.bubbles->IsPlayingEndGameSequence());
    EXPECT_EQ(scene.board.screen.wins, 2);
  }
}

TEST(LauncherTest, BubblesFiredFromHandAtTheEndTouchNothingOnTheBoard) {
  // A stone and a void in the top corner cells, away from the reds the winning shot pops.
  for (const char* corner : {"Stone", "Void"}) {
    SCOPED_TRACE(corner);
    LauncherScene scene;
    scene.Load(std::string(corner) + " Blue Green Red Red Blue", 6, false);
    scene.ShootAt(1, 3);
    ASSERT_TRUE(scene.board.runner.StepUntil([&] { return scene.board.logic->GameWon(); }, 600));
    scene.board.runner.StepSeconds(5);
    ASSERT_EQ(scene.bubbles->NumBubblesLeft(), 0);
    EXPECT_EQ(scene.board.Board().substr(0, 4), std::string(corner).substr(0, 4));
  }
}

TEST(LauncherTest, BubblesInHandCarryNoCell) {
  LauncherScene scene;
  // A bubble popped from the board goes back to its pool with its old cell.
  scene.Load(R"(Red Red Blue Blue Green Green Red Red Blue
                  Red Red Blue Blue Green Green Red Red)",
             10);
  for (int shot = 0; shot < 3; ++shot) {
    scene.ShootAt(2, 2 * shot);
    ASSERT_TRUE(scene.WaitUntilReady());
    for (pf::GameObject* o : {scene.bubbles->PrimaryBubble(), scene.bubbles->SecondaryBubble()}) {
      ASSERT_NE(o, nullptr);
      EXPECT_EQ(o->GetComponent<Bubble>()->Row, -1);
      EXPECT_EQ(o->GetComponent<Bubble>()->Column, -1);
    }
  }
}

TEST(LauncherTest, NewAttemptPutsTheBubblesOfTheLastOneAway) {
  LauncherScene scene;
  scene.Load(R"(Red Blue Green Red Blue Green Red Blue Green
                  Red Blue Green Red Blue Green Red Blue)",
             10);
  scene.ShootAt(2, 4);
  scene.board.runner.StepSeconds(0.45);  // mid-refill
  ASSERT_NE(scene.bubbles->SecondaryBubble(), nullptr);
  scene.bubbles->Initialize(scene.board.info);
  ASSERT_TRUE(scene.WaitUntilReady());
  EXPECT_EQ(scene.bubbles->NumBubblesLeft(), 10);
  // Exactly the two new bubbles wait at the pivots.
  int atPivots = 0;
  for (auto* b : pf::GameObject::FindObjectsOfType<Bubble>()) {
    const pf::Vec3 p = b->transform().position();
    if (p.y < -5.5f) ++atPivots;
  }
  EXPECT_EQ(atPivots, 2);
}

TEST(LauncherTest, ColourThatLeftTheBoardIsReplacedInHandOnceTheRefillHasEnded) {
  LauncherScene scene;
  scene.Load(R"(Red Blue Red Blue Red Blue Red Blue Red
                  Blue Red Blue Red Blue Red Blue Red)",
             10, true, {0, 0, 0, 0});  // reds first
  scene.ShootAt(2, 4);
  scene.board.runner.StepSeconds(0.45);
  ASSERT_TRUE(scene.bubbles->IsRefilling());
  // The colour analysis: only blue is left to shoot at.
  scene.board.factory->PostLevelInitialize(*scene.board.info, {ColorBubbleType::Blue}, nullptr);
  scene.bubbles->UpdateAvailableColors({ColorBubbleType::Blue});
  EXPECT_EQ(ColorName(scene.bubbles->SecondaryBubble()), "Red");  // still moving in: not yet
  ASSERT_TRUE(scene.WaitUntilReady());
  EXPECT_EQ(ColorName(scene.bubbles->PrimaryBubble()), "Blue");
  EXPECT_EQ(ColorName(scene.bubbles->SecondaryBubble()), "Blue");
  EXPECT_EQ(scene.bubbles->CurrentBubble(), scene.bubbles->PrimaryBubble());
  EXPECT_EQ(scene.bubbles->NumBubblesLeft(), 9);
}

TEST(LauncherTest, EliteLauncherSlidesOutToOneSideThenBackAndForth) {
  LauncherScene scene;
  pf::PlayerPrefs::SetInt("is_elite_mode", 1);
  scene.bubbles->slidePeriod = 4;
  scene.bubbles->slideScreenWidthRatio = 1.0f / (8 * 0.5625f);  // a slide radius of 1
  scene.bubbles->Awake();
  ASSERT_TRUE(scene.bubbles->IsEliteMode());
  const std::pair<float, float> times[] = {{0, 0}, {0.5f, 0.5f}, {1, 1}, {2, 0}, {3, -1}, {4, 0}, {5, 1}, {7, -1}};
  for (auto [t, x] : times) EXPECT_NEAR(scene.bubbles->GetWorldXposFromAbsTime(t), x, 1e-4) << t;
  // Inside a package the launcher stays put.
  pf::PlayerPrefs::SetString("last_selected_package", "Challenge");
  scene.bubbles->Awake();
  EXPECT_FALSE(scene.bubbles->IsEliteMode());
  EXPECT_NEAR(scene.bubbles->GetWorldXposFromAbsTime(3), 0, 1e-6);
}

}  // namespace
