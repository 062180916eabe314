// The bubble factory: colours of random cells and of bubbles in hand, covers; and the board
// scrolling that keeps the lowest row in place until the top row is pinned.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "game/board/blocker_bubble.h"
#include "platform/render/camera.h"
#include "tests/game/rules/board_scene.h"

namespace {

using namespace rules_test;
using namespace PellmoraKit;

ColorBubbleType ColorOf(pf::GameObject* object) { return object->GetComponent<ColorBubble>()->Type; }

TEST(BubbleFactoryTest, WeightedIndexFollowsTheWeights) {
  pf::HeadlessRunner runner(7);
  struct Case {
    std::vector<int> weights;
    std::set<int> drawn;
  };
  const Case cases[] = {{{0, 3, 0}, {1}}, {{0, 0}, {1}}, {{5}, {0}}, {{2, 0, 1}, {0, 2}}};
  for (const auto& c : cases) {
    std::set<int> drawn;
    for (int i = 0; i < 200; ++i) drawn.insert(BubbleFactory::GetRandomIndexFromWeights(c.weights));
    EXPECT_EQ(drawn, c.drawn);
  }
  int ones = 0;
  for (int i = 0; i < 4000; ++i) ones += BubbleFactory::GetRandomIndexFromWeights({1, 3});
  EXPECT_NEAR(ones / 4000.0, 0.75, 0.03);
}

TEST(BubbleFactoryTest, BubblesInHandTakeTheColoursInPlayByTheirCounts) {
  BoardScene scene;
  scene.Load("Blue Red Green Red");
  BubbleFactory& factory = *scene.factory;
  // Colours of the board in the order first met.
  std::vector<ColorBubbleType> shooting;
  for (auto& pool : factory.ShootingColorBubblePrefabs) shooting.push_back(ColorOf(pool->GetObject()));
  EXPECT_EQ(shooting,
            (std::vector<ColorBubbleType>{ColorBubbleType::Blue, ColorBubbleType::Red, ColorBubbleType::Green}));

  std::map<ColorBubbleType, int> counts{{ColorBubbleType::Red, 4}};
  factory.PostLevelInitialize(*scene.info, {ColorBubbleType::Blue, ColorBubbleType::Red}, &counts);
  EXPECT_EQ(*factory.colorWeights, (std::vector<int>{0, 4}));
  for (int i = 0; i < 50; ++i) EXPECT_EQ(ColorOf(factory.CreateRandomColorBubble()), ColorBubbleType::Red);

  // No colours left: every colour of the level again, the weights kept, the draw in range.
  factory.PostLevelInitialize(*scene.info, {}, &counts);
  EXPECT_EQ(factory.ShootingColorBubblePrefabs.size(), scene.info->AvailableColors.size());
  EXPECT_EQ(*factory.colorWeights, (std::vector<int>{0, 4}));
  std::set<ColorBubbleType> drawn;
  for (int i = 0; i < 100; ++i) drawn.insert(ColorOf(factory.CreateRandomColorBubble()));
  EXPECT_EQ(drawn.size(), 3u);

  // An index past the list falls back to a draw.
  factory.PostLevelInitialize(*scene.info, {ColorBubbleType::Green}, nullptr);
  EXPECT_EQ(ColorOf(factory.CreateRandomColorBubble(5)), ColorBubbleType::Green);
  EXPECT_EQ(ColorOf(factory.CreateRandomColorBubble(0)), ColorBubbleType::Green);
}

TEST(BubbleFactoryTest, RandomCellsTakeTheSavedShuffledColourOrder) {
  BoardScene scene;
  pf::PlayerPrefs::SetInt("num_available_colors", 3);
  pf::PlayerPrefs::SetInt("available_colors_0", ToInt(ColorBubbleType::Yellow));
  pf::PlayerPrefs::SetInt("available_colors_1", ToInt(ColorBubbleType::Red));
  pf::PlayerPrefs::SetInt("available_colors_2", ToInt(ColorBubbleType::Blue));
  std::string error;
  auto info = LevelInfoFromText("Random1 Random8 Random3+Ice Random2", &error,
                                {ColorBubbleType::Red, ColorBubbleType::Blue, ColorBubbleType::Yellow});
  ASSERT_TRUE(info) << error;
  scene.Load(std::make_shared<LevelInfo>(*info));
  // Random8 is value 7: position 7 mod 3 = 1 of the shuffled order.
  EXPECT_EQ(scene.Board(), "Yellow Red Blue Red");
  auto* covered = static_cast<ColorBubble*>(scene.level->GetTile(0, 2));
  EXPECT_EQ(covered->CoverType, CoverType::Ice);
  ASSERT_EQ(covered->gameObject()->ChildCount(), 2);
  EXPECT_NE(covered->CoverObject()->GetComponent<IceCover>(), nullptr);
}

TEST(BubbleFactoryTest, SavedOrderOfAnotherLevelIsReplacedByThisLevelsColours) {
  BoardScene scene;
  pf::PlayerPrefs::SetInt("num_available_colors", 2);
  pf::PlayerPrefs::SetInt("available_colors_0", ToInt(ColorBubbleType::Pink));
  pf::PlayerPrefs::SetInt("available_colors_1", ToInt(ColorBubbleType::White));
  std::string error;
  auto info = LevelInfoFromText("Random1 Random2 Random3", &error,
                                {ColorBubbleType::Red, ColorBubbleType::Blue, ColorBubbleType::Yellow});
  ASSERT_TRUE(info) << error;
  scene.Load(std::make_shared<LevelInfo>(*info));
  std::multiset<std::string> cells;
  for (int c = 0; c < 3; ++c) cells.insert(scene.level->GetTile(0, c)->GetBubbleName());
  EXPECT_EQ(cells, (std::multiset<std::string>{"Blue", "Red", "Yellow"}));
  EXPECT_EQ(pf::PlayerPrefs::GetInt("num_available_colors"), 3);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "saved colour order"));
}

