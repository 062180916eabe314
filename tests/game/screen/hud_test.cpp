// The score bar, the goal counters, the booster buttons with their stock and purchase, and the
// small effects.
#include <gtest/gtest.h>

#include "economy/item_manager.h"
#include "game/board/board_effects.h"
#include "game/board/game_configuration.h"
#include "game/rules/event_manager.h"
#include "game/screen/effects.h"
#include "game/screen/hud.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace {

using namespace PellmoraKit;

// These tests drive the HUD widgets and small effects directly, on objects they build by hand
// instead of a loaded screen. Each test wires up a widget, calls it or raises an event, and then
// reads back its texts, active flags and fill. Time moves only when the headless runner is
// stepped, so anything that animates or starts late needs a step before it is checked. Stock goes
// through the preference store installed in SetUp, and sounds reach a list by name, so Count can
// tell how often one was played.
class HudTest : public ::testing::Test {
 protected:
  // Googletest builds a new fixture for each test, so the sink is pointed again at this fixture's
  // own empty list, and the store is replaced so that stock written by one test does not reach the
  // next.
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    BoardSound::SetSink([this](const std::string& name) { sounds.push_back(name); });
  }
  int Count(const std::string& sound) const { return static_cast<int>(std::count(sounds.begin(), sounds.end(), sound)); }

  // As a member it is constructed before SetUp and before the test body creates its first object.
  pf::HeadlessRunner runner;
  std::vector<std::string> sounds;
};

// Fills in the references a layout would normally supply. Each star's widget and its image sit on
// the same object, and the loop covers every slot of starImages.
ScoreWidget* MakeScoreBar() {
  auto* object = pf::CreateUIObject("ScoreBar");
  auto* widget = object->AddComponent<ScoreWidget>();
  widget->scoreText = pf::CreateUIObject("Score", object)->AddComponent<pf::Text>();
  widget->progressBarImage = pf::CreateUIObject("Fill", object)->AddComponent<pf::UIImage>();
  for (auto& star : widget->starImages) {
    auto* s = pf::CreateUIObject("Star", object);
    auto* w = s->AddComponent<ScoreStarWidget>();
    w->Image = s->AddComponent<pf::UIImage>();
    star = w;
  }
  return widget;
}

