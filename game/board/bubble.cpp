#include "game/board/bubble.h"

#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"

void Bubble::Awake() {
  circleCollider = GetComponent<pf::CircleCollider2D>();
  body = GetComponent<pf::Rigidbody2D>();
  for (auto* child : gameObject()->Children()) {
    if (auto* renderer = child->GetComponentInChildren<pf::SpriteRenderer>(true)) {
      spriteRenderer = renderer;
      break;
    }
  }
  mainCamera = pf::Camera::main();
}

void Bubble::Start() {
  // Not in Awake: that runs as the component is added, before the template's later steps (the
  // art put on the picture) have run.
  if (spriteRenderer) originalSprite = spriteRenderer->sprite();
}

void Bubble::OnEnable() {
  // A flight cut short (the bubble went back to its pool mid-air) gives the collider its radius
  // back, so the next use does not start with the narrow beam.
  if (shooting) ForceStop();
  shooting = false;
  if (body) body->SetBodyType(pf::RigidbodyType2D::Static);
  CollidingWithAnotherBubble = false;
  SetColliderEnabled(true);
  IsBeingDestroyed = false;
  countedInShot = 0;
  IsFalling = false;
}

void Bubble::OnDisable() {
  if (spriteRenderer && originalSprite) spriteRenderer->SetSprite(originalSprite);
}

void Bubble::Shoot(pf::Vec2 dir) {
  shooting = true;
  if (body) body->SetBodyType(pf::RigidbodyType2D::Kinematic);
  if (auto* collider = circleCollider.Get()) {
    originalRadius = collider->radius();
    if (GameLogic) collider->SetRadius(GameLogic->ShotBeamWidth());
  }
  pf::Vec2 unit = dir.Normalized();
  shootDir = {unit.x, unit.y, 0};
}

void Bubble::Stop(Bubble* touchedBubble) {
  if (!shooting) return;
  ForceStop();
  if (GameLogic) GameLogic->HandleMatches(this, touchedBubble);
}

void Bubble::ForceStop() {
  shooting = false;
  if (auto* collider = circleCollider.Get()) collider->SetRadius(originalRadius);
  if (body && body->bodyType() == pf::RigidbodyType2D::Kinematic) body->SetBodyType(pf::RigidbodyType2D::Static);
}

void Bubble::Explode() { SetColliderEnabled(false); }

void Bubble::SetColliderEnabled(bool colliderEnabled) {
  if (auto* collider = circleCollider.Get()) collider->SetEnabled(colliderEnabled);
}

void Bubble::FixedUpdate() {
  if (!shooting) return;
  pf::Vec3 position = transform().position() + shootDir * (Speed * pf::Time::fixedDeltaTime());
  transform().SetPosition(position);

  if (!mainCamera) mainCamera = pf::Camera::main();
  if (!mainCamera) return;
  const float left = mainCamera->ScreenToWorld({0, 0, 0}).x;
  const float right = mainCamera->ScreenToWorld({static_cast<float>(mainCamera->pixelWidth()), 0, 0}).x;
  const float width = spriteRenderer ? spriteRenderer->bounds().size.x
                      : circleCollider ? 2 * originalRadius
                                       : 0.f;
  // The position is not corrected: the next step brings the bubble back inside. Only a bubble
  // heading into an edge turns, so one still over the edge after turning does not turn back.
  const bool atLeft = position.x - width / 2 <= left && shootDir.x < 0;
  const bool atRight = !atLeft && position.x + width / 2 >= right && shootDir.x > 0;
  if (atLeft || atRight) {
    ReverseDirection();
    if (GameLogic) GameLogic->OnShotBounced();
  }
}

void Bubble::OnTriggerEnter2D(pf::Collider2D* other) {
  if (!other) return;
  Bubble* otherBubble = other->gameObject()->GetComponent<Bubble>();
  if (!otherBubble) return;
  CollidingWithAnotherBubble = true;
  otherBubble->Stop(this);
}

pf::GameObject* CreateBubbleObject(const std::string& name, float width, float radius, pf::GameObject* parent) {
  auto* object = pf::GameObject::Create(name, parent);
  object->SetLayer(pf::Layers::NameToLayer("Bubble"));
  auto* picture = pf::GameObject::Create("Picture", object);
  auto* renderer = picture->AddComponent<pf::SpriteRenderer>();
  renderer->SetSprite(pf::Sprite::FromShape(pf::SpriteShape::Circle, "Bubble"));
  renderer->SetSize({width, width});
  picture->AddComponent<UpdateVisibility>();
  auto* body = object->AddComponent<pf::Rigidbody2D>();
  body->SetBodyType(pf::RigidbodyType2D::Static);
  auto* collider = object->AddComponent<pf::CircleCollider2D>();
  collider->SetIsTrigger(true);
  collider->SetRadius(radius);
  return object;
}
