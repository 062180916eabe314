#pragma once
// The game's animated button: a press plays the "Pressed" animation and raises onClick 0.1 s
// later; clicks that come within 0.2 s of an accepted one are ignored.
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/ui/animator.h"
#include "platform/ui/event_system.h"

namespace PellmoraKit {

class AnimatedButton : public pf::Component, public pf::IPointerClickHandler {
 public:
  using ButtonClickedEvent = pf::Event<>;

  bool TriggerOnce = false;  // the first accepted press makes the button non-interactable
  bool Interactable = true;  // clicks are ignored while false
  ButtonClickedEvent onClick;
  pf::Ref<pf::Animator> animator;  // the button's own, looked up when it starts
  bool blockInput = false;         // set for 0.2 s after an accepted click

  void Start() override;
  void OnDisable() override;
  // Left-button clicks only, while interactable and not blocked.
  void OnPointerClick(pf::PointerEventData& e) override;
  // Plays the press and raises onClick 0.1 s later; skips the click filters. Nothing while the
  // button is not active.
  void Press();

 private:
  pf::Routine InvokeOnClickAction();
  pf::Routine BlockInputTemporarily();
};

}  // namespace PellmoraKit
