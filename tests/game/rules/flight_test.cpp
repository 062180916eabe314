// A shot bubble flying in physics steps: side-edge bounces, the stop on a board bubble and the
// ceiling, each handing the shot over exactly once.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/board/bubble.h"
#include "game/board/top_bound.h"
#include "game/rules/game_logic.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"

namespace {

struct TestBubble : Bubble {
  std::string GetBubbleName() override { return "Test"; }
};

// Records every hand-over before doing what the rules engine does with it.
struct RecordingLogic : PellmoraKit::GameLogic {
  std::vector<std::pair<Bubble*, Bubble*>> matches;
  std::vector<Bubble*> ceilings;
  void HandleMatches(Bubble* shot, Bubble* touched) override {
    matches.emplace_back(shot, touched);
    GameLogic::HandleMatches(shot, touched);
  }
  void HandleTopRowMatches(Bubble* bubble) override {
    ceilings.push_back(bubble);
    GameLogic::HandleTopRowMatches(bubble);
  }
  size_t HandOvers() const { return matches.size() + ceilings.size(); }
};

constexpr float kRadius = 0.45f;

class FlightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    // A screen 5 world units wide: its edges are at x = -2.5 and 2.5.
    auto* camera = pf::GameObject::Create("Main Camera")->AddComponent<pf::Camera>();
    camera->transform().SetPosition({0, 0, -10});
    camera->SetPixelSize(500, 1000);
    camera->SetOrthographicSize(5);
    logic = pf::GameObject::Create("GameScreen")->AddComponent<RecordingLogic>();
    logic->StartGame();
  }

  TestBubble* Place(pf::Vec2 at) {
    auto* b = CreateBubble<TestBubble>("bubble", 1.0f, kRadius);
    b->GameLogic = logic;
    b->transform().SetPosition(at);
    return b;
  }

  pf::HeadlessRunner runner{1, 0.02};  // one physics step per frame
  RecordingLogic* logic = nullptr;
};

}  // namespace

TEST_F(FlightTest, BouncesOffBothEdgesThenStopsOnABoardBubbleOnce) {
  TestBubble* board = Place({1.0f, 3.4f});
  TestBubble* shot = Place({0, -4});
  shot->Shoot({-1, 1});
  EXPECT_TRUE(shot->Shooting());
  EXPECT_FLOAT_EQ(shot->Collider()->radius(), logic->bubbleBeamWidth);
  EXPECT_EQ(shot->GetComponent<pf::Rigidbody2D>()->bodyType(), pf::RigidbodyType2D::Kinematic);
  EXPECT_NEAR(shot->ShootDirection().x, -std::sqrt(0.5f), 1e-6f);

  int turns = 0;
  float minX = 0, maxX = 0;
  float lastDirX = shot->ShootDirection().x;
  for (int step = 0; step < 200 && shot->Shooting(); ++step) {
    runner.Step();
    minX = std::min(minX, shot->transform().position().x);
    maxX = std::max(maxX, shot->transform().position().x);
    if (shot->ShootDirection().x != lastDirX) ++turns;
    lastDirX = shot->ShootDirection().x;
  }
  EXPECT_EQ(turns, 2);
  EXPECT_TRUE(logic->model().shot().bounced);
  // The bubble crossed each edge by part of a step and was not pulled back onto it.
  EXPECT_LT(minX, -2.05f);
  EXPECT_GT(maxX, 2.05f);

  ASSERT_EQ(logic->matches.size(), 1u);
  EXPECT_EQ(logic->matches[0].first, shot);
  EXPECT_EQ(logic->matches[0].second, board);
  EXPECT_TRUE(logic->ceilings.empty());
  EXPECT_FALSE(shot->Shooting());
  EXPECT_TRUE(shot->CollidingWithAnotherBubble);
  EXPECT_FLOAT_EQ(shot->Collider()->radius(), kRadius);
  EXPECT_EQ(shot->GetComponent<pf::Rigidbody2D>()->bodyType(), pf::RigidbodyType2D::Static);
  EXPECT_EQ(logic->lastShotBubble, shot);
  EXPECT_EQ(logic->lastTouchedBubble, board);

  // A stopped bubble stays where it is, and stopping it again hands nothing over.
  pf::Vec3 resting = shot->transform().position();
  runner.Step(10);
  shot->Stop(board);
  EXPECT_EQ(shot->transform().position(), resting);
  EXPECT_EQ(logic->HandOvers(), 1u);
}

