// The UI drawn by the software back-end, read back pixel by pixel.
#include <cmath>

#include "ui_test_util.h"

namespace {

using uitest::UiTest;

class PixelTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    renderer = pf::CreateOffscreenRenderer(108, 192);  // a tenth of the reference resolution
    ASSERT_NE(renderer, nullptr);
    pf::SetCurrentRenderer(renderer.get());
    pf::UiSystem::SetScreenSize({});  // follow the renderer
    pf::DrawPasses::Attach(runner.engine());
    canvas = MakeCanvas();
  }
  void TearDown() override { pf::SetCurrentRenderer(nullptr); }

  pf::Color At(int x, int y) {
    pf::Image frame = renderer->ReadPixels();
    return pf::Image::Unpack(frame.At(x, frame.height - 1 - y));
  }
  static void ExpectColor(pf::Color got, pf::Color want, float tolerance = 0.02f) {
    EXPECT_NEAR(got.r, want.r, tolerance);
    EXPECT_NEAR(got.g, want.g, tolerance);
    EXPECT_NEAR(got.b, want.b, tolerance);
  }
  pf::UIImage* Paint(pf::GameObject* parent, pf::Vec2 pos, pf::Vec2 size, pf::Color c) {
    auto* image = ImageBox(parent, "paint", pos, size)->GetComponent<pf::UIImage>();
    image->color = c;
    return image;
  }

  std::unique_ptr<pf::Renderer> renderer;
  pf::GameObject* canvas = nullptr;
};

TEST_F(PixelTest, ImagesMasksAndGroupAlphaReachThePixels) {
  const pf::Color background = pf::DrawPasses::clearColor();
  Paint(canvas, {0, 0}, {540, 960}, pf::Color::Red());
  // Half-transparent blue over the red corner.
  auto* veil = Paint(canvas, {0, 0}, {200, 200}, pf::Color::Blue());
  veil->gameObject()->AddComponent<pf::CanvasGroup>()->alpha = 0.5f;
  // A green square five times larger than its window.
  auto* window = Box(canvas, "window", {540, 960}, {200, 200});
  window->AddComponent<pf::Mask>();
  Paint(window, {0, 0}, {1000, 1000}, pf::Color::Green());
  runner.Step();

  ExpectColor(At(40, 50), pf::Color::Red());
  ExpectColor(At(5, 5), pf::Color{0.5f, 0, 0.5f});
  ExpectColor(At(60, 100), pf::Color::Green());
  ExpectColor(At(90, 130), background);  // outside the window
  ExpectColor(At(100, 10), background);
}

TEST_F(PixelTest, RadialFillAndTextShowUp) {
  const pf::Color background = pf::DrawPasses::clearColor();
  auto* orb = Paint(canvas, {0, 0}, {500, 500}, pf::Color::White());
  orb->type = pf::ImageType::Filled;
  orb->fillOrigin = pf::FillOrigin::RadialTop;
  orb->fillAmount = 0.25f;  // the upper-right quarter, clockwise from the top
  auto* label = Box(canvas, "label", {0, 1200}, {1080, 400})->AddComponent<pf::Text>();
  label->text = "WWW";
  label->fontSize = 300;
  label->color = pf::Color::White();
  runner.Step();

  ExpectColor(At(37, 37), pf::Color::White());
  ExpectColor(At(12, 37), background);
  ExpectColor(At(37, 12), background);
  pf::Image frame = renderer->ReadPixels();
  int lit = 0;
  for (int y = 120; y < 160; ++y)
    for (int x = 0; x < 108; ++x) {
      pf::Color c = pf::Image::Unpack(frame.At(x, frame.height - 1 - y));
      if (std::fabs(c.r - background.r) > 0.3f) ++lit;
    }
  EXPECT_GT(lit, 50);
}

TEST_F(PixelTest, SlicedImageShowsNoSeamsBetweenItsParts) {
  // A white picture stretched by nine slices, its part edges between whole pixels.
  auto* panel = Paint(canvas, {15, 15}, {405, 295}, pf::Color::White());
  panel->SetSprite(pf::Sprite::FromImage(pf::Image(8, 8, 0xFFFFFFFF)));
  panel->type = pf::ImageType::Sliced;
  panel->border = {3, 3, 3, 3};
  panel->pixelsPerUnitMultiplier = 0.13f;  // a border texel is 7.7 canvas units
  runner.Step();

  for (int y = 3; y <= 30; ++y) ExpectColor(At(20, y), pf::Color::White());
  for (int x = 3; x <= 40; ++x) ExpectColor(At(x, 20), pf::Color::White());
}

}  // namespace
