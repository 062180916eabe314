// Every main level and every challenge level can be won: the headless player wins it within the
// level's bubbles for at least one of twenty seeds. And the levels grow harder map by map: the bubbles the player has
// left when it wins (averaged over its winning seeds) fall from the first map of a world to its
// last, and from the first map of the catalogue to its last.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/board/game_configuration.h"
#include "game/board/level_system.h"
#include "game/rules/headless_player.h"
#include "platform/core/log.h"
#include "progression/challenge/challenge_level_system.h"

namespace {

using namespace PellmoraKit;

// Seeds tried per level, and the wins that are enough to judge its margin.
constexpr int kSeeds = 20;
constexpr int kWinsEnough = 3;

struct LevelOutcome {
  int wins = 0;
  double margin = 0;  // bubbles left, averaged over the winning seeds
  std::string firstTries;
};

LevelOutcome PlayLevel(const HeadlessPlayer& player, const std::string& name) {
  LevelOutcome outcome;
  auto level = FileUtils::LoadLevel(name);
  if (!level) return outcome;
  int left = 0;
  for (uint64_t seed = 1; seed <= kSeeds && outcome.wins < kWinsEnough; ++seed) {
    const HeadlessPlayResult result = player.Play(level, seed);
    if (result.won) {
      ++outcome.wins;
      left += result.bubblesLeft;
    } else if (seed <= 2) {
      outcome.firstTries += "seed " + std::to_string(seed) + ": " + std::to_string(result.shots) + " shots, " +
                            (result.lost ? "lost" : "stuck") + ", score " + std::to_string(result.score) + "\n" +
                            result.board + "\n";
    }
  }
  if (outcome.wins > 0) outcome.margin = static_cast<double>(left) / outcome.wins;
  return outcome;
}

// Every main level played once per process: what both tests read.
struct Catalogue {
  std::vector<std::string> names;
  std::vector<LevelOutcome> outcomes;
  int perMap = 0, perWorld = 0;
};

const Catalogue& Played() {
  static const Catalogue played = [] {
    Catalogue c;
    pf::Log::SetQuiet(true);
    auto system = LevelSystem::Load();
    auto config = GameConfiguration::Load();
    if (!system || !config) return c;
    c.perMap = config->LevelNumPerMap;
    c.perWorld = config->MapNumPerWorld;
    HeadlessPlayer player;
    player.defaultBubbleScore = config->DefaultBubbleScore;
    player.unusedBubbleScore = config->UnusedBubbleScore;
    for (int n = 1; n <= system->LevelCount(); ++n) {
      c.names.push_back(system->GetLevelName(n));
      c.outcomes.push_back(PlayLevel(player, c.names.back()));
    }
    return c;
  }();
  return played;
}

TEST(WinnableTest, EveryMainLevelIsWonWithinItsBubblesForOneOfTwentySeeds) {
  const Catalogue& played = Played();
  ASSERT_FALSE(played.names.empty()) << "no catalogue or configuration";
  for (size_t i = 0; i < played.names.size(); ++i)
    EXPECT_GT(played.outcomes[i].wins, 0) << played.names[i] << " was not won in " << kSeeds
                                          << " seeds; the first tries:\n"
                                          << played.outcomes[i].firstTries;
}

TEST(WinnableTest, TheMarginFallsFromTheFirstMapToTheLast) {
  const Catalogue& played = Played();
  ASSERT_GT(played.perMap, 0);
  ASSERT_GT(played.perWorld, 0);
  std::vector<double> mapMargins;
  std::vector<int> mapLevels;
  for (size_t i = 0; i < played.outcomes.size(); ++i) {
    const size_t map = i / static_cast<size_t>(played.perMap);
    if (mapMargins.size() <= map) {
      mapMargins.push_back(0);
      mapLevels.push_back(0);
    }
    mapMargins[map] += played.outcomes[i].margin;
    ++mapLevels[map];
  }
  for (size_t m = 0; m < mapMargins.size(); ++m) mapMargins[m] /= mapLevels[m];

  std::printf("map  levels  bubbles left on a win\n");
  for (size_t m = 0; m < mapMargins.size(); ++m)
    std::printf("%3zu  %6d  %5.1f\n", m + 1, mapLevels[m], mapMargins[m]);

  // Only full maps and full worlds are compared.
  const size_t fullMaps = played.outcomes.size() / static_cast<size_t>(played.perMap);
  const size_t perWorld = static_cast<size_t>(played.perWorld);
  ASSERT_GE(fullMaps, 2u) << "fewer than two full maps of levels";
  EXPECT_LT(mapMargins[fullMaps - 1], mapMargins[0]) << "the last map is no harder than the first";
  for (size_t first = 0; first + perWorld <= fullMaps; first += perWorld)
    EXPECT_LT(mapMargins[first + perWorld - 1], mapMargins[first])
        << "world " << first / perWorld + 1 << " ends no harder than it starts";
  // The overall trend: the later half of the maps leaves less than the earlier half.
  double early = 0, late = 0;
  const size_t half = fullMaps / 2;
  for (size_t m = 0; m < half; ++m) early += mapMargins[m];
  for (size_t m = fullMaps - half; m < fullMaps; ++m) late += mapMargins[m];
  EXPECT_LT(late, early) << "the margin does not fall over the catalogue";
}

// A challenge run plays its levels in order until one is lost: each level can be won, and the
// run grows harder, the last third of the levels leaving less to spare than the first.
TEST(WinnableTest, EveryChallengeLevelIsWonAndTheRunGrowsHarder) {
  pf::Log::SetQuiet(true);
  auto system = ChallengeLevelSystem::Load();
  auto config = GameConfiguration::Load();
  ASSERT_TRUE(system && config);
  ASSERT_GE(system->LevelCount(), 30);
  HeadlessPlayer player;
  player.defaultBubbleScore = config->DefaultBubbleScore;
  player.unusedBubbleScore = config->UnusedBubbleScore;
  std::vector<double> margins;
  for (int n = 1; n <= system->LevelCount(); ++n) {
    const std::string name = ChallengeLevelSystem::kLevelFolder + system->GetLevelName(n);
    const LevelOutcome outcome = PlayLevel(player, name);
    EXPECT_GT(outcome.wins, 0) << name << " was not won in " << kSeeds << " seeds; the first tries:\n"
                               << outcome.firstTries;
    margins.push_back(outcome.margin);
  }
  const size_t third = margins.size() / 3;
  double early = 0, late = 0;
  for (size_t i = 0; i < third; ++i) {
    early += margins[i];
    late += margins[margins.size() - 1 - i];
  }
  std::printf("challenge levels: %.1f bubbles left on a win in the first third, %.1f in the last\n", early / third,
              late / third);
  EXPECT_LT(late, early) << "the last challenge levels are no harder than the first";
}

}  // namespace
