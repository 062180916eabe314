// The developer scene of the puzzle packages: only a game without the release flag has it, and
// it opens the shipped tree's root view, whose group buttons stack their sub-trees.
#include "app/package_view_demo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/game.h"
#include "chess/packages/package_button_controller.h"
#include "chess/packages/package_selection_view.h"
#include "foundation/game_context.h"
#include "foundation/values.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "ui/screens/view_manager.h"

namespace {

using Orvik::View::PackageButtonController;
using Orvik::View::PackageSelectionView;

// True when the engine lists a scene of exactly this name; being registered is enough, it need not
// be loaded.
bool HasScene(pf::Engine& engine, const std::string& name) {
  // Kept in a local so that begin() and end() belong to the same list; two separate calls could
  // give iterators of two different ones.
  const auto names = engine.SceneNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(PackageViewDemoTest, AReleaseGameHasNoPackageScene) {
  pf::Log::SetQuiet(true);
  pf::HeadlessRunner runner;
  // Set before BuildGame, because the scene list checked below is the one that the build leaves
  // behind.
  GameContext::Of(runner.engine()).Own<BuildFlags>().releaseVersion = true;
  ASSERT_TRUE(app::BuildGame(runner.engine(), {}).empty());
  EXPECT_FALSE(HasScene(runner.engine(), app::kPackageViewScene));
}

TEST(PackageViewDemoTest, ADeveloperGameOpensTheRootAndAGroupStacksItsSubTree) {
  pf::Log::SetQuiet(true);
  pf::HeadlessRunner runner;
  GameContext::Of(runner.engine()).Own<BuildFlags>().releaseVersion = false;
  ASSERT_TRUE(app::BuildGame(runner.engine(), {}).empty());
  ASSERT_TRUE(runner.engine().LoadSceneNow(app::kPackageViewScene));
  runner.Step(2);

  auto* views = Orvik::View::ViewManager::Instance();
  ASSERT_NE(views, nullptr);
  // The cast gives null for a view of another type too, so the next check covers both a missing
  // and a wrong view.
  auto* root = dynamic_cast<PackageSelectionView*>(views->GetCurrentView());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->titleText->text, "Missions");
  std::vector<std::string> names;
  PackageButtonController* tactics = nullptr;
  // Names are gathered in child order, so the comparison after the loop fixes the buttons' order
  // as well as which ones exist.
  for (pf::GameObject* child : root->packageButtonsHolder->Children()) {
    auto* button = child->GetComponent<PackageButtonController>();
    names.push_back(button->packageNodeT->gameObject()->Name());
    // Matched by the node's object name, not by the shown title: "ChessTactics" here opens the
    // view titled "Tactics". Without a match the pointer stays null and the test stops before the
    // press.
    if (names.back() == "ChessTactics") tactics = button;
  }
  // The masters' group is not active: no button.
  EXPECT_EQ(names, (std::vector<std::string>{"ChessBasics", "ChessTactics", "ChessEndgames", "ChessCheckmates"}));
  ASSERT_NE(tactics, nullptr);
  tactics->button->Press();
  runner.Step();
  auto* sub = dynamic_cast<PackageSelectionView*>(views->GetCurrentView());
  // Had the press stacked nothing, the current view would still be the root.
  ASSERT_NE(sub, root);
  EXPECT_EQ(sub->titleText->text, "Tactics");
  EXPECT_TRUE(sub->scrollRect->vertical);
  EXPECT_EQ(sub->packageButtonsHolder->ChildCount(), 6);
}

}  // namespace
