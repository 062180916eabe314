// Two whole games in one process: each engine is built by the composition root on its own data
// folder, and each plays its own level to the end, frames taking turns. Nothing one game saves or
// holds reaches the other.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/game.h"
#include "app/scenes.h"
#include "economy/item_manager.h"
#include "foundation/backend_client.h"
#include "foundation/player_saves.h"
#include "foundation/values.h"
#include "game/rules/game_logic.h"
#include "game/skills/character_game_logic.h"
#include "game/shooting/player_bubbles.h"
#include "game/screen/auto_player.h"
#include "game/screen/game_screen.h"
#include "progression/progression_saves.h"
#include "platform/core/log.h"
#include "platform/core/network.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "support/cloud_test.h"

namespace {

struct Game {
  explicit Game(const std::string& folder) : runner(7, 1.0 / 60, folder) {}
  pf::HeadlessRunner runner;
  PellmoraKit::GameScreen* screen = nullptr;

  void Open(int level) {
    runner.engine().MakeCurrent();
    ASSERT_TRUE(app::BuildGame(runner.engine(), {}).empty());
    // The back-end answers nothing: each game keeps its results to send later.
    BackendClient::Use(GameContext::Of(runner.engine()),
                       std::make_shared<pf::cloud::Cloud>(std::make_shared<RecordingTransport>()));
    ProgressSaves::LastSelectedLevel().Set(level);
    // The level's lesson and the skill orb's were told before: nothing holds the board.
    ProgressionSaves::StoryFinished("Level" + std::to_string(level) + "Intro").Set(1);
    Values::SetTriggered("skillReleaseIntroOnSkillRenderer");
    ASSERT_TRUE(runner.engine().LoadSceneNow(app::kGameScene));
    for (pf::GameObject* root : runner.engine().activeScene().GetRootGameObjects())
      if (auto* s = root->GetComponent<PellmoraKit::GameScreen>()) screen = s;
    ASSERT_NE(screen, nullptr);
    auto* player = pf::GameObject::Create("AutoPlayer")->AddComponent<PellmoraKit::AutoPlayer>();
    player->screen = screen;
    player->shots = 0;  // until the level ends
  }
  bool Ended() const {
    return screen->GameLogic && (screen->GameLogic->GameWon() || screen->GameLogic->GameLost());
  }
};

std::string Folder(const std::string& name) {
  auto folder = std::filesystem::path(pf::PlayerPrefs::DataFolder()) / name;
  std::filesystem::create_directories(folder);
  return folder.string();
}

TEST(TwoGamesTest, TwoContextsSideBySideEachPlayTheirOwnLevel) {
  pf::Log::SetQuiet(true);
  pf::Network::SetForced(false);
  {
    Game a(Folder("a")), b(Folder("b"));
    a.Open(1);
    b.Open(2);
    ASSERT_NE(a.screen, nullptr);
    ASSERT_NE(b.screen, nullptr);
    for (int frame = 0; frame < 60 * 240 && !(a.Ended() && b.Ended()); ++frame) {
      a.runner.Step();
      b.runner.Step();
    }
    a.runner.engine().MakeCurrent();
    ASSERT_TRUE(a.Ended());
    ASSERT_TRUE(b.Ended());

    a.runner.engine().MakeCurrent();
    EXPECT_EQ(a.screen->GetLevelInfo()->Number, 1);
    EXPECT_EQ(ProgressSaves::LastSelectedLevel().Get(), 1);
    ItemManager* itemsA = ItemManager::Instance();
    const bool aWon = a.screen->GameLogic->GameWon();
    EXPECT_EQ(pf::PlayerPrefs::HasKey(Values::GetLevelHighScoreEntryName(1)), aWon);
    EXPECT_FALSE(pf::PlayerPrefs::HasKey(Values::GetLevelHighScoreEntryName(2)));

    b.runner.engine().MakeCurrent();
    EXPECT_EQ(b.screen->GetLevelInfo()->Number, 2);
    EXPECT_EQ(ProgressSaves::LastSelectedLevel().Get(), 2);
    EXPECT_NE(ItemManager::Instance(), itemsA);
    const bool bWon = b.screen->GameLogic->GameWon();
    EXPECT_EQ(pf::PlayerPrefs::HasKey(Values::GetLevelHighScoreEntryName(2)), bWon);
    EXPECT_FALSE(pf::PlayerPrefs::HasKey(Values::GetLevelHighScoreEntryName(1)));
    EXPECT_TRUE(aWon || bWon);
  }
  pf::Network::SetForced(std::nullopt);
}

}  // namespace
