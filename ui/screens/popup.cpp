/*
 * Runs a popup from its opening event to its destruction. Closing blocks input first, then lets
 * the screen update its stack, tells the listeners, and only then starts the exit animation or
 * destroys the object.
 */
#include "ui/screens/popup.h"

#include "platform/core/log.h"
#include "platform/ui/animator.h"
#include "platform/ui/canvas.h"
#include "ui/screens/base_screen.h"

void Popup::Awake() { animator = GetComponent<pf::Animator>(); }

void Popup::Start() { OnOpen.Invoke(); }

void Popup::Close() {
  if (isClosing) return;
  // Set before the screen and the listeners are called, so a Close from within either returns at
  // once.
  isClosing = true;
  // No more taps on a popup on its way out.
  auto* group = GetComponent<pf::CanvasGroup>();
  if (!group) group = gameObject()->AddComponent<pf::CanvasGroup>();
  group->interactable = false;

  if (BaseScreen* screen = ParentScreen.Get()) screen->ClosePopup(this);
  OnClose.Invoke();

  if (!animator) animator = GetComponent<pf::Animator>();
  if (pf::Animator* a = animator.Get()) {
    a->Play(kCloseState);
    // The delay leaves the close animation time to play.
    pf::Destroy(gameObject(), kCloseAnimationSeconds);
  } else {
    pf::Destroy(gameObject());
  }
}

pf::GameObject* Popup::GetCloseButton() const {
  if (pf::GameObject* button = closeButtonObj.Get()) return button;
  pf::Log::Warning("close button is not assigned, use find method instead");
  for (pf::GameObject* child : gameObject()->Children())
    if (child->Name() == "CloseButton" && !child->IsDestroyPending()) return child;
  return nullptr;
}
