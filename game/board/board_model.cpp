#include "game/board/board_model.h"

#include <algorithm>

#include "game/board/tile_info.h"

namespace PellmoraKit {

namespace {

bool Holds(const std::vector<PieceId>& list, PieceId id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace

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
  Tiles.emplace_back(static_cast<size_t>(std::max(columns, 0)));
}

void BoardModel::AddBottomRow() {
  Tiles.emplace_back(static_cast<size_t>(std::max(Columns, 0)));
  Rows = static_cast<int>(Tiles.size());
}

int BoardModel::GetGround() const {
  for (int r = Rows - 1; r >= 0; --r) {
    if (r >= static_cast<int>(Tiles.size())) continue;
    for (const Piece& p : Tiles[static_cast<size_t>(r)])
      if (p.id) return r;
  }
  return -1;
}

bool BoardModel::Empty() const {
  for (const auto& row : Tiles)
    for (const Piece& p : row)
      if (p.id) return false;
  return true;
}

int BoardModel::Count() const {
  int n = 0;
  for (const auto& row : Tiles)
    for (const Piece& p : row)
      if (p.id) ++n;
  return n;
}

PieceId BoardModel::Put(int row, int column, Piece piece) {
  if (row < 0 || row >= static_cast<int>(Tiles.size())) return 0;
  auto& slots = Tiles[static_cast<size_t>(row)];
  if (!IsValidTile(row, column) || column >= static_cast<int>(slots.size())) return 0;
  Piece& slot = slots[static_cast<size_t>(column)];
  if (slot.id && slot.id < where_.size()) where_[slot.id] = 0;
  if (!piece.id) piece.id = NewId();
  lastId_ = std::max(lastId_, piece.id);
  piece.row = row;
  piece.column = column;
  slot = piece;
  if (where_.size() <= piece.id) where_.resize(static_cast<size_t>(piece.id) * 2 + 16, 0);
  where_[piece.id] = static_cast<std::uint32_t>(Slot(row, column) + 1);
  return piece.id;
}

void BoardModel::Clear(int row, int column) {
  if (row < 0 || row >= static_cast<int>(Tiles.size())) return;
  auto& slots = Tiles[static_cast<size_t>(row)];
  if (column < 0 || column >= static_cast<int>(slots.size())) return;
  Piece& slot = slots[static_cast<size_t>(column)];
  if (slot.id && slot.id < where_.size()) where_[slot.id] = 0;
  slot = Piece{};
}

// ---------------------------------------------------------------------------------------------
// Searches

std::array<std::pair<int, int>, 6> BoardModel::NeighbourCells(int r, int c) {
  if (r % 2 == 0) return {{{r - 1, c - 1}, {r - 1, c}, {r, c - 1}, {r, c + 1}, {r + 1, c - 1}, {r + 1, c}}};
  return {{{r - 1, c}, {r - 1, c + 1}, {r, c - 1}, {r, c + 1}, {r + 1, c}, {r + 1, c + 1}}};
}

std::vector<PieceId> BoardModel::Neighbours(int row, int column) const {
  std::vector<PieceId> out;
  out.reserve(6);
  for (auto [r, c] : NeighbourCells(row, column))
    if (const Piece* p = At(r, c)) out.push_back(p->id);
  return out;
}

std::vector<PieceId> BoardModel::NeighboursInRadius(int row, int column) const {
  std::vector<PieceId> out;
  out.reserve(7);
  if (const Piece* p = At(row, column)) out.push_back(p->id);
  for (auto [r, c] : NeighbourCells(row, column))
    if (const Piece* p = At(r, c); p && !Holds(out, p->id)) out.push_back(p->id);
  return out;
}

std::vector<PieceId> BoardModel::NeighboursInRadius(int row, int column, int radius) const {
  std::vector<PieceId> result = NeighboursInRadius(row, column);
  for (int step = 1; step < radius; ++step) {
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
  if (!Holds(matched, piece.id)) matched.push_back(piece.id);
  for (int i = 0; i < count; ++i)
    if (nb[i]->color == piece.color && !Holds(matched, nb[i]->id)) MatchFrom(*nb[i], matched);
}

std::vector<PieceId> BoardModel::Matches(const Piece& colorPiece) const {
  std::vector<PieceId> matched;
  if (!colorPiece.IsColor()) return matched;
  MatchFrom(colorPiece, matched);
  if (!Holds(matched, colorPiece.id)) matched.push_back(colorPiece.id);
  return matched;
}

std::vector<std::vector<PieceId>> BoardModel::FloatingIslands() const {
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
        ++live;
        if (column < cellsInRow) cells_[row * static_cast<size_t>(width) + column] = &slots[column];
      }
  }
  auto visit = [&](int r, int c) {
    if (r < 0 || r >= rows || c < 0 || c >= Width(r)) return;
    const size_t i = static_cast<size_t>(r * width + c);
    if (!cells_[i] || marks_[i]) return;
    marks_[i] = 1;
    stack_.push_back({r, c});
  };
  for (int c = 0; c < Width(0); ++c) visit(0, c);
  while (!stack_.empty()) {
    const Cell cell = stack_.back();
    stack_.pop_back();
    ++flooded;
    const int r = cell.row, c = cell.column;
    const int d = r % 2 == 0 ? -1 : 0;
    visit(r - 1, c + d);
    visit(r - 1, c + d + 1);
    visit(r, c - 1);
    visit(r, c + 1);
    visit(r + 1, c + d);
    visit(r + 1, c + d + 1);
  }
  if (flooded == live) return islands;

  // Marks per slot of every row held: the reached cells are done already.
  const size_t held = static_cast<size_t>(width) * std::max<size_t>(Tiles.size(), 1);
  processed_.assign(held, 0);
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

}  // namespace PellmoraKit
