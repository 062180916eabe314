/*
 * Decides at the start of a press whether it belongs to the swap icon, the energy orb or the aim,
 * and follows an orb press until it becomes a tap or a description. Update does this each frame,
 * with hitGameObject holding the pressed orb and timeCount the time since the press.
 */
#include "game/shooting/input_detector.h"

#include "foundation/canvas_utils.h"
#include "game/rules/rules_links.h"
#include "game/shooting/player_bubbles.h"
#include "game/shooting/shooter.h"
#include "platform/core/input.h"
#include "platform/core/time.h"

namespace PellmoraKit {

// Only the topmost result counts, so an unrelated element lying over the icon or the orb keeps the
// press from reaching it.
pf::GameObject* InputDetector::HitObject() const {
  auto results = CanvasUtils::GetMouseRaycastResults();
  if (results.empty()) return nullptr;
  pf::GameObject* first = results.front().gameObject.Get();
  // A press on a child of the icon or the orb counts as a press on it.
  for (pf::GameObject* o = first; o; o = o->Parent())
    if (o == swapBubblesIcon.Get() || o == energyOrb.Get()) return o;
  return nullptr;
}

void InputDetector::Update() {
  timeCount += pf::Time::unscaledDeltaTime();
  if (pf::Input::GetMouseButtonDown(0)) {
    // Cleared before the popup check, so a press made over a popup cannot continue an earlier orb
    // press.
    hitGameObject.Reset();
    timeCount = 0;
    if (gameScreen && gameScreen->HasOpenPopup()) return;
    pf::GameObject* hit = HitObject();
    if (hit && hit == swapBubblesIcon.Get()) {
      if (shooter) shooter->SetInputEnabled(false);
      if (playerBubbles) playerBubbles->ProcessInput(hit);
    } else if (hit && hit == energyOrb.Get()) {
      if (shooter) shooter->SetInputEnabled(false);
      hitGameObject = hit;
    } else if (shooter) {
      shooter->SetInputEnabled(true);
    }
  }
  if (pf::Input::GetMouseButtonUp(0)) {
    if (hitGameObject && timeCount < kLongPress && onSkillTap) onSkillTap(hitGameObject.Get());
    hitGameObject.Reset();
  } else if (pf::Input::GetMouseButton(0) && hitGameObject) {
    const bool ready = isMainSkillReady ? isMainSkillReady() : false;
    // An orb that is not ready shows its description at once, without the one-second wait.
    // Clearing the held orb afterwards keeps the release from also counting as a tap.
    if (timeCount >= kLongPress || !ready) {
      if (onSkillDescription) onSkillDescription(hitGameObject.Get());
      hitGameObject.Reset();
    }
  }
}

}  // namespace PellmoraKit
