/*
 * Fills a live board from level data through the caller's bubble factory, and writes a board out
 * as text with one line per row.
 */
#include "game/board/board_text.h"

#include "game/board/bubble.h"

Level BuildLevel(const PellmoraKit::LevelInfo& info, const BubbleMaker& make, const ScreenLayoutInfo* layout) {
  Level level(info.Rows, info.Columns);
  for (int r = 0; r < info.Rows && r < static_cast<int>(info.Tiles.size()); ++r) {
    const auto& cells = info.Tiles[static_cast<size_t>(r)].Tiles;
    // Cells beyond the row's width are dropped; cells the data lacks, or for which make returns
    // null, are not set.
    for (int c = 0; c < static_cast<int>(cells.size()) && c < level.Width(r); ++c) {
      const auto& tile = cells[static_cast<size_t>(c)];
      if (!tile || !make) continue;
      Bubble* bubble = make(*tile, r, c);
      if (!bubble) continue;
      bubble->Row = r;
      bubble->Column = c;
      if (layout) bubble->transform().SetPosition(layout->CellPosition(r, c));
      level.SetTile(r, c, bubble);
    }
  }
  return level;
}

std::string LevelToText(const Level& level, const std::function<std::string(Bubble&)>& tokenOf) {
  std::string out;
  for (int r = 0; r < level.Rows; ++r) {
    if (r) out += '\n';
    for (int c = 0; c < level.Width(r); ++c) {
      if (c) out += ' ';
      Bubble* bubble = level.GetTile(r, c);
      // An empty cell becomes ".", so an empty cell beside a bubble named "red" reads ". red".
      out += bubble ? (tokenOf ? tokenOf(*bubble) : bubble->GetBubbleName()) : ".";
    }
  }
  return out;
}
