// Destroys and scene loads asked for from inside the callbacks of objects being torn down.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"

namespace {

// Tags in the order their OnDestroy ran. It outlives each test, so SetUp empties it.
std::vector<std::string> g_destroyed;

struct OnDestroyHook : pf::Component {
  std::string tag;
  std::function<void()> action;
  OnDestroyHook(std::string t, std::function<void()> a = {}) : tag(std::move(t)), action(std::move(a)) {}
  void OnDestroy() override {
    // Recorded before the action runs, so an object destroyed by the action is listed after this
    // one.
    g_destroyed.push_back(tag);
    if (action) action();
  }
};

class TeardownTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_destroyed.clear();
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
  }
  pf::HeadlessRunner runner{1, 0.02};
};

// A child whose OnDestroy destroys its own parent, however the child's destroy was asked for.
TEST_F(TeardownTest, AChildDestroyingItsParentWhileItIsTornDownEndsEachObjectOnce) {
  struct Case {
    const char* label;
    bool in_frame;
    bool immediate;  // the child destroys the parent at once rather than at the end of the frame
  };
  for (const Case& c : {Case{"outside a frame", false, false}, Case{"in a frame", true, false},
                        Case{"immediate, outside a frame", false, true}, Case{"immediate, in a frame", true, true}}) {
    SCOPED_TRACE(c.label);
    g_destroyed.clear();
    auto* parent = pf::GameObject::Create("parent");
    parent->AddComponent<OnDestroyHook>("parent");
    auto* child = pf::GameObject::Create("child", parent);
    // These references turn false when their objects end, which the raw pointers cannot show.
    pf::Ref<pf::GameObject> parent_ref(parent), child_ref(child);
    // Runs during the child's teardown, so the parent is asked to go while one of its own children
    // is half gone; tearing the parent down can then reach the child again.
    child->AddComponent<OnDestroyHook>("child", [parent, immediate = c.immediate] {
      if (immediate) pf::DestroyImmediate(parent);
      else pf::Destroy(parent);
    });
    if (c.in_frame) {
      struct Trigger : pf::Component {
        pf::Ref<pf::GameObject> target;
        void Update() override {
          // The updater of the second case is still there in the fourth, since both use one
          // runner; its target is gone by then, so the condition skips it.
          if (target) pf::Destroy(target.Get());
        }
      };
      pf::GameObject::Create("updater")->AddComponent<Trigger>()->target = child;
      runner.Step();
    } else {
      // No frame is stepped here, so both objects must be gone by the time this returns, even with
      // the parent's destroy asked for from inside.
      pf::Destroy(child);
    }
    EXPECT_FALSE(child_ref);
    EXPECT_FALSE(parent_ref);
    EXPECT_EQ(std::count(g_destroyed.begin(), g_destroyed.end(), "child"), 1);
    EXPECT_EQ(std::count(g_destroyed.begin(), g_destroyed.end(), "parent"), 1);
  }
}

TEST_F(TeardownTest, ObjectsMadeWhileASceneUnloadsAreTornDownWithIt) {
  auto& e = runner.engine();
  e.RegisterScene("A", [](pf::Scene&) {
    pf::GameObject::Create("old")->AddComponent<OnDestroyHook>("old", [] {
      pf::GameObject::Create("late")->AddComponent<OnDestroyHook>("late");
    });
  });
  e.RegisterScene("B", [](pf::Scene&) { pf::GameObject::Create("new"); });
  ASSERT_TRUE(e.LoadSceneNow("A"));
  ASSERT_TRUE(e.LoadSceneNow("B"));
  // The order shows that late was made by old's OnDestroy and then torn down before the load of B
  // returned.
  EXPECT_EQ(g_destroyed, (std::vector<std::string>{"old", "late"}));
  EXPECT_EQ(pf::GameObject::Find("late"), nullptr);
  EXPECT_NE(pf::GameObject::Find("new"), nullptr);
}

TEST_F(TeardownTest, AnAsyncLoadReplacedByAnotherStillFinishes) {
  auto& e = runner.engine();
  e.RegisterScene("A", [](pf::Scene&) {});
  e.RegisterScene("B", [](pf::Scene&) {});
  auto first = e.LoadSceneAsync("A");
  runner.Step();
  auto second = e.LoadSceneAsync("B");
  ASSERT_TRUE(runner.StepUntil([&] { return second->isDone; }, 10));
  // A caller waiting on the replaced load would never stop if its handle stayed unfinished, so it
  // must report done and full progress although B is the active scene.
  EXPECT_TRUE(first->isDone);
  EXPECT_EQ(first->progress, 1);
  EXPECT_EQ(e.activeScene().name(), "B");
}

}  // namespace
