/*
 * Drives the economy's popups, widgets and reward grants in a headless engine and checks them
 * against the balances they change. The fixture installs a new preference store, the popup
 * templates and the economy links, then one ItemManager and one BaseScreen; the tests act through
 * buttons and controllers and find the result in the manager, in PlayerPrefs or in the popup at
 * the front. Engine time moves only when a test steps the runner, so whatever is checked without a
 * step must have happened inside the call itself. One test works differently: it kills a child
 * process in mid-use and compares what two separate saves hold afterwards.
 */
#include <gtest/gtest.h>

#include "economy/balances.h"
#include "economy/check_for_free_lives.h"
#include "economy/economy_links.h"
#include "economy/item_manager.h"
#include "economy/ui/balance_widgets.h"
#include "economy/ui/buy_lives_popup.h"
#include "economy/ui/economy_ui.h"
#include "economy/ui/inventory.h"
#include "economy/ui/reward_views.h"
#include "economy/ui/rewarded_progress_bar.h"
#include "foundation/localization.h"
#include "online/firebase_manager.h"
#include "online/resource_manager.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "support/kill_child.h"
#include "support/reward_list_popup.h"
#include "support/temp_dir.h"
#include "ui/popups/alert_popup.h"
#include "ui/popups/standard_popups.h"
#include "ui/screens/base_screen.h"

using pf::PlayerPrefs;
using Reward_ = IapPack::IapReward;

namespace {

// The runner is declared first, so an engine exists before SetUp creates its objects. The manager
// and screen pointers only refer to components of the scene; a test that destroys the manager's
// object must set the pointer again before using it.
class EconomyUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    // The new store goes in before the language and the manager are set up, so that whatever they
    // read or save lands in this test's store.
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    Translations::SetCurrentLanguage("English");
    StandardPopups::RegisterTemplates();
    EconomyUi::RegisterTemplates();
    // The economy code reaches its UI only through these links. Without notEnoughAlert, a purchase
    // that falls short would have no alert to open, and the alert tests below would find no popup.
    EconomyLinks::Get().spriteResolver = EconomyUi::ArtSprite;
    EconomyLinks::Get().notEnoughAlert = EconomyUi::NotEnoughAlert;
    manager = MakeManager();
    pf::GameObject::Create("Analytics")->AddComponent<FirebaseManager>();
    pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>()->InitPopupPrefabDict();
    pf::GameObject* canvasObject = pf::CreateUIObject("Canvas");
    auto* canvas = canvasObject->AddComponent<pf::Canvas>();
    screen = canvasObject->AddComponent<BaseScreen>();
    screen->Canvas = canvas;
    // The list is static and outlives a test, so entries from an earlier one have to be dropped
    // here.
    ListPopup::shown.clear();
  }
  // Runs after every test, also after those that never registered the popup. Left registered, it
  // could turn the "without the popup" case of a later run into one with it.
  void TearDown() override { pf::Resources::UnregisterTemplate("Popups/ObtainMailPopup"); }
  // Builds a manager over the temp folder with the three item ids the tests use: 0, 1 and 2. A
  // second manager made in the same test gets the same folder and so takes up the amounts the
  // first one left there; the kill test depends on this.
  ItemManager* MakeManager() {
    auto* m = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
    m->dataFolder = temp.path.string();
    m->itemSystem.items = {Item{0, "ItemCookie", 10, "", true, 0, ""}, Item{1, "ItemFruit", 30, "", true, 0, ""},
                           Item{2, "ItemCake", 80, "", true, 1, ""}};
    return m;
  }
  // Gives null both when no popup is open and when the front one has another type, so a single
  // null check covers both.
  template <class T>
  T* Front() const {
    Popup* p = screen->GetCurrentPopup();
    return p ? dynamic_cast<T*>(p) : nullptr;
  }

  pf::HeadlessRunner runner;
  TempDir temp;
  ItemManager* manager = nullptr;
  BaseScreen* screen = nullptr;
};

