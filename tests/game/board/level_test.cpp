/*
 * Checks the hex board grid on boards built by hand and from text: row widths by parity, the spare
 * row, neighbour order, text round trips and the spacing of cell centres. Test bubbles report the
 * token they were given, and the board's text is made from those reports, so one string comparison
 * covers a board's contents and cell order. Board text first becomes a LevelInfo, and BuildLevel
 * then turns that into a live Level by asking a callback for the bubbles.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/board/board_text.h"
#include "game/board/bubble.h"
#include "game/board/level.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"

using namespace PellmoraKit;

namespace {

// A bubble that reports the token it was made from.
struct TokenBubble : Bubble {
  // The ToString checks rely on this default: an occupied cell prints its bubble's token, an empty
  // one prints O.
  std::string token = "X";
  std::string GetBubbleName() override { return token; }
};

class LevelTest : public ::testing::Test {
 protected:
  void SetUp() override { pf::Log::SetQuiet(true); }

  Bubble* NewBubble(const std::string& token = "X") {
    auto* b = CreateBubble<TokenBubble>("b", 1.0f, 0.45f);
    b->token = token;
    return b;
  }
  pf::HeadlessRunner runner{1, 0.02};
};

}  // namespace

TEST_F(LevelTest, RowsHaveWidthsByParityAndASpareRow) {
  Level level(3, 6);
  EXPECT_EQ(level.Rows, 3);
  EXPECT_EQ(level.evenWidth, 6);
  EXPECT_EQ(level.oddWidth, 5);
  ASSERT_EQ(level.Tiles.size(), 4u);
  EXPECT_EQ(level.Tiles[0].size(), 6u);
  EXPECT_EQ(level.Tiles[1].size(), 5u);
  EXPECT_EQ(level.Tiles[2].size(), 6u);
  EXPECT_EQ(level.Tiles[3].size(), 6u);  // the spare row, whatever its parity

  struct Cell {
    int row, column;
    bool valid;
  };
  // Only the column is judged, against the width for the row's parity, so rows off the board pass
  // too. Row -1 counts as odd: column 2 fits its 5 cells, column 5 does not.
  for (const Cell& c : {Cell{0, 5, true}, Cell{1, 4, true}, Cell{1, 5, false}, Cell{-1, 2, true}, Cell{-1, 5, false},
                        Cell{2, -1, false}, Cell{7, 5, false}, Cell{8, 5, true}})
    EXPECT_EQ(level.IsValidTile(c.row, c.column), c.valid) << c.row << "," << c.column;

  // The spare row holds a bubble but is not in play until a row is added below it.
  Bubble* spare = NewBubble();
  ASSERT_TRUE(level.SetTile(3, 0, spare));
  EXPECT_EQ(level.GetTile(3, 0), nullptr);
  EXPECT_FALSE(level.SetTile(1, 5, spare));  // not a cell
  level.AddBottomRow();
  // The first call brings the spare row into play along with the new one, so Rows goes from 3 to
  // 5; the next call adds just one.
  EXPECT_EQ(level.Rows, 5);
  EXPECT_EQ(level.GetTile(3, 0), spare);
  EXPECT_EQ(level.Tiles[4].size(), 6u);
  EXPECT_EQ(level.GetTile(4, 5), nullptr);  // last slot of an odd row is no cell
  level.AddBottomRow();
  EXPECT_EQ(level.Rows, 6);
  EXPECT_EQ(level.GetTile(-1, 0), nullptr);
  EXPECT_EQ(level.GetTile(0, 6), nullptr);
}

TEST_F(LevelTest, GroundAndDestroyedBubblesReadAsEmpty) {
  Level level(3, 6);
  EXPECT_EQ(level.GetGround(), -1);
  Bubble* top = NewBubble();
  level.SetTile(0, 2, top);
  EXPECT_EQ(level.GetGround(), 0);
  Bubble* low = NewBubble();
  level.SetTile(2, 5, low);
  EXPECT_EQ(level.GetGround(), 2);
  EXPECT_EQ(level.ToString(), "OOXOOO\nOOOOO\nOOOOOX\nOOOOOO\n");

  // Nothing clears the cell with SetTile; the level itself must read a destroyed bubble as empty,
  // and the ground rises from row 2 to row 0.
  pf::Destroy(low->gameObject());
  runner.Step();
  EXPECT_EQ(level.GetTile(2, 5), nullptr);
  EXPECT_EQ(level.GetGround(), 0);
  EXPECT_EQ(level.ToString(), "OOXOOO\nOOOOO\nOOOOOO\nOOOOOO\n");
}

TEST_F(LevelTest, NeighboursFollowTheRowParity) {
  auto info = LevelInfoFromText(R"(
    Red    Blue   Green  Pink
       Black  White  Brown
    Orange Purple Yellow Red
  )");
  ASSERT_TRUE(info);
  Level level = BuildLevel(*info, [&](const TileInfo& tile, int, int) { return NewBubble(tile.GetTileName()); });
  auto names = [](const std::vector<Bubble*>& bubbles) {
    std::string out;
    for (auto* b : bubbles) out += b->GetBubbleName() + " ";
    return out;
  };
  // Odd row: (r-1, c+1), (r-1, c), left, right, (r+1, c+1), (r+1, c).
  EXPECT_EQ(names(level.GetNeighbors(1, 1)), "Green Blue Black Brown Yellow Purple ");
  // Even row: (r-1, c-1), (r-1, c), left, right, (r+1, c-1), (r+1, c); outside cells are skipped.
  EXPECT_EQ(names(level.GetNeighbors(2, 1)), "Black White Orange Yellow ");
  EXPECT_EQ(names(level.GetNeighbors(0, 0)), "Blue Black ");
  EXPECT_EQ(LevelToText(level), "Red Blue Green Pink\nBlack White Brown\nOrange Purple Yellow Red");
  // NewBubble sets no position, so Row and Column come from placing the bubble on the board.
  EXPECT_EQ(level.GetTile(2, 3)->Row, 2);
  EXPECT_EQ(level.GetTile(2, 3)->Column, 3);
}

TEST_F(LevelTest, BoardTextBuildsBoardsAndRefusesBrokenOnes) {
  auto info = LevelInfoFromText("Red+Ice . Sticky\n  Random2 Fish");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->Rows, 2);
  EXPECT_EQ(info->Columns, 3);
  EXPECT_EQ(info->AvailableColors, std::vector<ColorBubbleType>{ColorBubbleType::Red});
  EXPECT_EQ(LevelInfoToText(*info), "Red+Ice . Sticky\nRandom2 Fish");
  // Returning null leaves the cell empty, which is why Fish survives in the LevelInfo text but
  // reads as a dot on the live board.
  Level level = BuildLevel(*info, [&](const TileInfo& tile, int, int) {
    return dynamic_cast<const CollectableTileInfo*>(&tile) ? nullptr : NewBubble(TileToken(&tile));
  });
  EXPECT_EQ(LevelToText(level), "Red+Ice . Sticky\nRandom2 .");

  std::string error;
  EXPECT_FALSE(LevelInfoFromText("Red Red\nRed Red", &error));
  EXPECT_NE(error.find("Tiles[1]: 2 cells, an odd row needs 1"), std::string::npos) << error;
  // The line is counted from 1 but the cell from 0: Blu is the second cell of the first line.
  EXPECT_FALSE(LevelInfoFromText("Red Blu", &error));
  EXPECT_NE(error.find("line 1: column 1: unknown tile \"Blu\""), std::string::npos) << error;
}

TEST_F(LevelTest, CellCentresStepByTheBubbleSize) {
  const float w = 1.2f, h = 1.1f;
  auto layout = ScreenLayoutInfo::ForBoard(w, h, 4, 10);
  EXPECT_FLOAT_EQ(layout.TotalWidth, w * 10 * 0.91f);
  EXPECT_FLOAT_EQ(layout.TotalHeight, h * 4 * 0.85f);
  pf::Vec2 origin = layout.CellPosition(0, 0);
  pf::Vec2 right = layout.CellPosition(0, 1);
  pf::Vec2 below = layout.CellPosition(1, 0);
  EXPECT_FLOAT_EQ(right.x - origin.x, 0.91f * w);
  EXPECT_FLOAT_EQ(right.y, origin.y);
  // Half a bubble width is 0.6 here, slightly more than half of the 1.092 column step, so odd rows
  // do not sit exactly midway between even cells.
  EXPECT_FLOAT_EQ(below.x - origin.x, 0.5f * w);
  EXPECT_FLOAT_EQ(origin.y - below.y, 0.85f * h);
  // The even rows are centred on x = 0 and the top row sits TotalHeight above the reference line.
  EXPECT_NEAR(origin.x, -layout.CellPosition(0, 9).x, 1e-5f);
  EXPECT_FLOAT_EQ(origin.y, layout.TotalHeight);
  // The two extra arguments are both added to y: -4.0 + 0.5 lowers the cell by 3.5.
  pf::Vec2 moved = layout.CellPosition(2, 3, -4.0f, 0.5f);
  EXPECT_FLOAT_EQ(moved.y, layout.CellPosition(2, 3).y - 3.5f);
}
