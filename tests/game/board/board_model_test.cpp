// The board model's searches after many changes: the island search that looks only at what
// changed since the last one, the piece counts and the ground row must agree with the same board
// searched from nothing.
#include <gtest/gtest.h>

#include <random>

#include "game/board/board_model.h"

namespace {

using namespace PellmoraKit;

// The same pieces on a board that has never been searched.
BoardModel Rebuilt(const BoardModel& board) {
  BoardModel fresh(board.Rows, board.Columns);
  while (static_cast<int>(fresh.Tiles.size()) < static_cast<int>(board.Tiles.size())) fresh.AddBottomRow();
  fresh.Rows = board.Rows;
  for (const auto& row : board.Tiles)
    for (const Piece& p : row)
      if (p.id) fresh.Put(p.row, p.column, p);
  return fresh;
}

int Counted(const BoardModel& board) {
  int n = 0;
  for (const auto& row : board.Tiles)
    for (const Piece& p : row) n += p.id ? 1 : 0;
  return n;
}

int Ground(const BoardModel& board) {
  for (int r = board.Rows - 1; r >= 0; --r)
    for (int c = 0; c < board.Width(r); ++c)
      if (board.At(r, c)) return r;
  return -1;
}

// Random pops, puts (the spare row too) and dropped islands, several changes between searches;
// sparse boards float often, dense ones rarely.
TEST(BoardModelTest, SearchesAfterChangesAgreeWithTheBoardSearchedAfresh) {
  struct Case {
    int rows, columns;
    double fill;
    unsigned seed;
  };
  for (const Case& k : {Case{8, 8, 0.9, 1}, Case{10, 7, 0.6, 2}, Case{12, 10, 0.75, 3}, Case{6, 5, 0.45, 4}}) {
    SCOPED_TRACE(k.seed);
    std::mt19937 random(k.seed);
    std::uniform_real_distribution<double> unit(0, 1);
    BoardModel board(k.rows, k.columns);
    for (int r = 0; r < k.rows; ++r)
      for (int c = 0; c < board.Width(r); ++c)
        if (unit(random) < k.fill) board.Put(r, c, Piece::Color(ColorBubbleType::Red));
    int dropped = 0;
    for (int round = 0; round < 300; ++round) {
      const int changes = 1 + static_cast<int>(random() % 4);
      for (int i = 0; i < changes; ++i) {
        const int r = static_cast<int>(random() % static_cast<unsigned>(board.Tiles.size()));
        const int c = static_cast<int>(random() % static_cast<unsigned>(std::max(board.Width(r), 1)));
        if (unit(random) < 0.55)
          board.Clear(r, c);
        else
          board.Put(r, c, Piece::Color(ColorBubbleType::Blue));
      }
      if (round % 50 == 49) board.AddBottomRow();
      const auto expected = Rebuilt(board).FloatingIslands();
      ASSERT_EQ(board.FloatingIslands(), expected) << "round " << round;
      ASSERT_EQ(board.Count(), Counted(board));
      ASSERT_EQ(board.Empty(), Counted(board) == 0);
      ASSERT_EQ(board.GetGround(), Ground(board));
      // The islands fall, as in play.
      for (const auto& island : expected)
        for (PieceId id : island)
          if (const Piece* p = board.Find(id)) {
            board.Clear(p->row, p->column);
            ++dropped;
          }
    }
    EXPECT_GT(dropped, 0);  // the case did make islands
  }
}

}  // namespace
