/*
 * Runs and draws a pool of short-lived 2D particles. Each frame Update hands a time step to
 * Simulate, which ages and moves the living particles, drops the expired ones, then walks the
 * emission clock and spawns new ones from the steady rate and the bursts. Drawing leaves the
 * simulation untouched: the canvas and world routes differ in the point mapping, pixel scale and
 * alpha they pass to the shared Draw.
 */
#include "platform/ui/particles.h"

#include <algorithm>
#include <cmath>

#include "platform/core/time.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_system.h"

namespace pf {

namespace {
uint64_t g_next_seed = 0x9E3779B97F4A7C15ull;

float Pick(const FloatRange& r, float t) { return r.min + (r.max - r.min) * t; }
}  // namespace

void ParticleEmitter::Awake() {
  UiSystem::EnsureInstalled();
  // Effects draw from their own random stream so they never shift the game's.
  rng_ = randomSeed ? randomSeed : (g_next_seed += 0x9E3779B97F4A7C15ull);
}

// A seed assigned after Awake takes effect here. Autoplay needs a clock still at zero, so an
// emitter that was played and stopped partway before Start stays stopped.
void ParticleEmitter::Start() {
  if (randomSeed) rng_ = randomSeed;
  if (playOnAwake && !playing_ && cycle_time_ == 0) Play();
}

void ParticleEmitter::Update() { Simulate(useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime()); }

// The state must not be zero, or each later value would be zero too; Awake swaps a zero randomSeed
// for a generated one.
float ParticleEmitter::Next01() {
  // xorshift64*
  rng_ ^= rng_ >> 12;
  rng_ ^= rng_ << 25;
  rng_ ^= rng_ >> 27;
  uint64_t v = rng_ * 0x2545F4914F6CDD1Dull;
  // Keeps the top 24 bits, as many as a float holds exactly, so the result stays below 1.
  return static_cast<float>(v >> 40) / static_cast<float>(1ull << 24);
}

void ParticleEmitter::Play() {
  playing_ = true;
  cycle_time_ = 0;
  emit_accumulator_ = 0;
  bursts_done_.assign(bursts.size(), false);
}

// Without clear, living particles keep moving in Simulate until their lifetime ends.
void ParticleEmitter::Stop(bool clear) {
  playing_ = false;
  if (clear) Clear();
}

void ParticleEmitter::Clear() { particles_.clear(); }

void ParticleEmitter::Emit(int count) { Spawn(count); }

// Particles beyond maxParticles are dropped, not queued. The order of the Next01 calls decides
// what a fixed seed produces, so reordering them changes seeded effects.
void ParticleEmitter::Spawn(int count) {
  Vec3 origin = simulateInWorldSpace ? transform().position() : Vec3{};
  for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
    Particle p;
    // The cone is centred on direction: 90 with a spread of 30 gives angles from 75 to 105.
    float angle = (direction + (Next01() - 0.5f) * spread) * kDeg2Rad;
    float speed = Pick(startSpeed, Next01());
    p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
    // The square root spreads starts evenly over the disc's area: a draw of 0.25 lands at half the
    // radius, which encloses a quarter of the area.
    float r = radius * std::sqrt(Next01()), a = Next01() * 2 * kPi;
    p.position = {origin.x + std::cos(a) * r, origin.y + std::sin(a) * r};
    // The floor keeps Draw's age / lifetime from dividing by zero.
    p.lifetime = std::max(0.001f, Pick(startLifetime, Next01()));
    p.size = Pick(startSize, Next01());
    p.rotation = Pick(startRotation, Next01());
    p.color = startColor;
    particles_.push_back(p);
  }
}

