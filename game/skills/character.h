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
#include "platform/core/resources.h"
#include "platform/tween/tween.h"

class Bubble;
namespace pf {
class Animator;
}  // namespace pf

namespace PellmoraKit {

class CharacterGameLogic;

// An effect object of a skill (a footprint, a bomb); it bursts where it lies.
class Bomb : public pf::Component {
 public:
  // A particle effect; it leaves the bomb when it bursts, so it outlives it, and goes when done.
  pf::Ref<pf::GameObject> explosionEffectObj;
  virtual void Explode();
};

// The mascot beside the skill orb: busy while it charges, happy once it is ready.
class LilfoxController : public pf::Component {
 public:
  pf::Ref<pf::Animator> animator;
  void Awake() override;
  void Busy();
  void Happy();

 private:
  void PlayOnce(const std::string& state, const char* warning);
};

class Character : public pf::Component {
 public:
  std::shared_ptr<CharacterData> characterData;
  // The body's animator (on the animal's object) and the arms' (set with the arms).
  pf::Ref<pf::Animator> bodyAnimator, armsAnimator;

  void Awake() override;
  void OnDestroy() override { StopSkill(); }
  virtual void Init();
  virtual void PlayHappyAnimation() {}
  virtual void PlaySadAnimation() {}
  virtual void PlayShootingAnimation() {}
  // Runs the animal's part of skill 0, then the callback.
  virtual void ReleaseSkill(CharacterGameLogic& gameLogic, std::function<void()> callback);
  // Ends a release under way: its effect stops, its objects go and it never calls back.
  virtual void StopSkill();

  // The skill number of skill 0 at its saved level.
  static int SkillNumber(const CharacterGameLogic& gameLogic);

  // ---- The effect objects of a release ----
  // Builds one effect object (null: a plain one); the game screen gives the skill animals theirs.
  pf::TemplateBuilder bombPrefab;
  float bombFadeTime = 0.3f;
  const std::vector<pf::Ref<pf::GameObject>>& Bombs() const { return bombs; }
  // The running effect, while there is one.
  bool IsPlayingEffect() const { return effect.IsActive(); }

 protected:
  pf::GameObject* MakeBomb(pf::Vec3 at, bool shown);
  void ExplodeBombs();
  void DestroyBombs();
  // Fades every bomb's picture from the time at on.
  void InsertFades(pf::Sequence& sequence, float at);
  // Plays the sequence as this release's effect.
  void PlayEffect(pf::Sequence sequence);
  // A bomb on each target: they burst at once, the destruction step runs, they fade and go.
  void BombTargets(const std::vector<Bubble*>& targets, const std::string& sound, std::function<void()> destruction);

  std::vector<pf::Ref<pf::GameObject>> bombs;
  pf::Sequence effect;
};

class Fox : public Character {
 public:
  void PlayHappyAnimation() override;
  void PlaySadAnimation() override;
  void PlayShootingAnimation() override;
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
  float footprintInitialScale = 1.8f;
  float footprintFinalScale = 1.0f;
  float bumpSoundPresetTime = 0.05f;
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
  void StopSkill() override;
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
