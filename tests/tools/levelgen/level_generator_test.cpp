// The level generator: the same seed and difficulty give the same file, a harder difficulty a
// harder level, and what it refuses the headless player cannot win.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/board/level_info.h"
#include "game/rules/headless_player.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "tools/levelgen/level_generator.h"

namespace {

using namespace levelgen;

// The player's wins in twenty seeds, played here rather than through the generator.
int Wins(const std::string& text) {
  std::string error;
  auto json = pf::TryParseJson(text, error);
  if (!json) return -1;
  auto info = PellmoraKit::LevelInfo::FromJson(*json, error);
  if (!info) return -1;
  auto level = std::make_shared<PellmoraKit::LevelInfo>(std::move(*info));
  PellmoraKit::HeadlessPlayer player;
  int wins = 0;
  for (uint64_t seed = 1; seed <= 20; ++seed) wins += player.Play(level, seed).won;
  return wins;
}

class LevelGeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override { pf::Log::SetQuiet(true); }
};

TEST_F(LevelGeneratorTest, TheSameSeedAndDifficultyGiveTheSameFile) {
  std::string error;
  const auto first = Candidate({40, 0.5, 7}, error);
  const auto again = Candidate({40, 0.5, 7}, error);
  const auto other = Candidate({40, 0.5, 8}, error);
  ASSERT_TRUE(first && again && other) << error;
  EXPECT_EQ(first->text, again->text);
  EXPECT_NE(first->text, other->text);
}

TEST_F(LevelGeneratorTest, AHarderDifficultyGivesMoreColoursRowsAndFewerBubblesToSpare) {
  const auto easy = Generate({40, 0.1, 3});
  const auto hard = Generate({40, 0.9, 3});
  ASSERT_TRUE(easy.level) << easy.error;
  ASSERT_TRUE(hard.level) << hard.error;
  EXPECT_GT(hard.level->colors, easy.level->colors);
  EXPECT_GT(hard.level->rows, easy.level->rows);
  EXPECT_LT(hard.level->margin, easy.level->margin);
  EXPECT_GT(hard.level->tiles.size(), easy.level->tiles.size()) << "more kinds of blockers";
  // What it keeps, the player wins.
  EXPECT_GT(Wins(easy.level->text), 0);
  EXPECT_GT(Wins(hard.level->text), 0);
}

TEST_F(LevelGeneratorTest, ALevelItRefusesIsOneThePlayerCannotWin) {
  Params params{40, 0.9, 3};
  params.fixedBubbles = 1;  // far too few for a hard board
  const auto outcome = Generate(params, 3);
  EXPECT_FALSE(outcome.level) << (outcome.level ? outcome.level->text : "");
  EXPECT_THAT(outcome.error, ::testing::HasSubstr("none of 20 seeds"));
  ASSERT_EQ(outcome.refused.size(), 3u);
  for (const auto& text : outcome.refused) EXPECT_EQ(Wins(text), 0) << text;
}

TEST_F(LevelGeneratorTest, DifficultyRisesThroughAWorldAndFromWorldToWorld) {
  // Level n's place: 20 levels a map, 5 maps a world.
  EXPECT_LT(DifficultyOf(1, 20, 5), DifficultyOf(20, 20, 5));
  EXPECT_LT(DifficultyOf(20, 20, 5), DifficultyOf(21, 20, 5));
  EXPECT_LT(DifficultyOf(81, 20, 5), DifficultyOf(100, 20, 5));
  EXPECT_LT(DifficultyOf(1, 20, 5), DifficultyOf(101, 20, 5));
  EXPECT_LT(DifficultyOf(100, 20, 5), DifficultyOf(200, 20, 5));
  EXPECT_LE(DifficultyOf(1000, 20, 5), 1.0);
}

}  // namespace
