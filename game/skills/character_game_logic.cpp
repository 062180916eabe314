#include "game/skills/character_game_logic.h"

#include "foundation/values.h"

namespace PellmoraKit {

int CharacterGameLogic::GetBonusPointForDestroyingBubble(bool isFall) {
  if (!character) return 0;
  const int level = Values::GetCharacterLevel(character->characterName);
  int bonus = character->GetBonusPoint(SkillConditionType::DestroyBubbleNum, level);
  if (isFall) bonus += character->GetBonusPoint(SkillConditionType::FallingShootNum, level);
  return bonus;
}

int CharacterGameLogic::GetShotBonus(int destroyBubbleNum) {
  if (!character) return 0;
  return character->GetShotBonusPoint(isEffectiveShoot, isBounced, isPenetrated, destroyBubbleNum, comboNum);
}

}  // namespace PellmoraKit
