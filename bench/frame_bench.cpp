// Cost of a headless frame of every scene the program registers: the time of a frame as it comes
// (an unchanged one is skipped: an idle frame), of a frame that is drawn whatever it holds, and of
// a frame in which every scroll list of the scene moves; with the heap allocations such a frame
// makes once the scene has warmed up (global operator new is counted here).
//
// The level map is scrolled as a player scrolls it: once the popups it opens by itself (the welcome
// note, the start popup of the next level) are closed and its scroll list is free.
//
// Every scene starts on a fresh data folder of this run, so runs measure the same thing.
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
#include <vector>

#include "app/embedded_backend.h"
#include "app/game.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/render/draw_passes.h"
#include "platform/render/renderer.h"
#include "platform/ui/scroll_rect.h"
#include "progression/level_map/level_screen.h"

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
    data = std::filesystem::temp_directory_path() / ("pellmora_frame_bench_" + std::to_string(getpid()));
    std::error_code ignored;
    std::filesystem::remove_all(data, ignored);
    std::filesystem::create_directories(data, ignored);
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
    std::error_code ignored;
    std::filesystem::remove_all(data, ignored);
  }
  // Closes the level map's popups as they come until its scroll list is free and none has come
  // for a second; false when the scene is no level map, or the map never comes free.
  bool FreeTheMap() {
    auto* map = dynamic_cast<PellmoraKit::LevelScreen*>(BaseScreen::Current());
    if (!map) return false;
    int quiet = 0;
    for (int frame = 0; frame < 3600 && quiet < 60; ++frame) {
      Popup* front = map->GetCurrentPopup();
      if (front && !front->IsClosing()) front->Close();
      pf::ScrollRect* scroll = map->scrollRect.Get();
      quiet = front || !scroll || !scroll->vertical ? 0 : quiet + 1;
      runner->Step();
    }
    return quiet >= 60;
  }
  std::filesystem::path data;
  std::unique_ptr<pf::Renderer> renderer;
  std::unique_ptr<pf::HeadlessRunner> runner;
  bool ok = false;
};

enum class Mode { AsComes, Drawn, Scrolling };

void RunFrames(benchmark::State& state, const std::string& scene, Mode mode) {
  SceneRun run(scene);
  if (!run.ok) {
    state.SkipWithError(("no scene " + scene).c_str());
    return;
  }
  std::vector<pf::Ref<pf::ScrollRect>> lists;
  if (mode == Mode::Scrolling) {
    if (dynamic_cast<PellmoraKit::LevelScreen*>(BaseScreen::Current()) && !run.FreeTheMap()) {
      state.SkipWithError("the level map's popups keep coming");
      return;
    }
    for (pf::ScrollRect* list : pf::GameObject::FindObjectsOfType<pf::ScrollRect>()) lists.emplace_back(list);
    if (lists.empty()) {
      state.SkipWithError(("no scroll list in " + scene).c_str());
      return;
    }
  }
  if (const char* trace = std::getenv("PELLMORA_TRACE_ALLOCS")) g_trace_left = std::atoi(trace);
  uint64_t drawn_before = pf::DrawPasses::framesDrawn();
  g_allocations = 0;
  g_bytes = 0;
  long long frame = 0;
  for (auto _ : state) {
    if (mode == Mode::Drawn) pf::DrawPasses::Redraw();
    g_counting = true;
    if (mode == Mode::Scrolling) {
      // A flick one way, then the other, every second.
      float speed = (frame++ / 60) % 2 == 0 ? 1500.f : -1500.f;
      for (auto& list : lists)
        if (list) list->SetVelocity({list->horizontal ? speed : 0.f, list->vertical ? speed : 0.f});
    }
    run.runner->Step();
    g_counting = false;
  }
  g_trace_left = 0;
  double frames = static_cast<double>(state.iterations());
  state.counters["allocs/frame"] = static_cast<double>(g_allocations.load()) / frames;
  state.counters["bytes/frame"] = static_cast<double>(g_bytes.load()) / frames;
  state.counters["drawn/frame"] = static_cast<double>(pf::DrawPasses::framesDrawn() - drawn_before) / frames;
}

// The scenes the program registers, from the game as it builds them.
std::vector<std::string> RegisteredScenes() {
  pf::Log::SetQuiet(true);
  pf::HeadlessRunner runner;
  app::RegisterEmbeddedBackend();
  app::BuildGame(runner.engine(), {});
  return runner.engine().SceneNames();
}

// Scenes with a scroll list once warmed up.
bool HasScrollList(const std::string& scene) {
  SceneRun run(scene);
  return run.ok && pf::GameObject::FindObjectOfType<pf::ScrollRect>() != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (const std::string& scene : RegisteredScenes()) {
    // Frames as they come: the scene's own animation decides which are drawn.
    benchmark::RegisterBenchmark(("BM_Frame/" + scene).c_str(), [scene](benchmark::State& s) {
      RunFrames(s, scene, Mode::AsComes);
    })->Unit(benchmark::kMicrosecond);
    // Every frame drawn, whatever it holds.
    benchmark::RegisterBenchmark(("BM_DrawnFrame/" + scene).c_str(), [scene](benchmark::State& s) {
      RunFrames(s, scene, Mode::Drawn);
    })->Unit(benchmark::kMicrosecond);
    // Every scroll list of the scene moving.
    if (HasScrollList(scene))
      benchmark::RegisterBenchmark(("BM_ScrollFrame/" + scene).c_str(), [scene](benchmark::State& s) {
        RunFrames(s, scene, Mode::Scrolling);
      })->Unit(benchmark::kMicrosecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
