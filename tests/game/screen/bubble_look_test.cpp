// Bubbles keep their look through the pools: after many shots, every bubble on the board and in
// the launcher is drawn on the real game screen as a freshly built bubble of its colour is; a
// bubble or a cloud cover lent, shown, handed back and lent again looks as a fresh copy does.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numeric>
#include <sstream>
#include <vector>

#include "foundation/object_pool.h"
#include "game/board/bubble_pools.h"
#include "platform/render/draw_passes.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite.h"
#include "tests/game/screen/screen_scene.h"

namespace {

using namespace screen_test;
using PellmoraKit::AutoPlayer;

// The off-screen renderer comes first, so the scene is laid out for it and drawn on it.
struct DrawnScene {
  DrawnScene() : renderer(pf::CreateOffscreenRenderer(540, 960)) {
    pf::SetCurrentRenderer(renderer.get());
    scene = std::make_unique<ScreenScene>();
    pf::DrawPasses::Attach(scene->runner.engine());
  }
  ~DrawnScene() {
    pf::DrawPasses::Detach(scene->runner.engine());
    scene.reset();
  }
  pf::Image Frame() {
    pf::DrawPasses::Redraw();
    pf::DrawPasses::DrawFrame(*renderer);
    return renderer->ReadPixels();
  }
  std::unique_ptr<pf::Renderer> renderer;
  std::unique_ptr<ScreenScene> scene;
};

struct Disc {
  pf::Vec2 center;  // screen pixels, rows from the top
  float radius = 0;
};

// Where a bubble's picture lands on the screen; nothing when it is not wholly on it.
std::optional<Disc> OnScreen(pf::SpriteRenderer& picture, const pf::Image& frame) {
  pf::Camera* camera = pf::Camera::main();
  if (!camera) return std::nullopt;
  const pf::Bounds box = picture.bounds();
  const pf::Vec3 c = camera->WorldToScreen(box.center);
  Disc d{{c.x, static_cast<float>(frame.height) - c.y}, box.size.x / 2 * camera->PixelsPerUnit()};
  if (d.radius < 4 || d.center.x - d.radius < 0 || d.center.y - d.radius < 0 ||
      d.center.x + d.radius > static_cast<float>(frame.width) ||
      d.center.y + d.radius > static_cast<float>(frame.height))
    return std::nullopt;
  return d;
}

// Share of the pixels inside the disc (its inner two thirds, clear of the rim and of the
// neighbours' overlap) that differ by more than a few steps in any channel.
float Difference(const pf::Image& a, const pf::Image& b, const Disc& d) {
  int all = 0, differing = 0;
  const float r = d.radius * 2 / 3;
  for (int y = static_cast<int>(d.center.y - r); y <= static_cast<int>(d.center.y + r); ++y)
    for (int x = static_cast<int>(d.center.x - r); x <= static_cast<int>(d.center.x + r); ++x) {
      if (std::hypot(static_cast<float>(x) + 0.5f - d.center.x, static_cast<float>(y) + 0.5f - d.center.y) > r)
        continue;
      const uint32_t p = a.At(x, y), q = b.At(x, y);
      bool differs = false;
      for (int shift = 8; shift < 32; shift += 8)
        differs |= std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF)) > 6;
      ++all;
      differing += differs;
    }
  return all ? static_cast<float>(differing) / static_cast<float>(all) : 1.f;
}

