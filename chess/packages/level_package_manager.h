#pragma once
// The tree of the puzzle packages ("missions"): named nodes under the manager's own object, the
// root, each a package group with children or a leaf package, in order, active or not; and the
// unlock prices. The tree and the prices come from a data asset (kTreeAsset).
#include <optional>
#include <string>
#include <vector>

#include "foundation/singleton.h"
#include "platform/core/json.h"
#include "platform/core/object.h"

namespace Orvik {

struct PackageCostInfo {
  std::string packageName;
  int packageCost = 0;
};

class LevelPackageManager : public Singleton<LevelPackageManager> {
 public:
  static constexpr const char* kTreeAsset = "Chess/PackageTree";
  // The root node's name, which the views show as the missions' title.
  static constexpr const char* kRootName = "LevelPackageManager";

  std::vector<PackageCostInfo> packageCostInfos;

  // Replaces the tree and the prices with those of the asset's JSON: {"packages": [node...],
  // "prices": [{"packageName", "packageCost"}...]}, a node {"name", "active" (default true),
  // "children" [node...]}. A malformed tree leaves no tree and no prices, with an error line
  // naming what is wrong; the result says whether it was taken.
  bool LoadTree(const pf::Json& tree);
  // The same from the data asset; false when it is missing or malformed.
  bool LoadTreeAsset(const std::string& key = kTreeAsset);
  // Why a tree asset's JSON is not a tree; empty when it is one.
  static std::string CheckTree(const pf::Json& tree);

  pf::Transform* RootNode() { return &transform(); }
  // The first price entry of that name; 0 when there is none.
  int GetPackageCost(const std::string& packageName) const;
  // Pre-order from the root itself, children in order; the first node of that name.
  pf::Transform* GetPackageNodeByName(const std::string& packageName);
  // The names from below the root down to the package, joined by "/"; empty when no node below
  // the root has that name.
  std::string PackageNameToResourcePath(const std::string& packageName);
  // The node that follows the package's node among its parent's children, inactive ones too;
  // none for the last child, the root or a name no node has.
  std::optional<std::string> GetNextPackageName(const std::string& packageName);
};

}  // namespace Orvik
