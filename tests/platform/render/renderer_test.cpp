/*
 * Draws known shapes, textures and clips into a small offscreen renderer and compares single
 * pixels read back from it with expected colours. A test draws a frame through the fixture, or
 * drives the begin, draw and end calls itself when it must look at the state in between. Screen
 * coordinates have y up while image rows run from the top, so a probe in screen coordinates goes
 * through a flipping helper. Other cases cover PNG files, handles from a second renderer and the
 * current-renderer pointer.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/core/log.h"
#include "platform/render/renderer.h"

namespace {

using pf::Color;
using pf::Image;
using pf::Rect;
using pf::Vec2;

// Colours are packed with red in the top byte and alpha in the lowest, the order in which
// Image::At returns them; 0x0000FFFF is therefore opaque blue.
constexpr uint32_t kBlack = 0x000000FF;
constexpr uint32_t kRed = 0xFF0000FF;
constexpr uint32_t kGreen = 0x00FF00FF;
constexpr uint32_t kBlue = 0x0000FFFF;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// Pixel at (x, y) in y-up screen coordinates.
uint32_t At(const Image& image, int x, int y) { return image.At(x, image.height - 1 - y); }

// Shift 24 picks red, 16 green and 8 blue.
int Channel(uint32_t rgba, int shift) { return static_cast<int>((rgba >> shift) & 0xFF); }

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    // The log is shared by the whole process, so messages of an earlier test must go before a test
    // asks Log::Contains.
    pf::Log::ClearCaptured();
    renderer = pf::CreateOffscreenRenderer(64, 48);
    // A fatal failure here keeps the test body from running with a null renderer.
    ASSERT_NE(renderer, nullptr);
  }
  // Runs one whole frame and returns it. The read comes after EndFrame because ReadPixels gives
  // the last finished frame, not the one being drawn.
  Image Frame(const std::function<void(pf::Renderer&)>& draw, Color clear = Color::Black()) {
    renderer->BeginFrame(clear);
    draw(*renderer);
    renderer->EndFrame();
    return renderer->ReadPixels();
  }
  std::unique_ptr<pf::Renderer> renderer;
};

TEST_F(RendererTest, ShapesLandAtYUpPixels) {
  Image img = Frame([](pf::Renderer& r) {
    r.FillRect({0, 0, 8, 4}, Color::Red());           // lower-left corner
    r.FillCircle({40, 30}, 6, Color::Green());
    r.FillPolygon({{10, 20}, {20, 20}, {15, 30}}, Color::Blue());  // counter-clockwise
    r.FillPolygon({{50, 2}, {50, 12}, {60, 2}}, Color::White());  // clockwise
    // Three pixels thick around y 44, the line spans about 42.5 to 45.5, so row 44 is fully
    // covered and rows 40 and 47 stay clear.
    r.DrawLine({0, 44}, {63, 44}, 3, Color::Red());
  });
  ASSERT_EQ(img.width, 64);
  ASSERT_EQ(img.height, 48);
  // Each shape is probed inside and just outside. For the white triangle the slanted edge is x + y
  // = 62: pixel (52,4) has its centre at a sum of 57 and is filled, (58,10) at 69 is not.
  struct Case {
    int x, y;
    uint32_t want;
  } cases[] = {
      {0, 0, kRed},     {7, 3, kRed},   {8, 3, kBlack},  {7, 4, kBlack},  // rect covers [0,8)x[0,4)
      {40, 30, kGreen}, {44, 30, kGreen}, {40, 25, kGreen}, {47, 30, kBlack}, {40, 37, kBlack},
      {15, 22, kBlue},  {11, 29, kBlack}, {19, 26, kBlack},
      {52, 4, kWhite},  {58, 10, kBlack},
      {30, 44, kRed},   {30, 40, kBlack}, {30, 47, kBlack},
      {32, 10, kBlack},
  };
  for (const Case& c : cases)
    EXPECT_EQ(At(img, c.x, c.y), c.want) << "at " << c.x << "," << c.y;
  // Reads the image without the flip: row 47 is y 0, where the red rectangle lies.
  EXPECT_EQ(img.At(0, 47), kRed) << "row 0 of the image is the top";
}

TEST_F(RendererTest, CircleEdgeIsSmoothAndAlphaBlends) {
  Image img = Frame([](pf::Renderer& r) {
    r.FillRect({0, 0, 64, 48}, Color::White());
    // Half-transparent black over white leaves 255 * 0.5, about 128, in each colour channel, so
    // looking at red alone is enough.
    r.FillCircle({32, 24}, 10, Color(0, 0, 0, 0.5f));
  });
  // Inside: half-way between white and black, everywhere (no doubled seams).
  for (Vec2 p : {Vec2{32, 24}, Vec2{27, 21}, Vec2{36, 29}, Vec2{24, 24}, Vec2{32, 16}}) {
    int r = Channel(At(img, static_cast<int>(p.x), static_cast<int>(p.y)), 24);
    EXPECT_NEAR(r, 128, 3) << p.x << "," << p.y;
  }
  // A rim pixel (its centre 9.9 from the circle's) is partly covered.
  int rim = Channel(At(img, 38, 31), 24);
  // Partial cover must land strictly between the blended inside (128) and the untouched white
  // (255); a hard edge would give one of the two.
  EXPECT_GT(rim, 130);
  EXPECT_LT(rim, 250);
  EXPECT_EQ(At(img, 44, 24), kWhite);
}

TEST_F(RendererTest, TextureDrawUprightTintedFlippedAndSubRect) {
  // 2x2 image: top row red, green; bottom row blue, white.
  Image src(2, 2);
  // Image::Set counts rows from the top, so y 0 is the upper row here.
  src.Set(0, 0, kRed);
  src.Set(1, 0, kGreen);
  src.Set(0, 1, kBlue);
  src.Set(1, 1, kWhite);
  auto tex = renderer->CreateTexture(src);
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->width(), 2);

  Image img = Frame([&](pf::Renderer& r) {
    // The position is the centre of the drawn quad: 10 plus or minus half of 20 gives [0,20).
    r.DrawTexture(*tex, {10, 10}, {20, 20}, 0, Color::White());              // upright, [0,20)^2
    // A negative width mirrors the picture but still covers 40 plus or minus 10.
    r.DrawTexture(*tex, {40, 10}, {-20, 20}, 0, Color::White());             // mirrored, [30,50)x[0,20)
    // The source rectangle is in texels counted from the top left, so column 1, row 0 is the green
    // one.
    Rect green_texel{1, 0, 1, 1};
    r.DrawTexture(*tex, {10, 40}, {8, 8}, 0, Color::White(), &green_texel);  // one texel
    // The turn is about the quad's centre, so it still covers [52,60)x[36,44). The tint multiplies
    // channel by channel.
    r.DrawTexture(*tex, {56, 40}, {8, 8}, 90, Color(1, 0, 0, 1));            // rotated ccw and tinted
  });
  EXPECT_EQ(At(img, 1, 18), kRed);  // top-left
  EXPECT_EQ(At(img, 18, 18), kGreen);
  EXPECT_EQ(At(img, 1, 1), kBlue);
  EXPECT_EQ(At(img, 18, 1), kWhite);
  EXPECT_EQ(At(img, 31, 18), kGreen);  // mirrored: the top-left shows the top-right texel
  EXPECT_EQ(At(img, 48, 1), kBlue);
  EXPECT_EQ(At(img, 10, 40), kGreen);
  // Turned a quarter counter-clockwise the top-right texel (green) lands top-left, the top-left
  // (red) bottom-left; the red tint makes green black and keeps red.
  EXPECT_EQ(At(img, 53, 43), kBlack);
  EXPECT_EQ(At(img, 53, 36), kRed);
  EXPECT_EQ(At(img, 58, 43), kRed);  // white, tinted
  // The blue texel has turned from bottom left to bottom right, and the red tint leaves nothing of
  // it.
  EXPECT_EQ(At(img, 58, 36), kBlack);
}

TEST_F(RendererTest, ClipRectsNestAndPop) {
  Image img = Frame([](pf::Renderer& r) {
    r.PushClip({10, 10, 20, 20});
    r.PushClip({20, 0, 40, 40});  // intersects to [20,30)x[10,30)
    r.FillRect({0, 0, 64, 48}, Color::Red());
    r.PopClip();
    // With the inner clip popped, the outer one [10,30)x[10,30) applies again. The circle reaches
    // well beyond it, so the black probes at (25,35), (35,20) and (5,5) are inside the circle and
    // only the clip keeps them black.
    r.FillCircle({10, 10}, 30, Color::Blue());  // only inside the first clip where red is not
    r.PushClip({50, 40, 10, 10});
    // An empty intersection must stay empty. If it were taken as no clip, or if the innermost
    // rectangle alone counted, green would show at (2,2).
    r.PushClip({0, 0, 5, 5});  // disjoint: nothing is drawn
    r.FillRect({0, 0, 64, 48}, Color::Green());
    r.PopClip();
    r.PopClip();
    r.PopClip();
    r.FillRect({60, 0, 4, 4}, Color::White());  // no clip any more
  });
  EXPECT_EQ(At(img, 25, 20), kBlue);   // red first, then blue over it inside clip 1
  EXPECT_EQ(At(img, 15, 15), kBlue);
  EXPECT_EQ(At(img, 25, 35), kBlack);  // outside every clip
  EXPECT_EQ(At(img, 35, 20), kBlack);
  EXPECT_EQ(At(img, 5, 5), kBlack);
  EXPECT_EQ(At(img, 2, 2), kBlack);    // the disjoint clip drew nothing
  EXPECT_EQ(At(img, 55, 45), kBlack);
  // This pixel lies outside the first clip, so white here shows that the pops emptied the stack.
  EXPECT_EQ(At(img, 62, 2), kWhite);
}

TEST_F(RendererTest, RenderTextureKeepsItsOwnCoordinatesAndClip) {
  auto rt = renderer->CreateRenderTexture(16, 8);
  ASSERT_NE(rt, nullptr);
  renderer->BeginFrame(Color::Black());
  // Limits the frame to x below 32; the texture drawn into next must not inherit this.
  renderer->PushClip({0, 0, 32, 48});
  renderer->SetTarget(rt);
  EXPECT_EQ(renderer->targetHeight(), 8);
  // Makes the texture fully transparent, so the half that is not filled lets the frame show
  // through later.
  renderer->Clear(Color::Clear());
  renderer->FillRect({0, 0, 16, 4}, Color::Red());  // lower half of the texture
  renderer->FillRect({40, 0, 10, 10}, Color::Green());  // outside the texture: nothing
  renderer->SetTarget(nullptr);
  // At x 40 this is past the frame clip's edge at 32, so nothing appears once that clip is
  // restored with the target.
  renderer->FillRect({40, 40, 4, 4}, Color::Green());  // the frame's clip is back: hidden
  renderer->PopClip();
  // The 16x8 texture is drawn at twice its size, so its red lower half fills y 0 to 8 and its
  // clear upper half y 8 to 16.
  renderer->DrawTexture(*rt, {16, 8}, {32, 16}, 0, Color::White());  // [0,32)x[0,16)
  renderer->EndFrame();
  Image img = renderer->ReadPixels();
  EXPECT_EQ(At(img, 10, 3), kRed);
  EXPECT_EQ(At(img, 10, 12), kBlack);  // the transparent upper half
  EXPECT_EQ(At(img, 41, 41), kBlack);

  Image texels = renderer->ReadTexture(rt);
  ASSERT_EQ(texels.width, 16);
  // Row 7 is the bottom row of the texture, which was filled red.
  EXPECT_EQ(texels.At(0, 7), kRed);
  EXPECT_EQ(texels.At(0, 0), 0x00000000u);
}

TEST_F(RendererTest, ReadPixelsKeepsTheLastFinishedFrame) {
  Frame([](pf::Renderer& r) { r.FillRect({0, 0, 64, 48}, Color::Red()); });
  renderer->BeginFrame(Color::Blue());
  EXPECT_TRUE(renderer->inFrame());
  // The blue frame is open but not finished, so the read still gives the red one.
  EXPECT_EQ(renderer->ReadPixels().At(5, 5), kRed);
  renderer->EndFrame();
  EXPECT_EQ(renderer->ReadPixels().At(5, 5), kBlue);
}

TEST_F(RendererTest, PngRoundTripAndBadFiles) {
  Image img(3, 2);
  // A pixel with partial alpha (0x44) shows that colour and alpha come back unchanged from the
  // file.
  img.Set(0, 0, 0x11223344);
  img.Set(2, 1, kBlue);
  img.Set(1, 0, Image::Pack(Color(1, 0.5f, 0, 1)));
  // The process id keeps test processes running at the same time from sharing the file.
  std::string path = ::testing::TempDir() + "pellmora_round_trip_" + std::to_string(::getpid()) + ".png";
  ASSERT_TRUE(pf::SavePng(img, path));
  auto back = pf::LoadPng(path);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->width, 3);
  EXPECT_EQ(back->height, 2);
  EXPECT_EQ(back->pixels, img.pixels);

  auto tex = renderer->LoadTexture(path);
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->width(), 3);
  std::filesystem::remove(path);

  // The file was just removed, so both loaders now meet a missing path and must return empty
  // results and log an error.
  EXPECT_FALSE(pf::LoadPng(path).has_value());
  EXPECT_EQ(renderer->LoadTexture(path), nullptr);
  EXPECT_FALSE(pf::SavePng(Image{}, path));
  EXPECT_FALSE(pf::SavePng(img, "/nonexistent-dir/x.png"));
  EXPECT_EQ(renderer->CreateTexture(Image{}), nullptr);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "png: cannot read"));
}

TEST_F(RendererTest, TexturesOfAnotherRendererAreRefused) {
  auto other = pf::CreateOffscreenRenderer(8, 8);
  auto foreign = other->CreateTexture(Image(2, 2, kWhite));
  auto foreign_rt = other->CreateRenderTexture(4, 4);
  Image img = Frame([&](pf::Renderer& r) {
    r.DrawTexture(*foreign, {10, 10}, {10, 10}, 0, Color::White());
    // A refused target leaves the frame as the target, so the fill below turns the frame red.
    r.SetTarget(foreign_rt);
    r.FillRect({0, 0, 64, 48}, Color::Red());  // still the frame
  });
  EXPECT_EQ(At(img, 10, 10), kRed);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "another renderer"));
  // Handles outliving their renderer are inert.
  other.reset();
  // The renderer goes first on purpose: releasing these handles must not reach back into it.
  foreign.reset();
  foreign_rt.reset();
}

TEST_F(RendererTest, CurrentRendererClearsWhenDestroyed) {
  // The current renderer is set as a raw pointer, so destroying the object must clear it or later
  // callers would hold a dangling one.
  pf::SetCurrentRenderer(renderer.get());
  EXPECT_EQ(pf::CurrentRenderer(), renderer.get());
  renderer.reset();
  EXPECT_EQ(pf::CurrentRenderer(), nullptr);
}

}  // namespace
