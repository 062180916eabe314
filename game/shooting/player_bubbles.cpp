/*
 * Manages the bubbles in hand and the number left to shoot. Initialize clears the last attempt and
 * loads a primary and a secondary bubble; ShootBubble fires currentBubble, lowers the count and
 * starts SpawnNextBubbles, which moves the secondary up and brings in another. currentBubble is
 * normally the primary, but a booster or skill bubble takes its place while isSpecialBubbleActive
 * is set. Coroutines and tweens overlap in time, so the swapping, spawning and lock flags decide
 * who may touch the bubbles. After a win, PlayEndGameSequence uses up what is left.
 */
#include "game/shooting/player_bubbles.h"

#include <algorithm>
#include <cmath>

#include "foundation/canvas_utils.h"
#include "foundation/object_pool.h"
#include "foundation/player_saves.h"
#include "game/board/board_effects.h"
#include "game/board/booster_bubble.h"
#include "game/board/bubble.h"
#include "game/board/bubble_factory.h"
#include "game/board/bubble_pools.h"
#include "game/board/color_bubble.h"
#include "game/board/game_configuration.h"
#include "game/board/level_info.h"
#include "game/rules/game_logic.h"
#include "game/shooting/shooter.h"
#include "game/shooting/shooting_saves.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/tween/tween.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace PellmoraKit {

namespace {

Bubble* BubbleOf(pf::GameObject* object) { return object ? object->GetComponent<Bubble>() : nullptr; }

// Empty for a null object and for a bubble that is not a colour bubble; the legality check lets
// both pass.
std::optional<ColorBubbleType> ColorOf(pf::GameObject* object) {
  if (auto* color = As<ColorBubble>(BubbleOf(object))) return color->Type;
  return std::nullopt;
}

pf::Vec3 Flat(pf::Vec2 p) { return {p.x, p.y, 0}; }

// A bubble left in hand from an earlier attempt goes back to its pool (or away without one).
void PutAway(pf::GameObject* object) {
  if (!object || !object->activeInHierarchy()) return;
  if (Bubble* b = BubbleOf(object); b && b->Shooting()) return;  // a shot belongs to the board
  // A swap or refill path still running would go on moving the bubble after the pool has handed it
  // out again.
  pf::Tweens::Kill(object);
  auto* marker = object->GetComponent<PooledObject>();
  if (ObjectPool* pool = marker ? marker->Pool.Get() : nullptr)
    pool->ReturnObject(object);
  else
    pf::Destroy(object);
}

}  // namespace

void PlayerBubbles::Awake() {
  // Read once here, so a later change of the saved setting does not affect a launcher that already
  // exists.
  isEliteMode = ShootingSaves::EliteMode().Get() > 0 && ProgressSaves::LastSelectedPackage().Get().empty();
  // Orthographic size times aspect is half the visible width, so the ratio is a share of that
  // half: ratio 0.5, size 5 and aspect 0.5 give a radius of 1.25.
  if (pf::Camera* camera = pf::Camera::main())
    slideRadius = slideScreenWidthRatio * camera->orthographicSize() * camera->aspect();
}

// Worked out anew on each call, so a pivot moved by the canvas layout is followed; the stored
// point serves when there is no canvas pivot.
pf::Vec2 PlayerBubbles::PrimaryPivotWorld() const {
  if (pf::RectTransform* pivot = primaryBubblePivot.Get()) return CanvasUtils::CanvasToWorldPoint(*pivot);
  return primaryPivotPoint;
}

pf::Vec2 PlayerBubbles::SecondaryPivotWorld() const {
  if (pf::RectTransform* pivot = secondaryBubblePivot.Get()) return CanvasUtils::CanvasToWorldPoint(*pivot);
  return secondaryPivotPoint;
}

// ---------------------------------------------------------------------------------------------
// The count

void PlayerBubbles::SetNumBubblesLeft(int value) {
  // The one place that writes the count, so the boosters' shine stays in step with it: 5 left
  // turns it on, 6 turns it off. The text is not touched here, and callers update it themselves.
  numBubblesLeft = value;
  if (GameScreen) GameScreen->ShineBoosters(value < 6);
}

void PlayerBubbles::UpdateNumBubblesText(int num) {
  const std::string text = std::to_string(num);
  if (pf::Text* face = numBubblesText.Get()) face->text = text;
  if (pf::Text* border = numBubblesTextBorder.Get()) border->text = text;
}

