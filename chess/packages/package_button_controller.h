#pragma once
// One package of the list: its name, and its lock mask and price while it is locked. A press on a
// package group opens the view of its sub-tree, locked or not; a press on a leaf does nothing.
#include <string>

#include "platform/core/object.h"

namespace pf {
class Button;
class Text;
}  // namespace pf

namespace Orvik::View {

class PackageButtonController : public pf::Component {
 public:
  pf::Ref<pf::Text> packageNameText;
  pf::Ref<pf::GameObject> maskObj;
  pf::Ref<pf::Text> packageCostText;
  pf::Ref<pf::GameObject> packageCostPanelObj;
  // The button pressed; the one on this object unless set.
  pf::Ref<pf::Button> button;
  // The price last shown; 0 when unlocked.
  int packageCost = 0;
  pf::Transform* packageNodeT = nullptr;

  void Init(pf::Transform* node);
  void UpdatePackageStatus();
  // The price, 0 once the package's unlock flag is set: the mask and "X" + price while it is not 0.
  void CheckPackageAvailability(const std::string& packageName, bool checkOpenPackageHierarchy);
  bool IsPackageHierarchyAvailable(const std::string& /*packageName*/) const { return true; }
  // Shows the view of the node's sub-tree, when the top view is ready to move.
  void CheckOpenPackageHierarchy(const std::string& packageName, pf::Transform* node);

 private:
  bool listening = false;
};

}  // namespace Orvik::View
