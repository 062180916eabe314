#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/physics/physics.h"

namespace {

using pf::CircleCollider2D;
using pf::GameObject;
using pf::Physics2D;
using pf::Rigidbody2D;
using pf::RigidbodyType2D;
using pf::Vec2;

// Every callback heard, as "receiver enter:other", in order.
std::vector<std::string> g_heard;

// Records trigger callbacks as "enter:other" / "exit:other".
struct Recorder : pf::Component {
  std::vector<std::string> events;
  void Hear(const std::string& what, pf::Collider2D* other) {
    events.push_back(what + ":" + other->gameObject()->Name());
    g_heard.push_back(gameObject()->Name() + " " + events.back());
  }
  void OnTriggerEnter2D(pf::Collider2D* other) override { Hear("enter", other); }
  void OnTriggerExit2D(pf::Collider2D* other) override { Hear("exit", other); }
};

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    g_heard.clear();
  }

  // A new engine (and so a new world with default settings); one fixed step (0.02 s) per frame.
  void Fresh() {
    runner.reset();
    runner = std::make_unique<pf::HeadlessRunner>(1, 0.02);
  }
  void Step(int frames = 1) { runner->Step(frames); }

  std::unique_ptr<pf::HeadlessRunner> runner = std::make_unique<pf::HeadlessRunner>(1, 0.02);
  int bubble = pf::Layers::NameToLayer("Bubble");
  int wall = pf::Layers::NameToLayer("Wall");

  CircleCollider2D* Circle(const std::string& name, Vec2 at, float radius, bool trigger = true, int layer = 0) {
    auto* go = GameObject::Create(name);
    go->transform().SetPosition({at.x, at.y, 0});
    go->SetLayer(layer);
    auto* c = go->AddComponent<CircleCollider2D>();
    c->SetRadius(radius);
    c->SetIsTrigger(trigger);
    return c;
  }
  Rigidbody2D* Body(CircleCollider2D* c, RigidbodyType2D type, Vec2 velocity = {}, float gravity_scale = 0) {
    auto* rb = c->gameObject()->AddComponent<Rigidbody2D>();
    rb->SetBodyType(type);
    rb->SetGravityScale(gravity_scale);
    rb->SetVelocity(velocity);
    return rb;
  }
  static Recorder* Rec(CircleCollider2D* c) { return c->gameObject()->AddComponent<Recorder>(); }
};

using Events = std::vector<std::string>;

TEST_F(PhysicsTest, DynamicCircleFlownIntoStaticCircleTriggersOnceOnBothObjects) {
  auto* flyer = Circle("flyer", {-3.1f, 0}, 0.5f);
  Body(flyer, RigidbodyType2D::Dynamic, {10, 0});
  auto* target = Circle("target", {0, 0}, 0.5f, /*trigger=*/false);
  auto* flyer_rec = Rec(flyer);
  auto* second_rec = Rec(flyer);  // every component of the object hears it
  auto* target_rec = Rec(target);

  // 0.2 units per step: the circles start to overlap when the flyer passes x = -1.
  Step(10);  // x = -1.1
  EXPECT_TRUE(flyer_rec->events.empty());
  Step(1);  // x = -0.9
  EXPECT_EQ(flyer_rec->events, (Events{"enter:target"}));
  EXPECT_EQ(second_rec->events, (Events{"enter:target"}));
  EXPECT_EQ(target_rec->events, (Events{"enter:flyer"}));
  EXPECT_NEAR(flyer->transform().position().x, -0.9f, 1e-4f);

  Step(10);  // the overlap ends when the flyer reaches x = 1
  EXPECT_EQ(flyer_rec->events, (Events{"enter:target", "exit:target"}));
  EXPECT_EQ(target_rec->events, (Events{"enter:flyer", "exit:flyer"}));
}

TEST_F(PhysicsTest, StaticCollidersAndCollidersOfOneBodyNeverTrigger) {
  auto* a = Circle("a", {0, 0}, 0.5f);
  auto* b = Circle("b", {0.2f, 0}, 0.5f);
  // Two colliders on one kinematic body overlap each other but form no pair.
  auto* c = Circle("c", {5, 0}, 0.5f);
  Body(c, RigidbodyType2D::Kinematic);
  auto* child = GameObject::Create("c_child", c->gameObject());
  child->AddComponent<CircleCollider2D>()->SetIsTrigger(true);
  auto* ra = Rec(a);
  auto* rb = Rec(b);
  auto* rc = Rec(c);
  Step(5);
  // A static collider moved by its transform onto another static one still does not trigger.
  b->transform().SetPosition({0.1f, 0, 0});
  Step(5);
  EXPECT_TRUE(ra->events.empty());
  EXPECT_TRUE(rb->events.empty());
  EXPECT_TRUE(rc->events.empty());
}

