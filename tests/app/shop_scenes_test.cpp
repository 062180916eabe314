// The shop scene as the program starts it: the store takes the configured products, the shop
// shows the store's prices, and a purchase from a cell reaches the player's balance once.
#include <gtest/gtest.h>

#include "app/links.h"
#include "app/scenes.h"
#include "app/shop_scenes.h"
#include "economy/iap_manager.h"
#include "economy/item_manager.h"
#include "economy/shop/product_config.h"
#include "economy/shop/purchase_manager.h"
#include "economy/shop/shop_cells.h"
#include "economy/shop/shop_view.h"
#include "foundation/values.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/text.h"
#include "support/temp_dir.h"

namespace {

TEST(ShopScenesTest, TheShopSellsTheConfiguredProducts) {
  pf::Log::SetQuiet(true);
  TempDir dir;
  const std::string folder = pf::PlayerPrefs::DataFolder();
  pf::PlayerPrefs::SetDataFolder(dir.path.string());
  pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  {
    pf::HeadlessRunner runner;
    app::ConnectShop();
    app::RegisterScenes(runner.engine());
    ASSERT_TRUE(runner.engine().LoadSceneNow(app::kShopScene));
    auto* purchases = PellmoraKit::PurchaseManager::Instance();
    ASSERT_TRUE(purchases);
    ASSERT_TRUE(runner.StepUntil([&] { return purchases->Controller() != nullptr; }, 30));
    IapManager* iap = IapManager::Instance();
    const IapProductLists configured = ProductConfig::LoadLists();
    ASSERT_FALSE(configured.IapItems.empty());
    EXPECT_EQ(iap->GameConfig.IapItems.size(), configured.IapItems.size());
    EXPECT_EQ(iap->GameConfig.subscriptionItems.size(), 2u);

    ASSERT_TRUE(runner.StepUntil([] { return pf::GameObject::FindObjectOfType<PellmoraKit::ShopViewPopup>(); }, 300));
    runner.Step(2);
    auto* cell = pf::GameObject::FindObjectOfType<PellmoraKit::PurchasableItem>();
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->priceText->text, *purchases->GetLocalizedPriceStr(configured.IapItems[0].StoreId));
    ItemManager* items = ItemManager::Instance();
    const int gems = items->GetDiamondNum();
    cell->OnPurchaseButtonPressed();
    runner.Step(2);
    EXPECT_EQ(items->GetDiamondNum(), gems + configured.IapItems[0].NumCoins);
    EXPECT_TRUE(iap->Store()->Pending().empty());
  }
  pf::PlayerPrefs::SetDataFolder(folder);
}

// A first scene without the economy leaves the store waiting past the check's wait; the next
// scene checks the subscriptions again.
TEST(ShopScenesTest, EachLoadedSceneChecksTheSubscriptions) {
  pf::Log::SetQuiet(true);
  TempDir dir;
  const std::string folder = pf::PlayerPrefs::DataFolder();
  pf::PlayerPrefs::SetDataFolder(dir.path.string());
  pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  // Saved as on, but the store holds no such subscription.
  Values::SetTriggered(Values::IS_SMALL_SUBSCRIPTION, 1);
  {
    pf::HeadlessRunner runner;
    app::ConnectShop();
    app::RegisterScenes(runner.engine());
    ASSERT_TRUE(runner.engine().LoadSceneNow("ArtGallery"));
    runner.StepSeconds(IapManager::kStoreWaitSeconds + 1);
    EXPECT_TRUE(Values::IsTriggered(Values::IS_SMALL_SUBSCRIPTION));
    ASSERT_TRUE(runner.engine().LoadSceneNow(app::kShopScene));
    runner.Step(5);
    EXPECT_FALSE(Values::IsTriggered(Values::IS_SMALL_SUBSCRIPTION));
  }
  pf::PlayerPrefs::SetDataFolder(folder);
}

}  // namespace