// The three cases share one manager and their grants add up: after round 3 the manager holds 300
// coins more, 9 of item 2 and 6 extra boosters. The case with the popup must come last, because
// its template stays registered until TearDown.
TEST_F(EconomyUiTest, RewardsAreGrantedFirstWithOrWithoutAScreen) {
  const std::vector<Reward_> rewards = {Reward_(EntityType::Coin, -1, 100), Reward_(EntityType::Item, 2, 3),
                                        Reward_(EntityType::Booster, 1, 2)};
  const int coins = BalanceConfig::Current().InitialCoins;
  struct Case {
    const char* label;
    bool withScreen;
    bool popupRegistered;
    bool calledAtOnce;
  };
  const Case cases[] = {{"no screen", false, false, true},
                        {"a screen without the popup", true, false, true},
                        {"a screen with the popup", true, true, false}};
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ++round;
    if (c.popupRegistered) {
      pf::Resources::RegisterTemplate("Popups/ObtainMailPopup", ListPopup::Build);
      // SetUp filled the dictionary before this template existed, so it has to be built again for
      // the screen to find the popup.
      ResourceManager::Instance()->InitPopupPrefabDict();
    }
    int called = 0;
    EXPECT_TRUE(RewardsRenderer::GetRewards(c.withScreen ? screen : nullptr, rewards, [&] { ++called; }));
    // The balances are read while the popup, if there is one, is still open. The grant therefore
    // cannot wait for the player to close it; only the callback does.
    EXPECT_EQ(manager->GetCoinNum(), coins + 100 * round);
    EXPECT_EQ(manager->GetItemAmount(2), 3 * round);
    EXPECT_EQ(ItemManager::GetBoosterNum(1), ItemManager::kDefaultBoosterNum + 2 * round);
    EXPECT_EQ(called, c.calledAtOnce ? 1 : 0);
    if (c.popupRegistered) {
      EXPECT_EQ(ListPopup::shown, rewards);
      Front<Popup>()->Close();
      EXPECT_EQ(called, 1);  // when the popup closes
    }
  }
  // A list naming a reward that cannot be granted is refused whole and says so.
  EXPECT_FALSE(RewardsRenderer::GetRewards(nullptr, {Reward_(EntityType::Character, "Fox"), Reward_(EntityType::Gem, -1, 2)}, {}));
  // The list also held 2 gems, and none of them arrived: one bad entry stops its neighbours too.
  EXPECT_EQ(manager->GetDiamondNum(), 0);
}

TEST_F(EconomyUiTest, RewardCellsShowTheirAmountAndOpenDescriptionsOnlyForItems) {
  auto* holder = pf::CreateUIObject("Rewards", screen->gameObject());
  auto* renderer = holder->AddComponent<RewardsRenderer>();
  std::vector<RewardPtr> assets = {std::make_shared<CoinReward>(5)};
  std::vector<Reward_> records = {Reward_(EntityType::Coin, -1, 5), Reward_(EntityType::Item, 1, 2)};
  // Cells come out with the reward objects first and the records after them: cell 0 is the coin
  // object, cell 1 the coin record, cell 2 the item record. The capital X tells the first kind
  // from the second.
  renderer->Init(&assets, &records);
  auto cells = renderer->Cells();
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[0]->rewardText->text, "X5");
  EXPECT_EQ(cells[1]->rewardText->text, "x5");
  EXPECT_EQ(cells[1]->rewardImg->sprite, manager->coinSprite);
  cells[1]->ShowItemInformation();
  EXPECT_EQ(screen->GetCurrentPopup(), nullptr);  // coins have no description
  cells[2]->ShowItemInformation();
  auto* description = Front<ItemDescriptionPopup>();
  ASSERT_NE(description, nullptr);
  EXPECT_EQ(description->itemTitleText->text, Translations::Translate("ItemFruit", "ItemFruit"));
  EXPECT_FALSE(description->jumpLinkButton->activeSelf());

  // Badges: hidden at 0, the limit and "+" above it.
  auto* badgeObject = pf::CreateUIObject("Badge", holder);
  // The badge sits on the very object it hides. Going from 0 to 9 therefore also shows that Init
  // can bring back a badge whose own object is inactive.
  auto* badge = badgeObject->AddComponent<RewardIndicator>();
  badge->rewardIndicatorObj = badgeObject;
  badge->rewardCountText = badgeObject->AddComponent<pf::Text>();
  for (auto [count, text, shown] : {std::tuple{0, "0", false}, {9, "9", true}, {10, "9+", true}}) {
    badge->Init(count);
    EXPECT_EQ(badge->rewardCountText->text, text);
    EXPECT_EQ(badgeObject->activeSelf(), shown);
  }
}

TEST_F(EconomyUiTest, ANotEnoughAlertOpensOnTheScreenAndLeadsToTheLivesPopup) {
  PlayerPrefs::SetInt("num_lives", 0);
  // With no lives stored, a price of one heart cannot be paid, and the manager opens the alert
  // through the link filled in SetUp.
  manager->PurchaseButtonOnClick(screen, EntityType::Heart, 1, {}, {});
  auto* alert = Front<AlertPopup>();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->textLabel->text, Translations::Translate("LivesNotEnough"));
  alert->OnButtonPressed();
  EXPECT_NE(Front<BuyLivesPopup>(), nullptr);
}

