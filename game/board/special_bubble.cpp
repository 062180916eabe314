/*
 * Names skill and collectable bubbles after their enumerators and places each one's burst effect,
 * from the pool of its own type, where the bubble stands.
 */
#include "game/board/special_bubble.h"

#include "game/board/bubble_pools.h"

using namespace PellmoraKit;

std::string SpecialBubble::GetBubbleName() { return std::string(EnumName(specialBubbleType)); }

// Without a pool the bubble goes without an effect.
void SpecialBubble::ShowExplosionFx(FxPool* fxPool) {
  if (fxPool) PlaceEffect(fxPool->GetSpecialBubbleParticlePool(specialBubbleType), transform().position());
}

std::string CollectableBubble::GetBubbleName() { return std::string(EnumName(Type)); }

void CollectableBubble::ShowExplosionFx(FxPool* fxPool) {
  if (fxPool) PlaceEffect(fxPool->GetCollectableBubbleParticlePool(Type), transform().position());
}
