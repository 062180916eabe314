// The puzzle package tree that ships loads whole, with a text for every package in every language.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "chess/packages/level_package_manager.h"
#include "platform/core/runner.h"
#include "tests/content/shipped_content_test.h"

namespace {

using PackagesContentTest = ShippedContentTest;

TEST_F(PackagesContentTest, ThePackageTreeLoadsWithItsPricesAndTexts) {
  pf::HeadlessRunner runner;
  auto* packages = pf::GameObject::Create(Orvik::LevelPackageManager::kRootName)
                       ->AddComponent<Orvik::LevelPackageManager>();
  ASSERT_TRUE(packages->LoadTreeAsset());
  ASSERT_GT(packages->RootNode()->childCount(), 0);
  EXPECT_FALSE(packages->packageCostInfos.empty());
  std::vector<std::string> tokens = {"Missions"};
  std::function<void(pf::Transform*)> collect = [&](pf::Transform* node) {
    for (int i = 0; i < node->childCount(); ++i) {
      pf::Transform* child = node->GetChild(i);
      tokens.push_back(child->gameObject()->Name());
      // Each package's path leads back to it.
      EXPECT_EQ(packages->GetPackageNodeByName(child->gameObject()->Name()), child);
      collect(child);
    }
  };
  collect(packages->RootNode());
  ExpectTranslated(tokens);
}

}  // namespace
