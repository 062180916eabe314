/*
 * Exercises a pool that builds copies through its Prefab function, keeps idle ones hidden in a
 * queue and lends them out in queue order. Copies travel from Initialize to GetObject, may be
 * moved under another parent while lent, and come back through ReturnObject, Reset or the timer of
 * AutoKillPooled. The fixture counts the copies built, so a test can tell reuse from growth. Tests
 * that need time to pass or a delayed destruction to finish step the runner.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "foundation/object_pool.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/physics/physics.h"

namespace {

class ObjectPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    // The pool is not initialized here, so a test can still change its Prefab or InitialSize
    // first.
    pool = MakePool("Pool", 3);
  }
  ObjectPool* MakePool(const char* name, int size) {
    auto* p = pf::GameObject::Create(name)->AddComponent<ObjectPool>();
    p->InitialSize = size;
    // The counter is shared by the pools made here, so names follow the order of building across
    // them: Copy1 to Copy3 for the first pool, then onwards.
    p->Prefab = [this](pf::GameObject* parent) {
      ++built;
      return pf::GameObject::Create("Copy" + std::to_string(built), parent);
    };
    return p;
  }
  // The runner exists before SetUp creates the first object. The second argument makes a Step last
  // 0.1 s, which the timer test relies on.
  pf::HeadlessRunner runner{1, 0.1};
  int built = 0;
  ObjectPool* pool = nullptr;
};

TEST_F(ObjectPoolTest, InitializeQueuesHiddenCopiesAndGetTakesThemFirstInFirstOut) {
  pool->Initialize();
  ASSERT_EQ(pool->gameObject()->ChildCount(), 3);
  EXPECT_EQ(pool->IdleCount(), 3u);
  // An idle copy is inactive, knows its pool through PooledObject and is parked far from the
  // scene.
  for (auto* copy : pool->gameObject()->Children()) {
    EXPECT_FALSE(copy->activeSelf());
    EXPECT_EQ(copy->GetComponent<PooledObject>()->Pool.Get(), pool);
    EXPECT_EQ(copy->transform().position(), (pf::Vec3{-1000, -1000, -1000}));
  }
  auto* a = pool->GetObject();
  EXPECT_EQ(a->Name(), "Copy1");
  EXPECT_TRUE(a->activeSelf());
  EXPECT_FALSE(pool->IsQueued(a));
  pool->GetObject();
  pool->GetObject();
  auto* d = pool->GetObject();  // queue empty: grows by one
  EXPECT_EQ(d->Name(), "Copy4");
  EXPECT_EQ(built, 4);
  EXPECT_EQ(pool->gameObject()->ChildCount(), 4);
}

TEST_F(ObjectPoolTest, EmptyPoolGrowsOnFirstUse) {
  auto* empty = MakePool("Empty", 0);
  empty->Initialize();
  EXPECT_EQ(empty->IdleCount(), 0u);
  auto* copy = empty->GetObject();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Parent(), empty->gameObject());
}

TEST_F(ObjectPoolTest, ReturnsAreIdempotentAndForeignObjectsAreLeftAlone) {
  pool->Initialize();
  auto* copy = pool->GetObject();
  pool->ReturnObject(copy);
  // A second return must not queue the copy again. Three copies less one lent leaves two, and one
  // return makes three; a double entry would make four and could lend one object to two users.
  pool->ReturnObject(copy);
  EXPECT_FALSE(copy->activeSelf());
  EXPECT_EQ(pool->IdleCount(), 3u);

  auto* other = MakePool("Other", 1);
  other->Initialize();
  auto* foreign = other->GetObject();
  // A copy of another pool is refused with a warning and stays active, so it is not taken from
  // whoever is using it.
  pool->ReturnObject(foreign);
  EXPECT_TRUE(foreign->activeSelf());
  EXPECT_FALSE(pool->IsQueued(foreign));
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "belongs to another pool"));

  auto* stray = pf::GameObject::Create("Stray");
  pool->ReturnObject(stray);
  // A null return is accepted and leaves the idle count as it was.
  pool->ReturnObject(nullptr);
  EXPECT_TRUE(stray->activeSelf());
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "was not made by a pool"));
  EXPECT_EQ(pool->IdleCount(), 3u);
}

// A plain pointer to a pooled copy stays valid after the copy is returned and lent to someone
// else. PooledRef ends with the loan it was made in, even when the same object is lent again.
TEST_F(ObjectPoolTest, PooledRefHoldsOneLifeOfACopy) {
  auto* single = MakePool("Single", 0);
  auto* copy = single->GetObject();
  PooledRef<pf::GameObject> first(copy);
  EXPECT_EQ(first.Get(), copy);
  single->ReturnObject(copy);
  EXPECT_FALSE(first);
  // Lent out again: the same object, a new life.
  ASSERT_EQ(single->GetObject(), copy);
  PooledRef<pf::GameObject> second(copy);
  EXPECT_FALSE(first);
  EXPECT_EQ(second.Get(), copy);
  // An object of no pool lives until it is destroyed.
  auto* plain = pf::GameObject::Create("Plain");
  PooledRef<pf::GameObject> loose(plain);
  EXPECT_EQ(loose.Get(), plain);
  // Immediate destruction lets the next line check the reference without a Step.
  pf::DestroyImmediate(plain);
  EXPECT_FALSE(loose);
}

TEST_F(ObjectPoolTest, LentCopyGoesBackUnderThePoolAndResetReclaimsIt) {
  pool->Initialize();
  auto* bubble = pf::GameObject::Create("Bubble");
  auto* cover = pool->GetObject();
  cover->SetParent(bubble);
  auto* loose = pool->GetObject();

  pool->ReturnObject(cover);
  EXPECT_EQ(cover->Parent(), pool->gameObject());
  EXPECT_EQ(bubble->ChildCount(), 0);
  EXPECT_FALSE(cover->activeSelf());

  // A copy still lent out when the pool is reset comes back as well; idle ones stay queued once.
  auto* lent = pool->GetObject();
  lent->SetParent(bubble);
  // The lent copy now sits under a hidden parent outside the pool, and Reset has to find it there
  // too.
  bubble->SetActive(false);
  pool->Reset();
  EXPECT_EQ(lent->Parent(), pool->gameObject());
  EXPECT_FALSE(lent->activeSelf());
  EXPECT_FALSE(loose->activeSelf());
  // Copy1 was returned and is already queued, while Copy2 and Copy3 are lent. Reset adds those two
  // and must not queue Copy1 again, which gives three.
  EXPECT_EQ(pool->IdleCount(), 3u);
  // A copy queued twice would be handed out twice and make this set smaller than three. The
  // unchanged build count shows that the pool did not grow to fill the gap.
  std::set<pf::GameObject*> distinct;
  for (int i = 0; i < 3; ++i) distinct.insert(pool->GetObject());
  EXPECT_EQ(distinct.size(), 3u);
  EXPECT_EQ(built, 3);
}

TEST_F(ObjectPoolTest, TakenCopyHasItsColliderEnabled) {
  pool->Prefab = [](pf::GameObject* parent) {
    auto* o = pf::GameObject::Create("Bubble", parent);
    o->AddComponent<pf::CircleCollider2D>();
    return o;
  };
  // With a single copy the next GetObject must return the same object, so the collider switched
  // off below is the one checked.
  pool->InitialSize = 1;
  pool->Initialize();
  auto* bubble = pool->GetObject();
  bubble->GetComponent<pf::CircleCollider2D>()->SetEnabled(false);
  pool->ReturnObject(bubble);
  EXPECT_EQ(pool->GetObject(), bubble);
  EXPECT_TRUE(bubble->GetComponent<pf::CircleCollider2D>()->enabled());
}

TEST_F(ObjectPoolTest, DestroyedQueuedCopyIsSkipped) {
  pool->Initialize();
  auto* first = pool->gameObject()->GetChild(0);
  pf::Destroy(first);
  // The Step completes the destruction while the queue still has an entry for Copy1. GetObject
  // must pass over that entry and go on to Copy2.
  runner.Step();
  auto* taken = pool->GetObject();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->Name(), "Copy2");
}

TEST_F(ObjectPoolTest, FindOnlyShownCopiesInHierarchyOrder) {
  pool->Initialize();
  auto* a = pool->GetObject();
  auto* b = pool->GetObject();
  pool->ReturnObject(a);
  auto* c = pool->GetObject();  // Copy3
  // Copy1 went to the back of the queue when it was returned, so c is Copy3. Copy1 is hidden again
  // and must not be found even by a test that accepts everything.
  auto all = pool->FindAllInstances([](pf::GameObject*) { return true; });
  EXPECT_EQ(all, (std::vector<pf::GameObject*>{b, c}));
  EXPECT_EQ(pool->FindInstance([](pf::GameObject* o) { return o->Name() == "Copy3"; }), c);
  EXPECT_EQ(pool->FindInstance([](pf::GameObject* o) { return o->Name() == "Copy1"; }), nullptr);
}

// Mixes lending, single and double returns and resets, and checks after each step that no copy is
// lost, queued while lent, or hidden without being queued.
TEST_F(ObjectPoolTest, RandomUseKeepsIdleQueuedAndHiddenCopiesInStep) {
  pool->Initialize();
  auto* elsewhere = pf::GameObject::Create("Elsewhere");
  std::mt19937 rng(7);
  std::vector<pf::GameObject*> inUse;
  for (int step = 0; step < 400; ++step) {
    int op = static_cast<int>(rng() % 4);
    if (op == 0 || inUse.empty()) {
      inUse.push_back(pool->GetObject());
      // About half of the lent copies leave the pool's hierarchy, so ReturnObject and Reset must
      // bring them back from elsewhere.
      if (rng() % 2) inUse.back()->SetParent(elsewhere);
    } else if (op == 1 || op == 2) {
      size_t i = rng() % inUse.size();
      pool->ReturnObject(inUse[i]);
      if (op == 2) pool->ReturnObject(inUse[i]);
      inUse.erase(inUse.begin() + static_cast<long>(i));
    } else if (step % 50 == 0) {
      pool->Reset();
      inUse.clear();
    }
    for (auto* copy : inUse) ASSERT_TRUE(copy->activeSelf() && !pool->IsQueued(copy));
    for (auto* child : pool->gameObject()->Children()) {
      if (!child->activeSelf()) {
        ASSERT_TRUE(pool->IsQueued(child));
      }
    }
    // Each copy built is either idle or lent, so the two counts add up to the number built. A lost
    // or doubly queued copy would break the sum.
    ASSERT_EQ(pool->IdleCount() + inUse.size(), static_cast<size_t>(built));
  }
}

TEST_F(ObjectPoolTest, AutoKillReturnsAfterDelayAndRestartsOnReuse) {
  auto* effects = pf::GameObject::Create("Effects")->AddComponent<ObjectPool>();
  effects->InitialSize = 1;
  effects->Prefab = [](pf::GameObject* parent) {
    auto* o = pf::GameObject::Create("Spark", parent);
    o->AddComponent<AutoKillPooled>()->Delay = 0.5f;
    return o;
  };
  effects->Initialize();
  auto* spark = effects->GetObject();
  // The checks stand at 0.4 s and 0.6 s, on either side of the 0.5 s delay, so they do not depend
  // on how rounding falls at exactly 0.5 s.
  runner.Step(4);  // 0.4 s
  EXPECT_TRUE(spark->activeSelf());
  runner.Step(2);
  EXPECT_FALSE(spark->activeSelf());
  EXPECT_TRUE(effects->IsQueued(spark));

  EXPECT_EQ(effects->GetObject(), spark);
  runner.Step(4);
  EXPECT_TRUE(spark->activeSelf());  // counted from its new showing
  runner.Step(2);
  EXPECT_FALSE(spark->activeSelf());

  // An effect that no pool made stays where it is, with one log line.
  auto* stray = pf::GameObject::Create("StraySpark");
  stray->AddComponent<AutoKillPooled>()->Delay = 0.1f;
  runner.Step(5);
  EXPECT_TRUE(stray->activeSelf());
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "has no pool to go back to"));
}

}  // namespace
