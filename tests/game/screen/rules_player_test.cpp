// The game screen's player of the rules: the board's sounds and the HUD's calls follow the rules'
// events in the order the rules make them, on a board scene with its real pictures; and the
// shake of a landing, which the scroll waits for.
#include "game/screen/rules_player.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/board/board_effects.h"
#include "game/board/game_scroll.h"
#include "tests/game/rules/board_scene.h"

namespace {

using namespace rules_test;
using namespace PellmoraKit;

// The HUD and the effects as the player calls them, written down in one log with the sounds.
struct HudScreen : GameScreenLink {
  std::vector<std::string>* log = nullptr;
  // Zero by default, so a landing reports no shake time unless a test sets this; only the last
  // test does.
  float shakeSeconds = 0;
  std::vector<std::string> moved;
  void UpdateScore(int score) override { log->push_back("score " + std::to_string(score)); }
  void ShowScoreText(pf::Vec3, int points) override { log->push_back("text " + std::to_string(points)); }
  void ShowComboText(int combo) override { log->push_back("combo " + std::to_string(combo)); }
  void ShowBonusPointAnimation(int points) override { log->push_back("bonus " + std::to_string(points)); }
  void ForceCompleteGoals() override { log->push_back("goals done"); }
  // Kept apart from the log, so the tests that compare sounds and HUD calls see no entries for
  // neighbours moving. The strength is cut to five characters: 0.025000 becomes 0.025.
  void MoveNeighbours(Bubble* shot, int row, float strength) override {
    moved.push_back(std::to_string(shot->Row) + "," + std::to_string(shot->Column) + " row " + std::to_string(row) +
                    " " + std::to_string(strength).substr(0, 5));
  }
  float ShakeBubble(Bubble*, pf::Vec2, float) override { return shakeSeconds; }
};

// A board whose rules report to a real RulesPlayer, which in turn calls the recording HUD and the
// sound sink. Both write to the one log, and that is what lets a test check the order between a
// sound and a HUD call. The HUD, the player and the sink hold pointers into this object, so it
// must stay where it was built: a copy or a move would leave them aimed at the old one.
struct PlayedScene {
  PlayedScene() {
    hud.log = &log;
    auto* player = pf::GameObject::Create("Player")->AddComponent<RulesPlayer>();
    player->screen = &hud;
    player->launcher = &scene.launcher;
    scene.logic->listener = player;
    BoardSound::SetSink([this](const std::string& name) { log.push_back(name); });
  }
  // Adds a goal of 99 purples. No board or shot here has a purple, so collecting can't meet it and
  // win the level halfway through a case. The tests call it after Load and before play.
  void KeepPlaying() {
    auto goal = std::make_shared<CollectBubblesGoal>();
    goal->Type = ColorBubbleType::Purple;
    goal->Amount = 99;
    scene.info->Goals.push_back(goal);
  }
  // The sounds alone.
  std::vector<std::string> Sounds() const {
    std::vector<std::string> out;
    // A sound's name is one word, while each HUD line has a space in it. A new HUD entry without a
    // space would be counted as a sound.
    for (const auto& line : log)
      if (line.find(' ') == std::string::npos) out.push_back(line);
    return out;
  }

