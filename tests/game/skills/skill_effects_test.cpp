// The skills on the board: every magic skill and every energy bubble released on a small board,
// the random choice of targets, and the colour analysis that feeds the launcher.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/board/color_bubble.h"
#include "game/board/special_bubble.h"
#include "game/skills/character_game_logic.h"
#include "tests/game/rules/board_scene.h"

namespace {

using namespace rules_test;
using PellmoraKit::CharacterData;
using PellmoraKit::CharacterGameLogic;
using PellmoraKit::ColorBubbleType;
using PellmoraKit::MagicSkillData;
using MagicType = MagicSkillData::MagicSkillType;
using EnergyType = SpecialBubble::SpecialBubbleType;
using Scene = BasicBoardScene<CharacterGameLogic>;

// An animal whose skill 0 is a magic skill of that type (skill level 1).
std::shared_ptr<CharacterData> MagicAnimal(MagicType type) {
  auto data = std::make_shared<CharacterData>();
  data->characterName = "TestAnimal";
  // No bonus of any kind: the score is the bubbles' own.
  for (auto type : PellmoraKit::CharacterData::BonusKindsReadInPlay()) data->propertySystem.properties.push_back({type, 0, 0});
  auto skill = std::make_shared<MagicSkillData>();
  skill->magicSkillType = type;
  skill->skillConditions.push_back({});
  data->skillDatas.push_back(skill);
  return data;
}

// A goal out of reach: the game goes on after the skill.
void KeepPlaying(Scene& scene) {
  auto goal = std::make_shared<PellmoraKit::CollectBubblesGoal>();
  goal->Type = ColorBubbleType::Purple;
  goal->Amount = 99;
  scene.info->Goals.push_back(goal);
}

void MarkVisible(Scene& scene) {
  for (Bubble* b : scene.logic->GetVisibleBubbles())
    if (b->gameObject()->ChildCount() > 0)
      if (auto* v = b->gameObject()->GetChild(0)->GetComponent<UpdateVisibility>()) v->OnBecameVisible();
}

// Fires an energy bubble of that type and number from the free cell (row, column) at the
// bubble in the touched cell.
void FireEnergy(Scene& scene, EnergyType type, int number, int row, int column, int touchedRow, int touchedColumn) {
  auto* special = scene.pools->EnergyBubblePool->GetObject()->GetComponent<SpecialBubble>();
  special->specialBubbleType = type;
  special->propNum = number;
  special->GameLogic = scene.logic;
  special->transform().SetPosition({scene.Cell(row, column).x, scene.Cell(row, column).y, 0});
  scene.Fire(special);
  scene.logic->HandleMatches(special, scene.level->GetTile(touchedRow, touchedColumn));
}

struct SkillCase {
  const char* name;
  const char* board;
  // Magic skills name the animal's type; energy bubbles run their shot instead.
  MagicType magic;
  std::function<void(Scene&)> release;
  const char* after;
  int score;
};

TEST(SkillEffectsTest, EverySkillActsOnTheBoardEndsItsRoundOnceAndFreesInput) {
  const SkillCase cases[] = {
      {"RemoveCovers", "Red+MinusOne Blue+Ice Green", MagicType::RemoveCovers,
       [](Scene& s) { s.logic->RemoveCovers(s.logic->MainSkillNumber()); }, "Red Blue Green", 0},
      {"TriggerBoosters", "Red Bomb Blue Green\n Yellow Pink Purple", MagicType::TriggerBoosters,
       [](Scene& s) { s.logic->TriggerBoosters(); }, ". . . Green\n. . Purple", 50},
      {"TriggerBoosters with no booster", "Red Blue", MagicType::TriggerBoosters,
       [](Scene& s) { s.logic->TriggerBoosters(); }, "Red Blue", 0},
      {"TriggerBoosters on an empty board", ". .", MagicType::TriggerBoosters,
       [](Scene& s) { s.logic->TriggerBoosters(); }, ". .", 0},
      {"ColorEliminationMagic", "Red Blue Red Green\n Red Green Red", MagicType::ColorEliminationMagic,
       [](Scene& s) {
         MarkVisible(s);
         s.logic->ColorEliminationMagic(s.MakeShot(ColorBubbleType::Red, {0, -4}));
       },
       ". Blue . Green\n. Green .", 40},
      {"ColorEliminationMagic with a blocker in hand", "Red Blue", MagicType::ColorEliminationMagic,
       [](Scene& s) { s.logic->ColorEliminationMagic(nullptr); }, "Red Blue", 0},
      {"ColorChange with one colour", "Red Red\n Red", MagicType::ColorChange, [](Scene& s) { s.logic->ColorChange(); },
       "Red Red\n Red", 0},
      {"ColorChange on an empty board", ". .", MagicType::ColorChange, [](Scene& s) { s.logic->ColorChange(); }, ". .",
       0},
      {"StrongRemoveBlockers", "Red IronBubble RockBubble Blue", MagicType::StrongRemoveBlockers,
       [](Scene& s) {
         s.logic->RemoveBlockers({s.level->GetTile(0, 1), s.level->GetTile(0, 2)}, true);
       },
       "Red . . Blue", 20},
      {"RandomRemoveBubbles: more wanted than there are", "Red Blue Green\n Yellow Pink", MagicType::RandomRemoveBubbles,
       [](Scene& s) { s.logic->RemoveBubbles(s.logic->GetRandomBubbles(s.logic->MainSkillNumber())); },
       ". . .\n. .", 50},
      {"RandomExplosions around one centre", "Red Blue", MagicType::RandomExplosions,
       [](Scene& s) { s.logic->RandomExplosions(s.logic->GetRandomNonoverlappingBubbles(1, 1, nullptr), false); },
       ". .", 20},
      {"CoverExplosions with no covered bubble", "Red Blue Green", MagicType::CoverExplosions,
       [](Scene& s) {
         s.logic->RandomExplosions(s.logic->GetRandomNonoverlappingBubbles(
                                       4, 1,
                                       [](Bubble* b) {
                                         auto* c = As<ColorBubble>(b);
                                         return c && c->CoverType != PellmoraKit::CoverType::None;
                                       }),
                                   true);
       },
       "Red Blue Green", 0},
      {"SelectElimination closing", "Red Blue", MagicType::SelectElimination,
       [](Scene& s) { s.logic->OnSkillFinished(); }, "Red Blue", 0},
  };
  for (const SkillCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    scene.Load(c.board);
    KeepPlaying(scene);
    scene.logic->SetupCharacter(MagicAnimal(c.magic));
    const int score = scene.logic->gameState().Score;
    const int rounds = scene.logic->CheckGoalCount();
    scene.logic->OnNewRound();
    scene.screen.LockInput(InputLockReason::Skill);
    c.release(scene);
    ASSERT_TRUE(scene.Settle());
    scene.runner.Step(10);
    EXPECT_EQ(Trim(scene.Board()).substr(0, std::string(c.after).size()), Trim(c.after));
    EXPECT_EQ(scene.logic->gameState().Score - score, c.score);
    EXPECT_EQ(scene.logic->CheckGoalCount() - rounds, 1);
    EXPECT_EQ(scene.launcher.skillsClosed, 1);
    EXPECT_FALSE(scene.screen.locked());
  }
}

TEST(SkillEffectsTest, EveryEnergyBubbleTakesItsSelectionEndsItsRoundOnceAndFreesInput) {
  struct Case {
    EnergyType type;
    int number;
    const char* after;
    int score;
  };
  // Each shot comes to rest in (2, 1), touching the red bubble at (2, 0).
  const char* board = "Red Blue Green Yellow\n Purple Orange Pink\nRed . Blue Green";
  const Case cases[] = {
      // Its cell, both sides and the two above; Green still hangs from Pink. Each bubble 10,
      // the energy bubble too.
      {EnergyType::RingExplode, 1, "Red Blue Green Yellow\n. . Pink\n. . . Green", 50},
      // Nothing but itself.
      {EnergyType::Penetration, 1, "Red Blue Green Yellow\nPurple Orange Pink\nRed . Blue Green", 10},
      // The touched colour in the lowest two rows.
      {EnergyType::ColorElimination, 2, "Red Blue Green Yellow\nPurple Orange Pink\n. . Blue Green", 20},
      // Its column: Orange, and Purple of the other parity; Red loses its hold and falls.
      {EnergyType::ColumnElimination, 1, "Red Blue Green Yellow\n. . Pink\n. . Blue Green", 40},
      // Its row, one cell to each side.
      {EnergyType::RowElimination, 1, "Red Blue Green Yellow\nPurple Orange Pink\n. . . Green", 30},
      // The group of every colour bubble around it (each alone here).
      {EnergyType::Rainbow, 1, "Red Blue Green Yellow\n. . Pink\n. . . Green", 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(PellmoraKit::EnumName(c.type));
    Scene scene;
    scene.Load(board);
    KeepPlaying(scene);
    FireEnergy(scene, c.type, c.number, 2, 1, 2, 0);
    ASSERT_TRUE(scene.Settle());
    scene.runner.Step(10);
    EXPECT_EQ(scene.Board(), Trim(c.after));
    EXPECT_EQ(scene.logic->gameState().Score, c.score);
    EXPECT_EQ(scene.logic->CheckGoalCount(), 1);
    EXPECT_EQ(scene.launcher.specialShots, 1);
    EXPECT_FALSE(scene.screen.locked());
  }
}

}  // namespace

namespace {

TEST(SkillEffectsTest, ColorChangeReplacesCoveredBubblesWholeAndScoresNothing) {
  // Two colours in the lowest rows: one turns into the other, whichever is drawn.
  Scene scene;
  scene.Load("Red+Ice Blue+Ice\n Red");
  KeepPlaying(scene);
  scene.logic->SetupCharacter(MagicAnimal(MagicType::ColorChange));
  std::vector<pf::GameObject*> before;
  for (Bubble* b : scene.logic->GetVisibleBubbles()) before.push_back(b->gameObject());
  scene.logic->OnNewRound();
  scene.screen.LockInput(InputLockReason::Skill);
  scene.logic->ColorChange();
  ASSERT_TRUE(scene.Settle());
  const std::string board = scene.Board();
  ASSERT_TRUE(board == Trim("Blue Blue\n Blue") || board == Trim("Red Red\n Red")) << board;
  // The bubble left alone keeps its ice; the new one has none.
  const int kept = board[0] == 'B' ? 1 : 0;
  for (int c = 0; c < 2; ++c)
    EXPECT_EQ(As<ColorBubble>(scene.level->GetTile(0, c))->CoverType,
              c == kept ? PellmoraKit::CoverType::Ice : PellmoraKit::CoverType::None);
  // The replaced bubbles left the scene: none still collides outside the grid.
  int live = 0;
  for (pf::GameObject* object : before)
    if (object->activeSelf()) ++live;
  EXPECT_EQ(live, board.find("Red") != std::string::npos ? 2 : 1);
  for (auto [color, count] : scene.logic->gameState().ExplodedBubbles) EXPECT_EQ(count, 0) << PellmoraKit::EnumName(color);
  EXPECT_EQ(scene.logic->gameState().Score, 0);
  EXPECT_EQ(scene.launcher.skillsClosed, 1);
  EXPECT_FALSE(scene.screen.locked());
}

TEST(SkillEffectsTest, ColourAnalysisCountsWhatTheEmptySpaceFromTheBottomReaches) {
  // Yellow at (0, 1) is walled in by its row and the row below; Green is reached only from the
  // gap in the bottom row.
  Scene scene;
  scene.Load("Red Yellow Blue\n Red Blue\nGreen . Pink");
  const auto counts = CharacterGameLogic::GetBFSAchievableColorsInLevel(*scene.level);
  ASSERT_TRUE(counts.has_value());
  const std::map<ColorBubbleType, int> expected{{ColorBubbleType::Green, 1},
                                                {ColorBubbleType::Pink, 1},
                                                {ColorBubbleType::Red, 1},
                                                {ColorBubbleType::Blue, 1}};
  EXPECT_EQ(*counts, expected);
  // Every colour on the board reaches the launcher, in the order first met.
  EXPECT_EQ(scene.launcher.availableColors,
            (std::vector<ColorBubbleType>{ColorBubbleType::Red, ColorBubbleType::Yellow, ColorBubbleType::Blue,
                                          ColorBubbleType::Green, ColorBubbleType::Pink}));
  // An empty board gives no counts at all.
  Scene empty;
  empty.Load(". .");
  EXPECT_FALSE(CharacterGameLogic::GetBFSAchievableColorsInLevel(*empty.level).has_value());
}

TEST(SkillEffectsTest, NonoverlappingPicksFallBackOnTheExcludedOnes) {
  // Every bubble lies within two rings of any pick: the first pick, then two of the excluded.
  Scene scene;
  scene.Load("Red Blue Green\n Yellow Pink");
  const auto picks = scene.logic->GetRandomNonoverlappingBubbles(3, 1, nullptr);
  ASSERT_EQ(picks.size(), 3u);
  EXPECT_NE(picks[1], picks[0]);
  EXPECT_NE(picks[2], picks[0]);
  EXPECT_NE(picks[1], picks[2]);
  // More wanted than the board holds: what there is.
  EXPECT_EQ(scene.logic->GetRandomNonoverlappingBubbles(9, 0, nullptr).size(), 5u);
}

}  // namespace
