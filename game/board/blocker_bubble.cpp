/*
 * Gives blocker bubbles their names, destroy rule and explosion effect, and keeps their looks in
 * step with their state. A rock's tint changes together with isStone, and its name follows that
 * flag. A timed blocker redraws its label after each change its methods make to roundCount.
 */
#include "game/board/blocker_bubble.h"

#include "game/board/bubble_pools.h"
#include "game/board/tile_info.h"
#include "platform/render/sprite.h"

using namespace PellmoraKit;

std::string BlockerBubble::GetBubbleName() { return BlockerTileName(Type); }

bool BlockerBubble::CanBeDestroyed() {
  return Type != BlockerBubbleType::IronBubble && Type != BlockerBubbleType::SpikeBubble;
}

void BlockerBubble::ShowExplosionFx(FxPool* fxPool) {
  if (fxPool) PlaceEffect(fxPool->GetBlockerBubbleParticlePool(Type), transform().position());
}

namespace {
void TintPicture(pf::GameObject* bubble, pf::Color tint) {
  // The picture is child 0; without it or a sprite renderer the tint is skipped, yet the caller
  // still flips isStone.
  pf::GameObject* picture = bubble->GetChild(0);
  if (auto* renderer = picture ? picture->GetComponentInChildren<pf::SpriteRenderer>(true) : nullptr)
    renderer->SetColor(tint);
}
}  // namespace

std::string RockBubble::GetBubbleName() { return isStone ? "Stone" : BlockerBubble::GetBubbleName(); }

void RockBubble::Reset() {
  TintPicture(gameObject(), kRockTint);
  isStone = false;
}

void RockBubble::Downgrade() {
  TintPicture(gameObject(), pf::Color::White());
  isStone = true;
}

void TimedBlockerBubble::ResetCount() {
  roundCount = 0;
  ShowCount();
}

void TimedBlockerBubble::IncreaseCount() {
  roundCount += 1;
  ShowCount();
}

void TimedBlockerBubble::SetCount(int count) {
  roundCount = count;
  ShowCount();
}

void TimedBlockerBubble::ShowCount() {
  // With roundLimit 3, roundCount 0 shows 4, and roundCount 3, where IsDue turns true, shows 1.
  if (auto* label = countDownText.Get()) label->text = std::to_string(roundLimit + 1 - roundCount);
}
