/*
 * Checks the fades and colour changes that AnimationManager applies to sprite renderers. The
 * fixture builds a three-level tree with a hidden leaf, and the timed tests start a routine on the
 * host, step the runner and compare colours along the way. A started routine sets its first value
 * at once, so the start is read before the first step. The setters are also tried on missing
 * targets.
 */
#include <vector>

#include "animation_test_support.h"
#include "platform/render/sprite.h"
#include "ui/animation/animation_manager.h"

using animtest::AnimationTest;
using pf::Color;
using pf::SpriteRenderer;
using pf::Transform;

namespace {

class SpriteFadeTest : public AnimationTest {
 protected:
  // root (sprite) -> child (sprite) -> grandchild (sprite, hidden)
  void SetUp() override {
    AnimationTest::SetUp();
    root = NewObject("root");
    Transform* child = NewObject("child", root->gameObject());
    Transform* grandchild = NewObject("grandchild", child->gameObject());
    // The grandchild is switched off, so the timelines hold for it only if a fade walks into
    // inactive objects too.
    grandchild->gameObject()->SetActive(false);
    for (Transform* t : {root, child, grandchild}) {
      auto* s = t->gameObject()->AddComponent<SpriteRenderer>();
      // An alpha of 0.3 is no case's start value, so the first reading shows whether a fade writes
      // its own start.
      s->SetColor({0.2f, 0.4f, 0.6f, 0.3f});
      sprites.push_back(s);
    }
  }
  std::vector<float> Alphas() const {
    std::vector<float> out;
    for (auto* s : sprites) out.push_back(s->alpha());
    return out;
  }
  Transform* root = nullptr;
  std::vector<SpriteRenderer*> sprites;
};

TEST_F(SpriteFadeTest, FadesStartFromTheirOwnValueAndEndExactlyOnTheTarget) {
  struct Case {
    const char* name;
    std::function<pf::Routine(Transform*, AnimationManager::FuncCallBack)> make;
    std::vector<float> timeline;  // every sprite of the subtree, after each frame
    bool has_callback;
  };
  // The steps follow from the duration over 0.125 s: 1 s is 8 frames of 0.5 / 8 = 0.0625, so 1
  // drops to 0.9375 first, and 0.25 s is 2 frames of 0.35.
  const std::vector<Case> cases = {
      {"hide to 0.5 over 1 s, then the callback",
       [](Transform* t, auto cb) { return AnimationManager::IHideSprite(t, 1, 0.5f, cb); },
       {1, 0.9375f, 0.875f, 0.8125f, 0.75f, 0.6875f, 0.625f, 0.5625f, 0.5f}, true},
      {"emerge from 0.2",
       [](Transform* t, auto) { return AnimationManager::IEmergeSprite(t, 0.5f, 0.2f); },
       {0.2f, 0.4f, 0.6f, 0.8f, 1}, false},
      {"alpha change 0.8 to 0.1",
       [](Transform* t, auto) { return AnimationManager::IAlphaChangeSprite(t, 0.25f, 0.8f, 0.1f); },
       {0.8f, 0.45f, 0.1f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int calls = 0;
    Run(c.make(root, [&] { ++calls; }));
    for (size_t frame = 0; frame < c.timeline.size(); ++frame) {
      if (frame > 0) runner.Step();
      for (float a : Alphas()) EXPECT_NEAR(a, c.timeline[frame], 1e-5) << "frame " << frame;
    }
    // The loop allows 1e-5 of rounding, but the end must be the target itself.
    for (float a : Alphas()) EXPECT_EQ(a, c.timeline.back());
    EXPECT_EQ(calls, c.has_callback ? 1 : 0);
    // Further frames would expose a second callback.
    runner.Step(3);
    EXPECT_EQ(calls, c.has_callback ? 1 : 0);
    // Colour channels are left alone.
    EXPECT_EQ(sprites[1]->color().g, 0.4f);
  }
}

TEST_F(SpriteFadeTest, SettersSkipMissingElements) {
  Transform* bare = NewObject("bare", root->gameObject());
  AnimationManager::SetSpriteAlpha(root, 0.7f);
  for (float a : Alphas()) EXPECT_EQ(a, 0.7f);
  EXPECT_EQ(bare->gameObject()->GetComponent<SpriteRenderer>(), nullptr);
  AnimationManager::SetSpriteAlpha(nullptr, 0.1f);
  // The cast picks the sprite overload.
  AnimationManager::SetAlpha(static_cast<SpriteRenderer*>(nullptr), 0.1f);
  AnimationManager::SetColor(sprites[0], Color::Red());
  EXPECT_EQ(sprites[0]->color(), Color::Red());
  EXPECT_EQ(sprites[1]->color().r, 0.2f);
}

TEST_F(SpriteFadeTest, ColorTransitionBlendsEveryChannel) {
  int calls = 0;
  Run(AnimationManager::IColorTransition(sprites[0], Color{0, 0, 0, 0}, Color{1, 0.5f, 0.25f, 1}, 0.5f,
                                         [&] { ++calls; }));
  EXPECT_EQ(sprites[0]->color(), (Color{0, 0, 0, 0}));
  // Two of the four frames give exactly half of each channel, and the callback must still be
  // waiting.
  runner.Step(2);
  EXPECT_EQ(sprites[0]->color(), (Color{0.5f, 0.25f, 0.125f, 0.5f}));
  EXPECT_EQ(calls, 0);
  runner.Step(2);
  EXPECT_EQ(sprites[0]->color(), (Color{1, 0.5f, 0.25f, 1}));
  EXPECT_EQ(calls, 1);
}

}  // namespace