TEST(BubbleFactoryTest, BlockerCellsAreMadeFresh) {
  BoardScene scene;
  // A rock goes back to its pool cracked; the factory makes it whole again.
  auto* used = scene.pools->GetBlockerBubblePool(BlockerBubbleType::RockBubble)->GetObject();
  used->GetComponent<RockBubble>()->Downgrade();
  scene.pools->GetBlockerBubblePool(BlockerBubbleType::RockBubble)->ReturnObject(used);
  scene.Load("RockBubble SmokeFactory Red Red");
  EXPECT_EQ(scene.level->GetTile(0, 0)->GetBubbleName(), "RockBubble");
  // The factory resets the count; the rules engine's set-up counts the first round.
  EXPECT_EQ(static_cast<TimedBlockerBubble*>(scene.level->GetTile(0, 1))->roundCount, 1);
  EXPECT_EQ(scene.level->GetTile(0, 2)->GameLogic.Get(), scene.logic);
}

class GameScrollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The world y of 70 % of the screen height is -10 + 0.7 * 20 = 4.
    camera = pf::GameObject::Create("Main Camera")->AddComponent<pf::Camera>();
    camera->SetPixelSize(1000, 1000);
    camera->SetOrthographicSize(10);
    camera->transform().SetPosition({0, 0, -10});
    // The board's top row starts at 2 + 3 * 0.85 = 4.55, above the pin line, and its lowest
    // row where it should stay: prev ground = Rows + 5 - 6 = 2.
    scene.topLine = line;
    scene.visibleRows = 5;
    scene.Load(R"(Red Blue Red Blue
                    Blue Red Blue
                  Red Blue Red Blue)");
    scene.runner.Step(10);
  }
  float Y(int r, int c) { return scene.level->GetTile(r, c)->transform().position().y; }

  BoardScene scene;
  pf::Camera* camera = nullptr;
  pf::GameObject* line = pf::GameObject::Create("TopLine");
};

TEST_F(GameScrollTest, LowestRowStaysInPlaceAsRowsComeAndGoUntilTheTopIsPinned) {
  ASSERT_FLOAT_EQ(LevelUtils::ScrolledHeight(), 0);
  ASSERT_NEAR(Y(0, 0), 4.55f, 1e-4);
  const float top = Y(0, 0), lineY = line->transform().position().y;
  // A shot below the bottom row: the board moves up one row step, input unlocked after.
  scene.ShootInto(ColorBubbleType::Yellow, 3, 0);
  ASSERT_TRUE(scene.Settle());
  scene.runner.Step(30);
  EXPECT_NEAR(Y(0, 0), top + 0.85f, 1e-4);
  EXPECT_NEAR(line->transform().position().y, lineY + 0.85f, 1e-4);
  EXPECT_NEAR(LevelUtils::ScrolledHeight(), 0.85f, 1e-5);
  EXPECT_NEAR(scene.positions[0][0].y, top + 0.85f, 1e-4);
  EXPECT_FALSE(scene.screen.locked());

  // Three rows go: the top row would come down to 2.85, below 4: it is pinned at 4.
  std::vector<Bubble*> lower;
  for (int r = 1; r < scene.level->Rows; ++r)
    for (int c = 0; c < scene.level->Width(r); ++c)
      if (Bubble* b = scene.level->GetTile(r, c)) lower.push_back(b);
  scene.logic->OnNewRound();
  scene.logic->DestroyTiles(lower, {.fall = true, .transformVoids = false, .simulateExplode = false});
  ASSERT_TRUE(scene.Settle());
  scene.runner.Step(30);
  EXPECT_NEAR(Y(0, 0), 4.0f, 1e-4);
  EXPECT_NEAR(line->transform().position().y, 4.6f, 1e-4);
  EXPECT_NEAR(scene.positions[0][0].y, 4.0f, 1e-4);
  EXPECT_TRUE(scene.scroll->isScrollDisabled);
  EXPECT_FALSE(scene.screen.locked());

  // Pinned: later shots do not scroll, but still unlock input.
  scene.ShootInto(ColorBubbleType::Yellow, 1, 0);
  ASSERT_TRUE(scene.Settle());
  scene.runner.Step(30);
  EXPECT_NEAR(Y(0, 0), 4.0f, 1e-4);
  EXPECT_FALSE(scene.screen.locked());

  // A restart allows scrolling again and starts from no offset.
  scene.scroll->Reset();
  EXPECT_FALSE(scene.scroll->isScrollDisabled);
  scene.scroll->SetGameInfo(scene.level.get(), 1.0f, &scene.positions, line, &scene.leaves, 7);
  EXPECT_FLOAT_EQ(pf::PlayerPrefs::GetFloat("scrolled_height", -1), 0.0f);
}

TEST_F(GameScrollTest, UnchangedGroundMovesNothingAndUnlocksAfterTheMove) {
  const float top = Y(0, 0);
  scene.scroll->PerformScroll();
  scene.scroll->PerformScroll();  // replaces the pending update
  scene.runner.Step(1);
  EXPECT_TRUE(scene.screen.locked());
  scene.runner.StepSeconds(0.2 + 0.05);
  EXPECT_TRUE(scene.screen.locked());  // the 0.1 s move is still running
  scene.runner.StepSeconds(0.1);
  EXPECT_FALSE(scene.screen.locked());
  EXPECT_FLOAT_EQ(Y(0, 0), top);
}

}  // namespace
