#pragma once
// The component on every bubble object, whether it sits in the grid, waits in the launcher or
// flies. A shot bubble moves each physics step, bounces off the side edges of the screen and
// stops on contact with another bubble, handing the shot to the rules engine.
//
// A bubble at rest has a static body, which costs the physics step nothing; while it flies its
// body is kinematic, which is what lets it touch resting bubbles and the ceiling.
#include <string>
#include <type_traits>

#include "game/board/board_links.h"
#include "game/board/bubble_kind.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/render/sprite.h"

namespace pf {
class Camera;
class CircleCollider2D;
class Collider2D;
class Rigidbody2D;
}  // namespace pf
class FxPool;
class PooledObject;

using PellmoraKit::BubbleKind;

class Bubble : public pf::Component {
 public:
  int Row = 0;
  int Column = 0;
  // The rules engine; set by the factory.
  PellmoraKit::SceneLink<PellmoraKit::LandingLink> GameLogic;
  // Flight speed, world units per second.
  float Speed = 14.0f;
  bool CollidingWithAnotherBubble = false;
  // Set by the rules engine while the bubble is being removed.
  bool IsBeingDestroyed = false;
  // The shot that last counted this bubble as destroyed (the rules engine counts a bubble once
  // a shot, however many lists take it); 0 when none has since it was shown.
  unsigned countedInShot = 0;
  // Set while the bubble drops off the board (it has left the grid).
  bool IsFalling = false;
  // The marker of the pool that made the bubble, once looked up (PoolMarker).
  PooledObject* poolMarker = nullptr;
  bool poolMarkerKnown = false;

  BubbleKind Kind() const { return kind; }
  using KindClass = Bubble;
  static constexpr bool IsKind(BubbleKind) { return true; }

  bool Shooting() const { return shooting; }
  pf::Vec3 ShootDirection() const { return shootDir; }
  pf::CircleCollider2D* Collider() const { return circleCollider.Get(); }
  pf::SpriteRenderer* Renderer() const { return spriteRenderer.Get(); }

  // Starts the flight along dir; the collider narrows to the rules engine's beam width.
  void Shoot(pf::Vec2 dir);
  // Ends the flight and hands the shot to the rules engine; ignored when not flying.
  void Stop(Bubble* touchedBubble);
  // Ends the flight without handing anything over.
  void ForceStop();
  void ReverseDirection() { shootDir.x = -shootDir.x; }
  // Disables the collider.
  void Explode();
  void SetColliderEnabled(bool colliderEnabled);

  virtual bool CanBeDestroyed() { return true; }
  virtual void ShowExplosionFx(FxPool* /*fxPool*/) {}
  // The name that keys goals, statistics and logs.
  virtual std::string GetBubbleName() = 0;

  // Set-up at creation, reset each time the bubble is shown, restore each time it is hidden.
  // The picture it goes back to is the one it shows when first in play (Start), once every
  // step of its template has run.
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void FixedUpdate() override;
  void OnTriggerEnter2D(pf::Collider2D* other) override;

 protected:
  pf::Vec3 shootDir{};
  bool shooting = false;
  pf::Ref<pf::CircleCollider2D> circleCollider;
  pf::Ref<pf::Rigidbody2D> body;
  pf::Ref<pf::SpriteRenderer> spriteRenderer;
  pf::SpritePtr originalSprite;
  pf::Ref<pf::Camera> mainCamera;
  float originalRadius = 0;
  BubbleKind kind = BubbleKind::Plain;
};

// The bubble as one of its kinds (ColorBubble, BlockerBubble, ...), or null when it is not one.
// Every class asked for names itself as KindClass next to its own IsKind: a class that only
// inherited its parent's test would take its siblings too.
template <class T>
T* As(Bubble* bubble) {
  static_assert(std::is_same_v<typename T::KindClass, T>, "the class needs its own KindClass and IsKind");
  return bubble && T::IsKind(bubble->Kind()) ? static_cast<T*>(bubble) : nullptr;
}
template <class T>
const T* As(const Bubble* bubble) {
  static_assert(std::is_same_v<typename T::KindClass, T>, "the class needs its own KindClass and IsKind");
  return bubble && T::IsKind(bubble->Kind()) ? static_cast<const T*>(bubble) : nullptr;
}

// Shows whether the picture it sits on is visible to the camera.
class UpdateVisibility : public pf::Component {
 public:
  bool Visible() const { return visible; }
  void OnBecameVisible() override { visible = true; }
  void OnBecameInvisible() override { visible = false; }

 private:
  bool visible = false;
};

// A bubble object as the pools hold them: on the layer "Bubble", with a body, a trigger circle of the given radius and a picture child ("Picture", a disc width across, with
// UpdateVisibility), carrying a bubble component of type T.
pf::GameObject* CreateBubbleObject(const std::string& name, float width, float radius, pf::GameObject* parent = nullptr);
template <class T, class... A>
T* CreateBubble(const std::string& name, float width, float radius, pf::GameObject* parent = nullptr, A&&... args) {
  return CreateBubbleObject(name, width, radius, parent)->AddComponent<T>(std::forward<A>(args)...);
}