TEST_F(EconomyUiTest, LivesWidgetCountsDownAndTheLivesPopupRefills) {
  // The timer is created before the bar, and one step lets both start before the widget is read.
  auto* timer = pf::GameObject::Create("Lives")->AddComponent<CheckForFreeLives>();
  pf::GameObject* bar = BalanceWidgets::BuildTopBar(screen->gameObject());
  runner.Step();
  auto* widget = bar->GetComponentInChildren<BuyLivesWidget>();
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->timeToNextLifeText->text, "Full");  // first start
  EXPECT_FALSE(widget->buyButtonObj->activeSelf());

  // The widget follows without a step, so the timer must tell it of the change directly. One life
  // less than full starts a wait of 1800 seconds, shown as 30:00.
  timer->RemoveLife();
  EXPECT_EQ(widget->timeToNextLifeText->text, "30:00");
  EXPECT_EQ(widget->numLivesText->text, "4");
  EXPECT_TRUE(widget->buyButtonObj->activeSelf());
  // Slightly more than a second, so that rounding in the frame times cannot leave the clock just
  // short of the next value.
  runner.StepSeconds(1.01);
  EXPECT_EQ(widget->timeToNextLifeText->text, "29:59");
  // 3903 is 3600 + 5 * 60 + 3: the whole hour is dropped and 05:03 is left.
  EXPECT_EQ(BuyLivesWidget::CountdownText(3903), "05:03");  // one hour and more shows minutes 0..59

  // Short of coins with no coin shop yet: the popup stays and the shortage is told.
  PlayerPrefs::SetInt("num_coins", 3);
  widget->OnBuyButtonPressed();
  runner.Step();
  auto* popup = Front<BuyLivesPopup>();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->refillCostText->text, std::to_string(BalanceConfig::Current().LivesRefillCost));
  popup->OnRefillButtonPressed();
  EXPECT_NE(Front<AlertPopup>(), nullptr);
  Front<AlertPopup>()->Close();
  // Still the 4 lives from before: the refused refill gave nothing.
  EXPECT_EQ(PlayerPrefs::GetInt("num_lives"), 4);

  // The balance changes while the popup is open and the next press succeeds, so the popup has to
  // read the stored coins at each press and not keep the count from when it opened.
  PlayerPrefs::SetInt("num_coins", 50);
  popup->OnRefillButtonPressed();
  EXPECT_EQ(PlayerPrefs::GetInt("num_lives"), BalanceConfig::Current().MaxLives);
  EXPECT_EQ(PlayerPrefs::GetInt("num_coins"), 50 - BalanceConfig::Current().LivesRefillCost);
  EXPECT_FALSE(popup->refillButton->interactable());
  EXPECT_EQ(widget->timeToNextLifeText->text, "Full");
}

TEST_F(EconomyUiTest, TheInventoryShowsOwnedItemsAndItemsTradePlaces) {
  manager->AddItem(2, 3);
  manager->AddItem(0, 0);  // owned once, none left: not shown
  manager->AddItem(1, 12);
  screen->OpenPopup("Popups/InventoryView");
  auto* inventory = Front<Inventory>();
  ASSERT_NE(inventory, nullptr);
  runner.Step();
  EXPECT_EQ(inventory->slots.size(), 24u);
  // The cake (2) takes slot 0 and the fruit (1) slot 1; the item with none left leaves no gap
  // between them. An id of -1 marks an empty slot.
  EXPECT_EQ(inventory->items[0].id, 2);
  EXPECT_EQ(inventory->items[1].id, 1);
  EXPECT_EQ(inventory->items[2].id, -1);
  EXPECT_EQ(inventory->ItemInSlot(1)->amount, 12);
  EXPECT_EQ(PlayerPrefs::GetInt(Inventory::kOpenEvent), 1);

  ItemData* cake = inventory->ItemInSlot(0);
  // A drag ends in two calls, in this order: OnDrop on the target slot, then ReturnToSlot on the
  // dragged item. Afterwards the id table and the objects in the slots must agree: slot 0 holds
  // -1, slot 5 holds 2.
  inventory->slots[5]->GetComponent<Slot>()->OnDrop(*cake);  // onto an empty slot
  cake->ReturnToSlot();
  EXPECT_EQ(inventory->items[0].id, -1);
  EXPECT_EQ(inventory->items[5].id, 2);
  EXPECT_EQ(inventory->ItemInSlot(5), cake);
  ItemData* fruit = inventory->ItemInSlot(1);
  // Only the fruit gets a ReturnToSlot call, so OnDrop itself must send the cake to slot 1, where
  // the fruit came from.
  inventory->slots[5]->GetComponent<Slot>()->OnDrop(*fruit);  // onto another item: they trade
  fruit->ReturnToSlot();
  EXPECT_EQ(inventory->ItemInSlot(5), fruit);
  EXPECT_EQ(inventory->ItemInSlot(1), cake);
  EXPECT_EQ(inventory->items[1].id, 2);
  EXPECT_EQ(inventory->items[5].id, 1);
  // A short tap shows the jump button.
  cake->shortClickAction();
  EXPECT_TRUE(inventory->itemJumpButtonController->gameObject()->activeSelf());
}

