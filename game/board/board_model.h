#pragma once
// The board as the rules see it: offset hexagonal rows of pieces hanging from the ceiling, each
// cell empty or holding one piece (a colour and its cover, a blocker, a booster, ...). Plain
// data, no objects and no positions: the bubbles on screen are its pictures.
//
// The grid keeps the shape of the live board (Level): row 0 is the top row; even rows hold
// Columns cells, odd rows Columns - 1, shifted right by half a cell; a spare row waits below the
// rows in play. Every piece has an id of its own, given when it is put on the board; a piece that
// leaves the board and one put later in the same cell never share it, so a step that waits for
// a piece knows whether it is still there.
//
// The searches list pieces in the order of the board's searches (LevelUtils): callers pop, count
// and pick by it. Neighbour order for a cell (r, c):
//   r even: (r-1, c-1), (r-1, c), (r, c-1), (r, c+1), (r+1, c-1), (r+1, c)
//   r odd:  (r-1, c),   (r-1, c+1), (r, c-1), (r, c+1), (r+1, c), (r+1, c+1)
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/board/bubble_kind.h"
#include "game/board/enums.h"

namespace PellmoraKit {

using PieceId = std::uint32_t;

// Whether a blocker counts rounds and acts every few of them (timed bombs and factories).
bool IsTimedBlocker(BlockerBubbleType type);
// The round limit of the timed blockers.
constexpr int kTimedBlockerRoundLimit = 3;

struct Piece {
  PieceId id = 0;  // 0: no piece
  BubbleKind kind = BubbleKind::Plain;
  int row = -1, column = -1;
  ColorBubbleType color = ColorBubbleType::Black;
  CoverType cover = CoverType::None;
  BlockerBubbleType blocker = BlockerBubbleType::Stone;
  BoosterBubbleType booster = BoosterBubbleType::Bomb;
  PurchasableBoosterBubbleType bought = PurchasableBoosterBubbleType::CircleBomb;
  SpecialBubbleType special = SpecialBubbleType::RingExplode;
  // A skill bubble's number: the radius, rows or columns its landing takes.
  int propNum = 1;
  CollectableBubbleType collectable = CollectableBubbleType::Fish;
  // A rock cracked into a stone.
  bool stone = false;
  // A timed blocker's round ends counted, and the count at which it acts.
  int roundCount = 0;
  int roundLimit = kTimedBlockerRoundLimit;
  // Marked by the rules while the piece is being removed (a cracked rock keeps the mark until the
  // shot's bookkeeping).
  bool beingDestroyed = false;
  // The shot that last counted the piece as destroyed; 0 when none has.
  unsigned countedInShot = 0;

  explicit operator bool() const { return id != 0; }
  bool IsColor() const { return kind == BubbleKind::Color; }
  bool IsBlocker() const { return IsBlockerKind(kind); }
  bool IsBlocker(BlockerBubbleType type) const { return IsBlocker() && blocker == type; }
  bool IsRock() const { return kind == BubbleKind::Rock; }
  bool IsTimed() const { return kind == BubbleKind::TimedBlocker; }
  bool IsSticky() const { return IsBlocker(BlockerBubbleType::StickyBubble); }
  bool IsBooster() const { return IsBoosterKind(kind); }
  bool IsBought() const { return IsBoughtBoosterKind(kind); }
  bool IsSpecial() const { return kind == BubbleKind::Special; }
  bool IsCollectable() const { return kind == BubbleKind::Collectable; }
  // Iron and spike bubbles cannot be destroyed.
  bool CanBeDestroyed() const;
  // A timed blocker acts at this round end.
  bool IsDue() const { return roundCount >= roundLimit; }
  // The name that keys goals, statistics and logs ("Red", "Sticky", "Stone" for a cracked rock,
  // "CircleBombBooster", ...).
  std::string Name() const;

  static Piece Color(ColorBubbleType color, CoverType cover = CoverType::None);
  static Piece Blocker(BlockerBubbleType type);
  static Piece Booster(BoosterBubbleType type);
  // A bought booster; SuperAim has no bubble and makes a plain piece.
  static Piece Bought(PurchasableBoosterBubbleType type);
  static Piece Special(SpecialBubbleType type, int propNum);
  static Piece Collectable(CollectableBubbleType type);
};

struct Cell {
  int row = 0, column = 0;
  bool operator==(const Cell&) const = default;
};

class BoardModel {
 public:
  BoardModel() = default;
  BoardModel(int rows, int columns);

  // The piece of a cell of the rows in play; null for an empty cell or one outside them.
  const Piece* At(int row, int column) const {
    if (row < 0 || column < 0 || row >= Rows || column >= Width(row)) return nullptr;
    const auto& slots = Tiles[static_cast<size_t>(row)];
    if (column >= static_cast<int>(slots.size())) return nullptr;
    const Piece& p = slots[static_cast<size_t>(column)];
    return p.id ? &p : nullptr;
  }
  Piece* At(int row, int column) { return const_cast<Piece*>(static_cast<const BoardModel*>(this)->At(row, column)); }
  // Whether the column lies within the row's width (the row itself is not tested).
  bool IsValidTile(int row, int column) const { return column >= 0 && column < Width(row); }
  int Width(int row) const { return row % 2 == 0 ? evenWidth : oddWidth; }
  // Appends a row of Columns empty slots; Rows becomes the number of rows held.
  void AddBottomRow();
  // The lowest row holding a piece; -1 when none does.
  int GetGround() const;
  // Pieces in every slot held.
  int Count() const;
  bool Empty() const;

