#pragma once
// The animal in play. Its reactions (happy at a win, sad at a loss, a throw at every shot) and
// its skill release: the base release calls back at once; the skill animals first act on their
// targets (stomping footprints, bombs, taps) and end with their own destruction step.
//
//   Character -> Fox -> Elephant, Giraffe, Lion, Shiba, Panda, ScratchAnimal -> Tiger, Wolf
//   Character -> Brown
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/skills/character_data.h"
#include "platform/core/object.h"

class Bubble;

namespace PellmoraKit {

class CharacterGameLogic;

class Character : public pf::Component {
 public:
  std::shared_ptr<CharacterData> characterData;
  // The last reaction played ("Happy", "Sad", "Shooting"); the drawing reads it.
  std::string reaction;

  virtual void Init();
  virtual void PlayHappyAnimation() {}
  virtual void PlaySadAnimation() {}
  virtual void PlayShootingAnimation() {}
  // Runs the animal's part of skill 0, then the callback.
  virtual void ReleaseSkill(CharacterGameLogic& gameLogic, std::function<void()> callback);

  // The skill number of skill 0 at its saved level.
  static int SkillNumber(const CharacterGameLogic& gameLogic);
};

class Fox : public Character {
 public:
  void PlayHappyAnimation() override { reaction = "Happy"; }
  void PlaySadAnimation() override { reaction = "Sad"; }
  void PlayShootingAnimation() override { reaction = "Shooting"; }
};

class Brown : public Character {
 public:
  void PlayHappyAnimation() override;
  void PlaySadAnimation() override;
  void PlayShootingAnimation() override;
};

// Stomps the lowest rows row by row; the blockers there go at the end.
class Elephant : public Fox {
 public:
  float stompPeriod = 0.3f;
  float betweenRowPeriod = 0.2f;
  void ReleaseSkill(CharacterGameLogic& gameLogic, std::function<void()> callback) override;
  // Whether blockers are removed with forcing (rocks go at once).
  virtual bool ForceRemove() const { return true; }
  // Seconds from the release to the blockers' removal over that many rows.
  float SequenceLength(int rows) const { return rows <= 0 ? 0 : (rows - 1) * betweenRowPeriod + stompPeriod; }
};

class Giraffe : public Elephant {
 public:
  bool ForceRemove() const override { return false; }
};

// A bomb on each of n random visible bubbles.
class Lion : public Fox {
 public:
  void ReleaseSkill(CharacterGameLogic& gameLogic, std::function<void()> callback) override;
};

// Bombs fly from the animal to n random bubbles kept apart; each takes its neighbours.
class Shiba : public Fox {
 public:
  float bombFlyTime = 0.4f;
  void ReleaseSkill(CharacterGameLogic& gameLogic, std::function<void()> callback) override;
};

// Scratches n random bubbles kept apart that meet its condition; each takes its neighbours.
class ScratchAnimal : public Fox {
 public:
  void ReleaseSkill(CharacterGameLogic& gameLogic, std::function<void()> callback) override;
  virtual void HandleScratchTargets(CharacterGameLogic& gameLogic, const std::vector<Bubble*>& scratchTargets);
  virtual bool ScratchTargetCondition(Bubble* bubble);
};

class Tiger : public ScratchAnimal {
 public:
  bool ScratchTargetCondition(Bubble* bubble) override;
};

// Scratches covered bubbles; the covered bubbles themselves go too.
class Wolf : public ScratchAnimal {
 public:
  void HandleScratchTargets(CharacterGameLogic& gameLogic, const std::vector<Bubble*>& scratchTargets) override;
  bool ScratchTargetCondition(Bubble* bubble) override;
};

// The player taps n bubbles, each destroyed at once. The skill also ends when no bubble is left
// to tap.
class Panda : public Fox {
 public:
  void ReleaseSkill(CharacterGameLogic& gameLogic, std::function<void()> callback) override;
  // A tap hit this bubble (not one in hand); false when no selection was spent.
  bool TapBubble(Bubble* bubble);
  // While releasing: a touch that goes down on a board bubble taps it.
  void Update() override;
  bool IsReleasingSkill() const { return isReleasingSkill; }
  int RemainSelectionNum() const { return remainSelectionNum; }

 private:
  void FinishIfDone();
  bool isReleasingSkill = false;
  int remainSelectionNum = 0;
  CharacterGameLogic* gameLogic = nullptr;
  std::function<void()> onSkillFinished;
};

// The animal class a character's skill goes with (by the skill's type).
Character* AddCharacterComponent(pf::GameObject& object, std::shared_ptr<CharacterData> data);

}  // namespace PellmoraKit
