/*
 * Shows the package selection view in a scene of its own. The builder loads the package tree,
 * gives the view manager its canvas and the function that builds the view, and adds the story
 * layer. A small component opens the view from its Start, when those objects are in place.
 */
#include "app/package_view_demo.h"

#include "chess/packages/level_package_manager.h"
#include "chess/packages/package_view_look.h"
#include "foundation/game_context.h"
#include "foundation/values.h"
#include "platform/core/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "progression/story/story_layer.h"
#include "ui/screens/view_manager.h"

namespace app {
namespace {

// Opens the root's view once the scene runs.
class OpenPackagesOnStart : public pf::Component {
 public:
  void Start() override {
    // Without a view manager the scene just stays empty.
    if (auto* views = Orvik::View::ViewManager::Instance()) views->ShowPackageSelectionView();
  }
};

void BuildPackageViewScene(pf::Scene&) {
  pf::GameObject* canvas = pf::CreateUIObject("Canvas");
  canvas->AddComponent<pf::Canvas>()->referenceResolution = {1080, 1920};
  pf::GameObject::Create(Orvik::LevelPackageManager::kRootName)
      ->AddComponent<Orvik::LevelPackageManager>()
      ->LoadTreeAsset();
  auto* views = pf::GameObject::Create("ViewManager")->AddComponent<Orvik::View::ViewManager>();
  views->viewCanvasT = canvas;
  // A function rather than a built object: the view manager gets the builder and the view is not
  // made here.
  views->packageSelectionViewPrefab = Orvik::View::BuildPackageSelectionView;
  PellmoraKit::StoryLayer::Build();
  pf::GameObject::Create("OpenPackages")->AddComponent<OpenPackagesOnStart>();
}

}  // namespace

void RegisterPackageViewScene(pf::Engine& engine) {
  // Leaving the scene unregistered means a release build can't load it by name either.
  if (GameContext::Of(engine).Own<BuildFlags>().releaseVersion) return;
  engine.RegisterScene(kPackageViewScene, BuildPackageViewScene);
}

}  // namespace app
