#pragma once
// From the level's cells and from the bubbles on screen to the pieces of the board model.
#include <optional>
#include <utility>
#include <vector>

#include "game/board/board_model.h"
#include "game/board/level.h"
#include "game/board/level_info.h"

class Bubble;

namespace PellmoraKit {

// The piece a bubble shows (its kind, colour, cover, counts), in the bubble's cell; no id.
Piece PieceOf(const Bubble& bubble);
// The board a live board shows: a piece for every bubble in its cell, ids given row by row. Each
// piece's bubble goes to pictures when asked.
BoardModel BoardOf(const Level& level, std::vector<std::pair<PieceId, Bubble*>>* pictures = nullptr);

// The piece of a level cell, as the bubble factory makes it: a random cell takes the colour of
// its slot in the play's colour order (none without colours); none for an empty cell.
std::optional<Piece> PieceOfTile(const TileInfo* tile, const std::vector<ColorBubbleType>& randomOrder);
// The board of a level's cells, every timed blocker at the start of its count.
BoardModel BoardOfLevel(const LevelInfo& info, const std::vector<ColorBubbleType>& randomOrder);

}  // namespace PellmoraKit
