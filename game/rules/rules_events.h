#pragma once
// What the rules tell the scene, one event at a time on the rules timeline: each carries the time
// it happened at and the piece it is about (a copy, as it was at that moment). The board's
// pictures, the sounds, the HUD and the effects all follow from them.
#include <string>

#include "game/board/board_model.h"

namespace PellmoraKit {

// What a shot did, for its bookkeeping; cleared once input is free after it.
struct ShotStatus {
  bool effective = false;  // something popped or went off
  bool bounced = false;
  bool penetrated = false;  // it landed in a gap of exactly five occupied neighbours
  bool falling = false;     // something fell
  int destroyed = 0;        // bubbles counted once however many lists took them
  int fell = 0;
  int covers = 0;
  int blockers = 0;  // a timed blocker counts twice
  int boosters = 0;
};

enum class RulesEventKind {
  // ---- The shot ----
  Placed,     // the shot took its cell (piece) and slides there; amount 1 when a row was added below
  Discarded,  // no free cell anywhere: the shot (piece, off the board) leaves
  Settled,    // the shot reached its cell
  // ---- What the shot touched ----
  BlockerTouched,    // the shot touched a blocker (piece): spike, skull, reset, mine, smoke or nuclear bomb
  BoosterTouched,    // a treasure or an add-bubble booster (piece) gives bubbles
  TimedBombWentOff,  // a due timed bomb (piece) covers its neighbourhood and goes
  // ---- Bubbles leaving the board ----
  Popped,        // a bubble of a pop list bursts
  Destroying,    // a bubble is hit for good: its sound and its effect (its score follows)
  Destroyed,     // the bubble has left the board; flag: it was fired from hand at the end of the level
  Cracked,       // a rock cracked into a stone and stays
  Loosened,      // a bubble lost its hold: it falls a moment later
  Fell,          // a bubble drops off the board
  LeafReleased,  // the leaf over top-row column `column` goes
  // ---- Changes in place ----
  CoverRemoved,      // piece's cover (cover) goes; flag: a skill took it (no penalty)
  CoverAdded,        // piece gets a cover (cover)
  VoidTransformed,   // a void (piece) turns into a colour bubble (other)
  Replaced,          // piece gives its cell to other (a colour change)
  TimerCounted,      // a timed blocker's count changed (piece holds the count)
  FactoryFlight,     // a factory (piece) sends a product at a target (other): a cover (cover) or a
                     // blocker (blocker, with the piece it becomes in other's cell once landed);
                     // flight numbers it
  FlightLanded,      // flight `flight` arrived at other; flag: its product took (for a blocker the
                     // new piece is `piece`, in other's cell)
  SpecialShotEnded,  // a skill bubble or bought booster (piece) ended its shot; other: the bubble
                     // it touched, flag: it stopped at the ceiling
  // ---- Score and goals ----
  Scored,        // amount points for piece (none: the shot's bonus); total: the score now
  BonusBanner,   // amount points gained since the last banner
  Combo,         // the shot was effective: amount shots in a row now
  GoalProgress,  // one collected: a colour bubble or collectable (piece), or a leaf (flag)
  GoalsForced,   // the board is empty: every goal counts as done
  // ---- The launcher ----
  BubblesChanged,  // amount bubbles more (or fewer) to shoot
  SkillFilled,     // the skill is charged in full
  SkillReset,      // the skill charge goes back to nothing
  // ---- The round ----
  Scroll,            // the board's shape may have changed: the scroll may move it
  VoidChainStarted,  // bubbles made by voids are about to pop: input waits for them
  VoidChainEnded,
  ShotEnded,    // the shot's bookkeeping: its status (shot) and the combo (amount)
  ShotCleared,  // input is free after the shot: its status is about to be cleared
  RoundEnded,   // the round's work is done and its goal check made
  SkillClosed,  // a skill's round ended: the bubble in hand can be shot again
  GameOver,     // the level is decided: outcome and why
};

enum class RulesOutcome { Won, Lost };
enum class RulesOutcomeReason {
  GoalsMet,      // every goal of the level reached
  BoardCleared,  // no bubble left on the board
  OutOfBubbles,  // nothing left to shoot and a goal unmet
  Decided,       // won or lost from outside the rules (a developer control, a test)
};

struct RulesEvent {
  double time = 0;
  RulesEventKind kind = RulesEventKind::Scroll;
  Piece piece;
  Piece other;
  int column = -1;
  int amount = 0;
  int total = 0;
  int flight = 0;
  CoverType cover = CoverType::None;
  BlockerBubbleType blocker = BlockerBubbleType::Stone;
  bool flag = false;
  ShotStatus shot;
  RulesOutcome outcome = RulesOutcome::Won;
  RulesOutcomeReason reason = RulesOutcomeReason::GoalsMet;
};

// "Placed", "Popped", ...
std::string RulesEventName(RulesEventKind kind);
// One line for logs and golden lists: "0.080 Destroyed Red 0,1" with what the kind carries.
std::string Describe(const RulesEvent& event);

}  // namespace PellmoraKit
