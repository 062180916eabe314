#pragma once
// A player without a screen: plays a level on the rules model alone, shot after shot, and tells
// whether it was won and with how many bubbles to spare. The content checks and the level
// generator judge levels by it.
//
// Each shot is drawn as the launcher draws it (the level's fixed opening sequence first, then a
// colour still on the board) and fired straight into the cell the player picks, as a replay
// does. It picks only cells a shot could reach: free cells joined through free cells to the space
// below the board, next to a piece or under the ceiling. Of those it takes the one whose outcome,
// worked out on the board as it is, is worth most for the level's open goals.
#include <cstdint>
#include <memory>
#include <string>

#include "game/board/level_info.h"

namespace PellmoraKit {

struct HeadlessPlayResult {
  bool won = false;
  bool lost = false;
  int shots = 0;
  // Bubbles still in hand when the level was decided (or the player stopped).
  int bubblesLeft = 0;
  int score = 0;
  // The board as text when play stopped, for failure messages.
  std::string board;
};

class HeadlessPlayer {
 public:
  int defaultBubbleScore = 10;
  int unusedBubbleScore = 50;
  // A level that needs more shots than this is given up (a board that never empties).
  int shotLimit = 400;

  // Plays the level once; the seed fixes the colour order and every draw (it reseeds the shared
  // random source). The level's random goals are resolved against this play's colour order.
  HeadlessPlayResult Play(const std::shared_ptr<LevelInfo>& level, uint64_t seed) const;
};

}  // namespace PellmoraKit
