// A shot bubble flying over a full board: the cost of the physics steps of one flight.
#include <benchmark/benchmark.h>

#include "bench/board_camera.h"

#include "game/board/bubble.h"
#include "game/board/level.h"
#include "game/rules/game_logic.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/render/camera.h"

namespace {

struct BenchBubble : Bubble {
  std::string GetBubbleName() override { return "Bench"; }
};

// 1,000 physics steps of a bubble bouncing between the side edges under a board of 10 columns
// and 14 rows (or range(0) by range(0)), every cell holding a bubble with its trigger circle. The
// shot touches nothing: what a step costs should not grow with the board.
void BM_FlightOverFullBoard(benchmark::State& state) {
  pf::Log::SetQuiet(true);
  pf::HeadlessRunner runner(1, 0.02);  // one physics step per frame
  auto* logic = pf::GameObject::Create("GameScreen")->AddComponent<PellmoraKit::GameLogic>();
  logic->StartGame();
  const int rows = state.range(0) ? static_cast<int>(state.range(0)) : 14;
  const int columns = state.range(0) ? static_cast<int>(state.range(0)) : 10;
  const float tile = 1.0f;
  auto layout = ScreenLayoutInfo::ForBoard(tile, tile, rows, columns);
  MakeBoardCamera(layout);

  Level level(rows, columns);
  const float top = 2.0f;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < level.Width(r); ++c) {
      auto* b = CreateBubble<BenchBubble>("cell", tile, 0.45f * tile);
      b->GameLogic = logic;
      b->Row = r;
      b->Column = c;
      b->transform().SetPosition(layout.CellPosition(r, c, top));
      level.SetTile(r, c, b);
    }
  // The shot flies level, well below the lowest row, so it never stops.
  auto* shot = CreateBubble<BenchBubble>("shot", tile, 0.45f * tile);
  shot->GameLogic = logic;
  shot->transform().SetPosition({0, top - 6.0f, 0});
  runner.Step();
  shot->Shoot({1, 0});

  for (auto _ : state) {
    runner.Step(1000);
    benchmark::DoNotOptimize(shot->transform().position());
  }
  if (!shot->Shooting() || level.GetGround() != rows - 1) state.SkipWithError("the shot stopped or the board changed");
  state.SetItemsProcessed(state.iterations() * 1000);
  int cells = 0;
  for (int r = 0; r < rows; ++r) cells += level.Width(r);
  state.counters["cells"] = cells;
}
BENCHMARK(BM_FlightOverFullBoard)->ArgName("n")->Arg(0)->Arg(10)->Arg(20)->Arg(40)->Arg(80)->Unit(benchmark::kMillisecond);

}  // namespace
