// The chain of the start: the boot scene loads the title, whose start gate shows the start button
// once the version step is over and the player id is known; the button opens the level list, and
// the game screen opens on the saved level and knows the way back.
#include <gtest/gtest.h>

#include "app/boot_scenes.h"
#include "app/level_screens.h"
#include "app/links.h"
#include "app/player_screens.h"
#include "app/scenes.h"
#include "economy/item_manager.h"
#include "economy/ui/reward_views.h"
#include "foundation/backend_client.h"
#include "foundation/player_saves.h"
#include "foundation/time_manager.h"
#include "foundation/values.h"
#include "game/popups/level_start_popups.h"
#include "game/screen/game_screen.h"
#include "progression/level_map/level_screen.h"
#include "ui/screens/tabs.h"
#include "start/account/account_saves.h"
#include "start/account/version_checker.h"
#include "online/orvik_stat.h"
#include "platform/core/log.h"
#include "platform/core/network.h"
#include "platform/core/runner.h"
#include "platform/render/camera.h"
#include "platform/storage/prefs.h"
#include "platform/ui/selectable.h"
#include "ui/screens/base_screen.h"
#include "support/cloud_test.h"

namespace {

class ScenesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    pf::Network::SetForced(true);
    // The account service answers nothing usable; the player id is set by the test.
    BackendClient::Use(GameContext::Of(runner.engine()),
                       std::make_shared<pf::cloud::Cloud>(std::make_shared<RecordingTransport>()));
    // Nothing to download for the start gate.
    VersionChecker::DownloadService().getDownloadSize = [](const std::string&) {
      Orvik::RemoteTask<float> task;
      task.Complete(0);
      return task;
    };
  }
  void TearDown() override {
    pf::Network::SetForced(std::nullopt);
  }
  pf::HeadlessRunner runner;
};

TEST_F(ScenesTest, BootLoadsTheTitleWhoseStartButtonOpensTheLevelList) {
  ProgressSaves::NextLevel().Set(2);  // past level 1: a new player goes straight into it instead
  app::RegisterScenes(runner.engine());
  ASSERT_TRUE(runner.engine().LoadSceneNow(app::kBootScene));
  ASSERT_TRUE(runner.StepUntil([&] { return runner.engine().activeScene().name() == app::kHomeScene; }, 5));
  runner.Step(2);
  ASSERT_EQ(pf::PlayerPrefs::GetInt("__Country__", -1) > 0, true);
  VersionChecker* gate = VersionChecker::Instance();
  ASSERT_NE(gate, nullptr);
  gate->CompareVersion(app::kBundleVersion);
  runner.Step(10);
  EXPECT_EQ(gate->stage(), VersionChecker::Stage::WaitingForPlayerId);
  OrvikStat::SetTrimmedUid("42");
  ASSERT_TRUE(runner.StepUntil([&] { return gate->stage() == VersionChecker::Stage::Open; }, 5));
  runner.Step(40);
  pf::Camera* camera = pf::Camera::main();
  ASSERT_NE(camera, nullptr);
  // The start button: half across, 19 % up the screen.
  runner.Tap({camera->pixelWidth() * 0.5f, camera->pixelHeight() * 0.19f});
  ASSERT_TRUE(runner.StepUntil([&] { return runner.engine().activeScene().name() == app::kLevelScene; }, 90));
  EXPECT_EQ(pf::PlayerPrefs::GetString(Values::PREVIOUS_SCENE, ""), app::kHomeScene);
}

TEST_F(ScenesTest, TheTitleKeepsTheFirstDayItWasShownAsTheRegistrationDay) {
  app::RegisterScenes(runner.engine());
  runner.clock().SetNowUnixMillis(1772323200000LL);  // 2026-03-01 00:00 UTC
  ASSERT_TRUE(runner.engine().LoadSceneNow(app::kHomeScene));
  runner.Step(2);
  const std::string first = Values::GetPrevDateTimeString(Values::REGISTRATION_DATE_STR);
  ASSERT_EQ(first.substr(0, 10), "2026-03-01");
  // Back two days later: the clock reads the device again on the return.
  runner.engine().SetPaused(true);
  runner.clock().SetNowUnixMillis(1772323200000LL + 2 * 24 * 3600 * 1000LL);
  runner.engine().SetPaused(false);
  runner.Step();
  ASSERT_EQ(TimeManager::FormatDate(TimeManager::Instance()->GetCurrentTimeInstant()).substr(0, 10), "2026-03-03");
  ASSERT_TRUE(runner.engine().LoadSceneNow(app::kHomeScene));
  runner.Step(2);
  EXPECT_EQ(Values::GetPrevDateTimeString(Values::REGISTRATION_DATE_STR), first);
}

