/*
 * Shows a skill condition as a pulsing badge and explains it in a tooltip while the badge is
 * pressed. Init on the controller stores the picture and the kind's name; a press passes both to
 * the tooltip, which translates the name, and the release hides it again.
 */
#include "game/skills/skill_condition_widgets.h"

#include <cmath>

#include "foundation/localization.h"
#include "platform/core/time.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"

namespace PellmoraKit {

pf::SpritePtr SkillsSystem::GetSkillConditionSprite(SkillConditionType type) const {
  for (const auto& display : skillConditionDisplays)
    if (display.skillConditionType == type) return display.skillConditionSprite;
  return nullptr;
}

void SkillConditionTooltip::Init(pf::SpritePtr skillSprite, const std::string& skillNameStr,
                                 const std::string& skillDescriptionStr) {
  if (auto* image = skillConditionImage.Get()) image->SetSprite(std::move(skillSprite));
  if (auto* name = skillConditionNameText.Get()) name->text = skillNameStr;
  if (auto* description = skillConditionDescriptionText.Get()) description->text = skillDescriptionStr;
}

void SkillConditionTooltip::Init(pf::SpritePtr skillConditionSprite, const std::string& skillConditionTypeName) {
  Init(std::move(skillConditionSprite), Translations::Translate(skillConditionTypeName, skillConditionTypeName),
       Translations::Translate(skillConditionTypeName + "Description", skillConditionTypeName + "Description"));
}

// A repeated call replaces the picture and the name but leaves a running pulse alone, so two
// routines don't fight over the scale. An empty conditionStr keeps the label's present text.
void SkillConditionController::Init(pf::SpritePtr sprite, const std::string& typeName, const std::string& conditionStr) {
  if (auto* image = skillConditionImage.Get()) image->SetSprite(sprite);
  skillConditionSprite = std::move(sprite);
  skillConditionTypeName = typeName;
  if (!conditionStr.empty())
    if (auto* text = conditionText.Get()) text->text = conditionStr;
  if (gameObject()->activeInHierarchy() && !pulse) pulse = StartCoroutine(Pulse());
}

pf::Routine SkillConditionController::Pulse() {
  const double start = pf::Time::time();
  const double step = 1.0 / kPulseStepsPerSecond;
  // The size is worked out from the clock rather than by counting wake-ups, so late ones don't add
  // up. The 1e-4 keeps a time that falls a hair short of a step from being rounded down to the one
  // before.
  for (;;) {
    // The time since the start in whole steps: up for kPulseSeconds, then down for as long.
    const double at = std::floor((pf::Time::time() - start) / step + 1e-4) * step;
    // Phase runs from 0 to 2 and is mirrored above 1. At 0.75 s it is 1.5, mirrored to 0.5, which
    // gives a scale of 1.15.
    const double phase = std::fmod(at, 2.0 * kPulseSeconds) / kPulseSeconds;
    const float scale = 1 + (kPulseScale - 1) * static_cast<float>(phase <= 1 ? phase : 2 - phase);
    // Without a picture the whole badge is scaled instead.
    pf::Transform* target = skillConditionImage ? &skillConditionImage->transform() : &transform();
    target->SetLocalScale({scale, scale, target->localScale().z});
    co_await pf::WaitForSeconds{static_cast<float>(step)};
  }
}

void SkillConditionController::OnPointerDown(pf::PointerEventData&) {
  SkillConditionTooltip* tooltip = skillConditionTooltip.Get();
  if (!tooltip) return;
  // Filled before it is shown, so it doesn't come up with the text of an earlier press.
  tooltip->Init(skillConditionSprite, skillConditionTypeName);
  tooltip->gameObject()->SetActive(true);
}

void SkillConditionController::OnPointerUp(pf::PointerEventData&) {
  if (SkillConditionTooltip* tooltip = skillConditionTooltip.Get()) tooltip->gameObject()->SetActive(false);
}

}  // namespace PellmoraKit
