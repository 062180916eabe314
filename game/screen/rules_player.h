#pragma once
// The game screen's player of the rules' events, once the board's pictures have followed them:
// the board's sounds, the score and its floating texts, the combo, the bonus banner, the goal
// counters a cleared board completes, and the shake of the bubbles around a landing.
#include "game/rules/rules_links.h"
#include "platform/core/object.h"

namespace PellmoraKit {

class RulesPlayer : public pf::Component, public RulesListener {
 public:
  GameScreenLink* screen = nullptr;  // not owned
  LauncherLink* launcher = nullptr;  // not owned

  void OnRulesEvent(const RulesEvent& event, Bubble* picture) override;
  // The rows around the landing are nudged, the shot shakes along its way.
  float ShakeLanding(Bubble* shot) override;

  // The sound of an event, when it has one.
  static void PlaySound(const RulesEvent& event);
};

}  // namespace PellmoraKit
