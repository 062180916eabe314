#pragma once
// The look of the package views on our UI art: the templates the view manager and the package
// selection view build their views and buttons from.
#include "platform/core/object.h"

namespace Orvik::View {

// A full-screen package selection view: the title, and a vertical list in a framed scroll area.
pf::GameObject* BuildPackageSelectionView(pf::GameObject* parent);
// A package button: the package's name, a lock mask over it and the price panel at its right.
pf::GameObject* BuildPackageButton(pf::GameObject* parent);

}  // namespace Orvik::View
