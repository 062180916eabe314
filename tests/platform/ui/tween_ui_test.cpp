// The tweening library drives UI elements through their colours, group alpha and Transforms.
#include "platform/tween/tween.h"
#include "ui_test_util.h"

namespace {

using uitest::UiTest;

// Checked while compiling: a type that loses the members these concepts ask for breaks the build
// here.
static_assert(pf::Fadable<pf::UIImage> && pf::Colorable<pf::UIImage>);
static_assert(pf::Fadable<pf::Text> && pf::Fadable<pf::RawImage> && pf::Fadable<pf::CanvasGroup>);

TEST_F(UiTest, TweensFadeImagesAndGroupsAndMoveElements) {
  auto* canvas = MakeCanvas();
  auto* backdrop = ImageBox(canvas, "Panel", {0, 0}, {1080, 1920})->GetComponent<pf::UIImage>();
  backdrop->color = pf::Color{0, 0, 0, 0};
  auto* group = Box(canvas, "popup", {100, 100}, {400, 300})->AddComponent<pf::CanvasGroup>();
  pf::Tweens::Fade(backdrop, 0.859375f, 0.2f);
  pf::Tweens::Fade(group, 0, 0.2f);
  auto* rt = RT(group->gameObject());
  // A local position need not equal the anchored one, so the target is relative: 50 further than
  // now, from 100 to 150.
  pf::Tweens::LocalMoveX(rt->transform(), rt->transform().localPosition().x + 50, 0.2f);
  // Runs past the 0.2 second tweens, so the checks see end values and not a point on the way.
  runner.StepSeconds(0.25);
  EXPECT_FLOAT_EQ(backdrop->color.a, 0.859375f);
  EXPECT_FLOAT_EQ(group->alpha, 0);
  EXPECT_FLOAT_EQ(rt->anchoredPosition().x, 150);
  EXPECT_FLOAT_EQ(rt->worldRect().x, 150);
}

}  // namespace