void PlayerBubbles::AddBubbleUsage(int amount) {
  if (PellmoraKit::GameLogic* logic = GameLogic.Get()) logic->bubbleUsage += amount;
}

void PlayerBubbles::ChangeBubbleNum(int changeNum) {
  // Usage moves opposite to the count and covers only bubbles that existed. With 5 left, a change
  // of -2 leaves 3 and adds 2 to the usage; with 1 left, a change of -3 leaves 0 and adds just 1.
  if (numBubblesLeft + changeNum >= 0) {
    SetNumBubblesLeft(numBubblesLeft + changeNum);
    AddBubbleUsage(-changeNum);
  } else {
    AddBubbleUsage(numBubblesLeft);
    SetNumBubblesLeft(0);
  }
  UpdateNumBubblesText(numBubblesLeft);
  if (changeNum <= 0 || isPlayingEndGameSequence) return;
  // The last shot emptied the launcher and this shot gave bubbles back (a treasure, an
  // add-bubble booster): load them, or the player could neither shoot nor lose.
  if (!primaryBubble && !spawningNextBubbles && numBubblesLeft > 0) {
    StartCoroutine(SpawnInitialBubbles());
  } else if (primaryBubble && !secondaryBubble && !spawningNextBubbles && !swappingBubbles && numBubblesLeft > 1) {
    // The primary was the last bubble and has no neighbour, so the gained one slides in beside it.
    // The flags in the test leave this to a refill already on its way, which would otherwise bring
    // in a second one.
    CreateNextSecondaryBubble(kRefillDelay);
  }
}

// Unlike ChangeBubbleNum this neither stops at zero nor loads bubbles into an empty launcher. It
// is the end of a skill: the deferred call releases the skill's input lock and makes the primary
// the current bubble again. The reference is checked there because the launcher may be gone by
// then.
void PlayerBubbles::AddBubbleNum(int n) {
  SetNumBubblesLeft(numBubblesLeft + n);
  AddBubbleUsage(-n);
  UpdateNumBubblesText(numBubblesLeft);
  pf::Ref<PlayerBubbles> self(this);
  Invoke(
      [self] {
        PlayerBubbles* me = self.Get();
        if (!me) return;
        if (me->GameScreen) me->GameScreen->UnlockInput(InputLockReason::Skill);
        me->AfterSkillReleased();
      },
      0);
}

// ---------------------------------------------------------------------------------------------
// Making the bubbles in hand

pf::GameObject* PlayerBubbles::CreateNewBubble() {
  ::BubbleFactory* factory = BubbleFactory.Get();
  if (!factory) return nullptr;
  pf::GameObject* object = nullptr;
  // A fixed sequence is used from the front before the factory picks freely. On level 2 without a
  // sequence of its own, the first five bubbles come from 2, 0, 1, 1, 0, and replacements for
  // bubbles in hand draw from the same queue.
  if (!randomBubbleSequence.empty()) {
    const int index = randomBubbleSequence.front();
    randomBubbleSequence.pop_front();
    object = factory->CreateRandomColorBubble(index);
  } else {
    object = factory->CreateRandomColorBubble();
  }
  if (Bubble* b = BubbleOf(object)) {
    // A pooled bubble may have sat in the grid before: it has no cell while in hand.
    b->Row = -1;
    b->Column = -1;
    if (GameLogic) b->GameLogic = GameLogic;
  }
  return object;
}

// The primary starts with its collider on and the secondary with its collider off; the code that
// moves a bubble between the two places switches it over.
pf::GameObject* PlayerBubbles::CreatePrimaryBubble() {
  pf::GameObject* object = CreateNewBubble();
  primaryBubble = object;
  if (object) {
    object->transform().SetPosition(Flat(PrimaryPivotWorld()));
    SetCollider(object, true);
  }
  return object;
}

pf::GameObject* PlayerBubbles::CreateSecondaryBubble() {
  pf::GameObject* object = CreateNewBubble();
  secondaryBubble = object;
  if (object) {
    object->transform().SetPosition(Flat(SecondaryPivotWorld()));
    SetCollider(object, false);
  }
  return object;
}

void PlayerBubbles::SetCollider(pf::GameObject* bubbleObj, bool enabled) {
  if (Bubble* b = BubbleOf(bubbleObj)) b->SetColliderEnabled(enabled);
}

