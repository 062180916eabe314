// Cost of a headless frame of each scene the program can start with: the time of a frame as it
// comes (an unchanged one is skipped), of a frame that is drawn whatever it holds, and the heap
// allocations a frame makes once the scene has warmed up (global operator new is counted here).
//
// PELLMORA_TRACE_ALLOCS=N prints where the first N allocations of the measured frames come from.
#include <benchmark/benchmark.h>
#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "app/embedded_backend.h"
#include "app/game.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/render/draw_passes.h"
#include "platform/render/renderer.h"

namespace {
std::atomic<long long> g_allocations{0};
std::atomic<long long> g_bytes{0};
bool g_counting = false;
int g_trace_left = 0;
bool g_in_trace = false;

void Note(std::size_t size) {
  if (!g_counting) return;
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  g_bytes.fetch_add(static_cast<long long>(size), std::memory_order_relaxed);
  if (g_trace_left > 0 && !g_in_trace) {
    g_in_trace = true;
    --g_trace_left;
    void* frames[24];
    int n = backtrace(frames, 24);
    std::fprintf(stderr, "allocation of %zu bytes:\n", size);
    backtrace_symbols_fd(frames, n, STDERR_FILENO);
    g_in_trace = false;
  }
}

void* Allocate(std::size_t size) {
  Note(size);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  Note(size);
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  Note(size);
  return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kWarmUpFrames = 180;

// A scene running headless at 540x960, warmed up.
struct SceneRun {
  explicit SceneRun(const std::string& scene) {
    pf::Log::SetQuiet(true);
    std::string data = (std::filesystem::temp_directory_path() / "pellmora_frame_bench").string();
    setenv("PELLMORA_DATA_DIR", data.c_str(), 1);
    renderer = pf::CreateOffscreenRenderer(540, 960);
    pf::SetCurrentRenderer(renderer.get());
    runner = std::make_unique<pf::HeadlessRunner>();
    pf::DrawPasses::Attach(runner->engine());
    // The game as the program builds it: with its links filled, the scenes open as a player sees them.
    app::RegisterEmbeddedBackend();
    app::BuildGame(runner->engine(), {});
    ok = runner->engine().LoadSceneNow(scene);
    runner->Step(kWarmUpFrames);
  }
  ~SceneRun() {
    runner.reset();
    pf::SetCurrentRenderer(nullptr);
  }
  std::unique_ptr<pf::Renderer> renderer;
  std::unique_ptr<pf::HeadlessRunner> runner;
  bool ok = false;
};

void RunFrames(benchmark::State& state, const std::string& scene, bool force_draw) {
  SceneRun run(scene);
  if (!run.ok) {
    state.SkipWithError(("no scene " + scene).c_str());
    return;
  }
  if (const char* trace = std::getenv("PELLMORA_TRACE_ALLOCS")) g_trace_left = std::atoi(trace);
  uint64_t drawn_before = pf::DrawPasses::framesDrawn();
  g_allocations = 0;
  g_bytes = 0;
  for (auto _ : state) {
    if (force_draw) pf::DrawPasses::Redraw();
    g_counting = true;
    run.runner->Step();
    g_counting = false;
  }
  g_trace_left = 0;
  double frames = static_cast<double>(state.iterations());
  state.counters["allocs/frame"] = static_cast<double>(g_allocations.load()) / frames;
  state.counters["bytes/frame"] = static_cast<double>(g_bytes.load()) / frames;
  state.counters["drawn/frame"] = static_cast<double>(pf::DrawPasses::framesDrawn() - drawn_before) / frames;
}

// Frames as they come: the scene's own animation decides which are drawn.
void BM_Frame(benchmark::State& state, const char* scene) { RunFrames(state, scene, false); }
// Every frame drawn, whatever it holds.
void BM_DrawnFrame(benchmark::State& state, const char* scene) { RunFrames(state, scene, true); }

BENCHMARK_CAPTURE(BM_Frame, Boot, "Boot")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DrawnFrame, Boot, "Boot")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frame, PopupDemo, "PopupDemo")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DrawnFrame, PopupDemo, "PopupDemo")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frame, GameScreen, "GameScreen")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DrawnFrame, GameScreen, "GameScreen")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Frame, ArtGallery, "ArtGallery")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DrawnFrame, ArtGallery, "ArtGallery")->Unit(benchmark::kMicrosecond);

}  // namespace
