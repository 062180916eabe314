/*
 * Runs the piggy bank's display: a panel with progress, clock and price, the popup around it, and
 * the button that shows its state elsewhere. The popup's Init hands the panel its screen, loads
 * the store entry, refreshes the view through OnResume and registers the panel for the product.
 * Limits, wins and the window come from Offers; the panel keeps only a copy of the unlocked state,
 * which OnResume renews and BuyButtonOnClicked relies on. After a purchase the panel announces the
 * diamonds and calls OnResume again. Panel and button each refresh their clock about once a
 * second.
 */
#include "economy/shop/piggy_bank.h"

#include <algorithm>

#include "economy/balances.h"
#include "economy/shop/offers.h"
#include "economy/shop/shop_cells.h"
#include "economy/shop/shop_look.h"
#include "economy/ui/economy_look.h"
#include "foundation/localization.h"
#include "foundation/sound.h"
#include "foundation/values.h"
#include "online/firebase_manager.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/core/time.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "ui/art/art.h"
#include "ui/popups/popup_look.h"
#include "ui/screens/base_screen.h"

using PopupLook::Palette;

namespace {

void SetText(const pf::Ref<pf::Text>& ref, const std::string& text) {
  if (pf::Text* t = ref.Get()) t->text = text;
}

void PlaySound(const std::string& name) { PellmoraKit::SoundPlayer::PlaySoundFx(name); }

}  // namespace

// ---- PiggyBankPanel ----

void PiggyBankPanel::Awake() { ParentScreen = BaseScreen::Current(); }

void PiggyBankPanel::Update() {
  // Counted in unscaled time, so the clock also runs while the time scale is 0.
  accTime += pf::Time::unscaledDeltaTime();
  if (accTime < 1) return;
  accTime = 0;
  ShowRemainTime();
}

void PiggyBankPanel::OnDestroy() {
  // The manager was given a plain pointer to this panel, so it has to be withdrawn before the
  // panel goes.
  if (IapManager* iap = IapManager::Instance()) iap->UnregisterSpecialItemProcessor(this);
}

void PiggyBankPanel::Init() {
  // Only the entry and the amount are set once; whatever can change while the panel lives belongs
  // in OnResume.
  if (IsInitialized) return;
  IsInitialized = true;
  if (const SpecialIapItem* item = Offers::SpecialItem(Offers::kPiggyBank)) {
    iapItem = *item;
    if (PellmoraKit::IapPurchaseButton* buy = purchaseButton.Get()) {
      buy->productId = item->StoreId;
      buy->RefreshPrice();
    }
  }
  // An amount set beforehand wins; the configured one fills in only for zero or less.
  if (diamondAmount <= 0) diamondAmount = Offers::Instance().settings.piggyBankDiamondAmount;
}

void PiggyBankPanel::ShowRemainTime() { SetText(timeText, Offers::ClockText(Offers::Instance().PiggyRemaining())); }

void PiggyBankPanel::OnResume() {
  Panel::OnResume();
  // The level map opens the piggy bank by itself once per new win.
  Values::UpdateWinInPackage(Values::PIGGY_BANK_PREVIOUS_LEVEL_PROGRESS,
                             Values::GetWinInPackage(Values::PIGGY_BANK_LEVEL_PROGRESS));
  // Comes before the progress is read: PiggyRemaining checks the window and may start a new one,
  // so the count below belongs to the window the clock shows.
  ShowRemainTime();
  Offers& offers = Offers::Instance();
  const int limit = offers.PiggyLimit(), progress = offers.PiggyProgress();
  // Progress is capped at the limit, so equality is enough to mean unlocked, even with more wins
  // than needed.
  isPurchasable = offers.PiggyPurchasable();
  SetText(descriptionText, Translations::Replace(PopupLook::Tr(isPurchasable ? "PiggyBankUnlockedDescription"
                                                                             : "PiggyBankLockedDescription"),
                                                 {{"$prop", std::to_string(diamondAmount)}, {"$limit", std::to_string(limit)}}));
  SetText(progressText, std::to_string(progress) + " / " + std::to_string(limit));
  // A fill still running would write the same scale as the new one, so it is stopped first.
  if (fillRoutine) StopCoroutine(fillRoutine);
  // The casts matter: 7 of 10 gives 0.7, where integer division would give 0. A limit of 0 leaves
  // the bar empty instead of dividing by it.
  fillRoutine = StartCoroutine(FillBar(limit > 0 ? static_cast<float>(progress) / static_cast<float>(limit) : 0));
  if (pf::GameObject* mask = iapButtonMaskObj.Get()) mask->SetActive(!isPurchasable);
  if (pf::Button* button = iapButton.Get()) button->SetInteractable(isPurchasable);
  if (pf::Text* price = priceText.Get()) {
    pf::RectTransform* rt = price->rectTransform();
    // Only the height changes with the lock state; x is kept.
    rt->SetAnchoredPosition({rt->anchoredPosition().x, isPurchasable ? kPricePurchasableY : kPriceLockedY});
  }
  if (pf::UIImage* lock = lockImage.Get()) lock->SetSprite(isPurchasable ? unlockedSprite : lockedSprite);
  if (pf::UIImage* back = mainBackgroundImage.Get()) back->SetSprite(isPurchasable ? unlockedBackground : lockedBackground);
}