void PlayerBubbles::Initialize(std::shared_ptr<const LevelInfo> levelInfo) {
  // A new attempt: nothing of the last one may move or stay in hand.
  StopAllCoroutines();
  PutAway(currentBubble.Get());
  PutAway(primaryBubble.Get());
  PutAway(secondaryBubble.Get());
  // A stopped coroutine cannot clear the flags it had set. If spawningNextBubbles stayed on, swaps
  // would be refused and the colour check would wait without end.
  isSpecialBubbleActive = false;
  isCurrentBubbleShot = passBubbleLock = swappingBubbles = spawningNextBubbles = spawningLegalBubbles = false;
  justShooted = false;
  isPlayingEndGameSequence = false;
  characterTime = 0;
  primaryBubble.Reset();
  secondaryBubble.Reset();
  currentBubble.Reset();
  currentLevelInfo = std::move(levelInfo);
  if (skillOrb) skillOrb->OnGameStarted();
  // Without a level the count becomes 0 and no spawn is started, so currentBubble stays empty and
  // shots are refused.
  if (!currentLevelInfo) {
    pf::Log::Error("launcher initialised without a level");
    SetNumBubblesLeft(0);
    UpdateNumBubblesText(0);
    return;
  }
  const int levelBubbles = currentLevelInfo->NumBubbles;
  // An event level takes its count from the screen, which knows how many bubbles remain for the
  // event; other levels use their own number.
  const bool event = GameScreen && GameScreen->gameType() == GameType::Event;
  SetNumBubblesLeft(event ? GameScreen->GetRemainedEventLevelBubbleNum(levelBubbles) : levelBubbles);
  UpdateNumBubblesText(numBubblesLeft);
  if (pf::Text* ops = operationNumText.Get()) ops->text = "0";

  if (!currentLevelInfo->randomBubbleSequence.empty()) {
    randomBubbleSequence.assign(currentLevelInfo->randomBubbleSequence.begin(),
                                currentLevelInfo->randomBubbleSequence.end());
  } else {
    // The first bubbles of the two tutorial levels are fixed.
    const int levelNum = ProgressSaves::LastSelectedLevel().Get();
    if (levelNum == 2) randomBubbleSequence = {2, 0, 1, 1, 0};
    if (levelNum == 3) randomBubbleSequence = {2, 2, 1, 0};
  }
  StartCoroutine(SpawnInitialBubbles());
}

pf::Routine PlayerBubbles::SpawnInitialBubbles() {
  co_await pf::WaitForEndOfFrame{};
  if (PellmoraKit::Shooter* shooter = Shooter.Get()) shooter->transform().SetPosition(Flat(PrimaryPivotWorld()));
  // Checked after the wait because this can be started more than once, by a new game, gained
  // bubbles or a continue; a primary already in hand is not replaced. With a count of 1 no
  // secondary is made.
  if (primaryBubble || numBubblesLeft <= 0) co_return;
  CreatePrimaryBubble();
  if (numBubblesLeft > 1 && !secondaryBubble) CreateSecondaryBubble();
  if (!isSpecialBubbleActive) currentBubble = primaryBubble;
}

// ---------------------------------------------------------------------------------------------
// Shooting and refilling

void PlayerBubbles::ShootBubble(pf::Vec2 shootDir, pf::Vec2 hitPoint) {
  pf::GameObject* current = currentBubble.Get();
  // A refused shot changes nothing: the count, the round number and the input lock stay as they
  // were.
  if (!current || swappingBubbles || (GameScreen && GameScreen->IsInputLocked())) return;
  PellmoraKit::GameLogic* logic = GameLogic.Get();
  // A shot outside play would never be resolved and would hold input locked for good.
  if (logic && !logic->GameStarted()) {
    pf::Log::Warning("shot refused: the game is not running");
    return;
  }
  BoardSound::Play("Shoot");
  Shot.Invoke();
  if (logic) {
    // Raised before OnNewRound, so the new round begins with this shot already counted.
    logic->operationNum += 1;
    logic->OnNewRound();
    if (pf::Text* ops = operationNumText.Get()) ops->text = std::to_string(logic->operationNum);
  }
  justShooted = true;
  // Holds back further shots from here on. It is taken after the checks above, so a refused shot
  // leaves no lock behind.
  if (GameScreen) GameScreen->LockInput(InputLockReason::Shot);

  lastShotDir = shootDir;
  // The bubble keeps its own x and only takes the height of the hit point before it flies.
  pf::Vec3 at = current->transform().position();
  at.y = hitPoint.y;
  current->transform().SetPosition(at);
  Bubble* shot = BubbleOf(current);
  if (shot) {
    shot->SetColliderEnabled(true);
    shot->Shoot(shootDir);
  }
  lastShotBubble = shot;
  if (skillOrb) skillOrb->OnBubbleShot();
  // A booster or skill bubble is not the primary, so the primary stays in hand for the next shot.
  // Emptying currentBubble makes another call return early until something is loaded.
  if (current == primaryBubble.Get()) primaryBubble.Reset();
  currentBubble.Reset();

  if (isSpecialBubbleActive) return;  // a booster or skill bubble: the count is unchanged
  SetNumBubblesLeft(numBubblesLeft - 1);
  AddBubbleUsage(1);
  // With 2 left before the shot, 1 remains and the waiting bubble moves up; with 1 left, nothing
  // remains and no refill starts.
  if (numBubblesLeft <= 0) {
    primaryBubble.Reset();
    UpdateNumBubblesText(0);
  } else {
    UpdateNumBubblesText(numBubblesLeft);
    StartCoroutine(SpawnNextBubbles(kRefillDelay));
  }
}

