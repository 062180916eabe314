/*
 * Steps animators and particle emitters through a headless engine and checks states, parameters,
 * particles and drawn rectangles. As a frame lasts 1/8 s, a state of 0.25 s takes two steps and
 * one of 0.5 s takes four. The animator tests set triggers or parameters between steps, because
 * transitions are taken while a frame runs. The last test also hooks a recording renderer to the
 * engine, so that stepping draws as well.
 */
#include "platform/core/time.h"
#include "ui_test_util.h"

namespace {

using uitest::RecordingRenderer;

// Frames of 1/8 s keep the state times exact.
class AnimTest : public ::testing::Test {
 protected:
  void SetUp() override { pf::Log::SetQuiet(true); }
  pf::HeadlessRunner runner{1, 0.125};
};

TEST_F(AnimTest, StatesRunForTheirLengthAndTriggersMoveBetweenThem) {
  auto* animator = pf::GameObject::Create("popup")->AddComponent<pf::Animator>();
  std::vector<std::string> log;
  // These references are used after further AddState calls, so the animator must keep its states
  // at a fixed address as more are added.
  auto& open = animator->AddState("Open", 0.25f);
  auto& idle = animator->AddState("Idle", 0.25f, true);
  auto& close = animator->AddState("Close", 0.5f);
  // The text is cut to four characters, so 0.5 is logged as "0.50".
  open.onUpdate = [&](float t) { log.push_back("open " + std::to_string(t).substr(0, 4)); };
  open.onExit = [&] { log.push_back("open exit"); };
  idle.onEnter = [&] { log.push_back("idle enter"); };
  close.onEnter = [&] { log.push_back("close enter"); };
  animator->onStateEnd.Add([&](const std::string& s) { log.push_back(s + " end"); });
  animator->AddTransition("Open", "Idle").AtExitTime(1);
  // This transition can leave whichever state is running, but it needs the trigger, which is used
  // up when it fires.
  animator->AddTransition(pf::Animator::kAnyState, "Close").OnTrigger("Close");

  runner.Step();
  EXPECT_TRUE(animator->IsInState("Open"));
  // One frame of 0.125 s is half of the state's 0.25 s.
  EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.5f);
  runner.Step();
  EXPECT_TRUE(animator->IsInState("Idle"));
  // The first frame logs two updates, one at 0 on entry and one after its time has passed. On the
  // second, the end is reported before the exit, and the exit before the next state's enter.
  EXPECT_EQ(log, (std::vector<std::string>{"open 0.00", "open 0.50", "open 1.00", "Open end", "open exit",
                                           "idle enter"}));

  // A looping state ends once per pass and stays.
  log.clear();
  runner.Step(4);
  EXPECT_TRUE(animator->IsInState("Idle"));
  EXPECT_EQ(log, (std::vector<std::string>{"Idle end", "Idle end"}));

  // A trigger taken back before the animator steps does nothing.
  animator->SetTrigger("Close");
  animator->ResetTrigger("Close");
  runner.Step();
  EXPECT_TRUE(animator->IsInState("Idle"));

  log.clear();
  animator->SetTrigger("Close");
  runner.Step();
  EXPECT_TRUE(animator->IsInState("Close"));
  EXPECT_FALSE(animator->IsTriggerSet("Close"));  // used up
  // Close started at 0 on the frame of its trigger, so three more frames give 0.375 / 0.5 = 0.75.
  runner.Step(3);
  EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.75f);
  runner.Step();
  // Idle finished its third pass on the frame the trigger moved it on.
  EXPECT_EQ(log, (std::vector<std::string>{"Idle end", "close enter", "Close end"}));
  runner.Step(3);  // a finished state stays where it ended
  EXPECT_TRUE(animator->IsInState("Close"));
  // Unlike the looping Idle, Close reports its end once, so the log does not grow.
  EXPECT_EQ(log.size(), 3u);
}

TEST_F(AnimTest, ParametersPlayAndTimeScale) {
  auto* animator = pf::GameObject::Create("fox")->AddComponent<pf::Animator>();
  animator->AddState("Idle", 1, true);
  animator->AddState("Happy", 0.5f);
  animator->AddState("Sad", 0.5f);
  animator->AddTransition("Idle", "Happy").WhenInt("mood", pf::Animator::Compare::Greater, 2);
  animator->AddTransition("Idle", "Sad").WhenBool("sad", true);
  animator->AddTransition("Happy", "Idle").AtExitTime();
  animator->AddTransition("Sad", "Idle").AtExitTime();

  runner.Step();
  // Greater is strict: 2 sits on the limit and must not start the transition, while 3 does.
  animator->SetInteger("mood", 2);
  runner.Step();
  EXPECT_TRUE(animator->IsInState("Idle"));
  animator->SetInteger("mood", 3);
  runner.Step();
  EXPECT_TRUE(animator->IsInState("Happy"));
  // Reset before Happy ends, or the condition would still hold on the return to Idle and lead back
  // into Happy.
  animator->SetInteger("mood", 0);
  runner.Step(4);
  EXPECT_TRUE(animator->IsInState("Idle"));
  animator->SetBool("sad", true);
  runner.Step();
  EXPECT_TRUE(animator->IsInState("Sad"));

  // Play jumps straight into a state; unknown names are refused.
  EXPECT_TRUE(animator->Play("Happy", 0.5f));
  EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.5f);
  EXPECT_FALSE(animator->Play("Missing"));

  // Scaled time stops with the time scale; an unscaled animator keeps going.
  pf::Time::SetTimeScale(0);
  runner.Step(2);
  EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.5f);
  animator->useUnscaledTime = true;
  runner.Step();
  // One unscaled frame adds 0.125 / 0.5 = 0.25.
  EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.75f);
  pf::Time::SetTimeScale(1);

  // Re-enabling starts again from the default state.
  animator->SetEnabled(false);
  animator->SetEnabled(true);
  // Checked before another step, since sad was set to true above and a frame could lead on from
  // Idle to Sad.
  EXPECT_TRUE(animator->IsInState("Idle"));
}

