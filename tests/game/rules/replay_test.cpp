// A golden replay: a fixed seed and a scripted list of shots on a shipped level always give the
// same events of the rules, one for one and to the millisecond, and the bubbles on screen end as
// the rules' board does.
//
// The expected list (replay_events.inc) pins the rules as they are. A rule change that moves it
// (a timing, an order, a count, a draw of the random generator) must update it on purpose: run
// the test, read the first difference it names, and copy the list it wrote over the one in the
// file.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string_view>

#include "game/board/level_goal.h"
#include "game/board/level_info.h"
#include "tests/game/rules/board_scene.h"

namespace {

using namespace rules_test;
using namespace PellmoraKit;

#include "tests/game/rules/replay_events.inc"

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

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> out;
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

TEST(ReplayTest, ScriptedShotsOnTheLargestShippedLevelGiveTheSameEvents) {
  BoardScene scene(20240611);
  auto info = FileUtils::LoadLevel("Level10");
  ASSERT_TRUE(info);
  scene.logic->gameConfig = GameConfiguration::Load();
  ASSERT_TRUE(scene.logic->gameConfig);
  scene.Load(info);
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

  std::vector<std::string> events;
  for (const auto& e : scene.logic->model().events) events.push_back(Describe(e));
  const std::vector<std::string> expected = Lines(kReplayEvents);
  const std::string written = ::testing::TempDir() + "replay_events.txt";
  if (events != expected) {
    std::ofstream out(written);
    for (const auto& line : events) out << line << "\n";
  }
  const auto differs = std::mismatch(events.begin(), events.end(), expected.begin(), expected.end());
  EXPECT_TRUE(differs.first == events.end() && differs.second == expected.end())
      << "event " << (differs.first - events.begin()) << ": "
      << (differs.first != events.end() ? *differs.first : "(none)")
      << "\nexpected: " << (differs.second != expected.end() ? *differs.second : "(none)") << "\nthe events are in "
      << written;

  // The replay has to exercise the rules to be worth pinning: big shots, falls, covers, timed
  // bombs, and a win.
  auto count = [&](RulesEventKind kind) { return scene.Events(kind).size(); };
  const auto ended = scene.Events(RulesEventKind::ShotEnded);
  EXPECT_TRUE(std::any_of(ended.begin(), ended.end(), [](const RulesEvent& e) { return e.shot.destroyed >= 20; }));
  EXPECT_GT(count(RulesEventKind::Fell), 0u);
  EXPECT_GT(count(RulesEventKind::CoverRemoved), 0u);
  EXPECT_GT(count(RulesEventKind::TimedBombWentOff), 0u);
  EXPECT_TRUE(scene.logic->GameWon());
  // The bubbles on screen are the pictures of the rules' board.
  EXPECT_EQ(scene.Board(), BoardToText(scene.logic->model().board()));
}

}  // namespace
