#pragma once
// What the rules in the scene (GameLogic) and the launcher ask of the rest of the game scene. The
// game screen implements GameScreenLink (input lock, board effects, HUD, the end of a level and
// the services of other subsystems); the launcher (PlayerBubbles) implements LauncherLink; the
// game screen's RulesPlayer is the RulesListener that plays the rules' events (sounds, HUD,
// effects). Tests use recording ones. Every call has a harmless default.
#include <functional>
#include <string>
#include <vector>

#include "game/board/game_type.h"
#include "game/board/board_links.h"
#include "game/board/enums.h"
#include "game/rules/rules_events.h"
#include "platform/core/math.h"

namespace pf {
class GameObject;
}

class Bubble;

namespace PellmoraKit {

// The input lock (LockInput, UnlockInput, IsInputLocked, held per reason) comes from the
// board's link.
class GameScreenLink : public InputLockLink {
 public:
  // Whether the launcher may aim and shoot now (the game runs, input is free, no popup).
  virtual bool CanPlayerShoot() const { return !IsInputLocked(); }
  // Whether a popup is open on the screen (presses then go to it, not to the launcher).
  virtual bool HasOpenPopup() const { return false; }
  virtual GameType gameType() const { return GameType::Main; }

  // ---- Board effects ----
  // Nudges the bubbles of the rows around a landing (rows row-2 .. row+2).
  virtual void MoveNeighbours(Bubble* /*shot*/, int /*row*/, float /*strength*/) {}
  // Shakes the board along the shot's direction; returns the seconds the shake takes.
  virtual float ShakeBubble(Bubble* /*shot*/, pf::Vec2 /*direction*/, float /*strength*/) { return 0; }
  // The banner of the points gained since the last one.
  virtual void ShowBonusPointAnimation(int /*points*/) {}

  // ---- HUD ----
  virtual void UpdateScore(int /*score*/) {}
  virtual void ShowScoreText(pf::Vec3 /*at*/, int /*points*/) {}
  virtual void ShowComboText(int /*comboNum*/) {}
  // Ticks every goal counter (the board was emptied).
  virtual void ForceCompleteGoals() {}
  // Booster buttons shine when few bubbles are left.
  virtual void ShineBoosters(bool /*shine*/) {}

  // ---- The end of a level ----
  // A main level won with no bubbles left, or the end-of-game sequence fired its last one.
  virtual void OpenWinPopupAsync() {}
  // A main level won with bubbles left: the banner while the end-of-game sequence runs.
  virtual void OpenLevelCompletedAnimation() {}
  virtual void CloseLevelCompletedAnimation() {}
  virtual void OpenWinEventPopupAsync() {}
  // A challenge level won: the win animation, then afterWinAnimation (the next challenge level
  // is built), then the alert of the next level, then afterAlert (play goes on).
  virtual void WinChallengeAsync(std::function<void()> afterWinAnimation, std::function<void()> afterAlert) {
    if (afterWinAnimation) afterWinAnimation();
    if (afterAlert) afterAlert();
  }
  // The game is lost: the continue offer of the game type.
  virtual void OnLevelLose() {}
  // Restart and continue: the pools, the HUD and the rules engine are reset (OnGameRestarted),
  // the level is built again (InitializeLevel), or the challenge level is (InitChallengeLevel).
  virtual void OnGameRestarted() {}
  virtual void InitializeLevel() {}
  virtual void InitChallengeLevel() {}
  virtual void CloseTopCanvas() {}
  // A continue: the top canvas is hidden and input unlocked.
  virtual void OnGameContinued() {}

