#include "game/board/booster_bubble.h"

#include "game/board/board_effects.h"
#include "game/board/bubble_pools.h"
#include "game/board/color_bubble.h"
#include "game/board/level.h"
#include "game/board/level_utils.h"

using namespace PellmoraKit;

namespace {
// The live bubbles of a row in slot order.
std::vector<Bubble*> RowOf(const Level& level, int row) {
  std::vector<Bubble*> out;
  if (row < 0 || row >= level.Rows) return out;
  for (int c = 0; c < level.Width(row); ++c)
    if (Bubble* b = level.GetTile(row, c)) out.push_back(b);
  return out;
}
}  // namespace

std::string BoosterBubble::GetBubbleName() { return std::string(EnumName(Type)); }

void BoosterBubble::ShowExplosionFx(FxPool* fxPool) {
  if (fxPool) PlaceEffect(fxPool->GetBoosterBubbleParticlePool(Type), transform().position());
}

std::vector<Bubble*> BombBubble::Resolve(Level& level, Bubble*) {
  auto out = LevelUtils::GetNeighbours(level, this);
  out.push_back(this);
  return out;
}

std::vector<Bubble*> HorizontalBombBubble::Resolve(Level& level, Bubble*) { return RowOf(level, Row); }

std::vector<Bubble*> ColorBombBubble::Resolve(Level& level, Bubble* shotBubble) {
  std::vector<Bubble*> out;
  if (auto* shot = As<ColorBubble>(shotBubble)) {
    for (int r = 0; r < level.Rows; ++r)
      for (int c = 0; c < level.Width(r); ++c)
        if (auto* color = As<ColorBubble>(level.GetTile(r, c)); color && color->Type == shot->Type && color->Visible())
          out.push_back(color);
  }
  out.push_back(this);
  return out;
}

std::vector<Bubble*> EnergyFillBubble::Resolve(Level&, Bubble*) { return {this}; }

std::vector<Bubble*> BubbleTreasure::Resolve(Level&, Bubble*) {
  BoardSound::Play("Recover");
  BoardAnimation::Play(gameObject(), "Shake");
  return {};
}

std::vector<Bubble*> AddBubbleBooster::Resolve(Level&, Bubble*) {
  BoardSound::Play("Recover");
  return {this};
}

std::string PurchasableBoosterBubble::GetBubbleName() { return std::string(EnumName(Type)) + "Booster"; }

std::vector<Bubble*> BombBoosterBubble::Resolve(Level& level, Bubble*, Bubble*) {
  auto out = LevelUtils::GetNeighboursInRadius(level, this, 2);
  out.push_back(this);
  return out;
}

std::vector<Bubble*> HorizontalBombBoosterBubble::Resolve(Level& level, Bubble*, Bubble* touchedBubble) {
  if (!touchedBubble) return {};
  return RowOf(level, touchedBubble->Row);
}

std::vector<Bubble*> RainbowBoosterBubble::Resolve(Level& level, Bubble*, Bubble*) {
  std::vector<Bubble*> out;
  for (Bubble* n : LevelUtils::GetNeighbours(level, this))
    if (auto* color = As<ColorBubble>(n)) {
      auto group = LevelUtils::GetMatches(level, color);
      out.insert(out.end(), group.begin(), group.end());
    }
  out.push_back(this);
  return out;
}
