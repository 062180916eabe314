/*
 * Drives the engine frame by frame without a window and checks what becomes visible in which step:
 * lifecycle calls, deferred destruction, transforms, routines, timers, events, scene loads, input
 * and work handed back from other threads. Tests act between steps, call Step, then look at
 * counters or at the shared call list. Much of what they pin down is timing, so moving a check
 * across a Step changes its meaning. The last part covers calendar conversion and objects created
 * outside a frame.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/event.h"
#include "platform/core/log.h"
#include "platform/core/routine.h"
#include "platform/core/runner.h"
#include "platform/core/time.h"

namespace {

// Recorders append here in call order. It outlives each test, so SetUp has to empty it.
std::vector<std::string> g_calls;

// Writes "tag:Method" for each lifecycle call, so one comparison of g_calls checks both which
// calls came and their order.
struct Recorder : pf::Component {
  std::string tag;
  explicit Recorder(std::string t = "r") : tag(std::move(t)) {}
  void Awake() override { g_calls.push_back(tag + ":Awake"); }
  void OnEnable() override { g_calls.push_back(tag + ":OnEnable"); }
  void Start() override { g_calls.push_back(tag + ":Start"); }
  void Update() override { g_calls.push_back(tag + ":Update"); }
  void FixedUpdate() override { g_calls.push_back(tag + ":FixedUpdate"); }
  void LateUpdate() override { g_calls.push_back(tag + ":LateUpdate"); }
  void OnDisable() override { g_calls.push_back(tag + ":OnDisable"); }
  void OnDestroy() override { g_calls.push_back(tag + ":OnDestroy"); }
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_calls.clear();
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
  }
  // A step advances scaled time by 0.02 s; the tests below count time in steps, 5 of them making
  // 0.10 s.
  pf::HeadlessRunner runner{1, 0.02};
};

TEST_F(EngineTest, LifecycleRunsInEngineOrder) {
  auto* go = pf::GameObject::Create("a");
  go->AddComponent<Recorder>();
  // Awake and OnEnable run inside AddComponent, before any frame; Start waits for the first step.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r:Awake", "r:OnEnable"}));
  g_calls.clear();
  runner.Step();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r:Start", "r:FixedUpdate", "r:Update", "r:LateUpdate"}));
  g_calls.clear();
  go->SetActive(false);
  runner.Step();
  // Exactly one entry: the step after hiding must add no update calls.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r:OnDisable"}));
  g_calls.clear();
  pf::Destroy(go);
  // Outside a frame OnDestroy comes before Destroy returns, and the already disabled component
  // gets no second OnDisable.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r:OnDestroy"}));
}

TEST_F(EngineTest, RefReadsEmptyAfterEndOfFrameDestroy) {
  auto* go = pf::GameObject::Create("a");
  auto* rec = go->AddComponent<Recorder>();
  pf::Ref<pf::GameObject> ref(go);
  pf::Ref<Recorder> cref(rec);
  struct Killer : pf::Component {
    pf::GameObject* target = nullptr;
    bool seen_alive = false;
    void Update() override {
      pf::Destroy(target);
      // Read in the same Update as the Destroy: the target must stay usable until the frame ends,
      // for components that still hold a plain pointer to it.
      seen_alive = target->IsAlive();
    }
  };
  auto* killer = pf::GameObject::Create("k")->AddComponent<Killer>();
  killer->target = go;
  runner.Step();
  EXPECT_TRUE(killer->seen_alive);
  // From here on the target is asked about through the Refs and a lookup by name, not through `go`
  // or `rec`.
  EXPECT_FALSE(ref);
  EXPECT_FALSE(cref);
  EXPECT_EQ(pf::GameObject::Find("a"), nullptr);
}

TEST_F(EngineTest, TransformWorldAndLocal) {
  auto* parent = pf::GameObject::Create("p");
  parent->transform().SetLocalPosition({10, 0, 0});
  parent->transform().SetLocalScale({2, 2, 1});
  parent->transform().SetLocalRotation(90);
  auto* child = pf::GameObject::Create("c", parent);
  child->transform().SetLocalPosition({1, 0, 0});
  // Scale, then rotation, then position of the parent: (1, 0, 0) doubles to (2, 0, 0), turns by 90
  // degrees to (0, 2, 0) and moves by 10 in x to (10, 2, 0).
  auto p = child->transform().position();
  EXPECT_NEAR(p.x, 10, 1e-4);
  EXPECT_NEAR(p.y, 2, 1e-4);
  // Keeping the world pose without a parent turns the world values into the local ones: y stays 2
  // and the scale becomes 2.
  child->SetParent(nullptr, true);
  EXPECT_NEAR(child->transform().localPosition().y, 2, 1e-4);
  EXPECT_NEAR(child->transform().lossyScale().x, 2, 1e-4);
  EXPECT_EQ(parent->FindChild("c"), nullptr);
}

// World values are kept between reads: each change that can move a grandchild shows in its next read.
TEST_F(EngineTest, WorldValuesFollowEveryChangeAboveThem) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture; they get the objects
    // built afresh for their case.
    void (*change)(pf::GameObject* top, pf::GameObject* middle, pf::GameObject* other, pf::GameObject* leaf);
    pf::Vec3 position;
    float rotation;
    float scale;
  };
  // The leaf starts at (10 + 0 + 1, 0 + 2 + 0) = (11, 2). Scaling the top by 2 gives (10 + 2 * 1,
  // 2 * 2) = (12, 4); turning the middle sends the leaf's (1, 0) to (0, 1), giving (10, 3); under
  // `other` it is (0 + 0 + 1, 100 + 2 + 0) = (1, 102).
  const Case cases[] = {
      {"unchanged", [](auto*, auto*, auto*, auto*) {}, {11, 2, 0}, 0, 1},
      {"top moved", [](auto* top, auto*, auto*, auto*) { top->transform().SetLocalPosition({20, 0, 0}); }, {21, 2, 0}, 0, 1},
      {"top scaled", [](auto* top, auto*, auto*, auto*) { top->transform().SetLocalScale({2, 2, 1}); }, {12, 4, 0}, 0, 2},
      {"middle turned", [](auto*, auto* middle, auto*, auto*) { middle->transform().SetLocalRotation(90); }, {10, 3, 0}, 90, 1},
      {"middle under another, local kept",
       [](auto*, auto* middle, auto* other, auto*) { middle->SetParent(other, false); }, {1, 102, 0}, 0, 1},
      {"leaf to the root, world kept", [](auto*, auto*, auto*, auto* leaf) { leaf->SetParent(nullptr, true); }, {11, 2, 0}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* top = pf::GameObject::Create("top");
    top->transform().SetLocalPosition({10, 0, 0});
    auto* middle = pf::GameObject::Create("middle", top);
    middle->transform().SetLocalPosition({0, 2, 0});
    auto* leaf = pf::GameObject::Create("leaf", middle);
    leaf->transform().SetLocalPosition({1, 0, 0});
    auto* other = pf::GameObject::Create("other");
    other->transform().SetLocalPosition({0, 100, 0});
    // Read first, so the change has kept values to make stale.
    (void)leaf->transform().position();
    (void)leaf->transform().rotation();
    c.change(top, middle, other, leaf);
    const pf::Vec3 p = leaf->transform().position();
    EXPECT_NEAR(p.x, c.position.x, 1e-4);
    EXPECT_NEAR(p.y, c.position.y, 1e-4);
    EXPECT_NEAR(leaf->transform().rotation(), c.rotation, 1e-4);
    EXPECT_NEAR(leaf->transform().lossyScale().x, c.scale, 1e-4);
    // The round trip fails if the inverse still rests on values from before the change while the
    // forward direction does not.
    const pf::Vec3 back = leaf->transform().InverseTransformPoint(leaf->transform().TransformPoint({3, 4, 0}));
    EXPECT_NEAR(back.x, 3, 1e-4);
    EXPECT_NEAR(back.y, 4, 1e-4);
    // A leaf moved to the root no longer goes away with the top. Its parent has to be read before
    // the top is destroyed, which takes a leaf still below it along.
    if (leaf->Parent() == nullptr) pf::DestroyImmediate(leaf);
    pf::DestroyImmediate(top);
    pf::DestroyImmediate(other);
  }
}

// The number of entries shows how far the routine has come: one at the start, one after the wait,
// one a frame later. It keeps a bare pointer, so the vector must live as long as the routine can
// be resumed.
pf::Routine Counter(std::vector<double>* times) {
  times->push_back(pf::Time::time());
  co_await pf::WaitForSeconds{0.1f};
  times->push_back(pf::Time::time());
  co_await pf::NextFrame{};
  times->push_back(pf::Time::time());
}

pf::Routine Outer(std::vector<double>* times, bool* done) {
  co_await Counter(times);
  *done = true;
}

TEST_F(EngineTest, RoutinesWaitScaledTimeAndNest) {
  auto* c = pf::GameObject::Create("a")->AddComponent<Recorder>();
  std::vector<double> times;
  bool done = false;
  c->StartCoroutine(Outer(&times, &done));
  ASSERT_EQ(times.size(), 1u);  // first segment at once
  // Four steps reach only 0.08 s, short of the 0.1 s wait.
  runner.Step(4);
  EXPECT_EQ(times.size(), 1u);
  runner.Step(1);  // t = 0.10
  ASSERT_EQ(times.size(), 2u);
  EXPECT_NEAR(times[1], 0.10, 1e-6);
  // The inner routine ends in this step and the outer one carries on in the same step, so `done`
  // needs no extra frame.
  runner.Step(1);
  EXPECT_EQ(times.size(), 3u);
  EXPECT_TRUE(done);
}

TEST_F(EngineTest, DisablingAnObjectStopsItsRoutines) {
  auto* go = pf::GameObject::Create("a");
  auto* c = go->AddComponent<Recorder>();
  std::vector<double> times;
  auto handle = c->StartCoroutine(Counter(&times));
  go->SetActive(false);
  // 20 steps are 0.4 s, well past the wait of 0.1 s, so a routine that was still alive would have
  // added a second time.
  runner.Step(20);
  EXPECT_EQ(times.size(), 1u);
  // A stopped routine counts as done too, so IsDone does not tell that it ran to its end.
  EXPECT_TRUE(handle->IsDone());
}

pf::Routine HideOwnerThenCarryOn(pf::GameObject* go, int* steps) {
  co_await pf::NextFrame{};
  go->SetActive(false);  // stops this routine: the rest of this step still runs
  ++*steps;
  co_await pf::NextFrame{};
  ++*steps;
}

TEST_F(EngineTest, ARoutineThatHidesItsOwnObjectFinishesItsStep) {
  auto* go = pf::GameObject::Create("a");
  auto* c = go->AddComponent<Recorder>();
  int steps = 0;
  auto handle = c->StartCoroutine(HideOwnerThenCarryOn(go, &steps));
  runner.Step(3);
  EXPECT_EQ(steps, 1);
  EXPECT_TRUE(handle->IsDone());
  // Showing the object again must not revive the routine: the second increment stays out.
  go->SetActive(true);
  runner.Step(3);
  EXPECT_EQ(steps, 1);
}

TEST_F(EngineTest, TimersFireOnScaledTimeAndCancel) {
  int once = 0, repeat = 0, cancelled = 0;
  auto& e = runner.engine();
  e.Invoke([&] { ++once; }, 0.05f);
  e.InvokeRepeating([&] { ++repeat; }, 0.0f, 0.1f);
  // Same delay as the first timer, so only the cancellation can explain why this one does not
  // fire.
  auto id = e.Invoke([&] { ++cancelled; }, 0.05f);
  e.CancelTimer(id);
  runner.Step(10);  // 0.2 s
  EXPECT_EQ(once, 1);
  EXPECT_EQ(repeat, 3);  // 0.0, 0.1, 0.2
  EXPECT_EQ(cancelled, 0);
}

TEST_F(EngineTest, EventHandlersMayRemoveThemselvesWhileFiring) {
  pf::Event<int> ev;
  std::vector<int> seen;
  // Declared ahead of Add because the handler reads it by reference, after Add has returned the
  // id.
  pf::EventHandlerId first = 0;
  first = ev.Add([&](int v) {
    seen.push_back(v);
    // The handler goes on using its captures after removing itself, so Invoke has to keep it alive
    // until it returns.
    ev.Remove(first);
    ev.Add([&](int w) { seen.push_back(100 + w); });
  });
  ev.Add([&](int v) { seen.push_back(10 + v); });
  ev.Invoke(1);
  ev.Invoke(2);
  // Invoke(1) gives 1 and 11; the handler added during it is not called yet. Invoke(2) gives 12
  // from the second handler and 102 from the new one.
  EXPECT_EQ(seen, (std::vector<int>{1, 11, 12, 102}));
}

TEST_F(EngineTest, SceneLoadKeepsKeptObjects) {
  auto& e = runner.engine();
  e.RegisterScene("A", [](pf::Scene&) { pf::GameObject::Create("inA")->AddComponent<Recorder>("a"); });
  e.RegisterScene("B", [](pf::Scene&) { pf::GameObject::Create("inB"); });
  ASSERT_TRUE(e.LoadSceneNow("A"));
  auto* kept = pf::GameObject::Create("kept");
  pf::DontDestroyOnLoad(kept);
  auto op = e.LoadSceneAsync("B");
  runner.Step();
  // The load spans several frames: unfinished after one step, finished by the fourth. The test
  // leaves open which step in between ends it.
  EXPECT_FALSE(op->isDone);
  runner.Step(3);
  EXPECT_TRUE(op->isDone);
  EXPECT_EQ(e.activeScene().name(), "B");
  EXPECT_NE(pf::GameObject::Find("kept"), nullptr);
  EXPECT_EQ(pf::GameObject::Find("inA"), nullptr);
  EXPECT_NE(pf::GameObject::Find("inB"), nullptr);
  // An unregistered name is refused with a log line that names it.
  EXPECT_FALSE(e.LoadScene("Nope"));
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "Nope"));
}

TEST_F(EngineTest, InputTapSpansTwoFrames) {
  struct Reader : pf::Component {
    int downs = 0, ups = 0;
    void Update() override {
      downs += pf::Input::GetMouseButtonDown(0);
      ups += pf::Input::GetMouseButtonUp(0);
    }
  };
  auto* r = pf::GameObject::Create("r")->AddComponent<Reader>();
  runner.Step();
  // Press and release are queued together but must reach Update in separate frames, or a component
  // polling once a frame could miss one of them.
  runner.Tap({5, 5});
  runner.Step();
  EXPECT_EQ(r->downs, 1);
  EXPECT_EQ(r->ups, 0);
  runner.Step();
  EXPECT_EQ(r->ups, 1);
  EXPECT_EQ(pf::Input::mousePosition(), pf::Vec2(5, 5));
}

// Moves queued after a press or a release of the same frame wait for the next one: the frame sees
// the pointer where it went down or up; moves before the press count at once.
TEST_F(EngineTest, InputSeesThePressAndTheReleaseWhereTheyHappened) {
  pf::Input::InjectPointerMove({1, 1});
  pf::Input::InjectPointerDown({2, 2});
  pf::Input::InjectPointerMove({9, 9});
  runner.Step();
  EXPECT_TRUE(pf::Input::GetMouseButtonDown(0));
  EXPECT_EQ(pf::Input::mousePosition(), pf::Vec2(2, 2));
  runner.Step();
  EXPECT_EQ(pf::Input::mousePosition(), pf::Vec2(9, 9));
  pf::Input::InjectPointerUp({10, 10});
  pf::Input::InjectPointerMove({40, 40});
  runner.Step();
  EXPECT_TRUE(pf::Input::GetMouseButtonUp(0));
  EXPECT_EQ(pf::Input::mousePosition(), pf::Vec2(10, 10));
  // The release flag lasts a single frame, and the move held back behind the release arrives in
  // the next.
  runner.Step();
  EXPECT_FALSE(pf::Input::GetMouseButtonUp(0));
  EXPECT_EQ(pf::Input::mousePosition(), pf::Vec2(40, 40));
}

TEST_F(EngineTest, PostedWorkRunsOnMainThreadNextFrame) {
  int value = 0;
  runner.engine().RunInBackground([&] { /* off the main thread */ }, [&] { value = 7; });
  // Waits for the work, not for its completion: that stays queued until a step runs it, so `value`
  // is still 0 here.
  runner.engine().WaitForBackgroundWork();
  EXPECT_EQ(value, 0);
  runner.Step();
  EXPECT_EQ(value, 7);
}

