#include "game/rules/game_logic.h"

#include "game/board/bubble.h"
#include "platform/core/log.h"

namespace PellmoraKit {

void GameLogic::HandleMatches(Bubble* shotColorBubble, Bubble* touchedBubble) {
  lastShotBubble = shotColorBubble;
  lastTouchedBubble = touchedBubble;
}

void GameLogic::HandleTopRowMatches(Bubble* bubble) {
  if (!gameStarted) {
    pf::Log::Info("handle top row matches when game is not even started!!! -> Ignore handling");
    return;
  }
  bubble->ForceStop();
  didBubbleCollideWithTop = true;
  lastShotBubble = bubble;
  lastTouchedBubble = nullptr;
}

}  // namespace PellmoraKit
