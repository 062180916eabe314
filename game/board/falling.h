#pragma once
// The last moments of a bubble that lost its support, and of a leaf above the board.
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/physics/physics.h"
#include "platform/render/sprite.h"

class FxPool;

// Drops a bubble off the screen: a random sideways and upward push, extra gravity, a fade, and
// the way back to its pool 2 s later.
class Falling : public pf::Component {
 public:
  pf::Ref<pf::SpriteRenderer> spriteRenderer;
  pf::Ref<pf::CircleCollider2D> circleCollider;
  pf::Ref<pf::Rigidbody2D> body;
  bool falling = false;

  static constexpr float kFadeDelay = 0.4f;
  static constexpr float kFadeTime = 0.25f;
  static constexpr float kRemoveDelay = 2.0f;
  static constexpr float kExtraGravity = 4.0f;

  void Fall();

  void Awake() override;
  void OnEnable() override;
  void FixedUpdate() override;

 private:
  pf::Routine FadeOut();
  pf::Routine Remove();
};

// A leaf hanging above a top-row column; released when the bubble below it pops.
class Leaf : public pf::Component {
 public:
  pf::Ref<FxPool> fxPool;
  pf::Ref<pf::GameObject> mouth;  // second child
  pf::Ref<pf::GameObject> tears;  // third child
  bool destroy = false;
  float accTime = 0;

  static constexpr float DestroyDelay = 2.0f;

  // Starts the removal: the leaf goes back to its pool DestroyDelay seconds later.
  void Destroy();
  // The effect of a removed leaf, at the leaf.
  void PlayParticleFx();

  void Awake() override;
  void OnEnable() override;
  void Update() override;
};
