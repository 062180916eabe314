// What each bubble kind answers: its name and whether it can be destroyed; and the last moments
// of falling bubbles and leaves.
#include <gtest/gtest.h>

#include "game/board/blocker_bubble.h"
#include "game/board/booster_bubble.h"
#include "game/board/falling.h"
#include "game/board/special_bubble.h"
#include "tests/game/rules/board_scene.h"

namespace {

using namespace rules_test;
using namespace PellmoraKit;

// Takes real objects out of a BoardScene's pools and checks what they answer about themselves:
// their name, whether they can be destroyed, a timed blocker's countdown and the classes that As
// accepts them as. The last two tests run the scene's clock to follow a falling bubble and a
// released leaf until their pools hold them again. Each test builds its own BoardScene and takes
// its objects from that scene's pools.
template <class T = Bubble>
T* Take(ObjectPool* pool) {
  return pool->GetObject()->GetComponent<T>();
}

TEST(BubbleKindsTest, NamesAndWhetherEachKindCanBeDestroyed) {
  BoardScene scene;
  BubblePool& p = *scene.pools;
  // The special bubble comes from the energy pool and gets its type by hand; the table below
  // expects its name to follow that field.
  auto* special = Take<SpecialBubble>(p.EnergyBubblePool.Get());
  special->specialBubbleType = SpecialBubble::SpecialBubbleType::ColorElimination;
  struct Case {
    Bubble* bubble;
    const char* name;
    bool destroyable;
  };
  // Only the iron and spike rows refuse destruction. Names need not equal the enum values:
  // StickyBubble answers "Sticky", and the bought rainbow and circle bomb end in "Booster".
  const Case cases[] = {
      {Take(p.GetColorBubblePool(ColorBubbleType::Red)), "Red", true},
      {Take(p.GetBlockerBubblePool(BlockerBubbleType::StickyBubble)), "Sticky", true},
      {Take(p.GetBlockerBubblePool(BlockerBubbleType::VoidBubble)), "Void", true},
      {Take(p.GetBlockerBubblePool(BlockerBubbleType::IronBubble)), "IronBubble", false},
      {Take(p.GetBlockerBubblePool(BlockerBubbleType::SpikeBubble)), "SpikeBubble", false},
      {Take(p.GetBlockerBubblePool(BlockerBubbleType::SmokeFactory)), "SmokeFactory", true},
      {Take(p.GetBoosterBubblePool(BoosterBubbleType::HorizontalBomb)), "HorizontalBomb", true},
      {Take(p.GetPurchasableBoosterBubblePool(PurchasableBoosterBubbleType::RainbowBubble)), "RainbowBubbleBooster",
       true},
      {Take(p.GetPurchasableBoosterBubblePool(PurchasableBoosterBubbleType::CircleBomb)), "CircleBombBooster", true},
      {special, "ColorElimination", true},
      {Take(p.GetCollectableBubblePool(CollectableBubbleType::Fish)), "Fish", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.bubble->GetBubbleName(), c.name);
    EXPECT_EQ(c.bubble->CanBeDestroyed(), c.destroyable) << c.name;
  }
  // Downgrade renames the same object instead of swapping it for another, and Reset has to bring
  // the full rock back.
  auto* rock = Take<RockBubble>(p.GetBlockerBubblePool(BlockerBubbleType::RockBubble));
  rock->Downgrade();
  EXPECT_EQ(rock->GetBubbleName(), "Stone");
  rock->Reset();
  EXPECT_EQ(rock->GetBubbleName(), "RockBubble");

  auto* timed = Take<TimedBlockerBubble>(p.GetBlockerBubblePool(BlockerBubbleType::IceTimedBomb));
  // The limit is set before ResetCount because the text is worked out from it: limit 3 shows 4,
  // one more than the limit. Three increases bring the text down to 1, and at 1 the blocker is
  // already due.
  timed->roundLimit = 3;
  timed->ResetCount();
  EXPECT_EQ(timed->countDownText->text, "4");
  for (int i = 0; i < 3; ++i) timed->IncreaseCount();
  EXPECT_EQ(timed->countDownText->text, "1");
  EXPECT_TRUE(timed->IsDue());
}

TEST(BubbleKindsTest, KindTestsTakeExactlyTheirOwnClass) {
  BoardScene scene;
  BubblePool& p = *scene.pools;
  // Each booster of the pools, asked as every booster class: only its own answers, and its
  // family takes it.
  std::vector<Bubble*> boosters;
  for (int t = 0; t < EnumCount<BoosterBubbleType>(); ++t)
    boosters.push_back(Take(p.GetBoosterBubblePool(static_cast<BoosterBubbleType>(t))));
  std::vector<Bubble*> bought;
  // A purchasable type may have no pool; the null is skipped, so this list can be shorter than the
  // enum but keeps its order.
  for (int t = 0; t < EnumCount<PurchasableBoosterBubbleType>(); ++t)
    if (ObjectPool* pool = p.GetPurchasableBoosterBubblePool(static_cast<PurchasableBoosterBubbleType>(t)))
      bought.push_back(Take(pool));
  // Joins the names of all classes that accept the bubble, in the order of the add calls.
  // Comparing the whole string catches a wrong extra match as well as a missing one.
  auto answers = [](Bubble* b) {
    std::string out;
    auto add = [&](const char* name, bool yes) {
      if (yes) out += (out.empty() ? "" : " ") + std::string(name);
    };
    add("Booster", As<BoosterBubble>(b));
    add("Bomb", As<BombBubble>(b));
    add("HorizontalBomb", As<HorizontalBombBubble>(b));
    add("ColorBomb", As<ColorBombBubble>(b));
    add("EnergyFill", As<EnergyFillBubble>(b));
    add("Treasure", As<BubbleTreasure>(b));
    add("AddBubble", As<AddBubbleBooster>(b));
    add("Purchasable", As<PurchasableBoosterBubble>(b));
    add("CircleBomb", As<BombBoosterBubble>(b));
    add("HorizontalBombBooster", As<HorizontalBombBoosterBubble>(b));
    add("Rainbow", As<RainbowBoosterBubble>(b));
    add("Blocker", As<BlockerBubble>(b));
    add("Color", As<ColorBubble>(b));
    return out;
  };
  // Entry i belongs to the booster type with value i, so a new or moved enum value needs a change
  // here. The size check must stay an ASSERT, as the loop would otherwise read past the array.
  const char* expected[] = {"Booster Bomb",      "Booster HorizontalBomb", "Booster ColorBomb",
                            "Booster EnergyFill", "Booster Treasure",       "Booster AddBubble"};
  ASSERT_EQ(boosters.size(), std::size(expected));
  for (size_t i = 0; i < boosters.size(); ++i) EXPECT_EQ(answers(boosters[i]), expected[i]) << i;
  std::vector<std::string> boughtAnswers;
  for (Bubble* b : bought) boughtAnswers.push_back(answers(b));
  // A bought horizontal bomb answers neither as Booster nor as HorizontalBomb: the two booster
  // families share no class tested here.
  EXPECT_EQ(boughtAnswers, (std::vector<std::string>{"Purchasable Rainbow", "Purchasable HorizontalBombBooster",
                                                     "Purchasable CircleBomb"}));
  // Blocker subclasses: a rock and a timed blocker are blockers, not each other.
  Bubble* rock = Take(p.GetBlockerBubblePool(BlockerBubbleType::RockBubble));
  Bubble* timed = Take(p.GetBlockerBubblePool(BlockerBubbleType::IceTimedBomb));
  EXPECT_TRUE(As<BlockerBubble>(rock) && As<RockBubble>(rock) && !As<TimedBlockerBubble>(rock));
  EXPECT_TRUE(As<BlockerBubble>(timed) && As<TimedBlockerBubble>(timed) && !As<RockBubble>(timed));
}

TEST(BubbleKindsTest, FallingBubbleGivesItsCoverBackThenItselfTwoSecondsLater) {
  BoardScene scene;
  ObjectPool* redPool = scene.pools->GetColorBubblePool(ColorBubbleType::Red);
  ObjectPool* cloudPool = scene.pools->GetCoverPool(CoverType::Cloud);
  auto* bubble = redPool->GetObject()->GetComponent<ColorBubble>();
  scene.factory->AddCover(bubble->gameObject(), CoverType::Cloud);
  ASSERT_EQ(bubble->gameObject()->ChildCount(), 2);
  auto* body = bubble->GetComponent<pf::Rigidbody2D>();
  auto* falling = bubble->GetComponent<Falling>();
  // Read after the cloud was taken, so the one extra idle cover below is this cloud coming back.
  const size_t idleCovers = cloudPool->IdleCount();

  falling->Fall();
  EXPECT_EQ(bubble->CoverType, CoverType::None);
  EXPECT_EQ(cloudPool->IdleCount(), idleCovers + 1);  // the cover went back at once
  EXPECT_FALSE(bubble->Collider()->enabled());
  // Read before any step, while the velocity is still the plain push. The sideways part may go
  // left or right, hence the absolute value, and only ranges are checked.
  const pf::Vec2 v = body->velocity();
  EXPECT_GE(std::abs(v.x), 1.0f);
  EXPECT_LE(std::abs(v.x), 1.5f);
  EXPECT_GE(v.y, 2.0f);
  EXPECT_LE(v.y, 2.5f);

  // One second lies after the fade but before the return: the bubble is invisible, yet still
  // active and already moving down.
  scene.runner.StepSeconds(1.0);
  EXPECT_TRUE(bubble->gameObject()->activeSelf());
  EXPECT_FLOAT_EQ(falling->spriteRenderer->alpha(), 0.0f);  // faded out after 0.4 + 0.25 s
  EXPECT_LT(body->velocity().y, 0.0f);
  // This makes 2.1 s in all, a little over the two seconds so that step rounding cannot decide the
  // result.
  scene.runner.StepSeconds(1.1);
  EXPECT_FALSE(bubble->gameObject()->activeSelf());
  EXPECT_TRUE(redPool->IsQueued(bubble->gameObject()));

  // Taken again, it rests: no push, no fade, collider on.
  auto* again = redPool->GetObject();
  // The pool has to hand out the same object, since the body and falling pointers fetched before
  // the fall are read again below.
  ASSERT_EQ(again, bubble->gameObject());
  EXPECT_FALSE(falling->falling);
  EXPECT_EQ(body->velocity(), (pf::Vec2{0, 0}));
  EXPECT_FLOAT_EQ(falling->spriteRenderer->alpha(), 1.0f);
  EXPECT_TRUE(bubble->Collider()->enabled());
}

TEST(BubbleKindsTest, ReleasedLeafGoesBackToItsPoolAfterTwoSeconds) {
  BoardScene scene;
  ObjectPool* leaves = scene.pools->LeafPool.Get();
  auto* leaf = leaves->GetObject()->GetComponent<Leaf>();
  // Hidden by hand so that the final check means something: the tears must be active again once
  // the leaf is back in its pool.
  leaf->tears->SetActive(false);
  leaf->Destroy();
  // The two waits enclose the delay: still active at 1.9 s, queued at 2.1 s.
  scene.runner.StepSeconds(1.9);
  EXPECT_TRUE(leaf->gameObject()->activeSelf());
  scene.runner.StepSeconds(0.2);
  EXPECT_TRUE(leaves->IsQueued(leaf->gameObject()));
  EXPECT_TRUE(leaf->tears->activeSelf());
}

}  // namespace