// Moves the bar from its present scale to the ratio, after a short wait and over 0.3 seconds. From
// 0 to 0.7 it stands at 0.35 when t is 0.15. A refresh thus continues from what is on screen
// rather than from empty.
pf::Routine PiggyBankPanel::FillBar(float ratio) {
  pf::GameObject* filler = fillerT.Get();
  if (!filler) co_return;
  const float from = filler->transform().localScale().x;
  PlaySound("PiggyAbsorb");
  co_await pf::WaitForSeconds{0.3f};
  for (float t = 0; t < 0.3f; t += pf::Time::deltaTime()) {
    // The bar can be destroyed during a wait, so the reference is tested again before the raw
    // pointer is used.
    if (!fillerT) co_return;
    const float x = from + (ratio - from) * std::clamp(t / 0.3f, 0.f, 1.f);
    filler->transform().SetLocalScale({x, 1, 1});
    co_await pf::WaitForEndOfFrame{};
  }
  // The last pass of the loop stops short of 0.3 seconds, so the exact ratio is set here.
  if (fillerT) filler->transform().SetLocalScale({ratio, 1, 1});
}

void PiggyBankPanel::RegisterSpecialItemProcessor() {
  // Needs the entry from Init; without it or without a manager nothing is registered.
  if (IapManager* iap = IapManager::Instance(); iap && iapItem) iap->RegisterSpecialItemProcessor(iapItem->StoreId, this);
}

void PiggyBankPanel::BuyButtonOnClicked() {
  // While locked, or without an entry, the press is neither reported nor registered.
  if (!isPurchasable || !iapItem) return;
  RegisterSpecialItemProcessor();
  if (auto* firebase = FirebaseManager::Instance()) firebase->Log("iap_piggy_bank_onclicked", true);
}

bool PiggyBankPanel::AfterPurchaseCompleted() {
  if (BaseScreen* screen = ParentScreen.Get()) screen->ShowAlertString(Offers::DiamondAlertText(diamondAmount));
  // The panel stays open, unlike the packs, so its progress, lock and price are read again from
  // the state the grant has left.
  OnResume();
  return true;
}

// ---- PiggyBankPopup ----

void PiggyBankPopup::Start() {
  Popup::Start();
  // The handler's id is kept for OnDestroy; without the removal there the sound would go on
  // playing for later diamond changes after the popup is gone.
  diamondListener = DiamondsSystem::Instance().onDiamondsUpdated.Add([](int) { PlaySound("CoinsPopButton"); });
  Init();
}

void PiggyBankPopup::OnDestroy() { DiamondsSystem::Instance().onDiamondsUpdated.Remove(diamondListener); }

void PiggyBankPopup::Init() {
  PiggyBankPanel* panel = piggyBankPanel.Get();
  if (!panel) return;
  // Replaces the current screen noted in Awake, so the purchase alert appears on the screen this
  // popup belongs to.
  panel->ParentScreen = ParentScreen;
  // The order counts: Init loads the diamond amount that OnResume prints and the entry that the
  // registration below needs. A repeated call only refreshes and registers again.
  panel->Init();
  panel->OnResume();
  // The open popup shows its product's purchases, however the purchase was started.
  panel->RegisterSpecialItemProcessor();
}

// ---- PiggyBankButton ----

bool PiggyBankButton::IsPurchasable() { return Offers::Instance().PiggyPurchasable(); }

void PiggyBankButton::Update() {
  accTime += pf::Time::unscaledDeltaTime();
  if (accTime < 1) return;
  accTime = 0;
  // Only the clock is renewed here; the picture and the mark are set in Init, which OnEnable runs.
  SetText(remainTimeText, Offers::ClockText(Offers::Instance().PiggyRemaining()));
}

void PiggyBankButton::Init() {
  const bool purchasable = IsPurchasable();
  if (pf::GameObject* mark = discountIndicatorObj.Get()) mark->SetActive(purchasable);
  pf::SpritePtr picture = purchasable ? unlockedSprite : lockedSprite;
  if (pf::UIImage* image = buttonImage.Get()) image->SetSprite(picture);
  // A missing picture or one of zero width is left out, as the height below divides by that width.
  if (pf::GameObject* sizer = sizerRT.Get(); sizer && picture && picture->size().x > 0)
    if (auto* rt = sizer->GetComponent<pf::RectTransform>()) {
      const float width = rt->sizeDelta().x;
      // The height follows the picture's proportions: at width 150, a picture of 200 by 100 gives
      // 75.
      rt->SetSizeDelta({width, width * picture->size().y / picture->size().x});
    }
  SetText(remainTimeText, Offers::ClockText(Offers::Instance().PiggyRemaining()));
}

// ---- Template ----

