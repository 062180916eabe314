/*
 * Searches the live board for neighbours, colour groups and floating islands, and turns cells into
 * world positions. The searches step through NeighbourCells, and its order shapes the order of
 * their results. HasRemovableBubbles judges the islands that FindFloatingIslands returns.
 * Positions run from GetEmptyNeighbours through GenerateEmptyTileInfo to CalculatePosition, which
 * adds the frame top and the scroll offset. That offset is cached in the game context, so changes
 * have to go through SetScrolledHeight to keep the cache and the saved value in step.
 */
#include "game/board/level_utils.h"

#include <algorithm>
#include <unordered_set>

#include "foundation/game_context.h"
#include "game/board/blocker_bubble.h"
#include "game/board/board_model.h"
#include "game/board/board_saves.h"
#include "game/board/bubble.h"
#include "game/board/color_bubble.h"
#include "platform/render/camera.h"
#include "platform/storage/prefs.h"

namespace {

// Level::GetTile, inlined for the searches that call it for every cell they visit.
inline Bubble* Tile(const Level& level, int row, int column) {
  // The row is tested before Width(row) and the row's slots are used. Rows from level.Rows on give
  // null even when level.Tiles holds bubbles there.
  if (row < 0 || column < 0 || row >= level.Rows || column >= level.Width(row)) return nullptr;
  const auto& slots = level.Tiles[static_cast<size_t>(row)];
  return static_cast<size_t>(column) < slots.size() ? slots[static_cast<size_t>(column)].Get() : nullptr;
}

template <class T>
bool Holds(const std::vector<T*>& list, const T* item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Appends the live bubble of a cell unless the list already holds it.
void AddNeighbour(const Level& level, std::vector<Bubble*>& neighbours, int row, int column) {
  if (Bubble* b = Tile(level, row, column); b && !Holds(neighbours, b)) neighbours.push_back(b);
}

// `seen` holds the members of `matched`, for a constant-time test.
void GetMatchesRecursive(const Level& level, ColorBubble* bubble, std::vector<ColorBubble*>& matched,
                         std::unordered_set<const ColorBubble*>& seen) {
  // Six slots are enough because NeighbourCells returns exactly six cells.
  ColorBubble* nb[6];
  int count = 0;
  bool sameColour = false;
  for (auto [r, c] : LevelUtils::NeighbourCells(bubble->Row, bubble->Column)) {
    if (auto* color = As<ColorBubble>(Tile(level, r, c))) {
      nb[count++] = color;
      sameColour = sameColour || color->Type == bubble->Type;
    }
  }
  // Only the start bubble of a search can leave here, since a recursive call is made only for a
  // bubble with a same-coloured neighbour. GetMatches adds that lone start itself.
  if (!sameColour) return;
  if (seen.insert(bubble).second) matched.push_back(bubble);
  // seen is asked again right before each call, because the search through an earlier neighbour
  // may already have taken this one.
  for (int i = 0; i < count; ++i)
    if (nb[i]->Type == bubble->Type && !seen.contains(nb[i])) GetMatchesRecursive(level, nb[i], matched, seen);
}

// Marks per cell for the island search; a bubble is known by the cell it was found in.
class CellMarks {
 public:
  explicit CellMarks(const Level& level)
      : width_(std::max(level.Columns, 1)),
        marks_(static_cast<size_t>(width_) * std::max<size_t>(level.Tiles.size(), 1), 0) {}
  // Sets the mark; false when it was already set.
  bool Mark(int row, int column) {
    // A column past the width would land on a cell of the next row: with width 11, (0, 11) and (1,
    // 0) both give index 11. Cells outside the grid return false, just like marked ones.
    if (row < 0 || column < 0 || column >= width_) return false;
    size_t i = static_cast<size_t>(row) * static_cast<size_t>(width_) + static_cast<size_t>(column);
    if (i >= marks_.size() || marks_[i]) return false;
    marks_[i] = 1;
    return true;
  }

 private:
  int width_;
  std::vector<unsigned char> marks_;
};

// The caller must have marked the start cell, or a neighbour would push it a second time. Cells
// are marked when pushed, not when popped, so each enters the stack once.
std::vector<Bubble*> FindIsland(const Level& level, Bubble* start, CellMarks& processed) {
  std::vector<Bubble*> island;
  std::vector<Bubble*> stack{start};
  while (!stack.empty()) {
    Bubble* b = stack.back();
    stack.pop_back();
    if (!b) continue;
    island.push_back(b);
    for (auto [r, c] : LevelUtils::NeighbourCells(b->Row, b->Column)) {
      Bubble* n = Tile(level, r, c);
      if (n && processed.Mark(r, c)) stack.push_back(n);
    }
  }
  return island;
}

// The saved offset of the preference store it was read from.
struct ScrollCache {
  // Null until the first read, so that read always goes to the preferences.
  const pf::PrefStore* store = nullptr;
  float value = 0;
};
ScrollCache& Scroll() { return GameContext::Current().Own<ScrollCache>(); }

}  // namespace

std::array<std::pair<int, int>, 6> LevelUtils::NeighbourCells(int r, int c) {
  // Shares the board model's neighbour order, so searches on the live board and on the model step
  // alike.
  return PellmoraKit::BoardModel::NeighbourCells(r, c);
}

std::vector<Bubble*> LevelUtils::GetNeighbours(const Level& level, const Bubble* bubble) {
  std::vector<Bubble*> out;
  if (!bubble) return out;
  out.reserve(6);
  for (auto [r, c] : NeighbourCells(bubble->Row, bubble->Column))
    if (Bubble* b = Tile(level, r, c)) out.push_back(b);
  return out;
}

std::vector<Bubble*> LevelUtils::GetNeighboursInRadius(const Level& level, const Bubble* bubble) {
  std::vector<Bubble*> out;
  if (!bubble) return out;
  out.reserve(7);
  // Looks up the cell instead of adding the given bubble: if that bubble has left the board, its
  // cell may be empty or hold another one.
  AddNeighbour(level, out, bubble->Row, bubble->Column);
  for (auto [r, c] : NeighbourCells(bubble->Row, bubble->Column)) AddNeighbour(level, out, r, c);
  return out;
}

std::vector<Bubble*> LevelUtils::GetNeighboursInRadius(const Level& level, const Bubble* bubble, int radius) {
  std::vector<Bubble*> result = GetNeighboursInRadius(level, bubble);
  // A radius of 1 or less skips the loop and gives the plain neighbourhood; radius 3 grows it
  // twice.
  for (int step = 1; step < radius; ++step) {
    // New bubbles are gathered apart, because pushing into result would invalidate the loop over
    // it and let one step spread further than one cell.
    std::vector<Bubble*> collected;
    for (Bubble* member : result) {
      auto around = GetNeighboursInRadius(level, member);
      collected.insert(collected.end(), around.begin(), around.end());
    }
    size_t before = result.size();
    for (Bubble* b : collected)
      if (!Holds(result, b)) result.push_back(b);
    if (result.size() == before) break;  // nothing new: later steps add nothing either
  }
  return result;
}

std::vector<Bubble*> LevelUtils::GetRing(const Level& level, Bubble* bubble, int k) {
  std::vector<Bubble*> ring;
  if (!bubble) return ring;
  if (k <= 0) return {bubble};
  // The ring runs over the board's edges; Tile returns null for those cells and they are skipped.
  ForEachRingCell(bubble->Row, bubble->Column, k, [&](int row, int column) {
    if (Bubble* b = Tile(level, row, column)) ring.push_back(b);
  });
  return ring;
}

std::vector<ColorBubble*> LevelUtils::GetMatches(const Level& level, ColorBubble* colorBubble) {
  std::vector<ColorBubble*> matched;
  if (!colorBubble) return matched;
  std::unordered_set<const ColorBubble*> seen;
  GetMatchesRecursive(level, colorBubble, matched, seen);
  // A bubble with no match comes back as a group of one, so the result is empty only for a null
  // start.
  if (!seen.contains(colorBubble)) matched.push_back(colorBubble);
  return matched;
}

std::vector<std::vector<Bubble*>> LevelUtils::FindFloatingIslands(const Level& level) {
  std::vector<std::vector<Bubble*>> islands;
  // Most boards hang whole from the ceiling: a flood from the top row that reaches every live
  // bubble settles that at once. Otherwise the bubbles it did not reach are searched island by
  // island, in the order the rows are scanned, as the search of every cell would find them.
  const int rows = level.Rows, width = std::max(level.Columns, 1);
  // Scratch buffers kept per thread so that repeated calls reuse their memory. They are reset
  // below on each call.
  static thread_local std::vector<Bubble*> cells;
  static thread_local std::vector<unsigned char> reached;
  struct Cell {
    int row, column;
  };
  static thread_local std::vector<Cell> stack;
  // Cells are indexed as row * width + column, which relies on no row being wider than
  // level.Columns.
  const size_t size = static_cast<size_t>(std::max(rows, 0) * width);
  cells.assign(size, nullptr);
  reached.assign(size, 0);
  stack.clear();
  size_t live = 0, flooded = 0;
  for (size_t row = 0; row < level.Tiles.size(); ++row) {
    const auto& slots = level.Tiles[row];
    const size_t cellsInRow =
        static_cast<int>(row) < rows ? static_cast<size_t>(level.Width(static_cast<int>(row))) : 0;
    for (size_t column = 0; column < slots.size(); ++column)
      if (Bubble* b = slots[column].Get()) {
        // Counts bubbles outside the rows in play too. The flood cannot reach those, so one of
        // them is enough to force the full search below.
        ++live;
        if (column < cellsInRow) cells[row * static_cast<size_t>(width) + column] = b;
      }
  }
  auto visit = [&](int r, int c) {
    if (r < 0 || r >= rows || c < 0 || c >= level.Width(r)) return;
    const size_t i = static_cast<size_t>(r * width + c);
    if (!cells[i] || reached[i]) return;
    reached[i] = 1;
    stack.push_back({r, c});
  };
  for (int c = 0; c < level.Width(0); ++c) visit(0, c);
  while (!stack.empty()) {
    const Cell cell = stack.back();
    stack.pop_back();
    ++flooded;
    for (auto [r, c] : NeighbourCells(cell.row, cell.column)) visit(r, c);
  }
  // Each reached cell is counted once when popped, so equal counts mean that no bubble floats.
  if (flooded == live) return islands;

  // The flooded cells are marked in advance, which leaves only unreached bubbles to start an
  // island.
  CellMarks processed(level);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < level.Width(r); ++c)
      if (reached[static_cast<size_t>(r * width + c)]) processed.Mark(r, c);
  for (size_t row = 0; row < level.Tiles.size(); ++row) {
    const auto& slots = level.Tiles[row];
    for (size_t column = 0; column < slots.size(); ++column) {
      Bubble* b = slots[column].Get();
      // Empty slots make empty islands; a live bubble starts one unless already reached.
      if (!b || !processed.Mark(static_cast<int>(row), static_cast<int>(column))) continue;
      // FindIsland steps through Tile, so a bubble in a row past level.Rows is never reached as a
      // neighbour and can only be the start of an island.
      auto island = FindIsland(level, b, processed);
      bool hangs = std::any_of(island.begin(), island.end(), [](Bubble* m) { return m->Row == 0; });
      if (!island.empty() && !hangs) islands.push_back(std::move(island));
    }
  }
  return islands;
}