// The flying bubble moves itself by its transform in FixedUpdate, with a kinematic body.
struct TransformFlyer : pf::Component {
  Vec2 step{};
  void FixedUpdate() override { transform().Translate(pf::Vec3(step)); }
};

TEST_F(PhysicsTest, KinematicBodyMovedByTransformTriggersAndLayerMatrixFilters) {
  struct Case {
    bool ignore_bubble_wall;
    Events expected;
  };
  for (const Case& tc : {Case{false, {"enter:wall"}}, Case{true, {}}}) {
    SCOPED_TRACE(tc.ignore_bubble_wall);
    Fresh();
    Physics2D::IgnoreLayerCollision(bubble, wall, tc.ignore_bubble_wall);
    EXPECT_EQ(Physics2D::GetIgnoreLayerCollision(wall, bubble), tc.ignore_bubble_wall);
    auto* shot = Circle("shot", {0, -2}, 0.4f, true, bubble);
    Body(shot, RigidbodyType2D::Kinematic);
    shot->gameObject()->AddComponent<TransformFlyer>()->step = {0, 0.28f};
    auto* rec = Rec(shot);
    Circle("wall", {0, 1}, 0.5f, false, wall);
    Step(10);  // y = 0.8: overlapping the wall
    EXPECT_EQ(rec->events, tc.expected);
  }
}

TEST_F(PhysicsTest, RaycastHonoursLayerMasksAndReportsHitGeometry) {
  Circle("bubble", {0, 2}, 0.5f, true, bubble);
  Circle("wall", {0, 5}, 1.0f, false, wall);
  struct Case {
    uint32_t mask;
    float distance;
    const char* expected;  // nullptr: no hit
    float hit_distance;
  };
  const uint32_t bubbles = pf::Layers::Mask({"Bubble"});
  const uint32_t walls = pf::Layers::Mask({"Wall"});
  for (const Case& tc : {Case{Physics2D::kAllLayers, Physics2D::kInfinity, "bubble", 1.5f},
                         Case{bubbles | walls, 10, "bubble", 1.5f}, Case{walls, 10, "wall", 4.0f},
                         Case{bubbles, 1.4f, nullptr, 0}, Case{pf::Layers::Mask({"Default"}), 10, nullptr, 0}}) {
    SCOPED_TRACE(tc.mask);
    auto hit = Physics2D::Raycast({0, 0}, {0, 3}, tc.distance, tc.mask);
    if (!tc.expected) {
      EXPECT_FALSE(hit);
      continue;
    }
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.gameObject()->Name(), tc.expected);
    EXPECT_NEAR(hit.distance, tc.hit_distance, 1e-5f);
    EXPECT_NEAR(hit.point.y, tc.hit_distance, 1e-5f);
    EXPECT_NEAR(hit.normal.y, -1, 1e-5f);
    if (tc.distance != Physics2D::kInfinity) {
      EXPECT_NEAR(hit.fraction, tc.hit_distance / tc.distance, 1e-5f);
    }
  }
  // A slanted ray grazing the side of the bubble: the normal points back out of the circle.
  auto side = Physics2D::Raycast({-2, 2}, {1, 0});
  ASSERT_TRUE(side);
  EXPECT_NEAR(side.point.x, -0.5f, 1e-5f);
  EXPECT_NEAR(side.normal.x, -1, 1e-5f);
}

TEST_F(PhysicsTest, RaycastAllIsOrderedByDistanceNotCreation) {
  // Created far to near, on a diagonal ray.
  for (int i = 4; i >= 1; --i) Circle("c" + std::to_string(i), {float(i), float(i)}, 0.3f);
  Circle("off_ray", {3, 0}, 0.3f);
  auto hits = Physics2D::RaycastAll({0, 0}, {1, 1}, 100);
  std::vector<std::string> names;
  for (auto& h : hits) names.push_back(h.gameObject()->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"c1", "c2", "c3", "c4"}));
  for (size_t i = 1; i < hits.size(); ++i) EXPECT_LT(hits[i - 1].distance, hits[i].distance);
  EXPECT_TRUE(Physics2D::RaycastAll({0, 0}, {1, 1}, 0.5f).empty());
}

