#pragma once
// The energy bubbles that a skill fires from the launcher, and the collectables of the board.
#include <array>
#include <string>

#include "game/board/bubble.h"
#include "game/board/enums.h"

class SpecialBubble : public Bubble {
 public:
  SpecialBubble() { kind = BubbleKind::Special; }
  using KindClass = SpecialBubble;
  static constexpr bool IsKind(BubbleKind k) { return k == BubbleKind::Special; }
  using SpecialBubbleType = PellmoraKit::SpecialBubbleType;

  SpecialBubbleType specialBubbleType = SpecialBubbleType::RingExplode;
  // The skill number of the skill that made this bubble, at the character's skill level: the
  // radius, rows or columns its landing takes. The launcher fills it in from the skill data.
  int propNum = 1;

  // "RingExplode", "Penetration", ...
  std::string GetBubbleName() override;
  void ShowExplosionFx(FxPool* fxPool) override;
};

class CollectableBubble : public Bubble {
 public:
  CollectableBubble() { kind = BubbleKind::Collectable; }
  using KindClass = CollectableBubble;
  static constexpr bool IsKind(BubbleKind k) { return k == BubbleKind::Collectable; }
  PellmoraKit::CollectableBubbleType Type = PellmoraKit::CollectableBubbleType::Fish;

  // "Fish".
  std::string GetBubbleName() override;
  void ShowExplosionFx(FxPool* fxPool) override;
};
