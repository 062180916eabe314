/*
 * Holds the board as rows of pieces and answers questions about it: neighbours, colour matches,
 * and groups that no longer hang from row 0. Put and Clear are the writers that keep the cells,
 * the id index where_, the piece counts and the record of changed cells in agreement.
 * FloatingIslands uses that record to check just the surroundings of recent changes, and falls
 * back to a search of the whole board when the check fails. The const searches write to scratch
 * buffers and pass numbers held in the model, so two of them must not run on one board at the same
 * time.
 */
#include "game/board/board_model.h"

#include <algorithm>

#include "game/board/tile_info.h"

namespace PellmoraKit {

namespace {

bool Holds(const std::vector<PieceId>& list, PieceId id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace

// Piece::Blocker picks the kind from this list, so a type left out of it becomes an ordinary
// Blocker.
bool IsTimedBlocker(BlockerBubbleType type) {
  switch (type) {
    case BlockerBubbleType::SmokeFactory:
    case BlockerBubbleType::IceFactory:
    case BlockerBubbleType::MinusSignFactory:
    case BlockerBubbleType::IceTimedBomb:
    case BlockerBubbleType::MinusSignTimedBomb:
    case BlockerBubbleType::SmokeTimedBomb:
    case BlockerBubbleType::StoneFactory:
    case BlockerBubbleType::RockFactory:
    case BlockerBubbleType::IronFactory:
    case BlockerBubbleType::SkullFactory:
    case BlockerBubbleType::SpikeFactory: return true;
    default: return false;
  }
}

// ---------------------------------------------------------------------------------------------
// Pieces

bool Piece::CanBeDestroyed() const {
  // The blocker field counts only for blocker kinds; the rule is the same as in
  // BlockerBubble::CanBeDestroyed and the two must change together.
  return !IsBlocker() || (blocker != BlockerBubbleType::IronBubble && blocker != BlockerBubbleType::SpikeBubble);
}

std::string Piece::Name() const {
  switch (kind) {
    case BubbleKind::Color: return std::string(EnumName(color));
    case BubbleKind::Rock: return stone ? "Stone" : BlockerTileName(blocker);
    case BubbleKind::Blocker:
    case BubbleKind::TimedBlocker: return BlockerTileName(blocker);
    case BubbleKind::Special: return std::string(EnumName(special));
    case BubbleKind::Collectable: return std::string(EnumName(collectable));
    case BubbleKind::Plain: return "Plain";
    default: break;
  }
  // Only boosters and bought boosters get here. The suffix keeps a bought booster's name apart
  // from the name of a board booster.
  if (IsBooster()) return std::string(EnumName(booster));
  return std::string(EnumName(bought)) + "Booster";
}

Piece Piece::Color(ColorBubbleType type, CoverType coverType) {
  Piece p;
  p.kind = BubbleKind::Color;
  p.color = type;
  p.cover = coverType;
  return p;
}

Piece Piece::Blocker(BlockerBubbleType type) {
  Piece p;
  p.kind = type == BlockerBubbleType::RockBubble ? BubbleKind::Rock
           : IsTimedBlocker(type)                ? BubbleKind::TimedBlocker
                                                 : BubbleKind::Blocker;
  p.blocker = type;
  return p;
}

Piece Piece::Booster(BoosterBubbleType type) {
  Piece p;
  // The kind is found by offset from Bomb, so the booster kinds must follow BubbleKind::Bomb in
  // the order of the BoosterBubbleType values. Inserting a value in just one of the enums would
  // shift the mapping.
  p.kind = static_cast<BubbleKind>(static_cast<int>(BubbleKind::Bomb) + ToInt(type));
  p.booster = type;
  return p;
}

Piece Piece::Bought(PurchasableBoosterBubbleType type) {
  Piece p;
  p.bought = type;
  switch (type) {
    case PurchasableBoosterBubbleType::CircleBomb: p.kind = BubbleKind::BombBooster; break;
    case PurchasableBoosterBubbleType::HorizontalBomb: p.kind = BubbleKind::HorizontalBombBooster; break;
    case PurchasableBoosterBubbleType::RainbowBubble: p.kind = BubbleKind::RainbowBooster; break;
    // Sets no kind, so the piece keeps the one a new Piece starts with.
    case PurchasableBoosterBubbleType::SuperAim: break;
  }
  return p;
}

Piece Piece::Special(SpecialBubbleType type, int number) {
  Piece p;
  p.kind = BubbleKind::Special;
  p.special = type;
  p.propNum = number;
  return p;
}

Piece Piece::Collectable(CollectableBubbleType type) {
  Piece p;
  p.kind = BubbleKind::Collectable;
  p.collectable = type;
  return p;
}

// ---------------------------------------------------------------------------------------------
// The grid

BoardModel::BoardModel(int rows, int columns)
    : Rows(rows), Columns(columns), evenWidth(columns), oddWidth(columns - 1), stride_(std::max(columns, 1)) {
  Tiles.reserve(static_cast<size_t>(rows > 0 ? rows + 1 : 1));
  for (int r = 0; r < rows; ++r) Tiles.emplace_back(static_cast<size_t>(std::max(Width(r), 0)));
  // One row more than those in play, at full width whether its index is even or odd: rows = 5
  // makes six rows, indexes 0 to 5.
  Tiles.emplace_back(static_cast<size_t>(std::max(columns, 0)));
}

void BoardModel::AddBottomRow() {
  Tiles.emplace_back(static_cast<size_t>(std::max(Columns, 0)));
  Rows = static_cast<int>(Tiles.size());
  // The pieces of the row that comes into play were put since the last island search, and the
  // next one looks at them.
}

// Finds the lowest row in play that holds a piece, from the per-row counts instead of the cells;
// -1 when there is none. rowCounts_ grows only when a piece is counted, so it can be shorter than
// Tiles and needs the size test.
int BoardModel::GetGround() const {
  for (int r = std::min(Rows, static_cast<int>(Tiles.size())) - 1; r >= 0; --r)
    if (static_cast<size_t>(r) < rowCounts_.size() && rowCounts_[static_cast<size_t>(r)]) return r;
  return -1;
}

bool BoardModel::Empty() const { return count_ == 0; }

int BoardModel::Count() const { return count_; }

// Changes the row count and the total together. Callers pass a change only when a slot turns from
// empty to filled or back, so replacing a piece leaves both alone.
void BoardModel::Counted(int row, int change) {
  if (rowCounts_.size() <= static_cast<size_t>(row)) rowCounts_.resize(static_cast<size_t>(row) + 1, 0);
  rowCounts_[static_cast<size_t>(row)] += change;
  count_ += change;
}

// Returns the id of the placed piece, or 0 when the cell does not exist; id 0 also marks an empty
// slot. A piece that already has an id keeps it, otherwise it gets a new one.
PieceId BoardModel::Put(int row, int column, Piece piece) {
  if (row < 0 || row >= static_cast<int>(Tiles.size())) return 0;
  auto& slots = Tiles[static_cast<size_t>(row)];
  if (!IsValidTile(row, column) || column >= static_cast<int>(slots.size())) return 0;
  Piece& slot = slots[static_cast<size_t>(column)];
  // Must happen before the slot is overwritten, or the replaced piece's id would still point at
  // this cell.
  if (slot.id && slot.id < where_.size()) where_[slot.id] = 0;
  if (!slot.id) Counted(row, +1);
  if (!piece.id) piece.id = NewId();
  // Keeps lastId_ at or above each id put here, which MarkMatched uses to size its stamps in one
  // go.
  lastId_ = std::max(lastId_, piece.id);
  piece.row = row;
  piece.column = column;
  slot = piece;
  // Grows past what is needed so that rising ids rarely resize it: id 100 makes room for 216
  // entries.
  if (where_.size() <= piece.id) where_.resize(static_cast<size_t>(piece.id) * 2 + 16, 0);
  // Stored plus one, since 0 means not on the board: slot 12 is kept as 13.
  where_[piece.id] = static_cast<std::uint32_t>(Slot(row, column) + 1);
  NoteChanged(row, column);
  return piece.id;
}

// Cells that are not stored are ignored, and clearing an empty slot changes neither the counts nor
// the changed cells.
void BoardModel::Clear(int row, int column) {
  if (row < 0 || row >= static_cast<int>(Tiles.size())) return;
  auto& slots = Tiles[static_cast<size_t>(row)];
  if (column < 0 || column >= static_cast<int>(slots.size())) return;
  Piece& slot = slots[static_cast<size_t>(column)];
  if (slot.id && slot.id < where_.size()) where_[slot.id] = 0;
  if (slot.id) {
    NoteChanged(row, column);
    Counted(row, -1);
  }
  slot = Piece{};
}

// ---------------------------------------------------------------------------------------------
// Searches

std::vector<PieceId> BoardModel::Neighbours(int row, int column) const {
  std::vector<PieceId> out;
  out.reserve(6);
  for (auto [r, c] : NeighbourCells(row, column))
    if (const Piece* p = At(r, c)) out.push_back(p->id);
  return out;
}

// The centre piece comes first if there is one, so the result holds up to seven ids.
std::vector<PieceId> BoardModel::NeighboursInRadius(int row, int column) const {
  std::vector<PieceId> out;
  out.reserve(7);
  if (const Piece* p = At(row, column)) out.push_back(p->id);
  for (auto [r, c] : NeighbourCells(row, column))
    if (const Piece* p = At(r, c); p && !Holds(out, p->id)) out.push_back(p->id);
  return out;
}

// Each step adds the neighbours of the pieces found so far, so the area spreads through pieces and
// does not jump a gap wider than the step. A radius of 1 or less gives the plain neighbourhood;
// radius 2 runs one further step.
std::vector<PieceId> BoardModel::NeighboursInRadius(int row, int column, int radius) const {
  std::vector<PieceId> result = NeighboursInRadius(row, column);
  for (int step = 1; step < radius; ++step) {
    // Gathered apart from result, because appending while looping over it could invalidate the
    // loop and would let one step run further than one ring.
    std::vector<PieceId> collected;
    for (PieceId member : result) {
      const Piece* p = Find(member);
      if (!p) continue;
      auto around = NeighboursInRadius(p->row, p->column);
      collected.insert(collected.end(), around.begin(), around.end());
    }
    const size_t before = result.size();
    for (PieceId id : collected)
      if (!Holds(result, id)) result.push_back(id);
    if (result.size() == before) break;  // nothing new: later steps add nothing either
  }
  return result;
}

// Answers true only the first time an id is met in the current search. Comparing stamps saves
// clearing the whole list before each search.
bool BoardModel::MarkMatched(PieceId id) const {
  if (id >= matchStamps_.size()) matchStamps_.resize(static_cast<size_t>(std::max(id, lastId_)) + 1, 0);
  if (matchStamps_[id] == matchStamp_) return false;
  matchStamps_[id] = matchStamp_;
  return true;
}

// Walks depth first through touching pieces of one colour. For two touching reds A and B, A is
// marked, then B; B finds A already matched and the walk ends with both.
void BoardModel::MatchFrom(const Piece& piece, std::vector<PieceId>& matched) const {
  const Piece* nb[6];
  int count = 0;
  bool sameColour = false;
  for (auto [r, c] : NeighbourCells(piece.row, piece.column)) {
    const Piece* n = At(r, c);
    if (n && n->IsColor()) {
      nb[count++] = n;
      sameColour = sameColour || n->color == piece.color;
    }
  }
  if (!sameColour) return;
  if (MarkMatched(piece.id)) matched.push_back(piece.id);
  for (int i = 0; i < count; ++i)
    if (nb[i]->color == piece.color && !IsMatched(nb[i]->id)) MatchFrom(*nb[i], matched);
}

std::vector<PieceId> BoardModel::Matches(const Piece& colorPiece) const {
  std::vector<PieceId> matched;
  if (!colorPiece.IsColor()) return matched;
  // A new stamp marks this search's members; a wrap clears the old marks.
  if (++matchStamp_ == 0) {
    std::fill(matchStamps_.begin(), matchStamps_.end(), 0);
    matchStamp_ = 1;
  }
  MatchFrom(colorPiece, matched);
  // A piece with no neighbour of its colour leaves MatchFrom unmarked, so it is added here: a
  // colour piece's result holds at least itself.
  if (!IsMatched(colorPiece.id)) matched.push_back(colorPiece.id);
  return matched;
}

// The quick check is valid only if the last full search found nothing loose. After a search that
// returned islands allHung_ is false, so the next call searches everything again, even if the
// caller has removed them.
std::vector<std::vector<PieceId>> BoardModel::FloatingIslands() const {
  if (StillHangs()) {
    changed_.clear();
    return {};
  }
  auto islands = SearchAllIslands();
  allHung_ = islands.empty();
  changed_.clear();
  return islands;
}

bool BoardModel::StillHangs() const {
  if (!allHung_) return false;
  // A piece that no longer hangs belongs to a group that the changes reached: it holds a piece
  // put since, or one next to a cell emptied since. Each such piece looks for a way up to row 0
  // (upper neighbours first); the pieces a search went through hang as well, which ends the
  // searches that meet them.
  const size_t slots = Tiles.size() * static_cast<size_t>(stride_);
  if (hungIn_.size() < slots) {
    hungIn_.resize(slots, 0);
    seenIn_.resize(slots, 0);
  }
  if (++hangPass_ == 0) {
    std::fill(hungIn_.begin(), hungIn_.end(), 0);
    hangPass_ = 1;
  }
  // An empty cell counts as hanging, so the loop below can pass cleared cells and empty neighbours
  // without testing them.
  auto hangs = [&](int row, int column) {
    const Piece* start = At(row, column);
    if (!start) return true;
    if (hungIn_[Slot(row, column)] == hangPass_) return true;
    // Each search needs its own number: an earlier one may have stopped with cells seen but not
    // yet visited, and nothing is known about those.
    if (++seenPass_ == 0) {
      std::fill(seenIn_.begin(), seenIn_.end(), 0);
      seenPass_ = 1;
    }
    stack_.assign(1, {row, column});
    seenIn_[Slot(row, column)] = seenPass_;
    pending_.clear();
    bool found = false;
    while (!stack_.empty() && !found) {
      const Cell cell = stack_.back();
      stack_.pop_back();
      pending_.push_back(At(cell.row, cell.column));
      if (cell.row == 0 || hungIn_[Slot(cell.row, cell.column)] == hangPass_) {
        found = true;
        break;
      }
      const auto around = NeighbourCells(cell.row, cell.column);
      // Pushed in reverse, so that the upper neighbours are taken first.
      for (size_t i = around.size(); i-- > 0;) {
        const auto [r, c] = around[i];
        if (!At(r, c)) continue;
        const size_t slot = Slot(r, c);
        if (seenIn_[slot] == seenPass_) continue;
        seenIn_[slot] = seenPass_;
        stack_.push_back({r, c});
      }
    }
    if (!found) return false;
    // The visited pieces are all connected to the start, and the start to the ceiling, so one
    // success settles them all.
    for (const Piece* p : pending_) hungIn_[Slot(p->row, p->column)] = hangPass_;
    return true;
  };
  for (const Cell& cell : changed_) {
    // A piece put outside the rows in play is an island of its own.
    if (cell.row >= Rows) {
      const auto& row = Tiles[static_cast<size_t>(cell.row)];
      // Answering false makes FloatingIslands run the full search, which reports this piece.
      if (static_cast<size_t>(cell.column) < row.size() && row[static_cast<size_t>(cell.column)].id) return false;
      continue;
    }
    if (!hangs(cell.row, cell.column)) return false;
    // After a Clear the cell itself is empty, and it is the pieces around it that may have lost
    // their hold.
    for (auto [r, c] : NeighbourCells(cell.row, cell.column))
      if (!hangs(r, c)) return false;
  }
  return true;
}

std::vector<std::vector<PieceId>> BoardModel::SearchAllIslands() const {
  std::vector<std::vector<PieceId>> islands;
  // Most boards hang whole from the ceiling: a flood from the top row that reaches every piece
  // settles that at once. Otherwise the pieces it did not reach are searched island by island,
  // in the order the rows are scanned.
  const int rows = Rows, width = std::max(Columns, 1);
  const size_t size = static_cast<size_t>(std::max(rows, 0) * width);
  cells_.assign(size, nullptr);
  marks_.assign(size, 0);
  stack_.clear();
  size_t live = 0, flooded = 0;
  for (size_t row = 0; row < Tiles.size(); ++row) {
    const auto& slots = Tiles[row];
    const size_t cellsInRow = static_cast<int>(row) < rows ? static_cast<size_t>(Width(static_cast<int>(row))) : 0;
    for (size_t column = 0; column < slots.size(); ++column)
      if (slots[column].id) {
        // Counts pieces in rows out of play too, though they get no entry in cells_. Such a piece
        // keeps flooded below live and so forces the island search.
        ++live;
        if (column < cellsInRow) cells_[row * static_cast<size_t>(width) + column] = &slots[column];
      }
  }
  auto visit = [&](int r, int c) {
    if (r < 0 || r >= rows || c < 0 || c >= Width(r)) return;
    const size_t i = static_cast<size_t>(r * width + c);
    if (!cells_[i] || marks_[i]) return;
    // Marked when pushed, not when popped, so each piece is counted once in flooded and the
    // comparison with live holds.
    marks_[i] = 1;
    stack_.push_back({r, c});
  };
  for (int c = 0; c < Width(0); ++c) visit(0, c);
  while (!stack_.empty()) {
    const Cell cell = stack_.back();
    stack_.pop_back();
    ++flooded;
    for (auto [r, c] : NeighbourCells(cell.row, cell.column)) visit(r, c);
  }
  if (flooded == live) return islands;

  // Marks per slot of every row held: the reached cells are done already.
  const size_t held = static_cast<size_t>(width) * std::max<size_t>(Tiles.size(), 1);
  processed_.assign(held, 0);
  // Tests and sets in one call: true only for the first visit to a cell.
  auto mark = [&](int row, int column) {
    if (row < 0 || column < 0 || column >= width) return false;
    const size_t i = static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column);
    if (i >= processed_.size() || processed_[i]) return false;
    processed_[i] = 1;
    return true;
  };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < Width(r); ++c)
      if (marks_[static_cast<size_t>(r * width + c)]) mark(r, c);
  // The piece of a cell in play, as At has it.
  auto cell = [&](int r, int c) -> const Piece* {
    return r < 0 || r >= rows || c < 0 || c >= Width(r) ? nullptr : cells_[static_cast<size_t>(r * width + c)];
  };
  for (size_t row = 0; row < Tiles.size(); ++row) {
    const auto& slots = Tiles[row];
    for (size_t column = 0; column < slots.size(); ++column) {
      const Piece& start = slots[column];
      if (!start.id || !mark(static_cast<int>(row), static_cast<int>(column))) continue;
      std::vector<PieceId> island;
      pending_.assign(1, &start);
      bool hangs = false;
      while (!pending_.empty()) {
        const Piece* p = pending_.back();
        pending_.pop_back();
        island.push_back(p->id);
        hangs = hangs || p->row == 0;
        for (auto [r, c] : NeighbourCells(p->row, p->column)) {
          const Piece* n = cell(r, c);
          // Only pieces in play are joined. A piece below them therefore stays alone, as the rows
          // above it were scanned and marked before.
          if (n && mark(r, c)) pending_.push_back(n);
        }
      }
      if (!hangs) islands.push_back(std::move(island));
    }
  }
  return islands;
}

std::vector<Cell> BoardModel::EmptyNeighbours(int row, int column) const {
  std::vector<Cell> out;
  auto consider = [&](int r, int c) {
    // At gives null both for an empty cell and for one off the board, so IsValidTile has to tell
    // them apart. The centre cell is listed first if it is empty.
    if (!At(r, c) && IsValidTile(r, c)) out.push_back({r, c});
  };
  consider(row, column);
  for (auto [r, c] : NeighbourCells(row, column)) consider(r, c);
  return out;
}

std::vector<PieceId> BoardModel::RowPieces(int row) const {
  std::vector<PieceId> out;
  if (row < 0 || row >= Rows) return out;
  for (int c = 0; c < Width(row); ++c)
    if (const Piece* p = At(row, c)) out.push_back(p->id);
  return out;
}

// One line per row in play, with no newline after the last. A cracked rock, an empty cell and a
// plain bubble read "Stone . Plain".
std::string BoardToText(const BoardModel& board, bool withCovers) {
  std::string out;
  for (int r = 0; r < board.Rows; ++r) {
    if (r) out += '\n';
    for (int c = 0; c < board.Width(r); ++c) {
      if (c) out += ' ';
      const Piece* p = board.At(r, c);
      if (!p) {
        out += '.';
        continue;
      }
      out += p->Name();
      if (withCovers && p->IsColor() && p->cover != CoverType::None) out += "+" + std::string(EnumName(p->cover));
    }
  }
  return out;
}

// Lists each colour once, in the order of its first appearance from the top row down and left to
// right.
std::vector<ColorBubbleType> BoardModel::ColorsInReadingOrder() const {
  std::vector<ColorBubbleType> colors;
  for (int r = 0; r < Rows; ++r)
    for (int c = 0; c < Width(r); ++c)
      if (const Piece* p = At(r, c);
          p && p->IsColor() && std::find(colors.begin(), colors.end(), p->color) == colors.end())
        colors.push_back(p->color);
  return colors;
}

}  // namespace PellmoraKit
