// The condition badge pulses and opens its tooltip while pressed; the kinds' pictures.
#include <gtest/gtest.h>

#include "game/skills/skill_condition_widgets.h"

#include "foundation/localization.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace {

using namespace PellmoraKit;

// Init gives the badge its picture, text and pulse, and the key it received also supplies the
// tooltip's texts when the badge is pressed.
TEST(SkillConditionWidgetsTest, BadgePulsesAndShowsItsTooltipWhilePressed) {
  pf::Log::SetQuiet(true);
  pf::HeadlessRunner runner;
  auto* badge = pf::CreateUIObject("Badge");
  auto* controller = badge->AddComponent<SkillConditionController>();
  controller->skillConditionImage = badge->AddComponent<pf::UIImage>();
  controller->conditionText = pf::CreateUIObject("Text", badge)->AddComponent<pf::Text>();
  auto* tip = pf::CreateUIObject("Tooltip");
  auto* tooltip = tip->AddComponent<SkillConditionTooltip>();
  tooltip->skillConditionNameText = pf::CreateUIObject("Name", tip)->AddComponent<pf::Text>();
  tooltip->skillConditionDescriptionText = pf::CreateUIObject("Description", tip)->AddComponent<pf::Text>();
  tooltip->skillConditionImage = tip->AddComponent<pf::UIImage>();
  // Hidden before the press, so the active state checked later is the doing of OnPointerDown.
  tip->SetActive(false);
  controller->skillConditionTooltip = tooltip;

  auto sprite = pf::Sprite::FromShape(pf::SpriteShape::Diamond, "Combo");
  controller->Init(sprite, "ComboNum", "+12");
  EXPECT_EQ(controller->skillConditionImage->sprite, sprite);
  EXPECT_EQ(controller->conditionText->text, "+12");
  // One pulse lasts a second: half to grow to kPulseScale, half to return to 1. The tolerance
  // leaves room for the runner's frame steps.
  runner.StepSeconds(0.5);
  EXPECT_NEAR(badge->transform().localScale().x, SkillConditionController::kPulseScale, 0.05f);
  runner.StepSeconds(0.5);
  EXPECT_NEAR(badge->transform().localScale().x, 1.0f, 0.05f);

  pf::PointerEventData event;
  controller->OnPointerDown(event);
  EXPECT_TRUE(tip->activeSelf());
  EXPECT_EQ(tooltip->skillConditionImage->sprite, sprite);
  // The key itself is looked up for the name, and the key with "Description" appended for the text
  // below it.
  EXPECT_EQ(tooltip->skillConditionNameText->text, Translations::Translate("ComboNum", "ComboNum"));
  EXPECT_EQ(tooltip->skillConditionDescriptionText->text,
            Translations::Translate("ComboNumDescription", "ComboNumDescription"));
  // Guards against both fields being filled from the same entry, which the two comparisons above
  // would miss if the translations were equal.
  EXPECT_NE(tooltip->skillConditionDescriptionText->text, tooltip->skillConditionNameText->text);
  controller->OnPointerUp(event);
  EXPECT_FALSE(tip->activeSelf());

  // Called directly, the tooltip shows the description as given and leaves $prop in place, so a
  // caller that wants a number there must put it in beforehand. A null sprite is accepted.
  tooltip->Init(nullptr, "Fire Fox", "Pops $prop rings");
  EXPECT_EQ(tooltip->skillConditionDescriptionText->text, "Pops $prop rings");

  SkillsSystem system;
  auto drop = pf::Sprite::FromShape(pf::SpriteShape::Circle, "Drop");
  // Two entries for one kind: the lookup returns the first one added, so the order of the list
  // matters. A kind without an entry gives null, which callers must be ready for.
  system.skillConditionDisplays.push_back({SkillConditionType::DestroyBubbleNum, drop});
  system.skillConditionDisplays.push_back({SkillConditionType::DestroyBubbleNum, sprite});
  EXPECT_EQ(system.GetSkillConditionSprite(SkillConditionType::DestroyBubbleNum), drop);
  EXPECT_EQ(system.GetSkillConditionSprite(SkillConditionType::MegaShootNum), nullptr);
}

}  // namespace
