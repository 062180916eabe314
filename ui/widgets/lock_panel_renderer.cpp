/*
 * Shows or hides a lock overlay and plays its unlock fade as a routine. Init picks the state, and
 * on a first unlock it hands over to Unlock, whose routine hides the overlay when both fades are
 * done.
 */
#include "ui/widgets/lock_panel_renderer.h"

#include <utility>

#include "foundation/values.h"
#include "ui/animation/animation_manager.h"

namespace Orvik::UI {

namespace {
constexpr float kUnlockFadeTime = 0.5f;
}  // namespace

// onUnlockAction runs only when this call starts the animation; in the other cases it is dropped.
void LockPanelRenderer::Init(bool isUnlockConditionSatisfied, const std::string& unlockTriggerName,
                             Callback onUnlockAction) {
  if (!isUnlockConditionSatisfied) {
    gameObject()->SetActive(true);
    return;
  }
  if (unlockTriggerName.empty()) {
    gameObject()->SetActive(false);
    return;
  }
  bool first_time = false;
  // The lambda captures locals by reference, so it has to run before Init returns; first_time then
  // tells whether it did.
  Values::TriggerActionIfAbsence(unlockTriggerName, [&] {
    first_time = true;
    gameObject()->SetActive(true);
    Unlock(std::move(onUnlockAction));
  });
  if (!first_time) gameObject()->SetActive(false);
}

void LockPanelRenderer::Unlock(Callback onUnlockAction) { StartCoroutine(UnlockRoutine(std::move(onUnlockAction))); }

pf::Routine LockPanelRenderer::UnlockRoutine(Callback onUnlockAction) {
  pf::Transform* icon = lockObj ? &lockObj->transform() : nullptr;
  pf::Transform* text = conditionText ? &conditionText->transform() : nullptr;
  // Both fades start in this step; the icon's runs nested so its end wakes this routine at once.
  pf::RoutineHandle text_fade = StartCoroutine(AnimationManager::IHideUI(text, kUnlockFadeTime));
  co_await AnimationManager::IHideUI(icon, kUnlockFadeTime);
  if (text_fade && text_fade->IsRunning()) co_await text_fade;
  // Hidden before the callback, so the callback already finds the overlay gone.
  gameObject()->SetActive(false);
  if (onUnlockAction) onUnlockAction();
}

}  // namespace Orvik::UI
