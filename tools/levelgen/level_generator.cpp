/*
 * Builds levels from a seed and a difficulty, and keeps only those a headless player can win. For
 * each seed Generate calls Candidate, which draws colours, cells, special tiles and goals into a
 * Draft, sets the bubble supply and star scores, and returns the level's text; Play then loads
 * that text and counts the wins. Trial plays also load the Draft's text, so they go through the
 * same format as the result. The board comes from one Draws stream, so an added or moved draw
 * changes the levels of existing seeds.
 */
#include "tools/levelgen/level_generator.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <sstream>

#include "game/board/level_info.h"
#include "game/rules/headless_player.h"
#include "platform/core/json.h"

namespace levelgen {

namespace {

using PellmoraKit::HeadlessPlayer;
using PellmoraKit::LevelInfo;

const std::vector<std::string> kColors = {"Black", "Blue",   "Brown", "Green", "Orange",
                                          "Pink",  "Purple", "Red",   "White", "Yellow"};
const std::vector<std::string> kBackgrounds = {"Backgrounds/Meadow", "Backgrounds/Garden",   "Backgrounds/Lake",
                                               "Backgrounds/Forest", "Backgrounds/Mountain", "Backgrounds/Castle"};

// A tile kind and the difficulty from which levels may hold it.
struct Kind {
  const char* name;
  double from;
};
// Must stay in ascending order of `from`: Candidate takes a level's first blocker from the last
// three unlocked entries and counts on them being the newest.
const Kind kBlockers[] = {
    {"Stone", 0},           {"RockBubble", 0},          {"Sticky", 0.2},         {"IronBubble", 0.2},
    {"Void", 0.2},          {"EnergyResetBubble", 0.2}, {"SpikeBubble", 0.35},   {"LandMine", 0.35},
    {"SmokeBomb", 0.35},    {"SkullBubble", 0.5},       {"NuclearBomb", 0.5},    {"IceTimedBomb", 0.5},
    {"SmokeTimedBomb", 0.5}, {"MinusSignTimedBomb", 0.55}, {"SmokeFactory", 0.6}, {"IceFactory", 0.6},
    {"StoneFactory", 0.6},  {"MinusSignFactory", 0.65}, {"RockFactory", 0.7},    {"IronFactory", 0.7},
    {"SkullFactory", 0.75}, {"SpikeFactory", 0.75},
};
const Kind kBoosters[] = {
    {"Bomb", 0},          {"HorizontalBoosterBomb", 0}, {"ColorBomb", 0},
    {"EnergyFillBubble", 0.2}, {"BubbleTreasure", 0.2},      {"AddBubbleBooster", 0.2},
};
const Kind kCovers[] = {{"Ice", 0}, {"Cloud", 0}, {"Drop", 0}, {"MinusOne", 0.3}, {"MinusTwo", 0.5}, {"MinusThree", 0.7}};

// The generator's own draws, the same on every machine.
class Draws {
 public:
  explicit Draws(uint64_t seed) : gen(seed) {}
  int Below(int n) { return n <= 1 ? 0 : static_cast<int>(gen() % static_cast<uint64_t>(n)); }
  // The top 53 bits over 2^53, the precision of a double, so the result starts at 0 and never
  // reaches 1. Chance(0) is thus never true and Chance(1) always is.
  double Unit() { return static_cast<double>(gen() >> 11) / static_cast<double>(1ull << 53); }
  bool Chance(double p) { return Unit() < p; }
  template <class T>
  void Shuffle(std::vector<T>& list) {
    // std::shuffle would not do here: the standard leaves open how it uses the generator, so
    // another library could give other levels for the same seed.
    for (size_t n = list.size(); n > 1; --n) std::swap(list[n - 1], list[static_cast<size_t>(Below(static_cast<int>(n)))]);
  }

