#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "app/popup_demo.h"
#include "platform/render/draw_passes.h"
#include "platform/render/renderer.h"
#include "ui/art/art.h"
#include "ui/popups/popup_look.h"
#include "ui/popups/screen_test_util.h"

namespace {

constexpr int kWidth = 540, kHeight = 960;
constexpr float kScale = kWidth / 1080.f;  // screen pixels per canvas unit

// The pixel at a canvas point (canvas units from the centre of the 1080 x 1920 canvas).
pf::Color At(const pf::Image& image, pf::Vec2 canvas) {
  int x = static_cast<int>(kWidth / 2 + canvas.x * kScale);
  int y = static_cast<int>(kHeight / 2 + canvas.y * kScale);
  return pf::Image::Unpack(image.At(x, kHeight - 1 - y));
}

void ExpectColor(pf::Color actual, pf::Color expected, const char* what) {
  SCOPED_TRACE(what);
  constexpr float kTolerance = 3 / 255.f;
  EXPECT_NEAR(actual.r, expected.r, kTolerance);
  EXPECT_NEAR(actual.g, expected.g, kTolerance);
  EXPECT_NEAR(actual.b, expected.b, kTolerance);
}

pf::Color Dimmed(pf::Color c) {
  float keep = 1 - BaseScreen::kBackdropAlpha;
  return {c.r * keep, c.g * keep, c.b * keep, 1};
}

TEST(PopupDemoTest, LowerPopupClosedLeavesTheUpperOneOverItsBackdrop) {
  screens_test::ScreenFixture::Quiet();
  auto renderer = pf::CreateOffscreenRenderer(kWidth, kHeight);
  ASSERT_NE(renderer, nullptr);
  pf::SetCurrentRenderer(renderer.get());
  pf::Image image;
  {
    pf::HeadlessRunner runner;
    pf::DrawPasses::Attach(runner.engine());
    runner.engine().RegisterScene(PopupDemoScreen::kSceneName, PopupDemoScreen::Build);
    ASSERT_TRUE(runner.engine().LoadSceneNow(PopupDemoScreen::kSceneName));
    runner.Step(90);

    auto* screen = pf::GameObject::FindObjectOfType<PopupDemoScreen>();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->lowerClosed);
    EXPECT_FALSE(screen->lower);  // destroyed after its close animation
    ASSERT_EQ(screen->CurrentPopups.size(), 1u);
    EXPECT_EQ(screen->GetCurrentPopup(), screen->upper.Get());
    EXPECT_EQ(screen->resumeCount, 0);

    // The frame as the game program saves it.
    auto path = std::filesystem::temp_directory_path() / "pellmora_popup_demo_test.png";
    ASSERT_TRUE(pf::SavePng(renderer->ReadPixels(), path.string()));
    auto loaded = pf::LoadPng(path.string());
    std::filesystem::remove(path);
    ASSERT_TRUE(loaded.has_value());
    image = *loaded;
  }
  pf::SetCurrentRenderer(nullptr);
  ASSERT_EQ(image.width, kWidth);
  ASSERT_EQ(image.height, kHeight);

  const pf::Vec2 upper = PopupDemoScreen::kConfirmationPosition;
  const pf::Vec2 lower = PopupDemoScreen::kInfoPosition;
  // Beside both popups: the screen under one backdrop.
  ExpectColor(At(image, {-500, 0}), Dimmed(PopupDemoScreen::kBackground), "backdrop beside the popups");
  // Where the closed popup's panel was: the same dimmed screen, no panel left there.
  ExpectColor(At(image, lower + pf::Vec2{-400, -150}), Dimmed(PopupDemoScreen::kBackground),
              "where the lower popup was");
  // The remaining popup is not dimmed: its panel and its accept button show their art's middle.
  auto middle = [](const char* key) {
    auto picture = Art::Picture(key);
    return pf::Image::Unpack(picture->At(picture->width / 2, picture->height / 2));
  };
  ExpectColor(At(image, upper + pf::Vec2{-400, 0}), middle(PopupLook::kPanelArt), "upper panel");
  ExpectColor(At(image, upper + pf::Vec2{-290, -215}), middle(PopupLook::kAcceptArt), "accept button");
}

}  // namespace
