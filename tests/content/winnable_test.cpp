// Every main level can be won: a headless player that picks a cell for each bubble it is handed
// wins it within the level's bubbles for at least one of twenty seeds.
//
// The player fires each bubble straight into the cell it picks, as the golden replay does (the
// real aim through the launcher comes with the shooter). It picks only cells a shot could reach:
// free cells joined through free cells to the space below the board, next to a bubble or under
// the ceiling. Of those it takes the one whose outcome, worked out on the board as it is, is
// worth most for the level's goals.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "game/board/blocker_bubble.h"
#include "game/board/booster_bubble.h"
#include "game/board/level_goal.h"
#include "game/board/level_info.h"
#include "game/board/level_system.h"
#include "tests/game/rules/board_scene.h"

namespace {

using namespace rules_test;
using namespace PellmoraKit;

struct Cell {
  int row, column;
  bool operator<(const Cell& o) const { return row != o.row ? row < o.row : column < o.column; }
  bool operator==(const Cell& o) const = default;
};

bool IsBlocker(const Bubble* b, BlockerBubbleType type) {
  auto* blocker = As<BlockerBubble>(b);
  return blocker && blocker->Type == type;
}

// A neighbour the shot should not be seen to touch: it swallows the shot or costs bubbles.
bool IsHarmfulToTouch(const Bubble* b) {
  return IsBlocker(b, BlockerBubbleType::SpikeBubble) || IsBlocker(b, BlockerBubbleType::SkullBubble) ||
         IsBlocker(b, BlockerBubbleType::LandMine);
}

// What the level's unfinished goals ask for.
struct Wants {
  std::set<ColorBubbleType> colors;
  bool fish = false;
  bool leaves = false;
};

Wants OpenGoals(const LevelInfo& info, const GameState& state) {
  Wants wants;
  for (const auto& goal : info.Goals) {
    if (goal->IsComplete(state)) continue;
    if (auto* g = dynamic_cast<CollectBubblesGoal*>(goal.get())) wants.colors.insert(g->Type);
    if (auto* g = dynamic_cast<CollectRandomBubblesGoal*>(goal.get())) wants.colors.insert(g->ConcreteType);
    if (dynamic_cast<CollectCollectablesGoal*>(goal.get())) wants.fish = true;
    if (dynamic_cast<CollectLeavesGoal*>(goal.get())) wants.leaves = true;
  }
  return wants;
}

class Player {
 public:
  explicit Player(BoardScene& s) : scene(s), level(*s.level) {}

  // The free cells a shot can reach.
  std::vector<Cell> Reachable() const {
    const int bottom = level.Rows;  // a shot may rest one row below the board
    std::set<Cell> seen;
    std::vector<Cell> stack;
    for (int c = 0; c < level.Width(bottom); ++c) stack.push_back({bottom, c});
    while (!stack.empty()) {
      Cell cell = stack.back();
      stack.pop_back();
      if (cell.row < 0 || cell.row > bottom || !level.IsValidTile(cell.row, cell.column)) continue;
      if (level.GetTile(cell.row, cell.column) || !seen.insert(cell).second) continue;
      for (auto [r, c] : LevelUtils::NeighbourCells(cell.row, cell.column)) stack.push_back({r, c});
    }
    std::vector<Cell> out;
    for (const Cell& cell : seen) {
      bool resting = cell.row == 0;
      for (auto [r, c] : LevelUtils::NeighbourCells(cell.row, cell.column)) resting = resting || level.GetTile(r, c);
      if (resting) out.push_back(cell);
    }
    return out;
  }

  // The worth of a shot of this colour resting in the cell.
  double Worth(Cell at, ColorBubbleType color, const Wants& wants) const {
    std::vector<Bubble*> touching;
    for (auto [r, c] : LevelUtils::NeighbourCells(at.row, at.column))
      if (Bubble* b = level.GetTile(r, c)) touching.push_back(b);
    if (!touching.empty() && std::all_of(touching.begin(), touching.end(), IsHarmfulToTouch)) return -100;

    // The group the shot would join.
    std::set<Bubble*> group;
    for (Bubble* b : touching)
      if (auto* same = As<ColorBubble>(b); same && same->Type == color && !group.count(b))
        for (ColorBubble* member : LevelUtils::GetMatches(level, same)) group.insert(member);
    double worth = 0;
    bool booster = std::any_of(touching.begin(), touching.end(), [](Bubble* b) { return As<BoosterBubble>(b); });
    if (booster) worth += 4;
    if (group.size() + 1 < 3) {
      // No pop: keep the board short, and prefer to start a pair.
      return worth + (group.empty() ? 0.0 : 0.5) - 0.05 * at.row;
    }

    // What pops, and what no longer hangs once it has gone.
    std::set<Bubble*> removed;
    for (Bubble* b : group)
      if (As<ColorBubble>(b)->CoverType != CoverType::Ice) removed.insert(b);
    auto value = [&](Bubble* b, bool fell) {
      double v = fell ? 1.5 : 1.0;
      if (auto* c = As<ColorBubble>(b); c && wants.colors.count(c->Type)) v += 5;
      if (wants.fish && As<CollectableBubble>(b)) v += 25;
      if (wants.leaves && b->Row == 0) v += 8;
      return v;
    };
    for (Bubble* b : removed) worth += value(b, false);
    worth += 1;  // the shot itself
    for (Bubble* b : Dropped(removed)) worth += value(b, true);
    return worth;
  }

