/*
 * Builds routines that move, scale, rotate, shake and fade objects, plus the chains and loops that
 * combine them. Most timed members hand Animate or Fade a life guard, a duration and the work for
 * each step; a setup lambda reads start values when the routine starts and returns the setter that
 * later steps call with progress t. The z shake and the endless moves are coroutines of their own,
 * so they hold the guard themselves and test it after every wait before touching the raw target
 * pointer.
 */
#include "ui/animation/animation_manager.h"

#include <utility>

#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/render/sprite.h"
#include "ui/animation/animation_steps.h"

using namespace pf;
using anim::Animate;
using anim::Mix;

// ---- Moves, scales, rotations ----

Routine AnimationManager::ILocalMoveTo(Transform* targetT, Vec2 from, Vec2 to, float moveTime, FuncCallBack func) {
  // Both ends get z 0, so an object standing at another z is put at 0 from the first step on.
  return ILocalMoveTo(targetT, Vec3{from.x, from.y, 0}, Vec3{to.x, to.y, 0}, moveTime, std::move(func));
}

Routine AnimationManager::ILocalMoveTo(Transform* targetT, Vec3 from, Vec3 to, float moveTime, FuncCallBack func) {
  // The guard is taken here, when the routine is built, while the lambdas capture only the plain
  // pointer and rely on it.
  return Animate(anim::LifeOf(targetT), moveTime,
                 [targetT, from, to] {
                   return [targetT, from, to](float t) { targetT->SetLocalPosition(Mix(from, to, t)); };
                 },
                 std::move(func));
}

Routine AnimationManager::IWorldMoveTo(Transform* targetT, Vec2 from, Vec2 to, float moveTime, FuncCallBack func) {
  return Animate(anim::LifeOf(targetT), moveTime,
                 [targetT, from, to] {
                   return [targetT, from, to](float t) { targetT->SetPosition(Vec3(Mix(from, to, t))); };
                 },
                 std::move(func));
}

Routine AnimationManager::ILocalScaleTo(Transform* targetT, Vec2 to, float scaleTime, FuncCallBack func) {
  return Animate(anim::LifeOf(targetT), scaleTime,
                 [targetT, to] {
                   // Read at the start and not when built, so in a chain it picks up the scale the
                   // previous routine left. From 1 to 1.5, t = 0.5 gives 1.25.
                   Vec2 from = targetT->localScale().xy();
                   return [targetT, from, to](float t) { targetT->SetLocalScale(Vec3(Mix(from, to, t))); };
                 },
                 std::move(func));
}

Routine AnimationManager::ILocalRotateZTo(Transform* targetT, float to, float rotateTime, FuncCallBack func) {
  return Animate(anim::LifeOf(targetT), rotateTime,
                 [targetT, to] {
                   float from = targetT->localRotation();
                   return [targetT, from, to](float t) { targetT->SetLocalRotation(Mix(from, to, t)); };
                 },
                 std::move(func));
}

Routine AnimationManager::IRandomShake(Transform* targetT, float amplitude, float duration, FuncCallBack func) {
  return Animate(anim::LifeOf(targetT), duration,
                 [targetT, amplitude] {
                   // Recorded once: offsets are added to this point and not to the current
                   // position, so the shake can't drift.
                   Vec2 origin = targetT->localPosition().xy();
                   return [targetT, amplitude, origin](float t) {
                     // The last step must write the origin itself, or the object would stay at its
                     // last random offset.
                     if (t >= 1) {
                       targetT->SetLocalPosition(Vec3(origin));
                       return;
                     }
                     // Offsets are never negative: with amplitude 0.2 and x at 1, the object
                     // shakes between 1 and 1.2, not around 1.
                     float dx = Random::Range(0.f, amplitude);
                     float dy = Random::Range(0.f, amplitude);
                     targetT->SetLocalPosition(Vec3{origin.x + dx, origin.y + dy, 0});
                   };
                 },
                 std::move(func));
}

Routine AnimationManager::IShakeLocalZRotation(Transform* targetT, float amplitude, float duration,
                                               float waitBetweenShake, FuncCallBack func) {
  Ref<Object> life = anim::LifeOf(targetT);
  if (!life) co_return;
  const float start = targetT->localRotation();
  // Counts frame time, not waiting time: a duration of 0.5 at 0.02 s a frame takes about 25
  // swings, which with a wait of 0.1 last about 2.5 s.
  anim::Progress progress(duration);
  for (int swing = 0;; ++swing) {
    // Even swings go negative, odd ones positive: amplitude 30 gives -15, 15, -15. The starting
    // angle is not added.
    targetT->SetLocalRotation(amplitude * (swing % 2 == 0 ? -0.5f : 0.5f));
    co_await WaitForSeconds{waitBetweenShake};
    if (!life) co_return;
    // One frame's time per swing, whatever the wait was.
    if (progress.Advance(Time::deltaTime())) break;
  }
  targetT->SetLocalRotation(start);
  if (func) func();
}

// ---- Endless moves ----