TEST_F(EconomyUiTest, HoldingAConsumableUsesItFasterAndSavesEachUse) {
  manager->AddItem(1, 3);
  pf::GameObject* slot = pf::CreateUIObject("Slot", screen->gameObject());
  pf::GameObject* object = InventoryCells::BuildConsumable(slot, 150);
  auto* item = object->GetComponent<ConsumableItemController>();
  std::vector<int> used;
  item->Init(*manager->GetItemById(1), 3, [&](int id) { used.push_back(id); });

  item->Press();
  // No time passes between press and release, so this use comes from the release and not from the
  // hold timer.
  item->EndPress();  // a tap shorter than the first interval uses one
  EXPECT_EQ(used.size(), 1u);
  EXPECT_EQ(manager->GetItemAmount(1), 2);

  item->Press();
  // Long enough for the first use of the hold and too short for the second: one from the tap plus
  // one makes 2.
  runner.StepSeconds(0.51);
  EXPECT_EQ(used.size(), 2u);
  // One item is left here, and the grant makes it 6. The controller has to take each use off the
  // manager's current amount; writing back a count of its own would wipe out the 5.
  manager->AddItem(1, 5);  // granted meanwhile (a reward while the finger is down)
  runner.StepSeconds(3);
  item->EndPress();
  // Every item is used one at a time, the grant is kept: 3 + 5 = 8 uses in all.
  EXPECT_EQ(used.size(), 8u);
  EXPECT_EQ(manager->GetItemAmount(1), 0);
  EXPECT_EQ(item->amountIndicator->rewardCount, 0);
  item->Press();
  item->EndPress();
  EXPECT_EQ(used.size(), 8u);  // nothing left: a tap uses none
}

// Item amounts live in the manager's folder and experience in the preference file, so a kill could
// fall between the two saves. Each use takes one item and gives 10 experience; after 250 uses the
// saves must read 99750 items and 2500 experience, wherever the kill struck.
TEST_F(EconomyUiTest, AHoldKilledAtAnyPointLeavesItemsAndWhatTheyGaveInStep) {
  const std::string prefsFile = temp / "prefs.db";
  const int start = 100000;
  manager->AddItem(0, start);
  PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  int left = start;
  for (int round = 0; round < 6; ++round) {
    // The delay grows by 15000 each round, from 120000 to 195000, so the kills land at different
    // points of the work. Nothing is reset between rounds: each child goes on from what the last
    // one left.
    ASSERT_TRUE(KillChildAfter(120000 + 15000 * round, [&] {
      PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(prefsFile));
      // The manager made in SetUp gives way to a new one, which loads the amounts from the folder
      // after the store on the shared file is in place.
      pf::DestroyImmediate(manager->gameObject());
      ItemManager* m = MakeManager();
      auto* item = InventoryCells::BuildConsumable(screen->gameObject(), 100)->GetComponent<ConsumableItemController>();
      item->minimumTimePeriod = item->initialTimePeriod = 0;  // a use every frame
      // The gain is returned as data and not written here, which lets the controller save it
      // together with the item spent.
      item->useEffect = [](int) { return EconomyChange{{{"character_exp", 10}}, {}}; };
      item->Init(*m->GetItemById(0), m->GetItemAmount(0));
      item->Press();
      // Never returns; only the kill ends the child.
      for (;;) runner.Step();
    }));

    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(prefsFile));
    // The parent's old manager still holds the amounts from before the child ran. Only a new one
    // reads what the child saved.
    pf::DestroyImmediate(manager->gameObject());
    manager = MakeManager();
    left = manager->GetItemAmount(0);
    EXPECT_EQ(PlayerPrefs::GetInt("character_exp"), 10 * (start - left)) << "round " << round;
    // Takes the parent off the file before the next child opens it.
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  }
  // Had no child used an item, every round would have compared 0 with 0 and passed.
  EXPECT_LT(left, start);  // the children got to work
}

}  // namespace

