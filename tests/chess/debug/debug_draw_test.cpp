/*
 * Exercises the debug drawing components against a headless engine, from plain geometry up to
 * finished pixels. The geometry tests give a component points in its own space and compare the
 * positions, sizes and colours it derives with values worked out by hand. The renderer test goes
 * one stage further: it attaches the draw passes to an offscreen renderer, steps the engine and
 * reads the frame back. Components are created and configured first, then stepped where their
 * result depends on a frame. A runner is declared first in each test because the game objects live
 * in its engine.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "chess/debug/in_game_cursor.h"
#include "chess/debug/line_drawer.h"
#include "chess/debug/vector_lines.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/render/camera.h"
#include "platform/render/draw_passes.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_system.h"

namespace {

using Chess::LineDrawer;
using Chess::LineRenderer;
using Chess::VectorLines;
using pf::Vec2;

// The tolerance is absolute. Beyond 16, neighbouring floats lie further apart than 1e-6, so float
// coordinates of that size have to match exactly.
void ExpectNear(Vec2 got, Vec2 want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-6f) << what;
  EXPECT_NEAR(got.y, want.y, 1e-6f) << what;
}

TEST(LineDrawer, BarsJoinConsecutivePointsAndSharedPointsGetOneMarker) {
  pf::HeadlessRunner runner;
  LineDrawer::RegisterTemplates();
  auto* drawer = pf::GameObject::Create("Drawer")->AddComponent<LineDrawer>();
  drawer->transform().SetPosition({10, 20, 0});
  // The two polylines have 3 + 2 points, but (1, 1) occurs in both, which leaves four distinct
  // points. The join between the polylines gets no bar of its own.
  drawer->DrawLines({{{0, 0}, {1, 0}, {1, 1}}, {{1, 1}, {3, 3}}});
  auto children = drawer->gameObject()->Children();
  ASSERT_EQ(children.size(), 3u + 4u);  // three bars, then the markers of four distinct points
  // A bar is centred between its two points, shifted by the drawer's position: (0, 0) to (1, 0)
  // has its middle at (0.5, 0), so it lands at (10.5, 20). Its length is the distance plus the
  // thickness 0.15. The unrotated bar stands along y, so a segment to the right needs -90 degrees
  // and a diagonal one -45.
  struct Bar {
    Vec2 at;
    float length, degrees;
  } bars[] = {{{10.5f, 20}, 1.15f, -90}, {{11, 20.5f}, 1.15f, 0}, {{12, 22}, std::sqrt(8.f) + 0.15f, -45}};
  for (int i = 0; i < 3; ++i) {
    pf::Transform& t = children[static_cast<size_t>(i)]->transform();
    EXPECT_EQ(children[static_cast<size_t>(i)]->Name(), "Line");
    ExpectNear({t.position().x, t.position().y}, bars[i].at, "bar " + std::to_string(i));
    EXPECT_NEAR(t.localScale().x, 0.15f, 1e-6f);
    EXPECT_NEAR(t.localScale().y, bars[i].length, 1e-5f);
    EXPECT_NEAR(t.localRotation(), bars[i].degrees, 1e-4f) << "bar " << i;
  }
  // Markers follow the bars among the children, in the order in which their points first appear,
  // so the index starts at 3.
  Vec2 points[] = {{10, 20}, {11, 20}, {11, 21}, {13, 23}};
  for (int i = 0; i < 4; ++i) {
    pf::Vec3 p = children[static_cast<size_t>(3 + i)]->transform().position();
    ExpectNear({p.x, p.y}, points[i], "point " + std::to_string(i));
  }
  // (-1, 0) is none of the drawn points, and a white marker is still returned for it.
  pf::GameObject* marker = drawer->HighLightPosition({-1, 0});
  ASSERT_NE(marker, nullptr);
  pf::Color c = marker->GetComponent<pf::SpriteRenderer>()->color();
  EXPECT_TRUE(c.r == 1 && c.g == 1 && c.b == 1);
}

TEST(LineRenderer, TheFanRunsFromGreenToRedAroundItsObject) {
  pf::HeadlessRunner runner;
  auto* fan = pf::GameObject::Create("Fan")->AddComponent<LineRenderer>();
  fan->transform().SetPosition({1, 2, 0});
  // The segments are in world space: the object's position (1, 2) is the common origin, and a
  // radius of 3 puts the first end at (4, 2). Segment 25 of 100 is at 90 degrees, so the fan
  // covers a full turn in steps of 3.6 degrees.
  auto lines = fan->Segments();
  ASSERT_EQ(lines.size(), 100u);
  EXPECT_EQ(lines[0].color.r, 0);
  EXPECT_EQ(lines[0].color.g, 1);
  EXPECT_FLOAT_EQ(lines[0].color.a, 0.8f);
  ExpectNear({lines[0].from.x, lines[0].from.y}, {1, 2}, "origin");
  ExpectNear({lines[0].to.x, lines[0].to.y}, {4, 2}, "angle 0");
  EXPECT_NEAR(lines[25].to.x, 1, 1e-5f);  // a quarter turn: straight up
  EXPECT_NEAR(lines[25].to.y, 5, 1e-5f);
  for (size_t i = 1; i < lines.size(); ++i) {
    EXPECT_GT(lines[i].color.r, lines[i - 1].color.r);
    // Red gains what green loses, so the sum stays 1 while the strict comparison above rules out
    // two neighbours of the same colour.
    EXPECT_FLOAT_EQ(lines[i].color.r + lines[i].color.g, 1);
  }
}

TEST(VectorLines, SegmentsBecomeLinesOrQuadsAndAShortPolylineStopsTheRest) {
  pf::HeadlessRunner runner;
  auto* camera = pf::GameObject::Create("Main Camera")->AddComponent<pf::Camera>();
  auto* lines = camera->gameObject()->AddComponent<VectorLines>();
  runner.Step();
  EXPECT_EQ(lines->cam.Get(), camera);
  EXPECT_EQ(lines->linePoints.size(), 2u);  // the two starting polylines
  EXPECT_EQ(lines->Shapes(1000).size(), 2u);

  // The first polyline gives two segments. The third is long enough to draw, but it comes after
  // the one-point polyline and so adds nothing.
  lines->InitializeLines({{{0, 0}, {1, 0}, {1, 1}}, {{0.5f, 0.5f}}, {{0, 1}, {1, 1}}});
  auto thin = lines->Shapes(1000);
  ASSERT_EQ(thin.size(), 2u);  // the one-point polyline ends the drawing
  EXPECT_EQ(thin[1].points.size(), 2u);

  lines->lineWidth = 2;
  auto quads = lines->Shapes(1000);
  ASSERT_EQ(quads.size(), 2u);
  ASSERT_EQ(quads[0].points.size(), 4u);
  // (0, 0) to (1, 0): the normal is (0, -1), the half-width 2 / 2 / 1000.
  Vec2 first[] = {{0, 0.001f}, {0, -0.001f}, {1, -0.001f}, {1, 0.001f}};
  Vec2 second[] = {{0.999f, 0}, {1.001f, 0}, {1.001f, 1}, {0.999f, 1}};  // (1, 0) to (1, 1)
  for (int i = 0; i < 4; ++i) {
    ExpectNear(quads[0].points[static_cast<size_t>(i)], first[i], "first corner " + std::to_string(i));
    ExpectNear(quads[1].points[static_cast<size_t>(i)], second[i], "second corner " + std::to_string(i));
  }

  // An update overwrites points in place and keeps the stored lengths: the first polyline has
  // three points, so the fourth value (9, 9) is dropped.
  lines->UpdateLines({{{0, 0.5f}, {1, 0.5f}, {1, 1}, {9, 9}}, {{0.2f, 0.2f}}, {{0, 0}, {0, 1}}});
  EXPECT_EQ(lines->linePoints[0].size(), 3u);
  ExpectNear(lines->linePoints[0][0], {0, 0.5f}, "updated");
  lines->drawLines = false;
  EXPECT_TRUE(lines->Shapes(1000).empty());
}

// Takes y counted from the bottom, as the screen does, and turns it into an image row counted from
// the top: with a height of 100, y = 62 is row 37.
uint32_t Pixel(const pf::Image& image, int x, int y) { return image.At(x, image.height - 1 - y); }

TEST(VectorLines, DrawsOverTheWorldThroughTheRenderer) {
  pf::HeadlessRunner runner;
  pf::Log::SetQuiet(true);
  auto renderer = pf::CreateOffscreenRenderer(200, 100);
  pf::SetCurrentRenderer(renderer.get());
  pf::DrawPasses::Attach(runner.engine());
  auto* cameraObject = pf::GameObject::Create("Main Camera");
  auto* camera = cameraObject->AddComponent<pf::Camera>();
  camera->SetBackgroundColor(pf::Color::Black());
  // A blue square over the whole middle of the world, and a red bar 10 pixels wide across it.
  auto* square = pf::GameObject::Create("Square")->AddComponent<pf::SpriteRenderer>();
  square->SetSprite(pf::Sprite::FromShape(pf::SpriteShape::Square));
  square->SetColor(pf::Color{0, 0, 1, 1});
  square->SetSize({4, 4});
  auto* lines = cameraObject->AddComponent<VectorLines>();
  runner.Step();
  lines->lineColor = pf::Color{1, 0, 0, 1};
  lines->lineWidth = 10;
  // Line points are fractions of the view, so y = 0.5 is pixel 50 of 100. With a width of 10 the
  // bar reaches about 5 pixels to either side, which leaves y = 62 to the square.
  lines->InitializeLines({{{0, 0.5f}, {1, 0.5f}}});
  runner.Step();
  pf::Image frame = renderer->ReadPixels();
  EXPECT_EQ(Pixel(frame, 100, 50), 0xFF0000FFu);  // the bar, over the square
  EXPECT_EQ(Pixel(frame, 100, 62), 0x0000FFFFu);  // the square beside it
  EXPECT_EQ(Pixel(frame, 5, 5), 0x000000FFu);

  // The switch takes effect on the next frame without touching the stored lines, and the square
  // shows again where the bar was.
  lines->drawLines = false;
  runner.Step();
  EXPECT_EQ(Pixel(renderer->ReadPixels(), 100, 50), 0x0000FFFFu);
}

TEST(InGameCursor, FollowsThePointerOverItsCanvas) {
  pf::HeadlessRunner runner;
  pf::UiSystem::SetScreenSize({1080, 1920});
  auto* canvas = pf::GameObject::Create("Canvas")->AddComponent<pf::Canvas>();
  auto* cursor = pf::CreateUIObject("Cursor", canvas->gameObject())->AddComponent<Chess::InGameCursor>();
  cursor->myCanvas = canvas;
  // The first pointer is the exact centre of the 1080 by 1920 screen, where a cursor that never
  // moved might also sit. The second is off centre and shows that it really follows. The world
  // position is converted back to screen space for the comparison.
  for (Vec2 pointer : {Vec2{540, 960}, Vec2{100, 300}}) {
    runner.PointerMove(pointer);
    runner.Step();
    pf::Vec2 screen = canvas->WorldToScreen(cursor->transform().position());
    ExpectNear(screen, pointer, "pointer");
  }
}

}  // namespace
