#pragma once
// The ceiling: a trigger above the top row that catches a shot bubble reaching it.
#include "game/board/board_links.h"
#include "platform/core/object.h"

namespace pf {
class Collider2D;
}

class TopBound : public pf::Component {
 public:
  // The rules engine of the game screen, set by the scene; without it the ceiling catches nothing.
  PellmoraKit::SceneLink<PellmoraKit::LandingLink> gameLogic;

  void OnTriggerEnter2D(pf::Collider2D* other) override;
};

// A ceiling trigger on the layer "Wall": a circle of the given radius whose lowest point sits at
// ceilingY, spanning the board at x = 0.
pf::GameObject* CreateTopBoundObject(float ceilingY, float radius, pf::GameObject* parent = nullptr,
                                     PellmoraKit::SceneLink<PellmoraKit::LandingLink> gameLogic = {});
