#pragma once
// The launcher: the bubble in front (primary), the one waiting beside it (secondary) and the
// count of bubbles left. It shoots the bubble in front when the aim releases, brings the next
// ones in along short curves, swaps the two on request, replaces bubbles whose colour has left
// the board, puts purchasable booster bubbles in front and, at a won main level, fires the
// bubbles left one by one for points.
//
// Every change of the count during a game moves GameLogic::bubbleUsage the other way, except a
// continue (the count becomes the configuration's extra bubbles) and the end-of-game sequence.
#include <deque>
#include <memory>
#include <vector>

#include "game/board/enums.h"
#include "game/rules/rules_links.h"
#include "platform/core/math.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/resources.h"
#include "platform/core/routine.h"

class Bubble;
class BubbleFactory;
class BubblePool;
namespace pf {
class RectTransform;
class Text;
}  // namespace pf

namespace PellmoraKit {

class GameConfiguration;
class GameLogic;
class LevelInfo;
class Shooter;

class PlayerBubbles : public pf::Component, public LauncherLink {
 public:
  // ---- Scene set-up ----
  std::shared_ptr<const GameConfiguration> GameConfig;
  GameScreenLink* GameScreen = nullptr;  // not owned
  pf::Ref<PellmoraKit::GameLogic> GameLogic;
  pf::Ref<::BubblePool> BubblePool;
  pf::Ref<::BubbleFactory> BubbleFactory;
  pf::Ref<PellmoraKit::Shooter> Shooter;
  pf::Ref<pf::GameObject> SwapBubblesIcon;
  // Where the two bubbles sit. Without pivots, the world points below are used.
  pf::Ref<pf::RectTransform> primaryBubblePivot, secondaryBubblePivot;
  pf::Vec2 primaryPivotPoint{0, -4}, secondaryPivotPoint{-1.5f, -4.3f};
  // The count labels (face and outline) and the number of shots and skills of this game.
  pf::Ref<pf::Text> numBubblesText, numBubblesTextBorder, operationNumText;
  // The animal in play: indications emerge above it. The shooter's object when not set.
  pf::Ref<pf::GameObject> currentCharacter;
  // The skill orb of the animal in play; none on challenge levels or without an animal.
  SkillOrbLink* skillOrb = nullptr;  // not owned

  // ---- Elite mode: the launcher slides ----
  float slideScreenWidthRatio = 0.3f;
  float slidePeriod = 4;
  // The animal and its arms; the slide runs only while the animal is set.
  pf::Ref<pf::GameObject> characterRT, armsRT;

  // ---- Timings ----
  static constexpr float kRefillDelay = 0.4f;
  static constexpr float kSwapTime = 0.2f;
  static constexpr float kEndSequenceStart = 1.0f;
  static constexpr float kEndSequenceSlowStep = 0.6f;
  static constexpr float kEndSequenceFastStep = 0.15f;

  void Awake() override;
  void Update() override;

  void Initialize(std::shared_ptr<const LevelInfo> levelInfo);
  // Fires the bubble in front (Shooter): shootDir, and the y the bubble leaves from.
  void ShootBubble(pf::Vec2 shootDir, pf::Vec2 hitPoint);
  // Raised for each shot that leaves the launcher (the hub play-time widget counts activity by it).
  pf::Event<> Shot;
  // A press on the secondary bubble or the swap icon swaps; true when it was one of them.
  bool ProcessInput(pf::GameObject* go);
  void SwapBubbles();
  // Adds (or takes) bubbles; the count never goes below 0. A launcher left empty by its last
  // shot is loaded again with the bubbles added.
  void ChangeBubbleNum(int changeNum) override;
  // The extra-bubbles skill: n more bubbles, then input is free again.
  void AddBubbleNum(int n) override;
  // The colours still on the board; bubbles in hand of other colours are replaced once any
  // refill or swap has ended.
  void UpdateAvailableColors(std::vector<ColorBubbleType> availableColors) override;
  // A purchasable booster bubble (1 to 3) goes in front of the primary; 0 (super aim) only shows
  // the indication. indication makes the copy that rises above the animal (may be empty).
  void CreatePurchasableBoosterBubble(const pf::TemplateBuilder& indication, int bubbleType);
  void OnSpecialBubbleShot() override;
  void AfterSkillReleased() override;
  void FillSkillProgress() override {
    if (skillOrb) skillOrb->FillSkillProgress();
  }
  void ResetSkillProgress() override {
    if (skillOrb) skillOrb->ResetSkillProgress();
  }
  void UpdateSkillReleaseStatus() override {
    if (skillOrb) skillOrb->UpdateSkillReleaseStatus();
  }
  bool CanReleaseSkill() const override;
  void BeginSkill() override { isSpecialBubbleActive = true; }
  Bubble* PrimaryBubbleInHand() const override;
  void LoadSpecialBubble(pf::GameObject* bubble) override;
  pf::Vec2 LauncherPoint() const override { return PrimaryPivotWorld(); }
  void PlayEndOfGameSequence() override;
  bool IsPlayingEndGameSequence() const override { return isPlayingEndGameSequence; }
  void OnGameEnded() override;
  void OnGameContinued() override;
  // A copy of the indication rises above the animal, grows and fades out.
  void EmergeIndicationAtTop(const pf::TemplateBuilder& indication);
  void SetRandomBubbleSequence(std::deque<int> sequence) { randomBubbleSequence = std::move(sequence); }