  BoardScene scene;
  std::vector<std::string> log;
  HudScreen hud;
};

using Sounds = std::vector<std::string>;

TEST(RulesPlayerTest, EachKindAndEffectSoundsAsTheRulesHaveIt) {
  struct Case {
    const char* name;
    std::function<void(PlayedScene&)> play;
    Sounds sounds;
  };
  // A yellow that matches nothing lands at (1, 0), touching (0, 0).
  auto touch = [](const char* kind) {
    // The pointer is captured by value and outlives this call, which holds because each kind is
    // passed as a string literal.
    return [kind](PlayedScene& s) {
      s.scene.Load(std::string(kind) + " Blue Green Blue");
      s.KeepPlaying();
      s.scene.ShootFrom(ColorBubbleType::Yellow, 0, 0, s.scene.Cell(1, 0));
    };
  };
  // Iron is the baseline: a landing with no effect gives Bubble alone, so what follows Bubble in
  // the other touch cases comes from the kind that was touched.
  const Case cases[] = {
      {"spike swallows the shot", touch("SpikeBubble"), {"Bubble", "Spike", "Explode"}},
      {"skull", touch("SkullBubble"), {"Bubble", "StatusDown"}},
      {"energy reset", touch("EnergyResetBubble"), {"Bubble", "StatusDown"}},
      {"land mine", touch("LandMine"), {"Bubble", "LandMine"}},
      {"smoke bomb", touch("SmokeBomb"), {"Bubble", "SmokeBomb"}},
      {"nuclear bomb", touch("NuclearBomb"), {"Bubble", "NuclearBomb"}},
      {"iron", touch("IronBubble"), {"Bubble"}},
      {"treasure", touch("BubbleTreasure"), {"Bubble", "Recover"}},
      {"add-bubble booster, touched then popped", touch("AddBubbleBooster"), {"Bubble", "Recover", "Recover"}},
      {"energy fill takes the shot", touch("EnergyFillBubble"), {"Bubble", "Explode"}},
      {"colour bomb", touch("ColorBomb"), {"Bubble", "Explode", "ColorBomb"}},
      {"chained bombs",
       [](PlayedScene& s) {
         s.scene.Load(R"(Blue Blue . Bomb HorizontalBoosterBomb Blue
                           Blue Red . AddBubbleBooster Green
                         Green Green Red . . .)");
         // Cell (1, 2) touches the reds at (1, 1) and (2, 2), the booster at (1, 3) and the bomb
         // at (0, 3), so one landing both completes a match of three and sets off its neighbours.
         // The horizontal bomb at (0, 4) isn't touched; its sound comes from the chain.
         s.scene.ShootInto(ColorBubbleType::Red, 1, 2);
       },
       {"Bubble", "Recover", "Explode", "Recover", "Bomb", "Explode", "Explode", "BombHorizontal", "Explode", "Explode",
        "Explode"}},
      {"covers: a minus, a cloud blown away, ice broken",
       [](PlayedScene& s) {
         s.scene.Load("Red+MinusTwo Red Blue+Cloud Green+Ice Green Yellow");
         s.KeepPlaying();
         s.scene.ShootInto(ColorBubbleType::Red, 1, 0);
         // Settling between shots lets one shot's delayed effects finish, so the sounds of two
         // shots can't mix.
         ASSERT_TRUE(s.scene.Settle());
         s.scene.ShootFrom(ColorBubbleType::Yellow, 0, 2, s.scene.Cell(1, 1));
         ASSERT_TRUE(s.scene.Settle());
         // The group is three greens, yet it gives two Explode and one Ice, because one of them is
         // under ice.
         s.scene.ShootFrom(ColorBubbleType::Green, 0, 4, s.scene.Cell(1, 3));
       },
       {"Bubble", "Explode", "StatusDown", "Explode", "Explode", "Bubble", "Cloud", "Bubble", "Explode", "Ice",
        "Explode"}},
      {"a rock cracks, then goes with a stone",
       [](PlayedScene& s) {
         s.scene.Load("Red Red RockBubble Blue Blue Stone\n. . . . .");
         s.KeepPlaying();
         // The pop at (0, 1) is beside the rock and cracks it: one Stone. The blues then pop at
         // (0, 3), beside the rock again, and at (0, 4), beside the stone at (0, 5): two more.
         s.scene.ShootInto(ColorBubbleType::Red, 1, 0);
         ASSERT_TRUE(s.scene.Settle());
         s.scene.ShootInto(ColorBubbleType::Blue, 1, 3);
       },
       {"Bubble", "Explode", "Explode", "Stone", "Explode", "Bubble", "Explode", "Stone", "Explode", "Stone",
        "Explode"}},
      {"a lone sticky goes",
       [](PlayedScene& s) {
         s.scene.Load("Red Red Blue Blue\nSticky . .\nStone . . .");
         s.KeepPlaying();
         // No bubble is fired, so the round is opened by hand and the list has no Bubble. With
         // both reds gone, the sticky at (1, 0) touches only the stone below it.
         s.scene.logic->OnNewRound();
         s.scene.logic->DestroyTiles({s.scene.level->GetTile(0, 0), s.scene.level->GetTile(0, 1)},
                                     {.simulateExplode = false});
       },
       {"Explode", "Explode", "Sticky"}},
      {"a timed bomb goes off at its third round end",
       [](PlayedScene& s) {
         s.scene.Load("Red Blue Green Yellow Red Blue\n IceTimedBomb Green Yellow Red Blue");
         s.KeepPlaying();
         // The oranges land two columns apart at 0, 2 and 4, and the board has no other orange, so
         // nothing pops and each shot only ends a round.
         for (int column : {0, 2}) {
           s.scene.ShootInto(ColorBubbleType::Orange, 2, column);
           ASSERT_TRUE(s.scene.Settle());
         }
         s.scene.ShootInto(ColorBubbleType::Orange, 2, 4);
       },
       {"Bubble", "Bubble", "Bubble", "LandMine"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayedScene s;
    // A failed ASSERT inside a case leaves only its lambda; the checks below still run.
    c.play(s);
    ASSERT_TRUE(s.scene.Settle());
    EXPECT_EQ(s.Sounds(), c.sounds);
  }
}

TEST(RulesPlayerTest, SoundsScoreTextsComboAndBannerComeInTheOrderOfTheRules) {
  // Three reds pop; each releases the leaf above it, the middle one turns the void beside it red
  // too, which with the two reds beyond makes a group of its own, popped 0.3 s later.
  PlayedScene s;
  // One leaf for each of the six top cells. The last hangs over the blue at (0, 5), which stays,
  // so only five Leaf sounds are expected.
  for (int c = 0; c < 6; ++c) s.scene.leaves.emplace_back(s.scene.pools->LeafPool->GetObject());
  // The blue at (1, 4) also hangs from (0, 5), so it doesn't fall when the red at (0, 4) pops, and
  // no fall enters the log.
  s.scene.Load(R"(Red Red Void Red Red Blue
                    . . . . Blue)");
  s.KeepPlaying();
  s.scene.ShootInto(ColorBubbleType::Red, 1, 0);
  ASSERT_TRUE(s.scene.Settle());
  // Six pops of 10 points take the score to 60: the shot and two reds, then the turned void and
  // two reds. Leaf comes before the Explode of its own bubble; the shot, in row 1, has none, so
  // the first Explode follows Bubble directly.
  const std::vector<std::string> expected = {"Bubble",   "Explode",  "score 10", "text 10",  "Leaf",    "Explode",
                                             "score 20", "text 10",  "Leaf",     "Void",     "Explode", "score 30",
                                             "text 10",  "Leaf",     "Explode",  "score 40", "text 10", "Leaf",
                                             "Explode",  "score 50", "text 10",  "Leaf",     "Explode", "score 60",
                                             "text 10",  "bonus 60", "combo 1",  "score 60", "bonus 0"};
  EXPECT_EQ(s.log, expected);

  // A cleared board counts every goal as done.
  PlayedScene cleared;
  cleared.scene.Load("Red Red");
  // The 99 purples can't be collected here, so the win can only come from the empty board.
  cleared.KeepPlaying();
  cleared.scene.ShootInto(ColorBubbleType::Red, 1, 0);
  ASSERT_TRUE(cleared.scene.Settle());
  EXPECT_NE(std::find(cleared.log.begin(), cleared.log.end(), "goals done"), cleared.log.end());
  EXPECT_TRUE(cleared.scene.logic->GameWon());
}

TEST(RulesPlayerTest, LandingShakesTheRowsAroundItAndTheScrollWaitsForTheShake) {
  PlayedScene s;
  s.hud.shakeSeconds = 0.35f;
  s.scene.Load("Red Blue Green\nBlue Green");
  // A yellow that matches nothing: the only scroll is the one after the landing's shake.
  s.scene.ShootInto(ColorBubbleType::Yellow, 2, 1);
  // The landing row, 2, is left out. Rows one away get 0.05 and rows two away half of that,
  // including rows 3 and 4, below the last row of the loaded board.
  EXPECT_EQ(s.hud.moved,
            (std::vector<std::string>{"2,1 row 0 0.025", "2,1 row 1 0.050", "2,1 row 3 0.050", "2,1 row 4 0.025"}));
  // 0.3 s is still inside the 0.35 s shake; the next 0.1 s passes its end.
  s.scene.runner.StepSeconds(0.3);
  EXPECT_FALSE(s.scene.scroll->IsScrolling());
  s.scene.runner.StepSeconds(0.1);
  EXPECT_TRUE(s.scene.scroll->IsScrolling());
  ASSERT_TRUE(s.scene.Settle());
}

}  // namespace
