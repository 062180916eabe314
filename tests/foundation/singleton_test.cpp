/*
 * Tests the lookup of one active TestManager object, which searches on demand, caches what it
 * finds and searches again once that object is gone. The second test makes two runners in turn, so
 * a pointer cached under the first would dangle if it were still returned under the second.
 */
#include <gtest/gtest.h>

#include "foundation/singleton.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"

namespace {

struct TestManager : Singleton<TestManager> {
  int tag = 0;
};

int CountObjects() {
  int n = 0;
  pf::GameObject::VisitAll([&](pf::GameObject*) { ++n; });
  return n;
}

TEST(SingletonTest, FindsCachesAndLooksAgainAfterDestroy) {
  pf::Log::SetQuiet(true);
  pf::HeadlessRunner runner;
  EXPECT_EQ(TestManager::Instance(), nullptr);
  EXPECT_EQ(CountObjects(), 0);  // never creates

  auto* hidden = pf::GameObject::Create("hidden")->AddComponent<TestManager>();
  hidden->gameObject()->SetActive(false);
  EXPECT_EQ(TestManager::Instance(), nullptr);  // inactive objects do not count

  auto* first = pf::GameObject::Create("first")->AddComponent<TestManager>();
  first->tag = 1;
  EXPECT_EQ(TestManager::Instance(), first);
  auto* second = pf::GameObject::Create("second")->AddComponent<TestManager>();
  second->tag = 2;
  EXPECT_EQ(TestManager::Instance(), first);  // cached

  pf::Destroy(first->gameObject());
  runner.Step();
  // The hidden object is still inactive, so the new search can find only the one with tag 2.
  ASSERT_NE(TestManager::Instance(), nullptr);
  EXPECT_EQ(TestManager::Instance()->tag, 2);

  pf::Destroy(second->gameObject());
  // No step has run since this Destroy, so a cached object must count as gone at once.
  EXPECT_EQ(TestManager::Instance(), nullptr);
}

TEST(SingletonTest, CacheDoesNotOutliveTheEngine) {
  pf::Log::SetQuiet(true);
  {
    pf::HeadlessRunner runner;
    pf::GameObject::Create("m")->AddComponent<TestManager>();
    EXPECT_NE(TestManager::Instance(), nullptr);
  }
  pf::HeadlessRunner runner;
  EXPECT_EQ(TestManager::Instance(), nullptr);
}

}  // namespace
