#pragma once
// Boards written as text, for tests and tools: one line per row, row 0 first, cells as the
// tokens of the level files ("Red", "Blue+Ice", "Random2", "Sticky", "." for empty). Spaces
// between tokens are free, so odd rows may be indented to show the offset:
//
//   Red  Red  Blue Blue
//     Red  .    Blue
//   Green Green Red Red
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "game/board/level.h"
#include "game/board/level_info.h"

namespace PellmoraKit {

// A level from a board text; blank lines are skipped. Columns is the width of row 0. The
// colours are the given ones, or else the colours of the board in the order first met (all ten
// when it has none). The bubble supply is 30 and the star scores 100, 200 and 300. Nothing
// comes back when the text breaks a board rule; the error says which.
std::optional<LevelInfo> LevelInfoFromText(std::string_view text, std::string* error = nullptr,
                                           std::vector<ColorBubbleType> colors = {});
// The board text of a level's cells, rows joined by "\n".
std::string LevelInfoToText(const LevelInfo& info);

}  // namespace PellmoraKit

// Makes the bubble of a cell, or null to leave the cell empty.
using BubbleMaker = std::function<Bubble*(const PellmoraKit::TileInfo& tile, int row, int column)>;

// The live board of a level: a bubble from make for every non-empty cell, given its Row and
// Column and, with a layout, placed at the cell's position.
Level BuildLevel(const PellmoraKit::LevelInfo& info, const BubbleMaker& make, const ScreenLayoutInfo* layout = nullptr);

// The rows in play of a live board as text, a token per cell: tokenOf(bubble) for a live bubble
// (its bubble name by default), "." for an empty cell.
std::string LevelToText(const Level& level, const std::function<std::string(Bubble&)>& tokenOf = {});
