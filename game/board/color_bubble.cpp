/*
 * Keeps a colour bubble reusable between pool loans: Awake remembers the picture child and its
 * scale, OnEnable restores that scale and clears the cover type, and OnDisable restores it again
 * and sends a remaining cover back. While enabled, Update triggers the blink. CloudCover works
 * alike, putting back its first sprite and its sorting order when disabled.
 */
#include "game/board/color_bubble.h"

#include "foundation/object_pool.h"
#include "game/board/board_effects.h"
#include "game/board/bubble_pools.h"
#include "platform/core/random.h"
#include "platform/core/time.h"

using namespace PellmoraKit;

bool ColorBubble::Visible() const {
  pf::GameObject* child = gameObject()->GetChild(0);
  auto* visibility = child ? child->GetComponent<UpdateVisibility>() : nullptr;
  return visibility && visibility->Visible();
}

std::string ColorBubble::GetBubbleName() { return std::string(EnumName(Type)); }

void ColorBubble::ShowExplosionFx(FxPool* fxPool) {
  if (fxPool) PlaceEffect(fxPool->GetColorBubbleParticlePool(Type), transform().position());
}

pf::GameObject* ColorBubble::CoverObject() const { return gameObject()->GetChild(1); }

// The marker on the cover names the pool to return to; a cover without a marker, or whose pool is
// gone, is destroyed.
void ColorBubble::ReturnCoverObject() {
  pf::GameObject* cover = CoverObject();
  if (!cover) return;
  auto* marker = cover->GetComponent<PooledObject>();
  if (ObjectPool* pool = marker ? marker->Pool.Get() : nullptr)
    pool->ReturnObject(cover);
  else
    pf::Destroy(cover);
}

void ColorBubble::Awake() {
  Bubble::Awake();
  childTransform = gameObject()->GetChild(0);
  if (childTransform) originalScale = childTransform->transform().localScale();
}

void ColorBubble::OnEnable() {
  Bubble::OnEnable();
  if (childTransform) childTransform->transform().SetLocalScale(originalScale);
  CoverType = PellmoraKit::CoverType::None;
}

void ColorBubble::OnDisable() {
  Bubble::OnDisable();
  if (childTransform) childTransform->transform().SetLocalScale(originalScale);
  if (gameObject()->ChildCount() >= 2) ReturnCoverObject();
}

void ColorBubble::Update() {
  accTime += pf::Time::deltaTime();
  if (accTime < kBlinkPeriod) return;
  // The count restarts whether or not a blink follows, so a missed chance means another full 5 s.
  accTime = 0;
  if (pf::Random::Range(0, 2) == 0) BoardAnimation::Trigger(childTransform.Get(), "Blink");
}

void CloudCover::Awake() { spriteRenderer = GetComponentInChildren<pf::SpriteRenderer>(true); }

// As for bubbles: the picture is taken once the template is complete.
void CloudCover::Start() {
  if (spriteRenderer) originalSprite = spriteRenderer->sprite();
}

void CloudCover::OnDisable() {
  if (!spriteRenderer) return;
  // A cover disabled before Start has no saved picture and keeps its current one.
  if (originalSprite) spriteRenderer->SetSprite(originalSprite);
  spriteRenderer->SetSortingOrder(2);
}
