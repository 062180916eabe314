/*
 * Translates live bubbles and level tiles into the pieces of a BoardModel. BoardOf copies a
 * running board through PieceOf, while BoardOfLevel builds one straight from level data through
 * PieceOfTile, with no live bubbles needed. Neither changes its source.
 */
#include "game/board/pieces.h"

#include "game/board/blocker_bubble.h"
#include "game/board/booster_bubble.h"
#include "game/board/bubble.h"
#include "game/board/color_bubble.h"
#include "game/board/special_bubble.h"
#include "game/board/tile_info.h"

namespace PellmoraKit {

Piece PieceOf(const Bubble& bubble) {
  Piece p;
  if (auto* color = As<ColorBubble>(&bubble)) {
    p = Piece::Color(color->Type, color->CoverType);
  } else if (auto* blocker = As<BlockerBubble>(&bubble)) {
    p = Piece::Blocker(blocker->Type);
    // Rocks and timed blockers are tested inside the blocker branch because they add state to a
    // blocker piece instead of being kinds of their own here.
    if (auto* rock = As<RockBubble>(&bubble)) p.stone = rock->isStone;
    if (auto* timed = As<TimedBlockerBubble>(&bubble)) {
      p.roundCount = timed->roundCount;
      p.roundLimit = timed->roundLimit;
    }
  } else if (auto* booster = As<BoosterBubble>(&bubble)) {
    p = Piece::Booster(booster->Type);
  } else if (auto* bought = As<PurchasableBoosterBubble>(&bubble)) {
    p = Piece::Bought(bought->Type);
  } else if (auto* special = As<SpecialBubble>(&bubble)) {
    p = Piece::Special(special->specialBubbleType, special->propNum);
  } else if (auto* collectable = As<CollectableBubble>(&bubble)) {
    p = Piece::Collectable(collectable->Type);
  }
  // The class decides the kind, whatever its fields say.
  p.kind = bubble.Kind();
  // Set for every class, so a bubble that matched no branch still carries its kind and cell on an
  // otherwise default piece.
  p.row = bubble.Row;
  p.column = bubble.Column;
  return p;
}

BoardModel BoardOf(const Level& level, std::vector<std::pair<PieceId, Bubble*>>* pictures) {
  // The same shape as the live board: its rows in play and the slots of every row it holds.
  BoardModel board(level.Rows, level.Columns);
  // Put is called below for slots past the rows in play as well, so those rows must have their
  // slots first.
  board.Tiles.resize(level.Tiles.size());
  for (size_t r = 0; r < level.Tiles.size(); ++r) board.Tiles[r].assign(level.Tiles[r].size(), Piece{});
  for (int r = 0; r < static_cast<int>(level.Tiles.size()); ++r)
    for (int c = 0; c < static_cast<int>(level.Tiles[static_cast<size_t>(r)].size()); ++c) {
      Bubble* bubble = level.Tiles[static_cast<size_t>(r)][static_cast<size_t>(c)].Get();
      if (!bubble) continue;
      const PieceId id = board.Put(r, c, PieceOf(*bubble));
      // Pairs are appended without clearing the list, and the bubble pointers are borrowed from
      // the level. A piece that got no id is left out.
      if (id && pictures) pictures->emplace_back(id, bubble);
    }
  return board;
}

std::optional<Piece> PieceOfTile(const TileInfo* tile, const std::vector<ColorBubbleType>& randomOrder) {
  if (!tile) return std::nullopt;
  if (auto* cell = dynamic_cast<const BubbleTileInfo*>(tile)) return Piece::Color(cell->Type, cell->CoverType);
  if (auto* cell = dynamic_cast<const RandomBubbleTileInfo*>(tile)) {
    if (randomOrder.empty()) return std::nullopt;
    // The modulo wraps types beyond the list: with five colours, type value 7 takes
    // randomOrder[2], the same colour as type value 2. The empty list is ruled out above, as it
    // would divide by zero.
    const size_t i = static_cast<size_t>(ToInt(cell->Type)) % randomOrder.size();
    return Piece::Color(randomOrder[i], cell->CoverType);
  }
  if (auto* cell = dynamic_cast<const BlockerTileInfo*>(tile)) return Piece::Blocker(cell->BubbleType);
  if (auto* cell = dynamic_cast<const BoosterTileInfo*>(tile)) return Piece::Booster(cell->BubbleType);
  if (auto* cell = dynamic_cast<const CollectableTileInfo*>(tile)) return Piece::Collectable(cell->Type);
  return std::nullopt;
}

BoardModel BoardOfLevel(const LevelInfo& info, const std::vector<ColorBubbleType>& randomOrder) {
  BoardModel board(info.Rows, info.Columns);
  for (int r = 0; r < info.Rows && r < static_cast<int>(info.Tiles.size()); ++r) {
    const auto& cells = info.Tiles[static_cast<size_t>(r)].Tiles;
    // Cells beyond the row's width are ignored, and a null or unrecognised tile leaves its cell
    // without a piece.
    for (int c = 0; c < static_cast<int>(cells.size()) && c < board.Width(r); ++c)
      if (auto piece = PieceOfTile(cells[static_cast<size_t>(c)].get(), randomOrder)) board.Put(r, c, *piece);
  }
  return board;
}

}  // namespace PellmoraKit