pf::Routine PlayerBubbles::SpawnNextBubbles(float delay) {
  if (spawningNextBubbles) co_await pf::NextFrame{};
  // The two flags cover different spans. passBubbleLock keeps Update from pinning bubbles to the
  // character until the next one has arrived, while spawningNextBubbles blocks swaps until the new
  // secondary has slid in as well. With a delay of 0.4 that is 0.4 waiting, 0.2 for the hop and
  // 0.2 for the slide.
  spawningNextBubbles = true;
  passBubbleLock = true;
  co_await pf::WaitForSeconds{delay};
  pf::GameObject* next = secondaryBubble.Get();
  if (!next) {
    // No bubble waiting beside the launcher (the count was 1 when the last one came in).
    secondaryBubble.Reset();
    if (!primaryBubble && numBubblesLeft > 0) CreatePrimaryBubble();
    if (!isSpecialBubbleActive) currentBubble = primaryBubble;
    passBubbleLock = false;
    spawningNextBubbles = false;
    co_return;
  }
  const pf::Vec3 start = Flat(SecondaryPivotWorld());
  // Aims at where the character will be when the hop ends, not where it is now; outside elite mode
  // this is simply the primary pivot.
  const pf::Vec3 end{GetWorldXposFromAbsTime(characterTime + delay * 0.5f), PrimaryPivotWorld().y, 0};
  next->transform().SetPosition(start);
  pf::Tweens::Path(next->transform(), {GetMidCurvePoint(start, end, 0.5f), end}, delay * 0.5f);
  co_await pf::WaitForSeconds{delay * 0.5f};
  // The end sequence can take this bubble while it is still hopping. It then no longer belongs to
  // the refill, which releases its flags and leaves it alone.
  if (!secondaryBubble || secondaryBubble.Get() != next) {
    passBubbleLock = false;
    spawningNextBubbles = false;
    co_return;
  }
  primaryBubble = next;
  secondaryBubble.Reset();
  if (!isSpecialBubbleActive) currentBubble = primaryBubble;
  // While a special bubble is loaded the primary waits behind it with its collider off;
  // AfterSkillReleased turns it on.
  SetCollider(next, !isSpecialBubbleActive);
  next->transform().SetPosition(Flat(PrimaryPivotWorld()));
  passBubbleLock = false;
  // With more bubbles to come, spawningNextBubbles stays set and the slide-in of the new secondary
  // clears it. With only one left there is no slide-in, so it is cleared here.
  if (numBubblesLeft > 1)
    CreateNextSecondaryBubble(delay);
  else
    spawningNextBubbles = false;
}

