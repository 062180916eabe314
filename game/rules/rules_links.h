#pragma once
// What the rules engine asks of the rest of the game scene. The game screen (input lock, board
// effects, the HUD) and the launcher (bubbles in hand, the skill orb) implement these; tests
// use recording ones. Every call has a harmless default so a scene can fill in what it has.
#include "game/board/board_links.h"
#include "platform/core/math.h"

class Bubble;

namespace PellmoraKit {

// The input lock (LockInput, UnlockInput, IsInputLocked) comes from the board's link.
class GameScreenLink : public InputLockLink {
 public:
  // Nudges the bubbles of the rows around a landing (rows row-2 .. row+2).
  virtual void MoveNeighbours(Bubble* /*shot*/, int /*row*/, float /*strength*/) {}
  // Shakes the board along the shot's direction; returns the seconds the shake takes.
  virtual float ShakeBubble(Bubble* /*shot*/, pf::Vec2 /*direction*/, float /*strength*/) { return 0; }
  // The banner of the points gained since the last one.
  virtual void ShowBonusPointAnimation(int /*points*/) {}

  // HUD.
  virtual void UpdateScore(int /*score*/) {}
  virtual void ShowScoreText(pf::Vec3 /*at*/, int /*points*/) {}
  virtual void ShowComboText(int /*comboNum*/) {}
  // Ticks every goal counter (the board was emptied).
  virtual void ForceCompleteGoals() {}

  // The outcome of the game, decided at the end of a shot.
  virtual void OnGameWon() {}
  virtual void OnGameLost() {}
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
  virtual void ChangeBubbleNum(int delta) = 0;
  // The skill orb.
  virtual void FillSkillProgress() {}
  virtual void ResetSkillProgress() {}
  // A skill bubble or a purchasable booster has ended its shot.
  virtual void OnSpecialBubbleShot() {}
  virtual void OnGameEnded() {}
};

}  // namespace PellmoraKit
