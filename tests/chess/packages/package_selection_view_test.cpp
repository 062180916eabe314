#include "chess/packages/package_selection_view.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/ui/ui_system.h"

namespace {

using Orvik::View::PackageSelectionView;
using Orvik::View::ViewManager;

pf::GameObject* BuildPackageView(pf::GameObject* parent) {
  pf::GameObject* o = pf::CreateUIObject("PackageSelection", parent);
  o->AddComponent<PackageSelectionView>();
  return o;
}

TEST(PackageSelectionView, ManagerOpensItWithOrWithoutANode) {
  pf::HeadlessRunner runner;
  pf::Log::SetQuiet(true);
  pf::Log::ClearCaptured();
  auto* manager = pf::GameObject::Create("ViewManager")->AddComponent<ViewManager>();
  manager->packageSelectionViewPrefab = BuildPackageView;
  pf::GameObject* node = pf::GameObject::Create("Package3");

  manager->ShowPackageSelectionView(&node->transform());
  auto* view = dynamic_cast<PackageSelectionView*>(manager->GetCurrentView());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->packageNodeT, &node->transform());
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "package selection view init with node name : Package3"));

  manager->ShowPackageSelectionView(nullptr);  // stops: not pushed
  EXPECT_EQ(manager->GetCurrentView(), view);
  manager->ShowPackageSelectionView();
  EXPECT_NE(manager->GetCurrentView(), view);
  EXPECT_EQ(manager->viewStack.size(), 2u);
}

}  // namespace
