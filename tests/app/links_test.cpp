#include "app/links.h"

#include <gtest/gtest.h>

#include "app/economy_demo.h"
#include "app/game.h"
#include "app/level_screens.h"
#include "app/player_screens.h"
#include "economy/balance_config.h"
#include "economy/daily/achievement_view.h"
#include "economy/daily/daily_view.h"
#include "economy/item_manager.h"
#include "economy/shop/shop_view.h"
#include "progression/level_map/level_screen.h"
#include "ui/screens/tabs.h"
#include "economy/ui/reward_views.h"
#include "foundation/game_context.h"
#include "game/board/board_links.h"
#include "game/board/game_configuration.h"
#include "game/popups/end_popups.h"
#include "game/screen/screen_links.h"
#include "game/screen/screen_services.h"
#include "online/remote_config.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/selectable.h"
#include "ui/screens/base_screen.h"

namespace {

TEST(LinksTest, TheBalancesTakeTheirNumbersFromTheGameConfiguration) {
  pf::Log::SetQuiet(true);
  BalanceConfig::Current() = {1, 1, 1, 1};
  app::ConnectGameConfiguration();
  auto config = PellmoraKit::GameConfiguration::Load();
  ASSERT_NE(config, nullptr);
  const BalanceConfig& now = BalanceConfig::Current();
  EXPECT_EQ(now.InitialCoins, config->InitialCoins);
  EXPECT_EQ(now.MaxLives, config->MaxLives);
  EXPECT_EQ(now.TimeToNextLife, config->TimeToNextLife);
  EXPECT_EQ(now.LivesRefillCost, config->LivesRefillCost);
}

// The game as the program builds it, on the level list with its start popups closed.
class GameLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    missing = app::BuildGame(runner.engine(), {});
  }
  BaseScreen* OpenLevelList() {
    EXPECT_TRUE(runner.engine().LoadSceneNow(app::kLevelScene));
    auto* list = pf::GameObject::FindObjectOfType<BaseScreen>();
    if (!list) return nullptr;
    runner.StepUntil([&] { return list->GetCurrentPopup() != nullptr; }, 120);
    for (int i = 0; i < 8 && list->GetCurrentPopup(); ++i) {
      list->GetCurrentPopup()->Close();
      runner.Step(40);
    }
    EXPECT_EQ(list->GetCurrentPopup(), nullptr);
    return list;
  }
  std::string Scene() { return runner.engine().activeScene().name(); }
  bool ReachesScene(const std::string& scene) {
    return runner.StepUntil([&] { return Scene() == scene; }, 300);
  }

  pf::HeadlessRunner runner;
  std::vector<std::string> missing;
};

TEST_F(GameLinksTest, TheGameStartsWithEveryLinkConnected) {
  std::string names;
  for (const auto& name : missing) names += name + " ";
  EXPECT_TRUE(missing.empty()) << names;
}

// A demo of the economy's views leaves the game's shop as it was: the map's shop tab still shows
// the shop.
TEST_F(GameLinksTest, TheShopStillOpensAfterAnEconomyDemo) {
  ASSERT_TRUE(runner.engine().LoadSceneNow(EconomyDemoScreen::kRewardScene));
  runner.Step(3);
  ASSERT_NE(OpenLevelList(), nullptr);
  auto* map = PellmoraKit::LevelScreen::Find();
  ASSERT_NE(map, nullptr);
  ASSERT_TRUE(map->tabGroup);
  map->tabGroup->TabButtonOnClick(map->tabGroup->tabs[PellmoraKit::LevelScreen::kShopTab].Get());
  runner.Step(30);
  auto* shop = dynamic_cast<PellmoraKit::ShopView*>(map->panelGroup->GetCurrentPanel());
  ASSERT_NE(shop, nullptr);
  EXPECT_TRUE(shop->IsInitialized);
  EXPECT_TRUE(shop->gameObject()->activeInHierarchy());
}

