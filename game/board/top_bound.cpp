#include "game/board/top_bound.h"

#include "game/board/bubble.h"
#include "platform/physics/physics.h"

void TopBound::OnTriggerEnter2D(pf::Collider2D* other) {
  if (!other || !gameLogic) return;
  Bubble* bubble = other->gameObject()->GetComponent<Bubble>();
  // Only a bubble still in flight reaches the ceiling: one that touched a bubble in the same
  // step has already been handed over, and placed or falling bubbles are no shots.
  if (!bubble || !bubble->Shooting() || bubble->CollidingWithAnotherBubble) return;
  gameLogic->HandleTopRowMatches(bubble);
}

pf::GameObject* CreateTopBoundObject(float ceilingY, float radius, pf::GameObject* parent,
                                     PellmoraKit::SceneLink<PellmoraKit::LandingLink> gameLogic) {
  auto* object = pf::GameObject::Create("TopBound", parent);
  object->SetLayer(pf::Layers::NameToLayer("Wall"));
  object->transform().SetPosition({0, ceilingY + radius, 0});
  auto* collider = object->AddComponent<pf::CircleCollider2D>();
  collider->SetIsTrigger(true);
  collider->SetRadius(radius);
  object->AddComponent<TopBound>()->gameLogic = gameLogic;
  return object;
}
