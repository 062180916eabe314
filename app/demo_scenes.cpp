#include "app/demo_scenes.h"

#include "app/popup_demo.h"

namespace app {

void RegisterDemoScenes(pf::Engine& engine) {
  engine.RegisterScene(PopupDemoScreen::kSceneName, PopupDemoScreen::Build);
}

}  // namespace app
