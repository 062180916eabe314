// A golden replay: a fixed seed and a scripted list of shots on a shipped level always end in
// the same board, score and saved statistics.
//
// The expected hash below pins the rules as they are. A rule change that moves it (a timing,
// an order, a count, a draw of the random generator) must update it on purpose: run the test,
// check that the printed summary is what the change should give, and paste the new hash.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

#include "game/board/level_goal.h"
#include "game/board/level_info.h"
#include "tests/game/rules/board_scene.h"

namespace {

using namespace rules_test;
using namespace PellmoraKit;

constexpr uint64_t kExpectedHash = 4259526813380077207ull;

uint64_t Fnv1a(const std::string& text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char ch : text) {
    h ^= ch;
    h *= 1099511628211ull;
  }
  return h;
}

// The free cell a shot fired straight up along a column would reach first: from below the
// board upwards, the first free cell next to a live bubble; the ceiling when there is none.
std::pair<int, int> Target(const Level& level, int column) {
  for (int r = level.Rows; r >= 0; --r) {
    const int c = std::min(column, level.Width(r) - 1);
    if (level.GetTile(r, c)) continue;
    for (auto [nr, nc] : LevelUtils::NeighbourCells(r, c))
      if (level.GetTile(nr, nc)) return {r, c};
  }
  return {0, std::min(column, level.Columns - 1)};
}

// Where a player aiming near the scripted column would fire a bubble of this colour: of the
// columns' first free cells, the one joining the largest group of its colour; of equal
// groups, the one nearest the scripted column.
std::pair<int, int> Aim(const Level& level, ColorBubbleType color, int scripted) {
  std::pair<int, int> best = Target(level, scripted);
  size_t bestGroup = 0;
  int bestDistance = 0;
  for (int column = 0; column < level.Columns; ++column) {
    auto cell = Target(level, column);
    std::vector<ColorBubble*> group;
    for (auto [nr, nc] : LevelUtils::NeighbourCells(cell.first, cell.second)) {
      auto* neighbour = dynamic_cast<ColorBubble*>(level.GetTile(nr, nc));
      if (!neighbour || neighbour->Type != color) continue;
      for (ColorBubble* member : LevelUtils::GetMatches(level, neighbour))
        if (std::find(group.begin(), group.end(), member) == group.end()) group.push_back(member);
    }
    const int distance = std::abs(column - scripted);
    if (group.size() > bestGroup || (group.size() == bestGroup && bestGroup > 0 && distance < bestDistance)) {
      best = cell;
      bestGroup = group.size();
      bestDistance = distance;
    }
  }
  return best;
}

TEST(ReplayTest, ScriptedShotsOnTheLargestShippedLevelEndTheSameWay) {
  BoardScene scene(20240611);
  auto info = FileUtils::LoadLevel("Level10");
  ASSERT_TRUE(info);
  scene.logic->gameConfig = GameConfiguration::Load();
  ASSERT_TRUE(scene.logic->gameConfig);
  scene.Load(info);
  // The colour behind each random goal is set by the rules engine with the level.
  scene.launcher.left = info->NumBubbles;

  const int script[] = {4, 2, 7, 5, 1, 8, 3, 6, 0, 9, 4, 5, 2, 7, 3, 6, 1, 8, 4, 5,
                        0, 9, 3, 6, 2, 7, 4, 5, 1, 8, 3, 6, 4, 5, 2, 7, 0, 9, 4, 5};
  int shots = 0;
  for (int column : script) {
    if (!scene.logic->GameStarted()) break;
    pf::GameObject* drawn = scene.factory->CreateRandomColorBubble();
    ASSERT_NE(drawn, nullptr);
    auto* shot = drawn->GetComponent<ColorBubble>();
    auto [row, col] = Aim(*scene.level, shot->Type, column);
    const pf::Vec2 at = scene.Cell(row, col);
    shot->transform().SetPosition({at.x, at.y, 0});
    scene.Fire(shot);
    Bubble* touched = nullptr;
    for (auto [nr, nc] : LevelUtils::NeighbourCells(row, col))
      if ((touched = scene.level->GetTile(nr, nc))) break;
    if (touched) {
      scene.logic->HandleMatches(shot, touched);
    } else {
      shot->Shoot({0, 1});
      scene.logic->HandleTopRowMatches(shot);
    }
    ASSERT_TRUE(scene.Settle()) << "shot " << shots;
    ++shots;
    ASSERT_EQ(scene.logic->CheckGoalCount(), shots);
  }

  std::ostringstream summary;
  summary << scene.Board() << "\nshots " << shots << " score " << scene.logic->gameState().Score << " won "
          << scene.logic->GameWon() << " lost " << scene.logic->GameLost() << " left " << scene.launcher.left;
  for (const char* key : {"effective_shot_num", "bounced_effective_shot_num", "penetrated_shot_num", "big_shot_num",
                          "mega_shot_num", "destroyed_blocker_num", "destroyed_booster_num", "destroyed_cover_num",
                          "destroyed_bubble_num", "fall_bubble_num"})
    summary << "\n" << key << " " << pf::PlayerPrefs::GetInt(key, 0);
  // The replay has to exercise the rules to be worth pinning: big shots, falls, covers, timed
  // bombs, and a win.
  EXPECT_GT(pf::PlayerPrefs::GetInt("mega_shot_num", 0), 0);
  EXPECT_GT(pf::PlayerPrefs::GetInt("fall_bubble_num", 0), 0);
  EXPECT_GT(pf::PlayerPrefs::GetInt("destroyed_cover_num", 0), 0);
  EXPECT_GT(pf::PlayerPrefs::GetInt("destroyed_blocker_num", 0), 0);
  EXPECT_TRUE(scene.logic->GameWon());
  EXPECT_EQ(Fnv1a(summary.str()), kExpectedHash) << summary.str() << "\nhash " << Fnv1a(summary.str());
}

}  // namespace
