/*
 * Stores the board as rows of bubble references and works out which cells exist, which are
 * occupied, which touch and where they lie on screen. Construction makes one spare row below the
 * rows in play. GetTile, and GetNeighbors through it, stop at Rows, while SetTile also reaches the
 * spare row, so a bubble put there is not found until AddBottomRow raises Rows.
 */
#include "game/board/level.h"

#include "game/board/bubble.h"

Level::Level(int rows, int columns) : Rows(rows), Columns(columns), evenWidth(columns), oddWidth(columns - 1) {
  Tiles.reserve(static_cast<size_t>(rows > 0 ? rows + 1 : 1));
  for (int r = 0; r < rows; ++r) Tiles.emplace_back(static_cast<size_t>(std::max(Width(r), 0)));
  // The spare row gets Columns slots whatever its parity; at an odd index the last slot is not a
  // cell, and the width tests keep it out of use.
  Tiles.emplace_back(static_cast<size_t>(std::max(columns, 0)));
}

Bubble* Level::GetTile(int row, int column) const {
  if (row < 0 || column < 0 || row >= Rows || column >= Width(row)) return nullptr;
  const auto& slots = Tiles[static_cast<size_t>(row)];
  if (column >= static_cast<int>(slots.size())) return nullptr;
  return slots[static_cast<size_t>(column)].Get();
}

bool Level::IsValidTile(int row, int column) const { return column >= 0 && column < Width(row); }

std::vector<Bubble*> Level::GetNeighbors(int row, int column) const {
  // Odd rows sit half a cell to the right, so the second neighbour above and below is one column
  // left on even rows and one right on odd rows. Cell (2,3) touches (1,2) and (1,3); cell (3,3)
  // touches (2,4) and (2,3).
  const int d = row % 2 == 0 ? -1 : 1;
  const int cells[6][2] = {{row - 1, column + d}, {row - 1, column}, {row, column - 1},
                           {row, column + 1},     {row + 1, column + d}, {row + 1, column}};
  std::vector<Bubble*> out;
  for (const auto& cell : cells)
    if (Bubble* b = GetTile(cell[0], cell[1])) out.push_back(b);
  return out;
}

void Level::AddBottomRow() {
  Tiles.emplace_back(static_cast<size_t>(std::max(Columns, 0)));
  // Counts the spare row as well: a board built with 3 rows holds 4, so the first call takes Rows
  // from 3 to 5, and later calls add one each.
  Rows = static_cast<int>(Tiles.size());
}

int Level::GetGround() const {
  for (int r = Rows - 1; r >= 0; --r) {
    if (r >= static_cast<int>(Tiles.size())) continue;
    for (const auto& slot : Tiles[static_cast<size_t>(r)])
      if (slot) return r;
  }
  return -1;
}

std::string Level::ToString() const {
  std::string out;
  for (const auto& row : Tiles) {
    for (const auto& slot : row) out += slot ? 'X' : 'O';
    out += '\n';
  }
  return out;
}

bool Level::SetTile(int row, int column, Bubble* bubble) {
  if (row < 0 || row >= static_cast<int>(Tiles.size())) return false;
  auto& slots = Tiles[static_cast<size_t>(row)];
  if (!IsValidTile(row, column) || column >= static_cast<int>(slots.size())) return false;
  slots[static_cast<size_t>(column)] = pf::Ref<Bubble>(bubble);
  return true;
}

ScreenLayoutInfo ScreenLayoutInfo::ForBoard(float tileWidth, float tileHeight, int rows, int columns) {
  return {tileWidth, tileHeight, tileWidth * static_cast<float>(columns) * kColumnStep,
          tileHeight * static_cast<float>(rows) * kRowStep};
}

pf::Vec2 ScreenLayoutInfo::CellPosition(int row, int column, float topY, float scrolledHeight) const {
  // Half the total width is taken off and half a column step added to centre even rows on x = 0.
  // With width 1 and 10 columns the total is 9.1, so column 0 lies at -4.095 and column 9 at
  // 4.095.
  float x = (row % 2 != 0 ? kOddRowShift * TileWidth : 0.f) + static_cast<float>(column) * kColumnStep * TileWidth -
            TotalWidth / 2 + kColumnStep * TileWidth / 2;
  // Row 0 is TotalHeight above topY and each row is 0.85 of a bubble height lower, so the row just
  // below the board's last one would lie at topY itself, before scrolling.
  float y = topY + TotalHeight - static_cast<float>(row) * kRowStep * TileHeight + scrolledHeight;
  return {x, y};
}
