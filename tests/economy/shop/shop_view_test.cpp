#include <gtest/gtest.h>

#include "economy/balances.h"
#include "economy/shop/shop_popups.h"
#include "economy/value_system.h"
#include "economy/shop/shop_view.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "shop_fixture.h"
#include "ui/popups/selection_popup.h"

using namespace PellmoraKit;

namespace {

class ShopViewTest : public ShopFixture {
 protected:
  void SetUp() override {
    ShopFixture::SetUp();
    ShopUi::RegisterTemplates();
    items->itemSystem.items = {Item{0, "ItemCookie", 10, "", true, 0, ""}, Item{2, "ItemCake", 80, "", true, 1, ""}};
  }
  void SetBalances(int coins, int diamonds) {
    items->AddCoins(coins - items->GetCoinNum());
    items->AddDiamonds(diamonds - items->GetDiamondNum());
  }
  BuyFruitPanel* ItemPanel(std::vector<ProductSystem::Product> products) {
    pf::GameObject* o = pf::CreateUIObject("Items", screen->gameObject());
    auto* panel = o->AddComponent<BuyFruitPanel>();
    panel->productSystem.products = std::move(products);
    panel->cellTemplate = [](pf::GameObject* parent) { return ShopLook::BuildProductCell(parent)->gameObject(); };
    panel->ParentScreen = screen;
    panel->Init();
    return panel;
  }
  template <class T>
  T* Front() const {
    return dynamic_cast<T*>(screen->GetCurrentPopup());
  }
};

}  // namespace

// The picker offers what the balance covers; too little opens the not-enough alert instead; the
// bought units give amount each, and the alert says how many.
TEST_F(ShopViewTest, ItemShopSellsWhatTheBalanceCovers) {
  BuyFruitPanel* panel = ItemPanel({{2, 5, EntityType::Coin, 100}});
  ASSERT_EQ(panel->productRenderers.size(), 1u);
  EXPECT_EQ(panel->productRenderers[0]->priceText->text, "100");
  EXPECT_EQ(panel->GetProduct(0), panel->productRenderers[0]->gameObject());
  EXPECT_EQ(panel->GetProduct(1), nullptr);

  SetBalances(99, 0);
  panel->productRenderers[0]->button->Press();
  ASSERT_TRUE(Front<AlertPopup>());
  EXPECT_EQ(FrontAlertText(), Translations::Translate("CoinNotEnough"));
  screen->CloseAllPopups();
  runner.Step(40);

  SetBalances(250, 0);
  panel->ProductOnClick(0);
  auto* picker = Front<NumberSelectionPopup>();
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->slider->maxValue(), 2);
  screen->CloseAllPopups();
  runner.Step(40);

  SetBalances(300, 0);
  panel->ProductOnClick(0);
  picker = Front<NumberSelectionPopup>();
  ASSERT_TRUE(picker);
  picker->slider->SetValue(3);
  picker->PurchaseButtonOnClicked();
  runner.Step();
  EXPECT_EQ(items->GetItemAmount(2), 15);
  EXPECT_EQ(items->GetCoinNum(), 0);
  EXPECT_NE(FrontAlertText().find("15"), std::string::npos);
  EXPECT_EQ(Count("buy_item_2"), 1);
}

// Coins for diamonds: paid, the coins given, the events counted; short of diamonds nothing changes.
// The exchange's diamond handler never credits diamonds.
TEST_F(ShopViewTest, CoinExchangeTakesDiamondsAndGivesCoins) {
  pf::GameObject* o = pf::CreateUIObject("Cell", screen->gameObject());
  auto* cell = o->AddComponent<BuyCoinPanel>();
  cell->entityType = EntityType::Gem;
  cell->cost = 90;
  cell->rewardCoinNum = 5000;
  SetBalances(0, 100);
  cell->OnPurchaseButtonPressed();
  EXPECT_EQ(items->GetDiamondNum(), 10);
  EXPECT_EQ(items->GetCoinNum(), 5000);
  EXPECT_EQ(PlayerPrefs::GetInt("diamonds_buy_coins"), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("diamonds_buy_coins_90"), 1);
  EXPECT_NE(FrontAlertText().find("5000"), std::string::npos);
  cell->OnPurchaseButtonPressed();
  EXPECT_EQ(items->GetDiamondNum(), 10);
  EXPECT_EQ(items->GetCoinNum(), 5000);

  // None of the holders of the unbound diamond handler credits diamonds.
  ShopUi::RegisterTemplates();
  auto* store = screen->OpenPopup<IAPBuyDiamondsPopup>("Popups/IAPBuyDiamondsPopup");
  auto* coins = screen->OpenPopup<DiamondBuyCoinsPopup>("Popups/DiamondBuyCoinsPopup");
  ASSERT_TRUE(store && coins);
  const std::vector<std::function<void(int)>> handlers = {
      [&](int n) { o->AddComponent<DiamondBuyCoinPanel>()->OnBuyButtonPressed(n); },
      [&](int n) { store->OnBuyButtonPressed(n); }, [&](int n) { coins->OnBuyButtonPressed(n); }};
  for (const auto& handler : handlers) handler(500);
  EXPECT_EQ(items->GetDiamondNum(), 10);
  EXPECT_EQ(PlayerPrefs::GetInt("diamonds_buy_coins"), 1);
}