namespace {

// Makes the smallest cell the bar can work with. The glow marks a reward ready to claim, the mask
// one already claimed.
pf::GameObject* BuildSegmentCell(pf::GameObject* parent) {
  pf::GameObject* cell = pf::CreateUIObject("Cell", parent);
  auto* renderer = cell->AddComponent<SegmentRewardRenderer>();
  renderer->glowObj = pf::CreateUIObject("Glow", cell);
  renderer->maskObj = pf::CreateUIObject("Mask", cell);
  renderer->rewardText = pf::CreateUIObject("Text", cell)->AddComponent<pf::Text>();
  renderer->rewardButton = cell->AddComponent<pf::Button>();
  return cell;
}

TEST_F(EconomyUiTest, ARewardedBarPlacesItsCellsAndGrantsEachOnce) {
  auto* object = pf::CreateUIObject("Bar", screen->gameObject());
  object->GetComponent<pf::RectTransform>()->SetSizeDelta({1000, 40});
  auto* bar = object->AddComponent<Orvik::UI::RewardedProgressBar>();
  bar->minimum = 0;
  bar->maximum = 10;
  bar->segments = {3, 7, 10};
  bar->SetRewards({Reward_(EntityType::Coin, -1, 50), Reward_(EntityType::Item, 1, 2), Reward_(EntityType::Gem, -1, 5)});
  // The template and the rewards must be set before InitSegmentRewards, which builds the cells
  // from them.
  bar->rewardCellTemplate = BuildSegmentCell;
  std::vector<bool> claimed(3, false);
  std::vector<Reward_> granted;
  bool refuse = false;
  // The callbacks answer, in order, whether a cell can be claimed, whether it was claimed, how to
  // record that, and whether the grant went through. The cast is needed because indexing a vector
  // of bool yields a proxy object, not a bool.
  bar->InitSegmentRewards(
      true, 0, [&](int i) { return i < 2 && !claimed[i]; }, [&](int i) { return static_cast<bool>(claimed[i]); },
      [&](int i, bool v) { claimed[i] = v; }, [&](int, const Reward_& r) {
        if (refuse) return false;
        granted.push_back(r);
        return true;
      });
  ASSERT_EQ(bar->segmentRewardRenderers.size(), 3u);
  // Value 3 of 10 on a bar 1000 wide lies 300 from the left edge, which is at -500 from the
  // centre: -200.
  EXPECT_FLOAT_EQ(bar->segmentRewardRenderers[0]->gameObject()->GetComponent<pf::RectTransform>()->anchoredPosition().x,
                  -500 + 300);
  SegmentRewardRenderer* first = bar->segmentRewardRenderers[0].Get();
  EXPECT_TRUE(first->glowObj->activeSelf());
  first->rewardButton->Press();
  first->rewardButton->Press();  // claimed: not available any more
  EXPECT_EQ(granted, std::vector<Reward_>{Reward_(EntityType::Coin, -1, 50)});
  EXPECT_FALSE(first->glowObj->activeSelf());
  EXPECT_TRUE(first->maskObj->activeSelf());
  bar->segmentRewardRenderers[2]->rewardButton->Press();  // not reached
  EXPECT_EQ(granted.size(), 1u);
  // A grant its owner refuses leaves the cell claimable.
  refuse = true;
  SegmentRewardRenderer* second = bar->segmentRewardRenderers[1].Get();
  second->rewardButton->Press();
  EXPECT_EQ(granted.size(), 1u);
  EXPECT_FALSE(claimed[1]);
  EXPECT_TRUE(second->glowObj->activeSelf());
  EXPECT_FALSE(second->maskObj->activeSelf());
  refuse = false;
  second->rewardButton->Press();
  EXPECT_EQ(granted.size(), 2u);
  EXPECT_TRUE(claimed[1]);

  // Fixed cell positions: the fill runs linearly between the cells.
  bar->thPositions = std::vector<float>{20, 60, 100};
  bar->leftMostPosition = 0;
  bar->totalLength = 100;
  // 5 is halfway between the segments 3 and 7, so the fill ends halfway between 20 and 60: 40 of
  // 100.
  EXPECT_NEAR(bar->GetProgressRatio(5), 0.4f, 1e-5);
  // 1.5 is halfway from the minimum to the first segment, so the fill is halfway from 0 to 20.
  // Beyond the maximum, as with 12, the ratio stops at 1.
  EXPECT_NEAR(bar->GetProgressRatio(1.5f), 0.1f, 1e-5);
  EXPECT_EQ(bar->GetProgressRatio(12), 1);
}

}  // namespace
