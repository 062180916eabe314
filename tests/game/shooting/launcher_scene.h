#pragma once
// A rules scene with the real launcher: a camera 540 x 960 pixels over 9 x 16 world units, the
// ceiling, the shooter and the bubbles in hand. Shots are aimed by injected pointer presses.
#include <gtest/gtest.h>

#include "game/board/top_bound.h"
#include "game/shooting/player_bubbles.h"
#include "game/shooting/shooter.h"
#include "platform/render/camera.h"
#include "tests/game/rules/board_scene.h"

namespace shooting_test {

using rules_test::BoardScene;

class LauncherScene {
 public:
  static constexpr float kLauncherY = -6;

  LauncherScene() {
    camera = pf::GameObject::Create("Main Camera")->AddComponent<pf::Camera>();
    camera->SetPixelSize(540, 960);
    camera->SetOrthographicSize(8);
    camera->transform().SetPosition({0, 0, -10});
    auto* launcher = pf::GameObject::Create("Launcher");
    launcher->transform().SetPosition({0, kLauncherY, 0});
    shooter = launcher->AddComponent<PellmoraKit::Shooter>();
    bubbles = launcher->AddComponent<PellmoraKit::PlayerBubbles>();
    config = rules_test::TestConfiguration();
    config->NumExtraBubbles = 5;
    bubbles->GameConfig = config;
    board.logic->gameConfig = config;
    bubbles->GameScreen = &board.screen;
    bubbles->GameLogic = board.logic;
    bubbles->BubblePool = board.pools;
    bubbles->BubbleFactory = board.factory;
    bubbles->Shooter = shooter;
    bubbles->primaryPivotPoint = {0, kLauncherY};
    bubbles->secondaryPivotPoint = {-1.5f, kLauncherY - 0.3f};
    shooter->GameScreen = &board.screen;
    shooter->GameLogic = board.logic;
    shooter->PlayerBubbles = bubbles;
    shooter->Initialize(BoardScene::kTile);
    board.logic->playerBubbles = bubbles;
  }

  // Builds the board, the ceiling above its top row, and loads the launcher with numBubbles.
  // Unless told otherwise the level has a goal out of reach, so that play goes on.
  void Load(std::string_view text, int numBubbles, bool withGoal = true, std::vector<int> order = {}) {
    board.Load(text);
    board.info->NumBubbles = numBubbles;
    board.info->randomBubbleSequence = std::move(order);
    if (withGoal) {
      auto goal = std::make_shared<PellmoraKit::CollectBubblesGoal>();
      goal->Type = PellmoraKit::ColorBubbleType::Purple;
      goal->Amount = 99;
      board.info->Goals.push_back(goal);
    }
    const float top = board.Cell(0, 0).y + 0.5f;
    CreateTopBoundObject(top, 1000);
    bubbles->Initialize(board.info);
    WaitUntilReady();
  }

  // Steps until the shot has settled and the launcher has its next bubble in place.
  bool WaitUntilReady(int maxFrames = 900) {
    return board.runner.StepUntil(
        [&] {
          return board.logic->PendingWork() == 0 && !board.screen.locked() && bubbles->IsIdle() &&
                 (bubbles->PrimaryBubble() || bubbles->NumBubblesLeft() <= 0 || board.logic->GameWon() ||
                  board.logic->GameLost());
        },
        maxFrames);
  }

  pf::Vec2 ScreenOf(pf::Vec2 world) const {
    pf::Vec3 s = camera->WorldToScreen({world.x, world.y, 0});
    return {s.x, s.y};
  }

  // A press at `from`, a drag to `to` and a release there (world points).
  void Drag(pf::Vec2 from, pf::Vec2 to) {
    board.runner.PointerDown(ScreenOf(from));
    board.runner.Step();
    board.runner.PointerMove(ScreenOf(to));
    board.runner.Step();
    board.runner.PointerUp(ScreenOf(to));
    board.runner.Step();
  }
  // Aims straight at the centre of a cell and shoots.
  void ShootAt(int row, int column) {
    const pf::Vec2 target = board.Cell(row, column);
    Drag(target, target);
  }

  BoardScene board;
  pf::Camera* camera = nullptr;
  PellmoraKit::Shooter* shooter = nullptr;
  PellmoraKit::PlayerBubbles* bubbles = nullptr;
  std::shared_ptr<PellmoraKit::GameConfiguration> config;
};

inline std::string ColorName(pf::GameObject* object) {
  Bubble* b = object ? object->GetComponent<Bubble>() : nullptr;
  return b ? b->GetBubbleName() : "none";
}

}  // namespace shooting_test
