// Matching, popping ring by ring with its timings, destroying single bubbles, dropping islands,
// and the statistics saved at the end of each shot.
#include <gtest/gtest.h>

#include <map>

#include "foundation/values.h"
#include "game/board/blocker_bubble.h"
#include "game/board/board_effects.h"
#include "tests/game/rules/board_scene.h"

namespace {

using namespace rules_test;
using PellmoraKit::ColorBubbleType;

// Times of the pops and destroys of one shot, from the moment it was handed over.
struct Timeline {
  explicit Timeline(BoardScene& s) : scene(s), start(s.logic->timeline().Now()) {
    s.logic->Popped += [this](Bubble* b) { popped.push_back({Name(b), Now()}); };
    s.logic->Destroyed += [this](Bubble* b) { destroyed.push_back({Name(b), Now()}); };
    s.logic->Dropped += [this](Bubble* b) { dropped.push_back({Name(b), Now()}); };
  }
  struct Event {
    std::string cell;
    double time;
  };
  std::string Name(Bubble* b) const { return std::to_string(b->Row) + "," + std::to_string(b->Column); }
  double Now() const { return scene.logic->timeline().Now() - start; }
  BoardScene& scene;
  double start;
  std::vector<Event> popped, destroyed, dropped;
};

int Saved(const std::string& key) { return pf::PlayerPrefs::GetInt(key, 0); }

TEST(PopTest, MatchOfThreePopsRingByRingAroundTheShot) {
  BoardScene scene;
  scene.Load(R"(Red Red Blue Blue Green
                  . . Green Green)");
  Timeline t(scene);
  scene.ShootInto(ColorBubbleType::Red, 1, 0);
  ASSERT_TRUE(scene.Settle());

  // The slide takes 0.05 s; then the shot (ring 0), up-left and up-right (ring 1), 0.03 s
  // apart, each destroyed 0.03 s after its pop.
  ASSERT_EQ(t.popped.size(), 3u);
  const char* order[] = {"1,0", "0,0", "0,1"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(t.popped[i].cell, order[i]);
    EXPECT_NEAR(t.popped[i].time, 0.05 + 0.03 * static_cast<double>(i), 1e-9);
    EXPECT_EQ(t.destroyed[i].cell, order[i]);
    EXPECT_NEAR(t.destroyed[i].time, 0.08 + 0.03 * static_cast<double>(i), 1e-9);
  }
  EXPECT_TRUE(t.dropped.empty());
  EXPECT_EQ(scene.Board(), Trim(R"(. . Blue Blue Green
                                   . . Green Green)"));
  EXPECT_EQ(scene.logic->CheckGoalCount(), 1);
  EXPECT_EQ(scene.logic->gameState().Score, 30);
  EXPECT_EQ(scene.logic->gameState().ExplodedBubbles.at(ColorBubbleType::Red), 3);
  EXPECT_EQ(scene.Combos(), std::vector<int>{1});
  EXPECT_EQ(Saved("effective_shot_num"), 1);
  EXPECT_EQ(Saved("destroyed_bubble_num"), 3);
}

TEST(PopTest, MatchOfTwoPopsNothingAndEndsTheRoundAtTheEndOfTheSlide) {
  BoardScene scene;
  scene.Load("Red Blue Blue");
  scene.logic->model().comboNum = 4;
  Timeline t(scene);
  scene.ShootInto(ColorBubbleType::Red, 1, 0);
  scene.runner.Step(2);  // 0.033 s: still sliding
  EXPECT_EQ(scene.logic->CheckGoalCount(), 0);
  scene.runner.Step(2);  // 0.067 s
  EXPECT_EQ(scene.logic->CheckGoalCount(), 1);
  ASSERT_TRUE(scene.Settle());
  EXPECT_TRUE(t.popped.empty());
  // The shot rests below the only row: a row was added first.
  EXPECT_EQ(scene.Board(), Trim(R"(Red Blue Blue
                                   Red .
                                   . . .)"));
  EXPECT_EQ(scene.logic->model().comboNum, 0);  // not effective: the combo ends, no combo text
  EXPECT_TRUE(scene.Combos().empty());
  EXPECT_EQ(Saved("effective_shot_num"), 0);
  EXPECT_EQ(scene.logic->CheckGoalCount(), 1);
}

TEST(PopTest, ListPopsItsBubblesAStepApartSkipsOneAlreadyGoingAndEndsAfterTheLast) {
  BoardScene scene;
  scene.Load(R"(Red Red Red Red Red Blue
                 Green . . . .)");
  std::vector<Bubble*> list;
  for (int c = 0; c < 5; ++c) list.push_back(scene.level->GetTile(0, c));
  scene.PieceAt(0, 2).beingDestroyed = true;
  Timeline t(scene);
  scene.logic->OnNewRound();
  scene.logic->DestroyTiles(list, {.simulateExplode = false});
  ASSERT_TRUE(scene.Settle());

  std::vector<std::pair<std::string, double>> pops, destroys;
  for (auto& e : t.popped) pops.emplace_back(e.cell, e.time);
  for (auto& e : t.destroyed) destroys.emplace_back(e.cell, e.time);
  ASSERT_EQ(pops.size(), 4u);
  const std::pair<const char*, double> expected[] = {{"0,0", 0.0}, {"0,1", 0.03}, {"0,3", 0.09}, {"0,4", 0.12}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(pops[i].first, expected[i].first);
    EXPECT_NEAR(pops[i].second, expected[i].second, 1e-9);
    EXPECT_NEAR(destroys[i].second, expected[i].second + 0.03, 1e-9);
  }
  // The list ends at 0.15 s; the green bubble that hung from (0, 0) and (0, 1) falls 0.04 s
  // later. The bubble already going got no callbacks and is still there.
  ASSERT_EQ(t.dropped.size(), 1u);
  EXPECT_EQ(t.dropped[0].cell, "1,0");
  EXPECT_NEAR(t.dropped[0].time, 0.19, 1e-9);
  EXPECT_EQ(scene.Board(), Trim(R"(. . Red . . Blue
                                   . . . . .)"));
  EXPECT_EQ(scene.logic->CheckGoalCount(), 1);
}

TEST(PopTest, ListIsPoppedRingByRingAroundTheShotWhateverItsOrder) {
  BoardScene scene;
  scene.Load(R"(Red  Blue Green Yellow Pink
                  Blue Green Yellow Pink
                Green Yellow Pink Red Blue
                  Yellow Pink Red Blue
                Pink Red Blue Green Yellow)");
  scene.logic->model().SetLastShot(scene.PieceAt(2, 2));
  // Rings 0 to 2 around (2, 2), handed over from the bottom right.
  const char* rings =
      "2,2  1,1 1,2 3,1 3,2 2,1 2,3  1,0 1,3 3,0 3,3 0,1 0,3 4,1 4,3 4,2 0,2 2,0 2,4";
  const std::string padded = std::string(" ") + rings + " ";
  std::vector<Bubble*> list;
  for (int r = 4; r >= 0; --r)
    for (int c = scene.level->Width(r) - 1; c >= 0; --c)
      if (padded.find(" " + std::to_string(r) + "," + std::to_string(c) + " ") != std::string::npos)
        list.push_back(scene.level->GetTile(r, c));
  ASSERT_EQ(list.size(), 19u);
  Timeline t(scene);
  scene.logic->OnNewRound();
  scene.logic->DestroyTiles(list);
  ASSERT_TRUE(scene.Settle());
  std::string order;
  for (size_t i = 0; i < t.popped.size(); ++i) order += (i == 0 ? "" : i == 1 || i == 7 ? "  " : " ") + t.popped[i].cell;
  EXPECT_EQ(order, rings);
}

TEST(PopTest, BubblesBeyondTheRingLimitArePoppedLastWithAnError) {
  BoardScene scene;
  std::string row;
  for (int c = 0; c < 24; ++c) row += c % 2 == 0 ? "Red " : "Blue ";
  scene.Load(row);
  Level& level = *scene.level;
  scene.logic->model().SetLastShot(scene.PieceAt(0, 0));
  Timeline t(scene);
  scene.logic->OnNewRound();
  // (0, 22) is 22 rings from the shot: counted in the list, so popped after the others.
  scene.logic->DestroyTiles({level.GetTile(0, 22), level.GetTile(0, 2), level.GetTile(0, 0)});
  ASSERT_TRUE(scene.Settle());
  ASSERT_EQ(t.popped.size(), 3u);
  EXPECT_EQ(t.popped[0].cell, "0,0");
  EXPECT_EQ(t.popped[1].cell, "0,2");
  EXPECT_EQ(t.popped[2].cell, "0,22");
  EXPECT_EQ(level.GetTile(0, 22), nullptr);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "This should never happen. Aborting loop."));
  EXPECT_EQ(Saved("destroyed_bubble_num"), 3);
}

TEST(PopTest, ListThatTakesABubbleAfterItsPoolLentItOutAgainLeavesTheNewOneAlone) {
  // Two lists share the red at (0, 0). The first destroys it at 0.03 s; at 0.06 s the red at
  // (0, 2) turns the void next to it red, with the copy just given back. The second list's step
  // for (0, 0), due at 0.09 s, must not pop that new bubble.
  BoardScene scene;
  scene.Load("Red Blue Red Void Blue Blue");
  Level& level = *scene.level;
  Bubble* shared = level.GetTile(0, 0);
  scene.logic->OnNewRound();
  scene.logic->DestroyTiles({shared, level.GetTile(0, 2)}, {.simulateExplode = false});
  scene.logic->DestroyTiles({level.GetTile(0, 1), level.GetTile(0, 4), level.GetTile(0, 5), shared}, {.simulateExplode = false});
  ASSERT_TRUE(scene.Settle());
  EXPECT_EQ(level.GetTile(0, 3), shared);  // the same copy, in its new life
  EXPECT_EQ(scene.Board(), ". . . Red . .");
  EXPECT_EQ(scene.logic->gameState().Score, 50);
  EXPECT_EQ(scene.logic->gameState().ExplodedBubbles.at(ColorBubbleType::Red), 2);
}

TEST(PopTest, IslandBubbleThatLeftBeforeItsFallIsNotDroppedAgain) {
  // The reds end their list at 0.06 s and leave the green hanging from nothing; it would drop
  // at 0.10 s. A second list either destroys it at 0.09 s, or ends at 0.06 s too and drops it
  // in a fall of its own.
  struct Case {
    const char* name;
    bool secondTakesGreen;
    size_t drops;
  };
  const Case cases[] = {{"destroyed by another list", true, 0}, {"dropped by another list's fall", false, 1}};
  for (const auto& c : cases) {
    BoardScene scene;
    scene.Load(R"(Red Red Blue Blue Yellow
                    Green . . .)");
    Level& level = *scene.level;
    Timeline t(scene);
    scene.logic->OnNewRound();
    std::vector<Bubble*> second{level.GetTile(0, 2), level.GetTile(0, 3)};
    if (c.secondTakesGreen) second.push_back(level.GetTile(1, 0));
    scene.logic->DestroyTiles({level.GetTile(0, 0), level.GetTile(0, 1)}, {.simulateExplode = false});
    scene.logic->DestroyTiles(second, {.simulateExplode = false});
    ASSERT_TRUE(scene.Settle()) << c.name;
    EXPECT_EQ(t.dropped.size(), c.drops) << c.name;
    EXPECT_EQ(scene.Board(), ". . . . Yellow\n. . . .") << c.name;
    EXPECT_EQ(scene.logic->gameState().Score, 50) << c.name;
    EXPECT_EQ(Saved("fall_bubble_num"), static_cast<int>(c.drops)) << c.name;
  }
}

TEST(PopTest, IslandHangsOnlyFromAStickyBubbleWithAColourBubble) {
  struct Case {
    const char* name;
    const char* hanging;  // the cells of (1, 0) and (2, 0)
    const char* after;    // rows 1 and 2 once the reds above them have popped
    bool stickyDestroyed;
  };
  const Case cases[] = {
      {"sticky with a colour bubble stays", "Sticky Green", "Sticky . .\nGreen . . .", false},
      {"lone sticky is destroyed, not dropped", "Sticky .", ". . .\n. . . .", true},
      {"sticky with only blockers falls", "Sticky Stone", ". . .\n. . . .", true},
      {"colour bubbles without sticky fall", "Green Green", ". . .\n. . . .", false},
  };
  for (const auto& c : cases) {
    BoardScene scene;
    std::string top(c.hanging), a = top.substr(0, top.find(' ')), b = top.substr(top.find(' ') + 1);
    scene.Load("Red Red Blue Blue\n" + a + " . .\n" + b + " . . .");
    scene.logic->OnNewRound();
    scene.logic->DestroyTiles({scene.level->GetTile(0, 0), scene.level->GetTile(0, 1)}, {.simulateExplode = false});
    ASSERT_TRUE(scene.Settle()) << c.name;
    EXPECT_EQ(scene.Board(), ". . Blue Blue\n" + std::string(c.after)) << c.name;
    const auto destroyed = scene.Events(PellmoraKit::RulesEventKind::Destroyed);
    EXPECT_EQ(std::any_of(destroyed.begin(), destroyed.end(), [](const auto& e) { return e.piece.IsSticky(); }),
              c.stickyDestroyed)
        << c.name;
    EXPECT_EQ(scene.logic->CheckGoalCount(), 1) << c.name;
  }
}

TEST(PopTest, DestroyingBubblesOfEachKind) {
  BoardScene scene;
  scene.Load("Red+Ice RockBubble IceTimedBomb Blue Blue Blue");
  Bubble* ice = scene.level->GetTile(0, 0);
  Bubble* rock = scene.level->GetTile(0, 1);
  Bubble* timed = scene.level->GetTile(0, 2);
  Bubble* blue = scene.level->GetTile(0, 3);

  scene.logic->OnNewRound();
  // The ice breaks and its bubble stays; the rock cracks into a stone; the timed blocker
  // counts twice; a bubble listed twice is destroyed and counted once.
  scene.logic->DestroyTiles({ice, rock, timed, blue, blue}, {.simulateExplode = false});
  scene.runner.Step(2);
  // A second hit in the same shot leaves the cracked rock alone.
  scene.logic->DestroyTiles({rock}, {.simulateExplode = false});
  ASSERT_TRUE(scene.Settle());
  EXPECT_EQ(scene.Board(), "Red Stone . . Blue Blue");
  EXPECT_EQ(static_cast<ColorBubble*>(ice)->CoverType, PellmoraKit::CoverType::None);
  EXPECT_EQ(scene.logic->CheckGoalCount(), 1);
  EXPECT_EQ(Saved("destroyed_bubble_num"), 4);
  EXPECT_EQ(Saved("destroyed_blocker_num"), 3);  // rock 1, timed blocker 2
  EXPECT_EQ(Saved("destroyed_cover_num"), 1);

  // After the shot's bookkeeping the stone can be destroyed.
  scene.logic->OnNewRound();
  scene.logic->DestroyTiles({rock}, {.simulateExplode = false});
  ASSERT_TRUE(scene.Settle());
  EXPECT_EQ(scene.Board(), "Red . . . Blue Blue");
}

TEST(PopTest, BubbleThatAListLeftInPlaceAndThatThenFellCountsAsFallen) {
  // The list takes the two reds and the bubble hanging from them, which stays (its ice breaks,
  // iron cannot be destroyed, a rock cracks) and then falls.
  for (const char* kind : {"Blue+Ice", "IronBubble", "RockBubble"}) {
    BoardScene scene;
    scene.Load(std::string("Red Red Blue Blue\n") + kind + " . .");
    Timeline t(scene);
    scene.logic->OnNewRound();
    scene.logic->DestroyTiles({scene.level->GetTile(0, 0), scene.level->GetTile(0, 1), scene.level->GetTile(1, 0)}, {.simulateExplode = false});
    ASSERT_TRUE(scene.Settle()) << kind;
    EXPECT_EQ(scene.Board(), ". . Blue Blue\n. . .") << kind;
    ASSERT_EQ(t.dropped.size(), 1u) << kind;
    EXPECT_EQ(t.dropped[0].cell, "1,0") << kind;
    EXPECT_EQ(Saved("destroyed_bubble_num"), 3) << kind;
    EXPECT_EQ(Saved("fall_bubble_num"), 1) << kind;
  }
}

TEST(PopTest, SavedCountersCountBigAndMegaShotsAtTenAndTwenty) {
  struct Case {
    int reds;     // in row 0, joined by the red shot
    int hanging;  // greens in row 1 hanging only from those reds
    int big, mega;
  };
  const Case cases[] = {{8, 0, 0, 0}, {9, 0, 1, 0}, {6, 3, 1, 0}, {18, 0, 1, 0}, {19, 0, 1, 1}, {15, 4, 1, 1}};
  for (const auto& c : cases) {
    BoardScene scene;
    std::string row0, row1 = ". ";
    for (int i = 0; i < c.reds; ++i) row0 += "Red ";
    row0 += "Blue Blue";
    for (int i = 0; i < c.hanging; ++i) row1 += "Green ";
    for (int i = 1 + c.hanging; i < c.reds + 1; ++i) row1 += ". ";
    scene.Load(row0 + "\n" + row1);
    scene.ShootInto(ColorBubbleType::Red, 1, 0);
    ASSERT_TRUE(scene.Settle());
    const std::string label = std::to_string(c.reds) + "+" + std::to_string(c.hanging);
    EXPECT_EQ(Saved("destroyed_bubble_num"), c.reds + 1 + c.hanging) << label;
    EXPECT_EQ(Saved("fall_bubble_num"), c.hanging) << label;
    EXPECT_EQ(Saved("effective_shot_num"), 1) << label;
    EXPECT_EQ(Saved("big_shot_num"), c.big) << label;
    EXPECT_EQ(Saved("mega_shot_num"), c.mega) << label;
    EXPECT_EQ(scene.logic->CheckGoalCount(), 1) << label;
  }
}

}  // namespace
