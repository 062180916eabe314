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
#include "economy/ui/reward_views.h"
#include "foundation/values.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/graphic.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "ui/screens/base_screen.h"
#include "support/screen_layout.h"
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

// The shop scene at the window's size, its list shown.
class ShopListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    folder = pf::PlayerPrefs::DataFolder();
    pf::PlayerPrefs::SetDataFolder(dir.path.string());
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    ASSERT_TRUE(screenRenderer.ok());
    runner = std::make_unique<pf::HeadlessRunner>();
    app::ConnectShop();
    app::RegisterScenes(runner->engine());
    ASSERT_TRUE(runner->engine().LoadSceneNow(app::kShopScene));
    ASSERT_TRUE(runner->StepUntil([] { return pf::GameObject::FindObjectOfType<PellmoraKit::ShopViewPopup>(); }, 300));
    runner->StepSeconds(1);  // opened
    view = pf::GameObject::FindObjectOfType<PellmoraKit::ShopViewPopup>()->GetShopView();
    ASSERT_TRUE(view);
    scroll = view->scrollRect.Get();
    ASSERT_TRUE(scroll);
  }
  void TearDown() override {
    runner.reset();
    pf::PlayerPrefs::SetDataFolder(folder);
  }
  float ContentY() const { return view->contentRT->anchoredPosition().y; }

  TempDir dir;
  std::string folder;
  ScreenLayout::WindowSizedRenderer screenRenderer;
  std::unique_ptr<pf::HeadlessRunner> runner;
  PellmoraKit::ShopView* view = nullptr;
  pf::ScrollRect* scroll = nullptr;
};

// The wheel over the list (over a cell's button too) scrolls it, notch by notch, and stops at its
// top.
TEST_F(ShopListTest, TheWheelScrollsTheList) {
  const float top = ContentY();
  auto* cell = view->gameObject()->GetComponentInChildren<PellmoraKit::PurchasableItem>();
  ASSERT_TRUE(cell);
  pf::Input::InjectPointerMove(ScreenLayout::ScreenCenter(cell->GetComponentInChildren<pf::Button>()->gameObject()));
  pf::Input::InjectScroll({0, -3});  // three notches towards the player
  runner->Step();
  EXPECT_FLOAT_EQ(ContentY(), top + 3 * scroll->scrollSensitivity);
  for (int i = 0; i < 2; ++i) {
    pf::Input::InjectScroll({0, 2});
    runner->Step();
  }
  EXPECT_FLOAT_EQ(ContentY(), top);
}

// A press while the list glides after a fling stops it where it is, and the release still clicks
// the button under the finger, as a phone's list does.
TEST_F(ShopListTest, APressStopsTheGlideAndItsReleaseClicksTheButton) {
  const pf::Vec2 middle{270, 480};
  ScreenLayout::Drag(*runner, middle, {0, 300}, 4);
  runner->Step(1);
  ASSERT_GT(scroll->velocity().y, 100) << "the fling glides on";
  // A button of the list that the glide has brought to the middle of the window.
  pf::Button* buy = nullptr;
  for (pf::Button* b : view->gameObject()->GetComponentsInChildren<pf::Button>())
    if (const pf::Vec2 c = ScreenLayout::ScreenCenter(b->gameObject()); c.y > 300 && c.y < 660 && c.x > 100 && c.x < 440) {
      buy = b;
      break;
    }
  ASSERT_TRUE(buy);
  int clicks = 0;
  buy->onClick.Add([&] { ++clicks; });
  const pf::Vec2 at = ScreenLayout::ScreenCenter(buy->gameObject());
  ASSERT_TRUE(pf::Rect({0, 0, 540, 960}).Contains(at));
  pf::Input::InjectPointerDown(at);
  runner->Step();
  const float held = ContentY();
  EXPECT_EQ(scroll->velocity(), pf::Vec2{});
  runner->Step(5);
  EXPECT_FLOAT_EQ(ContentY(), held) << "the list stays under the held finger";
  EXPECT_TRUE(pf::Rect(ScreenLayout::ScreenRect(buy->gameObject())).Contains(at));
  pf::Input::InjectPointerMove(at + pf::Vec2{3, 2});
  runner->Step();
  // The finger lifts there and moves on before the next frame (frames are long while the list
  // draws its glide): the release is where the finger lifted.
  pf::Input::InjectPointerUp(at + pf::Vec2{3, 2});
  pf::Input::InjectPointerMove(at + pf::Vec2{0, -200});
  runner->Step(2);
  EXPECT_EQ(clicks, 1);
  EXPECT_FLOAT_EQ(ContentY(), held);
}