bool LevelUtils::HasRemovableBubbles(const Level& level) {
  for (const auto& island : FindFloatingIslands(level)) {
    // A lone bubble counts even when it is sticky. A sticky and a colour bubble joined together do
    // not count, so a board with only that island gives false.
    if (island.size() < 2) return true;
    bool sticky = std::any_of(island.begin(), island.end(), [](Bubble* b) {
      auto* blocker = As<BlockerBubble>(b);
      return blocker && blocker->Type == PellmoraKit::BlockerBubbleType::StickyBubble;
    });
    if (!sticky) return true;
  }
  return false;
}

std::vector<LevelUtils::EmptyTileInfo> LevelUtils::GetEmptyNeighbours(const Level& level, int row, int column,
                                                                      ScreenLayoutInfo layoutInfo) {
  std::vector<EmptyTileInfo> out;
  auto consider = [&](int r, int c) {
    // Tile is null for cells off the board as well as for free ones, hence the second test.
    if (!Tile(level, r, c) && level.IsValidTile(r, c)) out.push_back(GenerateEmptyTileInfo(layoutInfo, r, c));
  };
  consider(row, column);
  for (auto [r, c] : NeighbourCells(row, column)) consider(r, c);
  return out;
}

LevelUtils::EmptyTileInfo LevelUtils::GenerateEmptyTileInfo(ScreenLayoutInfo layoutInfo, int row, int column) {
  return {row, column, CalculatePosition(layoutInfo, row, column)};
}

