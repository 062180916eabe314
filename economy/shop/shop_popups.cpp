/*
 * Drives the popups that hand out coins or charge and sell diamonds, once their widgets have been
 * built and their fields set. Start or Init fills the texts and cells, button handlers pass the
 * work to managers, and the result comes back through a callback. Those callbacks hold a pf::Ref
 * to the popup and check it, since the popup may be gone by then. Values needed after closing are
 * copied before the close. Managers are looked up at each use, and a null one is skipped.
 */
#include "economy/shop/shop_popups.h"

#include "economy/balances.h"
#include "economy/iap_manager.h"
#include "economy/item_manager.h"
#include "economy/shop/shop_cells.h"
#include "economy/shop/shop_view.h"
#include "economy/value_system.h"
#include "economy/ui/reward_views.h"
#include "foundation/localization.h"
#include "foundation/sound.h"
#include "online/firebase_manager.h"
#include "online/orvik_stat.h"
#include "platform/core/log.h"
#include "platform/ui/text.h"
#include "ui/screens/base_screen.h"
#include "ui/screens/top_canvas_handler.h"

namespace PellmoraKit {
namespace {

void LogCounted(const std::string& name) {
  if (auto* firebase = FirebaseManager::Instance()) firebase->Log(name, true);
}

// HideTopCanvas takes the opposite sense, hence the negation. A null screen, or one that is no
// ITopCanvasHandler, fails the cast and is left alone.
void ShowTopBar(BaseScreen* screen, bool show) {
  if (auto* handler = dynamic_cast<ITopCanvasHandler*>(screen)) handler->HideTopCanvas(!show);
}

}  // namespace

void BuyCoinsPopup::Start() {
  Popup::Start();
  if (pf::Text* text = rewardText.Get()) text->text = "X" + std::to_string(RewardedAdCoins);
}

void BuyCoinsPopup::ShowRewardedAd() {
  LogCounted("coin_rewarded_video_onclick");
  const auto& playRewardedVideo = ShopLinks::Get().playRewardedVideo;
  // Without a player the popup stays open and OnRewarded is never reached.
  if (!playRewardedVideo) {
    pf::Log::Warning("no rewarded advertisement can play; no coins given");
    return;
  }
  playRewardedVideo([self = pf::Ref<BuyCoinsPopup>(this)] {
    if (BuyCoinsPopup* popup = self.Get()) popup->OnRewarded();
  });
}

void BuyCoinsPopup::OnRewarded() {
  // Screen and amount are copied first, so nothing after Close reads this popup's fields.
  pf::Ref<BaseScreen> screen = ParentScreen;
  const int coins = RewardedAdCoins;
  Close();
  if (ItemManager* items = ItemManager::Instance()) items->AddCoins(coins);
  if (BaseScreen* s = screen.Get())
    s->ShowAlertString(Translations::Translate("EarnCoinAlertPrefix", "EarnCoinAlertPrefix") + " " +
                       std::to_string(coins) + " " + Translations::Translate("EarnCoinAlertSuffix", "EarnCoinAlertSuffix"));
}

void AlertDiamondFillPopup::Init(const std::vector<EntityGap>& entityGaps, const std::string& text,
                                 std::function<void()> action, bool hideCloseButton) {
  ShowTopBar(ParentScreen.Get(), true);
  if (pf::Text* label = textLabel.Get()) label->text = text;
  // Cleared so that a second Init does not add to the first one's gaps. The list is a field
  // because the renderer is given its address.
  gapRewards.clear();
  for (const auto& gap : entityGaps) gapRewards.emplace_back(gap.entityType, gap.id, gap.gap);
  if (RewardsRenderer* rewards = rewardsRenderer.Get()) {
    rewards->Reset();
    rewards->Init(&gapRewards);
    RewardCells::LayOutRow(rewards->gameObject(), 150, 20, 4);
  }
  fullfillAction = std::move(action);
  // One figure serves as the button's label, the charge and the reported amount, so they cannot
  // differ.
  fillDiamondAmount = ValueSystem::Shipped().GetEquivalentDiamondValueOfEntityGaps(entityGaps);
  if (pf::Text* label = buttonText.Get()) label->text = std::to_string(fillDiamondAmount);
  if (pf::GameObject* close = GetCloseButton()) close->SetActive(!hideCloseButton);
}

void AlertDiamondFillPopup::OnButtonPressed() {
  ItemManager* items = ItemManager::Instance();
  // A press while the popup is closing must not charge a second time.
  if (!items || IsClosing()) return;
  items->PurchaseButtonOnClick(
      ParentScreen.Get(), EntityType::Gem, fillDiamondAmount,
      [self = pf::Ref<AlertDiamondFillPopup>(this)] {
        AlertDiamondFillPopup* popup = self.Get();
        if (!popup) return;
        if (auto* stat = OrvikStat::Instance())
          stat->SendDiamondPurchase(popup->fillDiamondAmount, "diamond_fill_insufficient_materials", true);
        // The action runs before Close, while the popup still holds it.
        if (popup->fullfillAction) popup->fullfillAction();
        popup->Close();
      },
      {});
}

void AlertDiamondFillPopup::Close() {
  // Both the close button and a finished purchase come here; the later call does nothing.
  if (IsClosing()) return;
  pf::Ref<BaseScreen> screen = ParentScreen;
  Popup::Close();
  ShowTopBar(screen.Get(), false);
}

void IAPBuyDiamondsPopup::Start() {
  Popup::Start();
  IapManager* iap = IapManager::Instance();
  if (!iap) return;
  // Cells and products pair up by index, stopping at the shorter list. An empty cell reference is
  // skipped without shifting the others.
  for (size_t i = 0; i < purchasableItemPackList.size() && i < iap->GameConfig.IapPacks.size(); ++i)
    if (PurchasableItemPack* cell = purchasableItemPackList[i].Get()) cell->Fill(iap->GameConfig.IapPacks[i]);
  for (size_t i = 0; i < purchasableItemList.size() && i < iap->GameConfig.IapItems.size(); ++i)
    if (PurchasableItem* cell = purchasableItemList[i].Get()) cell->Fill(iap->GameConfig.IapItems[i]);
}

void IAPBuyDiamondsPopup::Init(const std::string& prefix) {
  openTypePrefix = prefix;
  LogCounted("open_iap_buy_diamonds_popup");
  // The prefix is joined as it stands, so it must bring its own separator: "map_" gives
  // "map_open_iap_buy_diamonds_popup".
  if (!prefix.empty()) LogCounted(prefix + "open_iap_buy_diamonds_popup");
}

void IAPBuyDiamondsPopup::ScrollViewOnDragged() {
  if (isScrolled) return;
  isScrolled = true;
  LogCounted("iap_store_scrolled");
  if (!openTypePrefix.empty()) LogCounted(openTypePrefix + "iap_store_scrolled");
}

void IAPBuyDiamondsPopup::SetCurrentPurchasableItem(PurchasableItem* item) {
  currentPurchasableItem = pf::Ref<PurchasableItem>(item);
}

void IAPBuyDiamondsPopup::OpenLoadingPopup() {
  if (IapManager* iap = IapManager::Instance()) iap->OpenLoadingPopup();
}

void IAPBuyDiamondsPopup::CloseLoadingPopup() {
  if (IapManager* iap = IapManager::Instance()) iap->CloseLoadingPopup();
}

void IAPBuyDiamondsPopup::OnBuyButtonPressed(int numDiamonds) { RefuseUnpaidDiamonds(numDiamonds); }

void DiamondBuyCoinsPopup::Start() {
  Popup::Start();
  LogCounted("open_diamonds_buy_coins_popup");
  // The flag keeps a repeated Start from adding a second listener, which would double the sound.
  if (!listening) {
    listening = true;
    diamondsListener = DiamondsSystem::Instance().onDiamondsUpdated.Add([](int) { SoundPlayer::PlaySoundFx("CoinsPopButton"); });
  }
  for (const auto& cell : buyCoinPanels)
    if (BuyCoinPanel* c = cell.Get()) c->Init(nullptr);
}

void DiamondBuyCoinsPopup::OnDestroy() {
  // The listener belongs to a shared system and would outlive the popup. Its id means something
  // only once Start has set the flag.
  if (listening) DiamondsSystem::Instance().onDiamondsUpdated.Remove(diamondsListener);
}

void DiamondBuyCoinsPopup::OnBuyButtonPressed(int numDiamonds) { RefuseUnpaidDiamonds(numDiamonds); }

}  // namespace PellmoraKit
