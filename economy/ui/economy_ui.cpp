/*
 * Builds the economy's popups in code and registers each builder under the key by which screens
 * open it. A builder makes a root, adds the popup's component, creates the visible parts and
 * stores those that change later in the component's fields; texts and pictures left empty are for
 * the component to fill. Clicks are passed on to the component's methods. The alert for a missing
 * balance lives here too, and picks what opens after it closes from the kind that ran short.
 */
#include "economy/ui/economy_ui.h"

#include "economy/balance_config.h"
#include "economy/item_manager.h"
#include "economy/ui/buy_lives_popup.h"
#include "economy/ui/economy_look.h"
#include "economy/ui/inventory.h"
#include "economy/ui/reward_views.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "ui/art/art.h"
#include "ui/popups/popup_look.h"
#include "ui/screens/base_screen.h"

namespace EconomyUi {

namespace {

using EconomyLook::Tr;
using PopupLook::Palette;
using PopupLook::OnClick;

// Returns the text so that a caller can pass an empty string and keep the result for filling
// later, as the item description does.
pf::Text* Title(pf::GameObject* root, const std::string& text, float y) {
  return PopupLook::AddText(root, "Title", text, {0, y}, {720, 110}, 64, Palette::Title, pf::TextAnchor::MiddleCenter, true);
}

// For popups whose close button simply closes them; one that needs its own handling connects the
// button itself.
void AddClose(pf::GameObject* root, Popup* popup) {
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  OnClick(close, popup, [](Popup& p) { p.Close(); });
}

pf::GameObject* BuildBuyLives(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "BuyLivesPopup", {860, 780});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<BuyLivesPopup>();
  Title(root, Tr("BuyLivesTitle"), 290);
  EconomyLook::AddIcon(root, "Heart", Art::Sprite("Economy/Heart"), {0, 100}, {230, 230});
  // The most lives, written over the heart at the same centre, since that is what a refill gives.
  PopupLook::AddText(root, "Lives", std::to_string(BalanceConfig::Current().MaxLives), {0, 100}, {200, 120}, 80,
                     pf::Color::White(), pf::TextAnchor::MiddleCenter, true);
  PopupLook::AddText(root, "Description", Tr("BuyLivesDescription"), {0, -80}, {740, 120}, 40, Palette::Body,
                     pf::TextAnchor::MiddleCenter);
  pf::Text* label = nullptr;
  pf::Button* refill = PopupLook::AddButton(root, "RefillButton", Tr("Refill"), {0, -250}, {440, 130},
                                            PopupLook::kAcceptArt, pf::Color::White(), &label);
  // The label moves left to make room in the 440 wide button: it spans -200 to 60, the coin 55 to
  // 125 and the price 120 to 210, all within the edge at 220.
  label->rectTransform()->SetAnchoredPosition({-70, 6});
  label->rectTransform()->SetSizeDelta({260, 120});
  EconomyLook::AddIcon(refill->gameObject(), "Coin", Art::Sprite("Economy/Coin"), {90, 4}, {70, 70});
  // Left empty here; the popup's Start writes the price from the configuration.
  popup->refillCostText = PopupLook::AddText(refill->gameObject(), "Cost", "", {165, 6}, {90, 100}, 50, Palette::Label,
                                             pf::TextAnchor::MiddleCenter, true);
  popup->refillButton = refill;
  // A cover as large as the button, added after its label, coin and price. It starts hidden and
  // DisableRefillButton shows it with the "full" text.
  pf::GameObject* mask = EconomyLook::Place(refill->gameObject(), "Mask", {0, 0}, {440, 130});
  PopupLook::AddSlicedArt(mask, PopupLook::kDeclineArt, pf::Color{1, 1, 1, 0.85f})->raycastTarget = false;
  PopupLook::AddText(mask, "Full", Tr("LivesFull"), {0, 6}, {420, 120}, 50, Palette::Label, pf::TextAnchor::MiddleCenter, true);
  mask->SetActive(false);
  popup->refillButtonMaskObj = mask;
  OnClick(refill, popup, [](BuyLivesPopup& p) { p.OnRefillButtonPressed(); });
  AddClose(root, popup);
  return root;
}

pf::GameObject* BuildObtainItem(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "ObtainItemPopup", {860, 820});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<ObtainItemPopup>();
  Title(root, Tr("Congratulations"), 310);
  // A soft glow behind the reward.
  pf::GameObject* glow = EconomyLook::Place(root, "Glow", {0, 110}, {330, 330});
  auto* glowImage = glow->AddComponent<pf::UIImage>();
  glowImage->SetSprite(Art::Sprite("UI/Circle"));
  glowImage->color = pf::Color{1, 0.93f, 0.6f, 0.8f};
  glowImage->raycastTarget = false;
  // Placed after the glow at the same centre; 250 against 330 leaves a rim of 40 around the item.
  // The sprite comes later.
  popup->itemImage = EconomyLook::AddIcon(root, "Item", nullptr, {0, 110}, {250, 250});
  popup->amountText = PopupLook::AddText(root, "Amount", "", {0, -90}, {400, 90}, 64, Palette::Title,
                                         pf::TextAnchor::MiddleCenter, true);
  popup->descriptionText = PopupLook::AddText(root, "Description", "", {0, -175}, {740, 90}, 40, Palette::Body,
                                              pf::TextAnchor::MiddleCenter);
  // The two buttons are 330 wide at -190 and 190, which leaves 50 between them.
  pf::Button* ok = PopupLook::AddButton(root, "OkButton", Tr("OK"), {-190, -305}, {330, 120}, PopupLook::kAcceptArt);
  popup->okButtonObj = ok->gameObject();
  OnClick(ok, popup, [](ObtainItemPopup& p) { p.OnButtonPressed(); });
  pf::Text* label = nullptr;
  pf::Button* function = PopupLook::AddButton(root, "FunctionButton", "", {190, -305}, {330, 120},
                                              PopupLook::kNeutralArt, pf::Color::White(), &label);
  popup->functionalButtonObj = function->gameObject();
  popup->functionButtonText = label;
  OnClick(function, popup, [](ObtainItemPopup& p) { p.FunctionalButtonOnClick(); });
  // AddClose is not used because this popup has its own handler for closing, OnCloseButtonPressed.
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  OnClick(close, popup, [](ObtainItemPopup& p) { p.OnCloseButtonPressed(); });
  return root;
}

