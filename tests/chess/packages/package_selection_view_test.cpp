// The package views as the view manager opens them, built from the game's own templates: the
// listed packages, their locks and prices, the scrolling rule, a press that stacks the sub-tree,
// the introduction story of the node shown, and the match's time control.
#include "chess/packages/package_selection_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chess/packages/chess_saves.h"
#include "chess/packages/level_package_manager.h"
#include "chess/packages/match_setting_view.h"
#include "chess/packages/package_button_controller.h"
#include "chess/packages/package_view_look.h"
#include "foundation/values.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "progression/progression_saves.h"
#include "progression/story/story_manager.h"

namespace {

using Orvik::LevelPackageManager;
using Orvik::View::PackageButtonController;
using Orvik::View::PackageSelectionView;
using Orvik::View::ViewManager;

// Five and Six lie on either side of the scrolling limit. Six has six children of which five are
// active, so it tells a count of children from a count of buttons. Locked and Unlocked share the
// price 100 and differ just by the flag a test sets, while Free has no price entry.
constexpr const char* kTree = R"({
  "packages": [
    {"name": "Five", "children": [{"name": "F1"}, {"name": "F2"}, {"name": "F3"}, {"name": "F4"}, {"name": "F5"}]},
    {"name": "Six", "children": [{"name": "S1"}, {"name": "S2"}, {"name": "S3"}, {"name": "S4"},
                                 {"name": "S5", "active": false}, {"name": "S6"}]},
    {"name": "Locked"}, {"name": "Unlocked"}, {"name": "Free"}
  ],
  "prices": [{"packageName": "Locked", "packageCost": 100}, {"packageName": "Unlocked", "packageCost": 100},
             {"packageName": "Six", "packageCost": 300}]
})";

// Shares one view manager and one loaded package tree per test. The raw pointers refer to
// components owned by their game objects, and the runner member is constructed before SetUp
// creates any of them.
class PackageViews : public testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    manager = pf::GameObject::Create("ViewManager")->AddComponent<ViewManager>();
    // The prefab is a builder function here, so the manager opens views built in code. It has to
    // be set before the first view is shown.
    manager->packageSelectionViewPrefab = Orvik::View::BuildPackageSelectionView;
    packages = pf::GameObject::Create(LevelPackageManager::kRootName)->AddComponent<LevelPackageManager>();
    ASSERT_TRUE(packages->LoadTree(pf::Json::parse(kTree)));
  }
  // Gives null when the view on top is of another type, as well as when there is none.
  PackageSelectionView* Top() { return dynamic_cast<PackageSelectionView*>(manager->GetCurrentView()); }
  std::vector<PackageButtonController*> Buttons(PackageSelectionView* view) {
    std::vector<PackageButtonController*> out;
    for (pf::GameObject* child : view->packageButtonsHolder->Children())
      out.push_back(child->GetComponent<PackageButtonController>());
    return out;
  }
  // Matches the name of the button's package node, not the text on the button. Null means that the
  // view has no button for that package, which is how the inactive child is checked.
  PackageButtonController* Button(PackageSelectionView* view, const std::string& name) {
    for (PackageButtonController* button : Buttons(view))
      if (button->packageNodeT->gameObject()->Name() == name) return button;
    return nullptr;
  }

  pf::HeadlessRunner runner;
  ViewManager* manager = nullptr;
  LevelPackageManager* packages = nullptr;
};

TEST_F(PackageViews, ManagerOpensItWithOrWithoutANode) {
  // This node stands outside the loaded tree: a view can be opened on a node that the package
  // manager does not hold.
  pf::GameObject* node = pf::GameObject::Create("Package3");

  manager->ShowPackageSelectionView(&node->transform());
  PackageSelectionView* view = Top();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->packageNodeT, &node->transform());
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "package selection view init with node name : Package3"));

  // An explicit null and a missing argument are different requests: null is refused, while no
  // argument means the root of the package tree.
  manager->ShowPackageSelectionView(nullptr);  // stops: not pushed
  EXPECT_EQ(manager->GetCurrentView(), view);
  manager->ShowPackageSelectionView();  // the tree's root
  EXPECT_NE(manager->GetCurrentView(), view);
  EXPECT_EQ(Top()->packageNodeT, packages->RootNode());
  // Three calls, two views: Package3 and the root.
  EXPECT_EQ(manager->viewStack.size(), 2u);
}