// Thresholds of 100, 200 and 300 make the third star the full bar: a score of 150 fills 150/300 =
// 0.5 and has passed the first star only.
TEST_F(HudTest, ScoreBarFillsInWholePercentAndLightsEachStarOnce) {
  ScoreWidget* bar = MakeScoreBar();
  bar->Fill(100, 200, 300);
  bar->UpdateProgressBar(150);
  EXPECT_FLOAT_EQ(bar->FillAmount(), 0.5f);
  EXPECT_TRUE(bar->StarAchieved(0));
  EXPECT_FALSE(bar->StarAchieved(1));
  EXPECT_EQ(bar->scoreText->text, "150");
  bar->UpdateProgressBar(299);  // a fraction, not 0 by integer division of the score
  EXPECT_FLOAT_EQ(bar->FillAmount(), 0.99f);
  // The second call is past every threshold again; the sound count of 3 below proves that stars
  // already lit do not light or sound a second time.
  bar->UpdateProgressBar(300);
  bar->UpdateProgressBar(400);
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(bar->StarAchieved(k));
  for (auto& star : bar->starImages) EXPECT_TRUE(star->IsOn());
  EXPECT_EQ(Count("StarProgressBar"), 3);
  // 400 of 300 would be 1.33, yet the bar reports 1; the table below shows that FillFor itself
  // does not cap its result.
  EXPECT_FLOAT_EQ(bar->FillAmount(), 1.0f);
  // A new level clears the stars.
  bar->Fill(10, 20, 30);
  // Fill also resets the progress, so the star must be off both in the bar's record and in its own
  // widget.
  EXPECT_FALSE(bar->StarAchieved(0));
  EXPECT_FALSE(bar->starImages[0]->IsOn());

  // The share is cut down to whole percent, not rounded: 599/600 is 99.8%, giving 0.99, and 1/300
  // gives 0. A third threshold of zero or below gives 0 instead of a division.
  struct Case {
    int score, star3;
    float fill;
  } cases[] = {{0, 300, 0}, {1, 300, 0}, {3, 300, 0.01f}, {599, 600, 0.99f}, {700, 600, 1.16f}, {50, 0, 0}, {50, -5, 0}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(ScoreWidget::FillFor(c.score, c.star3), c.fill) << c.score << "/" << c.star3;
}

TEST_F(HudTest, GoalCounterCountsItsKindAndCompletesOnce) {
  auto* object = pf::CreateUIObject("Goals");
  auto* goals = object->AddComponent<LevelGoalsWidget>();
  auto red = std::make_shared<CollectBubblesGoal>();
  red->Type = ColorBubbleType::Red;
  red->Amount = 5;
  auto random = std::make_shared<CollectRandomBubblesGoal>();
  random->Type = RandomBubbleType::Random2;
  // The random goal gets its colour before Initialize, because the widget made there already
  // carries the concrete colour.
  random->ResolveConcreteType({ColorBubbleType::Blue, ColorBubbleType::Green, ColorBubbleType::Yellow});
  random->Amount = 3;
  auto leaves = std::make_shared<CollectLeavesGoal>();
  leaves->Amount = 2;
  goals->Initialize({red, random, leaves});
  runner.Step();  // the widgets join the event bus when they start
  ASSERT_EQ(goals->goalWidgets.size(), 3u);
  auto* bubbles = dynamic_cast<CollectBubblesGoalWidget*>(goals->Widget(1));
  ASSERT_NE(bubbles, nullptr);
  EXPECT_EQ(bubbles->colorBubbleType, ColorBubbleType::Green);  // Random2 is slot 1 of the play's colours

  // A colour that is not the goal's leaves its counter alone.
  EventManager::RaiseEvent(BubblesCollectedEvent{ColorBubbleType::Blue, 1});
  EXPECT_EQ(goals->Widget(0)->Remaining(), 5);
  // Seven collected against five wanted stops at 0 and does not go negative.
  EventManager::RaiseEvent(BubblesCollectedEvent{ColorBubbleType::Red, 7});
  EXPECT_EQ(goals->Widget(0)->Remaining(), 0);
  EXPECT_TRUE(goals->Widget(0)->IsDone());
  EXPECT_EQ(goals->Widget(0)->Text->text, "0");
  // The goal is already done, so a further red bubble must not play the sound again.
  EventManager::RaiseEvent(BubblesCollectedEvent{ColorBubbleType::Red, 1});
  EXPECT_EQ(Count("ReachedGoal"), 1);
  EventManager::RaiseEvent(LeavesCollectedEvent{1});
  EXPECT_EQ(goals->Widget(2)->Remaining(), 1);

  // Red is done already, so only the other two goals complete here: 1 + 2 = 3 sounds.
  goals->ForceComplete();
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(goals->Widget(i)->IsDone());
  EXPECT_EQ(Count("ReachedGoal"), 3);
  // Reset takes the widgets off the event bus at once.
  goals->Reset();
  EXPECT_TRUE(goals->goalWidgets.empty());
  // Checked without stepping the runner, so a removal put off to a later frame would fail here.
  EXPECT_EQ(EventManager::ListenerCount<BubblesCollectedEvent>(), 0);
  EXPECT_EQ(EventManager::ListenerCount<LeavesCollectedEvent>(), 0);
}

// Stands in for the game screen: the flags are the states a button asks about before acting, and
// the two calls are only recorded, so a test can tell a booster applied from a purchase offered.
struct FakeHost : BoosterHost {
  bool locked = false, endSequence = false, superAim = false, special = false;
  std::vector<PurchasableBoosterBubbleType> applied;
  int purchasePopups = 0;
  bool IsInputLocked() const override { return locked; }
  bool IsPlayingEndGameSequence() const override { return endSequence; }
  bool IsSuperAimEnabled() const override { return superAim; }
  bool IsSpecialBubbleActive() const override { return special; }
  GameType gameType() const override { return GameType::Main; }
  void ApplyBooster(InGameBoosterButton&, PurchasableBoosterBubbleType type) override { applied.push_back(type); }
  void OpenBuyBoostersPopup(InGameBoosterButton&) override { ++purchasePopups; }
};

InGameBoosterButton* MakeButton(PurchasableBoosterBubbleType type) {
  auto* object = pf::CreateUIObject("Button");
  auto* button = object->AddComponent<InGameBoosterButton>();
  button->boosterBubbleType = type;
  button->boosterImage = pf::CreateUIObject("Icon", object)->AddComponent<pf::UIImage>();
  button->moreImage = pf::CreateUIObject("More", object)->AddComponent<pf::UIImage>();
  button->amountImage = pf::CreateUIObject("Badge", object)->AddComponent<pf::UIImage>();
  button->amountText = pf::CreateUIObject("Amount", object)->AddComponent<pf::Text>();
  return button;
}

TEST_F(HudTest, BoosterButtonSpendsTheStockThenOffersMore) {
  FakeHost host;
  const auto type = PurchasableBoosterBubbleType::HorizontalBomb;
  const std::string key = ItemManager::BoosterEntryName(2);
  // A missing stock key reads as the starting stock everywhere.
  EXPECT_EQ(BoosterStock::Get(type), ItemManager::kDefaultBoosterNum);
  InGameBoosterButton* button = MakeButton(type);
  // The last argument says whether the booster is unlocked; the third is the amount in stock.
  button->Initialize(&host, nullptr, BoosterStock::Get(type), true);
  button->UpdateBoosterAmountDisplay();
  EXPECT_EQ(button->amountText->text, std::to_string(ItemManager::kDefaultBoosterNum));

  // One booster left, so a single accepted press empties the stock.
  pf::PlayerPrefs::SetInt(key, 1);
  // Nothing happens, and nothing is spent, while input is locked or the end sequence plays.
  host.locked = true;
  button->OnButtonPressed();
  host.locked = false;
  host.endSequence = true;
  button->OnButtonPressed();
  host.endSequence = false;
  host.special = true;  // a special bubble is already in the launcher
  button->OnButtonPressed();
  host.special = false;
  EXPECT_TRUE(host.applied.empty());
  EXPECT_EQ(pf::PlayerPrefs::GetInt(key, -1), 1);

  button->OnButtonPressed();
  ASSERT_EQ(host.applied.size(), 1u);
  EXPECT_EQ(host.applied[0], type);
  EXPECT_EQ(pf::PlayerPrefs::GetInt(key, -1), 0);
  // At zero the amount badge gives way to the "more" image.
  EXPECT_TRUE(button->moreImage->gameObject()->activeSelf());
  EXPECT_FALSE(button->amountImage->gameObject()->activeSelf());
  // With nothing left the press opens the purchase popup, and the applied count stays at 1.
  button->OnButtonPressed();
  EXPECT_EQ(host.applied.size(), 1u);
  EXPECT_EQ(host.purchasePopups, 1);

  // Super aim is not applied twice; a locked button never acts.
  InGameBoosterButton* aim = MakeButton(PurchasableBoosterBubbleType::SuperAim);
  // Stocked with 2, so an empty stock cannot be the reason the press does nothing.
  aim->Initialize(&host, nullptr, 2, true);
  host.superAim = true;
  aim->OnButtonPressed();
  InGameBoosterButton* locked = MakeButton(PurchasableBoosterBubbleType::CircleBomb);
  locked->Initialize(&host, nullptr, 2, false);
  locked->OnButtonPressed();
  // Still the one horizontal bomb from before: neither of the last two presses reached the host.
  EXPECT_EQ(host.applied.size(), 1u);
  EXPECT_FALSE(locked->boosterImage->gameObject()->activeSelf());
}

TEST_F(HudTest, PurchaseAddsThePackToTheStockWithoutApplyingIt) {
  auto* items = pf::GameObject::Create("Items")->AddComponent<ItemManager>();
  items->AddCoins(500);
  GameConfiguration config;
  config.CircleBombBoosterAmount = 3;
  config.CircleBombBoosterCost = {EntityType::Coin, 120};
  FakeHost host;
  InGameBoosterButton* button = MakeButton(PurchasableBoosterBubbleType::CircleBomb);
  button->Initialize(&host, nullptr, 0, true);
  // Written out as 0 because a missing key would read as the starting stock, and the final count
  // of 3 would then not be the pack alone.
  pf::PlayerPrefs::SetInt(ItemManager::BoosterEntryName(3), 0);
  auto* popup = pf::GameObject::Create("Popup")->AddComponent<BuyBoostersPopup>();
  popup->gameConfig = std::make_shared<GameConfiguration>(config);
  popup->boosterPriceText = pf::CreateUIObject("Price")->AddComponent<pf::Text>();
  popup->boosterAmountText = pf::CreateUIObject("Pack")->AddComponent<pf::Text>();
  popup->Initialize(PurchasableBoosterBubbleType::CircleBomb, button);
  EXPECT_EQ(popup->boosterAmountText->text, "x3");
  EXPECT_EQ(popup->boosterPriceText->text, "120");
  // Read just before buying, so the check holds whatever balance the manager started with.
  const int coins = items->GetCoinNum();
  popup->OnBuyButtonPressed();
  EXPECT_EQ(items->GetCoinNum(), coins - 120);
  EXPECT_EQ(BoosterStock::Get(PurchasableBoosterBubbleType::CircleBomb), 3);
  EXPECT_EQ(button->amountText->text, "3");
  EXPECT_TRUE(host.applied.empty());
  EXPECT_EQ(Count("CoinsPopButton"), 1);
  // The types' offers; an unknown type is priced as super aim.
  config.SuperAimBoosterCost = {EntityType::Gem, 9};
  // The popup works on its own copy of the configuration, so this change touches only the direct
  // OfferOf calls. Type 7 is unknown and falls back to the super aim price of 9.
  EXPECT_EQ(OfferOf(config, 7).cost, 9);
  EXPECT_EQ(OfferOf(config, 3).amount, 3);
}

TEST_F(HudTest, BonusBannerTitleAndDigits) {
  auto* object = pf::CreateUIObject("Banner");
  auto* banner = object->AddComponent<BonusPointRenderer>();
  banner->bonusTitleText = pf::CreateUIObject("Title", object)->AddComponent<pf::Text>();
  auto* digits = pf::CreateUIObject("Digits", object);
  for (int i = 0; i < 5; ++i) pf::CreateUIObject("Digit", digits)->AddComponent<pf::Text>();
  banner->numbersHolderT = digits;
  auto* panel = pf::CreateUIObject("Panel", object);
  banner->bonusPanelObj = panel;
  // Both limits are exclusive: 2500 is still "Great!" and 1200 still "Nice!", one point more moves
  // up a title.
  struct Case {
    int points;
    const char* title;
  } cases[] = {{2501, "Perfect!"}, {2500, "Great!"}, {1201, "Great!"}, {1200, "Nice!"}, {0, "Nice!"}};
  for (const auto& c : cases) EXPECT_EQ(banner->TitleFor(c.points), c.title) << c.points;

  banner->ShowBonusPointAnimation(305);
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(banner->bonusTitleText->text, "Nice!");
  const char* shown[] = {"3", "0", "5"};
  // 305 takes the first three of the five digit slots, and the unused ones are switched off.
  for (int i = 0; i < 5; ++i) {
    pf::GameObject* child = digits->GetChild(i);
    EXPECT_EQ(child->activeSelf(), i < 3) << i;
    if (i < 3) {
      EXPECT_EQ(child->GetComponent<pf::Text>()->text, shown[i]);
    }
  }
  runner.StepSeconds(0.6);
  EXPECT_FALSE(panel->activeSelf());
  // Shown again while it shows: the later one gets its whole time.
  banner->ShowBonusPointAnimation(100);
  runner.StepSeconds(0.3);
  // Shown again at 0.3 s. At 0.6 s the first showing's time is over but the panel must stay, and
  // it goes by 0.9 s, within 0.6 s of the second call.
  banner->ShowBonusPointAnimation(200);
  runner.StepSeconds(0.3);
  EXPECT_TRUE(panel->activeSelf());
  runner.StepSeconds(0.3);
  EXPECT_FALSE(panel->activeSelf());
  // A negative amount shows no digits at all.
  banner->Setup(-4);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(digits->GetChild(i)->activeSelf());
}

TEST_F(HudTest, BadgeShowsOnlyForFirstPassOrDifficultMode) {
  auto* object = pf::CreateUIObject("Badge");
  auto* badge = object->AddComponent<BonusIndicator>();
  badge->bonusText = pf::CreateUIObject("Text", object)->AddComponent<pf::Text>();
  // Starts hidden, so being active later can only come from ShowIndicator.
  object->SetActive(false);
  int calls = 0;
  // The third flag alone earns no badge: the object stays hidden and the callback is not run.
  badge->Init(false, false, true);
  badge->ShowIndicator([&] { ++calls; });
  EXPECT_FALSE(object->activeSelf());
  EXPECT_EQ(calls, 0);
  badge->Init(false, true, false);
  EXPECT_EQ(badge->bonusText->text, "x1.5");
  badge->Init(true, true, true);
  EXPECT_EQ(badge->bonusText->text, "x2");
  badge->ShowIndicator([&] { ++calls; });
  EXPECT_TRUE(object->activeSelf());
  EXPECT_EQ(calls, 1);  // at once, not after the scaling
  // The sound belongs to the scaling, so it is absent right after the call and there once 0.6 s
  // have passed.
  EXPECT_EQ(Count("Bump"), 0);
  runner.StepSeconds(0.6);
  EXPECT_EQ(Count("Bump"), 1);
}

TEST_F(HudTest, FlyingCoinReportsItsNumberAlsoWhenItsTargetGoes) {
  for (bool targetGoes : {false, true}) {
    SCOPED_TRACE(targetGoes ? "target destroyed mid-flight" : "full flight");
    auto* target = pf::GameObject::Create("Target");
    target->transform().SetPosition({4, 4, 0});
    auto* coin = pf::CreateUIObject("Coin")->AddComponent<CoinEffect>();
    coin->textMesh = pf::CreateUIObject("Text", coin->gameObject())->AddComponent<pf::Text>();
    coin->coinNumber = 7;
    coin->flyTarget = target;
    // No coin carries -1, so a callback that never ran would show.
    int reported = -1;
    coin->onFlyComplete = [&](int n) { reported = n; };
    // The reference turns empty when the coin is destroyed, which is how the test sees the flight
    // end.
    pf::Ref<CoinEffect> ref(coin);
    runner.Step();
    EXPECT_EQ(coin->textMesh->text, "+7");
    runner.StepSeconds(1.1);
    ASSERT_TRUE(ref);
    if (targetGoes) pf::Destroy(target);
    // At 1.1 s the coin is still flying. A full flight ends within the next 0.2 s; without its
    // target the coin must finish within 0.05 s and still report 7.
    runner.StepSeconds(targetGoes ? 0.05 : 0.2);
    EXPECT_FALSE(ref);
    EXPECT_EQ(reported, 7);
    // In the other case the target was already destroyed mid-flight.
    if (!targetGoes) pf::Destroy(target);
  }
}

}  // namespace
