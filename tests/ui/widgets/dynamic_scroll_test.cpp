/*
 * Checks an object pool and the recycling scroll list built on it, frame by frame in a headless
 * runner. The pool tests call Initialize, Collect and Release directly. The list tests build a
 * view, viewport and content, pass a row builder to Initiate, then shift the content or call
 * MoveToIndex and look at which pooled rows are in use. Item values equal their indices, so a
 * row's item tells its place in the list, and the shared count of built rows shows whether rows
 * were reused.
 */
#include "ui/widgets/dynamic_scroll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_system.h"
#include "ui/widgets/pooling.h"
#include "widget_test_support.h"

namespace {

using dynamicscroll::DOWN;
using dynamicscroll::DynamicScroll;
using dynamicscroll::DynamicScrollObject;
using dynamicscroll::DynamicScrollRect;
using dynamicscroll::NONE;
using dynamicscroll::UP;

// ---- the pool ----

class Pooled : public pooling::PoolingObject {};

// Adds no Pooled component, so the pool has to attach one to what the builder returns.
pf::GameObject* BuildPlain(pf::GameObject* parent) { return pf::GameObject::Create("Plain", parent); }

class PoolingTest : public ::testing::Test {
 protected:
  void SetUp() override { parent = pf::GameObject::Create("Parent"); }
  pf::HeadlessRunner runner;
  pf::GameObject* parent = nullptr;
  pooling::Pooling<Pooled> pool;
};

TEST_F(PoolingTest, InitializeMakesNamedObjectsInTheirStartState) {
  int created = 0;
  pool.OnObjectCreationCallBack.push_back([&](Pooled*) { ++created; });
  pool.Initialize(3, BuildPlain, parent, true);
  ASSERT_EQ(pool.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(pool[i]->gameObject()->Name(), std::to_string(i));
    EXPECT_TRUE(pool[i]->isUsing());
    EXPECT_TRUE(pool[i]->gameObject()->activeSelf());
  }
  EXPECT_EQ(created, 3);

  pool.Initialize(2, BuildPlain, parent, false);
  // Released objects also count as free, so 2 rather than 5 shows that the first three left the
  // pool.
  EXPECT_EQ(pool.GetAllWithState(false).size(), 2u);
  for (Pooled* p : pool.GetAllWithState(false)) EXPECT_FALSE(p->gameObject()->activeSelf());
}

TEST_F(PoolingTest, SecondInitializeReleasesTheObjectsItReplaces) {
  pool.Initialize(2, BuildPlain, parent, true);
  // The references are copied first because the second Initialize replaces the pool's entries; the
  // old objects must survive it, switched off and marked free.
  std::vector<pf::Ref<Pooled>> old(pool.begin(), pool.end());
  pool.Initialize(1, BuildPlain, parent, false);
  for (auto& o : old) {
    ASSERT_TRUE(o);
    EXPECT_FALSE(o->isUsing());
    EXPECT_FALSE(o->gameObject()->activeSelf());
  }
}

TEST_F(PoolingTest, CollectReusesTheFirstFreeObjectAndGrowsOnlyWhenAllowed) {
  pool.Initialize(2, BuildPlain, parent, false);
  Pooled* a = pool.Collect(nullptr, pf::Vec3{5, 6, 0});
  EXPECT_EQ(a, pool[0].Get());
  EXPECT_EQ(a->transform().localPosition().x, 5);
  pool.Release(a);
  EXPECT_FALSE(a->gameObject()->activeSelf());
  // Both objects are free here, so getting the first one back shows that the search runs in pool
  // order.
  EXPECT_EQ(pool.Collect(), a);
  EXPECT_TRUE(a->gameObject()->activeSelf());
  EXPECT_EQ(pool.Collect(), pool[1].Get());

  // Both objects are in use from here on, so Collect must either return null or grow the pool.
  pool.createMoreIfNeeded = false;
  EXPECT_EQ(pool.Collect(), nullptr);
  EXPECT_EQ(pool.size(), 2u);
  pool.createMoreIfNeeded = true;
  Pooled* grown = pool.Collect();
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(pool.size(), 3u);
  EXPECT_EQ(grown->gameObject()->Name(), "2");
  EXPECT_EQ(grown->gameObject()->Parent(), parent);
}

// ---- the list ----

// A row that remembers which item it shows; rows are 150 high.
class Row : public DynamicScrollObject<int> {
 public:
  // -1 means that no item has been shown yet; LastShown starts from the same value.
  int item = -1;
  void UpdateScrollObject(const int& value, int index) override {
    item = value;
    DynamicScrollObject<int>::UpdateScrollObject(value, index);
  }
};

// Counts BuildRow calls, also those made through BuildColumn; SetUp resets it because it outlives
// the fixture.
int rowsBuilt = 0;
pf::GameObject* BuildRow(pf::GameObject* parent) {
  ++rowsBuilt;
  pf::GameObject* o = pf::CreateUIObject("Row", parent);
  auto* rt = o->GetComponent<pf::RectTransform>();
  // Anchoring at the top left puts row 0 at y 0 and later rows at negative y.
  rt->SetAnchors({0, 1}, {0, 1});
  rt->SetPivot({0, 1});
  rt->SetSizeDelta({600, 150});
  o->AddComponent<Row>();
  return o;
}

// A column 200 wide, for horizontal lists.
pf::GameObject* BuildColumn(pf::GameObject* parent) {
  pf::GameObject* o = BuildRow(parent);
  o->GetComponent<pf::RectTransform>()->SetSizeDelta({200, 150});
  return o;
}

std::vector<int> Items(int n) {
  std::vector<int> items(n);
  for (int i = 0; i < n; ++i) items[i] = i;
  return items;
}

// A 600 x 1000 vertical list view with spacing 24.
class DynamicScrollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rowsBuilt = 0;
    pf::GameObject* viewObject = widgettest::ElementOnCanvas("View", {600, 1000});
    auto* viewport = pf::CreateUIObject("Viewport", viewObject)->GetComponent<pf::RectTransform>();
    // Stretched over the view, the viewport measures 600 x 1000, the size behind the entry counts
    // below.
    viewport->SetAnchors({0, 0}, {1, 1});
    viewport->SetSizeDelta({0, 0});
    pf::CreateUIObject("Content", viewport->gameObject());
    view = viewObject->AddComponent<DynamicScrollRect>();
    view->horizontal = false;
    // The row pitch is 150 + 24 = 174, or 200 + 24 = 224 for columns.
    list.spacing = 24;
  }
  pf::RectTransform* Content() { return view->content.Get(); }
  std::vector<Row*> Live() { return list.objectPool.GetAllWithState(true); }
  int LastShown() {
    int last = -1;
    for (Row* r : Live()) last = std::max(last, r->item);
    return last;
  }
  // Moves the content one step a frame (the list recycles on every move).
  void ScrollTo(float y, float step) {
    float now = Content()->anchoredPosition().y;
    while (std::fabs(y - now) > 1e-3) {
      // The last step is cut short, so the loop ends on y itself. The position is tracked here and
      // not read back, so a correction by the view cannot stall the loop.
      now = y > now ? std::min(y, now + step) : std::max(y, now - step);
      Content()->SetAnchoredPosition({0, now});
      runner.Step();
      EXPECT_LE(static_cast<int>(list.objectPool.size()), 12);
    }
  }

  pf::HeadlessRunner runner;
  DynamicScrollRect* view = nullptr;
  DynamicScroll<int, Row> list;
};

