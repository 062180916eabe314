// One flying circle among a board of ~300 circles, 1000 fixed steps per iteration.
#include <benchmark/benchmark.h>

#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/physics/physics.h"

namespace {

// Bounces between the side walls like a shot bubble, moving by its velocity.
struct Bouncer : pf::Component {
  pf::Rigidbody2D* body = nullptr;
  int enters = 0;
  void FixedUpdate() override {
    pf::Vec2 p = body->position();
    pf::Vec2 v = body->velocity();
    if ((p.x < -5 && v.x < 0) || (p.x > 5 && v.x > 0)) v.x = -v.x;
    if ((p.y < -4 && v.y < 0) || (p.y > 12 && v.y > 0)) v.y = -v.y;
    body->SetVelocity(v);
  }
  void OnTriggerEnter2D(pf::Collider2D*) override { ++enters; }
};

enum Board { kStaticColliders = 0, kKinematicBodies = 1, kStaticBodies = 2 };

// A board of 12 x 25 bubbles (0.91 apart, odd rows shifted): colliders alone, or on kinematic or
// static bodies.
void BuildBoard(int kind) {
  auto* board = pf::GameObject::Create("board");
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 12; ++c) {
      auto* go = pf::GameObject::Create("b", board);
      go->transform().SetLocalPosition({-5.0f + c * 0.91f + (r % 2 ? 0.455f : 0), 12.0f - r * 0.85f, 0});
      auto* col = go->AddComponent<pf::CircleCollider2D>();
      col->SetRadius(0.45f);
      col->SetIsTrigger(true);
      if (kind == kKinematicBodies) go->AddComponent<pf::Rigidbody2D>()->SetBodyType(pf::RigidbodyType2D::Kinematic);
      if (kind == kStaticBodies) go->AddComponent<pf::Rigidbody2D>()->SetBodyType(pf::RigidbodyType2D::Static);
    }
}

Bouncer* BuildFlyer() {
  auto* go = pf::GameObject::Create("shot");
  go->transform().SetPosition({0, -4, 0});
  go->AddComponent<pf::CircleCollider2D>()->SetIsTrigger(true);
  auto* rb = go->AddComponent<pf::Rigidbody2D>();
  rb->SetGravityScale(0);
  rb->SetVelocity({9, 11});  // ~14 units/s
  auto* b = go->AddComponent<Bouncer>();
  b->body = rb;
  return b;
}

// Whole engine frames, one fixed step each: the game's case.
void BM_EngineFrames(benchmark::State& state) {
  pf::Log::SetQuiet(true);
  pf::HeadlessRunner runner{1, 0.02};
  BuildBoard(static_cast<int>(state.range(0)));
  Bouncer* flyer = BuildFlyer();
  runner.Step();
  for (auto _ : state) runner.Step(1000);
  state.counters["enters_per_1000"] = benchmark::Counter(flyer->enters, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EngineFrames)->Arg(kStaticColliders)->Arg(kKinematicBodies)->Arg(kStaticBodies)->ArgName("board")->Unit(benchmark::kMillisecond);

// The physics steps alone (sync, step, trigger pass, callbacks).
void BM_PhysicsSteps(benchmark::State& state) {
  pf::Log::SetQuiet(true);
  pf::HeadlessRunner runner{1, 0.02};
  BuildBoard(static_cast<int>(state.range(0)));
  Bouncer* flyer = BuildFlyer();
  runner.Step();
  for (auto _ : state)
    for (int i = 0; i < 1000; ++i) {
      flyer->FixedUpdate();
      pf::Physics2D::Simulate(0.02f);
    }
}
BENCHMARK(BM_PhysicsSteps)->Arg(kStaticColliders)->Arg(kKinematicBodies)->Arg(kStaticBodies)->ArgName("board")->Unit(benchmark::kMillisecond);

// The aim path's ray casts: 12 rays across the board.
void BM_AimRays(benchmark::State& state) {
  pf::Log::SetQuiet(true);
  pf::HeadlessRunner runner{1, 0.02};
  BuildBoard(kStaticColliders);
  runner.Step();
  for (auto _ : state)
    for (int i = 0; i < 12; ++i)
      benchmark::DoNotOptimize(pf::Physics2D::RaycastAll({0, -4}, {-0.5f + i / 12.f, 1}, 30));
}
BENCHMARK(BM_AimRays)->Unit(benchmark::kMicrosecond);

}  // namespace
