/*
 * Plays by feeding pointer events into the input, one step per Update: phase 0 waits for a bubble
 * that can be shot, picks a cell and presses, phase 1 drags, phase 2 lets go and counts the shot.
 * The steps fall in separate updates and the chosen target is kept between them, so a board that
 * changes meanwhile does not move the aim. ChooseTarget needs just a level, so it can be asked
 * without a running screen.
 */
#include "game/screen/auto_player.h"

#include "game/board/bubble.h"
#include "game/board/color_bubble.h"
#include "game/board/level.h"
#include "game/board/level_utils.h"
#include "game/rules/game_logic.h"
#include "game/screen/game_screen.h"
#include "game/screen/screen_popups.h"
#include "game/shooting/player_bubbles.h"
#include "platform/core/input.h"
#include "platform/render/camera.h"

namespace PellmoraKit {

namespace {

// A bubble with a free cell below it can be hit straight from the launcher.
bool Exposed(const Level& level, int row, int column) {
  // Nothing lies under the last row, so a bubble there counts as exposed without a look at its
  // neighbours.
  if (row + 1 >= level.Rows) return true;
  for (auto [r, c] : LevelUtils::NeighbourCells(row, column))
    if (r == row + 1 && c >= 0 && c < level.Width(r) && !level.GetTile(r, c)) return true;
  return false;
}

}  // namespace

std::optional<pf::Vec2> AutoPlayer::ChooseTarget(const Level& level, int colorType, Aim aim) {
  std::optional<pf::Vec2> fallback;
  for (int r = level.Rows - 1; r >= 0; --r)
    for (int c = 0; c < level.Width(r); ++c) {
      Bubble* b = level.GetTile(r, c);
      if (!b || b->IsBeingDestroyed || !Exposed(level, r, c)) continue;
      const pf::Vec3 at = b->transform().position();
      // The first exposed bubble found, the lowest and leftmost, is kept for when no colour fits;
      // a bubble without a ColorBubble can be chosen in this way only.
      if (!fallback) fallback = pf::Vec2{at.x, at.y};
      auto* color = dynamic_cast<ColorBubble*>(b);
      const bool same = color && static_cast<int>(color->Type) == colorType;
      if (color && same == (aim == Aim::Match)) return pf::Vec2{at.x, at.y};
    }
  return fallback;
}

pf::Vec2 AutoPlayer::ScreenPoint(pf::Vec2 world) {
  pf::Camera* camera = pf::Camera::main();
  if (!camera) return world;
  const pf::Vec3 s = camera->WorldToScreen({world.x, world.y, 0});
  return {s.x, s.y};
}

void AutoPlayer::Update() {
  GameScreen* s = screen.Get();
  if (!s || holding) return;
  // A tile's card is closed, as a player closes it once read.
  if (auto* card = dynamic_cast<ITileDescriptionPopup*>(s->GetCurrentPopup()); card && !card->IsClosing()) {
    card->Close();
    return;
  }
  PlayerBubbles* bubbles = s->PlayerBubbles.Get();
  switch (phase) {
    case 0: {  // waiting for a bubble that can be shot
      if (!s->CanPlayerShoot() || !bubbles || !bubbles->IsIdle() || !bubbles->CurrentBubble() || !s->GetLevel())
        return;
      auto* color = bubbles->CurrentBubble()->GetComponent<ColorBubble>();
      auto chosen = ChooseTarget(*s->GetLevel(), color ? static_cast<int>(color->Type) : -1, aim);
      if (!chosen) return;
      target = *chosen;
      pf::Input::InjectPointerDown(ScreenPoint(target));
      phase = 1;
      return;
    }
    case 1:
      pf::Input::InjectPointerMove(ScreenPoint(target + pf::Vec2{0, 0.01f}));
      phase = 2;
      return;
    default:
      // With shots = 3 the fourth press and drag still happen, then this branch keeps the finger
      // down; fired stays at 3.
      if (shots > 0 && fired >= shots && holdAimAfterShots) {
        holding = true;  // the finger stays down: the aim line stays on screen
        return;
      }
      pf::Input::InjectPointerUp(ScreenPoint(target + pf::Vec2{0, 0.01f}));
      ++fired;
      phase = 0;
      if (shots > 0 && fired >= shots && !holdAimAfterShots) holding = true;
      return;
  }
}

}  // namespace PellmoraKit