Routine AnimationManager::ILocalMoveBackAndForthRepeat(Transform* targetT, Vec2 from, Vec2 to, float period) {
  Ref<Object> life = anim::LifeOf(targetT);
  if (!life) co_return;
  targetT->gameObject()->SetActive(true);
  for (;;) {
    co_await ILocalMoveTo(targetT, from, to, period / 2, nullptr);
    // A move also returns here when its target was destroyed, so without this test the loop would
    // go on to use a dead object.
    if (!life) co_return;
    co_await ILocalMoveTo(targetT, to, from, period / 2, nullptr);
    if (!life) co_return;
  }
}

Routine AnimationManager::IWorldMoveBackAndForthRepeat(Transform* targetT, Vec2 from, Vec2 to, float period) {
  Ref<Object> life = anim::LifeOf(targetT);
  for (;;) {
    // Covers both a target missing at the start and one lost during the way back.
    if (!life) co_return;
    co_await IWorldMoveTo(targetT, from, to, period / 2, nullptr);
    if (!life) co_return;
    co_await IWorldMoveTo(targetT, to, from, period / 2, nullptr);
  }
}

Routine AnimationManager::ILocalMoveToRepeat(Transform* targetT, Vec2 from, Vec2 to, float moveTime) {
  Ref<Object> life = anim::LifeOf(targetT);
  for (;;) {
    if (!life) co_return;
    co_await ILocalMoveTo(targetT, from, to, moveTime, nullptr);
  }
}

// ---- Chaining ----

Routine AnimationManager::ConcateTwoAnimation(Routine a, Routine b) {
  // The chain owns both routines through its by-value parameters. The second starts only once the
  // first has ended, so it reads its start values then.
  co_await std::move(a);
  co_await std::move(b);
}

Routine AnimationManager::ConcateThreeAnimation(Routine a, Routine b, Routine c) {
  co_await std::move(a);
  co_await std::move(b);
  co_await std::move(c);
}

Routine AnimationManager::ConcateAnimations(RoutineSequence sequence) {
  if (!sequence) co_return;
  for (;;) {
    // Asked for only after the previous routine has ended, so the sequence can decide its next
    // step from the state at that moment.
    std::optional<Routine> next = sequence();
    if (!next) break;
    co_await std::move(*next);
  }
  // Let go of whatever the sequence holds as soon as it is exhausted.
  sequence = nullptr;
}

Routine AnimationManager::ConcateAnimations(std::vector<Routine> routines) {
  // The vector is a by-value parameter kept in the coroutine's frame, so the reference stays valid
  // while a routine is awaited.
  for (Routine& r : routines) co_await std::move(r);
}

// ---- Utilities ----

void AnimationManager::ForeachChild(Transform* t, const std::function<void(Transform*)>& action) {
  if (!t || !action) return;
  for (GameObject* child : t->gameObject()->Children()) action(&child->transform());
}

void AnimationManager::SetLocalZDeg(Transform* targetT, float zDeg) {
  if (targetT) targetT->SetLocalRotation(zDeg);
}

void AnimationManager::SetAllActive(Transform* t) {
  if (!t) return;
  t->gameObject()->SetActive(true);
  for (GameObject* child : t->gameObject()->Children()) SetAllActive(&child->transform());
}

// ---- Sprites ----

void AnimationManager::SetAlpha(SpriteRenderer* renderer, float alpha) {
  if (renderer) renderer->SetAlpha(alpha);
}

void AnimationManager::SetColor(SpriteRenderer* renderer, Color color) {
  if (renderer) renderer->SetColor(color);
}

void AnimationManager::SetSpriteAlpha(Transform* t, float alpha) {
  // Every renderer gets the same absolute alpha, so a child that was at 0.5 beside a parent at 1
  // loses that difference.
  anim::ForEachInSubtree<SpriteRenderer>(t, [alpha](SpriteRenderer* r) { SetAlpha(r, alpha); });
}

Routine AnimationManager::IEmergeSprite(Transform* targetT, float hideTime, float fromAlpha) {
  return IAlphaChangeSprite(targetT, hideTime, fromAlpha, 1);
}

Routine AnimationManager::IHideSprite(Transform* targetT, float hideTime, float targetAlpha, FuncCallBack callback) {
  // The fade starts from 1 whatever the current alpha, so a half-transparent sprite first jumps to
  // opaque.
  return anim::Fade(targetT, hideTime, 1, targetAlpha, &SetSpriteAlpha, std::move(callback));
}

Routine AnimationManager::IAlphaChangeSprite(Transform* targetT, float changeTime, float fromAlpha, float toAlpha) {
  return anim::Fade(targetT, changeTime, fromAlpha, toAlpha, &SetSpriteAlpha, nullptr);
}

Routine AnimationManager::IColorTransition(SpriteRenderer* spriteRenderer, Color from, Color to, float transitionTime,
                                           FuncCallBack func) {
  // The guard is the renderer itself, not its transform, so the routine ends with that component.
  return Animate(Ref<Object>(spriteRenderer), transitionTime,
                 [spriteRenderer, from, to] {
                   return [spriteRenderer, from, to](float t) { spriteRenderer->SetColor(Mix(from, to, t)); };
                 },
                 std::move(func));
}
