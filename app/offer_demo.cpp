/*
 * Opens one offer popup over a simulated store. Build prepares the preferences, managers,
 * templates and store, wires the purchase manager to the offers and the store, and leaves the
 * popup's name on the screen. Script then waits for the popup registry and the clock, fills the
 * piggy bank and opens that popup.
 */
#include "app/offer_demo.h"

#include "app/economy_demo.h"
#include "app/links.h"
#include "app/scenes.h"
#include "economy/iap_manager.h"
#include "economy/item_manager.h"
#include "economy/shop/offers.h"
#include "economy/shop/product_config.h"
#include "economy/shop/purchase_manager.h"
#include "economy/ui/balance_widgets.h"
#include "economy/ui/economy_ui.h"
#include "foundation/game_context.h"
#include "foundation/values.h"
#include "online/resource_manager.h"
#include "platform/storage/prefs.h"
#include "platform/store/store.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "social/mailbox/obtain_mail_popup.h"
#include "ui/popups/standard_popups.h"

namespace {

// The store of the demo, kept by the game (the manager is torn down with the scene).
struct OfferDemoStore {
  // IapManager is connected to this object by reference, so the store must not go away before the
  // manager does.
  std::unique_ptr<pf::SimulatedStore> store;
};

// Returns a reference to the pointer itself, so Build can put a new store in its place.
std::unique_ptr<pf::SimulatedStore>& DemoStore() { return GameContext::Current().Own<OfferDemoStore>().store; }

}  // namespace

void OfferDemoScreen::Start() {
  BaseScreen::Start();
  StartCoroutine(Script());
}

pf::Routine OfferDemoScreen::Script() {
  co_await pf::WaitUntil{[] { return ResourceManager::IsPopupRegistryReady(); }};
  // The instance is tested first because the manager may not exist yet while this polls.
  co_await pf::WaitUntil{[] { return TimeManager::Instance() && TimeManager::Instance()->isTimeInitialized; }};
  // A window running and the piggy bank full, so it shows its price.
  Offers::Instance().PiggyRemaining();
  // Adds the whole limit at once, so the bank is full whatever progress it started with.
  Values::IncreaseWinInPackage(Values::PIGGY_BANK_LEVEL_PROGRESS, Offers::Instance().PiggyLimit());
  OpenPopup(popupName);
}

// The order counts: the preference store comes before the managers, and the purchase manager and
// both connections are in place before Initialize hands the catalogue to the store.
void OfferDemoScreen::Build(const std::string& popupName) {
  pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  app::AddManagers();
  StandardPopups::RegisterTemplates();
  EconomyUi::RegisterTemplates();
  ObtainMailPopup::RegisterTemplate();
  app::ConnectOffers();
  const std::string folder = app::FreshDemoFolder("pellmora-offer-demo");
  pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>();
  auto* items = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
  items->dataFolder = folder;
  items->DressIcons();
  pf::GameObject* store = pf::GameObject::Create("Store");
  auto* iap = store->AddComponent<IapManager>();
  iap->GameConfig = ProductConfig::LoadLists();
  Offers::Instance().Connect(*iap);
  DemoStore() = std::make_unique<pf::SimulatedStore>(pf::DataFiles(folder));
  iap->Connect(*DemoStore());
  store->AddComponent<PellmoraKit::PurchaseManager>();
  DemoStore()->Initialize(ProductConfig::LoadCatalogue());

  pf::GameObject* canvas = app::BuildDemoCanvas();
  auto* screen = canvas->AddComponent<OfferDemoScreen>();
  screen->Canvas = canvas->GetComponent<pf::Canvas>();
  // Script reads the name only after its waits, so it can be set once the component exists.
  screen->popupName = popupName;
}

void OfferDemoScreen::BuildPiggyBank(pf::Scene&) { Build("PiggyBankPopup"); }
void OfferDemoScreen::BuildPack(pf::Scene&) { Build("BeginnerPackPopup"); }
