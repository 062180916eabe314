/*
 * Checks what images cover and what reaches the renderer. Fill shapes are compared with two small
 * geometry helpers that work independently of the image's own point test. The drawing tests
 * install a recording renderer, step one frame and inspect the recorded calls for order,
 * rectangles, source parts, colours and clips. The last test repeats this for a canvas placed in
 * the world before a camera and taps it as well.
 */
#include <cmath>

#include "platform/render/camera.h"
#include "ui_test_util.h"

namespace {

using uitest::DrawCall;
using uitest::FakeTexture;
using uitest::RecordingRenderer;
using uitest::UiTest;

// Shoelace formula: sums the cross products of neighbouring corners and halves the result. For
// (0,0), (2,0), (0,2) the sum is 4 and the area 2. The absolute value makes either winding work,
// and an empty list gives 0.
float Area(const std::vector<pf::Vec2>& poly) {
  float a = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const pf::Vec2& p = poly[i];
    const pf::Vec2& q = poly[(i + 1) % poly.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return std::fabs(a) / 2;
}

// A point is inside a convex polygon when it lies on the same side of each edge, so seeing both
// signs means outside. Points on an edge give zero and count as inside. Winding does not matter,
// but a concave shape would give wrong answers.
bool InConvex(const std::vector<pf::Vec2>& poly, pf::Vec2 p) {
  bool pos = false, neg = false;
  for (size_t i = 0; i < poly.size(); ++i) {
    pf::Vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
    float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    if (cross > 0) pos = true;
    if (cross < 0) neg = true;
  }
  return !(pos && neg);
}

TEST_F(UiTest, FilledImageGeometryMatchesItsCoverageTest) {
  struct Case {
    const char* name;
    pf::FillMethod method;
    int origin;
    bool clockwise;
    float amount;
    float area;  // share of the rectangle
    // A negative x means there is no such point to check: the empty fill has no inside, the full
    // one no outside.
    pf::Vec2 inside, outside;
  };
  using FM = pf::FillMethod;
  namespace FO = pf::FillOrigin;
  const Case cases[] = {
      {"top quarter clockwise", FM::Radial360, FO::RadialTop, true, 0.25f, 0.25f, {150, 75}, {25, 75}},
      {"top eighth clockwise", FM::Radial360, FO::RadialTop, true, 0.125f, 0.125f, {115, 95}, {195, 60}},
      {"bottom half counter-clockwise", FM::Radial360, FO::RadialBottom, false, 0.5f, 0.5f, {150, 50}, {50, 50}},
      {"left three quarters clockwise", FM::Radial360, FO::RadialLeft, true, 0.75f, 0.75f, {150, 25}, {50, 25}},
      {"right 30% horizontal", FM::Horizontal, FO::Right, true, 0.3f, 0.3f, {180, 50}, {100, 50}},
      {"top half vertical", FM::Vertical, FO::Top, true, 0.5f, 0.5f, {100, 75}, {100, 25}},
      {"empty", FM::Radial360, FO::RadialTop, true, 0, 0, {-1, -1}, {100, 50}},
      {"full", FM::Radial360, FO::RadialTop, true, 1, 1, {1, 1}, {-1, -1}},
  };
  auto* canvas = MakeCanvas();
  // A wide image: radial fills sweep the rectangle's own proportions.
  auto* image = ImageBox(canvas, "fill", {0, 0}, {200, 100})->GetComponent<pf::UIImage>();
  image->type = pf::ImageType::Filled;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    image->fillMethod = c.method;
    image->fillOrigin = c.origin;
    image->fillClockwise = c.clockwise;
    image->fillAmount = c.amount;
    auto polys = image->FillPolygons();
    float area = 0;
    for (auto& p : polys) area += Area(p);
    EXPECT_NEAR(area / (200 * 100), c.area, 1e-4);
    if (c.inside.x >= 0) {
      EXPECT_TRUE(image->IsFilledAt(c.inside));
    }
    if (c.outside.x >= 0) {
      EXPECT_FALSE(image->IsFilledAt(c.outside));
    }
    // The polygons and the point test agree everywhere.
    for (float x = 5.3f; x < 200; x += 10)
      for (float y = 5.7f; y < 100; y += 10) {
        // The odd offsets keep the samples off the fill edges, where rounding could make the two
        // tests disagree. A point counts as covered when any of the pieces holds it.
        bool in_poly = false;
        for (auto& p : polys) in_poly = in_poly || InConvex(p, {x, y});
        EXPECT_EQ(in_poly, image->IsFilledAt({x, y})) << x << "," << y;
      }
  }
}

class DrawTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // The renderer is passed by address, so it has to live as long as frames are drawn; as a
    // fixture member it lasts for the whole test.
    pf::SetCurrentRenderer(&renderer);
    pf::DrawPasses::Attach(runner.engine());
  }
  // Steps one frame and returns a copy of its calls. The recording covers only the latest frame,
  // so tests can call this again after a change.
  std::vector<DrawCall> Frame() {
    runner.Step();
    return renderer.calls;
  }
  RecordingRenderer renderer;
};

