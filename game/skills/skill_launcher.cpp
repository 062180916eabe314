#include "game/skills/skill_launcher.h"

#include "foundation/localization.h"
#include "foundation/player_saves.h"
#include "foundation/values.h"
#include "game/board/board_effects.h"
#include "game/board/bubble.h"
#include "game/board/bubble_pools.h"
#include "game/board/special_bubble.h"
#include "game/skills/character.h"
#include "game/skills/character_game_logic.h"
#include "game/skills/skill_saves.h"
#include "platform/core/log.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"
#include "platform/tween/tween.h"

#include <algorithm>
#include <cmath>

namespace PellmoraKit {

namespace {

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

void SkillLauncher::SetupCharacter(Character* animal, bool hasSkill) {
  character = animal;
  orbShown = hasSkill && MainCondition() != nullptr;
  if (SkillCondition* c = MainCondition()) UpdateProgress(c->threshold, c->count);
  Render();
}

void SkillLauncher::Render() {
  if (pf::GameObject* orb = orbObject.Get()) orb->SetActive(orbShown);
  if (pf::GameObject* glow = glowObject.Get()) glow->SetActive(orbShown && (isSkillReady || readyAnimating));
  if (pf::UIImage* image = orbFill.Get()) image->fillAmount = fill;
  if (pf::Text* label = progressLabel.Get()) label->text = progressText;
}

const SkillData* SkillLauncher::MainSkill() const {
  Character* c = character.Get();
  if (!c || !c->characterData || c->characterData->skillDatas.empty()) return nullptr;
  return c->characterData->skillDatas[0].get();
}

SkillCondition* SkillLauncher::MainCondition() const {
  auto* skill = const_cast<SkillData*>(MainSkill());
  return skill && !skill->skillConditions.empty() ? &skill->skillConditions[0] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The orb

void SkillLauncher::UpdateProgress(int threshold, int progress) {
  progressText = std::to_string(progress) + "/" + std::to_string(threshold);
  fill = threshold > 0 ? std::min(1.f, static_cast<float>(progress) / static_cast<float>(threshold)) : 1.f;
  Render();
  if (progress < threshold || isSkillReady || readyAnimating) return;
  if (ProgressSaves::LastSelectedLevel().Get() >= 2 && !(launcher && launcher->IsPlayingEndGameSequence()) &&
      SkillSaves::SkillReleaseIntroTold().Get() <= 0) {
    if (gameScreen) gameScreen->StartStory("SkillReleaseIntro");
    SkillSaves::SkillReleaseIntroTold().Set(1);
  }
  BecomeReady();
}

void SkillLauncher::BecomeReady() {
  isSkillReady = false;
  readyAnimating = true;
  // Taps wait for the raise of the orb.
  readyTimer = Invoke(
      [this] {
        readyAnimating = false;
        isSkillReady = true;
        Render();
      },
      kReadyTime);
  Render();
}

bool SkillLauncher::IsMainSkillReady() const {
  const SkillCondition* c = MainCondition();
  return c && c->IsComplete();
}

void SkillLauncher::UpdateSkillReleaseStatus() {
  if (SkillCondition* c = MainCondition(); c && c->isUpdated) UpdateProgress(c->threshold, c->count);
}

void SkillLauncher::ResetSkillProgress() {
  if (readyTimer) CancelInvoke(readyTimer);
  readyTimer = 0;
  readyAnimating = isSkillReady = false;
  if (SkillCondition* c = MainCondition()) {
    c->Init();
    UpdateProgress(c->threshold, c->count);
  }
}

void SkillLauncher::FillSkillProgress() {
  if (SkillCondition* c = MainCondition()) {
    c->ForceFill();
    UpdateProgress(c->threshold, c->count);
  }
}

void SkillLauncher::OnGameStarted() {
  if (Character* c = character.Get()) c->Init();
  ResetSkillProgress();
}

void SkillLauncher::OnBubbleShot() {
  if (Character* c = character.Get()) c->PlayShootingAnimation();
}

// ---------------------------------------------------------------------------------------------
// Touches

bool SkillLauncher::ProcessSkillInput() {
  if (!orbShown) return false;
  if (isSkillReady) ReleaseSkill();
  return true;
}

bool SkillLauncher::ProcessSkillDescription() {
  if (!orbShown) return false;
  if (Values::IsReleaseVersion)
    ShowSkillDescriptionTooltip(true);
  else
    FillSkillProgress();
  return true;
}

std::string SkillLauncher::SkillDescription() const {
  const SkillData* skill = MainSkill();
  if (!skill || !gameLogic) return "";
  std::string text = Translations::Translate(skill->skillName + "SkillDescription");
  ReplaceAll(text, "$prop", "<color=#FF0000>" + std::to_string(gameLogic->MainSkillNumber()) + "</color>");
  return text;
}

void SkillLauncher::ShowSkillDescriptionTooltip(bool show) { descriptionShown = show && MainSkill(); }

// ---------------------------------------------------------------------------------------------
// Release

void SkillLauncher::ReleaseSkill() {
  const SkillData* skill = MainSkill();
  if (!skill || !IsMainSkillReady() || !launcher || !launcher->CanReleaseSkill()) return;
  SkillSaves::SkillReleaseNum().Set(SkillSaves::SkillReleaseNum().Get() + 1);
  // The animal's own sound: its name + "Skill".
  if (Character* c = character.Get(); c && c->characterData) {
    const std::string sound = c->characterData->characterName + "Skill";
    BoardSound::Play(sound);
  }
  launcher->BeginSkill();
  ResetSkillProgress();
  if (gameLogic) gameLogic->OnNewRound();
  if (auto* magic = dynamic_cast<const MagicSkillData*>(skill))
    ShootSkill(*magic);
  else if (auto* energy = dynamic_cast<const SpecialBubbleSkillData*>(skill))
    CreateEnergyBubble(*energy);
}

void SkillLauncher::ShootSkill(const MagicSkillData& magicSkill) {
  if (gameLogic) gameLogic->operationNum += 1;
  if (gameScreen) gameScreen->LockInput(InputLockReason::Skill);
  const auto type = magicSkill.magicSkillType;
  BoardSound::Play(type == MagicSkillData::MagicSkillType::AddBubble ? "Recover" : "Warp");
  Invoke(
      [this, type] {
        Character* c = character.Get();
        if (!c || !gameLogic) {
          ExecuteSkillLogic(type);
          return;
        }
        c->ReleaseSkill(*gameLogic, [this, type] { ExecuteSkillLogic(type); });
      },
      kSkillDelay);
}

void SkillLauncher::ExecuteSkillLogic(MagicSkillData::MagicSkillType type) {
  using T = MagicSkillData::MagicSkillType;
  if (!gameLogic) return;
  switch (type) {
    case T::RemoveCovers:
      gameLogic->RemoveCovers(gameLogic->MainSkillNumber());
      break;
    case T::TriggerBoosters:
      gameLogic->TriggerBoosters();
      break;
    case T::AddBubble:
      if (launcher) launcher->AddBubbleNum(gameLogic->GetSkillLevel(MainSkill()));
      break;
    case T::ColorEliminationMagic:
      gameLogic->ColorEliminationMagic(launcher ? launcher->PrimaryBubbleInHand() : nullptr);
      break;
    case T::ColorChange:
      gameLogic->ColorChange();
      break;
    default:
      break;  // the animal's own destruction step has closed the skill
  }
}

void SkillLauncher::CreateEnergyBubble(const SpecialBubbleSkillData& data) {
  BoardSound::Play("Concentrate");
  pf::GameObject* object = energyBubblePool ? energyBubblePool->GetObject() : nullptr;
  auto* special = object ? object->GetComponent<SpecialBubble>() : nullptr;
  if (!special) {
    pf::Log::Error("no energy bubble to load");
    if (launcher) launcher->AfterSkillReleased();
    return;
  }
  special->specialBubbleType = data.specialBubbleType;
  special->propNum = gameLogic ? gameLogic->MainSkillNumber() : 1;
  special->SetColliderEnabled(false);
  energyBubble = object;
  object->transform().SetPosition({orbPoint.x, orbPoint.y, 0});
  const pf::Vec2 target = launcher ? launcher->LauncherPoint() : pf::Vec2{0, 0};
  const pf::Vec3 start{orbPoint.x, orbPoint.y, 0}, end{target.x, target.y, 0};
  const pf::Vec2 dir = pf::Vec2{end.x - start.x, end.y - start.y};
  const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y);
  const pf::Vec2 u = length > 0 ? pf::Vec2{dir.x / length, dir.y / length} : pf::Vec2{0, 1};
  const pf::Vec3 mid{(start.x + end.x) / 2 - 0.5f * -u.y, (start.y + end.y) / 2 - 0.5f * u.x, 0};
  pf::Tweens::Path(object->transform(), {start, mid, end}, kEnergyFlyTime);
  if (launcher) launcher->LoadSpecialBubble(object);
}

}  // namespace PellmoraKit
