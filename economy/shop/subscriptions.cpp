/*
 * Shows the month cards and lets a subscriber claim rewards. A card's entryName is both the flag
 * in Values that says the subscription runs and the key to its settings and store entry in Offers.
 * MonthCardPopup::Start sets up its MonthCardPanel and has the popup registered with IapManager
 * under the subscription's store id; the popup's AfterPurchaseCompleted then lets the panel show
 * the rewards, and closes. The claim panels read their claimed flags from Values, claim through
 * Offers::ClaimSubscriptionReward and run Init again to show the result.
 */
#include "economy/shop/subscriptions.h"

#include "economy/balances.h"
#include "economy/item_manager.h"
#include "economy/shop/offers.h"
#include "economy/shop/shop_cells.h"
#include "economy/shop/shop_look.h"
#include "economy/ui/economy_look.h"
#include "economy/ui/reward_views.h"
#include "foundation/localization.h"
#include "foundation/sound.h"
#include "foundation/values.h"
#include "online/firebase_manager.h"
#include "platform/core/resources.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "ui/art/art.h"
#include "ui/popups/popup_look.h"
#include "ui/screens/base_screen.h"

using IapReward = IapPack::IapReward;
using PopupLook::Palette;
using PopupLook::Tr;

namespace {

constexpr float kCell = 150;

void SetText(const pf::Ref<pf::Text>& ref, const std::string& text) {
  if (pf::Text* t = ref.Get()) t->text = text;
}

}  // namespace

// ---- MonthCardPanel ----

void MonthCardPanel::Awake() { ParentScreen = BaseScreen::Current(); }

void MonthCardPanel::OnDestroy() {
  // IapManager is given a plain pointer, so it has to be taken back before the panel goes. In a
  // popup the registered object is the popup, which does the same in its own OnDestroy.
  if (IapManager* iap = IapManager::Instance()) iap->UnregisterSpecialItemProcessor(this);
}

void MonthCardPanel::Init() {
  if (IsInitialized) return;
  IsInitialized = true;
  if (const OfferSettings::MonthCard* card = Offers::Instance().settings.Card(entryName)) {
    // A name or alert token already set on the panel wins over the settings; the rewards are
    // replaced.
    if (monthCardName.empty()) monthCardName = card->monthCardName;
    if (getMonthCardAlertToken.empty()) getMonthCardAlertToken = card->alertToken;
    rewards = card->rewards;
  }
  // Without a store entry subscriptionItem stays empty, and then neither registering nor the buy
  // handler does anything.
  if (const SubscriptionItem* item = Offers::Subscription(entryName)) {
    subscriptionItem = *item;
    if (PellmoraKit::IapPurchaseButton* buy = purchaseButton.Get()) {
      // The id goes in first: RefreshPrice takes no argument and has to find the product on the
      // button.
      buy->productId = item->StoreId;
      buy->RefreshPrice();
    }
  }
  if (RewardsRenderer* renderer = rewardsRenderer.Get()) {
    renderer->rewardCellTemplate = [](pf::GameObject* holder) { return RewardCells::BuildRewardCell(holder, kCell); };
    renderer->Reset();
    renderer->Init(&rewards);
    RewardCells::LayOutRow(renderer->gameObject(), kCell, 24, 4);
  }
}

void MonthCardPanel::OnResume() {
  // Read anew on each resume. A running subscription hides the card and also stops
  // BuyButtonOnClicked through isPurchasable.
  isPurchasable = !Values::IsTriggered(entryName);
  if (!isPurchasable) OnHide();
}

void MonthCardPanel::RegisterSpecialItemProcessor() {
  // Inside a popup display is the popup, so the purchase reaches MonthCardPopup first, which
  // passes it to the panel and closes; a panel on its own is called directly.
  if (IapManager* iap = IapManager::Instance(); iap && subscriptionItem)
    iap->RegisterSpecialItemProcessor(subscriptionItem->StoreId, display ? display : this);
}

void MonthCardPanel::BuyButtonOnClicked() {
  if (!subscriptionItem || !isPurchasable) return;
  // MonthCardPanel::Init doesn't register, so a panel without a popup is registered here, ahead of
  // the purchase.
  RegisterSpecialItemProcessor();
  if (auto* firebase = FirebaseManager::Instance()) firebase->Log(monthCardName + "_onclicked", true);
}

bool MonthCardPanel::AfterPurchaseCompleted() {
  // Screen and alert are copied for the callback, because MonthCardPopup closes right after this
  // and the panel may be gone once the rewards have been shown.
  pf::Ref<BaseScreen> screenRef = ParentScreen;
  std::string alert = getMonthCardAlertToken;
  RewardsRenderer::ShowRewards(ParentScreen.Get(), rewards, [screenRef, alert] {
    if (BaseScreen* s = screenRef.Get(); s && !alert.empty()) s->ShowAlertWithToken(alert);
  });
  isPurchasable = false;
  OnHide();
  return true;
}