// What escapes posted work or background work is logged where it happened; the other completions
// and the frame go on.
TEST_F(EngineTest, ThrowingPostedAndBackgroundWorkIsLoggedAndTheRestRuns) {
  pf::Log::SetQuiet(true);
  pf::Log::ClearCaptured();
  std::vector<std::string> ran;
  runner.engine().Post([] { throw std::runtime_error("bad reply"); });
  runner.engine().Post([&] { ran.push_back("after"); });
  // The completion runs even though its work threw, so a completion cannot take the work's success
  // for granted.
  runner.engine().RunInBackground([] { throw std::runtime_error("bad work"); }, [&] { ran.push_back("done"); });
  runner.engine().WaitForBackgroundWork();
  runner.Step();
  EXPECT_EQ(ran, (std::vector<std::string>{"after", "done"}));
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "a posted completion failed: bad reply"));
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "background work failed: bad work"));
}

TEST(ClockTest, DateTimeRoundTrips) {
  // `offset` is in seconds and is added going to the calendar and taken off going back: 23:59:59
  // UTC on 31 December plus 9 hours is 08:59:59 on 1 January. The negative case must round down
  // into the previous day, not toward zero.
  struct Case { int64_t ms; int offset; pf::DateTime want; };
  std::vector<Case> cases = {
      {0, 0, {1970, 1, 1, 0, 0, 0, 0}},
      {951782400000LL, 0, {2000, 2, 29, 0, 0, 0, 0}},
      {1767225599000LL, 9 * 3600, {2026, 1, 1, 8, 59, 59, 0}},
      {-1000, 0, {1969, 12, 31, 23, 59, 59, 0}},
  };
  for (auto& c : cases) {
    auto got = pf::DateTime::FromUnixMillis(c.ms, c.offset);
    EXPECT_EQ(got, c.want) << c.ms;
    EXPECT_EQ(got.ToUnixMillis(c.offset), c.ms);
  }
  EXPECT_EQ(pf::DateTime({2026, 12, 27}).DayOfWeek(), 0);  // a Sunday
}

}  // namespace

