// The bubbles in hand of the real game screen: a press on the swap icon sends the two bubbles
// past each other along curves that bend half a tile off the straight line, each to the left of
// its own way (so one passes above, the other below).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/ui/rect_transform.h"
#include "tests/game/screen/screen_scene.h"

namespace {

using namespace screen_test;

pf::Vec2 Centre(const pf::GameObject* object) {
  const auto r = object->GetComponent<pf::RectTransform>()->screenRect();
  return {r.x + r.width / 2, r.y + r.height / 2};
}

pf::Vec2 Flat(pf::Vec3 p) { return {p.x, p.y}; }

// Where a sampled path left the straight line from a to b the most: the signed side offset
// (positive to the left of the way from a to b) and the share of the way it was reached at.
struct Bend {
  float offset = 0;
  float along = 0;
};
Bend FarthestBend(pf::Vec2 a, pf::Vec2 b, const std::vector<pf::Vec2>& path) {
  const pf::Vec2 d{b.x - a.x, b.y - a.y};
  const float length = std::sqrt(d.x * d.x + d.y * d.y);
  Bend best;
  for (pf::Vec2 p : path) {
    const pf::Vec2 r{p.x - a.x, p.y - a.y};
    const float side = (d.x * r.y - d.y * r.x) / length;
    if (std::abs(side) > std::abs(best.offset)) best = {side, (d.x * r.x + d.y * r.y) / (length * length)};
  }
  return best;
}

TEST(BubblesInHandTest, ASwapBendsEachBubbleHalfATileToTheLeftOfItsWay) {
  ScreenScene scene;
  scene.Open(1);
  ASSERT_TRUE(scene.WaitForShot());
  auto& bubbles = scene.Bubbles();
  pf::GameObject* front = bubbles.PrimaryBubble();
  pf::GameObject* waiting = bubbles.SecondaryBubble();
  ASSERT_NE(front, nullptr);
  ASSERT_NE(waiting, nullptr);
  const pf::Vec2 frontAt = Flat(front->transform().position());
  const pf::Vec2 waitingAt = Flat(waiting->transform().position());

  // The player presses the swap icon; both paths are sampled every frame until the swap ends.
  const pf::Vec2 icon = Centre(bubbles.SwapBubblesIcon.Get());
  scene.runner.PointerDown(icon);
  std::vector<pf::Vec2> frontPath, waitingPath;
  for (int frame = 0; frame < 30; ++frame) {
    scene.runner.Step();
    frontPath.push_back(Flat(front->transform().position()));
    waitingPath.push_back(Flat(waiting->transform().position()));
  }
  scene.runner.PointerUp(icon);
  scene.runner.Step();

  EXPECT_FALSE(bubbles.IsSwapping());
  EXPECT_EQ(bubbles.PrimaryBubble(), waiting);
  EXPECT_EQ(bubbles.SecondaryBubble(), front);
  EXPECT_EQ(bubbles.CurrentBubble(), waiting);

  struct Way {
    const char* name;
    pf::Vec2 from, to;
    const std::vector<pf::Vec2>& path;
  };
  const Way ways[] = {{"the waiting bubble comes to the front", waitingAt, frontAt, waitingPath},
                      {"the front bubble goes to wait", frontAt, waitingAt, frontPath}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    const Bend bend = FarthestBend(way.from, way.to, way.path);
    EXPECT_NEAR(bend.offset, 0.5f, 0.02f);
    EXPECT_NEAR(bend.along, 0.5f, 0.1f);  // the bend's top is at the middle of the way
    const pf::Vec2 end = way.path.back();
    EXPECT_NEAR(end.x, way.to.x, 1e-3f);
    EXPECT_NEAR(end.y, way.to.y, 1e-3f);
  }
}

}  // namespace
