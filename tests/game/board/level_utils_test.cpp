// Grid searches on small boards: their results and, as callers rely on it, their order.
#include "game/board/level_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/board/blocker_bubble.h"
#include "game/board/board_text.h"
#include "game/board/color_bubble.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"

namespace {

using PellmoraKit::BlockerBubbleType;
using PellmoraKit::ColorBubbleType;

// A live board from a board text, with bubbles of the kinds the searches tell apart.
class Board {
 public:
  // Installs a new preference store for each board, so a scroll height saved by one test does not
  // reach the next board through the store.
  explicit Board(std::string_view text) {
    pf::Log::SetQuiet(true);
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    std::string error;
    auto info = PellmoraKit::LevelInfoFromText(text, &error);
    EXPECT_TRUE(info) << error;
    // Colour tiles become ColorBubbles, which is what lets tests downcast cells they know hold a
    // colour. Every other tile handed to the callback becomes a BlockerBubble, and its type is set
    // only when the tile carries one.
    level = std::make_unique<Level>(BuildLevel(*info, [](const PellmoraKit::TileInfo& tile, int, int) -> Bubble* {
      if (auto* cell = dynamic_cast<const PellmoraKit::BubbleTileInfo*>(&tile)) {
        auto* b = CreateBubble<ColorBubble>("c", 1, 0.45f);
        b->Type = cell->Type;
        return b;
      }
      auto* b = CreateBubble<BlockerBubble>("b", 1, 0.45f);
      if (auto* cell = dynamic_cast<const PellmoraKit::BlockerTileInfo*>(&tile)) b->Type = cell->BubbleType;
      return b;
    }));
  }
  // Gives null for an empty cell, so tests pass on only cells that their board text fills.
  Bubble* At(int r, int c) const { return level->GetTile(r, c); }
  // Keeps the order of the input, so comparing the string checks the order of a search as well as
  // its members.
  static std::string Cells(const std::vector<Bubble*>& bubbles) {
    std::string out;
    for (Bubble* b : bubbles)
      out += (out.empty() ? "" : " ") + std::to_string(b->Row) + "," + std::to_string(b->Column);
    return out;
  }
  // A vector of derived pointers does not convert to a vector of base pointers, so the elements
  // are copied one by one into a new one.
  template <class T>
  static std::string CellsOf(const std::vector<T*>& bubbles) {
    return Cells(std::vector<Bubble*>(bubbles.begin(), bubbles.end()));
  }

