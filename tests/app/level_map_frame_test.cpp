// The frame around the level map, on its scene with a plain panel in the map's place: the tab
// bar switches the panel row, the map's buttons are found by name and call the map's actions, and
// the top bar shows the saved balances.
#include "app/level_map_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/game.h"
#include "characters/profile/profile_views.h"
#include "social/hub/player_info_view.h"
#include "characters/roster/character_views.h"
#include "economy/balances.h"
#include "economy/check_for_free_lives.h"
#include "economy/shop/piggy_bank.h"
#include "economy/daily/daily_view.h"
#include "economy/shop/shop_view.h"
#include "economy/ui/balance_widgets.h"
#include "foundation/player_saves.h"
#include "foundation/values.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/text.h"
#include "support/screen_layout.h"
#include "ui/screens/tabs.h"

namespace {

using namespace ScreenLayout;
using Screen = PellmoraKit::LevelScreen;

class LevelMapFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    ASSERT_TRUE(screenRenderer.ok());
    runner = std::make_unique<pf::HeadlessRunner>();
    app::BuildGame(runner->engine(), {});
  }
  void TearDown() override { runner.reset(); }

  // Loads the scene and waits until the panels are set up.
  void Load() {
    ASSERT_TRUE(runner->engine().LoadSceneNow(app::kLevelMapFrameScene));
    screen = pf::GameObject::FindObjectOfType<app::LevelMapFrameScreen>();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(runner->StepUntil(
        [] {
          auto* roster = pf::GameObject::FindObjectOfType<CharacterView>();
          return roster && roster->currentCharacterData;
        },
        300));
    runner->Step(2);
  }
  const app::LevelMapFrame& Frame() const { return screen->frame; }
  Panel* PanelAt(int i) const { return Frame().panelGroup->panels[static_cast<size_t>(i)].Get(); }
  pf::GameObject* TabCell(int i) const { return Frame().tabGroup->tabs[static_cast<size_t>(i)]->gameObject()->Parent(); }
  // A tap where the object shows, then the slide to its end.
  void Tap(pf::GameObject* object) {
    pf::Input::InjectTap(ScreenCenter(object));
    runner->Step(2);
    runner->StepUntil([&] { return !Frame().panelGroup->IsSliding(); }, 120);
  }
  // Whether the panel's slot of the row is the one in view, centred on the screen.
  bool InView(int i) const {
    return std::abs(ScreenCenter(Frame().panelGroup->gameObject()->GetChild(i)).x - kWidth / 2.f) < 1;
  }

  WindowSizedRenderer screenRenderer;
  std::unique_ptr<pf::HeadlessRunner> runner;
  app::LevelMapFrameScreen* screen = nullptr;
};

// The map tab at start; each tab's button, pressed where it shows, brings its panel into view:
// the panel left is hidden, the new one resumed (the map and the profile, which hide when left,
// show again when they come back; the profile redraws the card from the save as it resumes).
TEST_F(LevelMapFrameTest, EachTabButtonBringsItsPanel) {
  Load();
  EXPECT_EQ(Frame().tabGroup->currentTabIdx, Screen::kMapTab);
  EXPECT_EQ(Frame().panelGroup->currentPanelIdx, Screen::kMapTab);
  EXPECT_TRUE(InView(Screen::kMapTab));
  Panel* map = PanelAt(Screen::kMapTab);
  ASSERT_TRUE(map && map->gameObject()->activeInHierarchy());
  ASSERT_TRUE(dynamic_cast<PellmoraKit::ShopView*>(PanelAt(Screen::kShopTab)));
  ASSERT_TRUE(dynamic_cast<CharacterView*>(PanelAt(Screen::kCharacterTab)));
  auto* profile = dynamic_cast<PlayerInfoView*>(PanelAt(Screen::kProfileTab));
  ASSERT_TRUE(profile);
  auto* card = profile->gameObject()->GetComponentInChildren<AvatarRenderer>(true);
  ASSERT_TRUE(card);

  const int order[] = {Screen::kShopTab, Screen::kCharacterTab, Screen::kGachaTab, Screen::kProfileTab,
                       Screen::kShopTab, Screen::kMapTab, Screen::kProfileTab};
  int previous = Screen::kMapTab;
  for (int i : order) {
    SCOPED_TRACE("tab " + std::to_string(i));
    if (i == Screen::kProfileTab) PlayerSaves::NickName().Set("Tab" + std::to_string(previous));
    Tap(TabCell(i));
    EXPECT_EQ(Frame().tabGroup->currentTabIdx, i);
    EXPECT_EQ(Frame().panelGroup->currentPanelIdx, i);
    EXPECT_TRUE(InView(i));
    EXPECT_TRUE(PanelAt(i)->gameObject()->activeInHierarchy());
    // Only the map, the shop and the profile hide when left; the others stay as they are.
    if (previous == Screen::kMapTab || previous == Screen::kShopTab || previous == Screen::kProfileTab) {
      EXPECT_FALSE(PanelAt(previous)->gameObject()->activeInHierarchy());
    }
    if (i == Screen::kProfileTab) {
      EXPECT_EQ(card->playerNickNameText->text, "Tab" + std::to_string(previous));
    }
    previous = i;
  }
}

