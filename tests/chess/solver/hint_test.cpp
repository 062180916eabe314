// The stored solutions and the hint cursor: a solver's answer saved as a level's solution file,
// loaded again through the package tree's resource path, and walked one instruction at a time.
#include <gtest/gtest.h>

#include <string>

#include "chess/packages/level_package_manager.h"
#include "chess/solver/bubble_puzzle.h"
#include "chess/solver/hint_manager.h"
#include "chess/solver/level_order_manager.h"
#include "chess/solver/puzzle_game_solver.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"

namespace {

using namespace Orvik::Puzzle;
using PellmoraKit::ColorBubbleType;

TEST(MoveInstruction, EqualByTheirSquaresAndASolutionJoinsThemWithSlashN) {
  const MoveInstruction a({4, 1}, {4, 3});
  MoveInstruction b;
  b.from = {4, 1};
  b.to = SerializableVector2Int(4, 3);
  EXPECT_EQ(a.ToString(), "(4, 1)->(4, 3)");
  EXPECT_EQ(a, b);
  // Equal instructions must hash alike, or a hashed container would treat them as different keys.
  // The two here are built in different ways on purpose.
  EXPECT_EQ(std::hash<MoveInstruction>{}(a), std::hash<MoveInstruction>{}(b));
  EXPECT_FALSE(a == MoveInstruction({4, 3}, {4, 1}));
  // The separator is a slash followed by the letter n, two characters and not a line break. One
  // stands between two instructions, with none at the end.
  EXPECT_EQ(Solution({a, MoveInstruction({0, 0}, {1, -1})}).ToString(), "(4, 1)->(4, 3)/n(0, 0)->(1, -1)");
  EXPECT_EQ(Solution().ToString(), "");
}

// A game with the package tree and an asset folder of its own for the solution files.
class HintFixture : public testing::Test {
 protected:
  // The asset root is global to the process, so the old one is remembered here and put back in
  // TearDown. Pointing it into the data folder keeps the solution files the test writes away from
  // the real assets. The package tree is needed because a hint is asked for by package name and
  // its path comes from the tree.
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    savedRoot = pf::Resources::AssetRoot();
    pf::Resources::SetAssetRoot(pf::PlayerPrefs::DataFolder() + "/assets");
    packages = pf::GameObject::Create(Orvik::LevelPackageManager::kRootName)->AddComponent<Orvik::LevelPackageManager>();
    ASSERT_TRUE(packages->LoadTree(pf::Json::parse(R"({"packages": [
        {"name": "Basics", "children": [{"name": "Basics1"}, {"name": "Basics2"}]}]})")));
    hints = pf::GameObject::Create("Hints")->AddComponent<HintManager>();
  }
  void TearDown() override { pf::Resources::SetAssetRoot(savedRoot); }

  pf::HeadlessRunner runner;
  std::string savedRoot;
  Orvik::LevelPackageManager* packages = nullptr;
  HintManager* hints = nullptr;
};