TEST_F(AnimTest, EmitterBurstsAgesAndFallsOnScaledTime) {
  auto* emitter = pf::GameObject::Create("pop")->AddComponent<pf::ParticleEmitter>();
  emitter->rateOverTime = 0;
  emitter->bursts = {{0, 10}};
  emitter->startLifetime = 0.5f;
  // With no starting speed, the velocity checked below comes from gravity alone.
  emitter->startSpeed = 0;
  emitter->gravity = {0, -10};
  emitter->loop = false;
  emitter->duration = 1;
  runner.Step();
  EXPECT_EQ(emitter->particleCount(), 10);
  runner.Step(3);
  ASSERT_EQ(emitter->particleCount(), 10);
  // Four frames have run but the particles do not fall on the frame that makes them, so the value
  // is 3 * 0.125 * -10.
  EXPECT_FLOAT_EQ(emitter->particles()[0].velocity.y, -3.75f);  // three steps of gravity
  EXPECT_LT(emitter->particles()[0].position.y, 0);
  runner.Step();
  EXPECT_EQ(emitter->particleCount(), 0);  // half a second old
  // The emitter's own duration of 1 s is not over at 0.625 s, even with no particles left.
  EXPECT_TRUE(emitter->isPlaying());
  runner.Step(4);
  EXPECT_FALSE(emitter->isAlive());

  // A steady rate, capped by maxParticles; nothing moves while time stands still.
  emitter->rateOverTime = 8;
  // Play starts the emission anew, so the old burst of 10 has to go, or it would hide the steady
  // rate of one particle a frame.
  emitter->bursts.clear();
  emitter->startLifetime = 10;
  emitter->maxParticles = 5;
  emitter->Play();
  runner.Step(3);
  EXPECT_EQ(emitter->particleCount(), 3);
  pf::Time::SetTimeScale(0);
  runner.Step(4);
  EXPECT_EQ(emitter->particleCount(), 3);
  pf::Time::SetTimeScale(1);
  // Four more frames would bring the count to 7, so the cap is what holds it at 5.
  runner.Step(4);
  EXPECT_EQ(emitter->particleCount(), 5);
}

TEST_F(AnimTest, EmittersWithOneSeedRepeatAndDrawUnderTheirCanvas) {
  auto make = [](uint32_t seed, pf::GameObject* parent) {
    auto* e = pf::CreateUIObject("sparkle", parent)->AddComponent<pf::ParticleEmitter>();
    e->randomSeed = seed;
    // With automatic play off, the particles come from Emit alone and the counts are exact.
    e->playOnAwake = false;
    e->startSpeed = {50, 150};
    e->startSize = 10;
    e->startLifetime = 1;
    e->startColor = pf::Color::Red();
    e->endColor = pf::Color{1, 1, 1, 0};
    e->useColorOverLifetime = true;
    return e;
  };
  pf::UiSystem::SetScreenSize({1080, 1920});
  auto* canvas = pf::GameObject::Create("Canvas");
  canvas->AddComponent<pf::Canvas>();
  auto* a = make(7, canvas);
  auto* b = make(7, canvas);
  runner.Step();
  a->Emit(3);
  b->Emit(3);
  // The speeds are drawn from 50 to 150, so equal velocities show that one seed gives one series
  // of draws.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a->particles()[i].velocity, b->particles()[i].velocity);
  // Leaves only the three particles of the first emitter to be drawn.
  b->Clear();

  RecordingRenderer renderer;
  pf::SetCurrentRenderer(&renderer);
  pf::DrawPasses::Attach(runner.engine());
  runner.Step(4);  // half the lifetime
  auto rects = renderer.Of("rect");
  // The three rectangles are one frame's drawing, not the sum of the four frames stepped.
  ASSERT_EQ(rects.size(), 3u);
  // Alpha runs from 1 to 0 over the 1 s lifetime, so it is 0.5 after four frames, while red is 1
  // in both colours and stays there.
  EXPECT_FLOAT_EQ(rects[0].color.a, 0.5f);
  EXPECT_FLOAT_EQ(rects[0].color.r, 1);
  EXPECT_FLOAT_EQ(rects[0].rect.width, 10);
}

}  // namespace