 private:
  std::mt19937_64 gen;
};

// Keeps the table's order and includes the bound itself: SpikeBubble is in at exactly 0.35. The
// entries with a `from` of 0 keep the result from being empty, which the draws from it rely on.
std::vector<std::string> Unlocked(const Kind* kinds, size_t count, double difficulty) {
  std::vector<std::string> out;
  for (size_t i = 0; i < count; ++i)
    if (difficulty >= kinds[i].from) out.push_back(kinds[i].name);
  return out;
}

bool IsColorToken(const std::string& token, const std::vector<std::string>& palette) {
  return std::find(palette.begin(), palette.end(), token) != palette.end();
}

// A level that needs more shots than this even at its best is too long.
constexpr int kMostShots = 80;

// Nearest multiple of 50, but at least 50: 620 gives 600, 625 gives 650 and 10 gives 50.
int RoundTo50(double v) { return std::max(50, static_cast<int>(std::lround(v / 50.0)) * 50); }

// The level being built, and its file text.
struct Draft {
  int number = 1;
  int rows = 0, columns = 0, visibleRows = 7;
  int bubbles = 0;
  int star1 = 100, star2 = 200, star3 = 300;
  std::string background;
  std::vector<std::string> colors;
  std::vector<std::vector<std::string>> cells;  // tile token per cell, "." for none
  std::vector<std::string> goals;               // goal objects as JSON text

  // Odd rows hold one cell less, so 10 columns give rows of 10, 9, 10 and so on.
  int Width(int row) const { return row % 2 == 0 ? columns : columns - 1; }

