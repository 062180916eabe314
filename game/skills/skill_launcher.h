#pragma once
// The launcher side of the animal's skill: the first condition of skill 0 charges the skill orb
// after every resolved shot; a short tap on the ready orb releases the skill. A magic skill locks
// input, waits half a second, lets the animal act and then runs its board effect; an energy-bubble
// skill flies an energy bubble from the orb into the launcher, where the next shot fires it.
//
// The orb: charging -> ready animation (kReadyTime, not yet tappable) -> ready -> released.
#include <functional>
#include <memory>
#include <string>

#include "game/rules/rules_links.h"
#include "game/skills/skill_data.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/render/sprite.h"

class ObjectPool;
namespace pf {
class ParticleEmitter;
class RectTransform;
class Text;
class Transform;
class UIImage;
}  // namespace pf

namespace PellmoraKit {

class Character;
class CharacterGameLogic;
class LilfoxController;
class SkillConditionTooltip;

class SkillLauncher : public pf::Component, public SkillOrbLink {
 public:
  static constexpr float kReadyTime = 0.5f;
  static constexpr float kSkillDelay = 0.5f;
  static constexpr float kEnergyFlyTime = 0.2f;
  static constexpr float kHoldForDescription = 1.0f;
  static constexpr float kRangePreviewTime = 0.7f;
  static constexpr float kShadowTime = 0.5f;

  // ---- Scene set-up ----
  CharacterGameLogic* gameLogic = nullptr;  // not owned
  LauncherLink* launcher = nullptr;         // not owned
  GameScreenLink* gameScreen = nullptr;     // not owned
  ObjectPool* energyBubblePool = nullptr;   // not owned
  // Where the orb sits (the energy bubble starts there).
  pf::Vec2 orbPoint{2.5f, -4.2f};
  // The orb's widgets (any may be missing): its object, the fill, the progress label and the
  // glow while ready.
  pf::Ref<pf::GameObject> orbObject, glowObject;
  pf::Ref<pf::UIImage> orbFill;
  pf::Ref<pf::Text> progressLabel;
  // The orb's holder, raised by raiseHeight while the skill is ready; the particles that play
  // then; the mascot beside it.
  pf::Ref<pf::RectTransform> skillIndicatorRT;
  float raiseHeight = 60;
  pf::Ref<pf::ParticleEmitter> orbParticles;
  pf::Ref<LilfoxController> lilfoxController;
  // The skill's description card, and the skill's picture (it rises over the animal for the
  // extra-bubbles skill).
  pf::Ref<SkillConditionTooltip> skillConditionTooltip;
  pf::SpritePtr skillPicture;
  // The band over the rows a skill reaches, and what places it over the board (false: not
  // shown).
  pf::Ref<pf::GameObject> rangeIndicator;
  std::function<bool(pf::Transform& band, int rows)> setupRangeIndication;

  // The animal in play; the orb stays hidden without one, and on challenge levels.
  void SetupCharacter(Character* character, bool hasSkill);
  Character* CurrentCharacter() const { return character.Get(); }
  const SkillData* MainSkill() const;
  SkillCondition* MainCondition() const;

  // ---- The orb ----
  bool OrbShown() const { return orbShown; }
  bool IsSkillReady() const { return isSkillReady; }
  // The progress shown ("3/10") and the fill it tweens to.
  const std::string& ProgressText() const { return progressText; }
  float Fill() const { return fill; }
  void UpdateProgress(int threshold, int progress);
  bool IsMainSkillReady() const;

  // ---- SkillOrbLink ----
  void UpdateSkillReleaseStatus() override;
  void ResetSkillProgress() override;
  void FillSkillProgress() override;
  void OnGameStarted() override;
  void OnGameEnded() override;
  void OnGameContinued() override;
  void OnBubbleShot() override;
  // A lifted touch hides the description.
  void Update() override;
  void OnDestroy() override;

  // ---- Touches on the orb ----
  // A short tap releases a ready skill; true when the orb took the tap.
  bool ProcessSkillInput();
  // A press that is held (or on an orb not ready): the description, or a fill in builds
  // without the release flag.
  bool ProcessSkillDescription();
  // The same for a touched object: false unless it is the orb's fill.
  bool ProcessSkillInput(pf::GameObject* go);
  bool ProcessSkillDescription(pf::GameObject* go);
  // The object touches hit on the orb.
  pf::GameObject* TouchTarget() const;
  bool DescriptionShown() const { return descriptionShown; }
  // The description of skill 0 with its number in red.
  std::string SkillDescription() const;
  void ShowSkillDescriptionTooltip(bool show);

  // ---- Release ----
  void ReleaseSkill();
  void ShootSkill(const MagicSkillData& magicSkill);
  void ExecuteSkillLogic(MagicSkillData::MagicSkillType magicSkillType);
  void CreateEnergyBubble(const SpecialBubbleSkillData& data);
  // The range band over the rows of skill 0's number.
  void ShowSkillRange(bool show);
  bool RangeShown() const;
  // The animal's fading copy, or the rising skill picture, while a magic skill starts.
  pf::GameObject* ReleasePicture() const { return releasePicture.Get(); }
  // The energy bubble in flight or loaded; none otherwise.
  pf::GameObject* EnergyBubble() const { return energyBubble.Get(); }

 private:
  void BecomeReady();
  void Render();
  void RaiseOrb(bool raised);
  // Ends what a release left running: its timers, pictures and the animal's effect.
  void StopRelease();
  void ShowReleasePicture(bool addBubble);
  pf::Ref<Character> character;
  bool orbShown = false;
  bool isSkillReady = false;
  bool readyAnimating = false;
  bool descriptionShown = false;
  float fill = 0;
  std::string progressText;
  pf::TimerId readyTimer = 0, skillTimer = 0, rangeTimer = 0;
  pf::Ref<pf::GameObject> energyBubble, releasePicture;
  float loweredY = 0;
  bool loweredKnown = false;
};

}  // namespace PellmoraKit