// A fling whose release and the pointer's next move come in one frame ends where it was let go:
// the move after the release does not drag the list.
TEST_F(ShopListTest, AMoveAfterTheReleaseInTheSameFrameDoesNotDrag) {
  const pf::Vec2 middle{270, 480};
  pf::Input::InjectPointerDown(middle);
  runner->Step();
  for (int i = 1; i <= 4; ++i) {
    pf::Input::InjectPointerMove(middle + pf::Vec2{0, 75.f * i});
    runner->Step();
  }
  const float released = ContentY();
  pf::Input::InjectPointerUp(middle + pf::Vec2{0, 300});
  pf::Input::InjectPointerMove(middle + pf::Vec2{0, -100});
  scroll->inertia = false;
  runner->Step();
  EXPECT_FLOAT_EQ(ContentY(), released);
}

// Each pack's contents read at a size near the shop's other amounts and stay inside their frames,
// which stay inside the pack's own frame, clear of its buy button.
TEST_F(ShopListTest, PackContentsAreReadableAndInsideTheirFrames) {
  using namespace ScreenLayout;
  auto packs = view->gameObject()->GetComponentsInChildren<PellmoraKit::PurchasableItemPack>();
  ASSERT_FALSE(packs.empty());
  for (auto* pack : packs) {
    SCOPED_TRACE(pack->titleText->text);
    const pf::Rect packInside = FrameInside(pack->gameObject());
    const pf::Rect buy = ScreenRect(pack->purchaseButton->gameObject());
    auto cells = pack->rewardsRenderer->Cells();
    ASSERT_FALSE(cells.empty());
    for (RewardPanelRenderer* cell : cells) {
      pf::Text* amount = cell->rewardText.Get();
      SCOPED_TRACE(amount->text);
      const pf::Rect frame = ScreenRect(cell->gameObject()), inside = FrameInside(cell->gameObject());
      const pf::Rect text = TextScreenRect(amount);
      EXPECT_GT(text.width, 0);
      EXPECT_TRUE(Inside(text, inside)) << Describe(text) << " in " << Describe(inside);
      EXPECT_FALSE(Overlap(ScreenRect(cell->rewardImg->gameObject()), text)) << "the picture covers the amount";
      EXPECT_GE(amount->GetLayout().fontSize, 28) << "tiny beside the shop's other amounts";
      EXPECT_TRUE(Inside(frame, packInside)) << Describe(frame) << " in " << Describe(packInside);
      EXPECT_FALSE(Overlap(frame, buy));
    }
  }
}

// The close button of every popup of the shop that is as wide as the screen lies wholly on it.
TEST_F(ShopListTest, TheShopsCloseButtonsAreOnTheScreen) {
  auto* screen = pf::GameObject::FindObjectOfType<BaseScreen>();
  ASSERT_TRUE(screen);
  const pf::Rect window{0, 0, ScreenLayout::kWidth, ScreenLayout::kHeight};
  for (const char* key : {"Popups/ShopViewPopup", "Popups/ShopPopup", "Popups/IAPBuyDiamondsPopup",
                          "Popups/DiamondBuyCoinsPopup"}) {
    SCOPED_TRACE(key);
    screen->CloseAllPopups(true);
    runner->Step();
    Popup* popup = screen->OpenPopup<Popup>(key);
    ASSERT_TRUE(popup);
    runner->StepSeconds(1);
    pf::GameObject* close = popup->closeButtonObj.Get();
    ASSERT_TRUE(close);
    const pf::Rect at = ScreenLayout::ScreenRect(close);
    EXPECT_TRUE(ScreenLayout::Inside(at, window, 0)) << ScreenLayout::Describe(at);
  }
}

}  // namespace
