/*
 * Shows the real-money packs as popups and registers the templates that build them. One base class
 * does the shared work: Start calls Init, which looks up the offer's store entry, sets the buy
 * button's product and fills the reward cells; subclasses supply the offer name, bundle and click
 * event. A press runs the button's beforePurchase hook, which reports the click and registers the
 * popup for the product; AfterPurchaseCompleted then closes the popup and shows the bundle. The
 * initialized flag is shared with the subclasses, so an override of Init must test it before it
 * calls the base.
 */
#include "economy/shop/packs.h"

#include "economy/item_manager.h"
#include "economy/shop/offers.h"
#include "economy/shop/shop_cells.h"
#include "economy/shop/shop_look.h"
#include "economy/shop/shop_saves.h"
#include "economy/ui/economy_look.h"
#include "economy/ui/reward_views.h"
#include "foundation/localization.h"
#include "foundation/values.h"
#include "online/firebase_manager.h"
#include "platform/core/resources.h"
#include "platform/core/time.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "ui/art/art.h"
#include "ui/popups/popup_look.h"
#include "ui/screens/base_screen.h"

using IapReward = IapPack::IapReward;
using PopupLook::Palette;
using PopupLook::Tr;

namespace {

// Four cells of 150 take 600 of the 820 wide Rewards holder in BuildPack; check a larger cell or
// count against that width.
constexpr float kCell = 150;
constexpr int kPerRow = 4;

// An empty reference is skipped, since BuildPack adds the time and list price labels only to some
// packs.
void SetText(const pf::Ref<pf::Text>& ref, const std::string& text) {
  if (pf::Text* t = ref.Get()) t->text = text;
}

// "<s> USD 7</s>" without its tags: the label draws the line itself.
std::string Untagged(std::string text) {
  // The opening tag goes together with its space, so the label reads "USD 7"; text without the
  // tags comes back unchanged.
  for (const char* tag : {"<s> ", "</s>"})
    if (auto at = text.find(tag); at != std::string::npos) text.erase(at, std::string(tag).size());
  return text;
}

}  // namespace

// ---- OfferPackPopup ----

void OfferPackPopup::Start() {
  ConditionedPopup::Start();
  // Runs the subclass's Init, or nothing when it ran already, as after the booster pack's Init
  // with a callback. It comes before the registration because that needs iapItem.
  Init();
  // The open popup shows its product's purchases, however the purchase was started.
  if (IapManager* iap = IapManager::Instance(); iap && iapItem) iap->RegisterSpecialItemProcessor(iapItem->StoreId, this);
}

void OfferPackPopup::OnDestroy() {
  // Unregisters by the popup, not by store id, so no entry is needed; the manager was given a
  // plain pointer that must not outlive the popup.
  if (IapManager* iap = IapManager::Instance()) iap->UnregisterSpecialItemProcessor(this);
}

void OfferPackPopup::Init() {
  if (initialized) return;
  initialized = true;
  if (const SpecialIapItem* item = Offers::SpecialItem(OfferName())) {
    // Without an entry iapItem stays empty, and the popup then neither registers for a product nor
    // reports clicks.
    iapItem = *item;
    if (PellmoraKit::IapPurchaseButton* buy = purchaseButton.Get()) {
      buy->productId = item->StoreId;
      buy->RefreshPrice();
    }
  }
  // Read once: the same list fills the cells and is shown after the purchase, so the two agree
  // even if the saved area level changes while the popup is open.
  bundle = Bundle();
  if (RewardsRenderer* renderer = rewardsRenderer.Get()) {
    // The cell builder has to be set before Init turns the bundle into cells, and the row is laid
    // out once they exist.
    renderer->rewardCellTemplate = [](pf::GameObject* holder) { return RewardCells::BuildRewardCell(holder, kCell); };
    renderer->Reset();
    renderer->Init(&bundle);
    RewardCells::LayOutRow(renderer->gameObject(), kCell, 24, kPerRow);
  }
}

void OfferPackPopup::BuyButtonOnClicked() {
  if (!iapItem) return;
  LogPurchaseButtonOnClick();
  if (IapManager* iap = IapManager::Instance()) iap->RegisterSpecialItemProcessor(iapItem->StoreId, this);
}

void OfferPackPopup::LogPurchaseButtonOnClick() {
  if (!iapItem) return;
  if (auto* firebase = FirebaseManager::Instance()) firebase->LogIapButtonOnClicked(iapItem->usdPrice, ClickEvent(), false);
}

bool OfferPackPopup::AfterPurchaseCompleted() {
  // The screen and the bundle are taken out before Close, so nothing after it reads the popup's
  // members.
  BaseScreen* screen = ParentScreen.Get();
  std::vector<IapReward> shown = bundle;
  Close();
  RewardsRenderer::ShowRewards(screen, shown, {});
  return true;
}

// ---- BeginnerPackPopup ----

