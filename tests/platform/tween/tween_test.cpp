/*
 * Runs tweens in a headless engine one frame at a time and checks the values they write and the
 * moments their callbacks fire. The tests start tweens or sequences, step a runner a known number
 * of frames and then read the target. The fixture's frame lasts 1/8 s, so eight steps make a
 * second and a 1 s tween stands halfway after four. Callbacks built by Note put a label and the
 * current frame number into a shared log, so comparing one vector checks order and timing
 * together.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/core/time.h"
#include "platform/tween/tween.h"

namespace {

using pf::Ease;
using pf::GameObject;
using pf::Tween;
using pf::Tweens;
using pf::Vec3;

// Stand-ins for the parts that can be faded: methods, an alpha field, a colour field.
struct SpriteLike : pf::Component {
  // Both the alpha and the colour accessors work on this one value, so a fade must leave r, g and
  // b as they were.
  pf::Color c = pf::Color::White();
  pf::Color color() const { return c; }
  void SetColor(pf::Color v) { c = v; }
  float alpha() const { return c.a; }
  void SetAlpha(float a) { c.a = a; }
};
struct GroupLike : pf::Component {
  float alpha = 1;
};
// With no alpha of its own, this type can only be faded through color.a, the same float that a
// colour tween writes.
struct GraphicLike : pf::Component {
  pf::Color color = pf::Color::White();
};

class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    log.clear();
  }
  // Frames of 1/8 s add up exactly.
  pf::HeadlessRunner runner{1, 0.125};
  std::vector<std::string> log;

  // The text is captured by value, but the frame number is read when the callback runs, so the
  // entry tells when it fired, not when it was made.
  std::function<void()> Note(std::string what) {
    return [this, what] { log.push_back(what + "@" + std::to_string(pf::Time::frameCount())); };
  }
  GameObject* Object(const std::string& name = "o") { return GameObject::Create(name); }
};

TEST_F(TweenTest, EasesGiveTheirValuesOnTheClock) {
  struct Case {
    Ease ease;
    float at_quarter, at_half, at_three_quarters;
  };
  // Quarter points tell the curves apart, since the InOut eases all give 0.5 at the middle. For
  // example, OutQuad at 0.25 is 1 - 0.75 * 0.75 = 0.4375, and InExpo is 2 to the power 10 * (0.25
  // - 1) = -7.5, about 0.00552.
  const Case cases[] = {
      {Ease::Linear, 0.25f, 0.5f, 0.75f},
      {Ease::InQuad, 0.0625f, 0.25f, 0.5625f},
      {Ease::OutQuad, 0.4375f, 0.75f, 0.9375f},
      {Ease::InOutQuad, 0.125f, 0.5f, 0.875f},
      {Ease::InQuint, 0.0009765625f, 0.03125f, 0.2373046875f},
      {Ease::OutQuint, 0.7626953125f, 0.96875f, 0.9990234375f},
      {Ease::InOutQuint, 0.015625f, 0.5f, 0.984375f},
      {Ease::InExpo, 0.0055242717f, 0.03125f, 0.1767766953f},
      {Ease::OutExpo, 0.8232233047f, 0.96875f, 0.9944757283f},
      {Ease::InOutExpo, 0.015625f, 0.5f, 0.984375f},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(static_cast<int>(tc.ease));
    // The ends must be exact. The plain exponential formula would give 2 to the power -10 at 0, so
    // the Expo curves need their ends pinned.
    EXPECT_EQ(pf::EaseValue(tc.ease, 0), 0);
    EXPECT_EQ(pf::EaseValue(tc.ease, 1), 1);
    float value = -1;
    bool done = false;
    // The lambdas hold references to this pass's locals, so the tween has to finish before the
    // pass ends; the eight frames stepped below cover its full second.
    Tweens::Float(0, 10, 1, [&](float v) { value = v; }).SetEase(tc.ease).OnComplete([&] { done = true; });
    runner.Step(2);  // 0.25 s
    EXPECT_NEAR(value, 10 * tc.at_quarter, 1e-4f);
    runner.Step(2);
    EXPECT_NEAR(value, 10 * tc.at_half, 1e-4f);
    runner.Step(2);
    EXPECT_NEAR(value, 10 * tc.at_three_quarters, 1e-4f);
    EXPECT_FALSE(done);
    runner.Step(2);
    EXPECT_EQ(value, 10);  // exactly
    EXPECT_TRUE(done);
  }
}

TEST_F(TweenTest, TransformTweensReachTheirValues) {
  struct Case {
    const char* name;
    std::function<Tween(GameObject*)> start;
    std::function<float(GameObject*)> read;
    float at_half, at_end;
  };
  // Some readers fold two axes into one number: x + 10 * y is 2 + 10 halfway through Move and 4 +
  // 20 at its end. In ScaleX the y scale must stay 1, so it adds a constant 10 and an unwanted
  // change on y would show.
  const Case cases[] = {
      {"Move", [](GameObject* o) { return Tweens::Move(o->transform(), {4, 2, 0}, 1); },
       [](GameObject* o) { return o->transform().position().x + 10 * o->transform().position().y; }, 2 + 10, 4 + 20},
      {"LocalMove under a parent",
       [](GameObject* o) {
         o->SetParent(GameObject::Create("parent"));
         // The parent stands at x = 10, so the world x read below is 10 plus the local x: 11
         // halfway and 12 at the end.
         o->Parent()->transform().SetPosition({10, 0, 0});
         return Tweens::LocalMove(o->transform(), {2, 0, 0}, 1);
       },
       [](GameObject* o) { return o->transform().position().x; }, 11, 12},
      {"MoveY relative",
       [](GameObject* o) {
         // Starting at y = 1 separates relative from absolute: the end is 1 + 3 = 4 and the middle
         // 2.5, where an absolute move would end at 3.
         o->transform().SetPosition({0, 1, 0});
         return Tweens::MoveY(o->transform(), 3, 1).SetRelative();
       },
       [](GameObject* o) { return o->transform().position().y; }, 2.5f, 4},
      {"LocalMoveX", [](GameObject* o) { return Tweens::LocalMoveX(o->transform(), -2, 1); },
       [](GameObject* o) { return o->transform().localPosition().x; }, -1, -2},
      {"Scale", [](GameObject* o) { return Tweens::Scale(o->transform(), 3, 1); },
       [](GameObject* o) { return o->transform().localScale().y; }, 2, 3},
      {"ScaleX", [](GameObject* o) { return Tweens::ScaleX(o->transform(), 0, 1); },
       [](GameObject* o) { return o->transform().localScale().x + 10 * o->transform().localScale().y; }, 10.5f, 10},
      {"Rotate the short way",
       [](GameObject* o) {
         // From 350 to 10 the short way is 20 degrees forward, so halfway reads 360, not wrapped
         // to 0, while the finished tween reads the requested 10 rather than 370.
         o->transform().SetRotation(350);
         return Tweens::Rotate(o->transform(), 10, 1);
       },
       [](GameObject* o) { return o->transform().rotation(); }, 360, 10},
      {"Rotate as numbers",
       [](GameObject* o) {
         // Here the angles count as plain numbers, so the turn runs backwards through (350 + 10) /
         // 2 = 180.
         o->transform().SetRotation(350);
         return Tweens::LocalRotate(o->transform(), 10, 1, pf::RotateMode::Beyond360);
       },
       [](GameObject* o) { return o->transform().localRotation(); }, 180, 10},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    // A new object for each case keeps the position, rotation or parent set by one case out of the
    // next.
    GameObject* o = Object();
    Tween t = tc.start(o);
    runner.Step(4);
    EXPECT_NEAR(tc.read(o), tc.at_half, 1e-4f);
    EXPECT_TRUE(t.IsActive());
    runner.Step(4);
    EXPECT_EQ(tc.read(o), tc.at_end);
    EXPECT_TRUE(t.IsComplete());
  }
}

TEST_F(TweenTest, FadesAndColoursReachAnythingWithAnAlphaOrAColour) {
  GameObject* o = Object();
  auto* sprite = o->AddComponent<SpriteLike>();
  auto* group = o->AddComponent<GroupLike>();
  auto* graphic = o->AddComponent<GraphicLike>();
  // The three calls look the same but reach the alpha in different ways: through methods, an alpha
  // field and the alpha of a colour field.
  Tweens::Fade(sprite, 0, 1);
  Tweens::Fade(group, 0.5f, 1);
  Tweens::Fade(graphic, 0, 1);
  Tweens::ColorTo(graphic, pf::Color(0, 0, 1, 0), 1);  // the later tween wins the alpha
  runner.Step(4);
  EXPECT_NEAR(sprite->c.a, 0.5f, 1e-6f);
  EXPECT_NEAR(group->alpha, 0.75f, 1e-6f);
  // White to blue takes red from 1 to 0, so it is 0.5 here, while blue is 1 at both ends and must
  // not dip on the way.
  EXPECT_NEAR(graphic->color.r, 0.5f, 1e-6f);
  EXPECT_NEAR(graphic->color.b, 1, 1e-6f);
  runner.Step(4);
  EXPECT_EQ(sprite->c, pf::Color(1, 1, 1, 0));
  EXPECT_EQ(group->alpha, 0.5f);
  EXPECT_EQ(graphic->color, pf::Color(0, 0, 1, 0));
  // Generic getter and setter.
  float value = 2;
  // The start value comes from the getter, which gives 2, so after 0.25 s of 0.5 s the value is
  // halfway from 2 to 4.
  Tweens::To(o, [&] { return value; }, [&](float v) { value = v; }, 4, 0.5f);
  runner.Step(2);
  EXPECT_NEAR(value, 3, 1e-6f);
}

TEST_F(TweenTest, PathsRunThroughTheirPointsAtAnEvenSpeed) {
  GameObject* o = Object();
  // The object's own position, the origin, is the path's first point. The length is 1 + 1 = 2 over
  // 2 s, one unit a second, so the corner is reached after eight frames.
  Tweens::Path(o->transform(), {{1, 0, 0}, {1, 1, 0}}, 2, pf::PathType::Linear);
  runner.Step(4);  // a quarter of the length
  EXPECT_NEAR(o->transform().position().x, 0.5f, 1e-5f);
  runner.Step(4);
  EXPECT_NEAR(o->transform().position().x, 1, 1e-5f);
  EXPECT_NEAR(o->transform().position().y, 0, 1e-5f);
  runner.Step(8);
  EXPECT_EQ(o->transform().position(), (Vec3{1, 1, 0}));

  // A curved arc over a middle point: symmetric, so it passes the middle point halfway.
  GameObject* arc = Object("arc");
  Tweens::Path(arc->transform(), {{1, 1, 0}, {2, 0, 0}}, 2, pf::PathType::CatmullRom, 10);
  // Starts below the path's smallest x, so the first frame passes the rising check as well.
  float last_x = -1;
  for (int frame = 1; frame <= 16; ++frame) {
    runner.Step();
    Vec3 p = arc->transform().position();
    EXPECT_GT(p.x, last_x);
    // The last frame is left out because the arc comes back down to y = 0 there.
    if (frame < 16) {
      EXPECT_GT(p.y, 0);
    }
    if (frame == 8) {
      EXPECT_NEAR(p.x, 1, 0.02f);
      EXPECT_NEAR(p.y, 1, 0.02f);
    }
    last_x = p.x;
  }
  EXPECT_EQ(arc->transform().position(), (Vec3{2, 0, 0}));
}

TEST_F(TweenTest, SequenceTimingsFollowAppendJoinInsertIntervalAndCallbacks) {
  GameObject* o = Object();
  pf::Sequence s = Tweens::Sequence();
  s.Append(Tweens::MoveX(o->transform(), 1, 1).OnComplete(Note("move")))    // 0 .. 1
      .Join(Tweens::ScaleX(o->transform(), 2, 0.5f).OnComplete(Note("join")))  // 0 .. 0.5
      .AppendInterval(0.5f)                                                 // 1 .. 1.5
      .AppendCallback(Note("callback"))                                     // 1.5
      .Insert(0.25f, Tweens::DelayedCall(0, Note("insert")))                // 0.25
      .Append(Tweens::MoveY(o->transform(), 1, 0.5f).OnComplete(Note("last")))  // 1.5 .. 2
      .JoinCallback(Note("join callback"))                                  // 1.5
      .PrependInterval(0.25f)                                               // everything 0.25 later
      .OnComplete(Note("sequence"));
  // The longest chain is 1 + 0.5 + 0.5 = 2 s, and the prepended interval makes it 2.25 s. The
  // joined and inserted parts lie inside that span and add nothing.
  EXPECT_FLOAT_EQ(s.Duration(), 2.25f);
  runner.Step(20);
  // Frames of 0.125 s: frame n ends at n / 8 seconds.
  EXPECT_EQ(log, (std::vector<std::string>{"insert@4", "join@6", "move@10", "callback@14", "join callback@14",
                                            "last@18", "sequence@18"}));
  // The second move started from where the first left x.
  EXPECT_EQ(o->transform().position(), (Vec3{1, 1, 0}));
}

TEST_F(TweenTest, OneLongFrameRunsEveryStepOfASequenceInOrder) {
  GameObject* o = Object();
  pf::Sequence s = Tweens::Sequence();
  // The second callback reads x while the sequence is still being worked through, so "x=5" shows
  // that the move was brought to its end value before the next step ran.
  s.AppendCallback(Note("a"))
      .Append(Tweens::MoveX(o->transform(), 5, 0.1f))
      .AppendCallback([&] { log.push_back("x=" + std::to_string(int(o->transform().position().x))); })
      .AppendInterval(0.02f)
      .AppendCallback(Note("b"));
  // The steps need 0.1 + 0.02 = 0.12 s, a little less than the frame.
  runner.Step();  // 0.125 s covers all of it
  EXPECT_EQ(log, (std::vector<std::string>{"a@1", "x=5", "b@1"}));
  EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, RingOfPopsKeepsItsSpacing) {
  // Five bubbles: each waits k x 0.03 s, pops, and is destroyed 0.03 s later; the last one ends
  // the list.
  pf::HeadlessRunner fine{1, 0.01};
  // Sequence k pops at k * 0.03 s and destroys at (k + 1) * 0.03 s. With frames of 0.01 s, pop 2
  // falls on frame 6 and its destroy on frame 9, the same frame as pop 3.
  for (int k = 0; k < 5; ++k) {
    pf::Sequence s = Tweens::Sequence();
    s.AppendInterval(k * 0.03f).AppendCallback(Note("pop" + std::to_string(k))).AppendInterval(0.03f);
    s.AppendCallback(Note("destroy" + std::to_string(k)));
    if (k == 4) s.AppendCallback(Note("end"));
  }
  fine.Step(20);
  // Sequences run in the order they were made.
  EXPECT_EQ(log, (std::vector<std::string>{"pop0@1", "destroy0@3", "pop1@3", "destroy1@6", "pop2@6", "destroy2@9",
                                            "pop3@9", "destroy3@12", "pop4@12", "destroy4@15", "end@15"}));
}

TEST_F(TweenTest, KillStopsOrCompletesATargetsTweens) {
  struct Case {
    const char* name;
    std::function<int(GameObject*, SpriteLike*)> kill;
    // A value of 0.5 means the tween stopped halfway, where it was when killed; otherwise it
    // reached its end, 1 for x and 0 for alpha.
    float x_after, alpha_after;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {"kill the object: its components' tweens go too", [](GameObject* o, SpriteLike*) { return Tweens::Kill(o); },
       0.5f, 0.5f, {}},
      {"kill the component only", [](GameObject*, SpriteLike* s) { return Tweens::Kill(s); }, 1, 0.5f, {"move"}},
      {"kill completing", [](GameObject* o, SpriteLike*) { return Tweens::Kill(o, true); }, 1, 0, {"move", "fade"}},
      {"kill all", [](GameObject*, SpriteLike*) { return Tweens::KillAll(); }, 0.5f, 0.5f, {}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    log.clear();
    GameObject* o = Object();
    o->transform().SetPosition({0, 0, 0});
    auto* sprite = o->AddComponent<SpriteLike>();
    // These entries carry no frame number, since the frame count differs from case to case and the
    // expected notes are fixed text.
    Tweens::MoveX(o->transform(), 1, 1).OnComplete([this] { log.push_back("move"); });
    Tweens::Fade(sprite, 0, 1).OnComplete([this] { log.push_back("fade"); });
    runner.Step(4);
    EXPECT_TRUE(Tweens::IsTweening(o));
    // The kill reports how many tweens it hit, so a result above 0 proves that it found something
    // at all.
    EXPECT_GT(tc.kill(o, sprite), 0);
    runner.Step(4);
    EXPECT_NEAR(o->transform().position().x, tc.x_after, 1e-6f);
    EXPECT_NEAR(sprite->c.a, tc.alpha_after, 1e-6f);
    EXPECT_EQ(log, tc.notes);
    // Clears whatever a case left running before the next one starts with new objects.
    Tweens::KillAll();
    runner.Step();
  }
}

TEST_F(TweenTest, KillReachesIntoSequencesAndTheSequenceGoesOn) {
  GameObject* a = Object("a");
  GameObject* b = Object("b");
  pf::Sequence s = Tweens::Sequence();
  // Both moves share the slot from 0 to 0.5 s, so killing one leaves the other to carry the
  // sequence on to its callback.
  s.Append(Tweens::MoveX(a->transform(), 1, 0.5f)).Join(Tweens::MoveX(b->transform(), 1, 0.5f));
  s.AppendCallback(Note("after"));
  runner.Step(2);
  EXPECT_TRUE(Tweens::IsTweening(a));
  EXPECT_EQ(Tweens::Kill(a), 1);
  EXPECT_FALSE(Tweens::IsTweening(a));
  runner.Step(4);
  // Two of four frames had run when the kill came, so x stays at 0.5.
  EXPECT_NEAR(a->transform().position().x, 0.5f, 1e-6f);
  EXPECT_EQ(b->transform().position().x, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"after@4"}));
}

TEST_F(TweenTest, DestroyedTargetsTweensDieWithIt) {
  GameObject* gone = Object("gone");
  GameObject* kept = Object("kept");
  Tweens::MoveX(gone->transform(), 1, 1).OnComplete(Note("gone move"));
  // A sequence with a child on the destroyed object skips it and goes on.
  pf::Sequence s = Tweens::Sequence();
  // The lost child keeps its time slot: the second move still runs from 0.5 to 1 s, which puts the
  // callback on frame 8 and not earlier.
  s.Append(Tweens::Scale(gone->transform(), 2, 0.5f).OnComplete(Note("gone scale")))
      .Append(Tweens::MoveX(kept->transform(), 1, 0.5f))
      .AppendCallback(Note("sequence callback"));
  // A sequence tied to the destroyed object dies with it.
  pf::Sequence tied = Tweens::Sequence();
  // SetTarget is the only link to the object here, since an interval and a callback have no target
  // of their own.
  tied.AppendInterval(0.5f).AppendCallback(Note("tied")).SetTarget(gone);
  runner.Step(2);
  pf::Destroy(gone);
  runner.Step(10);
  EXPECT_EQ(log, (std::vector<std::string>{"sequence callback@8"}));
  EXPECT_EQ(kept->transform().position().x, 1);
  // Nothing may linger, neither the tweens on the destroyed object nor the sequences that finished
  // or died.
  EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, DelaysLoopsPausesAndTimeScale) {
  GameObject* o = Object();
  // OnStart fires when the delay is over, not when the tween is made: 0.5 s is four frames, hence
  // "start@4", with x still at 0 on that frame.
  Tween delayed = Tweens::MoveX(o->transform(), 1, 0.5f).SetDelay(0.5f).OnStart(Note("start"));
  runner.Step(4);
  EXPECT_EQ(o->transform().position().x, 0);
  runner.Step(2);
  EXPECT_NEAR(o->transform().position().x, 0.5f, 1e-6f);
  EXPECT_EQ(log, (std::vector<std::string>{"start@4"}));
  delayed.Pause();
  // The paused time must not count, so the two frames after Play finish the remaining 0.25 s.
  runner.Step(4);
  EXPECT_NEAR(o->transform().position().x, 0.5f, 1e-6f);
  delayed.Play();
  runner.Step(2);
  EXPECT_EQ(o->transform().position().x, 1);

  // Loops: restart jumps back, yoyo comes back.
  float restart = 0, yoyo = 0;
  Tweens::Float(0, 1, 0.5f, [&](float v) { restart = v; }).SetLoops(2);
  Tweens::Float(0, 1, 0.5f, [&](float v) { yoyo = v; }).SetLoops(2, pf::LoopType::Yoyo).OnComplete(Note("yoyo"));
  runner.Step(5);  // 0.625 s: 0.125 into the second loop
  // A quarter of the way into the second pass, restart counts up again to 0.25 while yoyo runs
  // down from 1 to 0.75.
  EXPECT_NEAR(restart, 0.25f, 1e-6f);
  EXPECT_NEAR(yoyo, 0.75f, 1e-6f);
  runner.Step(3);
  EXPECT_EQ(restart, 1);
  EXPECT_EQ(yoyo, 0);
  EXPECT_EQ(log.back(), "yoyo@20");

  // Scaled tweens stand still at time scale 0; real-time ones go on.
  float scaled = 0, real = 0;
  Tweens::Float(0, 1, 1, [&](float v) { scaled = v; });
  // Passing true puts this tween on real time, so the four frames below move it to 0.5 although
  // the time scale is 0.
  Tweens::Float(0, 1, 1, [&](float v) { real = v; }).SetUpdate(true);
  pf::Time::SetTimeScale(0);
  runner.Step(4);
  EXPECT_EQ(scaled, 0);
  EXPECT_NEAR(real, 0.5f, 1e-6f);
  // Frames were still counted while time stood still, from 20 to 24, so the delayed call below is
  // due two frames later, on 26.
  pf::Time::SetTimeScale(1);

  // A delayed call.
  Tweens::DelayedCall(0.25f, Note("called"));
  runner.Step(2);
  EXPECT_EQ(log.back(), "called@26");
}

TEST_F(TweenTest, TweenMadeInATweenCallbackStartsTheNextFrame) {
  GameObject* o = Object();
  // The call fires on the first frame and the move it creates must not advance in that same frame.
  // On the second it covers 0.125 of 0.25 s.
  Tweens::DelayedCall(0, [&] { Tweens::MoveX(o->transform(), 1, 0.25f); });
  runner.Step();
  EXPECT_EQ(o->transform().position().x, 0);
  runner.Step();
  EXPECT_NEAR(o->transform().position().x, 0.5f, 1e-6f);
}

TEST_F(TweenTest, ShakesStayWithinTheirStrengthAndEndWhereTheyBegan) {
  GameObject* o = Object();
  o->transform().SetLocalPosition({3, 4, 1});
  o->transform().SetLocalRotation(30);
  Tweens::ShakePosition(o->transform(), 1, 0.5f);
  Tweens::ShakeRotation(o->transform(), 1, 20);
  bool moved = false;
  // Checks the seven frames before the end; the eighth, stepped after the loop, must restore the
  // start values exactly.
  for (int i = 0; i < 7; ++i) {
    runner.Step();
    Vec3 p = o->transform().localPosition();
    EXPECT_LE(std::abs(p.x - 3), 0.5f + 1e-5f);
    EXPECT_LE(std::abs(p.y - 4), 0.5f + 1e-5f);
    EXPECT_EQ(p.z, 1);
    EXPECT_LE(std::abs(o->transform().localRotation() - 30), 20 + 1e-4f);
    // Without this flag, a shake that did nothing would pass all the range checks.
    moved = moved || p.x != 3 || p.y != 4;
  }
  EXPECT_TRUE(moved);
  runner.Step();
  EXPECT_EQ(o->transform().localPosition(), (Vec3{3, 4, 1}));
  EXPECT_EQ(o->transform().localRotation(), 30);
}

TEST_F(TweenTest, EmptyHandlesAndMisuseAreHarmless) {
  // A handle with no tween behind it must still accept the whole chain of setters and a kill.
  Tween empty;
  empty.SetEase(Ease::OutQuad).SetDelay(1).OnComplete([] {});
  empty.Kill(true);
  EXPECT_FALSE(empty.IsActive());
  // The cast gives the null pointer a type, which the call needs to choose how to fade. The result
  // is an inactive handle and a log message.
  EXPECT_FALSE(Tweens::Fade(static_cast<SpriteLike*>(nullptr), 0, 1).IsActive());
  EXPECT_TRUE(pf::Log::Contains("without a target"));
  // A tween that already runs cannot join a sequence.
  GameObject* o = Object();
  Tween running = Tweens::MoveX(o->transform(), 1, 1);
  runner.Step();
  pf::Sequence s = Tweens::Sequence();
  s.Append(running);
  EXPECT_TRUE(pf::Log::Contains("only a new tween"));
  // The refused tween goes on by itself: one frame before the Append and seven after make its full
  // second.
  runner.Step(7);
  EXPECT_EQ(o->transform().position().x, 1);
}

}  // namespace