TEST_F(PhysicsTest, RayStartingInsideAColliderFollowsTheSetting) {
  Circle("launcher", {0, 0}, 0.5f);
  Circle("target", {0, 3}, 0.5f);
  EXPECT_FALSE(Physics2D::queriesStartInColliders());
  EXPECT_EQ(Physics2D::Raycast({0, 0}, {0, 1}).gameObject()->Name(), "target");
  Physics2D::SetQueriesStartInColliders(true);
  auto hit = Physics2D::Raycast({0, 0}, {0, 1});
  EXPECT_EQ(hit.gameObject()->Name(), "launcher");
  EXPECT_EQ(hit.distance, 0);
  EXPECT_EQ(Physics2D::RaycastAll({0, 0}, {0, 1}).size(), 2u);
}

TEST_F(PhysicsTest, OverlapQueriesSeeTransformsAsTheyAreNow) {
  auto* a = Circle("a", {0, 0}, 0.5f, true, bubble);
  Circle("b", {0.8f, 0}, 0.5f, false, wall);
  EXPECT_EQ(Physics2D::OverlapPoint({0.4f, 0}), a);
  EXPECT_EQ(Physics2D::OverlapPointAll({0.4f, 0}).size(), 2u);
  EXPECT_EQ(Physics2D::OverlapPoint({0.4f, 0}, pf::Layers::Mask({"Wall"}))->gameObject()->Name(), "b");
  EXPECT_EQ(Physics2D::OverlapPoint({0, 3}), nullptr);
  EXPECT_EQ(Physics2D::OverlapCircleAll({0, 1.2f}, 0.75f).size(), 1u);
  Physics2D::SetQueriesHitTriggers(false);
  EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nullptr);
  Physics2D::SetQueriesHitTriggers(true);
  // A teleport is seen by the next query, without a step.
  a->transform().SetPosition({10, 10, 0});
  EXPECT_EQ(Physics2D::OverlapPoint({10, 10}), a);
  EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nullptr);
  // Disabled and inactive colliders are not found.
  a->SetEnabled(false);
  EXPECT_EQ(Physics2D::OverlapPoint({10, 10}), nullptr);
  a->SetEnabled(true);
  a->gameObject()->SetActive(false);
  EXPECT_EQ(Physics2D::OverlapPoint({10, 10}), nullptr);
}

// Acts on a target during FixedUpdate, just before the step in which the flyer would reach it.
struct Saboteur : pf::Component {
  enum class Act { DisableCollider, DeactivateObject, DestroyObject } act{};
  CircleCollider2D* target = nullptr;
  int at_step = 0;
  int steps = 0;
  void FixedUpdate() override {
    if (++steps != at_step) return;
    switch (act) {
      case Act::DisableCollider: target->SetEnabled(false); break;
      case Act::DeactivateObject: target->gameObject()->SetActive(false); break;
      case Act::DestroyObject: pf::Destroy(target->gameObject()); break;
    }
  }
};

TEST_F(PhysicsTest, ColliderTakenOutBeforeTheStepGivesNoCallback) {
  for (auto act : {Saboteur::Act::DisableCollider, Saboteur::Act::DeactivateObject, Saboteur::Act::DestroyObject}) {
    SCOPED_TRACE(static_cast<int>(act));
    Fresh();
    auto* flyer = Circle("flyer", {-3.1f, 0}, 0.5f);
    Body(flyer, RigidbodyType2D::Dynamic, {10, 0});
    auto* rec = Rec(flyer);
    auto* target = Circle("target", {0, 0}, 0.5f);
    auto* saboteur = GameObject::Create("saboteur")->AddComponent<Saboteur>();
    saboteur->act = act;
    saboteur->target = target;
    saboteur->at_step = 11;  // the step that would bring the first overlap
    Step(20);
    EXPECT_TRUE(rec->events.empty());
  }
}

// Destroys another object when it hears an enter.
struct DestroyOnEnter : pf::Component {
  GameObject* victim = nullptr;
  void OnTriggerEnter2D(pf::Collider2D*) override {
    if (victim) pf::Destroy(victim);
    victim = nullptr;
  }
};