TEST(BubbleLookTest, AfterManyShotsEveryBubbleIsDrawnAsAFreshOneOfItsColour) {
  DrawnScene drawn;
  ScreenScene& scene = *drawn.scene;
  scene.Open(5);
  ASSERT_TRUE(scene.screen->IsLevelReady());
  // Enough shots for popped bubbles to come back from the pools into the launcher and the board.
  int shots = 0;
  while (shots < 10 && scene.WaitForShot() && scene.ShootChosen(AutoPlayer::Aim::Match)) ++shots;
  ASSERT_TRUE(scene.WaitForShot()) << "the level ended after " << shots << " shots";
  ASSERT_GE(shots, 10);
  scene.runner.StepSeconds(1);  // the last landing's shake has settled

  std::vector<pf::GameObject*> bubbles;
  for (auto& row : scene.screen->GetLevel()->Tiles)
    for (auto& tile : row)
      if (Bubble* b = tile.Get(); b && b->GetComponent<ColorBubble>()) bubbles.push_back(b->gameObject());
  for (pf::GameObject* held : {scene.Bubbles().PrimaryBubble(), scene.Bubbles().SecondaryBubble()})
    if (held && held->GetComponent<ColorBubble>()) bubbles.push_back(held);

  ::BubblePool* pools = scene.screen->BubblePool.Get();
  ASSERT_NE(pools, nullptr);
  const pf::Image played = drawn.Frame();
  int compared = 0, reused = 0;
  std::ostringstream wrong;
  for (pf::GameObject* object : bubbles) {
    auto* picture = object->GetChild(0)->GetComponent<pf::SpriteRenderer>();
    ASSERT_NE(picture, nullptr);
    std::optional<Disc> disc = OnScreen(*picture, played);
    if (!disc) continue;
    const PellmoraKit::ColorBubbleType type = object->GetComponent<ColorBubble>()->Type;
    reused += object->GetComponent<PooledObject>()->Generation > 0;

    // A fresh copy of the same pool, put exactly where the played one is, drawn in its stead.
    ObjectPool* pool = pools->GetColorBubblePool(type);
    ASSERT_NE(pool, nullptr);
    pf::GameObject* fresh = pool->CreateInstance();
    ASSERT_NE(fresh, nullptr);
    fresh->SetParent(object->Parent());
    for (auto [from, to] : {std::pair{object, fresh}, std::pair{object->GetChild(0), fresh->GetChild(0)}}) {
      to->transform().SetLocalPosition(from->transform().localPosition());
      to->transform().SetLocalScale(from->transform().localScale());
      to->transform().SetLocalRotation(from->transform().localRotation());
    }
    auto* freshPicture = fresh->GetChild(0)->GetComponent<pf::SpriteRenderer>();
    freshPicture->SetSortingLayerName(picture->sortingLayerName());
    freshPicture->SetSortingOrder(picture->sortingOrder());
    picture->SetEnabled(false);
    const pf::Image expected = drawn.Frame();
    picture->SetEnabled(true);
    pool->ReturnObject(fresh);

    const float diff = Difference(played, expected, *disc);
    if (diff > 0.02f)
      wrong << "\n  " << object->Name() << " at (" << disc->center.x << ", " << disc->center.y << "): " << diff * 100
            << "% of its pixels differ";
    ++compared;
  }
  EXPECT_GE(compared, 10);
  EXPECT_GE(reused, 1) << "no bubble on screen came back from its pool: the shots did not reuse any";
  EXPECT_TRUE(wrong.str().empty()) << "bubbles drawn unlike a fresh one of their colour:" << wrong.str();
}

// The picture of a copy (its sprite, tint and size) drawn alone at a fixed scale.
pf::Image Look(pf::Renderer& renderer, pf::GameObject* copy) {
  auto* picture = copy->GetChild(0)->GetComponent<pf::SpriteRenderer>();
  renderer.BeginFrame(pf::Color::Black());
  if (picture && picture->sprite()) {
    const pf::Vec2 size = picture->size() * 40.f;  // 40 pixels a world unit
    picture->sprite()->Draw(renderer, {{48, 48}, size, 0, picture->color()});
  }
  renderer.EndFrame();
  return renderer.ReadPixels();
}

TEST(BubbleLookTest, ACopyLentAgainLooksAsAFreshCopyOfItsPool) {
  DrawnScene drawn;
  ScreenScene& scene = *drawn.scene;
  scene.Open(1);
  ::BubblePool* pools = scene.screen->BubblePool.Get();
  ASSERT_NE(pools, nullptr);
  auto look = pf::CreateOffscreenRenderer(96, 96);
  std::vector<std::pair<std::string, ObjectPool*>> cases;
  for (int i = 0; i < static_cast<int>(pools->ColorBubblePools.size()); ++i)
    cases.emplace_back("colour " + std::to_string(i), pools->ColorBubblePools[static_cast<size_t>(i)].Get());
  cases.emplace_back("cloud cover", pools->GetCoverPool(PellmoraKit::CoverType::Cloud));
  for (auto& [name, pool] : cases) {
    SCOPED_TRACE(name);
    ASSERT_NE(pool, nullptr);
    pf::GameObject* copy = pool->CreateInstance();
    ASSERT_NE(copy, nullptr);
    const pf::Image expected = Look(*look, copy);
    // In play for a frame, back to the pool, lent out again.
    scene.runner.Step();
    pool->ReturnObject(copy);
    std::vector<pf::GameObject*> lent;
    while (lent.empty() || lent.back() != copy) lent.push_back(pool->GetObject());
    const pf::Image again = Look(*look, copy);
    const auto differing = std::inner_product(again.pixels.begin(), again.pixels.end(), expected.pixels.begin(), 0,
                                              std::plus<>(), std::not_equal_to<>());
    EXPECT_EQ(differing, 0) << "of " << expected.pixels.size() << " pixels";
    for (pf::GameObject* other : lent) pool->ReturnObject(other);
  }
}

}  // namespace