// ---- MonthCardPopup ----

void MonthCardPopup::Start() {
  Popup::Start();
  diamondListener = DiamondsSystem::Instance().onDiamondsUpdated.Add([](int) {
    PellmoraKit::SoundPlayer::PlaySoundFx("CoinsPopButton");
  });
  Init();
}

void MonthCardPopup::OnDestroy() {
  DiamondsSystem::Instance().onDiamondsUpdated.Remove(diamondListener);
  if (IapManager* iap = IapManager::Instance()) iap->UnregisterSpecialItemProcessor(this);
}

void MonthCardPopup::Init() {
  MonthCardPanel* panel = monthCardPanel.Get();
  if (!panel) return;
  panel->ParentScreen = ParentScreen;
  // Has to come before RegisterSpecialItemProcessor; otherwise the panel would be registered and
  // the popup wouldn't close after a purchase.
  panel->display = this;
  panel->Init();
  panel->OnResume();
  panel->RegisterSpecialItemProcessor();
}

bool MonthCardPopup::AfterPurchaseCompleted() {
  if (MonthCardPanel* panel = monthCardPanel.Get()) panel->AfterPurchaseCompleted();
  Close();
  return true;
}

// ---- Claims ----

void SubscriptionRewardButton::Init(const std::string& textStr, bool isClaimed) {
  SetText(claimRewardText, textStr);
  // Mask and mark follow isClaimed in both directions, so a later Init with a cleared flag brings
  // the button back to unclaimed.
  if (pf::GameObject* mask = maskObj.Get()) mask->SetActive(isClaimed);
  if (pf::GameObject* mark = claimedIndicatorObj.Get()) mark->SetActive(isClaimed);
}

std::optional<IapReward> SmallSubscriptionRewardPanel::DailyReward() const {
  return Offers::Instance().settings.smallDailyReward;
}
IapReward SmallSubscriptionRewardPanel::PeriodReward() const { return Offers::Instance().settings.smallPeriodReward; }
IapReward MidSubscriptionRewardPanel::PeriodReward() const { return Offers::Instance().settings.midPeriodReward; }

void SubscriptionRewardPanel::Init() {
  const bool running = Values::IsTriggered(entryName);
  gameObject()->SetActive(running);
  if (!running) return;
  auto label = [](const std::string& token, const IapReward& reward) {
    return Translations::Replace(Tr(token), {{"$prop", std::to_string(reward.amount)}});
  };
  // The key must match the one GetSubscriptionDailyReward claims with, for the small card
  // is_small_subscription_daily_diamond_claimed. The base DailyReward gives nullopt, so the mid
  // panel has no daily part.
  if (std::optional<IapReward> daily = DailyReward())
    if (SubscriptionRewardButton* button = dailySubscriptionRewardButton.Get())
      button->Init(label("ClaimDailySubscriptionReward", *daily), Values::IsTriggered(entryName + "_daily_diamond_claimed"));
  if (SubscriptionRewardButton* button = subscriptionRewardButton.Get())
    button->Init(label("ClaimSubscriptionReward", PeriodReward()), Values::IsTriggered(entryName + "_reward_claimed"));
}

void SubscriptionRewardPanel::GetReward(const std::string& claimedKey, const IapReward& reward, const std::string& event) {
  if (Offers::Instance().ClaimSubscriptionReward(entryName, claimedKey, reward)) {
    if (BaseScreen* screen = Offers::CurrentScreen())
      if (ItemManager* items = ItemManager::Instance())
        screen->ShowAlertString(items->GetEntityAlertString(reward.entityType, reward.amount, reward.id, reward.entityName));
    // Reads the flags again, so the buttons show the state after the claim.
    Init();
  }
  if (auto* firebase = FirebaseManager::Instance()) firebase->Log(event, true);
}

void SubscriptionRewardPanel::GetSubscriptionDailyReward() {
  // The event name is fixed, unlike PeriodEvent, as only the small panel overrides DailyReward.
  if (std::optional<IapReward> daily = DailyReward())
    GetReward(entryName + "_daily_diamond_claimed", *daily, "small_subscription_daily_reward_claimed");
}

void SubscriptionRewardPanel::GetSubscriptionReward() {
  GetReward(entryName + "_reward_claimed", PeriodReward(), PeriodEvent());
}

// ---- Templates ----

