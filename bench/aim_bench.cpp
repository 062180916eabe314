// The aim line while a finger drags: the predicted path (two beam edges, up to five side
// reflections each) and the dots along it, over a full board. It runs every frame of a drag.
#include <benchmark/benchmark.h>

#include "bench/board_camera.h"

#include "game/board/bubble.h"
#include "game/board/level.h"
#include "game/board/top_bound.h"
#include "game/shooting/shooter.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/render/camera.h"

namespace {

struct BenchBubble : Bubble {
  std::string GetBubbleName() override { return "Bench"; }
};

// range(1) columns by range(2) rows of bubbles above the launcher (10 by 14 by default); the aim
// is steep enough to reach the board after range(0) reflections. The line's own work is the same
// on every board: what it costs should not grow with the bubbles the board holds.
void BM_AimLineOverFullBoard(benchmark::State& state) {
  pf::Log::SetQuiet(true);
  pf::HeadlessRunner runner(1, 0.02);
  const int columns = state.range(1) ? static_cast<int>(state.range(1)) : 10;
  const int rows = state.range(2) ? static_cast<int>(state.range(2)) : 14;
  const float tile = 1.0f;
  auto layout = ScreenLayoutInfo::ForBoard(tile, tile, rows, columns);
  MakeBoardCamera(layout);
  const float top = 2.0f;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns - r % 2; ++c)
      CreateBubble<BenchBubble>("cell", tile, 0.45f * tile)->transform().SetPosition(layout.CellPosition(r, c, top));
  CreateTopBoundObject(layout.CellPosition(0, 0, top).y + 0.5f, 1000);
  auto* shooter = pf::GameObject::Create("Shooter")->AddComponent<PellmoraKit::Shooter>();
  const float lowest = layout.CellPosition(rows - 1, 0, top).y;
  shooter->transform().SetPosition({0, lowest - 10, 0});
  shooter->Initialize(tile);
  runner.Step();
  shooter->HandleTouchDown();
  const float width = shooter->RightEdge();
  // Rise over run: 10 units up reach the board after about `bounces` side reflections.
  const int bounces = static_cast<int>(state.range(0));
  const float run = width + 2 * width * static_cast<float>(bounces);
  shooter->SetShootDirection({-run, lowest - 10 + 10.5f});
  for (auto _ : state) {
    shooter->OrientDots();
    benchmark::DoNotOptimize(shooter->Dots().data());
  }
  state.counters["reflections"] = static_cast<double>(shooter->GetShootPath(0.2f)[0].size()) - 2;
  state.counters["cells"] = static_cast<double>(rows / 2 * columns + (rows - rows / 2) * columns - rows / 2);
}
BENCHMARK(BM_AimLineOverFullBoard)
    ->ArgNames({"reflections", "columns", "rows"})
    ->Args({0, 0, 0})
    ->Args({2, 0, 0})
    ->Args({4, 0, 0})
    // The growth: n by n boards, 95 to 6,360 cells.
    ->Args({2, 10, 10})
    ->Args({2, 20, 20})
    ->Args({2, 40, 40})
    ->Args({2, 80, 80})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
