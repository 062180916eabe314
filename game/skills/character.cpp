#include "game/skills/character.h"

#include "game/board/blocker_bubble.h"
#include "game/board/bubble.h"
#include "game/board/color_bubble.h"
#include "game/board/level.h"
#include "game/skills/character_game_logic.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"

namespace PellmoraKit {

namespace {

void Call(const std::function<void()>& callback) {
  if (callback) callback();
}

}  // namespace

void Character::Init() {
  if (characterData) characterData->Init();
  reaction.clear();
}

void Character::ReleaseSkill(CharacterGameLogic& /*gameLogic*/, std::function<void()> callback) { Call(callback); }

int Character::SkillNumber(const CharacterGameLogic& gameLogic) { return gameLogic.MainSkillNumber(); }

void Brown::PlayHappyAnimation() {
  reaction = "Happy";
  pf::Log::Info("play happy animation in brown class");
}
void Brown::PlaySadAnimation() {
  reaction = "Sad";
  pf::Log::Info("play sad animation in brown class");
}
void Brown::PlayShootingAnimation() {
  reaction = "Shooting";
  pf::Log::Info("play shoot animation in brown class");
}

void Elephant::ReleaseSkill(CharacterGameLogic& gameLogic, std::function<void()> callback) {
  const std::vector<int> rows = gameLogic.GetRowsNearBottom(SkillNumber(gameLogic));
  std::vector<pf::Ref<Bubble>> blockers;
  int cells = 0;
  if (gameLogic.level)
    for (int r : rows) {
      cells += gameLogic.level->Width(r);
      for (int c = 0; c < gameLogic.level->Width(r); ++c)
        if (Bubble* b = gameLogic.level->GetTile(r, c); As<BlockerBubble>(b)) blockers.emplace_back(b);
    }
  pf::Log::Error("Target bubble : " + std::to_string(cells) + ", blocker num : " + std::to_string(blockers.size()));
  pf::Ref<CharacterGameLogic> logic(&gameLogic);
  const bool force = ForceRemove();
  Invoke(
      [logic, blockers, force, callback] {
        CharacterGameLogic* l = logic.Get();
        if (!l) return;
        std::vector<Bubble*> live;
        for (const auto& b : blockers)
          if (Bubble* bubble = b.Get()) live.push_back(bubble);
        l->RemoveBlockers(live, force);
        Call(callback);
        pf::Log::Error("bombs are destroyed!");
      },
      SequenceLength(static_cast<int>(rows.size())));
}

void Lion::ReleaseSkill(CharacterGameLogic& gameLogic, std::function<void()> callback) {
  gameLogic.RemoveBubbles(gameLogic.GetRandomBubbles(SkillNumber(gameLogic)));
  Call(callback);
  pf::Log::Error("Bomb flied!");
}

void Shiba::ReleaseSkill(CharacterGameLogic& gameLogic, std::function<void()> callback) {
  std::vector<pf::Ref<Bubble>> targets;
  for (Bubble* b : gameLogic.GetRandomNonoverlappingBubbles(SkillNumber(gameLogic), 1,
                                                            [](Bubble* bubble) { return bubble->CanBeDestroyed(); }))
    targets.emplace_back(b);
  pf::Ref<CharacterGameLogic> logic(&gameLogic);
  // The bombs land after their flight.
  Invoke(
      [logic, targets, callback] {
        CharacterGameLogic* l = logic.Get();
        if (!l) return;
        std::vector<Bubble*> live;
        for (const auto& b : targets)
          if (Bubble* bubble = b.Get()) live.push_back(bubble);
        l->RandomExplosions(live, false);
        Call(callback);
        pf::Log::Error("Bomb flied!");
      },
      bombFlyTime);
}

void ScratchAnimal::ReleaseSkill(CharacterGameLogic& gameLogic, std::function<void()> callback) {
  auto targets = gameLogic.GetRandomNonoverlappingBubbles(SkillNumber(gameLogic), 1,
                                                          [this](Bubble* b) { return ScratchTargetCondition(b); });
  HandleScratchTargets(gameLogic, targets);
  Call(callback);
  pf::Log::Error("Bomb flied!");
}

void ScratchAnimal::HandleScratchTargets(CharacterGameLogic& gameLogic, const std::vector<Bubble*>& scratchTargets) {
  gameLogic.RandomExplosions(scratchTargets, false);
}

bool ScratchAnimal::ScratchTargetCondition(Bubble* bubble) { return bubble && bubble->CanBeDestroyed(); }

bool Tiger::ScratchTargetCondition(Bubble* bubble) { return As<BlockerBubble>(bubble) != nullptr; }

void Wolf::HandleScratchTargets(CharacterGameLogic& gameLogic, const std::vector<Bubble*>& scratchTargets) {
  gameLogic.RandomExplosions(scratchTargets, true);
}

bool Wolf::ScratchTargetCondition(Bubble* bubble) {
  auto* color = As<ColorBubble>(bubble);
  return color && color->CoverType != CoverType::None;
}

void Panda::ReleaseSkill(CharacterGameLogic& logic, std::function<void()> callback) {
  gameLogic = &logic;
  onSkillFinished = std::move(callback);
  isReleasingSkill = true;
  remainSelectionNum = SkillNumber(logic);
  FinishIfDone();
}

bool Panda::TapBubble(Bubble* bubble) {
  if (!isReleasingSkill || !gameLogic || !bubble || !gameLogic->level ||
      gameLogic->level->GetTile(bubble->Row, bubble->Column) != bubble)
    return false;
  gameLogic->DestroyBubble(bubble, {.transformVoids = true, .isForceDestroyed = true, .isReplaced = true});
  --remainSelectionNum;
  FinishIfDone();
  return true;
}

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
  if (pf::Collider2D* hit = pf::Physics2D::OverlapPoint({world.x, world.y}))
    TapBubble(hit->gameObject()->GetComponentInParent<Bubble>());
}

void Panda::FinishIfDone() {
  // Ends after the last selection, or as soon as the board has nothing left to tap.
  if (!isReleasingSkill || (remainSelectionNum > 0 && gameLogic->GetBottomRowIdx() >= 0)) return;
  isReleasingSkill = false;
  pf::Log::Info("skill is finished");
  gameLogic->OnBubbleEliminationEnd(false);
  gameLogic->OnSkillFinished();
  auto callback = std::move(onSkillFinished);
  onSkillFinished = nullptr;
  Call(callback);
}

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
  character->characterData = std::move(data);
  return character;
}

}  // namespace PellmoraKit
