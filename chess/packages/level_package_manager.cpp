/*
 * Turns a JSON package tree into a hierarchy of game objects and answers questions about names,
 * order, paths and prices from it. LoadTree removes the old tree, has CheckTree inspect the whole
 * document and only then builds, so BuildNode can read fields without testing them. Names are
 * unique across the tree, which lets a bare name identify a package in every lookup. Prices live
 * in a separate list beside the objects.
 */
#include "chess/packages/level_package_manager.h"

#include <set>

#include "platform/core/log.h"
#include "platform/core/resources.h"

namespace Orvik {

namespace {

// Returns an empty string for a good node, otherwise the first problem found, depth first. The set
// of names is shared by the whole recursion, so a repeat counts even under a different parent.
std::string CheckNode(const pf::Json& node, const std::string& where, std::set<std::string>& names) {
  if (!node.is_object()) return where + " is not an object";
  auto name = node.find("name");
  if (name == node.end() || !name->is_string() || name->get<std::string>().empty())
    return where + " has no name";
  const std::string text = name->get<std::string>();
  // A search by name starts at the root, which would answer in place of such a package.
  if (text == LevelPackageManager::kRootName) return where + " takes the root's name";
  if (!names.insert(text).second) return "package " + text + " appears twice";
  if (auto active = node.find("active"); active != node.end() && !active->is_boolean())
    return "package " + text + ": active is not true or false";
  auto children = node.find("children");
  if (children == node.end()) return "";
  if (!children->is_array()) return "package " + text + ": children is not a list";
  for (size_t i = 0; i < children->size(); ++i)
    if (auto why = CheckNode((*children)[i], "child " + std::to_string(i) + " of " + text, names); !why.empty())
      return why;
  return "";
}

// Needs a node that CheckNode accepted, since at() throws when the name is missing. A node without
// "active" is switched on.
void BuildNode(const pf::Json& node, pf::GameObject* parent) {
  pf::GameObject* object = pf::GameObject::Create(node.at("name").get<std::string>(), parent);
  if (auto children = node.find("children"); children != node.end())
    for (const pf::Json& child : *children) BuildNode(child, object);
  object->SetActive(node.value("active", true));
}

// Tests a node before its children, and the start node too; null when nothing matches.
pf::Transform* FindPreOrder(pf::Transform* node, const std::string& name) {
  if (node->gameObject()->Name() == name) return node;
  for (int i = 0; i < node->childCount(); ++i)
    if (pf::Transform* found = FindPreOrder(node->GetChild(i), name)) return found;
  return nullptr;
}

// The start node is not part of the path: below a root holding A, which holds B, the name B gives
// "A/B". An empty result means not found, which works because package names are never empty.
std::string PathBelow(pf::Transform* node, const std::string& name) {
  for (int i = 0; i < node->childCount(); ++i) {
    pf::Transform* child = node->GetChild(i);
    const std::string& childName = child->gameObject()->Name();
    if (childName == name) return childName;
    if (std::string below = PathBelow(child, name); !below.empty()) return childName + "/" + below;
  }
  return "";
}

}  // namespace

std::string LevelPackageManager::CheckTree(const pf::Json& tree) {
  if (!tree.is_object()) return "the package tree is not an object";
  auto packages = tree.find("packages");
  if (packages == tree.end() || !packages->is_array()) return "the package tree has no list of packages";
  // Filled by the package loop first, so that each price can be checked against the complete set
  // of names.
  std::set<std::string> names;
  for (size_t i = 0; i < packages->size(); ++i)
    if (auto why = CheckNode((*packages)[i], "package " + std::to_string(i), names); !why.empty()) return why;
  auto prices = tree.find("prices");
  if (prices == tree.end()) return "";
  if (!prices->is_array()) return "the package prices are not a list";
  for (const pf::Json& price : *prices) {
    // The type tests come before the value is read, and the upper limit of 1000000000 lets
    // LoadTree read the cost as an int without overflow.
    auto name = price.find("packageName");
    auto cost = price.find("packageCost");
    if (!price.is_object() || name == price.end() || !name->is_string() || cost == price.end() ||
        !cost->is_number_integer() || cost->get<long long>() < 0 || cost->get<long long>() > 1000000000)
      return "a package price is not a name and a whole number from 0";
    if (!names.count(name->get<std::string>())) return "the price of " + name->get<std::string>() + " names no package";
  }
  return "";
}

// The old nodes and prices go before the check, so a refused tree leaves the manager empty, not
// with its former content.
bool LevelPackageManager::LoadTree(const pf::Json& tree) {
  for (pf::GameObject* child : gameObject()->Children()) pf::DestroyImmediate(child);
  packageCostInfos.clear();
  if (std::string why = CheckTree(tree); !why.empty()) {
    pf::Log::Error("package tree not loaded: " + why);
    return false;
  }
  for (const pf::Json& node : tree.at("packages")) BuildNode(node, gameObject());
  if (auto prices = tree.find("prices"); prices != tree.end())
    for (const pf::Json& price : *prices)
      packageCostInfos.push_back({price.at("packageName").get<std::string>(), price.at("packageCost").get<int>()});
  return true;
}

// A missing asset returns before LoadTree is called, so here the tree loaded earlier stays.
bool LevelPackageManager::LoadTreeAsset(const std::string& key) {
  auto json = pf::Resources::LoadJson(key);
  if (!json) {
    pf::Log::Error("package tree not loaded: no asset " + key);
    return false;
  }
  return LoadTree(*json);
}

// The first entry for a name wins. A package without a price gives 0, the same as one priced at 0.
int LevelPackageManager::GetPackageCost(const std::string& packageName) const {
  for (const PackageCostInfo& info : packageCostInfos)
    if (info.packageName == packageName) return info.packageCost;
  return 0;
}

pf::Transform* LevelPackageManager::GetPackageNodeByName(const std::string& packageName) {
  return FindPreOrder(RootNode(), packageName);
}

// The path leaves out the root, and is empty for an unknown name.
std::string LevelPackageManager::PackageNameToResourcePath(const std::string& packageName) {
  return PathBelow(RootNode(), packageName);
}

// Gives the next sibling's name, whether or not that sibling is active. An unknown name, the root
// and a last sibling give nothing; the search does not move on to the parent's next sibling.
std::optional<std::string> LevelPackageManager::GetNextPackageName(const std::string& packageName) {
  pf::Log::Warning("about to get package node : " + packageName);
  pf::Transform* node = GetPackageNodeByName(packageName);
  if (!node) return std::nullopt;
  pf::Transform* parent = node->parent();
  const int index = node->GetSiblingIndex();
  pf::Log::Warning("get packageNode with name : " + node->gameObject()->Name());
  pf::Log::Warning("it has sibling index : " + std::to_string(index));
  pf::Log::Warning("its parent : " + (parent ? parent->gameObject()->Name() : std::string("none")));
  // With three siblings, index 1 passes because 2 < 3, while index 2 is the last and gives
  // nothing. The root is refused even if it has a parent and siblings in the scene.
  if (!parent || node == RootNode() || index + 1 >= parent->childCount()) return std::nullopt;
  return parent->GetChild(index + 1)->gameObject()->Name();
}

}  // namespace Orvik
