#pragma once
// The ceiling: a trigger above the top row that catches a shot bubble reaching it.
#include "platform/core/object.h"

namespace pf {
class Collider2D;
}
namespace PellmoraKit {
class GameLogic;
}

class TopBound : public pf::Component {
 public:
  // The rules engine of the game screen. When the scene does not set it, Start looks for it on
  // the scene object named "GameScreen" (or its children).
  pf::Ref<PellmoraKit::GameLogic> gameLogic;

  void Start() override;
  void OnTriggerEnter2D(pf::Collider2D* other) override;
};

// A ceiling trigger on the layer "Wall": a circle of the given radius whose lowest point sits at
// ceilingY, spanning the board at x = 0.
pf::GameObject* CreateTopBoundObject(float ceilingY, float radius, pf::GameObject* parent = nullptr);
