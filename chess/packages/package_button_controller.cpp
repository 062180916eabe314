/*
 * Drives one button of a package list from a node of the package tree. Init binds the node, and
 * the lock state is then worked out from two sources, the price list and the package's unlock
 * flag, both read afresh at each check. UpdatePackageStatus repeats that check for the bound node,
 * while a press hands the node to the view manager to open its children.
 */
#include "chess/packages/package_button_controller.h"

#include "chess/packages/level_package_manager.h"
#include "foundation/localization.h"
#include "foundation/values.h"
#include "platform/core/log.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "ui/screens/view_manager.h"

namespace Orvik::View {

void PackageButtonController::Init(pf::Transform* node) {
  packageNodeT = node;
  if (!node) return;
  const std::string name = node->gameObject()->Name();
  if (pf::Text* label = packageNameText.Get()) label->text = Translations::Translate(name, name);
  if (node->childCount() > 0) {
    pf::Log::Warning("is not leaf");
    CheckPackageAvailability(name, false);
    pf::Log::Warning("check package avail of " + name + ", " + (IsPackageHierarchyAvailable(name) ? "True" : "False"));
  } else {
    pf::Log::Warning("is leaf!!!");
    CheckPackageAvailability(name, false);
  }
  pf::Button* pressed = button ? button.Get() : GetComponent<pf::Button>();
  // The listener is added once even if Init runs again, so one press does not open several views.
  // It reads packageNodeT at the time of the press and so follows a node bound later.
  if (pressed && !listening) {
    listening = true;
    pressed->onClick.Add([self = pf::Ref<PackageButtonController>(this)] {
      PackageButtonController* controller = self.Get();
      if (!controller || !controller->packageNodeT || controller->packageNodeT->childCount() == 0) return;
      controller->CheckOpenPackageHierarchy(controller->packageNodeT->gameObject()->Name(), controller->packageNodeT);
    });
  }
}

void PackageButtonController::UpdatePackageStatus() {
  if (packageNodeT) CheckPackageAvailability(packageNodeT->gameObject()->Name(), false);
}

void PackageButtonController::CheckPackageAvailability(const std::string& packageName, bool) {
  LevelPackageManager* packages = LevelPackageManager::Instance();
  // A package with no price entry gets 0 here and so counts as unlocked, as does every package
  // when there is no manager.
  int price = packages ? packages->GetPackageCost(packageName) : 0;
  // The flag is stored under the package's own name and overrides the price: a package priced 30
  // ends at 0 once its flag is set.
  if (Values::IsTriggered(packageName)) {
    pf::Log::Warning("package " + packageName + " has been unlocked");
    price = 0;
  }
  pf::Log::Warning("during check package availability : " + std::to_string(price));
  if (price != 0) {
    pf::Log::Warning("mask setactive to true");
    if (pf::GameObject* mask = maskObj.Get()) mask->SetActive(true);
    if (pf::Text* label = packageCostText.Get()) label->text = "X" + std::to_string(price);
    if (pf::GameObject* panel = packageCostPanelObj.Get()) panel->SetActive(true);
  } else {
    pf::Log::Warning("mask setactive to false");
    if (pf::GameObject* mask = maskObj.Get()) mask->SetActive(false);
  }
  packageCost = price;
}

void PackageButtonController::CheckOpenPackageHierarchy(const std::string&, pf::Transform* node) {
  if (ViewManager* views = ViewManager::Instance()) views->ShowPackageSelectionView(node);
}

}  // namespace Orvik::View
