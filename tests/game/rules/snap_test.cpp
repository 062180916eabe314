// Where a shot comes to rest: the free cell nearest to it around the touched bubble.
#include <gtest/gtest.h>

#include "game/board/special_bubble.h"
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

TEST(SnapTest, EveryExactTieAtTheCeilingGoesToTheRightHandCell) {
  // Midway between two top cells the two distances differ only by rounding; each such point,
  // along the whole row and at several heights, must give the right-hand cell.
  int wrong = 0;
  std::string where;
  for (float above : {0.1f, 0.2f, 0.3f, 0.45f, 0.7f})
    for (int c = 0; c + 1 < 9; ++c) {
      BoardScene scene;
      scene.Load(". . . . . . . . . Red");
      const pf::Vec2 at = (scene.Cell(0, c) + scene.Cell(0, c + 1)) * 0.5f + pf::Vec2{0, above};
      Bubble* shot = scene.MakeShot(ColorBubbleType::Blue, at);
      scene.Fire(shot);
      shot->Shoot({0, 1});
      scene.logic->HandleTopRowMatches(shot);
      if (shot->Row != 0 || shot->Column != c + 1) {
        ++wrong;
        where += " " + std::to_string(c) + "@" + std::to_string(above);
      }
    }
  EXPECT_EQ(wrong, 0) << where;
}

TEST(SnapTest, ContactThatNamesNoBubbleRestsInTheNearestFreeCellAndEndsItsRound) {
  BoardScene scene;
  scene.Load(R"(Red Blue Green Yellow
                  Blue Green Yellow)");
  Bubble* shot = scene.MakeShot(ColorBubbleType::Purple, scene.Cell(2, 1) + pf::Vec2{0.05f, -0.1f});
  scene.Fire(shot);
  scene.logic->HandleMatches(shot, nullptr);
  EXPECT_EQ(scene.level->GetTile(2, 1), shot);
  ASSERT_TRUE(scene.Settle());
  EXPECT_EQ(scene.logic->CheckGoalCount(), 1);
  EXPECT_FALSE(scene.screen.locked());
}

TEST(SnapTest, ShotThatTouchesABubbleAfterACeilingShotIsNoCeilingShot) {
  // A skill bubble that removes the touched bubble's colour reads the last top-row bubble's
  // colour instead only when it stopped at the ceiling; an earlier colour shot at the ceiling
  // must not leave it thinking so.
  BoardScene scene;
  scene.Load(R"(Blue Green . Yellow
                  Blue Yellow .)");
  Bubble* ceilingShot = scene.MakeShot(ColorBubbleType::Purple, scene.Cell(0, 2) + pf::Vec2{0, 0.3f});
  scene.Fire(ceilingShot);
  ceilingShot->Shoot({0, 1});
  scene.logic->HandleTopRowMatches(ceilingShot);
  ASSERT_TRUE(scene.Settle());
  ASSERT_EQ(scene.level->GetTile(0, 2), ceilingShot);

  auto* special = scene.pools->EnergyBubblePool->GetObject()->GetComponent<SpecialBubble>();
  special->specialBubbleType = SpecialBubble::SpecialBubbleType::ColorElimination;
  special->propNum = 2;
  special->GameLogic = scene.logic;
  special->transform().SetPosition({scene.Cell(2, 0).x, scene.Cell(2, 0).y, 0});
  scene.Fire(special);
  scene.logic->HandleMatches(special, scene.level->GetTile(1, 0));
  ASSERT_TRUE(scene.Settle());
  EXPECT_EQ(scene.Board(), Trim(R"(. Green Purple Yellow
                                   . Yellow .
                                   . . . .
                                   . . .)"));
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
  EXPECT_EQ(scene.logic->model().comboNum, 0);
  EXPECT_FALSE(scene.screen.locked());
  EXPECT_TRUE(pf::Log::Contains("no free cell"));
}

TEST(SnapTest, ShotIntoAGapOfExactlyFiveOccupiedNeighboursIsAPenetration) {
  struct Case {
    const char* name;
    const char* board;
    ColorBubbleType color;
    bool penetrated;
    int saved;  // "penetrated_shot_num": only effective shots count
  };
  // The shot lands at (1, 1).
  const Case cases[] = {
      {"five at the row's end, no match", "Red Blue Red\nGreen .\nBlue Red Blue", ColorBubbleType::Yellow, true, 0},
      {"five, with a match", "Blue Red Red Green\nPink . .\nOrange White Black Brown", ColorBubbleType::Red, true, 1},
      {"six", "Red Blue Green Yellow\nPink . Purple\nOrange White Black Brown", ColorBubbleType::Red, false, 0},
      {"four", "Blue Red Red Green\n. . .\nOrange White Black Brown", ColorBubbleType::Yellow, false, 0},
  };
  for (const auto& c : cases) {
    BoardScene scene;
    scene.Load(c.board);
    Bubble* shot = scene.ShootInto(c.color, 1, 1);
    EXPECT_EQ(scene.logic->model().shot().penetrated, c.penetrated) << c.name;
    EXPECT_EQ(shot->Row * 10 + shot->Column, 11) << c.name;
    ASSERT_TRUE(scene.Settle()) << c.name;
    EXPECT_EQ(pf::PlayerPrefs::GetInt("penetrated_shot_num", 0), c.saved) << c.name;
  }
}

}  // namespace