namespace {

pf::GameObject* Build(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "PiggyBankPopup", {900, 1180});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<PiggyBankPopup>();
  PopupLook::AddText(root, "Title", PopupLook::Tr("PiggyBank"), {0, 500}, {760, 110}, 64, Palette::Title,
                     pf::TextAnchor::MiddleCenter, true);
  pf::GameObject* body = EconomyLook::Place(root, "Panel", {0, 0}, {900, 1180});
  auto* panel = body->AddComponent<PiggyBankPanel>();
  popup->piggyBankPanel = panel;
  // Both states' pictures are stored on the panel, and the view starts out locked until the first
  // OnResume picks between them.
  panel->lockedBackground = Art::Sprite("Offer/PiggyBackLocked");
  panel->unlockedBackground = Art::Sprite("Offer/PiggyBackUnlocked");
  panel->lockedSprite = Art::Sprite("Offer/Lock");
  panel->unlockedSprite = Art::Sprite("Offer/LockOpen");
  panel->mainBackgroundImage = EconomyLook::AddIcon(body, "Background", panel->lockedBackground, {0, 190}, {560, 560});
  EconomyLook::AddIcon(body, "Piggy", Art::Sprite("Offer/Piggy"), {0, 190}, {440, 440});
  panel->lockImage = EconomyLook::AddIcon(body, "Lock", panel->lockedSprite, {210, 40}, {130, 130});
  panel->timeText = PopupLook::AddText(body, "Time", "", {0, 430}, {400, 60}, 40, Palette::Body,
                                       pf::TextAnchor::MiddleCenter, true);
  panel->descriptionText = PopupLook::AddText(body, "Description", "", {0, -150}, {780, 130}, 38, Palette::Body,
                                              pf::TextAnchor::MiddleCenter);
  // The bar: a frame, the filler scaled from its left edge, the count on top.
  pf::GameObject* bar = EconomyLook::Place(body, "Bar", {0, -270}, {700, 70});
  PopupLook::AddSlicedArt(bar, PopupLook::kDeclineArt)->raycastTarget = false;
  pf::GameObject* filler = EconomyLook::Place(bar, "Filler", {-340, 0}, {680, 54});
  // With the pivot on its left edge at -340, the full 680 reaches 340, which leaves 10 free at
  // each end of the 700 wide bar.
  filler->GetComponent<pf::RectTransform>()->SetPivot({0, 0.5f});
  PopupLook::AddSlicedArt(filler, PopupLook::kAcceptArt)->raycastTarget = false;
  // Starts empty, so the first FillBar grows from 0.
  filler->transform().SetLocalScale({0, 1, 1});
  panel->fillerT = filler;
  panel->progressText = PopupLook::AddText(bar, "Progress", "", {0, 4}, {400, 66}, 40, pf::Color::White(),
                                           pf::TextAnchor::MiddleCenter, true);
  PellmoraKit::IapPurchaseButton* purchase = ShopLook::AddPurchaseButton(body, "BuyButton", "", {0, -430}, {460, 140});
  pf::Button* buy = purchase->gameObject()->GetComponent<pf::Button>();
  pf::Text* label = purchase->priceText.Get();
  label->fontSize = 48;
  panel->purchaseButton = purchase;
  // The price sits in a holder so that its locked and unlocked heights fall inside the button.
  pf::GameObject* priceHolder = EconomyLook::Place(buy->gameObject(), "PriceHolder", {0, -PiggyBankPanel::kPricePurchasableY - 4}, {440, 120});
  label->gameObject()->transform().SetParent(&priceHolder->transform(), false);
  // Set after the new parent, because the position is relative to it.
  label->rectTransform()->SetAnchoredPosition({0, PiggyBankPanel::kPriceLockedY});
  panel->priceText = label;
  panel->iapButton = buy;
  pf::GameObject* mask = EconomyLook::Place(buy->gameObject(), "Mask", {0, 0}, {460, 140});
  // The mask takes no pointer hits itself; while locked, OnResume makes the button beneath
  // non-interactable.
  PopupLook::AddSlicedArt(mask, PopupLook::kDeclineArt, pf::Color{1, 1, 1, 0.85f})->raycastTarget = false;
  PopupLook::AddText(mask, "Locked", PopupLook::Tr("PiggyBankLocked"), {0, 4}, {440, 120}, 44, Palette::Label,
                     pf::TextAnchor::MiddleCenter, true);
  panel->iapButtonMaskObj = mask;
  // Runs before the button buys and holds only a reference, so a destroyed panel is passed over.
  purchase->beforePurchase = [ref = pf::Ref<PiggyBankPanel>(panel)] {
    if (PiggyBankPanel* p = ref.Get()) p->BuyButtonOnClicked();
  };
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  PopupLook::OnClick(close, static_cast<Popup*>(popup), [](Popup& p) { p.Close(); });
  return root;
}

}  // namespace

void PiggyBank::RegisterTemplate() { pf::Resources::RegisterTemplate("Popups/PiggyBankPopup", Build); }
