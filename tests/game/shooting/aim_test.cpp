// The predicted aim path: reflections at the side limits, at most five, ending on the first
// bubble or "Wall" object (or at the last reflection allowed); and the dotted line drawn along it.
#include <gtest/gtest.h>

#include <cmath>

#include "game/board/bubble.h"
#include "game/board/top_bound.h"
#include "game/rules/game_logic.h"
#include "game/shooting/shooter.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/sprite.h"

namespace {

struct TestBubble : Bubble {
  std::string GetBubbleName() override { return "Test"; }
};

class AimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    // 540 x 960 pixels over 9 x 16 world units: the screen edges are at x = -4.5 and 4.5.
    auto* camera = pf::GameObject::Create("Main Camera")->AddComponent<pf::Camera>();
    camera->SetPixelSize(540, 960);
    camera->SetOrthographicSize(8);
    camera->transform().SetPosition({0, 0, -10});
    shooter = pf::GameObject::Create("Shooter")->AddComponent<PellmoraKit::Shooter>();
    shooter->transform().SetPosition({0, -6, 0});
    runner.Step();
  }
  int ErrorsLogged(const std::string& text) const {
    int n = 0;
    for (const auto& line : pf::Log::Captured())
      if (line.level == pf::LogLevel::Error && line.text.find(text) != std::string::npos) ++n;
    return n;
  }

  pf::HeadlessRunner runner{1, 0.02};
  PellmoraKit::Shooter* shooter = nullptr;
};

TEST_F(AimTest, PathReflectsAtTheSideLimitsAndEndsOnTheCeiling) {
  // From (0, 0) with limits -2 and 2 and the ceiling at y = 10, a path of slope m reflects at
  // y = 2m, 6m, 10m, ...: the slope decides how many reflections come before the ceiling.
  CreateTopBoundObject(10, 1000);
  // Neither a bubble nor a "Wall": the path goes through it.
  auto* other = pf::GameObject::Create("Decoration");
  other->transform().SetPosition({0.3f, 0.5f, 0});
  other->AddComponent<pf::CircleCollider2D>()->SetRadius(0.2f);
  struct Case {
    float slope;
    int reflections;
  };
  // Slope 0.55 would meet the ceiling after its fifth reflection: the path is cut there.
  for (Case c : {Case{6, 0}, Case{2, 1}, Case{1.5f, 2}, Case{0.9f, 3}, Case{0.7f, 4}, Case{0.55f, 5}}) {
    SCOPED_TRACE(c.slope);
    pf::Log::ClearCaptured();
    const pf::Vec2 dir = pf::Vec2{1, c.slope}.Normalized();
    auto path = shooter->GetHitPath({0, 0}, dir, -2, 2, 5);
    const bool cut = c.reflections == 5;
    ASSERT_EQ(path.size(), static_cast<size_t>(c.reflections + (cut ? 1 : 2)));
    for (int k = 1; k <= c.reflections; ++k) {
      EXPECT_NEAR(path[static_cast<size_t>(k)].x, k % 2 ? 2 : -2, 1e-4);
      EXPECT_NEAR(path[static_cast<size_t>(k)].y, c.slope * static_cast<float>(4 * k - 2), 1e-3);
    }
    if (cut) continue;
    // The ray ends where it meets the ceiling, on the side it is heading to.
    const pf::Vec2 end = path.back();
    EXPECT_NEAR(end.y, 10, 0.01);
    const float run = 10 / c.slope;  // horizontal distance travelled up to the ceiling
    const float folded = std::fmod(run + 2, 8.0f);
    EXPECT_NEAR(end.x, folded <= 4 ? folded - 2 : 6 - folded, 0.02);
  }
}

TEST_F(AimTest, PathIntoOpenSpaceStopsAtTheFifthReflection) {
  auto path = shooter->GetHitPath({0, 0}, pf::Vec2{-1, 0.3f}.Normalized(), -2, 2, 5);
  ASSERT_EQ(path.size(), 6u);
  for (size_t k = 1; k < path.size(); ++k) EXPECT_NEAR(path[k].x, k % 2 ? -2 : 2, 1e-4);
}

