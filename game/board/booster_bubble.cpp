/*
 * Names boosters by their enumerators and places their explosion effects.
 */
#include "game/board/booster_bubble.h"

#include "game/board/bubble_pools.h"

using namespace PellmoraKit;

std::string BoosterBubble::GetBubbleName() { return std::string(EnumName(Type)); }

void BoosterBubble::ShowExplosionFx(FxPool* fxPool) {
  // Without a pool the explosion shows no effect.
  if (fxPool) PlaceEffect(fxPool->GetBoosterBubbleParticlePool(Type), transform().position());
}

std::string PurchasableBoosterBubble::GetBubbleName() { return std::string(EnumName(Type)) + "Booster"; }
