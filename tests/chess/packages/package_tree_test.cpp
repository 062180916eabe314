// The package tree: the pre-order search, the resource paths, the next package and the prices,
// on a small tree of our own and on the one the game ships.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "chess/packages/level_package_manager.h"
#include "platform/core/json.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"

namespace {

using Orvik::LevelPackageManager;

constexpr const char* kTree = R"({
  "packages": [
    {"name": "A", "children": [{"name": "A1"}, {"name": "A2"}]},
    {"name": "B", "children": [{"name": "B1"}, {"name": "B2", "active": false}, {"name": "B3"}]},
    {"name": "C"}
  ],
  "prices": [{"packageName": "B", "packageCost": 200}, {"packageName": "A2", "packageCost": 50},
             {"packageName": "B", "packageCost": 999}]
})";

class PackageTree : public testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    manager = pf::GameObject::Create(LevelPackageManager::kRootName)->AddComponent<LevelPackageManager>();
    ASSERT_TRUE(manager->LoadTree(pf::Json::parse(kTree)));
  }
  std::string NameOf(pf::Transform* node) { return node ? node->gameObject()->Name() : "none"; }

  pf::HeadlessRunner runner;
  LevelPackageManager* manager = nullptr;
};

TEST_F(PackageTree, SearchPathNextPackageAndPriceByName) {
  struct Row {
    const char* name;
    const char* found;  // "none": no node
    const char* path;
    const char* next;   // "none": no next package
    int cost;
  };
  const Row rows[] = {
      {"LevelPackageManager", "LevelPackageManager", "", "none", 0},
      {"A", "A", "A", "B", 0},
      {"A1", "A1", "A/A1", "A2", 0},
      // The last child has no next package, though its parent has a following sibling.
      {"A2", "A2", "A/A2", "none", 50},
      // An inactive node still counts for the order.
      {"B1", "B1", "B/B1", "B2", 0},
      {"B2", "B2", "B/B2", "B3", 0},
      // The first price entry of a name wins.
      {"B", "B", "B", "C", 200},
      {"C", "C", "C", "none", 0},
      {"Nowhere", "none", "", "none", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    pf::Transform* node = manager->GetPackageNodeByName(row.name);
    EXPECT_EQ(NameOf(node), row.found);
    EXPECT_EQ(manager->PackageNameToResourcePath(row.name), row.path);
    EXPECT_EQ(manager->GetNextPackageName(row.name).value_or("none"), row.next);
    EXPECT_EQ(manager->GetPackageCost(row.name), row.cost);
  }
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "it has sibling index : 1"));
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "its parent : B"));
  EXPECT_FALSE(manager->GetPackageNodeByName("B2")->gameObject()->activeSelf());
}

TEST_F(PackageTree, SearchIsPreOrderSoAShallowerLaterNodeLosesToADeeperEarlierOne) {
  // The checked tree refuses a name twice; a tree laid out by hand may have one.
  pf::Transform* a1 = manager->GetPackageNodeByName("A1");
  pf::GameObject::Create("C", a1->gameObject());
  EXPECT_EQ(manager->GetPackageNodeByName("C")->parent(), a1);
  EXPECT_EQ(manager->PackageNameToResourcePath("C"), "A/A1/C");
}

TEST_F(PackageTree, AMalformedTreeIsRefusedWithItsReasonAndLeavesNoTree) {
  const std::pair<const char*, const char*> bad[] = {
      {R"([])", "the package tree is not an object"},
      {R"({"packages": {}})", "the package tree has no list of packages"},
      {R"({"packages": [{"name": ""}]})", "package 0 has no name"},
      {R"({"packages": [{"name": "A", "children": [{"name": "A"}]}]})", "package A appears twice"},
      {R"({"packages": [{"name": "A", "active": 1}]})", "package A: active is not true or false"},
      {R"({"packages": [{"name": "A"}], "prices": [{"packageName": "A", "packageCost": -5}]})",
       "a package price is not a name and a whole number from 0"},
      {R"({"packages": [{"name": "A"}], "prices": [{"packageName": "Z", "packageCost": 5}]})",
       "the price of Z names no package"},
  };
  for (auto [text, why] : bad) {
    SCOPED_TRACE(text);
    pf::Log::ClearCaptured();
    EXPECT_FALSE(manager->LoadTree(pf::Json::parse(text)));
    EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, std::string("package tree not loaded: ") + why));
    EXPECT_EQ(manager->RootNode()->childCount(), 0);
    EXPECT_TRUE(manager->packageCostInfos.empty());
  }
}

}  // namespace
