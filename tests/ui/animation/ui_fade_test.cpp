/*
 * Checks alpha and colour changes on UI elements, sprite swapping and moves of rect transforms.
 * The fixture builds a small tree that mixes images, texts, a raw image and a sprite renderer, all
 * at an alpha of 0.3, so a change to the wrong kind of element shows up. The timed tests start a
 * routine and compare values between runner steps. The swap test runs on much finer frames,
 * because its times do not fall on multiples of 1/8 s.
 */
#include <memory>
#include <string>
#include <vector>

#include "animation_test_support.h"
#include "platform/core/time.h"
#include "platform/render/sprite.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "ui/animation/animation_manager.h"

using animtest::AnimationTest;
using pf::Color;
using pf::Transform;
using pf::Vec2;

namespace {

// root: image + text; child: sprite renderer + raw image; child/leaf (hidden): text; other: image.
class UiFadeTest : public AnimationTest {
 protected:
  void SetUp() override {
    AnimationTest::SetUp();
    root = pf::CreateUIObject("root");
    child = pf::CreateUIObject("child", root);
    leaf = pf::CreateUIObject("leaf", child);
    other = pf::CreateUIObject("other", root);
    leaf->SetActive(false);
    image = root->AddComponent<pf::UIImage>();
    text = root->AddComponent<pf::Text>();
    sprite = child->AddComponent<pf::SpriteRenderer>();
    raw = child->AddComponent<pf::RawImage>();
    leaf_text = leaf->AddComponent<pf::Text>();
    other_image = other->AddComponent<pf::UIImage>();
    for (pf::Graphic* g : Graphics()) g->color = Color{0.2f, 0.4f, 0.6f, 0.3f};
    sprite->SetColor({0.2f, 0.4f, 0.6f, 0.3f});
  }
  // The sprite renderer is not in this list, so code that resets the tree through it must set the
  // sprite separately.
  std::vector<pf::Graphic*> Graphics() const { return {image, text, raw, leaf_text, other_image}; }
  // Alphas in the order image, text, sprite, raw, leaf text, other image.
  std::vector<float> Alphas() const {
    return {image->color.a, text->color.a, sprite->alpha(), raw->color.a, leaf_text->color.a, other_image->color.a};
  }
  Transform* T(pf::GameObject* o) const { return &o->transform(); }