TEST_F(AimTest, PathEndsAtItsBounceLimitQuietlyAndABadLimitGivesNoPath) {
  // A low aim under a far ceiling: eight reflections (at y = 0.6, 1.8, ... 9) before it.
  CreateTopBoundObject(10, 1000);
  struct Case {
    int limit;
    size_t points;
    bool error;
  };
  for (Case c : {Case{5, 6, false}, Case{2, 3, false}, Case{9, 10, false}, Case{0, 1, true}, Case{-1, 1, true}}) {
    SCOPED_TRACE(c.limit);
    pf::Log::ClearCaptured();
    auto path = shooter->GetHitPath({0, 0}, pf::Vec2{1, 0.3f}.Normalized(), -2, 2, c.limit);
    EXPECT_EQ(path.size(), c.points);
    EXPECT_EQ(path.front(), (pf::Vec2{0, 0}));
    // Reaching the limit is the aim's normal end; only a limit below one is a mistake.
    EXPECT_EQ(ErrorsLogged(""), c.error ? 1 : 0);
  }
}

TEST_F(AimTest, PathEndsOnTheFirstBubbleAlongIt) {
  auto* bubble = CreateBubble<TestBubble>("target", 1, 0.45f);
  bubble->transform().SetPosition({2 - 0.5f, 3, 0});
  auto path = shooter->GetHitPath({0, 0}, pf::Vec2{1, 2}.Normalized(), -2, 2, 5);
  // Straight at it: no reflection, the path ends on its edge.
  ASSERT_EQ(path.size(), 2u);
  EXPECT_NEAR(pf::Vec2::Distance(path[1], {1.5f, 3}), 0.45f, 1e-3);
}

TEST_F(AimTest, ShootPathTakesTheShorterBeamEdge) {
  // A bubble only the right-hand edge of the beam (path B) meets: the shorter path is B's.
  auto* bubble = CreateBubble<TestBubble>("target", 1, 0.45f);
  bubble->transform().SetPosition({0.6f, 0, 0});
  CreateTopBoundObject(6, 1000);
  shooter->Initialize(1);
  shooter->HandleTouchDown();  // fixes the side limits: -4.5 + 0.5 and 4.5 - 0.5
  EXPECT_NEAR(shooter->LeftEdge(), -4, 1e-4);
  EXPECT_NEAR(shooter->RightEdge(), 4, 1e-4);
  shooter->SetShootDirection({0, 1});  // straight up
  auto paths = shooter->GetShootPath(0.5f);
  const pf::Vec2 end = paths[2].back();
  EXPECT_LT(end.y, 1);  // on the bubble, not the ceiling
  EXPECT_EQ(paths[2].front(), (pf::Vec2{0, -6}));
  EXPECT_EQ(end, paths[1].back());
  EXPECT_NEAR(paths[0].back().y, 6, 0.01);
}

TEST_F(AimTest, AimLineHasNineDotsOrTwentyThreeWithSuperAimAndNoneBeyondThePathEnd) {
  CreateTopBoundObject(-2, 1000);  // the ceiling 4 units above the shooter
  shooter->Initialize(1);
  EXPECT_EQ(shooter->Dots().size(), 9u);
  shooter->HandleTouchDown();
  shooter->SetShootDirection({0, 1});
  shooter->OrientDots();
  auto visible = [&] {
    int n = 0;
    for (auto& dot : shooter->Dots()) {
      auto* sprite = dot->GetComponent<pf::SpriteRenderer>();
      if (sprite->color().a > 0.5f) ++n;
    }
    return n;
  };
  EXPECT_EQ(visible(), 9);  // 9 dots reach 2.56 units, short of the ceiling
  shooter->ApplySuperAim({});
  EXPECT_TRUE(shooter->IsSuperAimEnabled());
  ASSERT_EQ(shooter->Dots().size(), 23u);
  shooter->OrientDots();
  // Dots at 0.32 steps from the shooter; the path ends 4 units up (dot 13 would be at 4.16).
  EXPECT_EQ(visible(), 13);
}

}  // namespace
