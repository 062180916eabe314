#include "game/screen/rules_player.h"

#include "game/board/board_effects.h"
#include "game/board/bubble.h"

namespace PellmoraKit {

std::string RulesPlayer::SoundOf(const RulesEvent& e) {
  const Piece& p = e.piece;
  switch (e.kind) {
    case RulesEventKind::Settled: return "Bubble";
    case RulesEventKind::BlockerTouched:
      switch (p.blocker) {
        case BlockerBubbleType::SpikeBubble: return "Spike";
        case BlockerBubbleType::SkullBubble:
        case BlockerBubbleType::EnergyResetBubble: return "StatusDown";
        case BlockerBubbleType::LandMine: return "LandMine";
        case BlockerBubbleType::SmokeBomb: return "SmokeBomb";
        case BlockerBubbleType::NuclearBomb: return "NuclearBomb";
        default: return "";
      }
    case RulesEventKind::BoosterTouched: return "Recover";
    case RulesEventKind::TimedBombWentOff: return "LandMine";
    case RulesEventKind::Cracked: return "Stone";
    case RulesEventKind::LeafReleased: return "Leaf";
    case RulesEventKind::VoidTransformed: return "Void";
    case RulesEventKind::CoverRemoved:
      switch (e.cover) {
        case CoverType::Ice: return "Ice";
        case CoverType::Cloud: return "Cloud";
        case CoverType::MinusOne:
        case CoverType::MinusTwo:
        case CoverType::MinusThree: return "StatusDown";
        default: return "";
      }
    case RulesEventKind::Destroying:
      if (p.IsColor()) return "Explode";
      if (p.IsRock() || p.IsBlocker(BlockerBubbleType::Stone)) return "Stone";
      if (p.IsSticky()) return "Sticky";
      if (p.IsBooster()) {
        switch (p.booster) {
          case BoosterBubbleType::Bomb: return "Bomb";
          case BoosterBubbleType::HorizontalBomb: return "BombHorizontal";
          case BoosterBubbleType::ColorBomb: return "ColorBomb";
          default: return "";
        }
      }
      return "";
    default: return "";
  }
}

void RulesPlayer::OnRulesEvent(const RulesEvent& e, Bubble* picture) {
  if (std::string sound = SoundOf(e); !sound.empty()) BoardSound::Play(sound);
  if (!screen) return;
  switch (e.kind) {
    case RulesEventKind::Scored:
      screen->UpdateScore(e.total);
      if (e.piece) screen->ShowScoreText(picture ? picture->transform().position() : pf::Vec3{}, e.amount);
      break;
    case RulesEventKind::BonusBanner: screen->ShowBonusPointAnimation(e.amount); break;
    case RulesEventKind::Combo: screen->ShowComboText(e.amount); break;
    case RulesEventKind::GoalsForced: screen->ForceCompleteGoals(); break;
    default: break;
  }
}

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
