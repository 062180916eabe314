#pragma once
// The full-screen list of the packages of one node of the package tree: a button per active
// child, in order, each showing its lock; a press on a package group stacks a further view for
// its sub-tree.
#include <string>

#include "platform/core/object.h"
#include "platform/core/resources.h"
#include "ui/screens/view_manager.h"

namespace pf {
class ScrollRect;
class Text;
}  // namespace pf

namespace Orvik::View {

class PackageSelectionView : public SelfDestroyView, public IPackageSelectionView {
 public:
  // Lists of this many children or fewer do not scroll.
  static constexpr int kMaxUnscrolledPackages = 5;

  pf::Ref<pf::Text> titleText;
  pf::Ref<pf::ScrollRect> scrollRect;
  pf::Ref<pf::GameObject> packageButtonsHolder;
  // Makes one package button (an object with a PackageButtonController).
  pf::TemplateBuilder packageButtonPrefab;
  bool autoCreatePackageButtons = true;
  std::string packagePath;
  // The node shown.
  pf::Transform* packageNodeT = nullptr;

  // The tree's root node; nothing without a package tree.
  void Init() override;
  // Keeps the node, starts its introduction story (and gives the story player the next package
  // for its next story), titles the view, lists the node's active
  // children and pushes the view; a missing node stops after it is kept.
  void Init(pf::Transform* node) override;
  // Every button looks at its lock again (a package unlocked meanwhile loses its mask).
  void Resume() override;
  void ClearPackageButtons();
};

}  // namespace Orvik::View
