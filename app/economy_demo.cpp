/*
 * Builds the reward and inventory demos from one shared Build, which sets up the store, the
 * templates and the managers before the canvas. The flag it leaves on the screen decides what the
 * coroutine does once the popup registry is ready. The folder and canvas helpers also serve other
 * demos.
 */
#include "app/economy_demo.h"

#include <filesystem>

#include "economy/check_for_free_lives.h"
#include "economy/item_manager.h"
#include "economy/ui/balance_widgets.h"
#include "economy/ui/economy_ui.h"
#include "economy/ui/reward_views.h"
#include "online/resource_manager.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "social/mailbox/obtain_mail_popup.h"
#include "ui/popups/standard_popups.h"

namespace {
constexpr pf::Color kBackground{0.49f, 0.78f, 0.94f, 1};
}  // namespace

// Removes whatever an earlier run left, so each run starts without old items. Errors from removing
// or creating are dropped and the path is returned either way. Two demos must not pass the same
// name, or the later one empties the other's folder.
std::string app::FreshDemoFolder(const std::string& name) {
  auto folder = std::filesystem::temp_directory_path() / name;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::create_directories(folder, ignored);
  return folder.string();
}

pf::GameObject* app::BuildDemoCanvas() {
  pf::GameObject* canvas = pf::CreateUIObject("Canvas");
  canvas->AddComponent<pf::Canvas>()->referenceResolution = {1080, 1920};
  pf::GameObject* sky = pf::CreateUIObject("Background", canvas);
  sky->GetComponent<pf::RectTransform>()->Stretch();
  sky->AddComponent<pf::UIImage>()->color = kBackground;
  BalanceWidgets::BuildTopBar(canvas);
  return canvas;
}

void EconomyDemoScreen::Start() {
  BaseScreen::Start();
  StartCoroutine(Script());
}

pf::Routine EconomyDemoScreen::Script() {
  co_await pf::WaitUntil{[] { return ResourceManager::IsPopupRegistryReady(); }};
  ItemManager* manager = ItemManager::Instance();
  if (inventory) {
    // Only the first pair spells out its type and the others take theirs from it. Each pair is an
    // item id and an amount, so item 0 gets 12; id 4 is left out. The items are added before the
    // popup opens, so that it finds them there.
    for (auto [id, amount] : {std::pair{0, 12}, {1, 5}, {2, 3}, {3, 2}, {5, 1}, {6, 4}, {7, 2}, {8, 27}, {9, 1}})
      manager->AddItem(id, amount);
    OpenPopup("Popups/InventoryView");
  } else {
    // Coins, gems and hearts carry -1 where items and boosters carry an index: the fourth entry is
    // three of item 2.
    RewardsRenderer::GetRewards(this,
                                {IapPack::IapReward(EntityType::Coin, -1, 1500), IapPack::IapReward(EntityType::Gem, -1, 120),
                                 IapPack::IapReward(EntityType::Heart, -1, 2), IapPack::IapReward(EntityType::Item, 2, 3),
                                 IapPack::IapReward(EntityType::Booster, 0, 2), IapPack::IapReward(EntityType::Item, 7, 1)},
                                {});
  }
}

void EconomyDemoScreen::Build(bool showInventory) {
  pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  StandardPopups::RegisterTemplates();
  EconomyUi::RegisterTemplates();
  ObtainMailPopup::RegisterTemplate();
  pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>();
  auto* manager = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
  manager->dataFolder = app::FreshDemoFolder("pellmora-economy-demo");
  manager->DressIcons();
  pf::GameObject::Create("Lives")->AddComponent<CheckForFreeLives>();

  pf::GameObject* canvas = app::BuildDemoCanvas();
  auto* screen = canvas->AddComponent<EconomyDemoScreen>();
  screen->Canvas = canvas->GetComponent<pf::Canvas>();
  // Has to be set before the coroutine first looks at it; left alone, the screen would show the
  // rewards.
  screen->inventory = showInventory;
}

void EconomyDemoScreen::BuildRewards(pf::Scene&) { Build(false); }
void EconomyDemoScreen::BuildInventory(pf::Scene&) { Build(true); }
