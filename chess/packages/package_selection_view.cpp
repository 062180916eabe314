#include "chess/packages/package_selection_view.h"

#include "platform/core/log.h"

namespace Orvik::View {

void PackageSelectionView::Init() { SelfDestroyView::Init(); }

void PackageSelectionView::Init(pf::Transform* node) {
  packageNodeT = node;
  if (!node) {
    pf::Log::Warning("package selection view init without a node");
    return;
  }
  pf::Log::Warning("package selection view init with node name : " + node->gameObject()->Name());
  Init();
}

}  // namespace Orvik::View