TEST_F(PackageViews, TheRootListsItsPackagesWithTheirLocksAndAGroupOpensItsSubTree) {
  // The unlock flag goes by the package's own name and is set before the view opens, so the first
  // look at the buttons already reflects it.
  Values::SetTriggered("Unlocked");
  manager->ShowPackageSelectionView();
  PackageSelectionView* root = Top();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->titleText->text, "Missions");
  EXPECT_FALSE(root->scrollRect->vertical);  // five packages
  std::vector<std::string> names;
  for (PackageButtonController* button : Buttons(root)) names.push_back(button->packageNameText->text);
  EXPECT_EQ(names, (std::vector<std::string>{"Five", "Six", "Locked", "Unlocked", "Free"}));

  // What a button must show for its package. The price text is the cost with an X in front, and a
  // package that is not locked reports cost 0 even when the tree lists a price, as Unlocked does.
  struct Lock {
    const char* name;
    bool mask;
    bool panel;
    const char* price;
    int cost;
  };
  // A set unlock flag hides the mask whatever the price; no price never shows it.
  for (const Lock& lock : {Lock{"Locked", true, true, "X100", 100}, Lock{"Unlocked", false, false, "", 0},
                           Lock{"Free", false, false, "", 0}, Lock{"Six", true, true, "X300", 300}}) {
    SCOPED_TRACE(lock.name);
    PackageButtonController* button = Button(root, lock.name);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->maskObj->activeSelf(), lock.mask);
    EXPECT_EQ(button->packageCostPanelObj->activeSelf(), lock.panel);
    EXPECT_EQ(button->packageCostText->text, lock.price);
    EXPECT_EQ(button->packageCost, lock.cost);
  }

  // A leaf does nothing; a locked group opens all the same, without its inactive child, and
  // scrolls: it has six children.
  Button(root, "Free")->button->Press();
  EXPECT_EQ(Top(), root);
  Button(root, "Six")->button->Press();
  PackageSelectionView* six = Top();
  ASSERT_NE(six, root);
  // The reference turns false once its view is destroyed, which the plain pointer cannot tell. It
  // is taken while the view is still alive.
  const pf::Ref<PackageSelectionView> sixAlive(six);
  EXPECT_EQ(six->packageNodeT, packages->GetPackageNodeByName("Six"));
  EXPECT_EQ(six->titleText->text, "Six");
  // The limit counts the inactive child too: the view shows five buttons, as many as the root, and
  // yet it scrolls.
  EXPECT_TRUE(six->scrollRect->vertical);
  EXPECT_EQ(Buttons(six).size(), 5u);
  EXPECT_EQ(Button(six, "S5"), nullptr);
  // The view below stays on the stack but is hidden while another one covers it.
  EXPECT_FALSE(root->gameObject()->activeSelf());

  // Unlocked meanwhile: back on the root, the mask is gone.
  pf::GameObject::Create("Stories")->AddComponent<PellmoraKit::StoryManager>()->UnlockPackageHierarchy("Locked");
  // Closing brings the root view back and refreshes its buttons. The same view object is on top
  // again, so the change cannot come from a newly built one.
  manager->CloseView();
  EXPECT_EQ(Top(), root);
  EXPECT_FALSE(Button(root, "Locked")->maskObj->activeSelf());
  EXPECT_EQ(Button(root, "Locked")->packageCost, 0);
  // The step lets the engine carry out the destruction before the reference is checked.
  runner.Step();
  EXPECT_FALSE(sixAlive);  // destroyed with its buttons
}

TEST_F(PackageViews, AViewStartsTheIntroductionStoryOfItsNodeOnceAndTheNextStoryIsTheNextPackages) {
  auto* stories = pf::GameObject::Create("Stories")->AddComponent<PellmoraKit::StoryManager>();
  // The story carries the name of the package and has no content, so it ends by itself within the
  // two steps below.
  stories->AddStory({"Five", {}});
  manager->ShowPackageSelectionView(packages->GetPackageNodeByName("Five"));
  EXPECT_TRUE(stories->IsInStory());
  // The hook must be set before it can be called. It answers an empty string where no package
  // follows, as for F5, the last child of Five.
  ASSERT_TRUE(stories->nextPackageName);
  EXPECT_EQ(stories->nextPackageName("Five"), "Six");
  EXPECT_EQ(stories->nextPackageName("F5"), "");
  runner.Step(2);
  EXPECT_GT(ProgressionSaves::StoryFinished("Five").Get(), 0);
  EXPECT_FALSE(stories->IsInStory());
  manager->CloseView();
  // A new view on the same node finds the finished count that the first run saved, and starts no
  // story.
  manager->ShowPackageSelectionView(packages->GetPackageNodeByName("Five"));
  EXPECT_FALSE(stories->IsInStory());  // once per installation
}

TEST(MatchSettingView, TheChosenTimeControlIsSavedByNameAndShownAgain) {
  pf::HeadlessRunner runner;
  pf::Log::SetQuiet(true);
  // Builds a fresh view with its list. The options and the dropDown field are in place before the
  // step, in which the view takes up the saved choice.
  auto open = [&] {
    pf::GameObject* root = pf::CreateUIObject("MatchSetting");
    auto* view = root->AddComponent<Orvik::View::MatchSettingView>();
    auto* list = pf::CreateUIObject("DropDown", root)->AddComponent<pf::Dropdown>();
    list->AddOptions({"Infinity", "60", "30", "10", "15+10", "10+10", "5+10"});
    view->dropDown = list;
    runner.Step();
    return view;
  };
  Orvik::View::MatchSettingView* first = open();
  EXPECT_EQ(first->dropDown->value(), 0);
  // Index 4 is "15+10". Setting the value on the list is enough for the view to save it, under a
  // name that does not depend on the text or place of the option.
  first->dropDown->SetValue(4);
  EXPECT_EQ(ChessSaves::TimeSettings().Get(), "FifteenTen");
  // The list has seven options, 0 to 6. The handler is called directly so that an index out of
  // range reaches it.
  first->TimeSettingOnChanged(9);  // no such time control: nothing saved
  EXPECT_EQ(ChessSaves::TimeSettings().Get(), "FifteenTen");
  pf::Destroy(first->gameObject());

  // The first view is gone, so the index 4 can come just from the save: the name is translated
  // back to its place in the list.
  Orvik::View::MatchSettingView* again = open();
  EXPECT_EQ(again->dropDown->value(), 4);
  EXPECT_EQ(ChessSaves::TimeSettings().Get(), "FifteenTen");
}

}  // namespace