TEST_F(DrawTest, CanvasesDrawBySortOrderChildrenOverParentsWithGroupAlpha) {
  // Made first but sorted higher, so creation order cannot explain the popup being drawn after the
  // panel.
  auto* top = MakeCanvas(10, "top");
  auto* bottom = MakeCanvas(0, "bottom");
  auto* panel = ImageBox(bottom, "panel", {0, 0}, {500, 500});
  panel->GetComponent<pf::UIImage>()->color = pf::Color::Red();
  auto* icon = ImageBox(panel, "icon", {10, 10}, {50, 50});
  icon->GetComponent<pf::UIImage>()->color = pf::Color{0, 1, 0, 0.8f};
  ImageBox(top, "popup", {100, 100}, {20, 20})->GetComponent<pf::UIImage>()->color = pf::Color::Blue();
  panel->AddComponent<pf::CanvasGroup>()->alpha = 0.5f;
  icon->AddComponent<pf::CanvasGroup>()->alpha = 0.5f;
  // An override-sorted nested canvas draws on its own order, out of its parent's walk.
  auto* badge = ImageBox(panel, "badge", {300, 300}, {10, 10});
  auto* badge_canvas = badge->AddComponent<pf::Canvas>();
  badge_canvas->overrideSorting = true;
  badge_canvas->sortingOrder = 20;
  badge->GetComponent<pf::UIImage>()->color = pf::Color::White();

  std::vector<DrawCall> rects;
  for (auto& c : Frame())
    if (c.kind == "rect") rects.push_back(c);
  ASSERT_EQ(rects.size(), 4u);
  EXPECT_EQ(rects[0].rect, (pf::Rect{0, 0, 500, 500}));
  EXPECT_FLOAT_EQ(rects[0].color.a, 0.5f);
  EXPECT_EQ(rects[1].rect, (pf::Rect{10, 10, 50, 50}));
  // Group alphas multiply down the tree: 0.8 * 0.5 * 0.5 = 0.2.
  EXPECT_FLOAT_EQ(rects[1].color.a, 0.8f * 0.25f);
  EXPECT_EQ(rects[2].color, pf::Color::Blue());
  EXPECT_EQ(rects[3].rect, (pf::Rect{300, 300, 10, 10}));
  EXPECT_FLOAT_EQ(rects[3].color.a, 0.5f);  // still under the panel's group

  // Inactive objects and disabled graphics are not drawn.
  icon->SetActive(false);
  // Disabling the image hides only the panel's own graphic. Its object stays active, so the badge
  // is still drawn, and with the popup that makes two.
  panel->GetComponent<pf::UIImage>()->SetEnabled(false);
  int drawn = 0;
  for (auto& c : Frame()) drawn += c.kind == "rect";
  EXPECT_EQ(drawn, 2);
}

TEST_F(DrawTest, MasksClipTheirChildrenAndNestedMasksIntersect) {
  auto* canvas = MakeCanvas();
  auto* outer = ImageBox(canvas, "outer", {0, 0}, {300, 300});
  outer->AddComponent<pf::Mask>();
  auto* inner = ImageBox(outer, "inner", {200, 200}, {200, 200});
  // Hidden but still clipping: the inner image leaves no rect between the two pushes. Its area
  // 200..400 is cut by the outer one at 300, which leaves 100 x 100.
  inner->AddComponent<pf::Mask>()->showMaskGraphic = false;
  ImageBox(inner, "content", {0, 0}, {50, 50});
  std::vector<std::string> kinds;
  std::vector<pf::Rect> clips;
  for (auto& c : Frame()) {
    kinds.push_back(c.kind);
    if (c.kind == "push") clips.push_back(c.rect);
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"rect", "push", "push", "rect", "pop", "pop"}));
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_EQ(clips[0], (pf::Rect{0, 0, 300, 300}));
  EXPECT_EQ(clips[1], (pf::Rect{200, 200, 100, 100}));
}