pf::GameObject* BuildItemDescription(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "ItemDescriptionPopup", {860, 820});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<ItemDescriptionPopup>();
  popup->itemImage = EconomyLook::AddIcon(root, "Item", nullptr, {0, 200}, {240, 240});
  // The title sits under the picture here, not at the top, and stays empty until an item is known.
  popup->itemTitleText = Title(root, "", 30);
  popup->itemDescriptionText = PopupLook::AddText(root, "Description", "", {0, -120}, {740, 180}, 40, Palette::Body,
                                                  pf::TextAnchor::MiddleCenter);
  pf::Text* label = nullptr;
  pf::Button* jump = PopupLook::AddButton(root, "JumpButton", "", {0, -305}, {380, 120}, PopupLook::kNeutralArt,
                                          pf::Color::White(), &label);
  // Both the button's object and its label are stored, so the popup can change the wording as well
  // as show or hide the button.
  popup->jumpLinkButton = jump->gameObject();
  popup->jumpLinkButtonText = label;
  OnClick(jump, popup, [](ItemDescriptionPopup& p) { p.SkinJumpLinkButtonOnClicked(); });
  AddClose(root, popup);
  return root;
}

pf::GameObject* BuildInventory(pf::GameObject* parent) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, "InventoryView", {1040, 1000});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<Inventory>();
  Title(root, Tr("Inventory"), 410);
  // Only the area for the slots is made here; it holds none until the inventory fills it.
  pf::GameObject* slots = EconomyLook::Place(root, "Slots", {0, -40}, {980, 660});
  popup->slotPanel = slots;
  // The tooltip, above the slots.
  pf::GameObject* tip = EconomyLook::Place(root, "Tooltip", {0, 0}, {640, 220});
  // The tooltip's background takes no pointer hits, so it does not block the slots it covers.
  PopupLook::AddSlicedArt(tip, PopupLook::kPanelArt, pf::Color{1, 0.97f, 0.85f, 1})->raycastTarget = false;
  auto* tooltip = tip->AddComponent<Tooltip>();
  tooltip->titleText = PopupLook::AddText(tip, "Title", "", {0, 55}, {600, 70}, 44, Palette::Title,
                                          pf::TextAnchor::MiddleCenter, true);
  tooltip->descriptionText = PopupLook::AddText(tip, "Description", "", {0, -35}, {600, 110}, 34, Palette::Body,
                                                pf::TextAnchor::MiddleCenter);
  popup->tooltip = tooltip;
  pf::Button* jumpButton = PopupLook::AddButton(root, "JumpButton", Tr("ItemJump"), {0, 0}, {220, 100},
                                                PopupLook::kNeutralArt);
  // The controller sits on the button's own object, and the click reaches it through a tested
  // reference.
  auto* jump = jumpButton->gameObject()->AddComponent<ItemJumpButtonController>();
  pf::Ref<ItemJumpButtonController> jumpRef(jump);
  jumpButton->onClick.Add([jumpRef] {
    if (jumpRef) jumpRef->JumpButtonOnClick();
  });
  // Hidden from the start; the inventory keeps the controller and with it the means to bring the
  // button up.
  jumpButton->gameObject()->SetActive(false);
  popup->itemJumpButtonController = jump;
  AddClose(root, popup);
  // Init is tied to opening, not to building, so the content is set up when the popup is opened.
  popup->OnOpen.Add([ref = pf::Ref<Inventory>(popup)] {
    if (ref) ref->Init();
  });
  return root;
}

}  // namespace

