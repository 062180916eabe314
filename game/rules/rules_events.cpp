/*
 * Turns rules events into text. Describe starts each line with the time and the name from
 * RulesEventName, then appends what that kind of event carries. The pieces of text bring their own
 * leading space, so an absent one leaves no gap. The wording is compared in golden lists, so
 * changing a word or a space here changes those lists too.
 */
#include "game/rules/rules_events.h"

#include <cstdio>

namespace PellmoraKit {

// There is no default case, so a compiler that checks enum switches can point out a kind added
// without a name.
std::string RulesEventName(RulesEventKind kind) {
  switch (kind) {
    case RulesEventKind::Placed: return "Placed";
    case RulesEventKind::Discarded: return "Discarded";
    case RulesEventKind::Settled: return "Settled";
    case RulesEventKind::BlockerTouched: return "BlockerTouched";
    case RulesEventKind::BoosterTouched: return "BoosterTouched";
    case RulesEventKind::TimedBombWentOff: return "TimedBombWentOff";
    case RulesEventKind::Popped: return "Popped";
    case RulesEventKind::Destroying: return "Destroying";
    case RulesEventKind::Destroyed: return "Destroyed";
    case RulesEventKind::Cracked: return "Cracked";
    case RulesEventKind::Loosened: return "Loosened";
    case RulesEventKind::Fell: return "Fell";
    case RulesEventKind::LeafReleased: return "LeafReleased";
    case RulesEventKind::CoverRemoved: return "CoverRemoved";
    case RulesEventKind::CoverAdded: return "CoverAdded";
    case RulesEventKind::VoidTransformed: return "VoidTransformed";
    case RulesEventKind::Replaced: return "Replaced";
    case RulesEventKind::TimerCounted: return "TimerCounted";
    case RulesEventKind::FactoryFlight: return "FactoryFlight";
    case RulesEventKind::FlightLanded: return "FlightLanded";
    case RulesEventKind::SpecialShotEnded: return "SpecialShotEnded";
    case RulesEventKind::Scored: return "Scored";
    case RulesEventKind::BonusBanner: return "BonusBanner";
    case RulesEventKind::Combo: return "Combo";
    case RulesEventKind::GoalProgress: return "GoalProgress";
    case RulesEventKind::GoalsForced: return "GoalsForced";
    case RulesEventKind::BubblesChanged: return "BubblesChanged";
    case RulesEventKind::SkillFilled: return "SkillFilled";
    case RulesEventKind::SkillReset: return "SkillReset";
    case RulesEventKind::Scroll: return "Scroll";
    case RulesEventKind::VoidChainStarted: return "VoidChainStarted";
    case RulesEventKind::VoidChainEnded: return "VoidChainEnded";
    case RulesEventKind::ShotEnded: return "ShotEnded";
    case RulesEventKind::ShotCleared: return "ShotCleared";
    case RulesEventKind::RoundEnded: return "RoundEnded";
    case RulesEventKind::SkillClosed: return "SkillClosed";
    case RulesEventKind::GameOver: return "GameOver";
  }
  // Reached only by a value outside the enum, as each declared kind returns above.
  return "?";
}

namespace {

// Row first, then column, both counted from 0.
std::string Where(const Piece& p) { return std::to_string(p.row) + "," + std::to_string(p.column); }
// An empty piece gives an empty string, so callers can append the result without testing the piece
// first.
std::string Named(const Piece& p) { return p ? " " + p.Name() + " " + Where(p) : std::string(); }

}  // namespace

std::string Describe(const RulesEvent& e) {
  char time[32];
  // Three fixed decimals keep the times uniform: 0.08 is written as 0.080.
  std::snprintf(time, sizeof time, "%.3f", e.time);
  std::string out = std::string(time) + " " + RulesEventName(e.kind);
  switch (e.kind) {
    case RulesEventKind::Placed:
      // Both notes can appear together, the added row before the ceiling.
      out += Named(e.piece) + (e.amount ? " row added" : "") + (e.flag ? " ceiling" : "");
      break;
    case RulesEventKind::Destroyed: out += Named(e.piece) + (e.flag ? " from hand" : ""); break;
    case RulesEventKind::LeafReleased: out += " column " + std::to_string(e.column); break;
    case RulesEventKind::CoverRemoved:
    case RulesEventKind::CoverAdded:
      out += Named(e.piece) + " " + std::string(EnumName(e.cover)) + (e.flag ? " by skill" : "");
      break;
    case RulesEventKind::VoidTransformed:
    // The arrow has no space after it because Named supplies one: "Red 2,3 -> Blue 2,3".
    case RulesEventKind::Replaced: out += Named(e.piece) + " ->" + Named(e.other); break;
    case RulesEventKind::TimerCounted: out += Named(e.piece) + " " + std::to_string(e.piece.roundCount); break;
    case RulesEventKind::FactoryFlight:
      // The product is the cover if one is set, otherwise the blocker. A flight that carries a
      // cover must therefore set it to something other than None.
      out += Named(e.piece) + " ->" + Named(e.other) + " " +
             (e.cover != CoverType::None ? std::string(EnumName(e.cover)) : std::string(EnumName(e.blocker)));
      break;
    case RulesEventKind::FlightLanded:
      // Names the target and not the new piece: flight 2 reads "#2 Red 1,4 took", or "lost" when
      // its product had no effect.
      out += " #" + std::to_string(e.flight) + Named(e.other) + (e.flag ? " took" : " lost");
      break;
    case RulesEventKind::Scored:
      // For a shot's bonus, which has no piece, only the numbers remain, as in "+50 = 1250".
      out += Named(e.piece) + " +" + std::to_string(e.amount) + " = " + std::to_string(e.total);
      break;
    case RulesEventKind::BonusBanner:
    case RulesEventKind::Combo:
    // A loss shows its own minus sign, while a gain is written without a plus.
    case RulesEventKind::BubblesChanged: out += " " + std::to_string(e.amount); break;
    case RulesEventKind::ShotEnded: {
      const ShotStatus& s = e.shot;
      // The amount is the combo. The words for effective, bounced and penetrated appear only when
      // true, but the five counts are written even at zero, so these lines keep the same fields to
      // compare.
      out += " " + std::to_string(e.amount) + (s.effective ? " effective" : "") + (s.bounced ? " bounced" : "") +
             (s.penetrated ? " penetrated" : "") + " destroyed " + std::to_string(s.destroyed) + " fell " +
             std::to_string(s.fell) + " covers " + std::to_string(s.covers) + " blockers " +
             std::to_string(s.blockers) + " boosters " + std::to_string(s.boosters);
      break;
    }
    // With the flag set the piece is ignored, as a leaf is not one.
    case RulesEventKind::GoalProgress: out += e.flag ? " leaf" : Named(e.piece); break;
    case RulesEventKind::GameOver:
      // Outcome first, then reason, as in "lost out of bubbles". The breaks in the inner switch
      // leave only that switch, so the outer case needs its own.
      out += e.outcome == RulesOutcome::Won ? " won" : " lost";
      switch (e.reason) {
        case RulesOutcomeReason::GoalsMet: out += " goals met"; break;
        case RulesOutcomeReason::BoardCleared: out += " board cleared"; break;
        case RulesOutcomeReason::OutOfBubbles: out += " out of bubbles"; break;
        case RulesOutcomeReason::Decided: out += " decided"; break;
      }
      break;
    case RulesEventKind::SpecialShotEnded: out += Named(e.piece) + (e.flag ? " ceiling" : ""); break;
    // The remaining kinds show at most their piece; one without a piece is just the time and the
    // name. A new kind falls here until it gets a case, and its other fields stay out of the line.
    default: out += Named(e.piece); break;
  }
  return out;
}

}  // namespace PellmoraKit
