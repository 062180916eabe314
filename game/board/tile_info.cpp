/*
 * Turns level cells into text tokens and back. ParseTileToken splits a token into a tile name and
 * an optional cover, TileFromName looks the name up kind by kind, and TileToken writes the same
 * form again from GetTileName and TileCover. Some blocker and booster names differ from their
 * enumerators, so parsing, writing and the list of known names all go through BlockerTileName and
 * BoosterTileName.
 */
#include "game/board/tile_info.h"

#include <algorithm>

namespace PellmoraKit {

std::string BubbleTileInfo::GetTileName() const { return std::string(EnumName(Type)); }
std::string BubbleTileInfo::ToString() const {
  return "ColorBubble : " + std::string(EnumName(Type)) + ", Cover : " + std::string(EnumName(CoverType));
}

std::string RandomBubbleTileInfo::GetTileName() const { return std::string(EnumName(Type)); }
std::string RandomBubbleTileInfo::ToString() const {
  return "RandomBubble : " + std::string(EnumName(Type)) + ", Cover : " + std::string(EnumName(CoverType));
}

// Two blockers have shorter names than their enumerators: StickyBubble is "Sticky" in a token,
// while ToString still logs the enumerator. Changing a name here changes which tokens can be read.
std::string BlockerTileName(BlockerBubbleType type) {
  switch (type) {
    case BlockerBubbleType::StickyBubble: return "Sticky";
    case BlockerBubbleType::VoidBubble: return "Void";
    default: return std::string(EnumName(type));
  }
}
std::string BlockerTileInfo::GetTileName() const { return BlockerTileName(BubbleType); }
std::string BlockerTileInfo::ToString() const { return "Blocker : " + std::string(EnumName(BubbleType)); }

std::string BoosterTileName(BoosterBubbleType type) {
  return type == BoosterBubbleType::HorizontalBomb ? "HorizontalBoosterBomb" : std::string(EnumName(type));
}
std::string BoosterTileInfo::GetTileName() const { return BoosterTileName(BubbleType); }
std::string BoosterTileInfo::ToString() const { return "Booster : " + std::string(EnumName(BubbleType)); }

std::string CollectableTileInfo::GetTileName() const { return std::string(EnumName(Type)); }
std::string CollectableTileInfo::ToString() const { return "Collectable : " + std::string(EnumName(Type)); }

namespace {

// A tile without its cover, from its tile name.
TilePtr TileFromName(std::string_view name, CoverType cover) {
  // The kinds are tried in turn and the first match wins, so a name shared by two kinds would give
  // the earlier one.
  if (auto c = EnumFromName<ColorBubbleType>(name)) return std::make_shared<BubbleTileInfo>(*c, cover);
  if (auto r = EnumFromName<RandomBubbleType>(name)) return std::make_shared<RandomBubbleTileInfo>(*r, cover);
  // EnumFromName would miss the renamed blockers, so each tile name is compared instead.
  for (int i = 0; i < EnumCount<BlockerBubbleType>(); ++i) {
    auto type = static_cast<BlockerBubbleType>(i);
    if (BlockerTileName(type) == name) return std::make_shared<BlockerTileInfo>(type);
  }
  for (int i = 0; i < EnumCount<BoosterBubbleType>(); ++i) {
    auto type = static_cast<BoosterBubbleType>(i);
    if (BoosterTileName(type) == name) return std::make_shared<BoosterTileInfo>(type);
  }
  if (auto k = EnumFromName<CollectableBubbleType>(name)) return std::make_shared<CollectableTileInfo>(*k);
  return nullptr;
}

}  // namespace

const std::vector<std::string>& AllTileNames() {
  // Built on the first call and kept, so the returned reference stays valid.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (auto n : EnumNames<ColorBubbleType>::names) out.emplace_back(n);
    for (auto n : EnumNames<RandomBubbleType>::names) out.emplace_back(n);
    for (int i = 0; i < EnumCount<BlockerBubbleType>(); ++i) out.push_back(BlockerTileName(static_cast<BlockerBubbleType>(i)));
    for (int i = 0; i < EnumCount<BoosterBubbleType>(); ++i) out.push_back(BoosterTileName(static_cast<BoosterBubbleType>(i)));
    for (auto n : EnumNames<CollectableBubbleType>::names) out.emplace_back(n);
    return out;
  }();
  return names;
}

bool IsKnownTileName(std::string_view name) {
  const auto& names = AllTileNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::optional<TilePtr> ParseTileToken(std::string_view token, std::string& error) {
  // An optional holding a null pointer is an empty cell; nullopt is a failure.
  if (token == ".") return TilePtr{};
  std::string_view name = token;
  CoverType cover = CoverType::None;
  // Cuts at the first plus: "Red+Ice" gives "Red" and "Ice", while "Red+Ice+Cloud" asks for a
  // cover "Ice+Cloud" and fails.
  if (auto plus = token.find('+'); plus != std::string_view::npos) {
    name = token.substr(0, plus);
    auto cover_name = token.substr(plus + 1);
    auto parsed = EnumFromName<CoverType>(cover_name);
    // "Red+None" is refused too: a cell without a cover is written plainly as "Red".
    if (!parsed || *parsed == CoverType::None) {
      error = "unknown cover \"" + std::string(cover_name) + "\" in \"" + std::string(token) + "\"";
      return std::nullopt;
    }
    cover = *parsed;
  }
  TilePtr tile = TileFromName(name, cover);
  if (!tile) {
    error = "unknown tile \"" + std::string(name) + "\"";
    return std::nullopt;
  }
  // TileFromName has already dropped the cover of a blocker, booster or collectable, so without
  // this test "Stone+Ice" would load as a plain "Stone".
  if (cover != CoverType::None && !dynamic_cast<const BubbleTileInfo*>(tile.get()) &&
      !dynamic_cast<const RandomBubbleTileInfo*>(tile.get())) {
    error = "a cover is allowed only on colour and random cells, not on \"" + std::string(token) + "\"";
    return std::nullopt;
  }
  return tile;
}

CoverType TileCover(const TileInfo* tile) {
  // A cast of a null pointer gives null, so an empty cell falls through to None.
  if (auto* b = dynamic_cast<const BubbleTileInfo*>(tile)) return b->CoverType;
  if (auto* r = dynamic_cast<const RandomBubbleTileInfo*>(tile)) return r->CoverType;
  return CoverType::None;
}

std::string TileToken(const TileInfo* tile) {
  if (!tile) return ".";
  std::string token = tile->GetTileName();
  if (CoverType cover = TileCover(tile); cover != CoverType::None) token += "+" + std::string(EnumName(cover));
  return token;
}

}  // namespace PellmoraKit