// Hearts lead to the lives popup and gems to their shop after the alert closes. Coins lead to the
// shop only when the amount is -1; with another amount, such as 50, onClose stays empty and the
// alert just closes.
void NotEnoughAlert(BaseScreen* screen, EntityType kind, int amount) {
  const char* token = kind == EntityType::Coin ? "CoinNotEnough" : kind == EntityType::Gem ? "DiamondNotEnough" : "LivesNotEnough";
  if (!screen) {
    pf::Log::Warning(std::string(token) + ": no screen shows the alert");
    return;
  }
  // The alert may outlast the screen, so the callbacks hold a reference and not the raw pointer.
  pf::Ref<BaseScreen> screenRef(screen);
  std::function<void()> onClose;
  if (kind == EntityType::Heart)
    onClose = [screenRef] {
      if (BaseScreen* s = screenRef.Get()) s->OpenPopup("Popups/BuyLivesPopup");
    };
  else if (kind == EntityType::Gem || amount == -1)
    onClose = [screenRef, kind] {
      if (auto* manager = ItemManager::Instance()) manager->ShowShopPanel(screenRef.Get(), kind);
    };
  std::string text = Tr(token);
  screen->OpenPopup<IAlertPopup>("Popups/AlertPopup", [text](IAlertPopup* alert) { alert->SetText(text); }, onClose);
}

// An unknown key gives a null sprite, which callers must expect; the key is checked before the art
// is asked for it.
pf::SpritePtr ArtSprite(const std::string& key) { return Art::Has(key) ? Art::Sprite(key) : nullptr; }

const std::vector<std::string>& TemplateKeys() {
  // These must stay the same four keys that RegisterTemplates uses; a popup added to one list
  // belongs in the other. The list is built once and handed out by reference.
  static const std::vector<std::string> keys = {"Popups/BuyLivesPopup", "Popups/ObtainItemPopup",
                                                "Popups/ItemDescriptionPopup", "Popups/InventoryView"};
  return keys;
}

// Must run before a screen opens one of these popups by key, since the builders are known only
// through this registration.
void RegisterTemplates() {
  pf::Resources::RegisterTemplate("Popups/BuyLivesPopup", BuildBuyLives);
  pf::Resources::RegisterTemplate("Popups/ObtainItemPopup", BuildObtainItem);
  pf::Resources::RegisterTemplate("Popups/ItemDescriptionPopup", BuildItemDescription);
  pf::Resources::RegisterTemplate("Popups/InventoryView", BuildInventory);
}

}  // namespace EconomyUi
