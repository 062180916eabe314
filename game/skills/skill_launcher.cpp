/*
 * Drives the skill orb from charging to release. UpdateProgress turns the count of the first
 * condition into text and fill and, at the threshold, starts the raise that ends in a tappable
 * orb. ReleaseSkill spends the charge first and then takes one of two paths: a delayed board
 * effect run through the animal, or an energy bubble sent to the launcher. The orb's flags are
 * shared by these steps and reach the widgets through Render, so a change to them needs a Render
 * after it. Pending timers carry the sequence forward, which is why a reset or a new attempt has
 * to cancel them.
 */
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
#include "game/skills/skill_condition_widgets.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/render/sprite.h"
#include "platform/ui/graphic.h"
#include "platform/ui/particles.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/tween/tween.h"

#include <algorithm>
#include <cmath>

namespace PellmoraKit {

namespace {

// The search resumes behind the inserted text, so a replacement that itself contains the pattern
// is not expanded again. The pattern must not be empty: find would match at each position and the
// loop would not end.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

void SkillLauncher::SetupCharacter(Character* animal, bool hasSkill) {
  character = animal;
  // A character whose first skill has no condition keeps the orb hidden even when hasSkill is
  // true, because there is nothing to charge.
  orbShown = hasSkill && MainCondition() != nullptr;
  // A count that is already at the threshold starts the ready animation from here.
  if (SkillCondition* c = MainCondition()) UpdateProgress(c->threshold, c->count);
  Render();
}

void SkillLauncher::Render() {
  if (pf::GameObject* orb = orbObject.Get()) orb->SetActive(orbShown);
  // The glow covers the raise as well as the ready state, so it lights up half a second before a
  // tap can release the skill.
  if (pf::GameObject* glow = glowObject.Get()) glow->SetActive(orbShown && (isSkillReady || readyAnimating));
  if (pf::UIImage* image = orbFill.Get()) image->fillAmount = fill;
  if (pf::Text* label = progressLabel.Get()) label->text = progressText;
}

// Returns null when any link from the character to its first skill is missing. The pointer is
// borrowed from the character's data and must not be kept beyond it.
const SkillData* SkillLauncher::MainSkill() const {
  Character* c = character.Get();
  if (!c || !c->characterData || c->characterData->skillDatas.empty()) return nullptr;
  return c->characterData->skillDatas[0].get();
}

// The charge count lives inside the skill data itself. The cast opens the const view of MainSkill
// so that callers can reset or fill that count in place.
SkillCondition* SkillLauncher::MainCondition() const {
  auto* skill = const_cast<SkillData*>(MainSkill());
  return skill && !skill->skillConditions.empty() ? &skill->skillConditions[0] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The orb

void SkillLauncher::UpdateProgress(int threshold, int progress) {
  progressText = std::to_string(progress) + "/" + std::to_string(threshold);
  // 3 of 10 gives 0.3. 12 of 10 is capped at 1 while the label still reads 12/10, and a threshold
  // of 0 shows a full orb instead of dividing by zero.
  fill = threshold > 0 ? std::min(1.f, static_cast<float>(progress) / static_cast<float>(threshold)) : 1.f;
  Render();
  const bool playing = orbParticles && orbParticles->isPlaying();
  // Shots that land after the orb is full come through here again. These tests keep them from
  // restarting the raise and its timer.
  if (progress < threshold || isSkillReady || readyAnimating || playing) return;
  // When the level, the end sequence or a missing screen rules the story out, its saved key is not
  // touched, so a later full charge can still tell it.
  if (ProgressSaves::LastSelectedLevel().Get() >= 2 && !(launcher && launcher->IsPlayingEndGameSequence()) &&
      gameScreen) {
    GameScreenLink* screen = gameScreen;
    Values::TriggerActionIfAbsence(SkillSaves::SkillReleaseIntroTold().key(),
                                   [screen] { screen->StartStory("SkillReleaseIntro"); });
  }
  BecomeReady();
}

// The first call stores the current height as the resting one, so it has to come while the orb is
// down. Later targets are measured from that stored height and not from where the orb happens to
// be: with a rest of 100 and a raiseHeight of 60, a call halfway up at 130 still goes to 160 or
// back to 100.
void SkillLauncher::RaiseOrb(bool raised) {
  pf::RectTransform* rt = skillIndicatorRT.Get();
  if (!rt) return;
  if (!loweredKnown) {
    loweredY = rt->anchoredPosition().y;
    loweredKnown = true;
  }
  // A tween still running from the opposite move would keep writing the same position and fight
  // the new one.
  pf::Tweens::Kill(rt);
  const pf::Vec2 at = rt->anchoredPosition();
  const pf::Vec2 to{at.x, loweredY + (raised ? raiseHeight : 0)};
  pf::Tweens::To(
      rt, [rt] { return rt->anchoredPosition(); }, [rt](pf::Vec2 v) { rt->SetAnchoredPosition(v); }, to, kReadyTime);
}

// isSkillReady and readyAnimating are not true together: this sets the second, the timer swaps
// them, and ResetSkillProgress clears both. UpdateProgress takes either one as already charged.
void SkillLauncher::BecomeReady() {
  isSkillReady = false;
  readyAnimating = true;
  RaiseOrb(true);
  if (pf::ParticleEmitter* particles = orbParticles.Get()) particles->Play();
  if (LilfoxController* mascot = lilfoxController.Get()) mascot->Happy();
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

// Looks at the count alone, so it is already true during the raise, while isSkillReady is still
// false.
bool SkillLauncher::IsMainSkillReady() const {
  const SkillCondition* c = MainCondition();
  return c && c->IsComplete();
}

// When isUpdated is false the orb keeps its last text and fill.
void SkillLauncher::UpdateSkillReleaseStatus() {
  if (SkillCondition* c = MainCondition(); c && c->isUpdated) UpdateProgress(c->threshold, c->count);
}

void SkillLauncher::ResetSkillProgress() {
  // A ready timer left pending would fire after the reset and make an empty orb tappable.
  if (readyTimer) CancelInvoke(readyTimer);
  readyTimer = 0;
  readyAnimating = isSkillReady = false;
  RaiseOrb(false);
  if (pf::ParticleEmitter* particles = orbParticles.Get()) particles->Stop();
  if (LilfoxController* mascot = lilfoxController.Get()) mascot->Busy();
  if (SkillCondition* c = MainCondition()) {
    c->Init();
    // The flags are cleared above before this call, because UpdateProgress draws the glow from
    // them.
    UpdateProgress(c->threshold, c->count);
  }
}

// Takes the same path as an earned charge, so the raise, the particles and the intro story follow
// as usual.
void SkillLauncher::FillSkillProgress() {
  if (SkillCondition* c = MainCondition()) {
    c->ForceFill();
    UpdateProgress(c->threshold, c->count);
  }
}

void SkillLauncher::OnGameStarted() {
  // A release still under way belongs to the attempt that ended.
  StopRelease();
  if (Character* c = character.Get()) c->Init();
  ResetSkillProgress();
}

// The charge count is left alone, which lets OnGameContinued find a full orb and start its
// particles again.
void SkillLauncher::OnGameEnded() {
  if (pf::ParticleEmitter* particles = orbParticles.Get()) particles->Stop();
  ShowSkillDescriptionTooltip(false);
  ShowSkillRange(false);
}

void SkillLauncher::OnGameContinued() {
  if (!IsMainSkillReady()) return;
  if (pf::ParticleEmitter* particles = orbParticles.Get()) particles->Play();
}

// Cancelling skillTimer keeps a magic skill that is still in its delay from striking the board of
// the next attempt. An id of 0 means no timer, so calling this with nothing under way is fine.
void SkillLauncher::StopRelease() {
  if (skillTimer) CancelInvoke(skillTimer);
  if (rangeTimer) CancelInvoke(rangeTimer);
  skillTimer = rangeTimer = 0;
  ShowSkillRange(false);
  ShowSkillDescriptionTooltip(false);
  if (pf::GameObject* picture = releasePicture.Get()) pf::Destroy(picture);
  releasePicture.Reset();
  if (Character* c = character.Get()) c->StopSkill();
}

void SkillLauncher::OnDestroy() { StopRelease(); }

void SkillLauncher::Update() {
  // The description stays up while either a mouse button or a touch is held, so both must be
  // released.
  if (descriptionShown && !pf::Input::GetMouseButton(0) && pf::Input::touchCount() == 0)
    ShowSkillDescriptionTooltip(false);
}

void SkillLauncher::OnBubbleShot() {
  // This also ends the band that a color elimination bubble leaves on after loading.
  ShowSkillRange(false);
  if (Character* c = character.Get()) c->PlayShootingAnimation();
}

// ---------------------------------------------------------------------------------------------
// Touches

pf::GameObject* SkillLauncher::TouchTarget() const {
  pf::UIImage* image = orbFill.Get();
  return image ? image->gameObject() : nullptr;
}

bool SkillLauncher::ProcessSkillInput(pf::GameObject* go) {
  // Null is rejected first because TouchTarget is null too when the fill is missing, and the two
  // would otherwise compare equal.
  if (!go || go != TouchTarget()) return false;
  return ProcessSkillInput();
}

bool SkillLauncher::ProcessSkillDescription(pf::GameObject* go) {
  if (!go || go != TouchTarget()) return false;
  return ProcessSkillDescription();
}

// A tap on a visible orb that is still charging also returns true: it counts as taken although
// nothing is released.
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

void SkillLauncher::ShowSkillDescriptionTooltip(bool show) {
  const SkillData* skill = MainSkill();
  // True only with a skill present, so the code below can use skill without another null check.
  descriptionShown = show && skill;
  SkillConditionTooltip* tooltip = skillConditionTooltip.Get();
  if (!tooltip) return;
  if (descriptionShown)
    tooltip->Init(skillPicture, Translations::Translate(skill->skillName + "Skill"), SkillDescription());
  tooltip->gameObject()->SetActive(descriptionShown);
}

void SkillLauncher::ShowSkillRange(bool show) {
  pf::GameObject* band = rangeIndicator.Get();
  if (!band) return;
  if (!show || !gameLogic || !setupRangeIndication) {
    band->SetActive(false);
    return;
  }
  // The callback both places the band and decides whether it shows.
  band->SetActive(setupRangeIndication(band->transform(), gameLogic->MainSkillNumber()));
}

bool SkillLauncher::RangeShown() const {
  const pf::GameObject* band = rangeIndicator.Get();
  return band && band->activeSelf();
}

// ---------------------------------------------------------------------------------------------
// Release

void SkillLauncher::ReleaseSkill() {
  const SkillData* skill = MainSkill();
  // All the checks come before any side effect, so a refused tap costs neither the charge nor a
  // count in the saved total.
  if (!skill || !IsMainSkillReady() || !launcher || !launcher->CanReleaseSkill()) return;
  SkillSaves::SkillReleaseNum().Set(SkillSaves::SkillReleaseNum().Get() + 1);
  // The animal's own sound: its name + "Skill".
  if (Character* c = character.Get(); c && c->characterData) {
    const std::string sound = c->characterData->characterName + "Skill";
    BoardSound::Play(sound);
  }
  launcher->BeginSkill();
  // The charge is spent before the effect runs. The reset only zeroes the counts, so the skill
  // pointer taken above stays usable for the branch below.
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
  const bool addBubble = type == MagicSkillData::MagicSkillType::AddBubble;
  BoardSound::Play(addBubble ? "Recover" : "Warp");
  ShowReleasePicture(addBubble);
  // Only the type is captured, so the delayed call does not depend on the skill data that was
  // passed in.
  skillTimer = Invoke(
      [this, type] {
        skillTimer = 0;
        Character* c = character.Get();
        if (!c || !gameLogic) {
          ExecuteSkillLogic(type);
          return;
        }
        // The board effect is handed over as a callback, so the animal's own action sets the
        // moment it runs.
        c->ReleaseSkill(*gameLogic, [this, type] { ExecuteSkillLogic(type); });
      },
      kSkillDelay);
}

void SkillLauncher::ShowReleasePicture(bool addBubble) {
  Character* animal = character.Get();
  if (!animal) return;
  // A picture left from an earlier release would otherwise lose its only member reference and
  // overlap the new one.
  if (pf::GameObject* old = releasePicture.Get()) pf::Destroy(old);
  pf::Transform& body = animal->transform();
  pf::GameObject* copy = pf::GameObject::Create(addBubble ? "SkillPicture" : "Shadow", animal->gameObject()->Parent());
  auto* picture = copy->AddComponent<pf::SpriteRenderer>();
  float alpha = 1;
  if (addBubble) {
    // The skill's picture shows above the animal and fades as it grows.
    picture->SetSprite(skillPicture);
    picture->SetSize({1.2f, 1.2f});
    copy->transform().SetPosition(body.position() + pf::Vec3{0, 3, 0});
  } else {
    // A half-transparent copy of the animal that grows and fades.
    const auto* look = animal->GetComponent<pf::SpriteRenderer>();
    picture->SetSprite(look ? look->sprite() : nullptr);
    picture->SetSize(look ? look->size() : pf::Vec2{1, 1});
    copy->transform().SetPosition(body.position());
    alpha = 0.5f;
  }
  picture->SetSortingOrder(25);
  picture->SetColor({1, 1, 1, alpha});
  pf::Tweens::Scale(copy->transform(), copy->transform().localScale() * 1.5f, kShadowTime);
  pf::Tweens::Fade(picture, 0.0f, kShadowTime);
  releasePicture = copy;
  // This timer is not stored and so not cancelled by StopRelease, which may destroy the picture
  // earlier. The Ref lets the callback find that out.
  pf::Ref<pf::GameObject> ref(copy);
  Invoke(
      [this, ref] {
        if (pf::GameObject* o = ref.Get()) pf::Destroy(o);
        // A newer release may have put its own picture in the member by now, and that one has to
        // stay.
        if (releasePicture.Get() == ref.Get()) releasePicture.Reset();
      },
      kShadowTime);
}

void SkillLauncher::ExecuteSkillLogic(MagicSkillData::MagicSkillType type) {
  using T = MagicSkillData::MagicSkillType;
  if (!gameLogic) return;
  // The rows the skill reaches show for a moment.
  if (type == T::RemoveCovers || type == T::TriggerBoosters || type == T::ColorEliminationMagic ||
      type == T::ColorChange) {
    ShowSkillRange(true);
    // An older timer would hide the new band before its full preview time.
    if (rangeTimer) CancelInvoke(rangeTimer);
    rangeTimer = Invoke(
        [this] {
          rangeTimer = 0;
          ShowSkillRange(false);
        },
        kRangePreviewTime);
  }
  switch (type) {
    case T::RemoveCovers:
      gameLogic->RemoveCovers(gameLogic->MainSkillNumber());
      break;
    case T::TriggerBoosters:
      gameLogic->TriggerBoosters();
      break;
    case T::AddBubble:
      // Passes the skill level itself, where the cover skill above passes the skill's number.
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
  // The band stays until the next shot hides it.
  if (data.specialBubbleType == SpecialBubbleType::ColorElimination) ShowSkillRange(true);
  pf::GameObject* object = energyBubblePool ? energyBubblePool->GetObject() : nullptr;
  auto* special = object ? object->GetComponent<SpecialBubble>() : nullptr;
  if (!special) {
    pf::Log::Error("no energy bubble to load");
    // ReleaseSkill has already called BeginSkill, so this failure path must still tell the
    // launcher that the skill is over.
    if (launcher) launcher->AfterSkillReleased();
    return;
  }
  special->specialBubbleType = data.specialBubbleType;
  special->propNum = gameLogic ? gameLogic->MainSkillNumber() : 1;
  // Switched off before the flight so that the bubble collides with nothing on its way.
  special->SetColliderEnabled(false);
  energyBubble = object;
  object->transform().SetPosition({orbPoint.x, orbPoint.y, 0});
  const pf::Vec2 target = launcher ? launcher->LauncherPoint() : pf::Vec2{0, 0};
  const pf::Vec3 start{orbPoint.x, orbPoint.y, 0}, end{target.x, target.y, 0};
  const pf::Vec2 dir = pf::Vec2{end.x - start.x, end.y - start.y};
  const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y);
  // With the orb and the launcher at the same point there is no direction to normalize; straight
  // up stands in and avoids a division by zero.
  const pf::Vec2 u = length > 0 ? pf::Vec2{dir.x / length, dir.y / length} : pf::Vec2{0, 1};
  // The middle point is pushed half a unit to the right of the flight direction, which bends the
  // path. From (2.5, -4.2) to (0, -4.2) the direction is (-1, 0), so the middle moves from (1.25,
  // -4.2) to (1.25, -3.7) and the bubble arcs upward.
  const pf::Vec3 mid{(start.x + end.x) / 2 - 0.5f * -u.y, (start.y + end.y) / 2 - 0.5f * u.x, 0};
  pf::Tweens::Path(object->transform(), {start, mid, end}, kEnergyFlyTime);
  // Loading is requested at once, while the flight tween is still running.
  if (launcher) launcher->LoadSpecialBubble(object);
}

}  // namespace PellmoraKit