// The older diamond store fills its cells and reports its opening and its first scroll once.
TEST_F(ShopViewTest, OlderDiamondStoreFillsItsCellsAndReportsOnce) {
  store->Initialize(Catalogue());
  auto* popup = screen->OpenPopup<IAPBuyDiamondsPopup>("Popups/IAPBuyDiamondsPopup");
  runner.Step();
  ASSERT_EQ(popup->purchasableItemList.size(), Lists().IapItems.size());
  EXPECT_EQ(popup->purchasableItemList[0]->priceText->text, "USD 0.99");
  popup->Init("out_of_bubbles_");
  popup->ScrollViewOnDragged();
  popup->ScrollViewOnDragged();
  EXPECT_EQ(PlayerPrefs::GetInt("open_iap_buy_diamonds_popup"), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("out_of_bubbles_open_iap_buy_diamonds_popup"), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("iap_store_scrolled"), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("out_of_bubbles_iap_store_scrolled"), 1);
}

// The shop popup fills its cells from the product lists; focusing a panel scrolls to it and then
// runs the callback; a panel type the column lacks neither scrolls nor calls back.
TEST_F(ShopViewTest, ShopColumnFillsItsCellsAndSnapsToAPanel) {
  store->Initialize(Catalogue());
  auto* popup = screen->OpenPopup<ShopViewPopup>("Popups/ShopViewPopup");
  ASSERT_TRUE(popup);
  runner.Step();
  ShopView* view = popup->GetShopView();
  ASSERT_TRUE(view);
  auto* diamonds = view->GetComponentInChildren<BuyDiamondPanel>();
  ASSERT_TRUE(diamonds);
  EXPECT_EQ(diamonds->purchasableItemList[0]->priceText->text, "USD 0.99");
  EXPECT_EQ(view->GetComponentInChildren<PurchasableItemPack>()->titleText->text, Translations::Translate("StarterPack"));

  const pf::Vec2 top = view->contentRT->anchoredPosition();
  bool called = false;
  view->FocusOnPanel<ShopViewPopup>([&] { called = true; });
  runner.StepSeconds(1);
  EXPECT_FALSE(called);
  EXPECT_EQ(view->contentRT->anchoredPosition(), top);

  view->FocusOnPanel<BuyFruitPanel>([&] { called = true; });
  runner.StepSeconds(ShopView::kSnapSeconds / 2);
  EXPECT_FALSE(called);
  runner.StepSeconds(ShopView::kSnapSeconds);
  EXPECT_TRUE(called);
  EXPECT_GT(view->contentRT->anchoredPosition().y, top.y + 100);

  view->SnapTo(nullptr, [&] { called = false; });
  EXPECT_TRUE(pf::Log::Contains("Cannot snap to null target!"));
  EXPECT_TRUE(called);
}

// The economy's shop hook opens the shop column; with the shop in front, it scrolls there instead.
TEST_F(ShopViewTest, ShortOfDiamondsTheShopOpens) {
  items->ShowShopPanel(screen, EntityType::Gem);
  runner.Step(2);
  ShopViewPopup* shop = Front<ShopViewPopup>();
  ASSERT_TRUE(shop);
  items->ShowShopPanel(screen, EntityType::Coin);
  runner.StepSeconds(1);
  EXPECT_EQ(Front<ShopViewPopup>(), shop);
  EXPECT_EQ(screen->CurrentPopups.size(), 1u);
  EXPECT_GT(shop->GetShopView()->contentRT->anchoredPosition().y, 100);
}

// The advertisement's coins come only once it gave its reward.
TEST_F(ShopViewTest, AdvertisementCoinsOnlyAfterTheReward) {
  std::function<void()> reward;
  ShopLinks::Get().playRewardedVideo = [&](std::function<void()> onRewarded) { reward = std::move(onRewarded); };
  ShopSettings::Current().rewardedAdCoins = 50;
  auto* popup = screen->OpenPopup<BuyCoinsPopup>("Popups/BuyCoinsPopup");
  runner.Step();
  EXPECT_EQ(popup->rewardText->text, "X50");
  const int coins = items->GetCoinNum();
  popup->ShowRewardedAd();
  EXPECT_EQ(items->GetCoinNum(), coins);  // closed before its reward: reward never runs
  reward();
  EXPECT_EQ(items->GetCoinNum(), coins + 50);
  EXPECT_NE(FrontAlertText().find("50"), std::string::npos);
  EXPECT_EQ(Count("coin_rewarded_video_onclick"), 1);
}

// Missing materials filled with diamonds: the price from the value table, paid, then the action.
TEST_F(ShopViewTest, DiamondFillPaysThenRunsTheAction) {
  const std::vector<EntityGap> gaps = {{EntityType::Coin, -1, 500}, {EntityType::Item, 2, 1}};
  const int price = ValueSystem::Shipped().GetEquivalentDiamondValueOfEntityGaps(gaps);
  ASSERT_GT(price, 0);
  int done = 0;
  for (int diamonds : {price - 1, price}) {
    SCOPED_TRACE(diamonds);
    screen->CloseAllPopups();
    runner.Step(40);
    SetBalances(0, diamonds);
    auto* popup = screen->OpenPopup<AlertDiamondFillPopup>("Popups/AlertDiamondFillPopup");
    popup->Init(gaps, "Need more", [&] { ++done; }, true);
    EXPECT_EQ(popup->buttonText->text, std::to_string(price));
    EXPECT_FALSE(popup->GetCloseButton()->activeSelf());
    popup->OnButtonPressed();
  }
  EXPECT_EQ(done, 1);
  EXPECT_EQ(items->GetDiamondNum(), 0);
}

// Every shop template opens as a popup on the screen, and closes again.
TEST_F(ShopViewTest, EveryTemplateOpensAsAPopup) {
  store->Initialize(Catalogue());
  for (const std::string& key : ShopUi::TemplateKeys()) {
    SCOPED_TRACE(key);
    Popup* popup = screen->OpenPopup(key);
    ASSERT_TRUE(popup);
    runner.Step();
    EXPECT_EQ(screen->GetCurrentPopup(), popup);
    popup->Close();
    runner.Step(40);
  }
  EXPECT_FALSE(screen->GetCurrentPopup());
}