TEST_F(ScenesTest, TheManagersClockTakesTheBackEndsTimeOverTheDevices) {
  const int64_t server = 1772000000000LL;
  auto transport = std::make_shared<RecordingTransport>();
  transport->SetScript([server](const pf::cloud::Request& r) -> std::optional<pf::cloud::Reply> {
    if (r.path == "/time") return Answer(200, "{\"now_ms\": " + std::to_string(server) + "}");
    return std::nullopt;
  });
  BackendClient::Use(GameContext::Of(runner.engine()), std::make_shared<pf::cloud::Cloud>(transport));
  app::ConnectGameClock();
  runner.clock().SetNowUnixMillis(server + 3 * 3600 * 1000LL);  // the device three hours ahead
  app::RegisterScenes(runner.engine());
  ASSERT_TRUE(runner.engine().LoadSceneNow("ArtGallery"));
  EXPECT_TRUE(StepUntilReal(runner, [] { return TimeManager::Instance() && TimeManager::Instance()->isTimeInitialized; }));
  TimeManager* clock = TimeManager::Instance();
  ASSERT_NE(clock, nullptr);
  EXPECT_EQ(clock->TimeSource(), "server");
  EXPECT_NEAR(static_cast<double>(clock->GetCurrentUnixMillis() - server), 0, 10000);
  EXPECT_EQ(transport->To("/time").size(), 1u);
}

TEST_F(ScenesTest, TheGameScreenOpensOnTheSavedLevel) {
  pf::PlayerPrefs::SetInt(Values::LAST_SELECTED_LEVEL, 2);
  app::RegisterScenes(runner.engine());
  ASSERT_TRUE(runner.engine().LoadSceneNow(app::kLevelScene));
  runner.Step(2);
  runner.engine().LoadScene(app::kGameScene);
  ASSERT_TRUE(runner.StepUntil([&] { return runner.engine().activeScene().name() == app::kGameScene; }, 30));
  runner.Step(3);
  PellmoraKit::GameScreen* screen = nullptr;
  for (pf::GameObject* root : runner.engine().activeScene().GetRootGameObjects())
    if (auto* s = root->GetComponent<PellmoraKit::GameScreen>()) screen = s;
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(screen->IsLevelReady());
  EXPECT_EQ(screen->GetLevelInfo()->Number, 2);
  EXPECT_EQ(pf::PlayerPrefs::GetString(Values::PREVIOUS_SCENE, ""), app::kLevelScene);
}

TEST_F(ScenesTest, TheLevelListGrantsTheCompensationAfterAnUpdateBeforeItIsMarkedDone) {
  StartSaves::PreviousBundleVersion().Set(1001005);
  app::ConnectEconomy();
  app::RegisterScenes(runner.engine());
  ASSERT_TRUE(runner.engine().LoadSceneNow(app::kLevelScene));
  auto* gate = pf::GameObject::Create("VersionChecker")->AddComponent<VersionChecker>();
  gate->newestVersion = app::kBundleVersion;
  gate->SetCheckUpdateFromOldVersion(true);
  const int coins = ItemManager::Instance()->GetCoinNum();
  runner.engine().LoadScene(app::kLevelScene);
  // The map's first checks run once its tabs have started.
  EXPECT_TRUE(runner.StepUntil([&] { return ItemManager::Instance()->GetCoinNum() == coins + 100; }, 120));
  EXPECT_EQ(StartSaves::PreviousBundleVersion().Get(), app::kBundleVersion);
  BaseScreen* screen = pf::GameObject::FindObjectOfType<BaseScreen>();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(runner.StepUntil([&] { return screen->GetCurrentPopup() != nullptr; }, 300));
  EXPECT_NE(screen->GetCurrentPopup()->gameObject()->GetComponent<IRewardListPopup>(), nullptr);
  // Closing it goes on with the level's start popup.
  screen->GetCurrentPopup()->Close();
  runner.Step(40);
  ASSERT_NE(screen->GetCurrentPopup(), nullptr);
  EXPECT_EQ(screen->GetCurrentPopup()->gameObject()->GetComponent<IRewardListPopup>(), nullptr);
}

}  // namespace

// The level map's tabs show the animals, the gacha and the profile over the player's own save;
// the map's tab brings the map back, which offers its next level again.
TEST_F(ScenesTest, TheLevelMapsTabsShowEachScreenAndTheMapTabReturns) {
  app::RegisterScenes(runner.engine());
  ASSERT_TRUE(runner.engine().LoadSceneNow(app::kLevelScene));
  auto* map = PellmoraKit::LevelScreen::Find();
  ASSERT_NE(map, nullptr);
  // The map offers the saved level first; it (and what comes before it) is closed.
  for (int i = 0; i < 8; ++i) {
    runner.StepUntil([&] { return map->GetCurrentPopup() != nullptr; }, 120);
    if (!map->GetCurrentPopup()) break;
    map->GetCurrentPopup()->Close();
    runner.Step(40);
  }
  ASSERT_EQ(map->GetCurrentPopup(), nullptr);
  ASSERT_TRUE(map->tabGroup && map->panelGroup);
  using PellmoraKit::LevelScreen;
  for (int tab : {LevelScreen::kCharacterTab, LevelScreen::kGachaTab, LevelScreen::kProfileTab, LevelScreen::kMapTab}) {
    SCOPED_TRACE(tab);
    map->tabGroup->TabButtonOnClick(map->tabGroup->tabs[static_cast<size_t>(tab)].Get());
    runner.Step(40);
    Panel* panel = map->panelGroup->GetCurrentPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(map->panelGroup->currentPanelIdx, tab);
    EXPECT_TRUE(panel->gameObject()->activeInHierarchy());
  }
  EXPECT_EQ(map->panelGroup->GetCurrentPanel(), map);
  ASSERT_TRUE(runner.StepUntil([&] { return map->GetCurrentPopup() != nullptr; }, 120));
  EXPECT_NE(dynamic_cast<PellmoraKit::StartGamePopup*>(map->GetCurrentPopup()), nullptr);
}
