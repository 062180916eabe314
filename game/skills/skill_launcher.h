#pragma once
// The launcher side of the animal's skill: the first condition of skill 0 charges the skill orb
// after every resolved shot; a short tap on the ready orb releases the skill. A magic skill locks
// input, waits half a second, lets the animal act and then runs its board effect; an energy-bubble
// skill flies an energy bubble from the orb into the launcher, where the next shot fires it.
//
// The orb: charging -> ready animation (kReadyTime, not yet tappable) -> ready -> released.
#include <memory>
#include <string>

#include "game/rules/rules_links.h"
#include "game/skills/skill_data.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

class ObjectPool;
namespace pf {
class Text;
class UIImage;
}  // namespace pf

namespace PellmoraKit {

class Character;
class CharacterGameLogic;

class SkillLauncher : public pf::Component, public SkillOrbLink {
 public:
  static constexpr float kReadyTime = 0.5f;
  static constexpr float kSkillDelay = 0.5f;
  static constexpr float kEnergyFlyTime = 0.2f;
  static constexpr float kHoldForDescription = 1.0f;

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
  void OnBubbleShot() override;

  // ---- Touches on the orb ----
  // A short tap releases a ready skill; true when the orb took the tap.
  bool ProcessSkillInput();
  // A press that is held (or on an orb not ready): the description, or a fill in builds
  // without the release flag.
  bool ProcessSkillDescription();
  bool DescriptionShown() const { return descriptionShown; }
  // The description of skill 0 with its number in red.
  std::string SkillDescription() const;
  void ShowSkillDescriptionTooltip(bool show);

  // ---- Release ----
  void ReleaseSkill();
  void ShootSkill(const MagicSkillData& magicSkill);
  void ExecuteSkillLogic(MagicSkillData::MagicSkillType magicSkillType);
  void CreateEnergyBubble(const SpecialBubbleSkillData& data);
  // The energy bubble in flight or loaded; none otherwise.
  pf::GameObject* EnergyBubble() const { return energyBubble.Get(); }

 private:
  void BecomeReady();
  void Render();
  pf::Ref<Character> character;
  bool orbShown = false;
  bool isSkillReady = false;
  bool readyAnimating = false;
  bool descriptionShown = false;
  float fill = 0;
  std::string progressText;
  pf::TimerId readyTimer = 0;
  pf::Ref<pf::GameObject> energyBubble;
};

}  // namespace PellmoraKit