pf::Vec2 LevelUtils::CalculatePosition(ScreenLayoutInfo layoutInfo, int row, int column) {
  // The frame top and scroll offset are read at the time of the call, so positions kept from
  // before a scroll are out of date.
  return layoutInfo.CellPosition(row, column, TopOfBoardFrame(), ScrolledHeight());
}

float LevelUtils::TopOfBoardFrame() {
  pf::Camera* camera = pf::Camera::main();
  if (!camera) return 0;
  return camera->ScreenToWorld({0, 0.6f * static_cast<float>(camera->pixelHeight()), 0}).y;
}

float LevelUtils::ScrolledHeight() {
  auto& cache = Scroll();
  const pf::PrefStore* store = &pf::PlayerPrefs::Store();
  // The cache belongs to one store; when another store becomes current, the value is read again. A
  // height saved without SetScrolledHeight goes unnoticed while the store stays the same.
  if (cache.store != store) {
    cache.store = store;
    cache.value = BoardSaves::ScrolledHeight().Get();
  }
  return cache.value;
}

void LevelUtils::SetScrolledHeight(float height) {
  auto& cache = Scroll();
  BoardSaves::ScrolledHeight().Set(height);
  // Recording the store along with the value lets the next ScrolledHeight call answer without a
  // read.
  cache.store = &pf::PlayerPrefs::Store();
  cache.value = height;
}
