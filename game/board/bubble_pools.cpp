/*
 * Places pooled effects; a pool that yields no object gives null.
 */
#include "game/board/bubble_pools.h"

pf::GameObject* PlaceEffect(ObjectPool* pool, pf::Vec3 position) {
  if (!pool) return nullptr;
  pf::GameObject* fx = pool->GetObject();
  if (fx) fx->transform().SetPosition(position);
  return fx;
}
