#include "app/demo_scenes.h"

#include "app/economy_demo.h"
#include "app/popup_demo.h"
#include "app/scroll_list_demo.h"

namespace app {

void RegisterDemoScenes(pf::Engine& engine) {
  engine.RegisterScene(PopupDemoScreen::kSceneName, PopupDemoScreen::Build);
  engine.RegisterScene(EconomyDemoScreen::kRewardScene, EconomyDemoScreen::BuildRewards);
  engine.RegisterScene(EconomyDemoScreen::kInventoryScene, EconomyDemoScreen::BuildInventory);
  engine.RegisterScene(ScrollListDemoScreen::kSceneName, ScrollListDemoScreen::Build);
}

}  // namespace app
