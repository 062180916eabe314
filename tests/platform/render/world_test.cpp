/*
 * Runs small scenes through the engine and checks how cameras, sprites, draw passes and UI
 * canvases come together in one frame. The fixture makes an offscreen renderer current and
 * attaches the draw passes to a headless runner, so each runner.Step() advances the scene and
 * draws it; tests then read the pixels or the recorded callbacks. Changes to the scene show only
 * after the next step. Passes and sorting layers are static state, which tests must put back when
 * they are done.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/render/camera.h"
#include "platform/render/draw_passes.h"
#include "platform/render/sprite.h"
#include "platform/ui/ui.h"

namespace {

using pf::Color;
using pf::Vec2;
using pf::Vec3;

uint32_t At(const pf::Image& image, int x, int y) { return image.At(x, image.height - 1 - y); }

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    // At 100 by 200 pixels and 20 units of height, world (0,0) lands on pixel (50,100) and one
    // unit is 10 pixels while the camera is at the origin in x and y.
    renderer = pf::CreateOffscreenRenderer(100, 200);
    // The passes draw to the current renderer, so this must be set before the first step.
    pf::SetCurrentRenderer(renderer.get());
    pf::DrawPasses::Attach(runner.engine());
    auto* cam_object = pf::GameObject::Create("Main Camera");
    camera = cam_object->AddComponent<pf::Camera>();
    camera->SetOrthographicSize(10);  // 20 units high, 10 wide, 10 px per unit
    camera->SetBackgroundColor(Color::Black());
  }
  // Layers are static, so names set by one test would change the draw order in the next.
  void TearDown() override { pf::SortingLayers::Set({"Default"}); }

  // Adds a square one unit wide, 10 pixels on screen, unless the caller changes its size or scale.
  pf::SpriteRenderer* AddSprite(const std::string& name, Vec3 pos, Color color, pf::GameObject* parent = nullptr) {
    auto* go = pf::GameObject::Create(name, parent);
    go->transform().SetPosition(pos);
    auto* sr = go->AddComponent<pf::SpriteRenderer>();
    sr->SetSprite(pf::Sprite::FromShape(pf::SpriteShape::Square));
    sr->SetColor(color);
    return sr;
  }

  // Members are destroyed in reverse order, so the renderer goes before the runner and its
  // objects.
  pf::HeadlessRunner runner;
  std::unique_ptr<pf::Renderer> renderer;
  pf::Camera* camera = nullptr;
};

TEST_F(WorldTest, CameraConversionsAgree) {
  camera->transform().SetPosition({3, -2, -10});
  // The camera at (3,-2,-10) sees 5 units to each side and 10 up and down, so screen (0,0) is
  // world (-2,-12). The z of a screen point is the distance from the camera: -10 + 5 gives -5 in
  // the last row, where x is -2 + 0.25 * 10 = 0.5 and y is -12 + 0.75 * 20 = 3.
  struct Case {
    Vec3 screen, viewport, world;
  } cases[] = {
      {{0, 0, 10}, {0, 0, 10}, {-2, -12, 0}},
      {{100, 200, 10}, {1, 1, 10}, {8, 8, 0}},
      {{50, 100, 0}, {0.5f, 0.5f, 0}, {3, -2, -10}},
      {{25, 150, 5}, {0.25f, 0.75f, 5}, {0.5f, 3, -5}},
  };
  for (const Case& c : cases) {
    // Compares with a tolerance because the conversions work in floats and go both ways.
    auto near = [](Vec3 a, Vec3 b) { return std::abs(a.x - b.x) < 1e-4f && std::abs(a.y - b.y) < 1e-4f && std::abs(a.z - b.z) < 1e-4f; };
    EXPECT_TRUE(near(camera->ScreenToWorld(c.screen), c.world)) << c.screen.x << "," << c.screen.y;
    EXPECT_TRUE(near(camera->WorldToScreen(c.world), c.screen)) << c.world.x << "," << c.world.y;
    EXPECT_TRUE(near(camera->ScreenToViewport(c.screen), c.viewport));
    EXPECT_TRUE(near(camera->ViewportToScreen(c.viewport), c.screen));
    EXPECT_TRUE(near(camera->ViewportToWorld(c.viewport), c.world));
    EXPECT_TRUE(near(camera->WorldToViewport(c.world), c.viewport));
  }
  EXPECT_FLOAT_EQ(camera->aspect(), 0.5f);
  EXPECT_FLOAT_EQ(camera->PixelsPerUnit(), 10);
  camera->SetPixelSize(200, 200);
  EXPECT_FLOAT_EQ(camera->aspect(), 1);
  // A square view is now 10 units to each side, so the right edge is at 3 + 10 = 13.
  EXPECT_FLOAT_EQ(camera->ScreenToWorld({200, 0, 0}).x, 13);
}

TEST_F(WorldTest, MainCameraPrefersTheTaggedOne) {
  EXPECT_EQ(pf::Camera::main(), camera);
  auto* other = pf::GameObject::Create("Other")->AddComponent<pf::Camera>();
  // With no tag on either camera, adding a second one does not take over.
  EXPECT_EQ(pf::Camera::main(), camera);
  camera->gameObject()->SetActive(false);
  // An inactive camera is passed over.
  EXPECT_EQ(pf::Camera::main(), other);
  other->gameObject()->SetTag("MainCamera");
  camera->gameObject()->SetActive(true);
  // The tag wins although the first camera is active again.
  EXPECT_EQ(pf::Camera::main(), other);
  pf::Destroy(other->gameObject());
  runner.Step();
  // With the tagged camera destroyed and a step run, the choice falls back to the untagged one.
  EXPECT_EQ(pf::Camera::main(), camera);
}

TEST_F(WorldTest, SpritesDrawWhereTheCameraPutsThem) {
  auto* red = AddSprite("red", {0, 0, 0}, Color::Red());       // screen [45,55)x[95,105)
  red->SetSize({1, 1});
  // From the centre, -4 units is 40 pixels left and 8 units is 80 up, giving (10,180).
  auto* blue = AddSprite("blue", {-4, 8, 0}, Color::Blue());   // screen centre (10, 180)
  blue->transform().SetLocalScale({2, 1, 1});                  // 20 x 10 px
  runner.Step();
  pf::Image img = renderer->ReadPixels();
  EXPECT_EQ(At(img, 50, 100), 0xFF0000FFu);
  EXPECT_EQ(At(img, 46, 96), 0xFF0000FFu);
  EXPECT_EQ(At(img, 57, 100), 0x000000FFu);
  EXPECT_EQ(At(img, 1, 180), 0x0000FFFFu);
  EXPECT_EQ(At(img, 18, 180), 0x0000FFFFu);
  // The scaled sprite is still 10 pixels high, y 175 to 185, so 187 is just above it.
  EXPECT_EQ(At(img, 10, 187), 0x000000FFu);
  // Moving the camera moves the picture the other way.
  camera->transform().SetPosition({1, 0, -10});
  runner.Step();
  img = renderer->ReadPixels();
  EXPECT_EQ(At(img, 40, 100), 0xFF0000FFu);
  // The red square moved 10 pixels left to [35,45), so this pixel, red before, is now background.
  EXPECT_EQ(At(img, 53, 100), 0x000000FFu);
}

TEST_F(WorldTest, DrawOrderFollowsLayerOrderZAndHierarchy) {
  pf::SortingLayers::Set({"Back", "Default", "Front"});
  auto* a = AddSprite("a", {0, 0, 0}, Color::Red());
  auto* b = AddSprite("b", {0, 0, 0}, Color::Red());
  auto* c = AddSprite("c", {0, 0, 0}, Color::Red(), a->gameObject());  // child of a: after a
  auto* front = AddSprite("front", {0, 0, 0}, Color::Green());
  front->SetSortingLayerName("Front");
  auto* back = AddSprite("back", {0, 0, 0}, Color::Blue());
  back->SetSortingLayerName("Back");
  // A high order on a lower layer must not lift the sprite: the layer is compared before the
  // order.
  back->SetSortingOrder(100);
  auto* high = AddSprite("high", {0, 0, 0}, Color::White());
  high->SetSortingOrder(1);
  auto* far = AddSprite("far", {0, 0, 5}, Color::White());  // same layer and order as a, b: farther
  auto* near = AddSprite("near", {0, 0, -5}, Color::White());
  auto* unknown = AddSprite("unknown", {0, 0, 0}, Color::White());
  unknown->SetSortingLayerName("NoSuchLayer");  // counts as Default

  std::vector<std::string> names;
  for (auto* sr : pf::SpriteRenderer::DrawOrder()) names.push_back(sr->gameObject()->Name());
  // The sort keys are layer, then sorting order, then z with the farthest first, then place in the
  // hierarchy. So high comes after near despite its larger z, and c follows its parent a although
  // b was created earlier.
  EXPECT_EQ(names, (std::vector<std::string>{"back", "far", "a", "c", "b", "unknown", "near", "high", "front"}));
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "NoSuchLayer"));

  // The last drawn covers the others.
  runner.Step();
  EXPECT_EQ(At(renderer->ReadPixels(), 50, 100), 0x00FF00FFu);
  // Disabling the component and deactivating the object must both take a sprite out of drawing,
  // which leaves near on top.
  front->SetEnabled(false);
  high->gameObject()->SetActive(false);
  runner.Step();
  EXPECT_EQ(At(renderer->ReadPixels(), 50, 100), 0xFFFFFFFFu);  // near
  (void)b;
  (void)c;
  (void)far;
  (void)near;
}

// Writes callbacks to a list owned by the test. The pointer is not checked for null, so it has to
// be set before the first step.
struct VisibilityProbe : pf::Component {
  std::vector<std::string>* log = nullptr;
  void OnBecameVisible() override { log->push_back(gameObject()->Name() + ":visible"); }
  void OnBecameInvisible() override { log->push_back(gameObject()->Name() + ":invisible"); }
};

TEST_F(WorldTest, VisibilityCallbacksFollowTheCameraView) {
  std::vector<std::string> log;
  auto* sr = AddSprite("s", {0, 0, 0}, Color::Red());
  sr->gameObject()->AddComponent<VisibilityProbe>()->log = &log;
  auto* off = AddSprite("off", {20, 0, 0}, Color::Red());
  off->gameObject()->AddComponent<VisibilityProbe>()->log = &log;
  // Visibility is worked out when a frame is drawn, so before the first step nothing is visible.
  EXPECT_FALSE(sr->isVisible());
  runner.Step();
  EXPECT_TRUE(sr->isVisible());
  EXPECT_FALSE(off->isVisible());
  runner.Step();
  // The second step adds nothing: callbacks come only on a change, and a sprite that was never in
  // view reports no invisible.
  EXPECT_EQ(log, (std::vector<std::string>{"s:visible"}));

  // Partly in view counts as visible: bounds x in [4.9, 5.9], the view ends at 5.
  sr->transform().SetPosition({5.4f, 0, 0});
  runner.Step();
  EXPECT_TRUE(sr->isVisible());
  sr->transform().SetPosition({5.6f, 0, 0});
  // Unrotated, the box would start at 5.1, outside the view. Turned by 45 degrees its half width
  // grows from 0.5 to about 0.71, so it reaches back to 4.89.
  sr->transform().SetLocalRotation(45);  // the rotated box reaches back into view
  runner.Step();
  EXPECT_TRUE(sr->isVisible());
  // Even rotated, the box now starts at about 5.79, past the edge at 5, and s turns invisible.
  sr->transform().SetPosition({6.5f, 0, 0});
  runner.Step();
  off->transform().SetPosition({0, 0, 0});
  runner.Step();
  sr->transform().SetPosition({0, 0, 0});
  runner.Step();
  // Disabling counts as leaving the view, though the sprite has not moved.
  sr->SetEnabled(false);
  runner.Step();
  EXPECT_EQ(log, (std::vector<std::string>{"s:visible", "s:invisible", "off:visible", "s:visible", "s:invisible"}));
}

TEST_F(WorldTest, PassesRunInOrderAroundTheWorld) {
  std::vector<std::string> calls;
  // Overlay is added first and the background last, so the order checked below must come from the
  // pass values and not from the order of adding.
  auto overlay = pf::DrawPasses::Add(pf::DrawPasses::kOverlay, "Overlay", [&](pf::Renderer& r) {
    calls.push_back("overlay");
    r.FillRect({0, 0, 10, 10}, Color::Green());
  });
  auto ui = pf::DrawPasses::Add(pf::DrawPasses::kUi, "TestUI", [&](pf::Renderer& r) {
    calls.push_back("ui");
    r.FillRect({0, 0, 20, 20}, Color::White());
  });
  auto back = pf::DrawPasses::Add(pf::DrawPasses::kBackground, "Backdrop", [&](pf::Renderer&) { calls.push_back("back"); });
  std::vector<std::string> names;
  for (auto& n : pf::DrawPasses::Names())  // the UI toolkit's own passes may be there too
    if (n == "Backdrop" || n == "World" || n == "TestUI" || n == "Overlay") names.push_back(n);
  EXPECT_EQ(names, (std::vector<std::string>{"Backdrop", "World", "TestUI", "Overlay"}));
  AddSprite("s", {-4.5f, -9.5f, 0}, Color::Red());  // screen [0,10)x[0,10), under the UI
  runner.Step();
  pf::Image img = renderer->ReadPixels();
  EXPECT_EQ(calls, (std::vector<std::string>{"back", "ui", "overlay"}));
  // Sprite, UI and overlay all cover this pixel; the overlay is drawn last and wins. At (15,15)
  // only the UI's white reaches.
  EXPECT_EQ(At(img, 5, 5), 0x00FF00FFu);
  EXPECT_EQ(At(img, 15, 15), 0xFFFFFFFFu);
  // The callbacks hold references to local variables, so they must be removed before the test
  // returns.
  pf::DrawPasses::Remove(overlay);
  pf::DrawPasses::Remove(ui);
  pf::DrawPasses::Remove(back);
  runner.Step();
  // With the passes gone the red sprite beneath them shows.
  EXPECT_EQ(At(renderer->ReadPixels(), 5, 5), 0xFF0000FFu);
}

TEST_F(WorldTest, UiCanvasesDrawInTheSameFrameOverTheWorld) {
  AddSprite("s", {0, 0, 0}, Color::Red())->SetSize({10, 20});  // the whole screen
  auto* canvas = pf::GameObject::Create("Canvas");
  canvas->AddComponent<pf::Canvas>();
  auto* box = pf::CreateUIObject("box", canvas);
  auto* rt = box->GetComponent<pf::RectTransform>();
  // Anchors and pivot at (0,0) pin the box's lower-left corner to that of the canvas.
  rt->SetAnchors({0, 0}, {0, 0});
  rt->SetPivot({0, 0});
  rt->SetSizeDelta({540, 960});  // reference pixels: the lower-left quarter of the screen
  box->AddComponent<pf::UIImage>()->color = Color::Blue();
  int frames = 0;
  auto probe = pf::DrawPasses::Add(pf::DrawPasses::kOverlay, "probe", [&](pf::Renderer&) { ++frames; });
  runner.Step();
  pf::Image img = renderer->ReadPixels();
  EXPECT_EQ(At(img, 10, 10), 0x0000FFFFu);
  EXPECT_EQ(At(img, 90, 190), 0xFF0000FFu);
  // One step ran the overlay pass once, so world and canvas were drawn in the same frame.
  EXPECT_EQ(frames, 1);
  auto names = pf::DrawPasses::Names();
  EXPECT_LT(std::find(names.begin(), names.end(), "World"), std::find(names.begin(), names.end(), "UI"));
  pf::DrawPasses::Remove(probe);
}

TEST_F(WorldTest, PicturesUploadPerRendererAndFlip) {
  pf::Image pic(2, 1);
  pic.Set(0, 0, 0xFF0000FF);
  pic.Set(1, 0, 0x0000FFFF);
  // At 0.2 pixels per unit, 2 by 1 pixels become 10 by 5 units, and the picture spans the full
  // width with each texel 50 pixels wide.
  auto sprite = pf::Sprite::FromImage(pic, 0.2f);  // 10 x 5 world units
  EXPECT_FLOAT_EQ(sprite->size().x, 10);
  auto* go = pf::GameObject::Create("pic");
  auto* sr = go->AddComponent<pf::SpriteRenderer>();
  sr->SetSprite(sprite);
  runner.Step();
  pf::Image img = renderer->ReadPixels();
  EXPECT_EQ(At(img, 2, 100), 0xFF0000FFu);
  EXPECT_EQ(At(img, 97, 100), 0x0000FFFFu);
  sr->SetFlipX(true);
  runner.Step();
  img = renderer->ReadPixels();
  // Flipping swaps the halves, so the left edge now shows the blue texel.
  EXPECT_EQ(At(img, 2, 100), 0x0000FFFFu);

  // A second renderer gets its own texture.
  auto second = pf::CreateOffscreenRenderer(100, 200);
  pf::SetCurrentRenderer(second.get());
  runner.Step();
  // The flip is still on, so the right edge is red on the second renderer too.
  EXPECT_EQ(At(second->ReadPixels(), 97, 100), 0xFF0000FFu);
  EXPECT_NE(sprite->TextureFor(*second), sprite->TextureFor(*renderer));
  // The second renderer is a local that dies at the end of this test, so the fixture's one is made
  // current again first.
  pf::SetCurrentRenderer(renderer.get());
}

}  // namespace
