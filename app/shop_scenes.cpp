/*
 * Registers two scenes that share one builder: a canvas with the balance bar and a screen whose
 * coroutine does the rest. The coroutine waits for the popup registry and opens the shop popup.
 * With the overlay flag set it then waits for the purchase manager and buys the first configured
 * product.
 */
#include "app/shop_scenes.h"

#include "app/level_screens.h"
#include "app/links.h"

#include "economy/iap_manager.h"
#include "economy/item_manager.h"
#include "economy/shop/purchase_manager.h"
#include "economy/ui/balance_widgets.h"
#include "foundation/localization.h"
#include "online/resource_manager.h"
#include "platform/core/routine.h"
#include "platform/store/store_overlay.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "ui/popups/standard_popups.h"
#include "ui/screens/base_screen.h"

namespace app {
namespace {

// Opens the shop once the popups are registered; with overlay, then buys the first diamond product.
class ShopScreen : public BaseScreen {
 public:
  bool overlay = false;
  void Start() override {
    BaseScreen::Start();
    StartCoroutine(Open());
  }

 private:
  pf::Routine Open() {
    co_await pf::WaitUntil{[] { return ResourceManager::IsPopupRegistryReady(); }};
    OpenPopup("Popups/ShopViewPopup");
    if (!overlay) co_return;
    // Purchase is called on this manager below, so both it and its controller have to exist first.
    co_await pf::WaitUntil{[] {
      auto* manager = PellmoraKit::PurchaseManager::Instance();
      return manager && manager->Controller();
    }};
    IapManager* iap = IapManager::Instance();
    // With no manager or an empty product list nothing is bought; front() below needs at least one
    // entry.
    if (!iap || iap->GameConfig.IapItems.empty()) co_return;
    // Asks the player even where no window shows it, for a look at the overlay.
    if (!iap->Store()->confirm) pf::StoreOverlay::Attach(*iap->Store(), OverlayTexts);
    PellmoraKit::PurchaseManager::Instance()->Purchase(iap->GameConfig.IapItems.front().StoreId, this);
  }
};

void Build(bool overlay) {
  pf::GameObject* canvasObject = BuildScreenCanvas({0.3f, 0.55f, 0.85f, 1});
  auto* canvas = canvasObject->GetComponent<pf::Canvas>();
  BalanceWidgets::BuildTopBar(canvasObject);
  auto* screen = canvasObject->AddComponent<ShopScreen>();
  screen->Canvas = canvas;
  // Has to be set before Open gets past its first wait, where the flag is read.
  screen->overlay = overlay;
}

}  // namespace

void RegisterShopScenes(pf::Engine& engine) {
  engine.RegisterScene(kShopScene, [](pf::Scene&) { Build(false); });
  engine.RegisterScene(kStoreOverlayScene, [](pf::Scene&) { Build(true); });
}

}  // namespace app