TEST_F(PhysicsTest, ObjectDestroyedByAnEarlierCallbackGetsNoneAndIsNeverPassed) {
  auto* first = Circle("first", {0, 0.3f}, 0.5f);
  auto* second = Circle("second", {0, -0.3f}, 0.5f);
  auto* killer = first->gameObject()->AddComponent<DestroyOnEnter>();
  killer->victim = second->gameObject();
  Rec(second);
  auto* flyer = Circle("flyer", {-3.1f, 0}, 0.5f);
  Body(flyer, RigidbodyType2D::Dynamic, {10, 0});
  Rec(flyer);
  Step(25);
  // "first" was created first, so its pair is delivered first and destroys "second", which is
  // neither called nor passed to the flyer.
  EXPECT_EQ(g_heard, (Events{"flyer enter:first", "flyer exit:first"}));
}

TEST_F(PhysicsTest, DisablingAnOverlappingColliderSendsExitToItsPartner) {
  auto* shot = Circle("shot", {0, 0}, 0.5f);
  Body(shot, RigidbodyType2D::Kinematic);
  auto* board = Circle("board", {0.5f, 0}, 0.5f);
  auto* shot_rec = Rec(shot);
  auto* board_rec = Rec(board);
  Step();
  EXPECT_EQ(shot_rec->events, (Events{"enter:board"}));
  board->SetEnabled(false);
  Step();
  EXPECT_EQ(shot_rec->events, (Events{"enter:board", "exit:board"}));
  EXPECT_EQ(board_rec->events, (Events{"enter:shot", "exit:shot"}));
  board->SetEnabled(true);
  Step();
  EXPECT_EQ(shot_rec->events.back(), "enter:board");
}

TEST_F(PhysicsTest, GravityAndVelocityIntegrateOverFixedSteps) {
  struct Case {
    float gravity_scale;
    Vec2 velocity;
    int steps;
  };
  const float dt = 0.02f, g = -9.81f;
  for (const Case& tc : {Case{1, {1, 0}, 50}, Case{0, {3, -2}, 25}, Case{0.5f, {0, 4}, 40}}) {
    SCOPED_TRACE(tc.gravity_scale);
    Fresh();
    auto* c = Circle("ball", {0, 0}, 0.5f, false);
    auto* rb = Body(c, RigidbodyType2D::Dynamic, tc.velocity, tc.gravity_scale);
    Step(tc.steps);
    // Semi-implicit Euler: v_n = v0 + g n dt, x_n = v0 n dt + g dt^2 n (n + 1) / 2.
    float n = float(tc.steps), gs = g * tc.gravity_scale;
    EXPECT_NEAR(rb->velocity().y, tc.velocity.y + gs * n * dt, 1e-3f);
    EXPECT_NEAR(rb->velocity().x, tc.velocity.x, 1e-5f);
    auto p = c->transform().position();
    EXPECT_NEAR(p.x, tc.velocity.x * n * dt, 1e-3f);
    EXPECT_NEAR(p.y, tc.velocity.y * n * dt + gs * dt * dt * n * (n + 1) / 2, 1e-3f);
  }
}

TEST_F(PhysicsTest, BodyFasterThanTwoUnitsAStepIsSlowedAndLogged) {
  auto* c = Circle("fast", {0, 0}, 0.5f);
  Body(c, RigidbodyType2D::Dynamic, {150, 0});  // 3 units per step
  Step(2);
  EXPECT_NEAR(c->transform().position().x, 4, 1e-4f);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "'fast' moves more than 2 units in one step"));
}

TEST_F(PhysicsTest, KinematicBodyIgnoresGravityAndMovePositionLandsExactly) {
  auto* c = Circle("k", {0, 0}, 0.5f);
  auto* rb = Body(c, RigidbodyType2D::Kinematic, {1, 0}, 1);
  Step(10);
  EXPECT_NEAR(rb->position().x, 0.2f, 1e-5f);
  EXPECT_EQ(rb->position().y, 0);
  rb->MovePosition({2, 3});
  Step();
  EXPECT_EQ(rb->position(), (Vec2{2, 3}));
  EXPECT_NEAR(rb->velocity().x, 1, 1e-5f);  // restored after the move
  // A teleport through the transform is taken before the next step.
  c->transform().SetPosition({-5, 0, 7});
  Step();
  EXPECT_NEAR(c->transform().position().x, -4.98f, 1e-5f);
  EXPECT_EQ(c->transform().position().z, 7);
}

