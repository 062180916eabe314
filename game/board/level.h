#pragma once
// The live board: offset hexagonal rows of bubble references hanging from the ceiling. Row 0 is
// the top row; even rows hold Columns cells, odd rows Columns - 1, shifted right by half a cell.
// A cell is empty when its reference is empty or its bubble has been destroyed.
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

class Bubble;

class Level {
 public:
  Level(int rows, int columns);

  // The live bubble in a cell of the rows in play; null for an empty cell or one outside them.
  Bubble* GetTile(int row, int column) const;
  // Whether the column lies within the row's width. The row itself is not tested: row -1
  // counts as odd.
  bool IsValidTile(int row, int column) const;
  // The live bubbles of the six neighbour cells: up (c+d), up, left, right, down (c+d), down,
  // with d = -1 on even rows and +1 on odd rows.
  std::vector<Bubble*> GetNeighbors(int row, int column) const;
  // Appends a row of Columns empty slots; Rows becomes the number of rows held.
  void AddBottomRow();
  // The lowest row holding a live bubble; -1 when none does.
  int GetGround() const;
  // One line per row held: "X" for a live bubble, "O" for an empty slot.
  std::string ToString() const;

  // Puts a bubble in a cell of the rows held (or empties it with null); false for a slot that
  // is not a cell.
  bool SetTile(int row, int column, Bubble* bubble);
  // Cells of row r by its parity.
  int Width(int row) const { return row % 2 == 0 ? evenWidth : oddWidth; }

  // Rows held, the spare row below the rows in play included. Every row has Columns slots
  // except the odd rows made at construction; the last slot of an odd row is never a cell.
  std::vector<std::vector<pf::Ref<Bubble>>> Tiles;
  int Rows = 0;
  int Columns = 0;
  int evenWidth = 0;
  int oddWidth = 0;
};

// The board's geometry in world units, fixed by the game screen for a level.
struct ScreenLayoutInfo {
  float TileWidth = 0;
  float TileHeight = 0;
  float TotalWidth = 0;
  float TotalHeight = 0;

  // Steps between cell centres, in bubble widths and heights.
  static constexpr float kColumnStep = 0.91f;
  static constexpr float kOddRowShift = 0.5f;
  static constexpr float kRowStep = 0.85f;

  // The layout of a board of rows x columns bubbles of this size.
  static ScreenLayoutInfo ForBoard(float tileWidth, float tileHeight, int rows, int columns);
  // Centre of cell (row, column). topY is the world y of the screen point at 60 % of the
  // camera's pixel height and scrolledHeight the board's scroll offset; the board is centred
  // on x = 0.
  pf::Vec2 CellPosition(int row, int column, float topY = 0, float scrolledHeight = 0) const;
};