  // ---- LauncherLink ----
  Bubble* LastShotBubble() const override { return lastShotBubble.Get(); }
  pf::Vec2 LastShotDir() const override { return lastShotDir; }
  int NumBubblesLeft() const override { return numBubblesLeft; }
  // A bubble still moving into the launcher counts: the round can end before it arrives.
  bool HasBubblesLeftToShoot() const override {
    return primaryBubble || (numBubblesLeft > 0 && (secondaryBubble || spawningNextBubbles));
  }

  // ---- State ----
  void SetNumBubblesLeft(int value);
  pf::GameObject* PrimaryBubble() const { return primaryBubble.Get(); }
  pf::GameObject* SecondaryBubble() const { return secondaryBubble.Get(); }
  pf::GameObject* CurrentBubble() const { return currentBubble.Get(); }
  bool IsSpecialBubbleActive() const { return isSpecialBubbleActive; }
  bool IsSwapping() const { return swappingBubbles; }
  bool IsRefilling() const { return spawningNextBubbles; }
  bool IsReplacingColors() const { return spawningLegalBubbles; }
  // Idle: nothing moves in the launcher.
  bool IsIdle() const { return !swappingBubbles && !spawningNextBubbles && !spawningLegalBubbles; }
  bool IsEliteMode() const { return isEliteMode; }
  const std::vector<ColorBubbleType>& AvailableColors() const { return availableColors; }
  pf::Vec2 PrimaryPivotWorld() const;
  pf::Vec2 SecondaryPivotWorld() const;
  // The launcher's x at a time of the slide (the primary pivot's x outside elite mode).
  float GetWorldXposFromAbsTime(float absTime) const;
  // The middle point of a curved move from start to end: halfway, curveNormalDist world units to
  // the left of the travel direction (to the right when negative), at z 0.
  static pf::Vec3 GetMidCurvePoint(pf::Vec3 start, pf::Vec3 end, float curveNormalDist);

 private:
  pf::GameObject* CreateNewBubble();
  pf::GameObject* CreatePrimaryBubble();
  pf::GameObject* CreateSecondaryBubble();
  pf::Routine SpawnInitialBubbles();
  pf::Routine SpawnNextBubbles(float delay);
  void CreateNextSecondaryBubble(float delay);
  pf::Routine CheckLegalBubblesOnHandAfterMoves();
  void CheckLegalBubblesOnHand();
  void DirectDestoryBubbleObject(pf::GameObject* bubbleObj);
  pf::Routine PlayEndGameSequence();
  pf::Routine EmergeAtTop(pf::GameObject* copy);
  void UpdateNumBubblesText(int num);
  void UpdateBubblePositions();
  void SetCollider(pf::GameObject* bubbleObj, bool enabled);
  void AddBubbleUsage(int amount);

  std::shared_ptr<const LevelInfo> currentLevelInfo;
  pf::Ref<pf::GameObject> primaryBubble, secondaryBubble, currentBubble;
  bool swappingBubbles = false, spawningNextBubbles = false, spawningLegalBubbles = false;
  bool justShooted = false;
  int numBubblesLeft = 0;
  bool isSpecialBubbleActive = false;
  pf::Ref<Bubble> lastShotBubble;
  pf::Vec2 lastShotDir{0, 1};
  bool isPlayingEndGameSequence = false;
  std::vector<ColorBubbleType> availableColors;
  std::deque<int> randomBubbleSequence;
  bool isEliteMode = false;
  float slideRadius = 0;
  bool isCurrentBubbleShot = false;
  bool passBubbleLock = false;
  float characterTime = 0;
  pf::RoutineHandle legalCheck;
};

}  // namespace PellmoraKit