namespace {

pf::GameObject* BuildCard(pf::GameObject* parent, const std::string& name, const std::string& entryName,
                          const std::string& titleToken, const std::string& artKey) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, name, {900, 1100});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<MonthCardPopup>();
  PopupLook::AddText(root, "Title", Tr(titleToken), {0, 460}, {760, 110}, 64, Palette::Title,
                     pf::TextAnchor::MiddleCenter, true);
  // The card's content sits on its own object under the root. The panel can so hide while the
  // popup and its close button, which hang on the root, remain.
  pf::GameObject* body = EconomyLook::Place(root, "Card", {0, 0}, {900, 1100});
  auto* panel = body->AddComponent<MonthCardPanel>();
  // Must be set before the popup's Start, which runs the panel's Init and looks up the settings
  // and the store entry by it.
  panel->entryName = entryName;
  popup->monthCardPanel = panel;
  EconomyLook::AddIcon(body, "Picture", Art::Sprite(artKey), {0, 230}, {320, 320});
  PopupLook::AddText(body, "Description", Tr(titleToken + "Description"), {0, 20}, {780, 120}, 38, Palette::Body,
                     pf::TextAnchor::MiddleCenter);
  pf::GameObject* holder = EconomyLook::Place(body, "Rewards", {0, -160}, {820, 200});
  panel->rewardsRenderer = holder->AddComponent<RewardsRenderer>();
  PellmoraKit::IapPurchaseButton* buy = ShopLook::AddPurchaseButton(body, "BuyButton", "", {0, -400}, {460, 140});
  buy->priceText->fontSize = 48;
  panel->purchaseButton = buy;
  panel->priceText = buy->priceText;
  buy->beforePurchase = [ref = pf::Ref<MonthCardPanel>(panel)] {
    if (MonthCardPanel* p = ref.Get()) p->BuyButtonOnClicked();
  };
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  PopupLook::OnClick(close, static_cast<Popup*>(popup), [](Popup& p) { p.Close(); });
  return root;
}

SubscriptionRewardButton* BuildClaimButton(pf::GameObject* parent, const std::string& name, pf::Vec2 at,
                                           std::function<void()> onClick) {
  pf::Text* label = nullptr;
  pf::Button* button = PopupLook::AddButton(parent, name, "", at, {420, 110}, PopupLook::kAcceptArt,
                                            pf::Color::White(), &label);
  auto* claim = button->gameObject()->AddComponent<SubscriptionRewardButton>();
  claim->claimRewardText = label;
  pf::GameObject* mask = EconomyLook::Place(button->gameObject(), "Mask", {0, 0}, {420, 110});
  // raycastTarget is off so that the mask, which lies over the button, doesn't catch its taps.
  PopupLook::AddSlicedArt(mask, PopupLook::kDeclineArt, pf::Color{1, 1, 1, 0.85f})->raycastTarget = false;
  mask->SetActive(false);
  claim->maskObj = mask;
  claim->claimedIndicatorObj = EconomyLook::AddIcon(button->gameObject(), "Claimed", Art::Sprite("Offer/Check"),
                                                    {170, 0}, {80, 80})->gameObject();
  button->onClick.Add(std::move(onClick));
  return claim;
}

}  // namespace

void Subscriptions::RegisterTemplates() {
  // The builders run when a popup is made, not here. The cards share one layout and differ in
  // name, flag, text token and picture.
  pf::Resources::RegisterTemplate("Popups/DiamondMonthCardPopup", [](pf::GameObject* parent) {
    return BuildCard(parent, "DiamondMonthCardPopup", Values::IS_SMALL_SUBSCRIPTION, "DiamondMonthCard", "Offer/MonthCard");
  });
  pf::Resources::RegisterTemplate("Popups/VIPMonthCardPopup", [](pf::GameObject* parent) {
    return BuildCard(parent, "VIPMonthCardPopup", Values::IS_MID_SUBSCRIPTION, "VIPMonthCard", "Offer/VipCard");
  });
}

void Subscriptions::BuildRewardPanels(pf::GameObject* parent) {
  // With centred positions the small panel, 240 high at y = 60, spans 180 to -60; the mid panel,
  // 140 high at y = -160, spans -90 to -230, which leaves 30 between them.
  pf::GameObject* small = EconomyLook::Place(parent, "SmallSubscriptionRewardPanel", {0, 60}, {900, 240});
  auto* smallPanel = small->AddComponent<SmallSubscriptionRewardPanel>();
  pf::Ref<SubscriptionRewardPanel> smallRef(smallPanel);
  smallPanel->dailySubscriptionRewardButton = BuildClaimButton(small, "Daily", {-220, 0}, [smallRef] {
    if (smallRef) smallRef->GetSubscriptionDailyReward();
  });
  smallPanel->subscriptionRewardButton = BuildClaimButton(small, "Period", {220, 0}, [smallRef] {
    if (smallRef) smallRef->GetSubscriptionReward();
  });
  pf::GameObject* mid = EconomyLook::Place(parent, "MidSubscriptionRewardPanel", {0, -160}, {900, 140});
  auto* midPanel = mid->AddComponent<MidSubscriptionRewardPanel>();
  pf::Ref<SubscriptionRewardPanel> midRef(midPanel);
  midPanel->subscriptionRewardButton = BuildClaimButton(mid, "Period", {0, 0}, [midRef] {
    if (midRef) midRef->GetSubscriptionReward();
  });
  // Init comes last because it fills only buttons already assigned: run earlier, it would leave
  // the labels empty.
  smallPanel->Init();
  midPanel->Init();
}