namespace {
struct SelfDestroying : pf::Component {
  void Awake() override { pf::Destroy(gameObject()); }
};

// AddComponent runs Awake and still has to return the component, so a Destroy from inside Awake
// waits for the end of the next frame even though no frame is running.
TEST(EngineCreation, ObjectDestroyedInAwakeOutsideAFrameStaysValidUntilTheFrameEnds) {
  pf::Log::SetQuiet(true);
  pf::HeadlessRunner runner;
  auto* go = pf::GameObject::Create("dup");
  pf::Ref<pf::GameObject> ref(go);
  auto* c = go->AddComponent<SelfDestroying>();
  ASSERT_TRUE(ref);  // still there: AddComponent's result is usable
  EXPECT_TRUE(go->IsDestroyPending());
  EXPECT_TRUE(c->IsAlive());
  runner.Step();
  EXPECT_FALSE(ref);
}
}  // namespace

namespace {
TEST(EngineTimers, ComponentRepeatedInvokesKeepFiringAndCancelAll) {
  pf::Log::SetQuiet(true);
  pf::HeadlessRunner runner(1, 0.02);
  auto* c = pf::GameObject::Create("a")->AddComponent<pf::Component>();
  int fired = 0;
  // Each pass leaves a fired timer behind, so the later CancelInvoke meets a component with 40
  // used-up ids.
  for (int i = 0; i < 40; ++i) {
    c->Invoke([&] { ++fired; }, 0.0f);
    runner.Step();
  }
  EXPECT_EQ(fired, 40);
  int late = 0;
  c->Invoke([&] { ++late; }, 0.1f);
  c->InvokeRepeating([&] { ++late; }, 0.05f, 0.05f);
  c->CancelInvoke();  // must still reach the live ones after old ids were forgotten
  // 0.4 s, past both delays, so either timer would have fired had it survived.
  runner.Step(20);
  EXPECT_EQ(late, 0);
}
}  // namespace