  pf::GameObject *root = nullptr, *child = nullptr, *leaf = nullptr, *other = nullptr;
  pf::UIImage* image = nullptr;
  pf::Text* text = nullptr;
  pf::SpriteRenderer* sprite = nullptr;
  pf::RawImage* raw = nullptr;
  pf::Text* leaf_text = nullptr;
  pf::UIImage* other_image = nullptr;
};

TEST_F(UiFadeTest, SubtreeSettersTouchOnlyTheKindsTheyName) {
  const float k = 0.3f;  // untouched
  struct Case {
    const char* name;
    void (*set)(Transform*, float);
    std::vector<float> expected;  // image, text, sprite, raw, leaf text, other image
  };
  // The hidden leaf counts as well: its text is expected at 1 in both rows that cover texts.
  const std::vector<Case> cases = {
      {"UI: images and texts", &AnimationManager::SetUIAlpha, {1, 1, k, k, 1, 1}},
      {"UGUI: texts", &AnimationManager::SetUGUIAlpha, {k, 1, k, k, 1, k}},
      {"raw images", &AnimationManager::SetRawUIAlpha, {k, k, k, 1, k, k}},
      {"sprites", &AnimationManager::SetSpriteAlpha, {k, k, 1, k, k, k}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this reset, the 1 left by the previous setter would look like a change made by this
    // one.
    for (pf::Graphic* g : Graphics()) g->color.a = k;
    sprite->SetAlpha(k);
    c.set(T(root), 1);
    EXPECT_EQ(Alphas(), c.expected);
    EXPECT_EQ(text->color.g, 0.4f);  // only the alpha changes
  }
  // A subtree below the root leaves the root alone.
  AnimationManager::SetUIAlpha(T(child), 0.5f);
  EXPECT_EQ(leaf_text->color.a, 0.5f);
  // The sprite case ran last and left the image at k, so a write to the root would show here.
  EXPECT_EQ(image->color.a, k);
}

// A text on the root itself keeps its colour while leaf_text further down is coloured, so the root
// and the objects below it follow different rules. SetUIColor makes no such exception for the root
// text.
TEST_F(UiFadeTest, ImageColorSkipsTheRootTextButColoursTextsBelow) {
  AnimationManager::SetImageColor(T(root), Color::Red());
  EXPECT_EQ(image->color, Color::Red());
  EXPECT_EQ(text->color, (Color{0.2f, 0.4f, 0.6f, 0.3f}));
  EXPECT_EQ(leaf_text->color, Color::Red());
  EXPECT_EQ(other_image->color, Color::Red());
  EXPECT_EQ(raw->color, (Color{0.2f, 0.4f, 0.6f, 0.3f}));

  AnimationManager::SetUIColor(T(root), Color::Blue());
  EXPECT_EQ(text->color, Color::Blue());
  AnimationManager::SetColor(raw, Color::Green());
  EXPECT_EQ(raw->color, Color::Green());
  AnimationManager::SetColor(static_cast<pf::UIImage*>(nullptr), Color::Green());
  AnimationManager::SetAlpha(static_cast<pf::Text*>(nullptr), 0);
}

TEST_F(UiFadeTest, FadesStartFromFixedValuesAndEndExactly) {
  struct Case {
    const char* name;
    pf::Routine (*make)(Transform*, float);
    std::vector<int> touched;  // indices into Alphas()
    float from, to;
  };
  // Index 2, the sprite, is in no row, so it must stay at 0.3 throughout.
  const std::vector<Case> cases = {
      {"hide UI", &AnimationManager::IHideUI, {0, 1, 4, 5}, 1, 0},
      {"emerge UI", &AnimationManager::IEmergeUI, {0, 1, 4, 5}, 0, 1},
      {"hide UGUI", &AnimationManager::IHideUGUI, {1, 4}, 1, 0},
      {"emerge UGUI", &AnimationManager::IEmergeUGUI, {1, 4}, 0, 1},
      {"hide raw", &AnimationManager::IHideRawUI, {3}, 1, 0},
      {"emerge raw", &AnimationManager::IEmergeRawUI, {3}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (pf::Graphic* g : Graphics()) g->color.a = 0.3f;
    sprite->SetAlpha(0.3f);
    pf::RoutineHandle h = Run(c.make(T(root), 0.5f));
    for (int frame = 0; frame <= 4; ++frame) {
      if (frame > 0) runner.Step();
      std::vector<float> a = Alphas();
      // 0.5 s is 4 frames, so frame / 4 is the progress: hiding gives 1, 0.75, 0.5, 0.25, 0.
      float expected = c.from + (c.to - c.from) * frame / 4.f;
      for (int i = 0; i < 6; ++i) {
        bool touched = std::find(c.touched.begin(), c.touched.end(), i) != c.touched.end();
        EXPECT_FLOAT_EQ(a[i], touched ? expected : 0.3f) << "frame " << frame << " element " << i;
      }
    }
    // EXPECT_FLOAT_EQ accepts tiny rounding, so the end is checked again for the exact value.
    for (int i : c.touched) EXPECT_EQ(Alphas()[i], c.to);
    EXPECT_TRUE(h->IsDone());
  }
}

// The fade ignores the group's alpha of 0.4 and starts from 1, dropping 0.5 per frame. The child
// has no group of its own, and the one on its parent does not count: the routine logs an error,
// ends at once and leaves the raw image alone.
TEST_F(UiFadeTest, CanvasGroupHideEndsAtZeroAndLogsWithoutAGroup) {
  auto* group = root->AddComponent<pf::CanvasGroup>();
  group->alpha = 0.4f;
  Run(AnimationManager::IHideCanvasGroup(T(root), 0.25f));
  EXPECT_EQ(group->alpha, 1);
  runner.Step();
  EXPECT_FLOAT_EQ(group->alpha, 0.5f);
  runner.Step();
  EXPECT_EQ(group->alpha, 0);

  pf::RoutineHandle h = Run(AnimationManager::IHideCanvasGroup(T(child), 0.25f));
  EXPECT_TRUE(h->IsDone());
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "No canvas group on transform"));
  EXPECT_EQ(raw->color.a, 0.3f);
}

// Three stages of 0.25 s take 2 frames each: up to 1 at frame 2, held until frame 4, then down to
// 0 at frame 6.
TEST_F(UiFadeTest, FlashFadesInHoldsAndFadesOut) {
  pf::RoutineHandle h = Run(AnimationManager::IFlashUI(T(root), 0.25f, 0.25f, 0.25f));
  std::vector<float> seen;
  for (int frame = 0; frame <= 6; ++frame) {
    if (frame > 0) runner.Step();
    seen.push_back(image->color.a);
  }
  EXPECT_EQ(seen, (std::vector<float>{0, 0.5f, 1, 1, 1, 0.5f, 0}));
  EXPECT_TRUE(h->IsDone());
  EXPECT_EQ(raw->color.a, 0.3f);

  Run(AnimationManager::IFlashUGUI(T(root), 0.125f, 0, 0.125f));
  EXPECT_EQ(text->color.a, 0);
  runner.Step();
  EXPECT_EQ(text->color.a, 1);
  // The fade out takes one frame; with a second step the check holds whether or not the zero hold
  // uses a frame itself.
  runner.Step(2);
  EXPECT_EQ(text->color.a, 0);
  EXPECT_EQ(image->color.a, 0);  // left where the UI flash put it
}

TEST_F(UiFadeTest, ImageColourTransitionThenCallback) {
  int calls = 0;
  Run(AnimationManager::IColorTransition(image, Color::Black(), Color::White(), 0.25f, [&] { ++calls; }));
  EXPECT_EQ(image->color, Color::Black());
  runner.Step();
  EXPECT_EQ(image->color, (Color{0.5f, 0.5f, 0.5f, 1}));
  runner.Step(3);
  EXPECT_EQ(image->color, Color::White());
  EXPECT_EQ(calls, 1);
}

// One cycle of 1 s is shared by the two colours, 4 frames each, so two cycles make 16 frames. The
// text stays on the last colour instead of returning to the one it had before, so the 17th reading
// is still b.
TEST_F(UiFadeTest, TextCyclesThroughColoursAndKeepsTheLast) {
  pf::RoutineHandle h = Run(AnimationManager::FlashTextBetweenColors(text, 1, 2, {Color::Red(), Color::Blue()}));
  std::string seen;
  for (int frame = 0; frame <= 16; ++frame) {
    if (frame > 0) runner.Step();
    seen += text->color == Color::Red() ? 'r' : text->color == Color::Blue() ? 'b' : '?';
  }
  EXPECT_EQ(seen, "rrrrbbbbrrrrbbbbb");
  EXPECT_TRUE(h->IsDone());
  runner.Step(4);
  EXPECT_EQ(text->color, Color::Blue());
}

// With no colours there is no share of the cycle to hand out, and with 0 cycles nothing to show,
// so each call must finish inside Run.
TEST_F(UiFadeTest, TextCyclingWithoutColoursOrCyclesDoesNothing) {
  const Color before = text->color;
  EXPECT_TRUE(Run(AnimationManager::FlashTextBetweenColors(text, 1, 3, {}))->IsDone());
  EXPECT_TRUE(Run(AnimationManager::FlashTextBetweenColors(text, 1, 0, {Color::Red()}))->IsDone());
  EXPECT_TRUE(Run(AnimationManager::FlashTextBetweenColors(text, 0, 2, {}))->IsDone());
  EXPECT_EQ(text->color, before);
}

// 0.005 is not exact in binary, so times measured on these frames are compared with a tolerance of
// just over one frame.
class FineFrameTest : public AnimationTest {
 protected:
  FineFrameTest() : AnimationTest(0.005) {}
};

// Two rounds of a and b make 4 waits, shrinking by (0.4 - 0.1) / 4 = 0.075: 0.325, 0.25, 0.175 and
// 0.1. The running sums 0.325, 0.575 and 0.75 are the visible changes, and 0.85 is the end.
TEST_F(FineFrameTest, ImageSwapWaitsShrinkLinearlyAndEndOnTheSecondSprite) {
  pf::SpritePtr a = pf::Sprite::FromShape(pf::SpriteShape::Circle, "a");
  pf::SpritePtr b = pf::Sprite::FromShape(pf::SpriteShape::Square, "b");
  auto* img = pf::CreateUIObject("img")->AddComponent<pf::UIImage>();
  pf::RoutineHandle h = Run(AnimationManager::IImageSwapWithLinearDecreasingPeriod(img, a, b, 2, 0.4f, 0.1f));
  std::vector<std::pair<double, char>> changes;
  pf::SpritePtr last = img->sprite;
  // The limit of 5 s of engine time stops the loop if the routine never ends.
  while (!h->IsDone() && pf::Time::time() < 5) {
    runner.Step();
    if (img->sprite != last) {
      last = img->sprite;
      changes.push_back({pf::Time::time(), last == a ? 'a' : 'b'});
    }
  }
  // The last swap (to a) is covered by the final b in the same step.
  const std::vector<std::pair<double, char>> expected = {{0.325, 'b'}, {0.575, 'a'}, {0.75, 'b'}};
  ASSERT_EQ(changes.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(changes[i].first, expected[i].first, 0.0051) << i;
    EXPECT_EQ(changes[i].second, expected[i].second) << i;
  }
  EXPECT_NEAR(pf::Time::time(), 0.85, 0.0051);
  EXPECT_EQ(img->sprite, b);

  auto* once = pf::CreateUIObject("once")->AddComponent<pf::UIImage>();
  // Zero rounds still show the second sprite, without waiting.
  EXPECT_TRUE(Run(AnimationManager::IImageSwapWithLinearDecreasingPeriod(once, a, b, 0, 0.4f, 0.1f))->IsDone());
  EXPECT_EQ(once->sprite, b);
}

// Both routines run on one element without disturbing each other, as one writes the position and
// the other the size. The height goes from 10 to 30 in 2 frames, so it is 20 halfway.
TEST_F(AnimationTest, RectMovesAndHeightChange) {
  auto* rt = pf::CreateUIObject("rect")->GetComponent<pf::RectTransform>();
  rt->SetSizeDelta({50, 10});
  Run(AnimationManager::IRectTransformMove(rt, Vec2{0, 0}, Vec2{8, -4}, 0.25f));
  Run(AnimationManager::IRectTransformHeightChange(rt, 30, 0.25f));
  EXPECT_EQ(rt->anchoredPosition(), (Vec2{0, 0}));
  runner.Step();
  EXPECT_EQ(rt->anchoredPosition(), (Vec2{4, -2}));
  EXPECT_EQ(rt->sizeDelta(), (Vec2{50, 20}));
  rt->SetSizeDelta({70, 20});  // width changed from outside is kept
  runner.Step();
  EXPECT_EQ(rt->anchoredPosition(), (Vec2{8, -4}));
  EXPECT_EQ(rt->sizeDelta(), (Vec2{70, 30}));

  // 0.5 s covers both legs, 2 frames each, and the routine is still running after a full trip.
  pf::RoutineHandle h = Run(AnimationManager::IRectMoveBackAndForthRepeat(rt, Vec2{0, 0}, Vec2{0, 8}, 0.5f));
  std::vector<float> ys;
  for (int frame = 0; frame <= 4; ++frame) {
    if (frame > 0) runner.Step();
    ys.push_back(rt->anchoredPosition().y);
  }
  EXPECT_EQ(ys, (std::vector<float>{0, 4, 8, 4, 0}));
  EXPECT_FALSE(h->IsDone());
}

}  // namespace
