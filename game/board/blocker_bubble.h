#pragma once
// Blockers: bubbles that do not match by colour. Rocks crack into stones; timed blockers count
// rounds and act every few of them (bombs and factories).
#include <string>

#include "game/board/bubble.h"
#include "game/board/enums.h"

class BlockerBubble : public Bubble {
 public:
  BlockerBubble() { kind = BubbleKind::Blocker; }
  using KindClass = BlockerBubble;
  static constexpr bool IsKind(BubbleKind k) { return PellmoraKit::IsBlockerKind(k); }
  PellmoraKit::BlockerBubbleType Type = PellmoraKit::BlockerBubbleType::Stone;

  // "Sticky" for a sticky bubble, "Void" for a void bubble, otherwise the enumerator's name.
  std::string GetBubbleName() override;
  // Iron and spike bubbles cannot be destroyed.
  bool CanBeDestroyed() override;
  // The blocker's own effect; none when its pool entry is empty.
  void ShowExplosionFx(FxPool* fxPool) override;
};

// A rock: the first hit cracks it into a stone, the second destroys it.
class RockBubble : public BlockerBubble {
 public:
  using KindClass = RockBubble;
  static constexpr bool IsKind(BubbleKind k) { return k == BubbleKind::Rock; }
  RockBubble() {
    kind = BubbleKind::Rock;
    Type = PellmoraKit::BlockerBubbleType::RockBubble;
  }
  bool isStone = false;

  // "Stone" while cracked, else as a blocker.
  std::string GetBubbleName() override;
  // Back to a whole rock (grey picture).
  void Reset();
  // Cracked into a stone (white picture).
  void Downgrade();

  static constexpr pf::Color kRockTint{0.5f, 0.5f, 0.5f, 1};
};

// The text a timed blocker shows: rounds left until it acts. The bubble art draws it.
class BubbleLabel : public pf::Component {
 public:
  std::string text;
};

// A blocker that acts every roundLimit round ends (timed bombs and factories).
class TimedBlockerBubble : public BlockerBubble {
 public:
  TimedBlockerBubble() { kind = BubbleKind::TimedBlocker; }
  using KindClass = TimedBlockerBubble;
  static constexpr bool IsKind(BubbleKind k) { return k == BubbleKind::TimedBlocker; }
  int roundCount = 0;
  // Authored on the template.
  int roundLimit = 3;
  // May be missing.
  pf::Ref<BubbleLabel> countDownText;

  void ResetCount();
  void IncreaseCount();
  // Shows the count the rules keep.
  void SetCount(int count);
  // Whether it acts at this round end.
  bool IsDue() const { return roundCount >= roundLimit; }

 private:
  void ShowCount();
};