void ParticleEmitter::Simulate(float dt) {
  if (dt < 0) dt = 0;
  for (auto& p : particles_) {
    p.age += dt;
    p.velocity += gravity * dt;
    p.position += p.velocity * dt;
  }
  // Expired particles go before emission, which frees their places under maxParticles.
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
  if (!playing_) return;
  if (bursts_done_.size() != bursts.size()) bursts_done_.assign(bursts.size(), false);
  // At most 64 cycles are walked per call; time left after that is dropped.
  float remaining = dt;
  // Emission may cross the end of a cycle; loop cycles restart their bursts.
  for (int guard = 0; guard < 64 && playing_; ++guard) {
    float cycle = duration > 0 ? duration : 0.0001f;
    float step = std::min(remaining, cycle - cycle_time_);
    float before = cycle_time_;
    cycle_time_ += step;
    emit_accumulator_ += rateOverTime * step;
    // The fraction carries over: at rate 10 and steps of 0.016 each adds 0.16, so the seventh
    // reaches 1.12, spawns one and keeps 0.12.
    int n = static_cast<int>(emit_accumulator_);
    emit_accumulator_ -= static_cast<float>(n);
    Spawn(n);
    // Both ends of the window count, so a burst at time 0 fires on the first step; the flag stops
    // one lying on the border of two steps from firing twice.
    for (size_t i = 0; i < bursts.size(); ++i)
      if (!bursts_done_[i] && bursts[i].time >= before && bursts[i].time <= cycle_time_) {
        bursts_done_[i] = true;
        Spawn(bursts[i].count);
      }
    remaining -= step;
    // The tolerance ends a cycle that rounding left a hair short. With duration 5, clock 4.9 and
    // dt 0.25, 0.1 finishes this cycle and 0.15 runs in the next.
    if (cycle_time_ >= cycle - 1e-6f) {
      if (!loop) {
        playing_ = false;
        break;
      }
      cycle_time_ = 0;
      bursts_done_.assign(bursts.size(), false);
    }
    if (remaining <= 1e-7f) break;
  }
}

void ParticleEmitter::Draw(Renderer& r, float alpha, const std::function<Vec2(Vec2)>& to_screen, float ppu) {
  const Transform& t = transform();
  Vec3 scale = t.lossyScale();
  // World-space particles ignore the emitter's scale; local ones take the size of its x scale, so
  // mirroring does not make them negative.
  float unit = simulateInWorldSpace ? ppu : ppu * std::fabs(scale.x);
  for (const Particle& p : particles_) {
    float life = Clamp01(p.age / p.lifetime);
    Color c = p.color;
    if (useColorOverLifetime) {
      Color over = Color::Lerp(Color::White(), endColor, life);
      c = {c.r * over.r, c.g * over.g, c.b * over.b, c.a * over.a};
    }
    c.a *= alpha;
    if (c.a <= 0) continue;
    Vec2 world = p.position;
    if (!simulateInWorldSpace) {
      Vec3 w = t.TransformPoint(Vec3{p.position.x, p.position.y, 0});
      world = {w.x, w.y};
    }
    Vec2 center = to_screen(world);
    float size = p.size * Lerp(1.f, endSizeMultiplier, life) * unit;
    if (size <= 0) continue;
    if (sprite) {
      SpriteDraw d;
      d.center = center;
      d.size = {size, size};
      // Height stays at size and width follows the sprite: 64 x 32 at size 10 draws 20 x 10.
      if (Vec2 s = sprite->size(); s.x > 0 && s.y > 0) d.size.x = size * s.x / s.y;  // keep its shape
      d.rotation = p.rotation;
      d.color = c;
      sprite->Draw(r, d);
    } else if (shape == Shape::Circle) {
      r.FillCircle(center, size / 2, c);
    } else {
      r.FillRect({center.x - size / 2, center.y - size / 2, size, size}, c);
    }
  }
}

void ParticleEmitter::DrawInCanvas(Renderer& renderer, float group_alpha) {
  Canvas* root = Canvas::RootOf(gameObject());
  if (!root) return;
  Draw(renderer, group_alpha, [root](Vec2 p) { return root->WorldToScreen({p.x, p.y, 0}); },
       root->screenPixelsPerWorldUnit());
}

void ParticleEmitter::DrawWorld(Renderer& renderer, const std::function<Vec2(Vec2)>& world_to_screen,
                                float pixels_per_unit) {
  Draw(renderer, 1.f, world_to_screen, pixels_per_unit);
}

void ParticleEmitter::DrawAllInWorld(Renderer& renderer) {
  Camera* camera = Camera::main();
  if (!camera) return;
  auto to_screen = [camera](Vec2 w) {
    Vec3 s = camera->WorldToScreen({w.x, w.y, 0});
    return Vec2{s.x, s.y};
  };
  float ppu = camera->PixelsPerUnit();
  // Walked in place, and one pointer captured, so that a frame allocates nothing.
  struct Pass {
    Renderer& renderer;
    decltype(to_screen)& project;
    float ppu;
  } pass{renderer, to_screen, ppu};
  GameObject::VisitAll([&pass](GameObject* o) {
    if (!o->activeInHierarchy()) return;
    o->ForEachComponent<ParticleEmitter>([&pass](ParticleEmitter* e) {
      // Emitters under a canvas are left to DrawInCanvas; drawing them here too would show them
      // twice.
      if (!e->isActiveAndEnabled() || e->particles_.empty() || e->GetComponentInParent<Canvas>()) return;
      e->DrawWorld(pass.renderer, pass.project, pass.ppu);
    });
  });
}

}  // namespace pf
