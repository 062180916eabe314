/*
 * Fills a full-screen list with the children of one package node. The Init without arguments picks
 * the root and passes it to the Init that takes a node, which does the work: story, title,
 * buttons, then the base class. When the view comes back to the top, Resume refreshes the existing
 * buttons instead of building them again.
 */
#include "chess/packages/package_selection_view.h"

#include "chess/packages/level_package_manager.h"
#include "chess/packages/package_button_controller.h"
#include "foundation/localization.h"
#include "platform/core/log.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"
#include "progression/story/story_manager.h"

namespace Orvik::View {

void PackageSelectionView::Init() {
  LevelPackageManager* packages = LevelPackageManager::Instance();
  if (!packages) pf::Log::Warning("package selection view without a package tree");
  // Without a manager the null node goes on to the other overload, which returns before the base
  // Init.
  Init(packages ? packages->RootNode() : nullptr);
}

void PackageSelectionView::Init(pf::Transform* node) {
  packageNodeT = node;
  if (!node) {
    pf::Log::Warning("package selection view init without a node");
    return;
  }
  const std::string& name = node->gameObject()->Name();
  pf::Log::Warning("package selection view init with node name : " + name);
  if (auto* stories = PellmoraKit::StoryManager::Instance()) {
    // The story player's next story is the one of the next package.
    if (!stories->nextPackageName)
      stories->nextPackageName = [](const std::string& packageName) {
        LevelPackageManager* packages = LevelPackageManager::Instance();
        return packages ? packages->GetNextPackageName(packageName).value_or("") : std::string();
      };
    stories->CheckStartIntroductionStory(name, {});
  }
  if (pf::Text* title = titleText.Get())
    title->text = Translations::Translate(name == LevelPackageManager::kRootName ? "Missions" : name, name);

  if (autoCreatePackageButtons) {
    // Old buttons go first, so a second Init does not list packages twice.
    ClearPackageButtons();
    // The count includes inactive children, which get no button: 5 children stay fixed, 6 scroll.
    if (pf::ScrollRect* scroll = scrollRect.Get()) scroll->vertical = node->childCount() > kMaxUnscrolledPackages;
    pf::GameObject* holder = packageButtonsHolder.Get();
    for (int i = 0; holder && packageButtonPrefab && i < node->childCount(); ++i) {
      pf::Transform* child = node->GetChild(i);
      if (!child->gameObject()->activeSelf()) continue;
      pf::GameObject* button = packageButtonPrefab(holder);
      if (!button) continue;
      // Moving each new button to the end keeps the list in the order of the node's children.
      button->transform().SetAsLastSibling();
      if (auto* controller = button->GetComponent<PackageButtonController>()) controller->Init(child);
    }
  }
  SelfDestroyView::Init();
}

void PackageSelectionView::Resume() {
  if (pf::GameObject* holder = packageButtonsHolder.Get())
    for (pf::GameObject* button : holder->Children())
      if (auto* controller = button->GetComponent<PackageButtonController>()) controller->UpdatePackageStatus();
  SelfDestroyView::Resume();
}

void PackageSelectionView::ClearPackageButtons() {
  if (pf::GameObject* holder = packageButtonsHolder.Get())
    for (pf::GameObject* button : holder->Children()) pf::DestroyImmediate(button);
}

}  // namespace Orvik::View
