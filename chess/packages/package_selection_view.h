#pragma once
// The chess puzzles' package selection view, as the view stack opens it.
#include "platform/core/object.h"
#include "ui/screens/view_manager.h"

namespace Orvik::View {

class PackageSelectionView : public SelfDestroyView, public IPackageSelectionView {
 public:
  // The package node the view was opened for; empty for the plain set-up.
  pf::Transform* packageNodeT = nullptr;

  // Shows the view and pushes it.
  void Init() override;
  // Keeps the node and then sets the view up; a missing node stops here.
  void Init(pf::Transform* node) override;
};

}  // namespace Orvik::View
