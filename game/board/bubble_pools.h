#pragma once
// The scene's pools of bubbles, covers and particle effects, one per kind and type. Every list is
// indexed by the numeric value of its enumeration; an entry may be empty where a kind has no
// template (a blocker without an effect).
#include <vector>

#include "foundation/object_pool.h"
#include "game/board/enums.h"
#include "game/board/special_bubble.h"
#include "platform/core/object.h"

using PoolList = std::vector<pf::Ref<ObjectPool>>;

// The entry of a pool list at an enumeration value; null when the list has no such entry.
template <class E>
ObjectPool* PoolAt(const PoolList& pools, E type) {
  auto i = static_cast<size_t>(static_cast<int>(type));
  return i < pools.size() ? pools[i].Get() : nullptr;
}

class BubblePool : public pf::Component {
 public:
  PoolList ColorBubblePools;               // by ColorBubbleType
  PoolList BoosterBubblePools;             // by BoosterBubbleType
  PoolList BlockerBubblePools;             // by BlockerBubbleType
  PoolList CollectableBubblePools;         // by CollectableBubbleType
  PoolList CoverPools;                     // by CoverType; entry 0 (None) unused
  PoolList PurchasableBoosterBubblePools;  // by PurchasableBoosterBubbleType
  // Its object is the parent of the launcher's skill bubbles.
  pf::Ref<ObjectPool> EnergyBubblePool;
  // The leaves above the top row.
  pf::Ref<ObjectPool> LeafPool;

  ObjectPool* GetColorBubblePool(PellmoraKit::ColorBubbleType type) const { return PoolAt(ColorBubblePools, type); }
  ObjectPool* GetBoosterBubblePool(PellmoraKit::BoosterBubbleType type) const {
    return PoolAt(BoosterBubblePools, type);
  }
  ObjectPool* GetBlockerBubblePool(PellmoraKit::BlockerBubbleType type) const {
    return PoolAt(BlockerBubblePools, type);
  }
  ObjectPool* GetCollectableBubblePool(PellmoraKit::CollectableBubbleType type) const {
    return PoolAt(CollectableBubblePools, type);
  }
  ObjectPool* GetCoverPool(PellmoraKit::CoverType type) const { return PoolAt(CoverPools, type); }
  ObjectPool* GetPurchasableBoosterBubblePool(PellmoraKit::PurchasableBoosterBubbleType type) const {
    return PoolAt(PurchasableBoosterBubblePools, type);
  }
};

class FxPool : public pf::Component {
 public:
  PoolList ColorBubbleParticlePools;        // by ColorBubbleType
  PoolList BlockerBubbleParticlePools;      // by BlockerBubbleType; an entry may be empty
  PoolList BoosterBubbleParticlePools;      // by BoosterBubbleType
  PoolList CollectableBubbleParticlePools;  // by CollectableBubbleType
  PoolList CoverParticlePools;              // by CoverType
  PoolList SpecialBubbleParticlePools;      // by SpecialBubbleType
  // The effect of a removed leaf.
  pf::Ref<ObjectPool> LeafParticlePool;
  // The burst where a skill bubble or a purchasable booster ends its shot.
  pf::Ref<ObjectPool> EnergyBubblePool;

  ObjectPool* GetColorBubbleParticlePool(PellmoraKit::ColorBubbleType type) const {
    return PoolAt(ColorBubbleParticlePools, type);
  }
  ObjectPool* GetBlockerBubbleParticlePool(PellmoraKit::BlockerBubbleType type) const {
    return PoolAt(BlockerBubbleParticlePools, type);
  }
  ObjectPool* GetBoosterBubbleParticlePool(PellmoraKit::BoosterBubbleType type) const {
    return PoolAt(BoosterBubbleParticlePools, type);
  }
  ObjectPool* GetCollectableBubbleParticlePool(PellmoraKit::CollectableBubbleType type) const {
    return PoolAt(CollectableBubbleParticlePools, type);
  }
  ObjectPool* GetCoverParticlePool(PellmoraKit::CoverType type) const { return PoolAt(CoverParticlePools, type); }
  ObjectPool* GetSpecialBubbleParticlePool(SpecialBubble::SpecialBubbleType type) const {
    return PoolAt(SpecialBubbleParticlePools, type);
  }
};

// Takes one effect from the pool and puts it at the position; nothing without a pool. Returns
// the effect object.
pf::GameObject* PlaceEffect(ObjectPool* pool, pf::Vec3 position);
