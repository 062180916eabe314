#pragma once
// The rules engine of a game played with an animal: the animal's bonus table adds to the score
// of every destroyed bubble and of every shot.
#include <memory>

#include "game/rules/game_logic.h"
#include "game/skills/character_data.h"

namespace PellmoraKit {

class CharacterGameLogic : public GameLogic {
 public:
  std::shared_ptr<CharacterData> character;

  void SetupCharacter(std::shared_ptr<CharacterData> data) { character = std::move(data); }
  int GetBonusPointForDestroyingBubble(bool isFall) override;
  int GetShotBonus(int destroyBubbleNum) override;
};

}  // namespace PellmoraKit