  // Puts a piece in a cell of the rows held (the spare one too), giving it a new id when it has
  // none; the piece's id, or 0 when the slot is not a cell. The piece there before leaves.
  PieceId Put(int row, int column, Piece piece);
  // Empties a cell.
  void Clear(int row, int column);
  // The piece with that id while it is on the board.
  const Piece* Find(PieceId id) const {
    if (!id || id >= where_.size() || !where_[id]) return nullptr;
    const size_t slot = where_[id] - 1;
    const size_t row = slot / static_cast<size_t>(stride_), column = slot % static_cast<size_t>(stride_);
    if (row >= Tiles.size() || column >= Tiles[row].size()) return nullptr;
    const Piece& p = Tiles[row][column];
    return p.id == id ? &p : nullptr;
  }
  Piece* Find(PieceId id) { return const_cast<Piece*>(static_cast<const BoardModel*>(this)->Find(id)); }
  // An id no piece has had.
  PieceId NewId() { return ++lastId_; }

  // ---- Searches ----
  // The colours of the board's colour bubbles, each once, in reading order (row by row).
  std::vector<ColorBubbleType> ColorsInReadingOrder() const;
  // The six neighbour cells of (row, column), in neighbour order (odd rows sit half a cell right).
  static std::array<std::pair<int, int>, 6> NeighbourCells(int r, int c) {
    if (r % 2 == 0) return {{{r - 1, c - 1}, {r - 1, c}, {r, c - 1}, {r, c + 1}, {r + 1, c - 1}, {r + 1, c}}};
    return {{{r - 1, c}, {r - 1, c + 1}, {r, c - 1}, {r, c + 1}, {r + 1, c}, {r + 1, c + 1}}};
  }
  // The pieces of the six neighbour cells.
  std::vector<PieceId> Neighbours(int row, int column) const;
  // The piece of the cell itself, then those of its neighbour cells.
  std::vector<PieceId> NeighboursInRadius(int row, int column) const;
  // The neighbourhood grown radius - 1 more times through occupied cells only.
  std::vector<PieceId> NeighboursInRadius(int row, int column, int radius) const;
  // The connected group of colour pieces of the piece's colour around its cell, found depth first
  // in neighbour order; the piece first when it has a neighbour of its colour, and in any case in
  // the group.
  std::vector<PieceId> Matches(const Piece& colorPiece) const;
  // The groups of connected pieces none of whose members sits in row 0, each in the order its
  // search took it. When every piece hung at the last call, only the cells put or cleared since
  // are looked at: a shot that drops nothing costs what it changed, not what the board holds.
  // (Change the board through Put, Clear and AddBottomRow.)
  std::vector<std::vector<PieceId>> FloatingIslands() const;
  // The free cells among (row, column) and its neighbours, in that order; a cell counts when it
  // lies within its row's width, so row -1 and rows at or below Rows appear.
  std::vector<Cell> EmptyNeighbours(int row, int column) const;
  // The pieces of a row in column order.
  std::vector<PieceId> RowPieces(int row) const;

  // Rows held, the spare row included, as the live board holds them.
  std::vector<std::vector<Piece>> Tiles;
  int Rows = 0;
  int Columns = 0;
  int evenWidth = 0;
  int oddWidth = 0;

 private:
  size_t Slot(int row, int column) const {
    return static_cast<size_t>(row) * static_cast<size_t>(stride_) + static_cast<size_t>(column);
  }
  void MatchFrom(const Piece& piece, std::vector<PieceId>& matched) const;
  std::vector<std::vector<PieceId>> SearchAllIslands() const;
  // Whether every piece still hangs, looking only around the cells changed since the last
  // island search that found every piece hanging; false when that cannot be told so.
  bool StillHangs() const;
  void NoteChanged(int row, int column) {
    if (changed_.size() < kChangedLimit) changed_.push_back({row, column});
    else allHung_ = false;
  }
  static constexpr size_t kChangedLimit = 4096;
  void Counted(int row, int change);
  // The members of the running match search, by id: marks it, false when it was marked already.
  bool MarkMatched(PieceId id) const;
  bool IsMatched(PieceId id) const { return id < matchStamps_.size() && matchStamps_[id] == matchStamp_; }

  int stride_ = 1;
  PieceId lastId_ = 0;
  // Pieces on the board, and per row.
  int count_ = 0;
  std::vector<int> rowCounts_;
  // Slot + 1 of each id on the board, 0 when it is not.
  std::vector<std::uint32_t> where_;
  // Scratch of the searches.
  mutable std::vector<unsigned char> marks_;
  mutable std::vector<unsigned char> processed_;
  mutable std::vector<const Piece*> cells_;
  mutable std::vector<Cell> stack_;
  mutable std::vector<const Piece*> pending_;
  mutable std::vector<std::uint32_t> matchStamps_;
  mutable std::uint32_t matchStamp_ = 0;
  // Every piece hung at the last island search; the cells put or cleared since.
  mutable bool allHung_ = false;
  mutable std::vector<Cell> changed_;
  // Per slot: the pass that found the piece hanging, and the search that visited it.
  mutable std::vector<std::uint32_t> hungIn_;
  mutable std::vector<std::uint32_t> seenIn_;
  mutable std::uint32_t hangPass_ = 0;
  mutable std::uint32_t seenPass_ = 0;
};

// The board as text, a token per cell: the piece's name (and "+Cover" with covers when asked),
// "." for an empty cell; rows in play joined by "\n".
std::string BoardToText(const BoardModel& board, bool withCovers = false);

}  // namespace PellmoraKit
