// A frame that draws what the last one drew is skipped; any change on screen is drawn.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/render/cached_layer.h"
#include "platform/render/camera.h"
#include "platform/render/draw_passes.h"
#include "platform/render/sprite.h"

namespace {

using pf::Color;

// Flips y, since image rows run the other way from the y used in these tests: at height 200, y =
// 10 reads row 189. Pixels are packed as red, green, blue, alpha from the high byte, so opaque red
// is 0xFF0000FF.
uint32_t At(const pf::Image& image, int x, int y) { return image.At(x, image.height - 1 - y); }

class FrameSkipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    renderer = pf::CreateOffscreenRenderer(100, 200);
    pf::SetCurrentRenderer(renderer.get());
    pf::DrawPasses::Attach(runner.engine());
    camera = pf::GameObject::Create("Main Camera")->AddComponent<pf::Camera>();
    // The size is half the visible height, so 20 units fill 200 pixels.
    camera->SetOrthographicSize(10);  // 10 px per unit, origin in the middle
    camera->SetBackgroundColor(Color::Black());
    auto* go = pf::GameObject::Create("square");
    sprite = go->AddComponent<pf::SpriteRenderer>();
    sprite->SetSprite(pf::Sprite::FromShape(pf::SpriteShape::Square));
    sprite->SetColor(Color::Red());
    // The pass reads label and texture through this at each call, so a test changes the picture by
    // assigning the members.
    pass = pf::DrawPasses::Add(pf::DrawPasses::kOverlay, "label", [this](pf::Renderer& r) {
      r.DrawText(label, {0, 150, 100, 40}, {});
      if (texture) r.DrawTexture(*texture, {90, 10}, {20, 20}, 0, Color::White());
    });
  }
  void TearDown() override {
    // The lambda holds this, so the pass has to go before the fixture does. extra_pass is still 0
    // in tests that add none.
    pf::DrawPasses::Remove(pass);
    pf::DrawPasses::Remove(extra_pass);
  }

  // Steps a frame; true when it was drawn.
  bool Step() {
    uint64_t before = renderer->framesBegun();
    runner.Step();
    // Checks the reported flag against the renderer's own frame count, so a frame drawn but
    // reported as skipped fails too.
    EXPECT_EQ(renderer->framesBegun() != before, pf::DrawPasses::lastFrameDrawn());
    return pf::DrawPasses::lastFrameDrawn();
  }

  // Members are destroyed in reverse order, so the texture and then the renderer go before the
  // runner and its engine.
  pf::HeadlessRunner runner;
  std::unique_ptr<pf::Renderer> renderer;
  pf::Camera* camera = nullptr;
  pf::SpriteRenderer* sprite = nullptr;
  pf::DrawPassId pass = 0, extra_pass = 0;
  std::string label = "score 10";
  pf::TexturePtr texture;
};

TEST_F(FrameSkipTest, EveryChangeIsDrawnAndTheFrameAfterItIsNot) {
  // Set before the first frame, so that the later clear alters only what the texture holds and not
  // which calls the pass makes.
  texture = renderer->CreateRenderTexture(4, 4);
  ASSERT_TRUE(Step());
  ASSERT_FALSE(Step()) << "nothing changed";
  EXPECT_EQ(At(renderer->ReadPixels(), 50, 100), 0xFF0000FFu) << "the skipped frame kept the picture";

  // The changes add up, each applied on top of those before; the pixel checks at the end rely on
  // that.
  struct Change {
    const char* what;
    std::function<void()> apply;
  } changes[] = {
      {"moved a pixel", [&] { sprite->transform().SetPosition({0.1f, 0, 0}); }},
      {"new colour", [&] { sprite->SetColor(Color::Green()); }},
      {"new text", [&] { label = "score 20"; }},
      {"background", [&] { camera->SetBackgroundColor(Color::Blue()); }},
      {"render texture drawn into", [&] {
         renderer->SetTarget(texture);
         renderer->Clear(Color::White());
         renderer->SetTarget(nullptr);
       }},
      {"hidden", [&] { sprite->SetEnabled(false); }},
      {"a pass added", [&] { extra_pass = pf::DrawPasses::Add(pf::DrawPasses::kBackground, "empty", [](pf::Renderer&) {}); }},
      {"redraw asked", [] { pf::DrawPasses::Redraw(); }},
  };
  for (const Change& change : changes) {
    change.apply();
    EXPECT_TRUE(Step()) << change.what;
    EXPECT_FALSE(Step()) << "unchanged after " << change.what;
  }
  // What the changes left on screen is what was drawn last.
  pf::Image img = renderer->ReadPixels();
  EXPECT_EQ(At(img, 5, 5), 0x0000FFFFu);
  EXPECT_EQ(At(img, 90, 10), 0xFFFFFFFFu);
  EXPECT_EQ(At(img, 53, 100), 0x0000FFFFu) << "the square is hidden";
}