TEST_F(DynamicScrollTest, BuildsEntriesForTwiceTheViewport) {
  struct Case {
    int items, entries;
    bool scrolls;
  };
  // 12 x 174 = 2088 is the first sum to reach 2 x 1000; 5 rows (870) fit the view.
  for (Case c : {Case{100, 12, true}, Case{5, 5, false}, Case{0, 0, false}}) {
    // The same list is initiated again for each case, so leftover rows of the 100-item case would
    // show in the later counts. Eleven rows reach 1914, still short of 2000, hence 12.
    ASSERT_TRUE(list.Initiate(view, Items(c.items), 0, BuildRow));
    EXPECT_EQ(static_cast<int>(Live().size()), c.entries) << c.items << " items";
    EXPECT_EQ(view->enabled(), c.scrolls) << c.items << " items";
    EXPECT_EQ(Content()->anchoredPosition(), pf::Vec2{});
  }
  list.Initiate(view, Items(100), 0, BuildRow);
  std::vector<float> ys;
  for (Row* r : Live()) ys.push_back(r->RectTransform()->anchoredPosition().y);
  std::sort(ys.begin(), ys.end(), std::greater<>());
  EXPECT_FLOAT_EQ(ys[0], 0);
  EXPECT_FLOAT_EQ(ys[1], -174);
  EXPECT_FLOAT_EQ(ys[11], -174 * 11);
}

