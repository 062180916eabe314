/*
 * Turns rule events into sound and screen reactions. OnRulesEvent plays the event's sound first
 * and then, if a screen is attached, passes scores, combos, the bonus banner and forced goals on
 * to it. ShakeLanding is a separate entry that nudges the rows near a landed shot. Nothing is kept
 * between calls: a reaction depends on the event, the picture handed in and the two unowned links.
 */
#include "game/screen/rules_player.h"

#include "game/board/board_effects.h"
#include "game/board/bubble.h"

namespace PellmoraKit {

// The kind picks the sound, and for blockers, covers and destroyed pieces a nested choice looks at
// the piece or cover. Whatever falls through to a default stays silent.
void RulesPlayer::PlaySound(const RulesEvent& e) {
  const Piece& p = e.piece;
  switch (e.kind) {
    case RulesEventKind::Settled: BoardSound::Play("Bubble"); break;
    case RulesEventKind::BlockerTouched:
      switch (p.blocker) {
        case BlockerBubbleType::SpikeBubble: BoardSound::Play("Spike"); break;
        case BlockerBubbleType::SkullBubble:
        case BlockerBubbleType::EnergyResetBubble: BoardSound::Play("StatusDown"); break;
        case BlockerBubbleType::LandMine: BoardSound::Play("LandMine"); break;
        case BlockerBubbleType::SmokeBomb: BoardSound::Play("SmokeBomb"); break;
        case BlockerBubbleType::NuclearBomb: BoardSound::Play("NuclearBomb"); break;
        default: break;
      }
      break;
    case RulesEventKind::BoosterTouched: BoardSound::Play("Recover"); break;
    case RulesEventKind::TimedBombWentOff: BoardSound::Play("LandMine"); break;
    case RulesEventKind::Cracked: BoardSound::Play("Stone"); break;
    case RulesEventKind::LeafReleased: BoardSound::Play("Leaf"); break;
    case RulesEventKind::VoidTransformed: BoardSound::Play("Void"); break;
    case RulesEventKind::CoverRemoved:
      switch (e.cover) {
        case CoverType::Ice: BoardSound::Play("Ice"); break;
        case CoverType::Cloud: BoardSound::Play("Cloud"); break;
        case CoverType::MinusOne:
        case CoverType::MinusTwo:
        case CoverType::MinusThree: BoardSound::Play("StatusDown"); break;
        default: break;
      }
      break;
    case RulesEventKind::Destroying:
      // The tests run in order and the first match decides the sound, so moving one changes what a
      // piece matching several of them plays.
      if (p.IsColor()) {
        BoardSound::Play("Explode");
      } else if (p.IsRock() || p.IsBlocker(BlockerBubbleType::Stone)) {
        BoardSound::Play("Stone");
      } else if (p.IsSticky()) {
        BoardSound::Play("Sticky");
      } else if (p.IsBooster()) {
        switch (p.booster) {
          case BoosterBubbleType::Bomb: BoardSound::Play("Bomb"); break;
          case BoosterBubbleType::HorizontalBomb: BoardSound::Play("BombHorizontal"); break;
          case BoosterBubbleType::ColorBomb: BoardSound::Play("ColorBomb"); break;
          default: break;
        }
      }
      break;
    default: break;
  }
}

void RulesPlayer::OnRulesEvent(const RulesEvent& e, Bubble* picture) {
  PlaySound(e);
  // The sound has already played here, so without a screen an event is still heard but shows
  // nothing.
  if (!screen) return;
  switch (e.kind) {
    case RulesEventKind::Scored:
      screen->UpdateScore(e.total);
      // The total above is updated even for an event without a piece; the floating text needs one,
      // and appears at the world origin when the piece has no picture.
      if (e.piece) screen->ShowScoreText(picture ? picture->transform().position() : pf::Vec3{}, e.amount);
      break;
    case RulesEventKind::BonusBanner: screen->ShowBonusPointAnimation(e.amount); break;
    case RulesEventKind::Combo: screen->ShowComboText(e.amount); break;
    case RulesEventKind::GoalsForced: screen->ForceCompleteGoals(); break;
    default: break;
  }
}

// A shot landing in row 5 nudges rows 4 and 6 by 0.05 and rows 3 and 7 by 0.025; row 5 itself is
// not passed on. Without a launcher the shot shakes straight up.
float RulesPlayer::ShakeLanding(Bubble* shot) {
  if (!screen || !shot) return 0;
  const int row = shot->Row;
  screen->MoveNeighbours(shot, row - 2, 0.025f);
  screen->MoveNeighbours(shot, row - 1, 0.05f);
  screen->MoveNeighbours(shot, row + 1, 0.05f);
  screen->MoveNeighbours(shot, row + 2, 0.025f);
  return screen->ShakeBubble(shot, launcher ? launcher->LastShotDir() : pf::Vec2{0, 1}, 0.05f);
}

}  // namespace PellmoraKit
