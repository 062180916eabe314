#include "ui/widgets/animated_button.h"

#include "platform/ui/canvas.h"

namespace PellmoraKit {

namespace {
constexpr float kClickDelay = 0.1f;
constexpr float kBlockTime = 0.2f;
constexpr float kPressedScale = 0.9f;
}  // namespace

void AnimatedButton::Start() { animator = GetComponent<pf::Animator>(); }

void AnimatedButton::OnDisable() {
  blockInput = false;
  EndPressedLook();
}

void AnimatedButton::OnPointerClick(pf::PointerEventData& e) {
  if (!Interactable || e.button != pf::PointerButton::Left || blockInput) return;
  // A canvas group above that is not interactable, as on a popup that is closing.
  if (!pf::GroupsAllowInteraction(gameObject())) return;
  blockInput = true;
  Press();
  StartCoroutine(BlockInputTemporarily());
}

void AnimatedButton::Press() {
  if (!isActiveAndEnabled()) return;
  if (TriggerOnce) Interactable = false;
  pf::Animator* a = animator.Get();
  if (a && a->HasState(kPressedState))
    a->SetTrigger(kPressedState);
  else
    BeginPressedLook();
  StartCoroutine(InvokeOnClickAction());
}

void AnimatedButton::BeginPressedLook() {
  if (pressedLook) return;
  pressedLook = true;
  releasedScale = transform().localScale();
  transform().SetLocalScale({releasedScale.x * kPressedScale, releasedScale.y * kPressedScale, releasedScale.z});
}

void AnimatedButton::EndPressedLook() {
  if (!pressedLook) return;
  pressedLook = false;
  transform().SetLocalScale(releasedScale);
}

pf::Routine AnimatedButton::InvokeOnClickAction() {
  co_await pf::WaitForSeconds{kClickDelay};
  EndPressedLook();
  // The screen under the button may have been shut meanwhile (a popup that began to close).
  if (!pf::GroupsAllowInteraction(gameObject())) co_return;
  onClick.Invoke();
}

pf::Routine AnimatedButton::BlockInputTemporarily() {
  co_await pf::WaitForSeconds{kBlockTime};
  blockInput = false;
}

}  // namespace PellmoraKit