std::string BeginnerPackPopup::OfferName() const { return Offers::kBeginnerPack; }
std::vector<IapReward> BeginnerPackPopup::Bundle() const { return Offers::Instance().settings.beginnerRewards; }

void BeginnerPackPopup::Init() {
  // Tested here too because the base call sets the flag. A second run after the purchase would
  // find the new character owned and turn ownedBefore true.
  if (initialized) return;
  OfferPackPopup::Init();
  const std::string& character = Offers::Instance().settings.beginnerCharacter;
  SetText(characterNameStr, Tr(character));
  ownedBefore = !character.empty() && Values::HasCharacter(character);
  if (!iapItem) return;
  std::string currency;
  // When the store lists no price, the label keeps the template's empty text.
  if (auto price = Offers::StorePrice(iapItem->StoreId, &currency))
    SetText(originalPriceText, Untagged(Offers::StruckThroughPrice(*price, currency)));
}

bool BeginnerPackPopup::AfterPurchaseCompleted() {
  BaseScreen* screen = ParentScreen.Get();
  const OfferSettings& settings = Offers::Instance().settings;
  // The grant gave the character, or its compensation when it was owned already.
  pf::Ref<BaseScreen> screenRef(screen);
  std::vector<IapReward> shown = bundle;
  std::string character = settings.beginnerCharacter;
  // HasCharacter cannot decide this any more: after the grant the character is owned either way,
  // so the answer noted by Init is used.
  std::optional<IapReward> compensation = ownedBefore ? Offers::RepeatCompensation(character) : std::nullopt;
  Close();
  const bool owned = ownedBefore;
  // Works on copies and a screen reference, as the popup is closed by then. A character owned
  // before leads to the compensation popup, a new one to the alert, and an owned one without
  // compensation for its rarity to neither.
  RewardsRenderer::ShowRewards(screen, shown, [screenRef, compensation, character, owned] {
    BaseScreen* s = screenRef.Get();
    if (!s) return;
    if (compensation) {
      IapReward item = *compensation;
      s->OpenPopup<ObtainItemPopup>("Popups/ObtainItemPopup", [item](ObtainItemPopup* p) {
        ItemManager* items = ItemManager::Instance();
        p->Init(Tr("RepeatCharacterDescription"), items ? items->GetEntitySprite(item) : nullptr, item.amount);
      });
    } else if (!character.empty() && !owned) {
      s->ShowAlertString(Translations::Replace(Tr("CharacterObtainAlert"), {{"$character", Tr(character)}}));
    }
  });
  return true;
}

// ---- BoosterPackPopup ----

std::string BoosterPackPopup::OfferName() const { return Offers::kBoosterPack; }
std::vector<IapReward> BoosterPackPopup::Bundle() const { return Offers::Instance().settings.boosterRewards; }

void BoosterPackPopup::Init(std::function<void()> then) {
  // Stored ahead of the once-only part, so the callback is taken even when the popup is
  // initialized already.
  callback = std::move(then);
  Init();
}

bool BoosterPackPopup::AfterPurchaseCompleted() {
  // Taken out before Close, which would otherwise run it at once; it is handed to ShowRewards
  // instead. A moved-from std::function may still hold something, hence the explicit reset.
  std::function<void()> then = std::move(callback);
  callback = nullptr;
  BaseScreen* screen = ParentScreen.Get();
  std::vector<IapReward> shown = bundle;
  Close();
  RewardsRenderer::ShowRewards(screen, shown, then);
  return true;
}

void BoosterPackPopup::Close() {
  // A second Close must not run the caller's flow again.
  if (IsClosing()) return;
  Popup::Close();
  // Closed without buying, the caller's flow still goes on.
  if (std::function<void()> then = std::move(callback)) {
    // Cleared before the call, so a callback that comes back to this popup finds nothing left to
    // run.
    callback = nullptr;
    then();
  }
}

// ---- AreaPackPopup ----

std::string AreaPackPopup::OfferName() const { return Offers::kAreaPack; }
std::vector<IapReward> AreaPackPopup::Bundle() const {
  return Offers::AreaBundle(ShopSaves::AreaPackLevel().Get());
}

void AreaPackPopup::Init() {
  if (initialized) return;
  OfferPackPopup::Init();
  // The saved level counts from 0, so level 0 is titled as pack 1. This replaces the plain title
  // from the template.
  SetText(titleText, Tr("AreaPack") + " " + std::to_string(ShopSaves::AreaPackLevel().Get() + 1));
  SetText(timeText, Offers::AreaTimeText(Offers::Instance().AreaRemainMinutes()));
}

void AreaPackPopup::Update() {
  // Unscaled time keeps the countdown moving when the game's time scale is 0.
  accTime += pf::Time::unscaledDeltaTime();
  if (accTime < 1) return;
  // Dropping the fraction above a second only shifts the next refresh; the minutes are read anew
  // from Offers each time.
  accTime = 0;
  SetText(timeText, Offers::AreaTimeText(Offers::Instance().AreaRemainMinutes()));
}

