#include "ui/widgets/animated_button.h"

namespace PellmoraKit {

namespace {
constexpr float kClickDelay = 0.1f;
constexpr float kBlockTime = 0.2f;
}  // namespace

void AnimatedButton::Start() { animator = GetComponent<pf::Animator>(); }

void AnimatedButton::OnDisable() { blockInput = false; }

void AnimatedButton::OnPointerClick(pf::PointerEventData& e) {
  if (!Interactable || e.button != pf::PointerButton::Left || blockInput) return;
  blockInput = true;
  Press();
  StartCoroutine(BlockInputTemporarily());
}

void AnimatedButton::Press() {
  if (!isActiveAndEnabled()) return;
  if (TriggerOnce) Interactable = false;
  if (animator) animator->SetTrigger("Pressed");
  StartCoroutine(InvokeOnClickAction());
}

pf::Routine AnimatedButton::InvokeOnClickAction() {
  co_await pf::WaitForSeconds{kClickDelay};
  onClick.Invoke();
}

pf::Routine AnimatedButton::BlockInputTemporarily() {
  co_await pf::WaitForSeconds{kBlockTime};
  blockInput = false;
}

}  // namespace PellmoraKit
