/*
 * Checks movement, scaling, rotation, shaking, repeating and chaining of transforms, plus a few
 * tree helpers, on a headless runner. Plain timed animations are rows of one table, driven by a
 * loop that prepares a target, starts the routine and compares a value after each frame. Other
 * tests step the runner themselves to cover stopping, overlap, time scaling and destruction.
 * Starting a routine already runs it up to its first wait, so the loops read frame 0 before
 * stepping.
 */
#include <memory>
#include <string>
#include <vector>

#include "animation_test_support.h"
#include "platform/core/time.h"
#include "ui/animation/animation_manager.h"

using animtest::AnimationTest;
using animtest::ExpectNear;
using pf::Transform;
using pf::Vec2;
using pf::Vec3;

namespace {

// One timed animation: how to build it on a target, what to read back, and the value expected
// after each frame (index 0: the frame it starts on).
struct TimedCase {
  std::string name;
  // May be null, in which case the target keeps the state it was created with.
  std::function<void(Transform*)> prepare;
  std::function<pf::Routine(Transform*, AnimationManager::FuncCallBack)> make;
  std::function<Vec3(Transform*)> read;
  std::vector<Vec3> timeline;  // the last entry is the end value, set together with the callback
};

Vec3 LocalPos(Transform* t) { return t->localPosition(); }
Vec3 Scale(Transform* t) { return t->localScale(); }
// Packs the angle into x so that rotations share the Vec3 comparison with positions and scales.
Vec3 RotZ(Transform* t) { return {t->localRotation(), 0, 0}; }

// Rotation from 350 to 10 covers -340 in 4 frames, or -85 each, with no shortcut over 360. A
// duration of 0.3 s ends between frames: progress grows by 0.125 / 0.3, so x reads 1.25 and 2.5,
// then is held at 3 because 0.375 s is past the end.
std::vector<TimedCase> TimedCases() {
  auto at_z5 = [](Transform* t) { t->SetLocalPosition({9, 9, 5}); };
  return {
      {"local move 2D writes z 0", at_z5,
       [](Transform* t, auto cb) { return AnimationManager::ILocalMoveTo(t, Vec2{0, 0}, Vec2{4, 8}, 0.5f, cb); },
       LocalPos, {{0, 0, 0}, {1, 2, 0}, {2, 4, 0}, {3, 6, 0}, {4, 8, 0}}},
      {"local move 3D", at_z5,
       [](Transform* t, auto cb) { return AnimationManager::ILocalMoveTo(t, Vec3{0, 0, 4}, Vec3{4, 0, 0}, 0.5f, cb); },
       LocalPos, {{0, 0, 4}, {1, 0, 3}, {2, 0, 2}, {3, 0, 1}, {4, 0, 0}}},
      {"world move under an offset parent",
       [](Transform* t) { t->parent()->SetLocalPosition({100, 0, 0}); },
       [](Transform* t, auto cb) { return AnimationManager::IWorldMoveTo(t, Vec2{0, 0}, Vec2{8, 4}, 0.25f, cb); },
       [](Transform* t) { return t->position(); }, {{0, 0, 0}, {4, 2, 0}, {8, 4, 0}}},
      {"scale from the scale it has, z 0", [](Transform* t) { t->SetLocalScale({1, 1, 1}); },
       [](Transform* t, auto cb) { return AnimationManager::ILocalScaleTo(t, Vec2{1.5f, 1.5f}, 0.5f, cb); },
       Scale, {{1, 1, 0}, {1.125f, 1.125f, 0}, {1.25f, 1.25f, 0}, {1.375f, 1.375f, 0}, {1.5f, 1.5f, 0}}},
      {"rotation 350 to 10 goes back through 180", [](Transform* t) { t->SetLocalRotation(350); },
       [](Transform* t, auto cb) { return AnimationManager::ILocalRotateZTo(t, 10, 0.5f, cb); },
       RotZ, {{350, 0, 0}, {265, 0, 0}, {180, 0, 0}, {95, 0, 0}, {10, 0, 0}}},
      {"duration 0: start, then end", [](Transform* t) { t->SetLocalPosition({7, 7, 0}); },
       [](Transform* t, auto cb) { return AnimationManager::ILocalMoveTo(t, Vec2{1, 1}, Vec2{2, 2}, 0, cb); },
       LocalPos, {{1, 1, 0}, {2, 2, 0}}},
      {"duration between frames ends on the first frame past it", nullptr,
       [](Transform* t, auto cb) { return AnimationManager::ILocalMoveTo(t, Vec2{0, 0}, Vec2{3, 0}, 0.3f, cb); },
       LocalPos, {{0, 0, 0}, {1.25f, 0, 0}, {2.5f, 0, 0}, {3, 0, 0}}},
  };
}

TEST_F(AnimationTest, TimedMembersFollowTheSteppingLaw) {
  for (const TimedCase& c : TimedCases()) {
    SCOPED_TRACE(c.name);
    // A fresh parent and target keep changes such as the parent offset of 100 out of the next
    // case.
    Transform* parent = NewObject("parent");
    Transform* t = NewObject("target", parent->gameObject());
    if (c.prepare) c.prepare(t);
    int calls = 0;
    pf::RoutineHandle h = Run(c.make(t, [&] { ++calls; }));
    const size_t last = c.timeline.size() - 1;
    for (size_t frame = 0; frame <= last; ++frame) {
      if (frame > 0) runner.Step();
      ExpectNear(c.read(t), c.timeline[frame], ("frame " + std::to_string(frame)).c_str());
      // The callback must come in the same frame as the end value, neither earlier nor later.
      EXPECT_EQ(calls, frame == last ? 1 : 0) << "frame " << frame;
    }
    EXPECT_TRUE(h->IsDone());
    runner.Step(3);
    ExpectNear(c.read(t), c.timeline[last], "after the end");
    EXPECT_EQ(calls, 1);
    pf::Destroy(parent->gameObject());
    runner.Step();
  }
}

TEST_F(AnimationTest, TimeScaleZeroHoldsAnimationsStill) {
  Transform* t = NewObject();
  pf::Time::SetTimeScale(0);
  bool done = false;
  Run(AnimationManager::ILocalMoveTo(t, Vec2{0, 0}, Vec2{4, 0}, 0.5f, [&] { done = true; }));
  // At scale 0 no animation time passes, so even 20 frames, where the move needs 4, leave it at
  // its start.
  runner.Step(20);
  ExpectNear(t->localPosition(), {0, 0, 0}, "frozen");
  EXPECT_FALSE(done);
  pf::Time::SetTimeScale(2);  // two of our frames per animation quarter become one
  runner.Step(2);
  EXPECT_TRUE(done);
  // The checks above do not abort the test on failure, so the scale is put back in that case too.
  pf::Time::SetTimeScale(1);
}

// With a range of 2, x stays in 10 to 12 and y in 20 to 22. The duration of 1 s is 8 frames, and
// the last step restores x and y but leaves z at 0 instead of the initial 3.
TEST_F(AnimationTest, RandomShakeStaysAboveAndRightOfItsOriginThenReturns) {
  Transform* t = NewObject();
  t->SetLocalPosition({10, 20, 3});
  int calls = 0;
  Run(AnimationManager::IRandomShake(t, 2, 1, [&] { ++calls; }));
  bool moved = false;
  for (int frame = 0; frame < 8; ++frame) {
    Vec3 p = t->localPosition();
    EXPECT_GE(p.x, 10);
    EXPECT_LE(p.x, 12);
    EXPECT_GE(p.y, 20);
    EXPECT_LE(p.y, 22);
    EXPECT_EQ(p.z, 0);
    moved = moved || p.x != 10 || p.y != 20;
    runner.Step();
  }
  EXPECT_TRUE(moved);
  ExpectNear(t->localPosition(), {10, 20, 0}, "restored");
  EXPECT_EQ(calls, 1);
}

// The 20 is the full width of the swing, so the angle flips between -10 and 10 and returns to 30
// only at the end. Progress of 0.125 / 0.5 = 0.25 per swing gives 4 swings of 2 frames, so the
// shake lasts 1 s, twice the duration passed in.
TEST_F(AnimationTest, ShakeZRotationSwingsAroundZeroAndCountsAFramePerSwing) {
  Transform* t = NewObject();
  t->SetLocalRotation(30);
  int calls = 0;
  // Each swing waits 0.25 s (two frames) but advances the progress by one frame (0.125 of 0.5).
  Run(AnimationManager::IShakeLocalZRotation(t, 20, 0.5f, 0.25f, [&] { ++calls; }));
  std::vector<float> seen;
  for (int frame = 0; frame <= 8; ++frame) {
    if (frame > 0) runner.Step();
    seen.push_back(t->localRotation());
  }
  EXPECT_EQ(seen, (std::vector<float>{-10, -10, 10, 10, -10, -10, 10, 10, 30}));
  EXPECT_EQ(calls, 1);
}

// The duration covers both legs: 1 s is 8 frames, 4 out and 4 back, so x moves by 1 per frame. The
// routine repeats until it is stopped through its handle, which leaves x where it was.
TEST_F(AnimationTest, BackAndForthShowsTheObjectAndAlternatesLegs) {
  Transform* t = NewObject();
  t->gameObject()->SetActive(false);
  pf::RoutineHandle h = Run(AnimationManager::ILocalMoveBackAndForthRepeat(t, Vec2{0, 0}, Vec2{4, 0}, 1));
  EXPECT_TRUE(t->gameObject()->activeSelf());
  std::vector<float> xs;
  for (int frame = 0; frame <= 12; ++frame) {
    if (frame > 0) runner.Step();
    xs.push_back(t->localPosition().x);
  }
  EXPECT_EQ(xs, (std::vector<float>{0, 1, 2, 3, 4, 3, 2, 1, 0, 1, 2, 3, 4}));
  EXPECT_FALSE(h->IsDone());
  host->StopCoroutine(h);
  runner.Step(2);
  EXPECT_EQ(t->localPosition().x, 4);
}

// Here 0.5 s is a full round trip for the back-and-forth move, 2 frames per leg, but a single pass
// of 4 frames for the repeated move, whose end value 4 never shows in rx.
TEST_F(AnimationTest, WorldBackAndForthAndRepeatedMove) {
  Transform* parent = NewObject("parent");
  parent->SetLocalPosition({10, 0, 0});
  Transform* w = NewObject("w", parent->gameObject());
  Transform* r = NewObject("r");
  Run(AnimationManager::IWorldMoveBackAndForthRepeat(w, Vec2{0, 0}, Vec2{0, 4}, 0.5f));
  Run(AnimationManager::ILocalMoveToRepeat(r, Vec2{0, 0}, Vec2{4, 0}, 0.5f));
  std::vector<float> wy, rx;
  for (int frame = 0; frame <= 6; ++frame) {
    if (frame > 0) runner.Step();
    wy.push_back(w->position().y);
    rx.push_back(r->localPosition().x);
  }
  EXPECT_EQ(wy, (std::vector<float>{0, 2, 4, 2, 0, 2, 4}));
  // Each pass starts over from `from` in the frame the last one reached `to`.
  EXPECT_EQ(rx, (std::vector<float>{0, 1, 2, 3, 0, 1, 2}));
}

TEST_F(AnimationTest, ChainsRunInOrderAndEachElementReadsItsStartWhenItStarts) {
  Transform* t = NewObject();
  std::vector<std::string> order;
  auto scale = [&](float to, const char* tag) {
    return AnimationManager::ILocalScaleTo(t, Vec2{to, to}, 0.25f, [&order, tag] { order.push_back(tag); });
  };
  // A chain inside a chain, and a three-chain, inside a chain of a list.
  std::vector<pf::Routine> list;
  list.push_back(AnimationManager::ConcateTwoAnimation(scale(2, "a"), scale(3, "b")));
  list.push_back(AnimationManager::ConcateThreeAnimation(scale(1, "c"), scale(0, "d"), scale(2, "e")));
  pf::RoutineHandle h = Run(AnimationManager::ConcateAnimations(std::move(list)));
  std::vector<float> xs;
  for (int frame = 0; frame <= 10; ++frame) {
    if (frame > 0) runner.Step();
    xs.push_back(t->localScale().x);
  }
  // Five animations of 2 frames take 10 steps, with no frame lost at the joins. The second starts
  // from the 2 the first left, so its midpoint is 2.5; had it read the scale of 1 when it was
  // built, the midpoint would be 2.
  EXPECT_EQ(xs, (std::vector<float>{1, 1.5f, 2, 2.5f, 3, 2, 1, 0.5f, 0, 1, 2}));
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  EXPECT_TRUE(h->IsDone());
}

// The next routine is asked for only when the previous one has ended, and an empty optional ends
// the chain. The token's use count tells how many copies of the sequence are alive, and so when a
// chain lets go of its own.
TEST_F(AnimationTest, SequenceChainAsksLazilyAndReleasesTheSequence) {
  Transform* t = NewObject();
  auto token = std::make_shared<int>(0);
  int asked = 0;
  auto sequence = [t, token, &asked]() -> std::optional<pf::Routine> {
    if (asked >= 3) return std::nullopt;
    ++asked;
    return AnimationManager::ILocalMoveTo(t, Vec2{0, 0}, Vec2{1, 0}, 0.25f);
  };
  pf::RoutineHandle h = Run(AnimationManager::ConcateAnimations(AnimationManager::RoutineSequence(sequence)));
  EXPECT_EQ(asked, 1);
  runner.Step(2);  // the first ends, the second is asked for
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(token.use_count(), 3);  // here, in `sequence`, and in the running chain
  host->StopCoroutine(h);
  // Stopping must free the chain's copy at once, even though the handle is still held.
  EXPECT_EQ(token.use_count(), 2);

  // The counter is captured by reference and already stands at 2, so this chain gets one routine
  // and then nullopt.
  pf::RoutineHandle ended = Run(AnimationManager::ConcateAnimations(AnimationManager::RoutineSequence(sequence)));
  runner.Step(10);
  EXPECT_TRUE(ended->IsDone());
  EXPECT_EQ(token.use_count(), 2);

  pf::RoutineHandle empty = Run(AnimationManager::ConcateAnimations(std::vector<pf::Routine>{}));
  EXPECT_TRUE(empty->IsDone());
  pf::RoutineHandle none = Run(AnimationManager::ConcateAnimations(AnimationManager::RoutineSequence{}));
  EXPECT_TRUE(none->IsDone());
}

// Stopping freezes the value: 2 of 8 frames leave x at 2. Growing from 1 to 3 reaches 2 after 4
// frames, and the replacement starts from there, so the first of its two frames gives 1.
TEST_F(AnimationTest, StoppingOrReplacingLeavesTheLastValueWithoutCallback) {
  Transform* t = NewObject();
  bool first_done = false, second_done = false;
  pf::RoutineHandle first =
      Run(AnimationManager::ILocalMoveTo(t, Vec2{0, 0}, Vec2{8, 0}, 1, [&] { first_done = true; }));
  runner.Step(2);
  EXPECT_EQ(t->localPosition().x, 2);
  host->StopCoroutine(first);
  runner.Step(2);
  EXPECT_EQ(t->localPosition().x, 2);
  // The replacement scales from where the old one left it.
  t->SetLocalScale({1, 1, 1});
  pf::RoutineHandle grow = Run(AnimationManager::ILocalScaleTo(t, Vec2{3, 3}, 1));
  runner.Step(4);
  host->StopCoroutine(grow);
  EXPECT_EQ(t->localScale().x, 2);
  Run(AnimationManager::ILocalScaleTo(t, Vec2{0, 0}, 0.25f, [&] { second_done = true; }));
  runner.Step();
  EXPECT_EQ(t->localScale().x, 1);
  runner.Step(5);
  EXPECT_FALSE(first_done);
  EXPECT_TRUE(second_done);
  EXPECT_EQ(t->localScale().x, 0);
}

// Both routines write absolute positions in each frame, and the one started later writes last: -8
// * 2 / 8 = -2. Added increments would have cancelled out at 0.
TEST_F(AnimationTest, TwoRoutinesOnOneValueTheLaterStartedWins) {
  Transform* t = NewObject();
  Run(AnimationManager::ILocalMoveTo(t, Vec2{0, 0}, Vec2{8, 0}, 1));
  Run(AnimationManager::ILocalMoveTo(t, Vec2{0, 0}, Vec2{-8, 0}, 1));
  runner.Step(2);
  EXPECT_EQ(t->localPosition().x, -2);
}

TEST_F(AnimationTest, DestroyedTargetEndsTheRoutineQuietly) {
  Transform* t = NewObject();
  bool done = false;
  pf::RoutineHandle h = Run(AnimationManager::ILocalScaleTo(t, Vec2{2, 2}, 0.5f, [&] { done = true; }));
  runner.Step();
  pf::Destroy(t->gameObject());
  // Six frames exceed the 3 the scaling had left, so the flag would be set if the routine were
  // still running.
  runner.Step(6);
  EXPECT_TRUE(h->IsDone());
  EXPECT_FALSE(done);
  // A routine built for nothing ends at once.
  EXPECT_TRUE(Run(AnimationManager::ILocalMoveTo(nullptr, Vec2{}, Vec2{1, 1}, 1))->IsDone());
}

TEST_F(AnimationTest, ChildWalkUtilities) {
  Transform* root = NewObject("root");
  Transform* a = NewObject("a", root->gameObject());
  Transform* b = NewObject("b", root->gameObject());
  Transform* a1 = NewObject("a1", a->gameObject());
  std::vector<std::string> names;
  // Only direct children are visited, in creation order, so a1 is not among the names.
  AnimationManager::ForeachChild(root, [&](Transform* c) { names.push_back(c->gameObject()->Name()); });
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
  AnimationManager::ForeachChild(root, nullptr);

  // Each object is switched off by itself, so each check proves that SetAllActive reached that
  // object, the root and the nested a1 included.
  for (Transform* x : {root, a, b, a1}) x->gameObject()->SetActive(false);
  AnimationManager::SetAllActive(root);
  for (Transform* x : {root, a, b, a1}) EXPECT_TRUE(x->gameObject()->activeSelf()) << x->gameObject()->Name();

  AnimationManager::SetLocalZDeg(a1, 45);
  EXPECT_EQ(a1->localRotation(), 45);
}

}  // namespace
