#pragma once
// Searches over the live board. None of them changes the grid; each returns a new list whose
// order is part of its meaning, because callers pop, count or pick by it.
//
// Neighbour order, used by every search here, for a bubble at (r, c):
//   r even: (r-1, c-1), (r-1, c), (r, c-1), (r, c+1), (r+1, c-1), (r+1, c)
//   r odd:  (r-1, c),   (r-1, c+1), (r, c-1), (r, c+1), (r+1, c), (r+1, c+1)
// (Level::GetNeighbors lists the up and down pairs of odd rows the other way round.)
#include <vector>

#include "game/board/level.h"
#include "platform/core/math.h"

class Bubble;
class ColorBubble;

class LevelUtils {
 public:
  struct EmptyTileInfo {
    int Row = 0;
    int Column = 0;
    pf::Vec2 Position;
  };

  // The six neighbour cells of (row, column), in neighbour order.
  static std::array<std::pair<int, int>, 6> NeighbourCells(int row, int column);
  // Calls visit(row, column) for the cells exactly k steps from (row, column), in ring order
  // (see GetRing); k is at least 1.
  template <class Visit>
  static void ForEachRingCell(int row, int column, int k, Visit&& visit);

  // The live bubbles of the six neighbour cells of the bubble's cell.
  static std::vector<Bubble*> GetNeighbours(const Level& level, const Bubble* bubble);
  // The live bubble of the bubble's own cell, then those of its neighbour cells, each once.
  static std::vector<Bubble*> GetNeighboursInRadius(const Level& level, const Bubble* bubble);
  // The neighbourhood grown radius - 1 more times through occupied cells only: a bubble two
  // steps away is reached only across a live bubble.
  static std::vector<Bubble*> GetNeighboursInRadius(const Level& level, const Bubble* bubble, int radius);
  // The live bubbles exactly radius steps from the bubble's cell; radius 0 is the bubble itself,
  // live or not. Ring 1 is up-left, up-right, down-left, down-right, left, right.
  static std::vector<Bubble*> GetRing(const Level& level, Bubble* bubble, int radius);
  // The connected group of colour bubbles of the bubble's colour, found depth first in
  // neighbour order; the start bubble first when it has a same-coloured neighbour.
  static std::vector<ColorBubble*> GetMatches(const Level& level, ColorBubble* colorBubble);
  // The groups of connected live bubbles none of whose members sits in row 0, scanning every
  // row held (the spare one too); each island in the order its search popped it.
  static std::vector<std::vector<Bubble*>> FindFloatingIslands(const Level& level);
  // Whether some floating island is a single bubble or holds no sticky bubble.
  static bool HasRemovableBubbles(const Level& level);
  // The free cells among (row, column) and its neighbours, in that order. A cell counts when it
  // lies within its row's width; the row itself is not tested, so row -1 and rows at or below
  // Rows appear.
  static std::vector<EmptyTileInfo> GetEmptyNeighbours(const Level& level, int row, int column,
                                                       ScreenLayoutInfo layoutInfo);
  static EmptyTileInfo GenerateEmptyTileInfo(ScreenLayoutInfo layoutInfo, int row, int column);
  // The world centre of a cell, scrolled with the board.
  static pf::Vec2 CalculatePosition(ScreenLayoutInfo layoutInfo, int row, int column);

  // World y of the screen point at 60 % of the main camera's pixel height: the top of the
  // board's frame (0 without a camera).
  static float TopOfBoardFrame();
  // The board's scroll offset (BoardSaves::ScrolledHeight). Kept in the game's context as well:
  // it is read for every cell position.
  static float ScrolledHeight();
  static void SetScrolledHeight(float height);
};

template <class Visit>
void LevelUtils::ForEachRingCell(int r, int c, int k, Visit&& visit) {
  const bool even = r % 2 == 0;
  for (int i = 1; i <= k; ++i) {
    const int up = r - i, down = r + i;
    const int h = even ? i / 2 : (i + 1) / 2;
    const int left = c - k + h, right = c + k - i + h;
    visit(up, left);
    visit(up, right);
    visit(down, left);
    visit(down, right);
    if (i == k)
      for (int col = left + 1; col <= right - 1; ++col) {
        visit(down, col);
        visit(up, col);
      }
  }
  visit(r, c - k);
  visit(r, c + k);
}