// Where the economy's jumps lead from the level list: a goal's continue-play button, an item's
// usage and a skin's dress-up button.
TEST_F(GameLinksTest, TheEconomysJumpsLeadToTheirScreens) {
  auto goal = [](LevelScreenLink link) {
    return [link] {
      AchievementView::AchievementEntry entry;
      entry.link = link;
      entry.OpenJumpLink();
    };
  };
  // A goal's link goes to the map's tab; the item and skin jumps to its roster tab.
  struct Case {
    const char* name;
    std::function<void()> jump;
    const char* scene;
    int tab;  // the map's tab shown, -1 when another scene opens
  } cases[] = {
      {"goal: characters", goal(LevelScreenLink::CharacterView), app::kLevelScene, PellmoraKit::LevelScreen::kCharacterTab},
      {"goal: gacha", goal(LevelScreenLink::Gacha), app::kLevelScene, PellmoraKit::LevelScreen::kGachaTab},
      {"goal: profile", goal(LevelScreenLink::ProfileTab), app::kLevelScene, PellmoraKit::LevelScreen::kProfileTab},
      {"item usage", [] { ItemManager::Instance()->ItemJumpAction(1); }, app::kLevelScene,
       PellmoraKit::LevelScreen::kCharacterTab},
      {"skin dress-up",
       [] { pf::GameObject::Create("Skin")->AddComponent<ItemDescriptionPopup>()->SkinJumpLinkButtonOnClicked(); },
       app::kLevelScene, PellmoraKit::LevelScreen::kCharacterTab},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(OpenLevelList(), nullptr);
    c.jump();
    EXPECT_TRUE(ReachesScene(c.scene));
    if (c.tab >= 0) {
      runner.Step(30);
      auto* map = PellmoraKit::LevelScreen::Find();
      ASSERT_NE(map, nullptr);
      EXPECT_EQ(map->tabGroup->currentTabIdx, c.tab);
      EXPECT_EQ(map->panelGroup->currentPanelIdx, c.tab);
    }
  }
  // Popups open over the map; the map's own tab closes them.
  struct PopupCase {
    LevelScreenLink link;
    std::function<bool(Popup*)> shown;
  } popups[] = {
      // The map's shop link is the item shop.
      {LevelScreenLink::Shop, [](Popup* p) { return dynamic_cast<PellmoraKit::ShopPopup*>(p) != nullptr; }},
      {LevelScreenLink::DailyView, [](Popup* p) { return dynamic_cast<DailyView*>(p) != nullptr; }},
  };
  for (const PopupCase& c : popups) {
    SCOPED_TRACE(std::string(LevelScreenLinkName(c.link)));
    BaseScreen* list = OpenLevelList();
    ASSERT_NE(list, nullptr);
    goal(c.link)();
    runner.Step(3);
    EXPECT_TRUE(c.shown(list->GetCurrentPopup()));
    goal(LevelScreenLink::LevelScreenTab)();
    runner.Step(40);
    EXPECT_EQ(list->GetCurrentPopup(), nullptr);
    EXPECT_EQ(Scene(), app::kLevelScene);
  }
}

// A purchase made while the out-of-bubbles offer is open is logged under its prefix.
TEST_F(GameLinksTest, TheOpenTypeFollowsTheOutOfBubblesOffer) {
  ASSERT_NE(OpenLevelList(), nullptr);
  ItemManager* items = ItemManager::Instance();
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(items->GetOpenTypePrefix(), "");
  pf::GameObject* offer = pf::GameObject::Create("Offer");
  offer->AddComponent<PellmoraKit::OutOfBubblesPopup>();
  EXPECT_EQ(items->GetOpenTypePrefix(), "out_of_bubbles_");
  offer->SetActive(false);
  EXPECT_EQ(items->GetOpenTypePrefix(), "");
}

TEST(LinksTest, TheGameFillsTheBoardsAndTheGameScreensLinks) {
  pf::Log::SetQuiet(true);
  pf::HeadlessRunner runner;
  for (const std::string& link : app::BuildGame(runner.engine(), {})) {
    EXPECT_NE(link.rfind("BoardLinks::", 0), 0u) << link;
    EXPECT_NE(link.rfind("GameScreenLinks::", 0), 0u) << link;
  }
  GameContext& context = GameContext::Of(runner.engine());
  // The level data's remote flags are remote configuration's.
  RemoteConfig::SetDefaults({{"regions_with_star_conditions", "true"}});
  PellmoraKit::GameConfiguration config;
  config.LevelNumPerMap = 20;
  EXPECT_TRUE(config.IsBlockedByMapLock(41));
  RemoteConfig::Reset();
  EXPECT_FALSE(context.Links<PellmoraKit::BoardLinks>().remoteFlag("regions_with_star_conditions"));
  // The game screen's services are the level map's, stories' and events'.
  EXPECT_EQ(&PellmoraKit::GameScreenServices::Current(), context.Links<PellmoraKit::GameScreenLinks>().services());
  EXPECT_NE(context.Links<PellmoraKit::GameScreenLinks>().services(), nullptr);
}

}  // namespace
