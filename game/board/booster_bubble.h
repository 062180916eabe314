#pragma once
// Boosters on the board, which go off when the shot lands next to them or when they are popped,
// and the purchasable boosters that the player shoots from the launcher. What each explosion
// takes is the rules' (RulesModel); these are their pictures.
#include <string>

#include "game/board/bubble.h"
#include "game/board/enums.h"

class BoosterBubble : public Bubble {
 public:
  using KindClass = BoosterBubble;
  static constexpr bool IsKind(BubbleKind k) { return PellmoraKit::IsBoosterKind(k); }
  PellmoraKit::BoosterBubbleType Type = PellmoraKit::BoosterBubbleType::Bomb;

  // The enumerator's name.
  std::string GetBubbleName() override;
  void ShowExplosionFx(FxPool* fxPool) override;
};

// Its live neighbours, then itself.
class BombBubble : public BoosterBubble {
 public:
  BombBubble() {
    kind = BubbleKind::Bomb;
    Type = PellmoraKit::BoosterBubbleType::Bomb;
  }
  using KindClass = BombBubble;
  static constexpr bool IsKind(BubbleKind k) { return k == BubbleKind::Bomb; }
};

// Every live bubble of its row, itself among them.
class HorizontalBombBubble : public BoosterBubble {
 public:
  HorizontalBombBubble() {
    kind = BubbleKind::HorizontalBomb;
    Type = PellmoraKit::BoosterBubbleType::HorizontalBomb;
  }
  using KindClass = HorizontalBombBubble;
  static constexpr bool IsKind(BubbleKind k) { return k == BubbleKind::HorizontalBomb; }
};

// Every colour bubble on screen of the shot's colour, then itself; only itself when the shot is
// not a colour bubble.
class ColorBombBubble : public BoosterBubble {
 public:
  ColorBombBubble() {
    kind = BubbleKind::ColorBomb;
    Type = PellmoraKit::BoosterBubbleType::ColorBomb;
  }
  using KindClass = ColorBombBubble;
  static constexpr bool IsKind(BubbleKind k) { return k == BubbleKind::ColorBomb; }
};

// Itself; landing next to it fills the skill.
class EnergyFillBubble : public BoosterBubble {
 public:
  EnergyFillBubble() {
    kind = BubbleKind::EnergyFill;
    Type = PellmoraKit::BoosterBubbleType::EnergyFillBubble;
  }
  using KindClass = EnergyFillBubble;
  static constexpr bool IsKind(BubbleKind k) { return k == BubbleKind::EnergyFill; }
};

// Nothing, not even itself: it shakes and gives bubbles every time it is touched.
class BubbleTreasure : public BoosterBubble {
 public:
  BubbleTreasure() {
    kind = BubbleKind::BubbleTreasure;
    Type = PellmoraKit::BoosterBubbleType::BubbleTreasure;
  }
  using KindClass = BubbleTreasure;
  static constexpr bool IsKind(BubbleKind k) { return k == BubbleKind::BubbleTreasure; }
};

// Itself; landing next to it gives bubbles.
class AddBubbleBooster : public BoosterBubble {
 public:
  AddBubbleBooster() {
    kind = BubbleKind::AddBubble;
    Type = PellmoraKit::BoosterBubbleType::AddBubbleBooster;
  }
  using KindClass = AddBubbleBooster;
  static constexpr bool IsKind(BubbleKind k) { return k == BubbleKind::AddBubble; }
};

// A booster bought for one game and shot from the launcher.
class PurchasableBoosterBubble : public Bubble {
 public:
  using KindClass = PurchasableBoosterBubble;
  static constexpr bool IsKind(BubbleKind k) { return PellmoraKit::IsBoughtBoosterKind(k); }
  PellmoraKit::PurchasableBoosterBubbleType Type = PellmoraKit::PurchasableBoosterBubbleType::CircleBomb;

  // The enumerator's name followed by "Booster", as "RainbowBubbleBooster".
  std::string GetBubbleName() override;
};

// Everything within two steps of where it landed (itself first), then itself again.
class BombBoosterBubble : public PurchasableBoosterBubble {
 public:
  BombBoosterBubble() {
    kind = BubbleKind::BombBooster;
    Type = PellmoraKit::PurchasableBoosterBubbleType::CircleBomb;
  }
  using KindClass = BombBoosterBubble;
  static constexpr bool IsKind(BubbleKind k) { return k == BubbleKind::BombBooster; }
};

// Every live bubble of the touched bubble's row.
class HorizontalBombBoosterBubble : public PurchasableBoosterBubble {
 public:
  HorizontalBombBoosterBubble() {
    kind = BubbleKind::HorizontalBombBooster;
    Type = PellmoraKit::PurchasableBoosterBubbleType::HorizontalBomb;
  }
  using KindClass = HorizontalBombBoosterBubble;
  static constexpr bool IsKind(BubbleKind k) { return k == BubbleKind::HorizontalBombBooster; }
};

// The whole colour group of every colour neighbour, then itself.
class RainbowBoosterBubble : public PurchasableBoosterBubble {
 public:
  RainbowBoosterBubble() {
    kind = BubbleKind::RainbowBooster;
    Type = PellmoraKit::PurchasableBoosterBubbleType::RainbowBubble;
  }
  using KindClass = RainbowBoosterBubble;
  static constexpr bool IsKind(BubbleKind k) { return k == BubbleKind::RainbowBooster; }
};
