/*
 * Plays out the removal of a bubble or a leaf, then returns the object to its pool or destroys it
 * when it has none. Falling leaves the motion to physics and starts two coroutines side by side,
 * one for the fade and one for the return. Leaf counts time in Update once Destroy has set its
 * flag. Both reset their state in OnEnable, because a pooled copy goes through the same steps
 * again.
 */
#include "game/board/falling.h"

#include "foundation/object_pool.h"
#include "game/board/board_effects.h"
#include "game/board/bubble.h"
#include "game/board/bubble_pools.h"
#include "game/board/color_bubble.h"
#include "platform/core/random.h"
#include "platform/core/time.h"

void Falling::Awake() {
  for (auto* child : gameObject()->Children())
    if (auto* renderer = child->GetComponentInChildren<pf::SpriteRenderer>(true)) {
      spriteRenderer = renderer;
      break;
    }
  circleCollider = GetComponent<pf::CircleCollider2D>();
  body = GetComponent<pf::Rigidbody2D>();
}

void Falling::OnEnable() {
  falling = false;
  if (spriteRenderer) spriteRenderer->SetAlpha(1);
  if (circleCollider) circleCollider->SetEnabled(true);
  // A copy taken from the pool again must not keep the push of its last fall.
  if (body) body->SetVelocity({0, 0});
}

void Falling::Fall() {
  falling = true;
  if (auto* bubble = GetComponent<Bubble>()) bubble->IsFalling = true;
  if (circleCollider) circleCollider->SetEnabled(false);
  const int side = pf::Random::Range(0, 2);
  const float vx = pf::Random::Range(1.0f, 1.5f);
  const float vy = pf::Random::Range(2.0f, 2.5f);
  if (body) {
    // A resting bubble's body is static; a falling one is thrown and pulled down by gravity.
    body->SetBodyType(pf::RigidbodyType2D::Dynamic);
    body->SetVelocity({side == 0 ? vx : -vx, vy});
  }
  // On an inactive object neither coroutine is started, so it does not fade and is not returned
  // from here.
  if (!gameObject()->activeInHierarchy()) return;
  StartCoroutine(FadeOut());
  StartCoroutine(Remove());
}

void Falling::FixedUpdate() {
  if (!falling || !body) return;
  body->SetVelocity(body->velocity() + pf::Physics2D::gravity() * (kExtraGravity * pf::Time::fixedDeltaTime()));
}

pf::Routine Falling::FadeOut() {
  co_await pf::WaitForSeconds{kFadeDelay};
  float elapsed = 0;
  while (elapsed < kFadeTime) {
    co_await pf::NextFrame{};
    elapsed += pf::Time::deltaTime();
    // After 0.125 s of fading alpha is 0.5; the clamp holds it at 0 when the last frame runs past
    // 0.25 s.
    if (spriteRenderer) spriteRenderer->SetAlpha(std::max(0.f, 1 - elapsed / kFadeTime));
  }
}

pf::Routine Falling::Remove() {
  if (auto* color = GetComponent<ColorBubble>(); color && color->CoverType != PellmoraKit::CoverType::None) {
    // The cover leaves before the wait, so it does not fall along with the bubble.
    color->CoverType = PellmoraKit::CoverType::None;
    color->ReturnCoverObject();
  }
  co_await pf::WaitForSeconds{kRemoveDelay};
  auto* marker = GetComponent<PooledObject>();
  if (ObjectPool* pool = marker ? marker->Pool.Get() : nullptr)
    pool->ReturnObject(gameObject());
  else
    pf::Destroy(gameObject());
}

void Leaf::Awake() {
  mouth = gameObject()->GetChild(1);
  tears = gameObject()->GetChild(2);
}

void Leaf::OnEnable() {
  destroy = false;
  accTime = 0;
}

// A second call during the wait does not restart the count, as accTime is zeroed only in OnEnable.
void Leaf::Destroy() { destroy = true; }

void Leaf::PlayParticleFx() {
  if (fxPool) PlaceEffect(fxPool->LeafParticlePool.Get(), transform().position());
}

void Leaf::Update() {
  if (!destroy) return;
  accTime += pf::Time::deltaTime();
  if (accTime < DestroyDelay) return;
  destroy = false;
  // Animation, mouth and tears are reset before the return, so that the next loan of this copy
  // does not start with the look of a removed leaf.
  BoardAnimation::Trigger(gameObject(), "Reset");
  if (mouth) mouth->transform().SetLocalScale({1, 1, 1});
  if (tears) tears->SetActive(true);
  auto* marker = GetComponent<PooledObject>();
  if (ObjectPool* pool = marker ? marker->Pool.Get() : nullptr)
    pool->ReturnObject(gameObject());
  else
    pf::Destroy(gameObject());
}
