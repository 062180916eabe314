// One frame of a menu screen: a scrolling list of 100 rows (a picture, two labels and a button
// each) in a vertical layout under a size fitter, plus a header and a popup with a dimmed
// backdrop. Measured with and without drawing on the software back-end.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/render/draw_passes.h"
#include "platform/render/renderer.h"
#include "platform/ui/ui.h"

namespace {

// Builds the whole object tree under one canvas in a fixed sibling order: header, scroll view,
// backdrop, popup, so the popup comes after the panel that dims the list. Nothing is returned;
// both benchmarks create their HeadlessRunner before calling this.
void BuildScreen() {
  auto* canvas = pf::GameObject::Create("Canvas");
  canvas->AddComponent<pf::Canvas>();
  auto* header = pf::CreateUIObject("Header", canvas);
  header->GetComponent<pf::RectTransform>()->SetAnchors({0, 1}, {1, 1});
  header->GetComponent<pf::RectTransform>()->SetSizeDelta({0, 200});
  header->AddComponent<pf::UIImage>()->color = pf::Color::Blue();

  auto* view = pf::CreateUIObject("Scroll View", canvas);
  auto* view_rt = view->GetComponent<pf::RectTransform>();
  view_rt->Stretch();
  // Moves the top edge of the stretched view down by 200 units, the same number as the header's
  // height, so change the two together.
  view_rt->SetOffsetMax({0, -200});
  view->AddComponent<pf::UIImage>()->color = pf::Color::Gray();
  view->AddComponent<pf::Mask>();
  auto* content = pf::CreateUIObject("Content", view);
  auto* content_rt = content->GetComponent<pf::RectTransform>();
  // Anchored to the view's top edge with the pivot at its own top, the content grows downwards
  // when the fitter changes its height.
  content_rt->SetAnchors({0, 1}, {1, 1});
  content_rt->SetPivot({0.5f, 1});
  auto* column = content->AddComponent<pf::VerticalLayoutGroup>();
  column->spacing = 10;
  // With childControlHeight the column takes each row's height from its LayoutElement. 100 rows of
  // 160 with 99 gaps of 10 make a content 16990 units tall, far beyond the 1920 units of the
  // screen.
  column->childControlWidth = column->childControlHeight = column->childForceExpandWidth = true;
  content->AddComponent<pf::ContentSizeFitter>()->verticalFit = pf::ContentSizeFitter::FitMode::PreferredSize;
  auto* scroll = view->AddComponent<pf::ScrollRect>();
  scroll->content = content_rt;
  scroll->horizontal = false;

  for (int i = 0; i < 100; ++i) {
    auto* row = pf::CreateUIObject("Row", content);
    row->AddComponent<pf::UIImage>()->color = pf::Color::White();
    row->AddComponent<pf::LayoutElement>()->preferredHeight = 160;
    auto* row_layout = row->AddComponent<pf::HorizontalLayoutGroup>();
    // The row's sizes add up: 120 for the picture plus 20 above and below gives the
    // preferredHeight of 160.
    row_layout->padding = {20, 20, 20, 20};
    row_layout->spacing = 20;
    row_layout->childAlignment = pf::TextAnchor::MiddleLeft;
    auto* icon = pf::CreateUIObject("Icon", row);
    icon->GetComponent<pf::RectTransform>()->SetSizeDelta({120, 120});
    icon->AddComponent<pf::UIImage>()->color = pf::Color::Green();
    auto* name = pf::CreateUIObject("Name", row)->AddComponent<pf::Text>();
    name->GetComponent<pf::RectTransform>()->SetSizeDelta({500, 120});
    // Row 3 reads "Player 3 level 21" with the number in bold and the level coloured, so each row
    // has different text with two tags to parse.
    name->text = "Player <b>" + std::to_string(i) + "</b> <color=#FFC878>level " + std::to_string(i * 7) + "</color>";
    name->fontSize = 40;
    name->color = pf::Color::Black();
    auto* button = pf::CreateUIObject("Play", row);
    button->GetComponent<pf::RectTransform>()->SetSizeDelta({200, 100});
    button->AddComponent<pf::UIImage>()->color = pf::Color::Red();
    button->AddComponent<pf::Button>();
    auto* label = pf::CreateUIObject("Label", button)->AddComponent<pf::Text>();
    label->GetComponent<pf::RectTransform>()->Stretch();
    label->text = "Play";
    label->fontSize = 40;
    label->alignment = pf::TextAnchor::MiddleCenter;
  }

  auto* backdrop = pf::CreateUIObject("Panel", canvas);
  backdrop->GetComponent<pf::RectTransform>()->Stretch();
  backdrop->AddComponent<pf::UIImage>()->color = pf::Color{0, 0, 0, 0.86f};
  auto* popup = pf::CreateUIObject("Popup", canvas);
  popup->GetComponent<pf::RectTransform>()->SetSizeDelta({800, 600});
  popup->AddComponent<pf::UIImage>()->color = pf::Color::White();
  popup->AddComponent<pf::CanvasGroup>()->alpha = 0.9f;
  auto* message = pf::CreateUIObject("Message", popup)->AddComponent<pf::Text>();
  message->GetComponent<pf::RectTransform>()->Stretch();
  message->text = "A longer message that wraps over a few lines inside the popup window.";
  message->fontSize = 48;
  message->color = pf::Color::Black();
}

void BM_UiFrameLayoutAndInput(benchmark::State& state) {
  pf::Log::SetQuiet(true);
  pf::HeadlessRunner runner;
  pf::UiSystem::SetScreenSize({1080, 1920});
  BuildScreen();
  // These two frames run before the timing loop, so the first layout of the new screen is not
  // counted.
  runner.Step(2);
  for (auto _ : state) runner.Step();
}
BENCHMARK(BM_UiFrameLayoutAndInput)->Unit(benchmark::kMicrosecond);

void BM_UiFrameDrawnOffscreen(benchmark::State& state) {
  pf::Log::SetQuiet(true);
  pf::HeadlessRunner runner;
  auto renderer = pf::CreateOffscreenRenderer(540, 960);
  // Returning before the loop is required once SkipWithError was called; the run is then reported
  // as an error instead of timing frames that draw nothing.
  if (!renderer) {
    state.SkipWithError("no off-screen renderer");
    return;
  }
  pf::SetCurrentRenderer(renderer.get());
  // The passes are attached to this runner's engine before its first step, so the two untimed
  // frames draw as well.
  pf::DrawPasses::Attach(runner.engine());
  BuildScreen();
  runner.Step(2);
  for (auto _ : state) runner.Step();
  // The current renderer is a raw pointer into the local unique_ptr, so it is cleared before that
  // goes out of scope. Declared after the runner, the renderer is also destroyed before it.
  pf::SetCurrentRenderer(nullptr);
}
BENCHMARK(BM_UiFrameDrawnOffscreen)->Unit(benchmark::kMicrosecond);

// Rich text of n unclosed tags of each kind that once made parsing quadratic: colours that never
// close, and '<' that never becomes a tag. Fitted to O(N); a low RMS shows the fit holds.
void BM_RichTextUnclosedTags(benchmark::State& state) {
  // The text is built once, outside the timed loop. Each opening tag has 11 characters, so the
  // length is 12n + 3, or 12003 for n = 1000; time linear in n is therefore linear in the length
  // too.
  const auto n = static_cast<size_t>(state.range(0));
  std::string text;
  for (size_t i = 0; i < n; ++i) text += "<color=red>";
  text.append(n, '<');
  text += "end";
  for (auto _ : state) benchmark::DoNotOptimize(pf::RichText::Parse(text));
  state.SetComplexityN(state.range(0));
}
// The sizes are both ends and the powers of two between them: 1000, 1024, 2048 and so on to 16384,
// then 32000.
BENCHMARK(BM_RichTextUnclosedTags)
    ->RangeMultiplier(2)
    ->Range(1000, 32000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
