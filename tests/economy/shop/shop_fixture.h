/*
 * Builds the common ground for the shop tests and gives them helpers to open offers, count events
 * and read the front alert. SetUp makes the parts that last the whole test and ends with Restart,
 * which makes the store and its manager; calling Restart again acts out the next program start.
 * Initialising the store is left to each test, so the time before it is ready can be tested too.
 */
#pragma once
// A screen with the economy, the store, IapManager and PurchaseManager over a temporary folder, and
// an offer popup that sells its own product.
#include <gtest/gtest.h>

#include "economy/economy_links.h"
#include "economy/iap_manager.h"
#include "economy/item_manager.h"
#include "economy/shop/product_config.h"
#include "economy/shop/purchase_manager.h"
#include "economy/shop/shop_cells.h"
#include "economy/shop/shop_look.h"
#include "economy/shop/shop_ui.h"
#include "economy/ui/economy_ui.h"
#include "economy/ui/reward_views.h"
#include "foundation/localization.h"
#include "foundation/values.h"
#include "online/firebase_manager.h"
#include "online/resource_manager.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "ui/popups/popup_links.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "support/reward_list_popup.h"
#include "support/store_products.h"
#include "support/temp_dir.h"
#include "ui/popups/alert_popup.h"
#include "ui/popups/standard_popups.h"
#include "ui/screens/base_screen.h"

using pf::PlayerPrefs;
using StoreProducts::Catalogue;
using StoreProducts::Lists;

// An offer popup of its own product: shows the purchase when it reaches it (the pipeline grants,
// through the products' owner).
class OfferPopup : public Popup, public ISpecialItemProcessor {
 public:
  std::string product;
  // Goes up with each AfterPurchaseCompleted call, so a test can tell which offer was notified and
  // how often.
  int calls = 0;
  bool AfterPurchaseCompleted() override {
    ++calls;
    return true;
  }
};

inline pf::GameObject* BuildOffer(pf::GameObject* parent) {
  pf::GameObject* o = pf::CreateUIObject("OfferPopup", parent);
  o->AddComponent<OfferPopup>();
  return o;
}

class ShopFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    Values::IsReleaseVersion = true;
    Translations::SetCurrentLanguage("English");
    StandardPopups::RegisterTemplates();
    EconomyUi::RegisterTemplates();
    // The economy's links as the program fills them from the economy's popups and the shop.
    EconomyLinks& economy = EconomyLinks::Get();
    economy.spriteResolver = EconomyUi::ArtSprite;
    economy.notEnoughAlert = EconomyUi::NotEnoughAlert;
    economy.showShopPanel = ShopUi::ShowShopPanel;
    economy.showAlert = ShopUi::ShowAlert;
    economy.showRewards = ShopUi::ShowRewards;
    economy.openLoadingPopup = ShopUi::OpenLoading;
    economy.closeLoadingPopup = ShopUi::CloseLoading;
    // The quantity popup's icons, as the game connects them.
    PopupLinks::Get().entitySprite = [](int entityType) -> pf::SpritePtr {
      // Looked up at call time, so the hook keeps no pointer and gives a null sprite when there is
      // no ItemManager.
      ItemManager* items = ItemManager::Instance();
      return items ? items->GetEntitySprite(static_cast<EntityType>(entityType), -1, 1, "") : nullptr;
    };
    pf::Resources::RegisterTemplate("Popups/ObtainMailPopup", ListPopup::Build);
    pf::Resources::RegisterTemplate("Popups/OfferPopup", BuildOffer);
    items = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
    items->dataFolder = dir.path.string();
    firebase = pf::GameObject::Create("FirebaseManager")->AddComponent<FirebaseManager>();
    firebase->OnBackendReady();
    pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>()->InitPopupPrefabDict();
    pf::GameObject* canvasObject = pf::CreateUIObject("Canvas");
    screen = canvasObject->AddComponent<BaseScreen>();
    screen->Canvas = canvasObject->AddComponent<pf::Canvas>();
    purchases = pf::GameObject::Create("PurchaseManager")->AddComponent<PellmoraKit::PurchaseManager>();
    // The list is static and would otherwise still hold the rewards shown in an earlier test.
    ListPopup::shown.clear();
    Restart();
  }
  void TearDown() override {
    pf::Resources::UnregisterTemplate("Popups/ObtainMailPopup");
    pf::Resources::UnregisterTemplate("Popups/OfferPopup");
  }
  // A new store and manager over the same files, as at the next start; the store's clock is the
  // runner's.
  void Restart() {
    // The old manager goes first, because assigning store below destroys the store it was
    // connected to. On the first call, from SetUp, iap is still null.
    if (iap) pf::DestroyImmediate(iap->gameObject());
    store = std::make_unique<pf::SimulatedStore>(pf::DataFiles(dir.path.string()), "test-key");
    // Milliseconds become whole seconds. The clock is read at each call, so advancing it also
    // moves the store's subscription periods.
    store->now = [this] { return runner.clock().NowUnixMillis() / 1000; };
    iap = pf::GameObject::Create("IapManager")->AddComponent<IapManager>();
    iap->GameConfig = Lists();
    iap->SetSpecialProductOwner(&owner);
    iap->Connect(*store);
  }
  std::vector<std::string> Events() const {
    std::vector<std::string> names;
    for (auto& e : firebase->LocalRecorder().Events()) names.push_back(e.eventName);
    return names;
  }
  // The recorder belongs to firebase, which Restart leaves alone, so the count covers the whole
  // test.
  long Count(const std::string& event) const {
    auto events = Events();
    return std::count(events.begin(), events.end(), event);
  }
  // Opens and labels the popup without registering it with IapManager; a test does that itself
  // when the offer is to receive its purchase.
  OfferPopup* OpenOffer(const std::string& product) {
    OfferPopup* offer = screen->OpenPopup<OfferPopup>("Popups/OfferPopup");
    offer->product = product;
    return offer;
  }
  // An empty result means that the front popup is missing, is not an alert or has no label.
  std::string FrontAlertText() const {
    auto* alert = dynamic_cast<AlertPopup*>(screen->GetCurrentPopup());
    return alert && alert->textLabel ? alert->textLabel->text : "";
  }

  // Declared first and so destroyed last: the folder outlives the store that works in it.
  TempDir dir;
  StoreProducts::Owner owner;  // sells the special and subscription products
  std::unique_ptr<pf::SimulatedStore> store;
  pf::HeadlessRunner runner;
  // Plain pointers to components held by their game objects. Restart replaces iap, so read it from
  // here again afterwards instead of keeping a copy.
  ItemManager* items = nullptr;
  FirebaseManager* firebase = nullptr;
  IapManager* iap = nullptr;
  PellmoraKit::PurchaseManager* purchases = nullptr;
  BaseScreen* screen = nullptr;
};