  // ---- Services of other subsystems, connected by the screen ----
  // Ends a running story; starts one by name.
  virtual void EndStory() {}
  virtual void StartStory(const std::string& /*story*/) {}
  // Records a passed event level with the bubbles left.
  virtual void PassEventLevel(int /*numBubblesLeft*/) {}
  // The bubbles an event level starts with (the running event's count).
  virtual int GetRemainedEventLevelBubbleNum(int levelBubbles) const { return levelBubbles; }
  // Reports the passed attempt of a main level with the bubbles it used.
  virtual void AttemptMainLevel(int /*level*/, bool /*passed*/, int /*bubbleUsage*/) {}
};

// Plays the events of the rules in the scene, after the board's pictures have followed them: the
// sounds, the HUD and the screen's effects.
class RulesListener {
 public:
  virtual ~RulesListener() = default;
  // picture: the bubble of the event's piece, when it has one (it may just have gone back to its
  // pool).
  virtual void OnRulesEvent(const RulesEvent& event, Bubble* picture) = 0;
  // Shakes the board around a landed shot; the seconds it takes (the scroll waits for it).
  virtual float ShakeLanding(Bubble* /*shot*/) { return 0; }
};

// The animal in play as the score reads it: its bonus points at its level (character data).
class CharacterBonusLink {
 public:
  virtual ~CharacterBonusLink() = default;
  // Per popped or dropped bubble; the falling bonus comes on top for a dropped one.
  virtual int DestroyBubbleBonus() const = 0;
  virtual int FallingShootBonus() const = 0;
  // Per shot, from its status.
  virtual int ShotBonus(bool isEffectiveShoot, bool isBounced, bool isPenetrated, int destroyBubbleNum,
                        int comboNum) const = 0;
};

// The skill orb as the launcher and the rules engine reach it (implemented with the skills).
class SkillOrbLink {
 public:
  virtual ~SkillOrbLink() = default;
  // A resolved shot charged the conditions: the orb redraws when its condition moved.
  virtual void UpdateSkillReleaseStatus() = 0;
  virtual void ResetSkillProgress() = 0;
  virtual void FillSkillProgress() = 0;
  // A new attempt starts: counts back to 0, the orb lowered.
  virtual void OnGameStarted() {}
  virtual void OnGameEnded() {}
  virtual void OnGameContinued() {}
  // The bubble in hand was fired.
  virtual void OnBubbleShot() {}
};

class LauncherLink {
 public:
  virtual ~LauncherLink() = default;

  // The bubble of the current shot and the direction it was fired in.
  virtual Bubble* LastShotBubble() const = 0;
  virtual pf::Vec2 LastShotDir() const { return {0, 1}; }
  // Bubbles the player has left, and whether one is loaded in the launcher.
  virtual int NumBubblesLeft() const = 0;
  virtual bool HasBubblesLeftToShoot() const = 0;
  // Adds or takes bubbles (covers and blockers); the rules engine's bubble usage moves the
  // other way.
  virtual void ChangeBubbleNum(int delta) = 0;
  // The skill orb.
  virtual void FillSkillProgress() {}
  virtual void ResetSkillProgress() {}
  // The skill charge after a shot: the orb redraws when its condition moved.
  virtual void UpdateSkillReleaseStatus() {}
  // The colours still reachable on the board: bubbles in hand follow them.
  virtual void UpdateAvailableColors(std::vector<ColorBubbleType> /*colors*/) {}
  // A skill's board effect is over: the bubble in hand can be shot again.
  virtual void AfterSkillReleased() {}
  // A skill bubble or a purchasable booster has ended its shot.
  virtual void OnSpecialBubbleShot() {}
  virtual void OnGameEnded() {}

  // ---- What a skill asks of the launcher ----
  // Nothing moves in the launcher, no special bubble is loaded and no end sequence runs.
  virtual bool CanReleaseSkill() const { return false; }
  // A skill is under way: the next shot uses up no bubble, no other skill may start.
  virtual void BeginSkill() {}
  // The bubble in front, as the colour-elimination skill reads it.
  virtual Bubble* PrimaryBubbleInHand() const { return nullptr; }
  // An energy bubble takes the place of the bubble in front: the next shot fires it.
  virtual void LoadSpecialBubble(pf::GameObject* /*bubble*/) {}
  // Where the launcher holds its bubble.
  virtual pf::Vec2 LauncherPoint() const { return {0, 0}; }
  // The extra-bubbles skill.
  virtual void AddBubbleNum(int /*n*/) {}
  // A main level won with bubbles left: they are fired one by one as unused bubbles.
  virtual void PlayEndOfGameSequence() {}
  virtual bool IsPlayingEndGameSequence() const { return false; }
  // A continue: the launcher is refilled with the configuration's extra bubbles.
  virtual void OnGameContinued() {}
};

}  // namespace PellmoraKit
