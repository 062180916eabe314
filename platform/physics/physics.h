#pragma once
// 2D physics: rigid bodies, circle colliders, trigger callbacks, ray casts and overlap queries.
//
// Units are world units (a bubble is about one unit wide). The simulation clamps a body's move to
// 2 units per fixed step, so keep speeds below 2 / Time::fixedDeltaTime() (100 units/s at 0.02 s).
//
// Bodies and colliders
// - A Rigidbody2D makes its object a body (dynamic, kinematic or static). Every Collider2D on that
//   object, or on a child without a nearer Rigidbody2D, is part of that body.
// - A collider without a Rigidbody2D on its object or a parent is static, like one on a Static
//   Rigidbody2D: such colliders share one static body and cost a step nothing unless they move.
//   Moving them through their Transform is allowed and cheap; the new place is taken before the
//   next step. Bodies at rest sleep; anything that could set one going wakes it.
// - After each step the body's place and angle are written to its object's Transform. Changes that
//   game code makes to a Transform (teleports) are taken before each step and before each query.
// - Only colliders that are enabled, on active objects not being destroyed, with their body
//   simulated, take part. Colliders created during a step's callbacks take part from the next step.
//
// Triggers
// - OnTriggerEnter2D / OnTriggerExit2D(other) go to every component of both objects (and of the
//   body's object when the collider sits on a child) when two colliders start / stop overlapping,
//   where at least one is a trigger and at least one is on a dynamic or kinematic body. Two static
//   colliders never trigger, nor do two colliders of one body, nor layers that the collision matrix
//   keeps apart. A bubble that moves by its Transform needs a kinematic Rigidbody2D to trigger
//   against static or kinematic colliders.
// - Callbacks run after the step, in a fixed order (exits, then enters, by collider creation
//   order), never from inside the simulation. They go to every component, enabled or not, of an
//   active object. An object destroyed meanwhile (even by an earlier callback of the same step)
//   gets none and is never passed as `other`; an enter also needs both colliders still taking
//   part. A collider that stops taking part (disabled, its object deactivated) sends exits to its
//   partners; a destroyed one sends nothing.
// - Colliders that are not triggers collide physically when at least one body is dynamic.
//
// Queries see every collider that takes part, with Transforms as they are now.
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace pf {

namespace detail {
class PhysicsWorld;
struct BodyProxy;
struct ColliderProxy;
}  // namespace detail

class Rigidbody2D;

enum class RigidbodyType2D { Dynamic, Kinematic, Static };
enum class ForceMode2D { Force, Impulse };

// Base of the colliders; its shape is given by the subclass (circles only for now).
class Collider2D : public Component {
 public:
  ~Collider2D() override;

  bool isTrigger() const { return is_trigger_; }
  void SetIsTrigger(bool trigger);
  // Centre of the shape in the object's local space.
  Vec2 offset() const { return offset_; }
  void SetOffset(Vec2 offset);
  // The Rigidbody2D this collider belongs to (on its object or the nearest parent), or null.
  Rigidbody2D* attachedRigidbody() const;
  // True while the collider is enabled, on an active object that is not being destroyed.
  bool IsTakingPart() const;
  // Whether the world point lies inside the shape, as placed now.
  bool OverlapPoint(Vec2 point) const;

  // The shape in world space, as placed now.
  struct WorldCircle {
    Vec2 center;
    float radius;
  };
  WorldCircle worldCircle() const;
  Vec2 worldCenter() const { return worldCircle().center; }

  void Awake() override;
  void OnDestroy() override;

 protected:
  Collider2D() = default;
  // Radius of the circle in the object's local units.
  virtual float LocalRadius() const = 0;

 private:
  friend class detail::PhysicsWorld;
  detail::ColliderProxy* proxy_ = nullptr;
  bool is_trigger_ = false;
  Vec2 offset_{};
};

class CircleCollider2D final : public Collider2D {
 public:
  // Radius in the object's local units; the world radius scales with the larger of |scale.x| and
  // |scale.y|.
  float radius() const { return radius_; }
  void SetRadius(float radius);
  float worldRadius() const { return worldCircle().radius; }

 protected:
  float LocalRadius() const override { return radius_; }

 private:
  float radius_ = 0.5f;
};

class Rigidbody2D final : public Component {
 public:
  ~Rigidbody2D() override;

  RigidbodyType2D bodyType() const { return type_; }
  void SetBodyType(RigidbodyType2D type);
  bool isKinematic() const { return type_ == RigidbodyType2D::Kinematic; }
  void SetIsKinematic(bool kinematic) { SetBodyType(kinematic ? RigidbodyType2D::Kinematic : RigidbodyType2D::Dynamic); }

  // Linear velocity in units per second.
  Vec2 velocity() const;
  void SetVelocity(Vec2 velocity);
  // Degrees per second, counter-clockwise.
  float angularVelocity() const;
  void SetAngularVelocity(float degrees_per_second);
  // Multiplies Physics2D::gravity() for this body (dynamic bodies only).
  float gravityScale() const { return gravity_scale_; }
  void SetGravityScale(float scale);
  float mass() const { return mass_; }
  void SetMass(float mass);
  // Linear and angular damping.
  float drag() const { return drag_; }
  void SetDrag(float drag);
  float angularDrag() const { return angular_drag_; }
  void SetAngularDrag(float drag);
  bool freezeRotation() const { return freeze_rotation_; }
  void SetFreezeRotation(bool freeze);
  // A body that is not simulated takes no part, nor do its colliders.
  bool simulated() const { return simulated_; }
  void SetSimulated(bool simulated);

  // The body's place: its object's world position (x, y) and rotation in degrees. Setting them
  // moves the object at once (a teleport).
  Vec2 position() const;
  void SetPosition(Vec2 position);
  float rotation() const;
  void SetRotation(float degrees);
  // Moves the body to the point during the next step, with the velocity that takes it there, and
  // leaves it exactly there; the velocity is restored after that step.
  void MovePosition(Vec2 position);
  void MoveRotation(float degrees);

  // Force: applied over the next step (units of mass x units / s^2); Impulse: changes the
  // velocity at once. Dynamic bodies only.
  void AddForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);

  void Awake() override;
  void OnDestroy() override;

 private:
  friend class detail::PhysicsWorld;
  detail::BodyProxy* proxy_ = nullptr;
  RigidbodyType2D type_ = RigidbodyType2D::Dynamic;
  Vec2 velocity_{};
  float angular_velocity_ = 0;  // degrees per second
  float gravity_scale_ = 1;
  float mass_ = 1;
  float drag_ = 0;
  float angular_drag_ = 0.05f;
  bool freeze_rotation_ = false;
  bool simulated_ = true;
  Vec2 pending_force_{};
  bool has_move_position_ = false;
  Vec2 move_position_{};
  bool has_move_rotation_ = false;
  float move_rotation_ = 0;
};