  // Declared before the level, so it is constructed before the constructor body creates any bubble
  // and destroyed after the level.
  pf::HeadlessRunner runner;
  std::unique_ptr<Level> level;
};

// Hex distance between two cells of rows whose odd members are shifted right.
int HexDistance(int r1, int c1, int r2, int c2) {
  auto cube = [](int r, int c) {
    // Taking off the odd bit first makes the division exact, so rows 2 and 3 both shift the column
    // by 1.
    int x = c - (r - (r & 1)) / 2;
    return std::array<int, 3>{x, r, -x - r};
  };
  auto a = cube(r1, c1), b = cube(r2, c2);
  return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

// Eight full rows of 9 and 8 cells in turn, so a cell absent from a ring can only be one outside
// the board.
constexpr const char* kFull = R"(Red Red Red Red Red Red Red Red Red
                                   Red Red Red Red Red Red Red Red
                                 Red Red Red Red Red Red Red Red Red
                                   Red Red Red Red Red Red Red Red
                                 Red Red Red Red Red Red Red Red Red
                                   Red Red Red Red Red Red Red Red
                                 Red Red Red Red Red Red Red Red Red
                                   Red Red Red Red Red Red Red Red)";

TEST(LevelUtilsTest, RingsHoldExactlyTheCellsAtThatDistanceInTheirOwnOrder) {
  Board board(kFull);
  // Every centre of both parities, rings 0 to 3, against the distance on the grid.
  for (auto [r, c] : std::vector<std::pair<int, int>>{{3, 4}, {4, 4}, {2, 3}, {0, 0}, {7, 7}}) {
    for (int k = 0; k <= 3; ++k) {
      auto ring = LevelUtils::GetRing(*board.level, board.At(r, c), k);
      // The expected set comes from a scan of the whole board by distance, independent of how
      // GetRing walks. Sets hide order and repeats, hence the size check here and the exact
      // strings further down.
      std::set<std::pair<int, int>> got, want;
      for (Bubble* b : ring) got.insert({b->Row, b->Column});
      for (int rr = 0; rr < board.level->Rows; ++rr)
        for (int cc = 0; cc < board.level->Width(rr); ++cc)
          if (HexDistance(r, c, rr, cc) == k) want.insert({rr, cc});
      EXPECT_EQ(got, want) << "ring " << k << " around " << r << "," << c;
      EXPECT_EQ(got.size(), ring.size()) << "a cell listed twice";
    }
  }
  EXPECT_EQ(Board::Cells(LevelUtils::GetRing(*board.level, board.At(2, 3), 2)),
            "1,1 1,4 3,1 3,4 0,2 0,4 4,2 4,4 4,3 0,3 2,1 2,5");
  // Ring 1 lists the row above, the row below, then the bubble's own row, each from left to right.
  // The pattern is the same for an even and an odd centre.
  EXPECT_EQ(Board::Cells(LevelUtils::GetRing(*board.level, board.At(2, 3), 1)), "1,2 1,3 3,2 3,3 2,2 2,4");
  EXPECT_EQ(Board::Cells(LevelUtils::GetRing(*board.level, board.At(3, 3), 1)), "2,3 2,4 4,3 4,4 3,2 3,4");
}

TEST(LevelUtilsTest, NeighbourOrderOfOddRowsDiffersFromTheGrids) {
  Board board(kFull);
  // Both calls find the same six cells, but this one goes left to right in each row, while the
  // grid's own method puts the right cell first in the rows above and below an odd row.
  EXPECT_EQ(Board::Cells(LevelUtils::GetNeighbours(*board.level, board.At(3, 3))), "2,3 2,4 3,2 3,4 4,3 4,4");
  EXPECT_EQ(Board::Cells(board.level->GetNeighbors(3, 3)), "2,4 2,3 3,2 3,4 4,4 4,3");
  // With no radius given, the result is the bubble itself followed by its direct neighbours.
  EXPECT_EQ(Board::Cells(LevelUtils::GetNeighboursInRadius(*board.level, board.At(2, 3))),
            "2,3 1,2 1,3 2,2 2,4 3,2 3,3");
  // Ring 0 is the bubble itself, whether or not it sits on the board.
  auto* loose = CreateBubble<ColorBubble>("loose", 1, 0.45f);
  EXPECT_EQ(LevelUtils::GetRing(*board.level, loose, 0), std::vector<Bubble*>{loose});
}

TEST(LevelUtilsTest, MatchesAreTheConnectedGroupOfOneColourStartBubbleFirst) {
  Board board(R"(Red Red Blue Red
                   Blue Red Red
                 Red Blue Blue Red)");
  auto* start = static_cast<ColorBubble*>(board.At(0, 0));
  // The group reaches (0, 3) only by way of row 1, since the blue bubble at (0, 2) blocks the top
  // row.
  EXPECT_EQ(Board::CellsOf(LevelUtils::GetMatches(*board.level, start)), "0,0 0,1 1,1 1,2 0,3 2,3");
  // Not through another colour: (2, 0) is alone.
  EXPECT_EQ(Board::CellsOf(LevelUtils::GetMatches(*board.level, static_cast<ColorBubble*>(board.At(2, 0)))), "2,0");
  // The blue bubble at (0, 2) stays out: its lower neighbours (1, 1) and (1, 2) are both red, so
  // no blue path leads to it.
  EXPECT_EQ(Board::CellsOf(LevelUtils::GetMatches(*board.level, static_cast<ColorBubble*>(board.At(2, 2)))),
            "2,2 2,1 1,0");
}

TEST(LevelUtilsTest, NeighbourhoodInARadiusGrowsOnlyThroughOccupiedCells) {
  Board board(R"(Red . Blue Green
                   . . .
                 Red Red . Yellow)");
  // (0, 2) and (2, 0) are two steps from (0, 0), but the cells between are empty.
  EXPECT_EQ(Board::Cells(LevelUtils::GetNeighboursInRadius(*board.level, board.At(0, 0), 2)), "0,0");
  // Colour plays no part in this search: the blue start takes in the green bubble beside it. A
  // radius of 3 adds nothing more, because the row below is empty.
  EXPECT_EQ(Board::Cells(LevelUtils::GetNeighboursInRadius(*board.level, board.At(0, 2), 3)), "0,2 0,3");
  EXPECT_EQ(Board::Cells(LevelUtils::GetNeighboursInRadius(*board.level, board.At(2, 0), 2)), "2,0 2,1");
}

TEST(LevelUtilsTest, FloatingIslandsAreTheGroupsWithNoMemberInTheTopRow) {
  // Every bubble here hangs from the top row through neighbours of mixed colours; (2, 2), for
  // example, holds on through (1, 1).
  Board hanging(R"(Red Red Blue
                     Blue Red
                   Red . Blue)");
  EXPECT_TRUE(LevelUtils::FindFloatingIslands(*hanging.level).empty());
  EXPECT_FALSE(LevelUtils::HasRemovableBubbles(*hanging.level));

  Board board(R"(Red . . . Blue
                   . . . .
                 Green Green . Sticky Red
                   Green . . Red)");
  // The empty row 1 cuts both lower groups off. Depth-first order shows in the results: from (2,
  // 0) the bubble below, (3, 0), is listed ahead of the one to the right, (2, 1), because the last
  // one pushed comes off first.
  auto islands = LevelUtils::FindFloatingIslands(*board.level);
  ASSERT_EQ(islands.size(), 2u);
  // Each island in the order its stack gave the bubbles up.
  EXPECT_EQ(Board::Cells(islands[0]), "2,0 3,0 2,1");
  EXPECT_EQ(Board::Cells(islands[1]), "2,3 3,3 2,4");
  // The second island holds a sticky bubble, the first does not.
  EXPECT_TRUE(LevelUtils::HasRemovableBubbles(*board.level));
}

TEST(LevelUtilsTest, FreeCellsAroundAContactIncludeRowsOutsideTheBoard) {
  Board board(R"(Red . Blue
                   Red Red)");
  const ScreenLayoutInfo layout = ScreenLayoutInfo::ForBoard(1, 1, 2, 3);
  auto cells = [&](int r, int c) {
    std::string out;
    for (auto& e : LevelUtils::GetEmptyNeighbours(*board.level, r, c, layout))
      out += (out.empty() ? "" : " ") + std::to_string(e.Row) + "," + std::to_string(e.Column);
    return out;
  };
  // From the top row a cell of row -1 (an odd row) is a candidate; the caller drops it.
  EXPECT_EQ(cells(0, 0), "-1,0 0,1");
  // From the last row, cells of the row below the board.
  EXPECT_EQ(cells(1, 1), "0,1 2,1 2,2");
}

TEST(LevelUtilsTest, CellPositionsStepAcrossAndDownAndScrollWithTheBoard) {
  // The cells of this board are not read; it is built for the preference store that
  // SetScrolledHeight writes to.
  Board board("Red Red");
  const ScreenLayoutInfo layout{2.0f, 3.0f, 10.0f, 20.0f};
  const pf::Vec2 origin = LevelUtils::CalculatePosition(layout, 0, 0);
  const pf::Vec2 below = LevelUtils::CalculatePosition(layout, 1, 0) - origin;
  const pf::Vec2 across = LevelUtils::CalculatePosition(layout, 0, 1) - origin;
  EXPECT_FLOAT_EQ(below.x, 0.5f * 2.0f);
  EXPECT_FLOAT_EQ(below.y, -0.85f * 3.0f);
  EXPECT_FLOAT_EQ(across.x, 0.91f * 2.0f);
  EXPECT_FLOAT_EQ(across.y, 0.0f);
  // The first cell's centre lies half a column step inside the left edge of the total width: -5 +
  // 0.91 = -4.09.
  EXPECT_FLOAT_EQ(origin.x, -10.0f / 2 + 0.91f * 2.0f / 2);
  LevelUtils::SetScrolledHeight(1.5f);
  EXPECT_FLOAT_EQ(LevelUtils::CalculatePosition(layout, 0, 0).y, origin.y + 1.5f);
  EXPECT_FLOAT_EQ(pf::PlayerPrefs::GetFloat("scrolled_height"), 1.5f);
  // The height is set by a static call and does not belong to the board, so it is put back to zero
  // for the tests that follow.
  LevelUtils::SetScrolledHeight(0);
}

}  // namespace
