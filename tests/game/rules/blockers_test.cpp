// Blockers the shot touches, boosters beside it, covers, rocks and stones, the cover and blocker
// skills, and factories, each from a small board.
#include <gtest/gtest.h>

#include "game/board/blocker_bubble.h"
#include "game/board/color_bubble.h"
#include "tests/game/rules/board_scene.h"

namespace {

using namespace rules_test;
using PellmoraKit::ColorBubbleType;
using PellmoraKit::CoverType;

// The board with covers ("Red+Cloud"), without the empty rows below it.
std::string Covered(const BoardScene& scene) {
  std::string text = LevelToText(*scene.level, [](Bubble& b) {
    std::string token = b.GetBubbleName();
    if (auto* color = As<ColorBubble>(&b); color && color->CoverType != CoverType::None)
      token += "+" + std::string(PellmoraKit::EnumName(color->CoverType));
    return token;
  });
  for (size_t cut = text.rfind('\n'); cut != std::string::npos; cut = text.rfind('\n')) {
    if (text.find_first_not_of(". ", cut + 1) != std::string::npos) break;
    text.erase(cut);
  }
  return text;
}

// A goal out of reach: the game goes on from shot to shot.
void KeepPlaying(BoardScene& scene) {
  auto goal = std::make_shared<PellmoraKit::CollectBubblesGoal>();
  goal->Type = ColorBubbleType::Purple;
  goal->Amount = 99;
  scene.info->Goals.push_back(goal);
}

// A yellow shot that matches nothing comes to rest at (1, 0), touching the cell (0, 0).
void ShootAtTheCorner(BoardScene& scene) {
  scene.ShootFrom(ColorBubbleType::Yellow, 0, 0, scene.Cell(1, 0));
}

TEST(BlockersTest, TouchedBlockerOrBoosterBesideTheShotTakesItsEffect) {
  struct Case {
    const char* kind;
    int left;  // of 30, after the shot
    int skillResets, skillFills;
    const char* board;
    bool effective;  // a blocker popped or a booster went off: the shot counts as effective
  };
  const Case cases[] = {
      {"SkullBubble", 26, 0, 0, "SkullBubble Blue Green Blue\nYellow . .", false},
      {"LandMine", 26, 0, 0, ". Blue Green Blue\nYellow . .", true},
      {"EnergyResetBubble", 29, 1, 0, ". Blue Green Blue\nYellow . .", true},
      // The bomb's covers land around its former cell when the round ends.
      {"SmokeBomb", 29, 0, 0, ". Blue+Cloud Green+Cloud Blue\nYellow+Cloud . .", true},
      {"NuclearBomb", 29, 0, 0, ". Blue+MinusTwo Green+MinusTwo Blue\nYellow+MinusTwo . .", true},
      {"IronBubble", 29, 0, 0, "IronBubble Blue Green Blue\nYellow . .", false},
      // The treasure stays and gives again when touched again.
      {"BubbleTreasure", 31, 0, 0, "BubbleTreasure Blue Green Blue\nYellow . .", true},
      {"AddBubbleBooster", 34, 0, 0, ". Blue Green Blue\nYellow . .", true},
      // The other boosters take the shot with them.
      {"EnergyFillBubble", 29, 0, 1, ". Blue Green Blue", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    BoardScene scene;
    scene.Load(std::string(c.kind) + " Blue Green Blue");
    ShootAtTheCorner(scene);
    ASSERT_TRUE(scene.Settle());
    EXPECT_EQ(scene.launcher.left, c.left);
    EXPECT_EQ(scene.launcher.skillResets, c.skillResets);
    EXPECT_EQ(scene.launcher.skillFills, c.skillFills);
    EXPECT_EQ(Covered(scene), c.board);
    EXPECT_EQ(scene.logic->model().comboNum, c.effective ? 1 : 0);
    EXPECT_EQ(scene.logic->CheckGoalCount(), 1);
  }
}

TEST(CoversTest, CoversProtectPunishOrBlowAway) {
  BoardScene scene;
  scene.Load("Red+MinusTwo Red Blue+Cloud Green+Ice Green Yellow");
  KeepPlaying(scene);
  // A red at (1, 0) pops the three reds: the minus-two cover costs two bubbles.
  scene.ShootInto(ColorBubbleType::Red, 1, 0);
  ASSERT_TRUE(scene.Settle());
  EXPECT_EQ(scene.launcher.left, 30 - 1 - 2);
  EXPECT_EQ(Covered(scene), ". . Blue+Cloud Green+Ice Green Yellow");
  // A shot beside the cloud blows it away without popping its bubble.
  scene.ShootFrom(ColorBubbleType::Yellow, 0, 2, scene.Cell(1, 1));
  ASSERT_TRUE(scene.Settle());
  EXPECT_EQ(Covered(scene), ". . Blue Green+Ice Green Yellow\n. Yellow . . .");
  // Two greens and the iced one: the ice breaks, its bubble stays; the other two pop.
  scene.ShootFrom(ColorBubbleType::Green, 0, 4, scene.Cell(1, 3));
  ASSERT_TRUE(scene.Settle());
  EXPECT_EQ(Covered(scene), ". . Blue Green . Yellow\n. Yellow . . .");
  EXPECT_EQ(pf::PlayerPrefs::GetInt("destroyed_cover_num", 0), 3);
}

TEST(CoversTest, CoverSkillRemovesTheLowestRowsCoversWithoutPenalty) {
  BoardScene scene;
  scene.Load(R"(Red+MinusThree Blue+Ice Green
                  Red+MinusTwo Blue+Cloud)");
  scene.logic->RemoveCovers(1);
  scene.runner.Step(5);
  EXPECT_EQ(scene.launcher.left, 30);
  EXPECT_EQ(Covered(scene), "Red+MinusThree Blue+Ice Green\nRed Blue");
  scene.logic->RemoveCovers(3);  // more rows than the board has
  scene.runner.Step(5);
  EXPECT_EQ(Covered(scene), "Red Blue Green\nRed Blue");
  EXPECT_EQ(scene.launcher.left, 30);
}

TEST(StonesTest, RockCracksToStoneThenGoesAndStonesGoAtOnce) {
  BoardScene scene;
  scene.Load(R"(Red Red RockBubble Blue Blue Stone
                  . . . . .)");
  KeepPlaying(scene);
  scene.ShootInto(ColorBubbleType::Red, 1, 0);
  ASSERT_TRUE(scene.Settle());
  auto* rock = dynamic_cast<RockBubble*>(scene.level->GetTile(0, 2));
  ASSERT_NE(rock, nullptr);
  EXPECT_TRUE(rock->isStone);
  // Blues beside the cracked rock and the stone: both go.
  scene.ShootInto(ColorBubbleType::Blue, 1, 3);
  ASSERT_TRUE(scene.Settle());
  EXPECT_EQ(Covered(scene), ". . . . . .");
}

TEST(StonesTest, BlockerSkillRemovesTheBlockersItIsGiven) {
  BoardScene scene;
  scene.Load("Red IronBubble RockBubble Blue");
  scene.logic->OnNewRound();
  scene.logic->RemoveBlockers({scene.level->GetTile(0, 1), scene.level->GetTile(0, 2)}, true);
  ASSERT_TRUE(scene.Settle());
  EXPECT_EQ(Covered(scene), "Red . . Blue");
}

TEST(FactoriesTest, DueFactoryProducesItsCoversOrBlockers) {
  struct Case {
    const char* board;
    const char* product;
    int made;
  };
  const Case cases[] = {
      // Three clouds wanted, two uncovered bubbles in reach: both covered.
      {"SmokeFactory Red Blue+Ice", "Red+Cloud", 1},
      {"SmokeFactory Red Blue", "+Cloud", 2},
      {"IceFactory Red Blue Green", "+Ice", 2},
      {"MinusSignFactory Red Blue Green", "+MinusThree", 1},
      {"StoneFactory Red Blue Green", " Stone", 1},
      {"SpikeFactory Red Blue Green", "SpikeBubble", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board);
    BoardScene scene;
    scene.Load(c.board);
    auto* factory = dynamic_cast<TimedBlockerBubble*>(scene.level->GetTile(0, 0));
    ASSERT_NE(factory, nullptr);
    scene.PieceAt(0, 0).roundCount = factory->roundLimit;
    scene.logic->OnNewRound();
    scene.logic->DestroyTiles({});  // a round that pops nothing ends
    ASSERT_TRUE(scene.Settle());
    const std::string board = Covered(scene);
    int made = 0;
    for (size_t at = board.find(c.product); at != std::string::npos; at = board.find(c.product, at + 1)) ++made;
    EXPECT_EQ(made, c.made) << board;
    // The factory counts again from 1.
    EXPECT_EQ(factory->roundCount, 1);
  }
}

TEST(FactoriesTest, RockFactoryAvoidsTheNeighboursOfStickyBubblesWhileItCan) {
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    BoardScene scene(seed);
    scene.Load("RockFactory Red Sticky Blue Green Yellow");
    auto* factory = dynamic_cast<TimedBlockerBubble*>(scene.level->GetTile(0, 0));
    scene.PieceAt(0, 0).roundCount = factory->roundLimit;
    scene.logic->OnNewRound();
    scene.logic->DestroyTiles({});
    ASSERT_TRUE(scene.Settle());
    const std::string board = Covered(scene);
    EXPECT_EQ(board.substr(0, std::string("RockFactory Red Sticky Blue ").size()), "RockFactory Red Sticky Blue ");
    EXPECT_NE(board.find("RockBubble"), std::string::npos) << board;
  }
}

}  // namespace
