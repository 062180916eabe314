#pragma once
// The level generator: a main level from its number, a difficulty and a seed, kept only when the
// headless player wins it.
//
// The difficulty (0 easy .. 1 hard) sets the colours, the rows, how scattered the colours lie,
// the blockers and covers, the goals' amounts and the bubbles to spare. The bubble supply is
// measured: the player plays the board with bubbles to burn, and the level gets the fewest
// bubbles that leave its winning plays a spare on average, a spare that shrinks with the
// difficulty (so fewer of the seeds win, and with less to spare). A candidate the player cannot win in one of twenty seeds is refused and the next
// seed tried; after the last try the generator gives up with the reason.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace levelgen {

struct Params {
  int number = 1;
  double difficulty = 0;
  uint64_t seed = 1;
  // A fixed bubble supply instead of the measured one (0: measured).
  int fixedBubbles = 0;
};

struct Generated {
  std::string text;  // the level file
  uint64_t seed = 0;  // the seed that gave it
  int colors = 0;
  int rows = 0;
  int bubbles = 0;
  int wins = 0;         // of the twenty check seeds
  double margin = 0;    // bubbles left, averaged over the winning check seeds
  std::vector<std::string> tiles;  // the tile names it holds, in first-seen order
};

struct Outcome {
  std::optional<Generated> level;
  // Why the last candidate was refused; the refused candidates' files.
  std::string error;
  std::vector<std::string> refused;
};

// The difficulty of main level n: rising within a map, from map to map and from world to world.
double DifficultyOf(int number, int levelsPerMap, int mapsPerWorld);

// One candidate level from exactly these parameters, not yet checked; nothing when the board
// cannot hold its goals (the reason in error).
std::optional<Generated> Candidate(const Params& params, std::string& error);

// How often the headless player wins the level file in twenty seeds, and the bubbles it has left
// on average when it does.
struct Check {
  int wins = 0;
  double margin = 0;
  double score = 0;  // average score of the wins
};
Check Play(const std::string& text, int seeds = 20);

// Candidates from params.seed on, tries of them at most, until one is won.
Outcome Generate(Params params, int tries = 8);

}  // namespace levelgen
