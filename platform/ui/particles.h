#pragma once
// A small particle emitter: a steady rate and timed bursts, a lifetime, start speed, size and
// colour ranges, gravity, and colour and size over the lifetime. Particles show a sprite, or solid
// squares or discs without one. It runs on scaled frame time unless asked otherwise. Under a
// canvas it draws with that canvas (sizes in canvas units); elsewhere it is a world effect (sizes
// in world units) drawn through the main camera right after the world's sprites.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite.h"

namespace pf {

struct FloatRange {
  float min = 0, max = 0;
  FloatRange() = default;
  FloatRange(float v) : min(v), max(v) {}
  FloatRange(float lo, float hi) : min(lo), max(hi) {}
};

class ParticleEmitter : public Component {
 public:
  enum class Shape { Square, Circle };
  struct Burst {
    float time = 0;  // seconds into each cycle
    int count = 10;
  };
  struct Particle {
    Vec2 position;  // local to the emitter, or world when simulating in world space
    Vec2 velocity;
    float age = 0, lifetime = 1;
    float size = 1;
    float rotation = 0;
    Color color;
  };

  bool playOnAwake = true;
  bool loop = true;
  float duration = 5;          // one cycle of emission, seconds
  float rateOverTime = 10;     // particles per second
  std::vector<Burst> bursts;
  FloatRange startLifetime{1};
  FloatRange startSpeed{100};
  FloatRange startSize{10};
  FloatRange startRotation{0};  // degrees
  Color startColor = Color::White();
  Color endColor = Color::White();  // colour over lifetime: start x lerp(white, end, age)
  bool useColorOverLifetime = false;
  float endSizeMultiplier = 1;  // size over lifetime: lerp(1, this, age)
  Vec2 gravity{0, 0};           // units per second squared
  float direction = 90;         // degrees, counter-clockwise from +x
  float spread = 360;           // cone width in degrees
  float radius = 0;             // particles start inside this disc
  int maxParticles = 500;
  bool simulateInWorldSpace = false;
  bool useUnscaledTime = false;
  Shape shape = Shape::Square;  // without a sprite
  SpritePtr sprite;
  uint32_t randomSeed = 0;  // 0: a seed of its own

  void Awake() override;
  void Start() override;
  void Update() override;

  void Play();
  void Stop(bool clear = false);
  void Clear();
  void Emit(int count);
  bool isPlaying() const { return playing_; }
  // Playing, or particles still alive.
  bool isAlive() const { return playing_ || !particles_.empty(); }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }

  // Advances the simulation by dt seconds.
  void Simulate(float dt);

  // Draws under a canvas (world positions are screen pixels).
  void DrawInCanvas(Renderer& renderer, float group_alpha);
  // Draws with a world-to-screen mapping and the screen pixels of one world unit.
  void DrawWorld(Renderer& renderer, const std::function<Vec2(Vec2)>& world_to_screen, float pixels_per_unit);
  // The world effects pass: every enabled emitter outside a canvas, through the main camera.
  static void DrawAllInWorld(Renderer& renderer);

 private:
  void Spawn(int count);
  float Next01();
  void Draw(Renderer& renderer, float alpha, const std::function<Vec2(Vec2)>& to_screen, float pixels_per_unit);

  std::vector<Particle> particles_;
  bool playing_ = false;
  float cycle_time_ = 0;
  float emit_accumulator_ = 0;
  std::vector<bool> bursts_done_;
  uint64_t rng_ = 0;
};

}  // namespace pf
