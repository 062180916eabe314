/*
 * Plays an animal's reactions and releases its skill on the board. The bomb and footprint animals
 * get their targets from CharacterGameLogic, lay effect objects with MakeBomb and hand a tween
 * sequence to PlayEffect; a step inside that sequence has the logic remove the targets and then
 * calls back. Panda runs no sequence and waits for taps instead. The shared state is bombs and
 * effect: StopSkill kills the one and destroys the other, and the sequences depend on it, since
 * several of their callbacks hold a raw this. AddCharacterComponent chooses the class from the
 * character's data.
 */
#include "game/skills/character.h"

#include "game/board/blocker_bubble.h"
#include "game/board/bubble.h"
#include "game/board/color_bubble.h"
#include "game/board/level.h"
#include "game/skills/character_game_logic.h"
#include "game/board/board_effects.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/sprite.h"
#include "platform/ui/animator.h"
#include "platform/ui/particles.h"

namespace PellmoraKit {

namespace {

// Calling an empty std::function throws, so a callback that may be unset goes through here.
void Call(const std::function<void()>& callback) {
  if (callback) callback();
}

// Targets are chosen at release but destroyed later from a sequence, so the lambdas hold refs
// instead of raw pointers; Live turns them back and drops those whose Get gives null by then.
std::vector<pf::Ref<Bubble>> Keep(const std::vector<Bubble*>& bubbles) {
  return {bubbles.begin(), bubbles.end()};
}

std::vector<Bubble*> Live(const std::vector<pf::Ref<Bubble>>& bubbles) {
  std::vector<Bubble*> live;
  for (const auto& b : bubbles)
    if (Bubble* bubble = b.Get()) live.push_back(bubble);
  return live;
}

// Destroys its object once its particles are over.
class DoneWhenSpent : public pf::Component {
 public:
  void Update() override {
    auto* particles = GetComponent<pf::ParticleEmitter>();
    if (!particles || !particles->isAlive()) pf::Destroy(gameObject());
  }
};

}  // namespace

// The effect leaves the bomb before it plays, because DestroyBombs later destroys the bomb's
// object and would take a child effect with it. Resetting the ref makes a second call do nothing.
void Bomb::Explode() {
  pf::GameObject* effect = explosionEffectObj.Get();
  if (!effect) return;
  const pf::Vec3 at = transform().position();
  effect->transform().SetParent(nullptr);
  effect->transform().SetPosition(at);
  effect->SetActive(true);
  explosionEffectObj.Reset();
  if (auto* particles = effect->GetComponent<pf::ParticleEmitter>()) {
    particles->Play();
    // Added after Play, since its Update destroys the object as soon as the particles are not
    // alive.
    effect->AddComponent<DoneWhenSpent>();
  } else {
    pf::Destroy(effect);
  }
}

void LilfoxController::Awake() { animator = GetComponent<pf::Animator>(); }

// A state already playing is left to run on instead of starting over; the caller's warning is
// logged.
void LilfoxController::PlayOnce(const std::string& state, const char* warning) {
  pf::Animator* a = animator.Get();
  if (!a) return;
  if (a->IsInState(state)) {
    pf::Log::Warning(warning);
    return;
  }
  a->Play(state);
}

void LilfoxController::Busy() { PlayOnce("LilfoxBusy", "busy animation is called when it is playing"); }
void LilfoxController::Happy() { PlayOnce("LilfoxHappy", "happy animation is called when it is playing"); }

// An animator set beforehand is kept; only an unset one is looked up on this object.
void Character::Awake() {
  if (!bodyAnimator) bodyAnimator = GetComponent<pf::Animator>();
}

void Character::Init() {
  if (characterData) characterData->Init();
}

// Fox and Brown keep this version, so for them a release is over before the call returns.
void Character::ReleaseSkill(CharacterGameLogic& /*gameLogic*/, std::function<void()> callback) { Call(callback); }

// The effect is killed before the bombs go, as its tweens work on their transforms and sprites.
// The release's callback sits inside the sequence, so killing it is also what keeps the callback
// from running.
void Character::StopSkill() {
  if (effect.IsActive()) effect.Kill();
  effect = {};
  DestroyBombs();
}

int Character::SkillNumber(const CharacterGameLogic& gameLogic) { return gameLogic.MainSkillNumber(); }

// Falls back to a bare object when there is no prefab or it builds nothing. That object has no
// Bomb component or sprite, so ExplodeBombs and InsertFades pass over it, while it can still be
// moved, scaled and destroyed. The bomb is recorded in bombs, which is how the later steps find
// it.
pf::GameObject* Character::MakeBomb(pf::Vec3 at, bool shown) {
  pf::GameObject* bomb = bombPrefab ? bombPrefab(nullptr) : nullptr;
  if (!bomb) bomb = pf::GameObject::Create("Bomb");
  bomb->transform().SetPosition(at);
  bomb->transform().SetRotation(0);
  bomb->SetActive(shown);
  bombs.emplace_back(bomb);
  return bomb;
}

// Only bursts the bombs; they stay in the list, so they can still fade until DestroyBombs removes
// them.
void Character::ExplodeBombs() {
  for (const auto& ref : bombs)
    if (pf::GameObject* o = ref.Get())
      if (auto* bomb = o->GetComponent<Bomb>()) bomb->Explode();
}

void Character::DestroyBombs() {
  for (const auto& ref : bombs)
    if (pf::GameObject* o = ref.Get()) pf::Destroy(o);
  bombs.clear();
}

// Reads bombs as it stands now, so the bombs must be made first. The search includes inactive
// objects because Elephant's footprints are still hidden at this point. A negative time is raised
// to 0.
void Character::InsertFades(pf::Sequence& sequence, float at) {
  for (const auto& ref : bombs)
    if (pf::GameObject* o = ref.Get())
      if (auto* sprite = o->GetComponentInChildren<pf::SpriteRenderer>(true))
        sequence.Insert(std::max(0.f, at), pf::Tweens::Fade(sprite, 0.0f, bombFadeTime));
}

// Storing the sequence in effect is what lets StopSkill and IsPlayingEffect reach it.
void Character::PlayEffect(pf::Sequence sequence) {
  effect = std::move(sequence);
  effect.SetTarget(this);
  effect.Play();
}

// With no fly time, the burst and the destruction step both come at 0 s. The fades then stretch
// the sequence to bombFadeTime, so with the default 0.3 the bombs are destroyed at 0.3 s, after
// the release has already called back. Without targets there is nothing to fade, but the
// destruction step still runs.
void Character::BombTargets(const std::vector<Bubble*>& targets, const std::string& sound,
                            std::function<void()> destruction) {
  DestroyBombs();
  for (Bubble* b : targets) {
    const pf::Vec3 p = b->transform().position();
    MakeBomb({p.x, p.y, 0}, true);
  }
  pf::Sequence s = pf::Tweens::Sequence();
  s.AppendCallback([this, sound] {
    BoardSound::Play(sound);
    ExplodeBombs();
  });
  s.AppendCallback([destruction] {
    Call(destruction);
    pf::Log::Error("Bomb flied!");
  });
  InsertFades(s, 0);
  s.AppendCallback([this] {
    pf::Log::Error("bombs are destroyed!");
    DestroyBombs();
  });
  PlayEffect(std::move(s));
}

void Fox::PlayHappyAnimation() {
  if (pf::Animator* a = bodyAnimator.Get())
    a->SetTrigger("Happy");
  else
    pf::Log::Warning("animal has no body animator");
}

void Fox::PlaySadAnimation() {
  if (pf::Animator* a = bodyAnimator.Get())
    a->SetTrigger("Sad");
  else
    pf::Log::Warning("animal has no body animator");
}

// Uses the arms' animator, unlike the two reactions above, so a throw does not touch the body's
// state.
void Fox::PlayShootingAnimation() {
  if (pf::Animator* a = armsAnimator.Get())
    a->SetTrigger("Shooting");
  else
    pf::Log::Warning("animal has no arms animator");
}

void Brown::PlayHappyAnimation() { pf::Log::Info("play happy animation in brown class"); }
void Brown::PlaySadAnimation() { pf::Log::Info("play sad animation in brown class"); }
void Brown::PlayShootingAnimation() { pf::Log::Info("play shoot animation in brown class"); }

// Prepares hidden footprints for the chosen rows, then shows and shrinks them row by row; the
// blockers found on the way are removed in one step at the end. Without a level there are no
// prints or blockers, yet the callback still runs.
void Elephant::ReleaseSkill(CharacterGameLogic& gameLogic, std::function<void()> callback) {
  DestroyBombs();
  const std::vector<int> rows = gameLogic.GetRowsNearBottom(SkillNumber(gameLogic));
  std::vector<pf::Ref<Bubble>> blockers;
  std::vector<std::vector<pf::Ref<pf::GameObject>>> rowPrints;
  int cells = 0;
  if (gameLogic.level)
    for (int r : rows) {
      // Counts the row's full width, empty cells included; the number only goes to the log.
      cells += gameLogic.level->Width(r);
      rowPrints.emplace_back();
      for (int c = 0; c < gameLogic.level->Width(r); ++c) {
        Bubble* b = gameLogic.level->GetTile(r, c);
        if (!b) continue;
        // Any bubble in the row gets a footprint, but only blockers are kept for removal.
        if (As<BlockerBubble>(b)) blockers.emplace_back(b);
        const pf::Vec3 p = b->transform().position();
        rowPrints.back().emplace_back(MakeBomb({p.x, p.y, 0}, false));
      }
    }
  pf::Log::Error("Target bubble : " + std::to_string(cells) + ", blocker num : " + std::to_string(blockers.size()));
  pf::Sequence s = pf::Tweens::Sequence();
  float t = 0;
  for (const auto& prints : rowPrints) {
    s.AppendCallback([prints] {
      for (const auto& ref : prints)
        if (pf::GameObject* o = ref.Get()) o->SetActive(true);
    });
    // Rows overlap: with the default times they start shrinking at 0, 0.2 and 0.4 s and take 0.3
    // s, so three rows end at 0.7 s, which is also what SequenceLength(3) gives. The bump comes
    // 0.05 s before a print reaches its final size, at 0.25 s for the first row.
    for (const auto& ref : prints) {
      pf::GameObject* print = ref.Get();
      print->transform().SetLocalScale({footprintInitialScale, footprintInitialScale, 1});
      s.Insert(t, pf::Tweens::Scale(print->transform(), footprintFinalScale, stompPeriod));
      s.InsertCallback(std::max(0.f, t + stompPeriod - bumpSoundPresetTime), [] { BoardSound::Play("Bump"); });
    }
    t += betweenRowPeriod;
  }
  // By now t is one betweenRowPeriod past the last row's start. Three rows give 0.6 - 0.5 = 0.1 s;
  // one row gives 0.2 - 0.5, raised to 0. With the default times the fades end before the last
  // stomp does, so they do not delay the removal.
  InsertFades(s, t - (betweenRowPeriod + stompPeriod));
  pf::Ref<CharacterGameLogic> logic(&gameLogic);
  // ForceRemove is the one point where Giraffe differs; it is asked now, and the sequence keeps
  // the answer.
  const bool force = ForceRemove();
  s.AppendCallback([this, logic, blockers, force, callback] {
    ExplodeBombs();
    if (CharacterGameLogic* l = logic.Get()) l->RemoveBlockers(Live(blockers), force);
    Call(callback);
    pf::Log::Error("bombs are destroyed!");
    DestroyBombs();
  });
  PlayEffect(std::move(s));
}

// Removes just the targets through RemoveBubbles, where Shiba and ScratchAnimal go through
// RandomExplosions.
void Lion::ReleaseSkill(CharacterGameLogic& gameLogic, std::function<void()> callback) {
  const std::vector<Bubble*> targets = gameLogic.GetRandomBubbles(SkillNumber(gameLogic));
  pf::Ref<CharacterGameLogic> logic(&gameLogic);
  BombTargets(targets, "Scratch", [logic, kept = Keep(targets), callback] {
    if (CharacterGameLogic* l = logic.Get()) l->RemoveBubbles(Live(kept));
    Call(callback);
  });
}

// The bombs start at the animal and fly together, so the default flight of 0.4 s is followed by
// burst and destruction at 0.4 s and, after a fade of 0.3 s, by cleanup at 0.7 s. With no targets
// nothing is inserted and the steps follow at once, callback included.
void Shiba::ReleaseSkill(CharacterGameLogic& gameLogic, std::function<void()> callback) {
  DestroyBombs();
  const std::vector<pf::Ref<Bubble>> targets = Keep(gameLogic.GetRandomNonoverlappingBubbles(
      SkillNumber(gameLogic), 1, [](Bubble* bubble) { return bubble->CanBeDestroyed(); }));
  const pf::Vec3 from = transform().position();
  pf::Sequence s = pf::Tweens::Sequence();
  for (const auto& target : targets) {
    pf::GameObject* bomb = MakeBomb({from.x, from.y, 0}, true);
    const pf::Vec3 p = target->transform().position();
    s.Insert(0, pf::Tweens::Move(bomb->transform(), {p.x, p.y, 0}, bombFlyTime));
    // Beyond360 asks for a full turn; as a plain target angle, 360 would equal the starting 0.
    s.Insert(0, pf::Tweens::Rotate(bomb->transform(), 360, bombFlyTime, pf::RotateMode::Beyond360));
  }
  // The bombs burst where they land.
  s.AppendCallback([this] {
    BoardSound::Play("Bomb");
    ExplodeBombs();
  });
  pf::Ref<CharacterGameLogic> logic(&gameLogic);
  s.AppendCallback([logic, targets, callback] {
    if (CharacterGameLogic* l = logic.Get()) l->RandomExplosions(Live(targets), false);
    Call(callback);
    pf::Log::Error("Bomb flied!");
  });
  InsertFades(s, targets.empty() ? 0 : bombFlyTime);
  s.AppendCallback([this] {
    pf::Log::Error("bombs are destroyed!");
    DestroyBombs();
  });
  PlayEffect(std::move(s));
}

// Fixed course of a scratch: subclasses change only which bubbles qualify, through
// ScratchTargetCondition, and what happens to them, through HandleScratchTargets. The callback
// runs even if the animal or the logic is gone by then.
void ScratchAnimal::ReleaseSkill(CharacterGameLogic& gameLogic, std::function<void()> callback) {
  const std::vector<Bubble*> targets = gameLogic.GetRandomNonoverlappingBubbles(
      SkillNumber(gameLogic), 1, [this](Bubble* b) { return ScratchTargetCondition(b); });
  pf::Ref<CharacterGameLogic> logic(&gameLogic);
  pf::Ref<ScratchAnimal> self(this);
  BombTargets(targets, "Scratch", [self, logic, kept = Keep(targets), callback] {
    ScratchAnimal* animal = self.Get();
    CharacterGameLogic* l = logic.Get();
    if (animal && l) animal->HandleScratchTargets(*l, Live(kept));
    Call(callback);
  });
}

void ScratchAnimal::HandleScratchTargets(CharacterGameLogic& gameLogic, const std::vector<Bubble*>& scratchTargets) {
  gameLogic.RandomExplosions(scratchTargets, false);
}

bool ScratchAnimal::ScratchTargetCondition(Bubble* bubble) { return bubble && bubble->CanBeDestroyed(); }

bool Tiger::ScratchTargetCondition(Bubble* bubble) { return As<BlockerBubble>(bubble) != nullptr; }

// The flag is the only difference from the base version, which passes false.
void Wolf::HandleScratchTargets(CharacterGameLogic& gameLogic, const std::vector<Bubble*>& scratchTargets) {
  gameLogic.RandomExplosions(scratchTargets, true);
}

bool Wolf::ScratchTargetCondition(Bubble* bubble) {
  auto* color = As<ColorBubble>(bubble);
  return color && color->CoverType != CoverType::None;
}

// Drops the stored callback too, since Panda's waits in a member and not in the effect.
void Panda::StopSkill() {
  Character::StopSkill();
  isReleasingSkill = false;
  onSkillFinished = nullptr;
}

// FinishIfDone is called right away for a release with nothing to do, such as a skill number of 0
// or an empty board; otherwise it would wait for a tap that cannot come. The flag must be set
// first, or that check returns early.
void Panda::ReleaseSkill(CharacterGameLogic& logic, std::function<void()> callback) {
  gameLogic = &logic;
  onSkillFinished = std::move(callback);
  isReleasingSkill = true;
  remainSelectionNum = SkillNumber(logic);
  FinishIfDone();
}

bool Panda::TapBubble(Bubble* bubble) {
  // The bubble must be the one the grid holds at its own row and column, which rules out bubbles
  // that are not on the board, such as one in hand. A refused tap spends no selection.
  if (!isReleasingSkill || !gameLogic || !bubble || !gameLogic->level ||
      gameLogic->level->GetTile(bubble->Row, bubble->Column) != bubble)
    return false;
  gameLogic->DestroyBubble(bubble, {.transformVoids = true, .isForceDestroyed = true, .isReplaced = true});
  --remainSelectionNum;
  FinishIfDone();
  return true;
}

// Only the frame in which a press begins counts, so holding or dragging does not spend further
// selections. A touch takes precedence over the mouse.
void Panda::Update() {
  if (!isReleasingSkill) return;
  bool began = false;
  pf::Vec2 screen;
  if (pf::Input::touchCount() > 0) {
    const pf::Touch touch = pf::Input::GetTouch(0);
    began = touch.phase == pf::TouchPhase::Began;
    screen = touch.position;
  } else {
    began = pf::Input::GetMouseButtonDown(0);
    screen = pf::Input::mousePosition();
  }
  pf::Camera* camera = pf::Camera::main();
  if (!began || !camera) return;
  const pf::Vec3 world = camera->ScreenToWorld({screen.x, screen.y, 0});
  // The collider may sit on a child of the bubble, hence the search through the parents; TapBubble
  // refuses the null this gives for other objects.
  if (pf::Collider2D* hit = pf::Physics2D::OverlapPoint({world.x, world.y}))
    TapBubble(hit->gameObject()->GetComponentInParent<Bubble>());
}

void Panda::FinishIfDone() {
  // Ends after the last selection, or as soon as the board has nothing left to tap.
  if (!isReleasingSkill || (remainSelectionNum > 0 && gameLogic->GetBottomRowIdx() >= 0)) return;
  // Cleared before the calls below, so that a tap or a nested FinishIfDone during them is ignored.
  isReleasingSkill = false;
  pf::Log::Info("skill is finished");
  gameLogic->OnBubbleEliminationEnd(false);
  gameLogic->OnSkillFinished();
  // The member is emptied before the call, so a callback that starts a new release can store its
  // own without having it wiped afterwards.
  auto callback = std::move(onSkillFinished);
  onSkillFinished = nullptr;
  Call(callback);
}

// The name Brown wins over any skill. Otherwise only the first skill counts: no skill, a null one,
// one that is not a MagicSkillData or an unlisted type gives a plain Fox. Returns null when there
// is no data.
Character* AddCharacterComponent(pf::GameObject& object, std::shared_ptr<CharacterData> data) {
  if (!data) return nullptr;
  using T = MagicSkillData::MagicSkillType;
  Character* character = nullptr;
  const auto* magic = data->skillDatas.empty() ? nullptr : dynamic_cast<const MagicSkillData*>(data->skillDatas[0].get());
  if (data->characterName == "Brown") {
    character = object.AddComponent<Brown>();
  } else if (!magic) {
    character = object.AddComponent<Fox>();
  } else {
    switch (magic->magicSkillType) {
      case T::StrongRemoveBlockers:
        character = object.AddComponent<Elephant>();
        break;
      case T::WeakRemoveBlockers:
        character = object.AddComponent<Giraffe>();
        break;
      case T::RandomRemoveBubbles:
        character = object.AddComponent<Lion>();
        break;
      case T::RandomExplosions:
        character = object.AddComponent<Shiba>();
        break;
      case T::StrongBlockerExplosions:
        character = object.AddComponent<Tiger>();
        break;
      case T::CoverExplosions:
        character = object.AddComponent<Wolf>();
        break;
      case T::SelectElimination:
        character = object.AddComponent<Panda>();
        break;
      default:
        character = object.AddComponent<Fox>();
        break;
    }
  }
  // Moved only now, because the name and the skill type above are read from data.
  character->characterData = std::move(data);
  // Repeats Awake's lookup, so the result does not depend on whether Awake has run yet.
  if (!character->bodyAnimator) character->bodyAnimator = object.GetComponent<pf::Animator>();
  return character;
}

}  // namespace PellmoraKit
