// The chess-puzzle tools' scenes: only a developer build has them; the editor lays out its puzzle,
// starts the engine and draws its move; the debug scene draws over the game's bubble board.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "app/chess_demo.h"
#include "app/game.h"
#include "chess/board/board_manager.h"
#include "chess/board/level_editor_manager.h"
#include "chess/debug/line_drawer.h"
#include "chess/debug/vector_lines.h"
#include "foundation/values.h"
#include "game/board/bubble.h"
#include "game/board/level.h"
#include "game/screen/game_screen.h"
#include "platform/core/child_process.h"
#include "platform/core/log.h"
#include "platform/core/network.h"
#include "platform/core/runner.h"
#include "platform/render/camera.h"
#include "platform/storage/prefs.h"

namespace {

// Gives each test a new headless game with the network forced off. The tests call Build
// themselves, since the release flag has to be chosen before the scenes are registered.
class ChessScenesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    pf::Network::SetForced(false);
    runner = std::make_unique<pf::HeadlessRunner>();
    runner->engine().MakeCurrent();
  }
  void TearDown() override {
    // The game ends before the network override is lifted. Resetting again is harmless when a test
    // has already ended the game itself.
    runner.reset();
    pf::Network::SetForced(std::nullopt);
  }
  void Build(bool release) {
    // Set before BuildGame, which decides by it whether the chess scenes exist.
    GameContext::Of(runner->engine()).Own<BuildFlags>().releaseVersion = release;
    ASSERT_TRUE(app::BuildGame(runner->engine(), {}).empty());
  }
  std::unique_ptr<pf::HeadlessRunner> runner;
};

TEST_F(ChessScenesTest, AReleaseBuildHasNoChessScenes) {
  Build(true);
  EXPECT_FALSE(runner->engine().LoadSceneNow(app::kChessEditorScene));
  EXPECT_FALSE(runner->engine().LoadSceneNow(app::kDebugDrawScene));
}

TEST_F(ChessScenesTest, TheEditorLaysOutItsPuzzleAndDrawsTheEnginesMove) {
  Build(false);
  ASSERT_TRUE(runner->engine().LoadSceneNow(app::kChessEditorScene));
  runner->Step(2);
  auto* demo = pf::GameObject::FindObjectOfType<app::ChessEditorDemo>();
  ASSERT_NE(demo, nullptr);
  auto* editor = demo->GetComponent<Chess::LevelEditorManager>();
  EXPECT_TRUE(editor->IsValidPGN());
  Chess::BoardManager& board = *editor->levelBoardManager;
  // Squares are zero-based file and rank: d is the fourth file, so d1 is {3, 0}, and g8 is {6, 7}.
  // In these checks the last argument is 1 for pieces and 0 for tiles.
  EXPECT_EQ(board.ObjectAt({3, 0}, 1)->Name(), "WhiteRook");  // d1
  EXPECT_EQ(board.ObjectAt({6, 7}, 1)->Name(), "BlackKing");  // g8
  EXPECT_EQ(board.ObjectAt({0, 0}, 0)->Name(), "blackTile");  // a1
  // The engine is a separate process and needs real time, not just frames: up to 2000 sleeps of 5
  // ms, at least 10 seconds in all, before the test gives up.
  for (int i = 0; i < 2000 && demo->engineMove.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    runner->Step();
  }
  ASSERT_EQ(demo->engineMove, app::ChessEditorDemo::kSolution) << demo->status;
  // The engine stays alive after its answer; the same count must fall to 0 once the game has
  // ended.
  EXPECT_EQ(pf::ChildProcess::LiveCount(), 1);
  runner->Step();
  auto* drawer = demo->GetComponentInChildren<Chess::LineDrawer>();
  ASSERT_EQ(drawer->gameObject()->ChildCount(), 2);  // the move's bar and the marker on d8
  // Child 0 is the bar and child 1 the marker, which must lie on d8, that is (3, 7). Only x and y
  // are compared, so the drawing may lie at another depth than the board.
  pf::Vec3 d8 = board.BoardToWorldPosition(3, 7), marker = drawer->gameObject()->GetChild(1)->transform().position();
  EXPECT_FLOAT_EQ(marker.x, d8.x);
  EXPECT_FLOAT_EQ(marker.y, d8.y);

  runner.reset();  // the game ends: its engine with it
  EXPECT_EQ(pf::ChildProcess::LiveCount(), 0);
}

TEST_F(ChessScenesTest, TheDebugSceneDrawsOverTheGamesBoard) {
  Build(false);
  ASSERT_TRUE(runner->engine().LoadSceneNow(app::kDebugDrawScene));
  runner->Step(5);
  auto* screen = pf::GameObject::FindObjectOfType<PellmoraKit::GameScreen>();
  ASSERT_NE(screen, nullptr);
  Level* level = screen->GetLevel();
  int lowest = level->GetGround();
  // Checked before lowest is used as a row index.
  ASSERT_GE(lowest, 0);
  Bubble* bubble = nullptr;
  // Skips empty cells and stops at the first bubble of the row.
  for (int c = 0; !bubble && c < level->Width(lowest); ++c) bubble = level->GetTile(lowest, c);
  ASSERT_NE(bubble, nullptr);
  // Bars and markers along the lowest row, its first bubble's marker first after the bars.
  auto* drawer = pf::GameObject::FindObjectOfType<Chess::LineDrawer>();
  ASSERT_NE(drawer, nullptr);
  EXPECT_GT(drawer->gameObject()->ChildCount(), 4);
  // Looks for a child named "Point" within 0.001 of the position in x and y, leaving depth out and
  // allowing for float rounding.
  auto markerAt = [&](pf::Vec3 p) {
    for (pf::GameObject* child : drawer->gameObject()->Children())
      if (child->Name() == "Point" && std::fabs(child->transform().position().x - p.x) < 1e-3f &&
          std::fabs(child->transform().position().y - p.y) < 1e-3f)
        return true;
    return false;
  };
  EXPECT_TRUE(markerAt(bubble->transform().position()));
  ASSERT_NE(pf::GameObject::FindObjectOfType<Chess::LineRenderer>(), nullptr);
  // The screen lines frame the bubbles in view.
  auto* lines = pf::Camera::main()->GetComponent<Chess::VectorLines>();
  ASSERT_NE(lines, nullptr);
  ASSERT_EQ(lines->linePoints.size(), 1u);
  EXPECT_EQ(lines->Shapes(pf::Camera::main()->pixelWidth()).size(), 4u);
  pf::Vec3 seen = pf::Camera::main()->WorldToViewport(bubble->transform().position());
  // Corners 0 and 2 are opposite ones, and the bubble must lie strictly between them on both axes.
  // With the bubble at (0.5, 0.4), corners (0.1, 0.2) and (0.9, 0.8) would pass. Both sides are
  // compared in viewport coordinates, hence the conversion above.
  const auto& frame = lines->linePoints[0];
  EXPECT_LT(frame[0].x, seen.x);
  EXPECT_LT(frame[0].y, seen.y);
  EXPECT_GT(frame[2].x, seen.x);
  EXPECT_GT(frame[2].y, seen.y);
}

}  // namespace