TEST_F(DynamicScrollTest, ThousandEntriesScrollEndToEndWithFewLiveRows) {
  ASSERT_TRUE(list.Initiate(view, Items(1000), 0, BuildRow));
  // Content length without the last gap, less the view height: 174000 - 24 - 1000 = 172976.
  const float end = 174 * 1000 - 24 - 1000;
  ScrollTo(end, 700);
  runner.Step(120);  // any elastic return settles
  EXPECT_EQ(LastShown(), 999);
  EXPECT_LE(rowsBuilt, 12);
  std::set<int> shown;
  for (Row* r : Live()) shown.insert(r->item);
  EXPECT_EQ(shown.size(), Live().size()) << "no item shown twice";

  ScrollTo(0, 700);
  runner.Step(120);
  shown.clear();
  for (Row* r : Live()) shown.insert(r->item);
  EXPECT_EQ(*shown.begin(), 0);
  EXPECT_LE(rowsBuilt, 12);
}

TEST_F(DynamicScrollTest, PullingPastTheTopIsHeldAndReturns) {
  list.Initiate(view, Items(100), 0, BuildRow);
  // A negative y pulls the content 60 below its top position, so DOWN is refused while UP, the way
  // back, stays open.
  Content()->SetAnchoredPosition({0, -60});
  runner.Step();
  EXPECT_TRUE(view->needElasticReturn);
  EXPECT_FALSE(list.CanMove(DOWN));
  EXPECT_TRUE(list.CanMove(UP));
  runner.Step(120);
  EXPECT_NEAR(Content()->anchoredPosition().y, 0, 0.5);
}

TEST_F(DynamicScrollTest, MoveToIndexCentresTheEntryOverTheGivenTime) {
  list.Initiate(view, Items(100), 0, BuildRow);
  list.MoveToIndex(10, 2.f);
  // Halfway through, out-quint has covered 1 - 0.5^5 = 0.969 of the 1315 units, about 1274.
  runner.StepSeconds(1.0);
  float half = Content()->anchoredPosition().y;
  EXPECT_GT(half, 1200);  // out-quint: most of the way after half the time
  EXPECT_LT(half, 1315);
  runner.StepSeconds(1.1);
  // The row's top at 1740, less half the view, plus half a row, gives 1315.
  EXPECT_NEAR(Content()->anchoredPosition().y, 174 * 10 - 500 + 75, 0.01);
  ASSERT_NE(list.CentralizedObject, nullptr);
  EXPECT_EQ(list.CentralizedObject->item, 10);
  EXPECT_TRUE(list.CentralizedObject->IsCentralized);

  // Past the end: clamped to the last item, not beyond.
  list.MoveToIndex(5000, 0.5f);
  runner.StepSeconds(0.7);
  runner.Step(120);
  EXPECT_EQ(LastShown(), 99);
}

TEST_F(DynamicScrollTest, MoveToIndexDurationFromTimePerElement) {
  list.Initiate(view, Items(100), 0, BuildRow);
  list.MoveToIndex(3, 0.2f);
  runner.StepSeconds(0.3);
  ASSERT_EQ(list.GetCentralizedObject()->item, 3);
  list.MoveToIndex(10, std::nullopt, 0.1f);  // 7 rows away: 0.7 s
  // At 6/7 of the time out-quint is still about 0.07 short of 1315, which the 0.01 margin can tell
  // from arrival.
  runner.StepSeconds(0.6);
  EXPECT_LT(Content()->anchoredPosition().y, 1315 - 0.01);
  runner.StepSeconds(0.15);
  EXPECT_NEAR(Content()->anchoredPosition().y, 1315, 0.01);
}

