// Two games, each its own context with its own data folder, on one pellmora-server: each registers
// its account, clears levels today, and both stand in each game's daily leaderboard, each game
// marking its own row.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "online/orvik_stat.h"
#include "online/resource_manager.h"
#include "platform/cloud/cloud.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_system.h"
#include "social/leaderboard/leaderboard.h"
#include "social/leaderboard/leaderboard_look.h"
#include "support/cloud_test.h"
#include "ui/screens/base_screen.h"
#include "ui/screens/tabs.h"

namespace {

// Play registers the account and reports the levels, and Open builds the screen and loads the
// board. Both first make this game's engine current, because both games share one process and
// calls such as OrvikStat::Instance() work on the current engine.
struct Game {
  Game(const std::string& folder, const std::string& url) : runner(3, 1.0 / 60, folder), url(url) {}
  pf::HeadlessRunner runner;
  std::string url;
  std::string id;
  // Null until Open has built the panel. An ASSERT inside Play or Open leaves only that method, so
  // the test checks this pointer itself before using it.
  LeaderBoardRenderer* list = nullptr;

  // Registers an account under the nickname and reports `levels` levels cleared.
  void Play(const std::string& fullNickName, int levels) {
    runner.engine().MakeCurrent();
    pf::PlayerPrefs::SetInt("__Country__", 1);
    OrvikStat* stat = OrvikStat::Instance();
    stat->SetCloud(std::make_shared<pf::cloud::Cloud>(pf::cloud::MakeRemoteTransport(url)));
    stat->Init(7, false, false);
    // Registration is over when a trimmed uid appears. If it fails in both games, both ids stay
    // empty and the test stops where it compares them.
    ASSERT_TRUE(StepUntilReal(runner, [] { return !OrvikStat::TrimmedUid().empty(); }));
    id = OrvikStat::TrimmedUid();
    // Empty means no answer yet, which keeps a refusal (false) apart from a reply still on its
    // way.
    std::optional<bool> taken;
    stat->SendUserSetBasicInformation(fullNickName, 0, 0, [&](bool t) { taken = t; });
    ASSERT_TRUE(StepUntilReal(runner, [&] { return taken.has_value(); }));
    ASSERT_TRUE(*taken);
    for (int level = 0; level < levels; ++level) {
      stat->SendGameStart();
      stat->SendGameEnd(1, 0, level + 1, 0, 0);
      ASSERT_TRUE(StepUntilReal(runner, [&] { return stat->game_id > 0; }));
      StepFor(runner, 0.2);
      // The id of the finished game must go, or the wait for the next game's id would pass at once
      // on the old one. The short stepping before it gives the end report time to be sent.
      stat->game_id = 0;
    }
  }
  // Opens the leaderboards on a screen of this game and waits for the first list's rows.
  void Open(size_t rows) {
    runner.engine().MakeCurrent();
    pf::GameObject::Create("ResourceManager")->AddComponent<ResourceManager>()->InitPopupPrefabDict();
    pf::GameObject::Create("TimeManager")->AddComponent<TimeManager>();
    pf::GameObject* canvas = pf::CreateUIObject("Canvas");
    canvas->AddComponent<pf::Canvas>()->referenceResolution = {1080, 1920};
    canvas->AddComponent<BaseScreen>();
    LeaderboardPanel* panel = LeaderboardLook::BuildLeaderboardPanel(canvas, {960, 1400});
    panel->Init();
    list = panel->tabsystemController->tabs[0].tabViewObj->GetComponent<LeaderBoardRenderer>();
    // Waits for exactly this many rows, so the other account must have its result on the server
    // before the list loads.
    ASSERT_TRUE(StepUntilReal(runner, [&] { return list->leaderboardEntryDatas.size() == rows; }));
  }
};

std::string Folder(const std::string& name) {
  // A subfolder per game keeps the saved accounts apart; with a shared folder the second game
  // could find the first one's. Folders that already exist are no error.
  auto folder = std::filesystem::path(pf::PlayerPrefs::DataFolder()) / name;
  std::filesystem::create_directories(folder);
  return folder.string();
}

TEST(LeaderboardTwoPlayersTest, BothGamesOnOneServerStandInOneDailyBoardEachWithItsOwnRow) {
  pf::Log::SetQuiet(true);
  TempDir dir;
  ServerProcess server;
  ASSERT_TRUE(server.Start(dir / "data", dir / "server.log"));
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port());
  Game a(Folder("a"), url), b(Folder("b"), url);
  // Both games play before either opens its board, because a list loads only once. Two levels
  // against one put Ann first with score 2 and Bo second.
  a.Play("Ann_Fox", 2);
  b.Play("Bo_Cat", 1);
  ASSERT_NE(a.id, b.id);

  for (Game* game : {&a, &b}) {
    game->Open(2);
    ASSERT_NE(game->list, nullptr);
    const auto& rows = game->list->leaderboardEntryDatas;
    EXPECT_EQ(rows[0].userInfo.nickname, "Ann_Fox");
    EXPECT_EQ(rows[0].userInfo.score, 2);
    EXPECT_EQ(std::to_string(rows[0].userInfo.user_id), a.id);
    EXPECT_EQ(rows[1].userInfo.nickname, "Bo_Cat");
    EXPECT_EQ(rows[1].userInfo.rank, 2);
    EXPECT_EQ(std::to_string(rows[1].userInfo.user_id), b.id);
    // Each game marks its own player's row, and only that one.
    const int own = game == &a ? 0 : 1;
    EXPECT_EQ(game->list->currentUserEntryIdx, own);
    EXPECT_TRUE(rows[static_cast<size_t>(own)].isCurrentUser);
    EXPECT_FALSE(rows[static_cast<size_t>(1 - own)].isCurrentUser);
    // The row index starts at 0 and the ranking at 1, so game a has row 0 and ranking 1, and game
    // b row 1 and ranking 2.
    EXPECT_EQ(game->list->currentRanking, own + 1);
  }
}

}  // namespace
