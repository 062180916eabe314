#pragma once
// The class of a bubble, one value per class that can be made. The rules ask it of every cell
// they look at, so it is a value rather than a cast. The booster kinds of each family stay
// together: the families test a range.
namespace PellmoraKit {

enum class BubbleKind : unsigned char {
  Plain,
  Color,
  Blocker,
  Rock,
  TimedBlocker,
  Bomb,
  HorizontalBomb,
  ColorBomb,
  EnergyFill,
  BubbleTreasure,
  AddBubble,
  BombBooster,
  HorizontalBombBooster,
  RainbowBooster,
  Special,
  Collectable
};

constexpr bool IsBlockerKind(BubbleKind k) {
  return k == BubbleKind::Blocker || k == BubbleKind::Rock || k == BubbleKind::TimedBlocker;
}
// A booster on the board (it goes off when touched or popped).
constexpr bool IsBoosterKind(BubbleKind k) { return k >= BubbleKind::Bomb && k <= BubbleKind::AddBubble; }
// A booster bought for one game and shot from the launcher.
constexpr bool IsBoughtBoosterKind(BubbleKind k) {
  return k >= BubbleKind::BombBooster && k <= BubbleKind::RainbowBooster;
}

}  // namespace PellmoraKit