TEST_F(DynamicScrollTest, EmptyOrUnbuiltListsIgnoreMovesAndChanges) {
  DynamicScroll<int, Row> unbuilt;
  unbuilt.MoveToIndex(3, 1.f);
  unbuilt.ChangeList(Items(10), 2, true);
  EXPECT_TRUE(unbuilt.objectPool.empty());

  EXPECT_FALSE(list.Initiate(nullptr, Items(3), 0, BuildRow));
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "No scroll rect in gameObject."));
  EXPECT_FALSE(list.Initiate(view, Items(3), 0, nullptr));
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "No Reference GameObject setted."));

  ASSERT_TRUE(list.Initiate(view, {}, 0, BuildRow));
  list.MoveToIndex(4, 1.f);
  runner.StepSeconds(1.2);
  EXPECT_EQ(Content()->anchoredPosition(), pf::Vec2{});
  EXPECT_TRUE(Live().empty());

  list.MoveToIndex(4);  // no time given
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "Either send totalTime or timePerElement"));
}

TEST_F(DynamicScrollTest, ChangeListRebuildsFromTheGivenIndex) {
  list.Initiate(view, Items(100), 0, BuildRow);
  list.ChangeList(Items(8), 50);  // out of range: the last item
  // Rows are built from the start index on, so starting at item 7 of 8 leaves a single row, which
  // fits the view and turns scrolling off.
  ASSERT_EQ(Live().size(), 1u);
  EXPECT_EQ(Live()[0]->item, 7);
  EXPECT_FALSE(view->enabled());

  list.ChangeList(Items(40), 3, true);
  EXPECT_EQ(Content()->anchoredPosition(), (pf::Vec2{0, 24}));
  EXPECT_EQ(list.GetHighest()->item, 3);
  // Item 3 is now the first row, and the usual 12 entries run from 3 to 14.
  EXPECT_EQ(static_cast<int>(Live().size()), 12);

  list.ChangeList({}, 0);
  EXPECT_TRUE(Live().empty());
  EXPECT_FALSE(view->enabled());
  // The first 12 rows have sufficed for the three changed lists: they are released and reused, not
  // rebuilt.
  EXPECT_LE(rowsBuilt, 12);
}

TEST_F(DynamicScrollTest, HorizontalListRecyclesToTheRightEndAndFollowsItsNormalizedPosition) {
  view->horizontal = true;
  view->vertical = false;
  ASSERT_TRUE(list.Initiate(view, Items(50), 0, BuildColumn));
  EXPECT_EQ(Live().size(), 6u);  // 6 x 224 = 1344 is the first sum to reach 2 x 600
  // Moving right through the list means negative x: -(11200 - 24 - 600) = -10576.
  const float end = -(224 * 50 - 24 - 600);
  float now = 0;
  while (now > end) {
    now = std::max(end, now - 300);
    Content()->SetAnchoredPosition({now, 0});
    runner.Step();
  }
  runner.Step(120);
  EXPECT_EQ(LastShown(), 49);
  EXPECT_EQ(rowsBuilt, 6);
  EXPECT_NEAR(list.horizontalNormalizedPosition(), 1, 0.01);

  list.ChangeList(Items(50), 0);
  // Back at the start, 0.5 maps to half of the 10576 range, x = -5288.
  list.SetHorizontalNormalizedPosition(0.5f);
  EXPECT_NEAR(Content()->anchoredPosition().x, -0.5f * (224 * 50 - 24 - 600), 0.01);
}

TEST_F(DynamicScrollTest, BothDirectionsFallBackToVertical) {
  view->horizontal = true;
  list.Initiate(view, Items(20), 0, BuildRow);
  EXPECT_FALSE(view->horizontal);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "doesn't support scrolling in both directions"));
  EXPECT_EQ(list.GetHighest()->item, 0);
}

}  // namespace