TEST_F(PhysicsTest, ChildColliderBelongsToTheParentBodyAndScalesWithIt) {
  auto* parent = GameObject::Create("parent");
  parent->transform().SetPosition({-4.1f, 0, 0});
  parent->transform().SetLocalScale({2, 2, 1});
  auto* rb = parent->AddComponent<Rigidbody2D>();
  rb->SetGravityScale(0);
  rb->SetVelocity({10, 0});
  auto* child = GameObject::Create("child", parent);
  child->transform().SetLocalPosition({1, 0, 0});  // 2 units right of the parent in the world
  auto* c = child->AddComponent<CircleCollider2D>();
  c->SetRadius(0.25f);  // 0.5 in the world
  c->SetIsTrigger(true);
  EXPECT_EQ(c->attachedRigidbody(), rb);
  EXPECT_NEAR(c->worldCircle().radius, 0.5f, 1e-6f);
  EXPECT_NEAR(c->worldCenter().x, -2.1f, 1e-6f);
  Rec(c);
  parent->AddComponent<Recorder>();
  Rec(Circle("target", {1, 0}, 0.5f));
  // The circles overlap once the child's centre passes x = 0.
  Step(10);  // x = -0.1
  EXPECT_TRUE(g_heard.empty());
  Step(1);  // x = 0.1
  EXPECT_EQ(g_heard, (Events{"child enter:target", "parent enter:target", "target enter:child"}));
  EXPECT_NEAR(c->worldCenter().x, 0.1f, 1e-4f);
}

TEST_F(PhysicsTest, SolidCirclesCollideUnlessTheirLayersAreKeptApart) {
  for (bool ignore : {false, true}) {
    SCOPED_TRACE(ignore);
    Fresh();
    Physics2D::IgnoreLayerCollision(bubble, wall, ignore);
    auto* ball = Circle("ball", {0, 3}, 0.5f, false, bubble);
    Body(ball, RigidbodyType2D::Dynamic, {}, 1);
    Circle("floor", {0, 0}, 1.0f, false, wall);
    Step(100);
    float y = ball->transform().position().y;
    if (ignore) {
      EXPECT_LT(y, -10);
    } else {
      EXPECT_NEAR(y, 1.5f, 0.05f);  // resting on top of the floor circle
    }
  }
}

TEST_F(PhysicsTest, BodyAtRestWakesWhenItsSettingsChange) {
  auto* c = Circle("ball", {0, 0}, 0.5f, false);
  auto* rb = Body(c, RigidbodyType2D::Kinematic);
  Step(60);  // long enough to fall asleep
  rb->SetBodyType(RigidbodyType2D::Dynamic);
  rb->SetGravityScale(1);
  Step(10);
  EXPECT_LT(c->transform().position().y, -0.1f);
  EXPECT_LT(rb->velocity().y, -1);
}

TEST_F(PhysicsTest, BubbleSwitchingBetweenStaticAndKinematicTriggersOnlyWhileKinematic) {
  auto* shot = Circle("shot", {0, 0}, 0.5f);
  auto* shot_body = Body(shot, RigidbodyType2D::Static);
  auto* board = Circle("board", {3, 0}, 0.5f);
  Body(board, RigidbodyType2D::Static);
  Rec(shot);
  // Two static bodies overlapping: nothing.
  shot->transform().SetPosition({2.5f, 0, 0});
  Step(2);
  EXPECT_TRUE(g_heard.empty());
  shot->transform().SetPosition({0, 0, 0});
  Step();
  // Flying: kinematic, moved by its transform.
  shot_body->SetBodyType(RigidbodyType2D::Kinematic);
  shot->transform().SetPosition({2.5f, 0, 0});
  Step();
  EXPECT_EQ(g_heard, (Events{"shot enter:board"}));
  // Landed: static again, so the pair ends.
  shot_body->SetBodyType(RigidbodyType2D::Static);
  Step();
  EXPECT_EQ(g_heard, (Events{"shot enter:board", "shot exit:board"}));
  auto hit = Physics2D::Raycast({-5, 0}, {1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit.rigidbody, shot_body);
  EXPECT_NEAR(hit.point.x, 2.0f, 1e-5f);
}

TEST_F(PhysicsTest, WorldEndsWithItsEngine) {
  Circle("a", {0, 0}, 0.5f);
  Physics2D::SetGravity({0, -1});
  EXPECT_TRUE(Physics2D::OverlapPoint({0, 0}));
  // A fresh engine has a fresh world and default settings.
  Fresh();
  EXPECT_EQ(Physics2D::OverlapPoint({0, 0}), nullptr);
  EXPECT_EQ(Physics2D::gravity(), (Vec2{0, -9.81f}));
}

}  // namespace