struct RaycastHit2D {
  Collider2D* collider = nullptr;  // valid until something is destroyed; do not keep across frames
  Rigidbody2D* rigidbody = nullptr;
  Vec2 point{};
  Vec2 normal{};       // the surface normal at the hit point, facing the ray
  float distance = 0;  // from the ray's origin
  float fraction = 0;  // distance / the cast's length (rays longer than kMaxRayLength are cut there)
  explicit operator bool() const { return collider != nullptr; }
  GameObject* gameObject() const { return collider ? collider->gameObject() : nullptr; }
  Transform* transform() const { return collider ? &collider->transform() : nullptr; }
};

class Physics2D {
 public:
  static constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();
  static constexpr float kMaxRayLength = 100000.f;

  // The first collider along the ray (nearest first; equal distances by creation order).
  static RaycastHit2D Raycast(Vec2 origin, Vec2 direction, float distance = kInfinity,
                              uint32_t layer_mask = kAllLayers);
  // Every collider along the ray, nearest first.
  static std::vector<RaycastHit2D> RaycastAll(Vec2 origin, Vec2 direction, float distance = kInfinity,
                                              uint32_t layer_mask = kAllLayers);
  // The first collider (by creation order) containing the point / overlapping the circle.
  static Collider2D* OverlapPoint(Vec2 point, uint32_t layer_mask = kAllLayers);
  static std::vector<Collider2D*> OverlapPointAll(Vec2 point, uint32_t layer_mask = kAllLayers);
  static Collider2D* OverlapCircle(Vec2 center, float radius, uint32_t layer_mask = kAllLayers);
  static std::vector<Collider2D*> OverlapCircleAll(Vec2 center, float radius, uint32_t layer_mask = kAllLayers);

  // Settings of the running engine's world (each engine starts with the defaults).
  static Vec2 gravity();  // (0, -9.81)
  static void SetGravity(Vec2 gravity);
  // Whether queries report triggers (default true).
  static bool queriesHitTriggers();
  static void SetQueriesHitTriggers(bool hit);
  // Whether a ray that starts inside a collider reports it, at its origin with distance 0
  // (default false: such colliders are skipped).
  static bool queriesStartInColliders();
  static void SetQueriesStartInColliders(bool report);
  // The layer collision matrix: which layers touch which (default: all). Symmetric.
  static void IgnoreLayerCollision(int layer_a, int layer_b, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layer_a, int layer_b);
  static void SetLayerCollisionMask(int layer, uint32_t mask);
  static uint32_t GetLayerCollisionMask(int layer);

  // Takes Transform changes and new or removed colliders into the world now.
  static void SyncTransforms();
  // Runs one step of the given length with its callbacks (the engine does this in each fixed
  // step; tests and tools may call it directly).
  static void Simulate(float step_seconds);
};

}  // namespace pf
