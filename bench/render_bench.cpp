// Drawing cost on the off-screen back-end: a board's worth of bubble sprites through the world
// pass, and a frame with a paragraph of text (laid out and rasterised once, then cached).
#include <benchmark/benchmark.h>

#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/render/camera.h"
#include "platform/render/draw_passes.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite.h"
#include "ui/art/art.h"

namespace {

// One frame of 540x960 with rows of bubbles filling the top of the screen.
static void BM_WorldFrameOfBubbles(benchmark::State& state) {
  pf::Log::SetQuiet(true);
  auto renderer = pf::CreateOffscreenRenderer(540, 960);
  pf::SetCurrentRenderer(renderer.get());
  pf::HeadlessRunner runner;
  pf::DrawPasses::Attach(runner.engine());
  auto* camera = pf::GameObject::Create("Main Camera")->AddComponent<pf::Camera>();
  camera->SetOrthographicSize(8);
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) {
    int row = i / 9, col = i % 9;
    auto* go = pf::GameObject::Create("bubble");
    go->transform().SetPosition({-4.f + static_cast<float>(col) + (row % 2 ? 0.5f : 0.f), 7.5f - 0.85f * static_cast<float>(row), 0});
    go->AddComponent<pf::SpriteRenderer>()->SetSprite(Art::BubbleSprite(i % Art::kBubbleColorCount));
  }
  runner.Step();  // uploads the textures
  for (auto _ : state) runner.Step();
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_WorldFrameOfBubbles)->Arg(90)->Arg(300)->Unit(benchmark::kMillisecond);

static void BM_ParagraphOfText(benchmark::State& state) {
  pf::Log::SetQuiet(true);
  auto renderer = pf::CreateOffscreenRenderer(540, 120);
  pf::TextStyle style;
  style.size = 24;
  const std::string text = "Match three bubbles of one colour to pop them. 同じ色のバブルを三つ揃えよう。";
  for (auto _ : state) {
    renderer->BeginFrame(pf::Color::Black());
    renderer->DrawText(text, {20, 0, 500, 120}, style);
    renderer->EndFrame();
  }
}
BENCHMARK(BM_ParagraphOfText)->Unit(benchmark::kMicrosecond);

}  // namespace