// The offer buttons as ShineButton finds them, by name, each with its show rule; each of the map's
// buttons, pressed, calls its own action and no other.
TEST_F(LevelMapFrameTest, TheMapsButtonsAreFoundByNameAndCallTheirActions) {
  Load();
  using Condition = PellmoraKit::SpecialOfferButtonRendering::ShowConditionType;
  struct Offer {
    const char* name;
    Condition condition;
    std::string entry;
    bool whenTriggered;
  };
  const Offer offers[] = {{app::kBeginnerPackButton, Condition::OneTimeBuying, Values::IS_BEGINNER_PACK_PURCHASED, false},
                          {app::kAreaPackButton, Condition::OneTimeBuying, Values::IS_AREA_PACK_AVAILABLE, true},
                          {app::kSmallMonthCardButton, Condition::TimePeriod, "", false},
                          {app::kMidMonthCardButton, Condition::TimePeriod, "", false}};
  ASSERT_EQ(Frame().specialOfferButtonRenderings.size(), std::size(offers));
  for (const Offer& offer : offers) {
    SCOPED_TRACE(offer.name);
    int found = 0;
    for (const auto& rendering : Frame().specialOfferButtonRenderings) {
      if (!rendering.specialOfferButtonObj || rendering.specialOfferButtonObj->Name() != offer.name) continue;
      ++found;
      EXPECT_EQ(rendering.showConditionType, offer.condition);
      EXPECT_EQ(rendering.entryName, offer.entry);
      EXPECT_EQ(rendering.availableWhenEntryIsTriggered, offer.whenTriggered);
      EXPECT_GT(rendering.levelIdx, 0);
    }
    EXPECT_EQ(found, 1);
  }

  std::vector<std::string> called;
  app::LevelMapFrameActions& actions = *Frame().actions;
  struct Button {
    const char* name;
    std::function<void()> app::LevelMapFrameActions::*action;
  };
  const Button buttons[] = {{app::kBeginnerPackButton, &app::LevelMapFrameActions::showBeginnerPack},
                            {app::kAreaPackButton, &app::LevelMapFrameActions::showAreaPack},
                            {app::kSmallMonthCardButton, &app::LevelMapFrameActions::showSmallMonthCard},
                            {app::kMidMonthCardButton, &app::LevelMapFrameActions::showMidMonthCard},
                            {app::kPiggyBankButton, &app::LevelMapFrameActions::showPiggyBank},
                            {app::kDailyViewButton, &app::LevelMapFrameActions::showDailyView},
                            {app::kPlayerInfoButton, &app::LevelMapFrameActions::showPlayerInfo}};
  for (const Button& button : buttons) actions.*button.action = [&called, name = std::string(button.name)] { called.push_back(name); };
  for (const Button& button : buttons) {
    SCOPED_TRACE(button.name);
    pf::GameObject* object = pf::GameObject::Find(button.name);
    ASSERT_NE(object, nullptr);
    called.clear();
    Tap(object);
    EXPECT_EQ(called, std::vector<std::string>{button.name});
  }
  EXPECT_EQ(Frame().piggyBankButton->gameObject()->Name(), app::kPiggyBankButton);
  EXPECT_EQ(Frame().dailyViewButtonRenderer->gameObject()->Name(), app::kDailyViewButton);

  // The glow goes under the parent it is given.
  ASSERT_TRUE(Frame().uiGlowTemplate);
  pf::GameObject* beginner = pf::GameObject::Find(app::kBeginnerPackButton);
  pf::GameObject* glow = Frame().uiGlowTemplate(&beginner->transform());
  ASSERT_NE(glow, nullptr);
  EXPECT_EQ(glow->Parent(), beginner);
}

// The top bar shows the saved coins, diamonds and lives with the time to the next life, along the
// top of the screen; the tab bar
// lies along the bottom, its five tabs side by side on the screen; the map's place lies between.
TEST_F(LevelMapFrameTest, TheBarsFrameTheMapAndShowTheSavedBalances) {
  pf::PlayerPrefs::SetInt(CoinsSystem::KEY, 1234);
  pf::PlayerPrefs::SetInt(DiamondsSystem::KEY, 56);
  pf::PlayerPrefs::SetInt(LivesSystem::KEY, 3);
  Load();
  pf::GameObject* top = Frame().topCanvasObj.Get();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->GetComponentInChildren<BuyCoinsWidget>()->numCoinsText->text, "1,234");
  EXPECT_EQ(top->GetComponentInChildren<BuyDiamondsWidget>()->diamondsText->text, "56");
  auto* lives = top->GetComponentInChildren<BuyLivesWidget>();
  EXPECT_EQ(lives->numLivesText->text, "3");
  // A life lost on the map: the count and the time to the next life follow the scene's lives timer.
  auto* timer = Service<CheckForFreeLives>();
  ASSERT_NE(timer, nullptr);
  timer->RemoveLife();
  runner->StepSeconds(1.5);
  EXPECT_EQ(lives->numLivesText->text, "2");
  const std::string countdown = lives->timeToNextLifeText->text;
  EXPECT_TRUE(countdown.size() == 5 && countdown[2] == ':') << countdown;

  const pf::Rect window{0, 0, static_cast<float>(kWidth), static_cast<float>(kHeight)};
  const pf::Rect topBar = ScreenRect(top), map = ScreenRect(Frame().mapHolder.Get());
  EXPECT_TRUE(Inside(topBar, window)) << Describe(topBar);
  EXPECT_GT(topBar.y, kHeight * 0.85f) << Describe(topBar);
  pf::Rect previous{};
  for (int i = 0; i < 5; ++i) {
    const pf::Rect tab = ScreenRect(TabCell(i));
    SCOPED_TRACE(Describe(tab));
    EXPECT_TRUE(Inside(tab, window));
    EXPECT_LT(tab.y + tab.height, kHeight * 0.15f);
    EXPECT_FALSE(Overlap(tab, map));
    if (i > 0) {
      EXPECT_GT(tab.x, previous.x + previous.width - 0.5f);
    }
    previous = tab;
  }
  EXPECT_FALSE(Overlap(topBar, map)) << Describe(topBar) << " and " << Describe(map);
  EXPECT_NEAR(map.width, kWidth, 1);
}

}  // namespace
