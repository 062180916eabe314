/*
 * Drives the offer popups, a subscription reward panel and the piggy-bank button in a headless
 * scene with a simulated store. The fixture builds the managers, catalogue and offer settings,
 * then leaves the piggy bank full inside a running window. A test opens a popup through the
 * screen, presses a button by its path and steps frames. The purchase runs between IapManager, the
 * store and Offers, and its effect is read back from balances, saved values and what ListPopup
 * recorded. Much of that state is reached statically, so SetUp puts it in a known condition before
 * each test.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "economy/balance_config.h"
#include "economy/item_manager.h"
#include "economy/shop/offer_popups.h"
#include "economy/shop/offers.h"
#include "economy/shop/packs.h"
#include "economy/shop/piggy_bank.h"
#include "economy/shop/purchase_manager.h"
#include "economy/shop/subscriptions.h"
#include "economy/ui/economy_ui.h"
#include "economy/ui/reward_views.h"
#include "foundation/localization.h"
#include "foundation/object_pool.h"
#include "foundation/sound.h"
#include "foundation/values.h"
#include "online/firebase_manager.h"
#include "online/resource_manager.h"
#include "platform/audio/audio_source.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "support/reward_list_popup.h"
#include "support/temp_dir.h"
#include "ui/art/art.h"
#include "ui/popups/standard_popups.h"
#include "ui/screens/base_screen.h"

using pf::PlayerPrefs;
using IapReward = IapPack::IapReward;

namespace {

// Scene shared by the popup tests. Settings and catalogue must agree on ids: an offer's product id
// appears in both GameConfig and the store's list, and a month card is tied to its subscription by
// the flag name is_small_subscription.
class OfferPopupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    // Outside release mode the piggy bank uses a limit of its own instead of piggyBankLevelNum, so
    // the flag is set before anything reads the offer.
    Values::IsReleaseVersion = true;
    Translations::SetCurrentLanguage("English");
    StandardPopups::RegisterTemplates();
    EconomyUi::RegisterTemplates();
    OfferPopups::RegisterTemplates();
    // Rewards are announced through this popup name. Building ListPopup for it lets the tests read
    // which rewards were listed and how many times.
    pf::Resources::RegisterTemplate("Popups/ObtainMailPopup", ListPopup::Build);
    // These two are static and would otherwise carry over the record of the test before.
    ListPopup::shown.clear();
    ListPopup::times = 0;
    pf::GameObject::Create("TimeManager")->AddComponent<TimeManager>();
    items = pf::GameObject::Create("ItemManager")->AddComponent<ItemManager>();
    items->dataFolder = dir.path.string();
    // Item 2 has to be known here because the golden-week, period and area rewards all refer to it
    // by id.
    items->itemSystem.items = {Item{2, "ItemCake", 80, "", true, 1, "cake"}};
    pf::GameObject::Create("FirebaseManager")->AddComponent<FirebaseManager>()->OnBackendReady();
    pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>()->InitPopupPrefabDict();

    iap = pf::GameObject::Create("IapManager")->AddComponent<IapManager>();
    iap->GameConfig.SpecialIapItems = {{"PiggyBank", "offer.piggy", 2.99f},
                                       {"AreaPack", "offer.area", 9.99f},
                                       {"BeginnerPack", "offer.beginner", 1.99f},
                                       {"GoldenWeekPack", "offer.golden", 9.99f}};
    iap->GameConfig.subscriptionItems = {{"sub.small", 5, "", "is_small_subscription"}};
    store = std::make_unique<pf::SimulatedStore>(pf::DataFiles(dir.path.string()), "test-key");
    // The manager is connected before the catalogue is loaded, so it is already attached when the
    // store's products come in.
    iap->Connect(*store);
    store->Initialize({{"offer.piggy", pf::ProductType::Consumable, 2.99},
                       {"offer.area", pf::ProductType::Consumable, 9.99},
                       {"offer.beginner", pf::ProductType::Consumable, 1.99},
                       {"offer.golden", pf::ProductType::Consumable, 9.99},
                       {"sub.small", pf::ProductType::Subscription, 5}});
    iap->gameObject()->AddComponent<PellmoraKit::PurchaseManager>();
    // A reference, so the lines below change the settings Offers itself uses and not a copy.
    OfferSettings& s = Offers::Instance().settings;
    // Three wins fill the bank; the increase by 3 at the end of SetUp reaches exactly this limit.
    s.piggyBankLevelNum = 3;
    s.piggyBankDiamondAmount = 150;
    s.goldenWeekRewards = {IapReward(EntityType::Gem, -1, 300), IapReward(EntityType::Item, 2, 5)};
    s.monthCards = {{"is_small_subscription", "diamond_month_card", "", {IapReward(EntityType::Gem, -1, 100)}}};
    s.beginnerRewards = {IapReward(EntityType::Coin, -1, 2000)};
    s.beginnerCharacter = "Fox";
    s.smallDailyReward = IapReward(EntityType::Gem, -1, 10);
    s.smallPeriodReward = IapReward(EntityType::Item, 2, 4);
    Offers::Instance().Connect(*iap);

    pf::GameObject* canvasObject = pf::CreateUIObject("Canvas");
    screen = canvasObject->AddComponent<BaseScreen>();
    screen->Canvas = canvasObject->AddComponent<pf::Canvas>();
    runner.Step(2);
    Offers::Instance().PiggyRemaining();  // the window runs
    // Counted after the window has started. A window that restarts clears the progress, so the
    // wins have to belong to the running one.
    Values::IncreaseWinInPackage(Values::PIGGY_BANK_LEVEL_PROGRESS, 3);
  }
  // The template registry is static; without this, later suites in the same process would also get
  // ListPopup under this name.
  void TearDown() override { pf::Resources::UnregisterTemplate("Popups/ObtainMailPopup"); }

  // Two frames pass before the popup is returned, so the checks see it after its first updates.
  // The result can be null, which is why callers that go on to use it mostly assert first.
  template <class T>
  T* Open(const std::string& name) {
    T* popup = screen->OpenPopup<T>(name);
    runner.Step(2);
    return popup;
  }
  // The path is relative to the popup's own object. ASSERT_NE leaves only this function when the
  // button is missing: the calling test carries on, and its later expectations fail too.
  static void Press(pf::Component* popup, const std::string& path) {
    pf::GameObject* button = popup->gameObject()->FindChild(path);
    ASSERT_NE(button, nullptr) << path;
    button->GetComponent<pf::Button>()->Press();
  }
  static std::string TextOf(const pf::Ref<pf::Text>& text) { return text ? text->text : "<none>"; }

  // Members are destroyed in reverse order: the runner goes before the store, and the store before
  // the folder its files are in.
  TempDir dir;
  std::unique_ptr<pf::SimulatedStore> store;
  pf::HeadlessRunner runner;
  // These pointers are borrowed. The components belong to their game objects, and the fixture
  // never deletes them.
  ItemManager* items = nullptr;
  IapManager* iap = nullptr;
  BaseScreen* screen = nullptr;
};

}  // namespace

// The golden-week pack bought through its own button while the piggy bank's popup is open below
// it: the golden-week bundle, once; the piggy bank keeps its progress and gives nothing.
TEST_F(OfferPopupsTest, APackBoughtOverThePiggyBankGrantsOnlyThePack) {
  auto* piggy = Open<PiggyBankPopup>("PiggyBankPopup");
  auto* golden = Open<GoldenWeekSpecialPackPopup>("GoldenWeekSpecialPackPopup");
  ASSERT_NE(piggy, nullptr);
  ASSERT_NE(golden, nullptr);
  EXPECT_EQ(TextOf(golden->priceText), "USD 9.99");
  // Balances are compared with a reading taken before the purchase, so the test does not depend on
  // how many diamonds a new player starts with.
  const int gems = items->GetDiamondNum();
  Press(golden, "BuyButton");
  runner.Step(40);
  EXPECT_EQ(items->GetDiamondNum(), gems + 300);
  EXPECT_EQ(items->GetItemAmount(2), 5);
  EXPECT_TRUE(Values::IsTriggered(Offers::kGoldenWeekFlag));
  // Had the purchase been handed to the popup lying below, the bank would have been emptied and
  // this would read 0.
  EXPECT_EQ(Offers::Instance().PiggyProgress(), 3);
  // The count catches a list shown twice; the next line catches a list with the wrong contents.
  EXPECT_EQ(ListPopup::times, 1);
  EXPECT_EQ(ListPopup::shown, Offers::Instance().settings.goldenWeekRewards);
  EXPECT_TRUE(golden == nullptr || !pf::GameObject::FindObjectOfType<GoldenWeekSpecialPackPopup>());

  // Then the piggy bank itself: its diamonds once, a new window, the popup stays and locks.
  Press(piggy->piggyBankPanel.Get(), "BuyButton");
  runner.Step(5);
  EXPECT_EQ(items->GetDiamondNum(), gems + 300 + 150);
  EXPECT_EQ(Offers::Instance().PiggyProgress(), 0);
  EXPECT_EQ(TextOf(piggy->piggyBankPanel->progressText), "0 / 3");
  // With 0 of 3 wins the bank is locked again, so the popup that stayed open must not offer a
  // second purchase.
  EXPECT_FALSE(piggy->piggyBankPanel->iapButton->interactable());
  // One count for each of the two purchases, golden week and piggy bank.
  EXPECT_EQ(PlayerPrefs::GetInt(EconomySaves::InAppPurchases().key()), 2);
}

// A piggy bank still locked cannot be bought from its popup.
TEST_F(OfferPopupsTest, ALockedPiggyBankIsMaskedAndSellsNothing) {
  // Replaces the fixture's 3 wins with one short of the limit. It is written before the popup
  // opens, so the first drawing already shows the locked state.
  PlayerPrefs::SetInt("piggy_bank_level_progressWin", 2);
  auto* piggy = Open<PiggyBankPopup>("PiggyBankPopup");
  PiggyBankPanel* panel = piggy->piggyBankPanel.Get();
  EXPECT_EQ(TextOf(panel->progressText), "2 / 3");
  EXPECT_TRUE(panel->iapButtonMaskObj->activeSelf());
  const int gems = items->GetDiamondNum();
  // Calls the handler directly and not through the button, so the refusal is proved in the handler
  // itself and does not rest on the mask covering the button.
  panel->BuyButtonOnClicked();
  EXPECT_EQ(items->GetDiamondNum(), gems);
  // An empty pending list and a purchase count of 0 show that no order was begun, not merely that
  // no diamonds arrived.
  EXPECT_TRUE(store->Pending().empty());
  EXPECT_EQ(PlayerPrefs::GetInt(EconomySaves::InAppPurchases().key()), 0);
}

// The area pack bought with no popup at all (a purchase delivered at start-up) and from its own
// popup: its bundle once each time, shown by whichever shows it.
TEST_F(OfferPopupsTest, TheAreaPackIsGrantedWithOrWithoutItsPopup) {
  // Unlocking a map opens the offer and fixes its size: map 9 gives 7000 coins and 4 of item 2.
  Offers::Instance().OnMapUnlocked(9);
  Offers::StartPurchase("offer.area");
  // A fresh player already holds InitialCoins, so they are subtracted to leave what the pack gave.
  EXPECT_EQ(items->GetCoinNum() - BalanceConfig::Current().InitialCoins, 7000);
  EXPECT_EQ(items->GetItemAmount(2), 4);
  // The purchase closes the offer; it takes another unlocked map to bring it back.
  EXPECT_FALSE(Offers::Instance().AreaAvailable());
  runner.Step(5);
  EXPECT_EQ(ListPopup::times, 1);

  // A smaller map this time: its bundle has 2 of item 2, which makes the total 4 + 2 below and
  // tells the two grants apart.
  Offers::Instance().OnMapUnlocked(2);
  // Reset so that the count at the end covers the second purchase alone.
  ListPopup::times = 0;
  screen->CloseAllPopups();
  runner.Step(40);
  auto* area = Open<AreaPackPopup>("AreaPackPopup");
  // Map numbers start at 0 while the title counts from 1, so map 2 is shown as 3.
  EXPECT_EQ(TextOf(area->titleText), Translations::Translate("AreaPack") + " 3");
  Press(area, "BuyButton");
  runner.Step(40);
  EXPECT_EQ(items->GetItemAmount(2), 4 + 2);
  EXPECT_EQ(PlayerPrefs::GetInt(Values::AREA_PACK_PURCHASE_NUM), 2);
  EXPECT_EQ(ListPopup::times, 1);
  EXPECT_EQ(ListPopup::shown, Offers::AreaBundle(2));
}

// A month card bought from its popup, then claimed on the profile's panel: the card's rewards once,
// the period reward already taken, the daily diamonds once, each by the reward's own kind.
TEST_F(OfferPopupsTest, MonthCardPurchaseThenClaims) {
  pf::GameObject* profile = pf::CreateUIObject("Profile", screen->gameObject());
  Subscriptions::BuildRewardPanels(profile);
  // The argument true includes inactive objects; the panel is hidden for a player without the
  // subscription and would not be found otherwise.
  auto* small = profile->GetComponentInChildren<SmallSubscriptionRewardPanel>(true);
  ASSERT_NE(small, nullptr);
  EXPECT_FALSE(small->gameObject()->activeSelf());  // not a subscriber yet

  auto* card = Open<MonthCardPopup>("DiamondMonthCardPopup");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(TextOf(card->monthCardPanel->priceText), "USD 5.00");
  const int gems = items->GetDiamondNum();
  Press(card->monthCardPanel.Get(), "BuyButton");
  runner.Step(40);
  EXPECT_EQ(items->GetDiamondNum(), gems + 100);
  EXPECT_TRUE(Values::IsTriggered("is_small_subscription"));
  EXPECT_EQ(pf::GameObject::FindObjectOfType<MonthCardPopup>(), nullptr);  // the card closes after its purchase

  // The panel was built before the purchase, so it is initialised again to pick up the new
  // subscription.
  small->Init();
  ASSERT_TRUE(small->gameObject()->activeSelf());
  EXPECT_TRUE(small->subscriptionRewardButton->maskObj->activeSelf());  // the card stood for this period
  EXPECT_FALSE(small->dailySubscriptionRewardButton->maskObj->activeSelf());
  // The second daily call and the period call must both give nothing. The diamonds therefore end
  // at 100 from the card plus 10 from one claim, and item 2 stays at 0 although the period reward
  // would be 4.
  small->GetSubscriptionDailyReward();
  small->GetSubscriptionDailyReward();
  small->GetSubscriptionReward();
  EXPECT_EQ(items->GetDiamondNum(), gems + 100 + 10);
  EXPECT_EQ(items->GetItemAmount(2), 0);
  EXPECT_TRUE(small->dailySubscriptionRewardButton->maskObj->activeSelf());
  EXPECT_EQ(PlayerPrefs::GetInt("small_subscription_daily_reward_claimed"), 2);
}

// The beginner pack: offered until bought, its list price struck through, its character given
// once and told; the popup's own condition then keeps it from opening again.
TEST_F(OfferPopupsTest, TheBeginnerPackGivesItsCharacterOnceAndIsOfferedNoMore) {
  auto* pack = Open<BeginnerPackPopup>("BeginnerPackPopup");
  ASSERT_NE(pack, nullptr);
  // The condition is asked separately because OpenPopup does not apply it: the last lines of this
  // test open the popup again even though the condition is then false.
  EXPECT_TRUE(pack->CheckPopupCondition(false));
  EXPECT_EQ(TextOf(pack->priceText), "USD 1.99");
  EXPECT_EQ(TextOf(pack->originalPriceText), "USD 7");
  Press(pack, "BuyButton");
  runner.Step(40);
  EXPECT_TRUE(Values::HasCharacter("Fox"));
  EXPECT_EQ(items->GetCoinNum() - BalanceConfig::Current().InitialCoins, 2000);
  EXPECT_EQ(pf::GameObject::FindObjectOfType<BeginnerPackPopup>(), nullptr);
  // Fatal, because the next step closes the current popup and has to be closing the reward list.
  ASSERT_EQ(ListPopup::times, 1);
  screen->CloseCurrentPopup();  // the rewards; the character's alert follows
  runner.Step(40);
  auto* alert = screen->GetCurrentPopup();
  ASSERT_NE(alert, nullptr);
  bool told = false;
  // The name may stand in any text of the alert, so all of them are searched and the results
  // joined.
  for (pf::Text* t : alert->gameObject()->GetComponentsInChildren<pf::Text>()) told |= t->text.find("Fox") != std::string::npos;
  EXPECT_TRUE(told);
  auto* again = Open<BeginnerPackPopup>("BeginnerPackPopup");
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->CheckPopupCondition(false));
}

// The level map's piggy-bank button: the discount mark and the unlocked picture only at the limit,
// the clock of the window; redrawn each time it is shown.
TEST_F(OfferPopupsTest, PiggyBankButtonShowsWhetherItCanBeBought) {
  pf::GameObject* object = pf::CreateUIObject("PiggyBankButton", screen->gameObject());
  auto* button = object->AddComponent<PiggyBankButton>();
  pf::GameObject* mark = pf::CreateUIObject("Discount", object);
  // The button is put together by hand here, so the references it draws into have to be set before
  // Init.
  button->discountIndicatorObj = mark;
  button->buttonImage = object->AddComponent<pf::UIImage>();
  button->remainTimeText = pf::CreateUIObject("Time", object)->AddComponent<pf::Text>();
  button->lockedSprite = Art::Sprite("Offer/Lock");
  button->unlockedSprite = Art::Sprite("Offer/LockOpen");
  // One win below the limit of 3, exactly at it and above it: extra wins must not lock the bank
  // again.
  for (auto [wins, purchasable] : {std::pair{2, false}, {3, true}, {5, true}}) {
    SCOPED_TRACE(wins);
    PlayerPrefs::SetInt("piggy_bank_level_progressWin", wins);
    button->Init();
    EXPECT_EQ(mark->activeSelf(), purchasable);
    EXPECT_EQ(button->buttonImage->sprite, purchasable ? button->unlockedSprite : button->lockedSprite);
    EXPECT_EQ(button->remainTimeText->text, Offers::ClockText(Offers::Instance().PiggyRemaining()));
  }
  // Shown again after the offer changed, it redraws by itself.
  object->SetActive(false);
  // Changed while the object is hidden and without a call to Init, so only being shown again can
  // bring the button up to date.
  PlayerPrefs::SetInt("piggy_bank_level_progressWin", 0);
  object->SetActive(true);
  EXPECT_FALSE(mark->activeSelf());
  EXPECT_EQ(button->buttonImage->sprite, button->lockedSprite);
}

// The piggy bank plays its sounds through the scene's sound system: its fill, and every change of
// the diamond balance while its popup is open.
TEST_F(OfferPopupsTest, ThePiggyBankPlaysItsSoundsThroughTheScenesSoundSystem) {
  // Made before the popup opens, because the fill sound is played during the popup's first frames.
  pf::GameObject* system = pf::GameObject::Create("SoundSystem");
  system->AddComponent<ObjectPool>();
  system->AddComponent<PellmoraKit::SoundSystem>(
      std::vector<PellmoraKit::SoundCollection>{PellmoraKit::SoundCollection::Load("Sounds/Collections/Game")});
  runner.Step();
  // True when some sound effect in the scene is playing a clip of that name. The source and its
  // clip are tested first, since an effect may have neither.
  auto playing = [](const std::string& name) {
    for (auto* fx : pf::GameObject::FindObjectsOfType<PellmoraKit::SoundFx>())
      if (auto* source = fx->audioSource.Get();
          source && source->clip() && source->clip()->name() == name && source->isPlaying())
        return true;
    return false;
  };
  ASSERT_NE(Open<PiggyBankPopup>("PiggyBankPopup"), nullptr);
  runner.Step(2);
  EXPECT_TRUE(playing("PiggyAbsorb"));
  // The balance changes without a purchase or a press, so the sound has to come from the popup
  // following the diamond count.
  items->AddDiamonds(5);
  runner.Step();
  EXPECT_TRUE(playing("CoinsPopButton"));
}