TEST_F(HintFixture, ASavedSolverAnswerLoadsThroughThePackagePathAndTheCursorKeepsItsBounds) {
  BubblePuzzle puzzle;
  // Two shots for two pairs: each one completes a group of three, so the shortest answer has two
  // moves. The cursor checks below rely on exactly that number.
  auto start = puzzle.Start("Red Red Blue Blue\n . . .", {ColorBubbleType::Blue, ColorBubbleType::Red});
  PuzzleGameSolver solver;
  SolveResult answer = solver.BFSSolve(puzzle, start);
  ASSERT_TRUE(answer.solved());
  const Solution solution = Solution::FromMoves(answer.moves);
  ASSERT_EQ(solution.instructions.size(), 2u);

  auto* catalogue = pf::GameObject::Create("LevelOrder")->AddComponent<LevelOrderManager>();
  // The folder repeats the package's path in the tree, Basics/Basics2, and the number 3 selects
  // the file in it. StartHint is given the same name and number and has to arrive at the same
  // file.
  ASSERT_TRUE(catalogue->SaveSolution(solution, pf::Resources::AssetRoot() + "/Solutions/Basics/Basics2", 3));
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Info, "solution is saved to path : "));

  EXPECT_FALSE(hints->IsInHint());
  // Before a hint is started the cursor stands at -1, and a loaded solution moves it to 0.
  EXPECT_EQ(hints->instructionIdx, -1);
  hints->StartHint("Basics2", 3);
  ASSERT_TRUE(hints->solution);
  EXPECT_EQ(hints->solution->ToString(), solution.ToString());
  EXPECT_TRUE(hints->IsInHint());
  EXPECT_EQ(hints->instructionIdx, 0);

  const MoveInstruction first = solution.instructions[0], second = solution.instructions[1];
  EXPECT_TRUE(hints->IsSameAsInstructed(first));
  EXPECT_FALSE(hints->IsSameAsInstructed(second));
  hints->PrevInstruction();  // stays at the first
  EXPECT_EQ(hints->instructionIdx, 0);
  hints->NextInstruction();
  EXPECT_TRUE(hints->IsSameAsInstructed(second));
  EXPECT_TRUE(hints->IsInHint());
  hints->NextInstruction();  // past the last: the hint ends, no instruction matches
  EXPECT_FALSE(hints->IsInHint());
  EXPECT_FALSE(hints->IsSameAsInstructed(second));
  // With two instructions the cursor stops at 2, one past the last. Another step forward changes
  // nothing, so a single step back is enough to reach the second instruction again.
  hints->NextInstruction();
  EXPECT_EQ(hints->instructionIdx, 2);
  // Restarting turns the hint on again but does not rewind: the cursor is still past the end, and
  // the caller has to step back to get an instruction.
  hints->RestartHint();  // back in the hint where it was
  EXPECT_TRUE(hints->IsInHint());
  EXPECT_EQ(hints->instructionIdx, 2);
  hints->PrevInstruction();
  EXPECT_TRUE(hints->IsSameAsInstructed(second));
  hints->EndHint();
  EXPECT_FALSE(hints->IsInHint());
}

TEST_F(HintFixture, AMissingSolutionLeavesTheCursorWithoutOne) {
  // The package exists, so its path can be built, and loading fails just at the missing file. The
  // logged path shows the parts: Solutions, the package path, then solution_ with the number.
  hints->StartHint("Basics1", 0);  // no file
  EXPECT_FALSE(hints->solution);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "Unable to load resource in path : Solutions/Basics/Basics1/solution_0"));
  // Without a solution no instruction matches, not even one made of zeros, and moving the cursor
  // is harmless.
  EXPECT_FALSE(hints->IsSameAsInstructed(MoveInstruction({0, 0}, {0, 0})));
  hints->NextInstruction();
  EXPECT_FALSE(hints->IsInHint());
  // Here the name itself is unknown to the tree, and the result is again no solution.
  EXPECT_FALSE(hints->LoadSolution("NoSuchPackage", 0));
}

TEST(LevelOrderManager, TheCatalogueAnswersByPackageName) {
  pf::HeadlessRunner runner;
  auto* catalogue = pf::GameObject::Create("LevelOrder")->AddComponent<LevelOrderManager>();
  // Covers a name listed twice, where the first entry wins, and a package without levels.
  catalogue->tutorialPackageInfos = {{"Basics1", {LevelInfo("Mate1"), LevelInfo("Mate2")}},
                                     {"Basics1", {LevelInfo("Shadowed")}},
                                     {"Basics2", {}}};
  EXPECT_EQ(LevelOrderManager::Instance(), catalogue);
  // The lookup returns a pointer to the stored entry itself, not to a copy.
  EXPECT_EQ(catalogue->GetTutorialPackageInfoByName("Basics1"), &catalogue->tutorialPackageInfos[0]);
  EXPECT_EQ(catalogue->GetTutorialPackageInfoByName("Other"), nullptr);
  EXPECT_EQ(catalogue->GetTutorialLevelNumInPackageByName("Basics1"), 2);
  EXPECT_EQ(catalogue->GetTutorialLevelNumInPackageByName("Other"), 0);
  EXPECT_EQ(catalogue->GetTutorialLevelName("Basics1", 1), "Mate2");
  // Level numbers start at 0, so 2 is one past the end of a package with two levels. An index out
  // of range gives an empty name.
  EXPECT_EQ(catalogue->GetTutorialLevelName("Basics1", 2), "");
  EXPECT_EQ(catalogue->GetTutorialLevelName("Basics2", 0), "");
}

}  // namespace