void PlayerBubbles::CreateNextSecondaryBubble(float delay) {
  const pf::Vec2 pivot = SecondaryPivotWorld();
  pf::GameObject* object = CreateNewBubble();
  secondaryBubble = object;
  // No tween will run to clear the flags, so they are cleared now; left set, they would block
  // swapping for good.
  if (!object) {
    spawningNextBubbles = false;
    justShooted = false;
    return;
  }
  SetCollider(object, false);
  // The bubble enters from the left in an arc: for a pivot at (1, -4) it starts at (-1, -4),
  // passes (0, -3.5) and stops at the pivot after half the delay.
  object->transform().SetPosition({pivot.x - 2, pivot.y, 0});
  // Set here too, because ChangeBubbleNum calls this without a refill having set it.
  spawningNextBubbles = true;
  pf::Ref<PlayerBubbles> self(this);
  pf::Ref<pf::GameObject> ref(object);
  pf::Tweens::Path(object->transform(), {{pivot.x - 1, pivot.y + 0.5f, 0}, {pivot.x, pivot.y, 0}}, delay * 0.5f)
      .OnComplete([self, ref] {
        PlayerBubbles* me = self.Get();
        if (!me) return;
        me->spawningNextBubbles = false;
        me->justShooted = false;
        if (pf::GameObject* o = ref.Get()) me->SetCollider(o, false);
      });
}

// ---------------------------------------------------------------------------------------------
// Swapping

bool PlayerBubbles::ProcessInput(pf::GameObject* go) {
  if (!go) return false;
  // True means the press was recognised, even when SwapBubbles then refuses. The icon plays its
  // pressed animation in that case as well.
  if (go == secondaryBubble.Get() || go == SwapBubblesIcon.Get()) {
    if (go == SwapBubblesIcon.Get()) BoardAnimation::Trigger(go, "Pressed");
    SwapBubbles();
    return true;
  }
  return false;
}

void PlayerBubbles::SwapBubbles() {
  // Both bubbles must be at rest and the primary must be the one to be shot; a swap during a
  // refill would leave the two deciding over the same bubbles.
  if (swappingBubbles || spawningNextBubbles || spawningLegalBubbles || !secondaryBubble || isSpecialBubbleActive ||
      isPlayingEndGameSequence)
    return;
  pf::GameObject* primary = primaryBubble.Get();
  pf::GameObject* secondary = secondaryBubble.Get();
  if (!primary) {
    pf::Log::Warning(std::string("swap without a primary bubble: primaryBubble null, secondaryBubble ") +
                     (secondary ? "ok" : "null"));
    return;
  }
  // Until the move ends this refuses shots and further swaps and keeps Update from pulling the
  // bubbles back to the character.
  swappingBubbles = true;
  const pf::Vec3 from = secondary->transform().position();
  const pf::Vec3 primaryAt = primary->transform().position();
  // The x the character will have reached when the swap is over, so in elite mode the bubble meets
  // it there.
  const pf::Vec3 target{GetWorldXposFromAbsTime(characterTime + kSwapTime), primaryAt.y, primaryAt.z};
  pf::Tweens::Path(secondary->transform(), {GetMidCurvePoint(from, target, 0.5f), target}, kSwapTime);
  pf::Ref<PlayerBubbles> self(this);
  pf::Ref<pf::GameObject> oldPrimary(primary), oldSecondary(secondary);
  // Both paths take the same time, so one completion serves both. The roles and colliders change
  // only then; until that moment primaryBubble still names the old primary.
  pf::Tweens::Path(primary->transform(), {GetMidCurvePoint(primaryAt, from, 0.5f), from}, kSwapTime)
      .OnComplete([self, oldPrimary, oldSecondary] {
        PlayerBubbles* me = self.Get();
        if (!me) return;
        me->primaryBubble = oldSecondary;
        me->secondaryBubble = oldPrimary;
        me->currentBubble = me->primaryBubble;
        me->SetCollider(oldPrimary.Get(), false);
        me->SetCollider(oldSecondary.Get(), true);
        me->swappingBubbles = false;
      });
}

// ---------------------------------------------------------------------------------------------
// Colours that left the board

void PlayerBubbles::UpdateAvailableColors(std::vector<ColorBubbleType> colors) {
  availableColors = std::move(colors);
  // With no colours in the list, each coloured bubble in hand would count as illegal and be
  // replaced, so no check is started.
  if (availableColors.empty()) return;
  if (legalCheck && legalCheck->IsRunning()) return;  // the running check reads the new list
  legalCheck = StartCoroutine(CheckLegalBubblesOnHandAfterMoves());
}

pf::Routine PlayerBubbles::CheckLegalBubblesOnHandAfterMoves() {
  while (spawningNextBubbles || swappingBubbles) co_await pf::NextFrame{};
  // Runs only after refills and swaps have finished, because their endings assign the bubbles they
  // began with and would overwrite a replacement made earlier.
  CheckLegalBubblesOnHand();
}