TEST_F(FrameSkipTest, ANewRendererOrAFrameDrawnThereMeanwhileIsDrawnAgain) {
  ASSERT_TRUE(Step());
  ASSERT_FALSE(Step());
  // Someone else drew on the renderer between two frames.
  renderer->BeginFrame(Color::White());
  renderer->EndFrame();
  // The white frame replaced the picture while the scene stayed the same, so comparing the scene
  // alone would wrongly skip this frame.
  EXPECT_TRUE(Step());
  EXPECT_EQ(At(renderer->ReadPixels(), 5, 5), 0x000000FFu);

  auto second = pf::CreateOffscreenRenderer(100, 200);
  pf::SetCurrentRenderer(second.get());
  runner.Step();
  EXPECT_TRUE(pf::DrawPasses::lastFrameDrawn());
  EXPECT_EQ(At(second->ReadPixels(), 50, 100), 0xFF0000FFu);
  // The first renderer still holds a good picture, yet the switch alone calls for a new frame.
  pf::SetCurrentRenderer(renderer.get());
  EXPECT_TRUE(Step());
}

// A frame that changes a part of the screen draws and presents that part alone, and shows what a
// whole redraw shows; a change of the whole screen draws all of it.
TEST_F(FrameSkipTest, AChangedPartIsDrawnAloneAndLooksAsAWholeRedraw) {
  ASSERT_TRUE(Step());
  const pf::Rect whole{0, 0, 100, 200};
  // These add up too. The half see-through square would come out too strong if a partial redraw
  // blended it over old pixels without painting the background first.
  struct Change {
    const char* what;
    std::function<void()> apply;
    bool part;  // only a part of the screen changes
  } changes[] = {
      {"the square moved", [&] { sprite->transform().SetPosition({1.5f, -2, 0}); }, true},
      {"the square recoloured, half see-through", [&] { sprite->SetColor(Color(0, 1, 0, 0.5f)); }, true},
      {"the text changed", [&] { label = "score 30"; }, true},
      {"the background", [&] { camera->SetBackgroundColor(Color::Blue()); }, false},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    change.apply();
    ASSERT_TRUE(Step());
    const pf::Rect drawn = renderer->lastDrawnRegion();
    if (change.part) {
      EXPECT_LT(drawn.width * drawn.height, 0.5f * whole.width * whole.height);
    } else {
      EXPECT_EQ(drawn, whole);
    }
    // The same scene drawn whole on a renderer of its own.
    auto fresh = pf::CreateOffscreenRenderer(100, 200);
    // A new renderer has no earlier picture to build on, so this step has to draw everything.
    pf::SetCurrentRenderer(fresh.get());
    runner.Step();
    const pf::Image expected = fresh->ReadPixels();
    pf::SetCurrentRenderer(renderer.get());
    const pf::Image got = renderer->ReadPixels();
    // The loop below indexes both images with one counter, so it needs equal sizes.
    ASSERT_EQ(got.pixels.size(), expected.pixels.size());
    size_t differing = 0;
    for (size_t i = 0; i < got.pixels.size(); ++i) differing += got.pixels[i] != expected.pixels[i];
    EXPECT_EQ(differing, 0u);
    // Back on the first renderer, whose last frame the fresh one interrupted.
    ASSERT_TRUE(Step());
  }
}

TEST(CachedLayerTest, PaintsOnceAndLooksLikeThePaintedShapes) {
  pf::Log::SetQuiet(true);
  auto paint = [](pf::Renderer& r) {
    // Covers the whole 64 by 48 picture and is opaque; the see-through shapes after it test that
    // blending inside the layer gives the same result as blending on screen.
    r.FillRect({0, 0, 64, 48}, Color(0.2f, 0.3f, 0.6f, 1));
    r.FillCircle({20.3f, 30.6f}, 9.5f, Color(1, 1, 1, 0.3f));
    r.FillRect({40, 4, 10, 10}, Color(1, 0, 0, 0.5f));
  };
  auto renderer = pf::CreateOffscreenRenderer(64, 48);
  renderer->BeginFrame(Color::Black());
  paint(*renderer);
  renderer->EndFrame();
  pf::Image direct = renderer->ReadPixels();

  pf::CachedLayer layer(paint);
  // Three frames but one paint: the later draws must reuse the kept result.
  for (int i = 0; i < 3; ++i) {
    renderer->BeginFrame(Color::Black());
    layer.Draw(*renderer);
    renderer->EndFrame();
  }
  EXPECT_EQ(layer.paints(), 1);
  EXPECT_EQ(renderer->ReadPixels().pixels, direct.pixels);

  // The first renderer is still alive here, so the layer has to notice the change of renderer
  // itself.
  auto other = pf::CreateOffscreenRenderer(64, 48);
  other->BeginFrame(Color::Black());
  layer.Draw(*other);
  other->EndFrame();
  EXPECT_EQ(layer.paints(), 2) << "painted again for a new renderer";
  EXPECT_EQ(other->ReadPixels().pixels, direct.pixels);
}

}  // namespace
