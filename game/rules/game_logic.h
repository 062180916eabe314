#pragma once
// The rules engine of one game. A flying bubble hands its shot over here: on contact with a
// board bubble (HandleMatches) or with the ceiling (HandleTopRowMatches).
#include "platform/core/object.h"

class Bubble;

namespace PellmoraKit {

class GameLogic : public pf::Component {
 public:
  // Collider radius of a bubble while it flies.
  float bubbleBeamWidth = 0.2f;
  // The current shot bounced off a side edge.
  bool isBounced = false;

  bool GameStarted() const { return gameStarted; }
  void StartGame() { gameStarted = true; }

  // A flying bubble touched a board bubble.
  virtual void HandleMatches(Bubble* shotColorBubble, Bubble* touchedBubble);
  // A flying bubble reached the ceiling.
  virtual void HandleTopRowMatches(Bubble* bubble);

  pf::Ref<Bubble> lastShotBubble;
  pf::Ref<Bubble> lastTouchedBubble;
  bool didBubbleCollideWithTop = false;

 protected:
  bool gameStarted = false;
};

}  // namespace PellmoraKit