TEST_F(FlightTest, OnlyABubbleHeadingIntoAnEdgeTurns) {
  struct Case {
    const char* name;
    pf::Vec2 at, dir;
    int turns;  // over ten steps
  };
  const Case cases[] = {
      // Over the left edge already, heading back in: it keeps its way.
      {"over the edge heading in", {-2.3f, 0}, {1, 1}, 0},
      // Heading out at a shallow angle: it turns once, and the next steps, still over the
      // edge, do not turn it back out.
      {"shallow, still over the edge after turning", {-2.05f, 0}, {-0.02f, 1}, 1},
  };
  for (const auto& c : cases) {
    logic->Reset();
    TestBubble* shot = Place(c.at);
    shot->Shoot(c.dir);
    int turns = 0;
    float dirX = shot->ShootDirection().x;
    for (int step = 0; step < 10; ++step) {
      runner.Step();
      if (shot->ShootDirection().x != dirX) ++turns;
      dirX = shot->ShootDirection().x;
    }
    EXPECT_EQ(turns, c.turns) << c.name;
    EXPECT_GT(dirX, 0) << c.name;
    EXPECT_EQ(logic->model().shot().bounced, c.turns > 0) << c.name;
    pf::Destroy(shot->gameObject());
    runner.Step();
  }
}

TEST_F(FlightTest, ABubbleAndTheCeilingInOneStepHandOverOnce) {
  // The shot rises along x = 0 at 0.28 per step. In the step that takes it from y 4.6 to 4.88 it
  // starts to overlap a top-row bubble at (0.6, 4.9) and the ceiling, whose lowest point is
  // 4.95. Both creation orders are tried, since contacts are reported in that order.
  for (bool ceilingFirst : {false, true}) {
    SCOPED_TRACE(ceilingFirst ? "ceiling made first" : "bubble made first");
    logic->matches.clear();
    logic->ceilings.clear();
    pf::GameObject* ceiling = nullptr;
    if (ceilingFirst) ceiling = CreateTopBoundObject(4.95f, 500.0f, nullptr, logic);
    TestBubble* top = Place({0.6f, 4.9f});
    if (!ceilingFirst) ceiling = CreateTopBoundObject(4.95f, 500.0f, nullptr, logic);
    TestBubble* shot = Place({0, 4.6f - 0.28f * 5});
    runner.Step();
    logic->matches.clear();
    logic->ceilings.clear();
    shot->Shoot({0, 1});
    runner.Step(12);
    EXPECT_FALSE(shot->Shooting());
    EXPECT_EQ(logic->HandOvers(), 1u);
    pf::Destroy(ceiling);
    pf::Destroy(top->gameObject());
    pf::Destroy(shot->gameObject());
    runner.Step();
  }
}

TEST_F(FlightTest, OnlyAFlyingBubbleReachesTheCeiling) {
  CreateTopBoundObject(4.0f, 500.0f, nullptr, logic);
  // A bubble that is not flying but moves on a body of its own (here a kinematic one) touches
  // the ceiling: no shot.
  TestBubble* placed = Place({-1.5f, 0});
  placed->GetComponent<pf::Rigidbody2D>()->SetBodyType(pf::RigidbodyType2D::Kinematic);
  runner.Step();
  placed->transform().SetPosition({-1.5f, 3.9f});
  runner.Step(3);
  EXPECT_EQ(logic->HandOvers(), 0u);

  TestBubble* shot = Place({1.0f, 0});
  shot->Shoot({0, 1});
  ASSERT_TRUE(runner.StepUntil([&] { return !shot->Shooting(); }, 100));
  ASSERT_EQ(logic->ceilings.size(), 1u);
  EXPECT_EQ(logic->ceilings[0], shot);
  EXPECT_TRUE(logic->didBubbleCollideWithTop);
  EXPECT_EQ(logic->lastTouchedBubble, nullptr);
  EXPECT_FLOAT_EQ(shot->Collider()->radius(), kRadius);
  runner.Step(5);
  EXPECT_EQ(logic->HandOvers(), 1u);
}

TEST_F(FlightTest, AShownBubbleIsReadyForANewShot) {
  TestBubble* b = Place({0, 0});
  b->Shoot({1, 0});
  b->CollidingWithAnotherBubble = true;
  b->IsBeingDestroyed = true;
  b->Explode();
  EXPECT_FALSE(b->Collider()->enabled());
  b->gameObject()->SetActive(false);
  b->gameObject()->SetActive(true);
  EXPECT_FALSE(b->Shooting());
  EXPECT_FALSE(b->CollidingWithAnotherBubble);
  EXPECT_FALSE(b->IsBeingDestroyed);
  EXPECT_TRUE(b->Collider()->enabled());
  EXPECT_FLOAT_EQ(b->Collider()->radius(), kRadius);
}