TEST_F(DrawTest, TexturedImagesDrawTheirSourceParts) {
  auto* canvas = MakeCanvas();
  auto* bar = ImageBox(canvas, "bar", {0, 0}, {200, 100})->GetComponent<pf::UIImage>();
  bar->sprite = pf::Sprite::FromTexture(std::make_shared<FakeTexture>(64, 32));
  EXPECT_EQ(bar->spriteSize(), (pf::Vec2{64, 32}));
  bar->type = pf::ImageType::Filled;
  bar->fillMethod = pf::FillMethod::Horizontal;
  bar->fillAmount = 0.25f;
  auto calls = Frame();
  ASSERT_EQ(calls.size(), 1u);
  // A quarter of the width on both sides: 50 of 200 on screen and 16 of 64 in the texture.
  EXPECT_EQ(calls[0].rect, (pf::Rect{0, 0, 50, 100}));
  EXPECT_EQ(calls[0].source, (pf::Rect{0, 0, 16, 32}));

  // A vertical fill from the bottom takes the bottom rows of the picture (rows run from the top).
  bar->fillMethod = pf::FillMethod::Vertical;
  calls = Frame();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].rect, (pf::Rect{0, 0, 200, 25}));
  // A quarter of 32 rows is 8, and the bottom ones start at row 32 - 8 = 24.
  EXPECT_EQ(calls[0].source, (pf::Rect{0, 24, 64, 8}));

  // A radial fill is cut into strips that cover the same area as the fill.
  bar->fillMethod = pf::FillMethod::Radial360;
  bar->fillOrigin = pf::FillOrigin::RadialTop;
  float area = 0;
  for (auto& c : Frame()) area += c.rect.width * c.rect.height;
  // Strips are plain rectangles, so the tolerance is wider than for the exact polygons.
  EXPECT_NEAR(area / (200 * 100), 0.25f, 0.02f);

  // Nine-slicing keeps the corners at their size.
  bar->type = pf::ImageType::Sliced;
  bar->border = {8, 8, 8, 8};
  calls = Frame();
  ASSERT_EQ(calls.size(), 9u);
  EXPECT_EQ(calls[0].rect, (pf::Rect{0, 0, 8, 8}));
  EXPECT_EQ(calls[0].source, (pf::Rect{0, 24, 8, 8}));
  // The pieces go row by row from the lower left, so index 4 is the centre: 200 - 16 = 184 by 100
  // - 16 = 84.
  EXPECT_EQ(calls[4].rect, (pf::Rect{8, 8, 184, 84}));
}

TEST_F(DrawTest, ScaledCanvasDrawsInScreenPixels) {
  pf::UiSystem::SetScreenSize({540, 960});
  auto* canvas = MakeCanvas();
  auto* box = ImageBox(canvas, "box", {100, 200}, {300, 400});
  auto calls = Frame();
  ASSERT_EQ(calls.size(), 1u);
  // The canvas is 1080 x 1920 units, so a 540 x 960 screen halves every number.
  EXPECT_EQ(calls[0].rect, (pf::Rect{50, 100, 150, 200}));
  // A scale tween on the Transform shows, around the pivot.
  box->transform().SetLocalScale({2, 2, 1});
  calls = Frame();
  EXPECT_EQ(calls[0].rect, (pf::Rect{50, 100, 300, 400}));
}

}  // namespace

namespace {

TEST_F(DrawTest, CameraCanvasPutsItsElementsInTheWorldInFrontOfTheCamera) {
  auto* camera = pf::GameObject::Create("Main Camera")->AddComponent<pf::Camera>();
  camera->SetOrthographicSize(5);
  // Size 5 is half the view height, so 960 pixels show 10 units. The width is 540 / 96 = 5.625
  // units, which puts the left edge at -2.8125 and the bottom at -5.
  camera->SetPixelSize(540, 960);  // 96 pixels a world unit
  auto* canvas_object = MakeCanvas();
  auto* canvas = canvas_object->GetComponent<pf::Canvas>();
  canvas->renderMode = pf::CanvasRenderMode::ScreenSpaceCamera;
  // The bottom tenth of a 1080 x 1920 canvas: a 540 x 96 pixel strip, one world unit high.
  auto* strip = ImageBox(canvas_object, "strip", {0, 0}, {1080, 192});
  int clicks = 0;
  strip->AddComponent<pf::Button>()->onClick.Add([&] { ++clicks; });
  auto calls = Frame();

  EXPECT_FLOAT_EQ(canvas->scaleFactor(), 0.5f);
  pf::Rect world = RT(strip)->worldRect();
  EXPECT_NEAR(world.x, -2.8125f, 1e-4);
  EXPECT_NEAR(world.y, -5, 1e-4);
  EXPECT_NEAR(world.width, 5.625f, 1e-4);
  EXPECT_NEAR(world.height, 1, 1e-4);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NEAR(calls[0].rect.width, 540, 1e-3);
  EXPECT_NEAR(calls[0].rect.height, 96, 1e-3);

  // The middle of the strip in screen pixels, although the strip itself now lives in world units.
  runner.Tap({270, 48});
  runner.Step(2);
  EXPECT_EQ(clicks, 1);

  // The canvas goes where the camera goes.
  camera->transform().SetPosition({10, 0, -10});
  runner.Step();
  // The camera moved by 10, so the left edge is at 10 - 2.8125 = 7.1875. On screen nothing
  // changed, and the same tap hits again.
  EXPECT_NEAR(RT(strip)->worldRect().x, 7.1875f, 1e-3);
  runner.Tap({270, 48});
  runner.Step(2);
  EXPECT_EQ(clicks, 2);
}

}  // namespace
