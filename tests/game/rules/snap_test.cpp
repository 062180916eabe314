// Where a shot comes to rest: the free cell nearest to it around the touched bubble.
#include <gtest/gtest.h>

#include "tests/game/rules/board_scene.h"

namespace {

using namespace rules_test;
using PellmoraKit::ColorBubbleType;

TEST(SnapTest, ShotTakesTheNearestFreeCellAroundTheTouchedBubble) {
  struct Case {
    const char* name;
    int touchedRow, touchedColumn;
    pf::Vec2 offset;  // from the touched bubble's centre
    int row, column;
  };
  // Row 0 holds Red Blue Green Yellow; the shot touches one of them from below.
  const Case cases[] = {
      {"down-right of an even-row bubble", 0, 1, {0.3f, -0.8f}, 1, 1},
      {"down-left of an even-row bubble", 0, 1, {-0.3f, -0.8f}, 1, 0},
      // Exactly between the two cells below: the earlier candidate (down-left) wins.
      {"tie goes to the earlier candidate", 0, 1, {0.0f, -0.85f}, 1, 0},
  };
  for (const auto& c : cases) {
    BoardScene scene;
    scene.Load("Red Blue Green Yellow");
    pf::Vec2 at = scene.Cell(c.touchedRow, c.touchedColumn) + c.offset;
    Bubble* shot = scene.ShootFrom(ColorBubbleType::Purple, c.touchedRow, c.touchedColumn, at);
    EXPECT_EQ(shot->Row, c.row) << c.name;
    EXPECT_EQ(shot->Column, c.column) << c.name;
    EXPECT_EQ(scene.level->GetTile(c.row, c.column), shot) << c.name;
    // The grid holds the shot at once; it slides there in 0.05 s.
    ASSERT_TRUE(scene.Settle()) << c.name;
    EXPECT_EQ(shot->transform().position().xy(), scene.Cell(c.row, c.column)) << c.name;
  }
}

TEST(SnapTest, ShotBelowTheBottomRowAddsARowFirst) {
  BoardScene scene;
  scene.Load(R"(Red Blue Green
                  Blue Green)");
  ASSERT_EQ(scene.level->Rows, 2);
  Bubble* shot = scene.ShootFrom(ColorBubbleType::Yellow, 1, 0, scene.Cell(2, 1));
  EXPECT_EQ(shot->Row, 2);
  EXPECT_EQ(scene.level->Rows, 4);  // the spare row came into play and one more was added
  EXPECT_EQ(scene.level->GetTile(2, 1), shot);
  ASSERT_TRUE(scene.Settle());
  EXPECT_EQ(scene.logic->CheckGoalCount(), 1);
}

TEST(SnapTest, CeilingTakesTheNearestTopCellAndATieTheRightHandOne) {
  BoardScene scene;
  scene.Load(R"(.   .   .   Red
                  .   .   Red)");
  // Exactly between the top cells 0 and 1.
  pf::Vec2 between = (scene.Cell(0, 0) + scene.Cell(0, 1)) * 0.5f + pf::Vec2{0, 0.3f};
  Bubble* shot = scene.MakeShot(ColorBubbleType::Blue, between);
  scene.Fire(shot);
  shot->Shoot({0, 1});
  scene.logic->HandleTopRowMatches(shot);
  EXPECT_EQ(shot->Row, 0);
  EXPECT_EQ(shot->Column, 1);
  EXPECT_TRUE(scene.logic->didBubbleCollideWithTop);
  EXPECT_FALSE(shot->Shooting());
  // A second report of the same shot (the ceiling and a bubble in one step) is ignored.
  scene.logic->HandleTopRowMatches(shot);
  ASSERT_TRUE(scene.Settle());
  EXPECT_EQ(scene.logic->CheckGoalCount(), 1);
  EXPECT_EQ(scene.Board(), Trim(R"(. Blue . Red
                                   . . Red)"));
}

TEST(SnapTest, FullNeighbourhoodFallsBackToTheNearestFreeCellBelowTheCeiling) {
  BoardScene scene;
  // Every cell around (0, 1) is taken (row -1 is never a place to rest); the first ring with
  // free cells is three steps away, and of (0, 4) and (2, 3) the nearer to the shot wins.
  scene.Load(R"(Red Blue Green Yellow .
                  Blue Green Yellow Red
                Green Yellow Red . Blue)");
  Bubble* shot = scene.ShootFrom(ColorBubbleType::Purple, 0, 1, scene.Cell(0, 1) + pf::Vec2{0.2f, 0.6f});
  EXPECT_EQ(shot->Row, 0);
  EXPECT_EQ(shot->Column, 4);
  EXPECT_EQ(scene.level->GetTile(0, 4), shot);
  ASSERT_TRUE(scene.Settle());
  EXPECT_EQ(scene.logic->CheckGoalCount(), 1);
}

TEST(SnapTest, ShotWithNoFreeCellAnywhereLeavesAndTheRoundEnds) {
  BoardScene scene;
  // One column (no level file allows it): odd rows have no cells, so nothing is reachable
  // from the only bubble.
  auto info = std::make_shared<PellmoraKit::LevelInfo>();
  info->Rows = 1;
  info->Columns = 1;
  info->AvailableColors = {ColorBubbleType::Red};
  info->Tiles.resize(1);
  info->Tiles[0].Tiles.push_back(
      std::make_shared<PellmoraKit::BubbleTileInfo>(ColorBubbleType::Red, PellmoraKit::CoverType::None));
  scene.Load(info);
  Bubble* shot = scene.ShootFrom(ColorBubbleType::Purple, 0, 0, scene.Cell(0, 0) + pf::Vec2{0, -0.5f});
  ASSERT_TRUE(scene.Settle());
  EXPECT_FALSE(shot->gameObject()->activeSelf());  // back in its pool
  EXPECT_EQ(scene.Board(), "Red");
  EXPECT_EQ(scene.logic->CheckGoalCount(), 1);
  EXPECT_EQ(scene.logic->comboNum, 0);
  EXPECT_FALSE(scene.screen.locked());
  EXPECT_TRUE(pf::Log::Contains("no free cell"));
}

TEST(SnapTest, ShotIntoAFiveSidedGapIsAPenetration) {
  BoardScene scene;
  scene.Load(R"(Red Blue Red
                 Green .
                Blue Red Blue)");
  // (1, 1) has five occupied neighbours before the shot lands there.
  Bubble* shot = scene.ShootInto(ColorBubbleType::Yellow, 1, 1);
  EXPECT_TRUE(scene.logic->isPenetrated);
  EXPECT_EQ(shot->Row, 1);
  ASSERT_TRUE(scene.Settle());
}

}  // namespace
