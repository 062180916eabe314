#pragma once
// The pulsing badge of a skill condition and the tooltip it opens while pressed, and the
// pictures of the condition kinds.
#include <string>
#include <vector>

#include "game/skills/skill_data.h"
#include "platform/core/object.h"
#include "platform/render/sprite.h"
#include "platform/ui/event_system.h"

namespace pf {
class Text;
class UIImage;
}  // namespace pf

namespace PellmoraKit {

class SkillsSystem {
 public:
  struct SkillConditionDisplay {
    SkillConditionType skillConditionType = SkillConditionType::ComboNum;
    pf::SpritePtr skillConditionSprite;
  };
  std::vector<SkillConditionDisplay> skillConditionDisplays;
  // The picture of the first entry of that kind; empty when there is none.
  pf::SpritePtr GetSkillConditionSprite(SkillConditionType type) const;
};

class SkillConditionTooltip : public pf::Component {
 public:
  pf::Ref<pf::UIImage> skillConditionImage;
  pf::Ref<pf::Text> skillConditionNameText, skillConditionDescriptionText;

  // A skill's own name and description, shown as given.
  void Init(pf::SpritePtr skillSprite, const std::string& skillNameStr, const std::string& skillDescriptionStr);
  // A condition kind: its translated name and the translation of the name + "Description".
  void Init(pf::SpritePtr skillConditionSprite, const std::string& skillConditionTypeName);
};

class SkillConditionController : public pf::Component, public pf::IPointerDownHandler, public pf::IPointerUpHandler {
 public:
  pf::Ref<SkillConditionTooltip> skillConditionTooltip;
  pf::Ref<pf::Text> conditionText;
  pf::Ref<pf::UIImage> skillConditionImage;
  pf::SpritePtr skillConditionSprite;
  std::string skillConditionTypeName;

  static constexpr float kPulseScale = 1.3f;
  static constexpr float kPulseSeconds = 0.5f;  // up, and as long down again
  // A new size this many times a second: a step of a couple of pixels looks as smooth as a new
  // size every frame, and the frames between are left unchanged (not drawn).
  static constexpr int kPulseStepsPerSecond = 12;

  // Shows the picture, remembers it and the kind's name, writes conditionStr (when given and
  // there is a label) and, while the object is active, starts the endless pulse.
  void Init(pf::SpritePtr sprite, const std::string& typeName, const std::string& conditionStr = "");
  void OnPointerDown(pf::PointerEventData& e) override;
  void OnPointerUp(pf::PointerEventData& e) override;

 private:
  pf::Routine Pulse();
  pf::RoutineHandle pulse;
};

}  // namespace PellmoraKit
