#pragma once
// Plays the game screen by itself with injected presses, as a player would: for each bubble in
// the launcher it picks a cell of the board, presses there, drags and lets go; a tile's card it
// closes. Used by the scripted runs of the program (a few shots, then the aim held on screen) and
// by tests.
#include <optional>

#include "platform/core/math.h"
#include "platform/core/object.h"

class Level;

namespace PellmoraKit {

class GameScreen;

class AutoPlayer : public pf::Component {
 public:
  enum class Aim { Match, Miss };

  pf::Ref<GameScreen> screen;
  Aim aim = Aim::Match;
  // Shots to fire; after them the aim is pressed and held (0: keep shooting until the end).
  int shots = 0;
  bool holdAimAfterShots = true;

  void Update() override;
  int ShotsFired() const { return fired; }
  bool IsHoldingAim() const { return holding; }

  // The cell to aim at for a bubble of the given colour (a ColorBubbleType value): the lowest
  // exposed bubble of that colour (Match), or of another colour (Miss); the lowest exposed
  // bubble when none fits. Nothing on an empty board.
  static std::optional<pf::Vec2> ChooseTarget(const Level& level, int colorType, Aim aim);
  // The screen point over a world point.
  static pf::Vec2 ScreenPoint(pf::Vec2 world);

 private:
  int fired = 0;
  int phase = 0;
  bool holding = false;
  pf::Vec2 target{};
};

}  // namespace PellmoraKit