  // The bubbles that would fall once the removed ones are gone (the shot stays out of it): the
  // board's own island search with their cells emptied for a moment.
  std::vector<Bubble*> Dropped(const std::set<Bubble*>& removed) const {
    for (Bubble* b : removed) level.SetTile(b->Row, b->Column, nullptr);
    std::vector<Bubble*> out;
    for (auto& island : LevelUtils::FindFloatingIslands(level)) {
      const bool sticky = std::any_of(island.begin(), island.end(),
                                      [](Bubble* b) { return IsBlocker(b, BlockerBubbleType::StickyBubble); });
      const bool allBlockers =
          std::all_of(island.begin(), island.end(), [](Bubble* b) { return As<BlockerBubble>(b) != nullptr; });
      if (!(island.size() >= 2 && sticky && !allBlockers)) out.insert(out.end(), island.begin(), island.end());
    }
    for (Bubble* b : removed) level.SetTile(b->Row, b->Column, b);
    return out;
  }

  // Fires one bubble of the factory's draw into the best cell. False when no cell is free.
  bool Shoot() {
    pf::GameObject* drawn = scene.factory->CreateRandomColorBubble();
    auto* shot = drawn ? drawn->GetComponent<ColorBubble>() : nullptr;
    if (!shot) return false;
    const Wants wants = OpenGoals(*scene.info, scene.logic->gameState());
    std::vector<Cell> cells = Reachable();
    if (cells.empty()) return false;
    Cell best = cells.front();
    double bestWorth = -1e9;
    for (const Cell& cell : cells)
      if (double w = Worth(cell, shot->Type, wants); w > bestWorth) {
        bestWorth = w;
        best = cell;
      }
    const pf::Vec2 at = scene.Cell(best.row, best.column);
    shot->transform().SetPosition({at.x, at.y, 0});
    scene.Fire(shot);
    Bubble* touched = nullptr;
    for (auto [r, c] : LevelUtils::NeighbourCells(best.row, best.column))
      if (Bubble* b = level.GetTile(r, c); b && (!touched || (IsHarmfulToTouch(touched) && !IsHarmfulToTouch(b))))
        touched = b;
    if (touched) {
      scene.logic->HandleMatches(shot, touched);
    } else {
      shot->Shoot({0, 1});
      scene.logic->HandleTopRowMatches(shot);
    }
    return true;
  }

 private:
  BoardScene& scene;
  Level& level;
};

// Plays the level once with this seed; true on a win.
bool PlayOnce(const std::string& name, uint64_t seed, std::string* summary) {
  BoardScene scene(seed);
  auto info = FileUtils::LoadLevel(name);
  if (!info) return false;
  scene.logic->gameConfig = GameConfiguration::Load();
  scene.Load(info);
  // What the game screen sets up: the colour behind each random goal, and the leaves of a
  // leaves goal over the top row's bubbles.
  const int colours = pf::PlayerPrefs::GetInt("num_available_colors");
  for (auto& goal : info->Goals) {
    if (auto* random = dynamic_cast<CollectRandomBubblesGoal*>(goal.get()))
      random->ConcreteType =
          static_cast<ColorBubbleType>(pf::PlayerPrefs::GetInt(BubbleFactory::ColorKey(ToInt(random->Type) % colours)));
    if (dynamic_cast<CollectLeavesGoal*>(goal.get()))
      for (int c = 0; c < scene.level->Width(0); ++c)
        scene.leaves.emplace_back(scene.level->GetTile(0, c) ? scene.pools->LeafPool->GetObject() : nullptr);
  }
  scene.launcher.left = info->NumBubbles;
  Player player(scene);
  int shots = 0;
  while (scene.logic->GameStarted() && shots < 200) {
    if (!player.Shoot()) break;
    if (!scene.Settle()) break;
    ++shots;
  }
  *summary = "seed " + std::to_string(seed) + ": " + std::to_string(shots) + " shots, " +
             (scene.logic->GameWon()    ? "won"
              : scene.logic->GameLost() ? "lost"
                                        : "stuck") +
             ", score " + std::to_string(scene.logic->gameState().Score) + "\n" + scene.Board();
  return scene.logic->GameWon();
}

TEST(WinnableTest, EveryMainLevelIsWonWithinItsBubblesForOneOfTwentySeeds) {
  auto system = LevelSystem::Load();
  ASSERT_NE(system, nullptr);
  for (int n = 1; n <= system->LevelCount(); ++n) {
    const std::string name = system->GetLevelName(n);
    bool won = false;
    std::string tries;
    for (uint64_t seed = 1; seed <= 20 && !won; ++seed) {
      std::string summary;
      won = PlayOnce(name, seed, &summary);
      if (!won && seed <= 2) tries += summary + "\n";
    }
    EXPECT_TRUE(won) << name << " was not won in 20 seeds; the first tries:\n" << tries;
  }
}

}  // namespace
