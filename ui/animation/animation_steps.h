#pragma once
// The stepping law shared by the timed animations, and the subtree walk of the setters.
#include <algorithm>
#include <functional>
#include <utility>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/time.h"

namespace anim {

// Accumulated scaled time against a duration.
class Progress {
 public:
  explicit Progress(float duration) : duration_(duration) {}
  // Adds a frame's time; true once the duration is reached (at once for a duration of 0 or less).
  bool Advance(float dt) {
    elapsed_ += dt;
    return duration_ <= 0 || elapsed_ >= static_cast<double>(duration_) - 1e-6;
  }
  float t() const { return duration_ <= 0 ? 1.f : pf::Clamp01(static_cast<float>(elapsed_ / duration_)); }

 private:
  float duration_;
  double elapsed_ = 0;
};

// Linear blend that lands exactly on b at t = 1.
inline float Mix(float a, float b, float t) { return t >= 1 ? b : a + (b - a) * std::max(t, 0.f); }
inline pf::Vec2 Mix(pf::Vec2 a, pf::Vec2 b, float t) { return {Mix(a.x, b.x, t), Mix(a.y, b.y, t)}; }
inline pf::Vec3 Mix(pf::Vec3 a, pf::Vec3 b, float t) { return {Mix(a.x, b.x, t), Mix(a.y, b.y, t), Mix(a.z, b.z, t)}; }
inline pf::Color Mix(pf::Color a, pf::Color b, float t) {
  return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t), Mix(a.a, b.a, t)};
}

inline pf::Ref<pf::Object> LifeOf(pf::Transform* t) { return pf::Ref<pf::Object>(t ? t->gameObject() : nullptr); }

// A timed animation: begin() runs on the first step, reads the target and returns apply(t),
// which is called with 0 at once, with the progress on every later frame and with 1 at the end.
template <class Begin>
pf::Routine Animate(pf::Ref<pf::Object> life, float duration, Begin begin, std::function<void()> func) {
  if (!life) co_return;
  auto apply = begin();
  apply(0.f);
  Progress progress(duration);
  for (;;) {
    co_await pf::NextFrame{};
    if (!life) co_return;
    if (progress.Advance(pf::Time::deltaTime())) break;
    apply(progress.t());
  }
  apply(1.f);
  if (func) func();
}

// A fade of a subtree from one alpha to another through one of the subtree setters.
template <class Setter>
pf::Routine Fade(pf::Transform* targetT, float duration, float from, float to, Setter set,
                 std::function<void()> func) {
  return Animate(
      LifeOf(targetT), duration,
      [targetT, from, to, set] { return [targetT, from, to, set](float t) { set(targetT, Mix(from, to, t)); }; },
      std::move(func));
}

// Calls fn on every component of type T in the subtree of t: t first, then its children in order,
// depth first. Hidden objects take part; objects being destroyed do not.
template <class T, class F>
void ForEachInSubtree(pf::Transform* t, F&& fn) {
  if (!t) return;
  pf::GameObject* go = t->gameObject();
  if (!go || go->IsDestroyPending()) return;
  for (const auto& c : go->Components())
    if (!c->IsDestroyPending())
      if (auto* x = dynamic_cast<T*>(c.get())) fn(x);
  for (int i = 0; i < go->ChildCount(); ++i) ForEachInSubtree<T>(&go->GetChild(i)->transform(), fn);
}

}  // namespace anim