// ---- GoldenWeekSpecialPackPopup ----

std::string GoldenWeekSpecialPackPopup::OfferName() const { return Offers::kGoldenWeekPack; }
std::vector<IapReward> GoldenWeekSpecialPackPopup::Bundle() const { return Offers::Instance().settings.goldenWeekRewards; }

// ---- Templates ----

namespace {

// Builds the layout the four packs share and wires it to the popup class P. The timer and
// listPrice switches add the labels that P's own code fills; left out, those references stay
// empty.
template <class P>
pf::GameObject* BuildPack(pf::GameObject* parent, const std::string& name, const std::string& titleToken,
                          const std::string& artKey, bool timer, bool listPrice) {
  pf::GameObject* root = PopupLook::MakeRoot(parent, name, {900, 1180});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<P>();
  popup->titleText = PopupLook::AddText(root, "Title", Tr(titleToken), {0, 500}, {760, 110}, 64, Palette::Title,
                                        pf::TextAnchor::MiddleCenter, true);
  EconomyLook::AddIcon(root, "Picture", Art::Sprite(artKey), {0, 250}, {340, 340});
  if (timer)
    popup->timeText = PopupLook::AddText(root, "Time", "", {300, 330}, {240, 120}, 36, Palette::Body,
                                         pf::TextAnchor::MiddleCenter, true);
  pf::GameObject* holder = EconomyLook::Place(root, "Rewards", {0, -100}, {820, 340});
  popup->rewardsRenderer = holder->AddComponent<RewardsRenderer>();
  if (listPrice) {
    pf::GameObject* was = EconomyLook::Place(root, "ListPrice", {0, -320}, {300, 60});
    popup->originalPriceText = PopupLook::AddText(was, "Text", "", {0, 0}, {300, 60}, 40, Palette::Body,
                                                  pf::TextAnchor::MiddleCenter);
    // The strike-through itself, since Untagged removes the markup that would ask for one.
    pf::GameObject* line = EconomyLook::Place(was, "Line", {0, 0}, {200, 5});
    auto* image = line->AddComponent<pf::UIImage>();
    image->color = pf::Color{0.85f, 0.15f, 0.15f, 1};
    image->raycastTarget = false;
  }
  PellmoraKit::IapPurchaseButton* buy = ShopLook::AddPurchaseButton(root, "BuyButton", "", {0, -440}, {460, 140});
  buy->priceText->fontSize = 48;
  popup->purchaseButton = buy;
  // The popup's price label is the button's own, which starts empty.
  popup->priceText = buy->priceText;
  // The hook holds a reference, not the popup, so it does nothing once the popup is gone.
  buy->beforePurchase = [ref = pf::Ref<P>(popup)] {
    if (P* p = ref.Get()) p->BuyButtonOnClicked();
  };
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  // Goes through the virtual Close, so leaving the booster pack by this button still runs its
  // callback.
  PopupLook::OnClick(close, popup, [](P& p) { p.Close(); });
  return root;
}

}  // namespace

void Packs::RegisterTemplates() {
  pf::Resources::RegisterTemplate("Popups/BeginnerPackPopup", [](pf::GameObject* parent) {
    pf::GameObject* root = BuildPack<BeginnerPackPopup>(parent, "BeginnerPackPopup", "BeginnerPack", "Offer/Pack", false, true);
    auto* popup = root->GetComponent<BeginnerPackPopup>();
    // Offered until it is bought.
    ConditionedPopup::Condition notBought;
    notBought.entryName = Values::IS_BEGINNER_PACK_PURCHASED;
    notBought.integerComparison = ConditionedPopup::IntegerComparison::Equals;
    notBought.threshold = 0;
    // One group with a single integer condition: the saved value must equal 0.
    popup->conditionGroups = {ConditionedPopup::ConditionGroup{{}, {notBought}}};
    popup->characterNameStr = PopupLook::AddText(root, "Character", "", {0, 60}, {700, 60}, 40, Palette::Title,
                                                 pf::TextAnchor::MiddleCenter, true);
    return root;
  });
  pf::Resources::RegisterTemplate("Popups/BoosterPackPopup", [](pf::GameObject* parent) {
    return BuildPack<BoosterPackPopup>(parent, "BoosterPackPopup", "BoosterPack", "Offer/Pack", false, false);
  });
  pf::Resources::RegisterTemplate("Popups/AreaPackPopup", [](pf::GameObject* parent) {
    return BuildPack<AreaPackPopup>(parent, "AreaPackPopup", "AreaPack", "Offer/Pack", true, false);
  });
  pf::Resources::RegisterTemplate("Popups/GoldenWeekSpecialPackPopup", [](pf::GameObject* parent) {
    return BuildPack<GoldenWeekSpecialPackPopup>(parent, "GoldenWeekSpecialPackPopup", "GoldenWeekPack",
                                                 "Offer/GoldenPack", false, false);
  });
}
