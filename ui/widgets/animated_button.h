#pragma once
// The game's animated button: a press plays the "Pressed" animation (or, without an animator that
// has that state, shrinks the button a little) and raises onClick 0.1 s later; clicks that come
// within 0.2 s of an accepted one are ignored, and so are clicks under a canvas group that is not
// interactable.
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/ui/animator.h"
#include "platform/ui/event_system.h"

namespace PellmoraKit {

class AnimatedButton : public pf::Component, public pf::IPointerClickHandler {
 public:
  using ButtonClickedEvent = pf::Event<>;
  static constexpr const char* kPressedState = "Pressed";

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
  // button is not active; the click is dropped when a canvas group above is not interactable by
  // then.
  void Press();
  bool ShowsPressedLook() const { return pressedLook; }

 private:
  void BeginPressedLook();
  void EndPressedLook();
  pf::Routine InvokeOnClickAction();
  pf::Routine BlockInputTemporarily();

  bool pressedLook = false;
  pf::Vec3 releasedScale{1, 1, 1};
};

}  // namespace PellmoraKit