void PlayerBubbles::CheckLegalBubblesOnHand() {
  // With no bubble in hand there is nothing to replace; the flag must not stay set, or a
  // launcher loaded again later (a treasure, a continue) could never swap.
  if (!primaryBubble) return;
  spawningLegalBubbles = true;
  auto legal = [&](pf::GameObject* object) {
    // A bubble without a colour passes. With colours 0 and 1 on the board, a primary of colour 2
    // is replaced while a secondary of colour 1 stays.
    auto color = ColorOf(object);
    return !color || std::find(availableColors.begin(), availableColors.end(), *color) != availableColors.end();
  };
  if (!legal(primaryBubble.Get())) {
    DirectDestoryBubbleObject(primaryBubble.Get());
    CreatePrimaryBubble();
    // CreatePrimaryBubble has just turned the collider on, but behind a loaded special bubble it
    // must be off.
    if (isSpecialBubbleActive) SetCollider(primaryBubble.Get(), false);
  }
  if (secondaryBubble && !legal(secondaryBubble.Get())) {
    DirectDestoryBubbleObject(secondaryBubble.Get());
    CreateSecondaryBubble();
  }
  if (!isSpecialBubbleActive) currentBubble = primaryBubble;
  spawningLegalBubbles = false;
}

void PlayerBubbles::DirectDestoryBubbleObject(pf::GameObject* bubbleObj) {
  if (!bubbleObj) return;
  BoardSound::Play("Explode");
  if (Bubble* b = BubbleOf(bubbleObj)) {
    b->Explode();
    // The replacement appears at the same spot at once, so the old bubble is drawn far above it to
    // keep its explosion visible during the second before it is destroyed.
    if (pf::SpriteRenderer* renderer = b->Renderer()) renderer->SetSortingOrder(renderer->sortingOrder() + 1000);
  }
  BoardAnimation::Trigger(bubbleObj->ChildCount() > 0 ? bubbleObj->GetChild(0) : bubbleObj, "Explode");
  pf::Destroy(bubbleObj, 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Booster bubbles

void PlayerBubbles::CreatePurchasableBoosterBubble(const pf::TemplateBuilder& indication, int bubbleType) {
  BoardSound::Play("BoostUp");
  EmergeIndicationAtTop(indication);
  // Only types 1 to 3 load a bubble; for other numbers the sound and the indication above are all
  // that happens.
  if (bubbleType < 1 || bubbleType > 3) return;
  auto type = EnumFromInt<PurchasableBoosterBubbleType>(bubbleType);
  ObjectPool* pool = BubblePool && type ? BubblePool->GetPurchasableBoosterBubblePool(*type) : nullptr;
  pf::GameObject* booster = pool ? pool->GetObject() : nullptr;
  if (!booster) {
    pf::Log::Error("no booster bubble of type " + std::to_string(bubbleType));
    return;
  }
  LoadSpecialBubble(booster);
  // The booster sits exactly on the primary, which stays in hand behind it, or on the pivot when
  // the launcher is empty.
  const pf::Vec3 at = primaryBubble ? primaryBubble->transform().position() : Flat(PrimaryPivotWorld());
  booster->transform().SetPosition(at);
}

void PlayerBubbles::LoadSpecialBubble(pf::GameObject* bubble) {
  if (!bubble) return;
  // While this is set a shot leaves the count alone, swaps are refused and refills do not take
  // over currentBubble. AfterSkillReleased undoes it.
  isSpecialBubbleActive = true;
  SetCollider(primaryBubble.Get(), false);
  if (Bubble* b = BubbleOf(bubble)) {
    b->GameLogic = GameLogic;
    b->Row = -1;
    b->Column = -1;
  }
  currentBubble = bubble;
}

bool PlayerBubbles::CanReleaseSkill() const {
  // Loading a special bubble overwrites currentBubble, so a skill released over one already loaded
  // would drop that one from the launcher.
  return IsIdle() && !isSpecialBubbleActive && !isPlayingEndGameSequence && !(GameScreen && GameScreen->IsInputLocked());
}

Bubble* PlayerBubbles::PrimaryBubbleInHand() const { return BubbleOf(primaryBubble.Get()); }

void PlayerBubbles::AfterSkillReleased() {
  // The counterpart of LoadSpecialBubble. If the primary is still on its way, currentBubble stays
  // empty until the refill assigns it.
  isSpecialBubbleActive = false;
  currentBubble = primaryBubble;
  SetCollider(primaryBubble.Get(), true);
}

void PlayerBubbles::OnSpecialBubbleShot() {
  AfterSkillReleased();
  BoardSound::Play("Energy");
}

// ---------------------------------------------------------------------------------------------
// The end of a game

void PlayerBubbles::PlayEndOfGameSequence() { StartCoroutine(PlayEndGameSequence()); }

pf::Routine PlayerBubbles::PlayEndGameSequence() {
  // Set before the first wait, so swaps and skills are refused from the start and bubbles gained
  // meanwhile raise the count without loading the launcher.
  isPlayingEndGameSequence = true;
  co_await pf::WaitForSeconds{kEndSequenceStart};
  if (BubbleFactory && currentLevelInfo) BubbleFactory->ResetAvailableShootingBubbles(*currentLevelInfo);
  // Chosen once from the starting count and kept as it falls: 5 bubbles go at the slow step
  // throughout, 6 at the fast one. Three bubbles are used up at 0, 1 and 2 steps after the loop
  // begins.
  const float step = numBubblesLeft < 6 ? kEndSequenceSlowStep : kEndSequenceFastStep;
  while (numBubblesLeft > 0) {
    // The bubble in front, or the one still on its way in, or a new one.
    pf::GameObject* front = primaryBubble ? primaryBubble.Get() : secondaryBubble.Get();
    if (!front) front = CreatePrimaryBubble();
    // Emptying the slot tells a refill in mid-hop that its bubble was taken. This is the usual
    // case here, since a refill needs one and a half steps and the loop comes round after one.
    if (front == secondaryBubble.Get()) secondaryBubble.Reset();
    primaryBubble.Reset();
    currentBubble.Reset();
    if (front) {
      // The bubble may still be on its path in, and must stop moving before it is destroyed.
      pf::Tweens::Kill(front);
      if (PellmoraKit::GameLogic* logic = GameLogic.Get())
        logic->DestroyBubble(BubbleOf(front), {.isUnusedBubble = true});
      else
        pf::Destroy(front);
    }
    SetNumBubblesLeft(numBubblesLeft - 1);
    if (numBubblesLeft == 0) {
      UpdateNumBubblesText(0);
      if (GameScreen) GameScreen->OpenWinPopupAsync();
    } else {
      UpdateNumBubblesText(numBubblesLeft);
      StartCoroutine(SpawnNextBubbles(step));
    }
    co_await pf::WaitForSeconds{step};
  }
  co_await pf::WaitForEndOfFrame{};
  if (GameScreen) GameScreen->CloseLevelCompletedAnimation();
  isPlayingEndGameSequence = false;
}

void PlayerBubbles::OnGameEnded() {
  if (skillOrb) skillOrb->OnGameEnded();
}

void PlayerBubbles::OnGameContinued() {
  // The count is set and not added to, and becomes 0 without a configuration, in which case the
  // spawn below ends without loading anything.
  SetNumBubblesLeft(GameConfig ? GameConfig->NumExtraBubbles : 0);
  UpdateNumBubblesText(numBubblesLeft);
  swappingBubbles = spawningNextBubbles = spawningLegalBubbles = justShooted = false;
  if (skillOrb) skillOrb->OnGameContinued();
  StartCoroutine(SpawnInitialBubbles());
}

// ---------------------------------------------------------------------------------------------
// Indications

void PlayerBubbles::EmergeIndicationAtTop(const pf::TemplateBuilder& indication) {
  if (!indication) return;
  // The character is preferred, then the shooter, then the launcher itself. The copy is made under
  // the anchor's parent, so it stays where it appears while the anchor moves on.
  pf::GameObject* anchor = currentCharacter ? currentCharacter.Get() : (Shooter ? Shooter->gameObject() : gameObject());
  pf::GameObject* copy = indication(anchor ? anchor->Parent() : nullptr);
  if (!copy) return;
  copy->transform().SetPosition((anchor ? anchor->transform().position() : pf::Vec3{}) + pf::Vec3{0, 3, 0});
  StartCoroutine(EmergeAtTop(copy));
}

pf::Routine PlayerBubbles::EmergeAtTop(pf::GameObject* copy) {
  pf::Ref<pf::GameObject> ref(copy);
  const pf::Vec3 scale = copy->transform().localScale();
  pf::Tweens::Scale(copy->transform(), scale * 1.5f, 0.5f);
  for (auto* sprite : copy->GetComponentsInChildren<pf::SpriteRenderer>(true)) pf::Tweens::Fade(sprite, 0.0f, 0.5f);
  // The same length as the growing and fading above, so the copy is gone once it is invisible. The
  // reference is checked because the copy may have been destroyed during the wait.
  co_await pf::WaitForSeconds{0.5f};
  if (pf::GameObject* o = ref.Get()) pf::Destroy(o);
}

// ---------------------------------------------------------------------------------------------
// Elite mode

float PlayerBubbles::GetWorldXposFromAbsTime(float t) const {
  // Outside elite mode, or without a radius or period, the launcher stays at its pivot; the test
  // also keeps the division below from meeting zero.
  if (!isEliteMode || slideRadius <= 0 || slidePeriod <= 0) return PrimaryPivotWorld().x;
  const float r = slideRadius;
  // The distance travelled at constant speed, four radii per period, folded below into a path to
  // and fro around x 0. With radius 2 and period 8 it equals t: time 1 gives x 1, time 3 is on the
  // way back at 1, time 6 is at the left end at -2, and time 8 is at 0 again.
  const float s = 4 * r / slidePeriod * t;
  if (s <= r) return s;
  const int k = static_cast<int>(std::floor((s - r) / (2 * r)));
  const float u = s - r - 2 * r * static_cast<float>(k);
  // k numbers the crossings after the first quarter: even ones run from right to left, odd ones
  // from left to right, with u the distance covered in the current one.
  return k % 2 != 0 ? u - r : r - u;
}

pf::Vec3 PlayerBubbles::GetMidCurvePoint(pf::Vec3 start, pf::Vec3 end, float curveNormalDist) {
  // Halfway along, pushed sideways by curveNormalDist world units: to the left of the travel
  // direction when positive, to the right when negative. On the plane (z 0).
  const pf::Vec2 mid{(start.x + end.x) / 2, (start.y + end.y) / 2};
  const float dx = end.x - start.x, dy = end.y - start.y;
  const float length = std::sqrt(dx * dx + dy * dy);
  // Start and end coincide, so there is no direction to push along and a division by zero is
  // avoided.
  if (length <= 0) return {mid.x, mid.y, 0};
  // Going from (0, 0) to (2, 0) with a distance of 0.5, the point is (1, 0.5), above the path.
  return {mid.x - curveNormalDist * dy / length, mid.y + curveNormalDist * dx / length, 0};
}

void PlayerBubbles::Update() {
  // Only elite mode moves the launcher; in other games the bubbles stay where the spawns and
  // tweens put them.
  if (!isEliteMode || !characterRT) return;
  characterTime += pf::Time::deltaTime();
  const float x = GetWorldXposFromAbsTime(characterTime);
  for (pf::GameObject* part : {characterRT.Get(), armsRT.Get()}) {
    if (!part) continue;
    pf::Vec3 p = part->transform().position();
    part->transform().SetPosition({x, p.y, 0});
  }
  if (PellmoraKit::Shooter* shooter = Shooter.Get()) {
    const pf::Vec3 at = shooter->transform().position();
    shooter->transform().SetPosition({x, at.y, 0});
  }
  pf::GameObject* current = currentBubble.Get();
  if (!current) return;
  if (Bubble* b = BubbleOf(current); b && b->Shooting()) isCurrentBubbleShot = true;
  // A refill clears the shot mark for the bubble coming in. During a refill or a swap the tweens
  // own the positions, so the bubbles are pinned to the character only in between.
  if (passBubbleLock) {
    isCurrentBubbleShot = false;
  } else if (!swappingBubbles && !isCurrentBubbleShot) {
    UpdateBubblePositions();
  }
}

void PlayerBubbles::UpdateBubblePositions() {
  const float x = characterRT ? characterRT->transform().position().x : PrimaryPivotWorld().x;
  // The height comes from the primary, so a special bubble in front keeps level with it.
  const float y = primaryBubble ? primaryBubble->transform().position().y : PrimaryPivotWorld().y;
  if (pf::GameObject* current = currentBubble.Get()) current->transform().SetPosition({x, y, 0});
  // With a special bubble loaded the primary is a second object and has to be moved along, or it
  // would stay behind as the character slides.
  if (primaryBubble && primaryBubble.Get() != currentBubble.Get()) primaryBubble->transform().SetPosition({x, y, 0});
}

}  // namespace PellmoraKit
