#pragma once
// One cell of a level: a colour bubble, a random-colour bubble, a blocker, a booster or a
// collectable. In level files and board texts a cell is one token: its tile name, optionally
// followed by "+" and a cover ("Red+Ice", "Random2+Cloud"), or "." for an empty cell.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/board/enums.h"

namespace PellmoraKit {

class TileInfo {
 public:
  virtual ~TileInfo() = default;
  // The tile's name, as the tile pictures and the tile introductions know it.
  virtual std::string GetTileName() const = 0;
  // Text for logs.
  virtual std::string ToString() const = 0;
};

class BubbleTileInfo final : public TileInfo {
 public:
  BubbleTileInfo() = default;
  BubbleTileInfo(ColorBubbleType type, ::PellmoraKit::CoverType cover) : Type(type), CoverType(cover) {}
  std::string GetTileName() const override;
  std::string ToString() const override;

  ColorBubbleType Type = ColorBubbleType::Black;
  ::PellmoraKit::CoverType CoverType = ::PellmoraKit::CoverType::None;
};

class RandomBubbleTileInfo final : public TileInfo {
 public:
  RandomBubbleTileInfo() = default;
  RandomBubbleTileInfo(RandomBubbleType type, ::PellmoraKit::CoverType cover) : Type(type), CoverType(cover) {}
  std::string GetTileName() const override;
  std::string ToString() const override;

  RandomBubbleType Type = RandomBubbleType::Random1;
  ::PellmoraKit::CoverType CoverType = ::PellmoraKit::CoverType::None;
};

class BlockerTileInfo final : public TileInfo {
 public:
  BlockerTileInfo() = default;
  explicit BlockerTileInfo(BlockerBubbleType type) : BubbleType(type) {}
  std::string GetTileName() const override;
  std::string ToString() const override;

  BlockerBubbleType BubbleType = BlockerBubbleType::Stone;
};

class BoosterTileInfo final : public TileInfo {
 public:
  BoosterTileInfo() = default;
  explicit BoosterTileInfo(BoosterBubbleType type) : BubbleType(type) {}
  std::string GetTileName() const override;
  std::string ToString() const override;

  BoosterBubbleType BubbleType = BoosterBubbleType::Bomb;
};

class CollectableTileInfo final : public TileInfo {
 public:
  CollectableTileInfo() = default;
  explicit CollectableTileInfo(CollectableBubbleType type) : Type(type) {}
  std::string GetTileName() const override;
  std::string ToString() const override;

  CollectableBubbleType Type = CollectableBubbleType::Fish;
};

// Cells are shared between copies of a level and never change once loaded.
using TilePtr = std::shared_ptr<const TileInfo>;

// The tile name of a blocker or a booster kind ("Sticky", "Void", "HorizontalBoosterBomb", ...).
std::string BlockerTileName(BlockerBubbleType type);
std::string BoosterTileName(BoosterBubbleType type);

// Every tile name a cell may carry, colours first, then random slots, blockers, boosters and
// collectables, each in enumeration order.
const std::vector<std::string>& AllTileNames();
bool IsKnownTileName(std::string_view name);

// A cell from its token. "." gives an empty cell (a null pointer with no error). On failure the
// error says what is wrong with the token.
std::optional<TilePtr> ParseTileToken(std::string_view token, std::string& error);
// The token of a cell: "." for an empty one, "Name" or "Name+Cover".
std::string TileToken(const TileInfo* tile);

// The cover of a colour or random cell; None for every other kind and for an empty cell.
CoverType TileCover(const TileInfo* tile);

}  // namespace PellmoraKit