  // Nothing is escaped, so the background and colour names must hold no quote or backslash, and
  // each goal must already be valid JSON.
  std::string Text() const {
    std::ostringstream out;
    out << "{\n";
    out << "  \"Number\": " << number << ",\n";
    out << "  \"VisibleRowNumber\": " << visibleRows << ",\n";
    out << "  \"Rows\": " << rows << ",\n";
    out << "  \"Columns\": " << columns << ",\n";
    out << "  \"NumBubbles\": " << bubbles << ",\n";
    out << "  \"Star1Score\": " << star1 << ",\n";
    out << "  \"Star2Score\": " << star2 << ",\n";
    out << "  \"Star3Score\": " << star3 << ",\n";
    out << "  \"BackgroundSprite\": \"" << background << "\",\n";
    out << "  \"AvailableColors\": [";
    for (size_t i = 0; i < colors.size(); ++i) out << (i ? ", " : "") << '"' << colors[i] << '"';
    out << "],\n  \"Tiles\": [\n";
    for (int r = 0; r < rows; ++r) {
      std::string line = r % 2 == 0 ? "" : "    ";
      for (size_t c = 0; c < cells[static_cast<size_t>(r)].size(); ++c) {
        std::string token = cells[static_cast<size_t>(r)][c];
        // Pads to 8 characters or one past the token's length, whichever is more, so a space
        // always parts two tokens: "Red" takes 8, the 21 letters of "HorizontalBoosterBomb" take
        // 22.
        if (c + 1 < cells[static_cast<size_t>(r)].size()) token.resize(std::max<size_t>(token.size() + 1, 8), ' ');
        line += token;
      }
      out << "    \"" << line << '"' << (r + 1 < rows ? "," : "") << "\n";
    }
    out << "  ],\n  \"Goals\": [\n";
    for (size_t i = 0; i < goals.size(); ++i) out << "    " << goals[i] << (i + 1 < goals.size() ? "," : "") << "\n";
    out << "  ],\n";
    out << "  \"Rewards\": [\n    { \"Reward\": \"Coin\", \"amount\": " << number + 10 << " }\n  ],\n";
    out << "  \"IsSuperAimAvailable\": " << (number >= 3 ? "true" : "false") << ",\n";
    out << "  \"IsRainbowBombAvailable\": " << (number >= 5 ? "true" : "false") << ",\n";
    out << "  \"IsHorizontalBombAvailable\": " << (number >= 7 ? "true" : "false") << ",\n";
    out << "  \"IsCircleBombAvailable\": " << (number >= 9 ? "true" : "false") << ",\n";
    out << "  \"randomBubbleSequence\": []\n}\n";
    return out.str();
  }
};

std::shared_ptr<LevelInfo> Load(const std::string& text, std::string& error) {
  auto json = pf::TryParseJson(text, error);
  if (!json) return nullptr;
  auto info = LevelInfo::FromJson(*json, error);
  if (!info) return nullptr;
  return std::make_shared<LevelInfo>(std::move(*info));
}

// Each list has one entry per win, in seed order; losses leave no trace, so the size of `used` is
// the number of wins. Candidate sorts `used` alone, after which its indexes no longer match the
// other lists.
struct Plays {
  std::vector<int> used;  // bubbles used by each win
  std::vector<int> left;
  std::vector<int> scores;
};

Plays PlaySeeds(const std::shared_ptr<LevelInfo>& level, int seeds) {
  Plays plays;
  HeadlessPlayer player;
  for (int seed = 1; seed <= seeds; ++seed) {
    const auto result = player.Play(level, static_cast<uint64_t>(seed));
    if (!result.won) continue;
    plays.used.push_back(level->NumBubbles - result.bubblesLeft);
    plays.left.push_back(result.bubblesLeft);
    plays.scores.push_back(result.score);
  }
  return plays;
}

double Mean(const std::vector<int>& values) {
  if (values.empty()) return 0;
  double sum = 0;
  for (int v : values) sum += v;
  return sum / static_cast<double>(values.size());
}

}  // namespace

// Adds up a base, the map's place in its world, a rise per world and a small rise within the map.
// With 21 levels a map and 5 maps a world, level 53 has i = 52, world 0, map 2 and step 10: 0.06 +
// 0.34 + 0 + 0.03 = 0.43. The lower bounds on both sizes keep the divisors above zero.
double DifficultyOf(int number, int levelsPerMap, int mapsPerWorld) {
  levelsPerMap = std::max(levelsPerMap, 2);
  mapsPerWorld = std::max(mapsPerWorld, 1);
  const int i = std::max(number - 1, 0);
  const int world = i / (levelsPerMap * mapsPerWorld);
  const int map = (i / levelsPerMap) % mapsPerWorld;
  const int step = i % levelsPerMap;
  const double d = 0.06 + 0.68 * map / std::max(mapsPerWorld - 1, 1) + 0.1 * world +
                   0.06 * step / static_cast<double>(levelsPerMap - 1);
  return std::clamp(d, 0.0, 1.0);
}

std::optional<Generated> Candidate(const Params& params, std::string& error) {
  const double d = std::clamp(params.difficulty, 0.0, 1.0);
  // Multiplying the seed keeps neighbours apart: in a plain sum, seed 1 of level 5 and seed 2 of
  // level 4 would share one stream and so the same draws.
  Draws draws(params.seed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(params.number));
  Draft draft;
  draft.number = params.number;
  draft.columns = d < 0.12 ? 9 : 10;
  draft.rows = 8 + static_cast<int>(std::lround(d * 5));
  draft.visibleRows = draft.rows > 12 ? 8 : 7;
  // Twenty levels share a background: level 21 moves on to the second, and level 121 starts again
  // at the first.
  draft.background = kBackgrounds[static_cast<size_t>((params.number - 1) / 20) % kBackgrounds.size()];

  // The colours, and whether the cells name them or the play's shuffled order (random cells).
  const int colorCount = std::clamp(3 + static_cast<int>(std::lround(d * 3.4)), 3, 7);
  std::vector<std::string> colors = kColors;
  draws.Shuffle(colors);
  colors.resize(static_cast<size_t>(colorCount));
  draft.colors = colors;
  enum class Goal { Color, Leaves, Random, Fish };
  // Consecutive levels cycle through the four goals. Level 6 gives Random and, as 6 is divisible
  // by 3, a Fish goal as well once the difficulty reaches 0.45.
  const Goal main = static_cast<Goal>(params.number % 4);
  const bool second = d >= 0.45 && params.number % 3 == 0;
  std::vector<std::string> palette = colors;
  if (main == Goal::Random)
    for (int i = 0; i < colorCount; ++i) palette[static_cast<size_t>(i)] = "Random" + std::to_string(i + 1);

  // Colours in pairs side by side, as a hand-made board lays them: a pop needs a shot that
  // matches a pair. Harder levels break more pairs and let fewer pairs touch their like above.
  const double pairs = 0.85 - 0.35 * d, apart = 0.4 + 0.5 * d;
  draft.cells.assign(static_cast<size_t>(draft.rows), {});
  for (int r = 0; r < draft.rows; ++r) {
    auto& row = draft.cells[static_cast<size_t>(r)];
    for (int c = 0; c < draft.Width(r); ++c) {
      const std::string* left = c > 0 ? &row[static_cast<size_t>(c - 1)] : nullptr;
      // True while the left cell is not yet the second of a pair, so copying it makes a pair and
      // not a run of three.
      const bool single = left && (c < 2 || row[static_cast<size_t>(c - 2)] != *left);
      if (single && draws.Chance(pairs)) {
        row.push_back(*left);
        continue;
      }
      std::vector<std::string> avoid;
      if (left) avoid.push_back(*left);
      if (r > 0 && draws.Chance(apart)) {
        const auto& above = draft.cells[static_cast<size_t>(r - 1)];
        // The two cells that touch this one from above: for column 4 they are 3 and 4 in an even
        // row, 4 and 5 in an odd one. At the edges of an even row one of them lies outside, hence
        // the range check.
        const int a = r % 2 == 0 ? c - 1 : c, b = r % 2 == 0 ? c : c + 1;
        for (int x : {a, b})
          if (x >= 0 && x < static_cast<int>(above.size())) avoid.push_back(above[static_cast<size_t>(x)]);
      }
      std::vector<std::string> choices;
      for (const auto& color : palette)
        if (std::find(avoid.begin(), avoid.end(), color) == avoid.end()) choices.push_back(color);
      // With three colours, the left cell and the two above can rule out the whole palette; then
      // any colour may be taken.
      if (choices.empty()) choices = palette;
      row.push_back(choices[static_cast<size_t>(draws.Below(static_cast<int>(choices.size())))]);
    }
  }
  // A ragged bottom row.
  auto& bottom = draft.cells.back();
  for (auto& cell : bottom)
    if (draws.Chance(0.45)) cell = ".";

  // The cells that blockers, boosters and fish may take: below the top row, above the bottom one,
  // each at most once.
  std::vector<std::pair<int, int>> free;
  // Even the smallest board gives 51 cells here, against at most 25 taken below, so place does not
  // run out and the Fish goal can ask for every fish.
  for (int r = 1; r + 1 < draft.rows; ++r)
    for (int c = 0; c < draft.Width(r); ++c) free.emplace_back(r, c);
  draws.Shuffle(free);
  auto place = [&](const std::string& token) {
    if (free.empty()) return false;
    auto [r, c] = free.back();
    free.pop_back();
    draft.cells[static_cast<size_t>(r)][static_cast<size_t>(c)] = token;
    return true;
  };
  const auto blockers = Unlocked(kBlockers, std::size(kBlockers), d);
  const auto boosters = Unlocked(kBoosters, std::size(kBoosters), d);
  const auto covers = Unlocked(kCovers, std::size(kCovers), d);
  const int blockerCount = static_cast<int>(std::lround(1 + d * 9));
  int factories = 0;
  for (int i = 0; i < blockerCount; ++i) {
    std::string kind = blockers[static_cast<size_t>(draws.Below(static_cast<int>(blockers.size())))];
    // The newest kinds come first: the last ones unlocked are the level's own.
    if (i == 0 && blockers.size() > 2) kind = blockers[blockers.size() - 1 - static_cast<size_t>(draws.Below(3))];
    // Only the first two factories stay; a further one becomes Stone, which keeps the number of
    // blockers unchanged.
    if (kind.find("Factory") != std::string::npos && ++factories > 2) kind = "Stone";
    place(kind);
  }
  const int boosterCount = std::max(0, 2 - static_cast<int>(d * 2.2));
  for (int i = 0; i < boosterCount; ++i) place(boosters[static_cast<size_t>(draws.Below(static_cast<int>(boosters.size())))]);
  int fish = 0;
  if (main == Goal::Fish || (second && main == Goal::Random)) {
    fish = 2 + static_cast<int>(std::lround(d * 3));
    for (int i = 0; i < fish; ++i) place("Fish");
  }
  const int coverCount = static_cast<int>(std::lround(1 + d * 7));
  for (int i = 0; i < coverCount && !free.empty(); ++i) {
    auto [r, c] = free.back();
    free.pop_back();
    std::string& cell = draft.cells[static_cast<size_t>(r)][static_cast<size_t>(c)];
    // Gives tokens such as "Red+Ice". The count below still takes such a cell as Red, so covered
    // bubbles add to a colour goal.
    if (IsColorToken(cell, palette)) cell += "+" + covers[static_cast<size_t>(draws.Below(static_cast<int>(covers.size())))];
  }

  // The goals, their amounts a share of what the board holds.
  auto count = [&](const std::string& token) {
    int n = 0;
    for (const auto& row : draft.cells)
      for (const auto& cell : row) n += cell == token || cell.rfind(token + "+", 0) == 0;
    return n;
  };
  auto colorGoal = [&](const char* kind) {
    const std::string token = palette[static_cast<size_t>(draws.Below(colorCount))];
    // The share runs from 0.6 to 0.95 and is cut to a whole number: 20 bubbles at difficulty 0.4
    // give 20 * 0.74 = 14.8, so 14. As the share stays below 1, the goal fails only when the board
    // holds fewer than 6.
    const int amount = std::max(6, static_cast<int>(count(token) * (0.6 + 0.35 * d)));
    if (count(token) < amount) return false;
    draft.goals.push_back(std::string("{ \"Goal\": \"") + kind + "\", \"Type\": \"" + token +
                          "\", \"Amount\": " + std::to_string(amount) + " }");
    return true;
  };
  auto leavesGoal = [&] {
    int top = 0;
    for (const auto& cell : draft.cells.front()) top += cell != ".";
    // A top row of 10 at difficulty 0.5 gives lround(10 * 0.7) = 7.
    const int amount = std::max(3, static_cast<int>(std::lround(top * (0.5 + 0.4 * d))));
    draft.goals.push_back("{ \"Goal\": \"CollectLeaves\", \"Amount\": " + std::to_string(std::min(amount, top)) + " }");
  };
  auto fishGoal = [&] {
    draft.goals.push_back("{ \"Goal\": \"CollectCollectables\", \"Type\": \"Fish\", \"Amount\": " + std::to_string(fish) +
                          " }");
  };
  bool ok = true;
  switch (main) {
    case Goal::Color: ok = colorGoal("CollectBubbles"); break;
    case Goal::Leaves: leavesGoal(); break;
    case Goal::Random: ok = colorGoal("CollectRandomBubbles"); break;
    case Goal::Fish: fishGoal(); break;
  }
  if (ok && second) {
    if (main == Goal::Random) fishGoal();
    else if (main == Goal::Leaves) ok = colorGoal("CollectBubbles");
    else leavesGoal();
  }
  if (!ok) {
    error = "the board holds too few bubbles of the goal's colour";
    return std::nullopt;
  }

  // The bubble supply: measured on plays with bubbles to burn, unless it is fixed.
  draft.bubbles = 300;
  auto level = Load(draft.Text(), error);
  if (!level) return std::nullopt;
  if (const std::string broken = level->Check(); !broken.empty()) {
    error = broken;
    return std::nullopt;
  }
  if (params.fixedBubbles > 0) {
    draft.bubbles = params.fixedBubbles;
  } else {
    Plays plays = PlaySeeds(level, 20);
    if (plays.used.size() < 3 || plays.used.front() > kMostShots) {
      error = plays.used.size() < 3 ? "won in " + std::to_string(plays.used.size()) + " of 20 seeds even with bubbles to burn"
                                    : "needs more than " + std::to_string(kMostShots) + " shots";
      // Not a refusal: the level goes on with 20 bubbles, and `error` stays set beside the
      // returned candidate. Generate adds it to its message if the level then wins no play.
      draft.bubbles = 20;
    } else {
      // The fewest bubbles that leave the winning plays the level's spare on average (a play
      // wins with this supply when it used fewer).
      std::sort(plays.used.begin(), plays.used.end());
      const double spare = 10 - 8 * d;
      int supply = plays.used.front() + 1;
      // The supply starts one above the smallest entry, so `fits` is at least 1. Take 30, 34 and
      // 40 used and a spare of 6: a supply of 34 leaves 4, 35 lets the second play in and the
      // average drops to (5 + 1) / 2 = 3, and 38 is taken at (8 + 4) / 2 = 6.
      for (;; ++supply) {
        double left = 0;
        int fits = 0;
        for (int used : plays.used)
          if (used < supply) {
            left += supply - used;
            ++fits;
          }
        if (left / fits >= spare) break;
      }
      draft.bubbles = supply;
    }
  }

  Generated out;
  out.seed = params.seed;
  out.colors = colorCount;
  out.rows = draft.rows;
  out.bubbles = draft.bubbles;
  std::set<std::string> seen;
  for (const auto& row : draft.cells)
    for (const auto& cell : row) {
      // Cutting at the plus sign leaves covers out of the list. RandomN tokens do get in, as
      // kColors does not hold them.
      const std::string name = cell.substr(0, cell.find('+'));
      if (name != "." && !IsColorToken(name, kColors) && seen.insert(name).second) out.tiles.push_back(name);
    }
  // Star scores from the plays that win with this supply (the bubbles left are fired at the end).
  level = Load(draft.Text(), error);
  if (!level) return std::nullopt;
  const Plays plays = PlaySeeds(level, 20);
  const double base = Mean(plays.scores) + 50 * Mean(plays.left);
  // A mean score of 1500 with 10 bubbles left makes the base 2000 and the stars 600, 1200 and
  // 1800. Without a win the base is 0, and the lower bounds still give rising stars of 50, 100 and
  // 150.
  draft.star1 = RoundTo50(0.3 * base);
  draft.star2 = std::max(draft.star1 + 50, RoundTo50(0.6 * base));
  draft.star3 = std::max(draft.star2 + 50, RoundTo50(0.9 * base));
  out.text = draft.Text();
  return out;
}

// Text that does not load returns the Check as constructed and drops the reason.
Check Play(const std::string& text, int seeds) {
  Check check;
  std::string error;
  auto level = Load(text, error);
  if (!level) return check;
  const Plays plays = PlaySeeds(level, seeds);
  check.wins = static_cast<int>(plays.used.size());
  check.margin = Mean(plays.left);
  check.score = Mean(plays.scores);
  return check;
}

// Tries seeds in a row from params.seed, on a copy that leaves the caller's value alone, and
// returns the first level with a win. On failure `error` tells of the last seed only, while
// `refused` gathers the texts that were built but never won; a seed turned down inside Candidate
// leaves no text.
Outcome Generate(Params params, int tries) {
  Outcome outcome;
  for (int t = 0; t < tries; ++t, ++params.seed) {
    std::string error;
    auto candidate = Candidate(params, error);
    if (!candidate) {
      outcome.error = "level " + std::to_string(params.number) + " seed " + std::to_string(params.seed) + ": " + error;
      continue;
    }
    const Check check = Play(candidate->text);
    if (check.wins == 0) {
      outcome.error = "level " + std::to_string(params.number) + " seed " + std::to_string(params.seed) +
                      ": the headless player wins it in none of 20 seeds" + (error.empty() ? "" : " (" + error + ")");
      outcome.refused.push_back(candidate->text);
      continue;
    }
    candidate->wins = check.wins;
    candidate->margin = check.margin;
    outcome.level = std::move(candidate);
    outcome.error.clear();
    return outcome;
  }
  return outcome;
}

}  // namespace levelgen
