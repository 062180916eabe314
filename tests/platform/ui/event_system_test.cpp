/*
 * Checks how pointer events find their target, and which handlers hear them and in what order.
 * Small recording components append tagged entries to one shared log, so a test can compare the
 * exact sequence across several objects. The fixture empties that log and builds two overlapping
 * images, and tests then tap, drag or raycast at chosen points. Tests with several parts clear the
 * log between them, since entries pile up otherwise.
 */
#include <algorithm>

#include "ui_test_util.h"

namespace {

using uitest::UiTest;

// Shared by all the recorders so that events from different objects keep their relative order.
// SetUp clears it, so nothing leaks from one test to the next.
std::vector<std::string> g_log;

struct Clicks : pf::Component, pf::IPointerDownHandler, pf::IPointerUpHandler, pf::IPointerClickHandler {
  std::string tag;
  explicit Clicks(std::string t) : tag(std::move(t)) {}
  void OnPointerDown(pf::PointerEventData&) override { g_log.push_back(tag + ":down"); }
  void OnPointerUp(pf::PointerEventData&) override { g_log.push_back(tag + ":up"); }
  void OnPointerClick(pf::PointerEventData&) override { g_log.push_back(tag + ":click"); }
};

// Handles drags but no presses, so a press on a child stays with the child until the drag begins.
// The positions are kept because the log holds only event names.
struct Drags : pf::Component, pf::IBeginDragHandler, pf::IDragHandler, pf::IEndDragHandler {
  std::string tag;
  std::vector<pf::Vec2> positions;
  explicit Drags(std::string t) : tag(std::move(t)) {}
  void OnBeginDrag(pf::PointerEventData&) override { g_log.push_back(tag + ":begin"); }
  void OnDrag(pf::PointerEventData& e) override {
    g_log.push_back(tag + ":drag");
    positions.push_back(e.position);
  }
  void OnEndDrag(pf::PointerEventData&) override { g_log.push_back(tag + ":end"); }
};

class EventTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    g_log.clear();
    canvas = MakeCanvas();
    // The images overlap in 100..200 on both axes: {150, 150} hits both, {50, 50} only the back
    // one.
    back = ImageBox(canvas, "back", {0, 0}, {200, 200});
    front = ImageBox(canvas, "front", {100, 100}, {200, 200});  // later sibling: on top
    back->AddComponent<Clicks>("back");
    front->AddComponent<Clicks>("front");
  }
  void Tap(pf::Vec2 p) {
    runner.Tap(p);
    runner.Step(2);
  }
  // Keeps the order of the hits, which lets tests check that the topmost comes first.
  std::vector<std::string> Names(const std::vector<pf::RaycastResult>& hits) {
    std::vector<std::string> out;
    for (auto& h : hits) out.push_back(h.gameObject->Name());
    return out;
  }
  pf::GameObject *canvas, *back, *front;
};

TEST_F(EventTest, TopmostTargetTakesTheTapAndParentsHandleForTheirChildren) {
  Tap({150, 150});
  EXPECT_EQ(g_log, (std::vector<std::string>{"front:down", "front:up", "front:click"}));

  g_log.clear();
  Tap({50, 50});
  EXPECT_EQ(g_log, (std::vector<std::string>{"back:down", "back:up", "back:click"}));

  // A graphic without handlers passes the events to the nearest parent that has them.
  g_log.clear();
  auto* panel = Box(canvas, "panel", {500, 500}, {100, 100});
  panel->AddComponent<Clicks>("panel");
  ImageBox(panel, "icon", {10, 10}, {50, 50});
  Tap({520, 520});
  EXPECT_EQ(g_log, (std::vector<std::string>{"panel:down", "panel:up", "panel:click"}));

  // Nothing under the pointer: nothing happens.
  g_log.clear();
  Tap({900, 900});
  EXPECT_TRUE(g_log.empty());
}

TEST_F(EventTest, ClickNeedsTheReleaseOverThePressedElement) {
  runner.PointerDown({150, 150});
  runner.Step();
  // The release lands on the back image. The front one still gets its up event because it took the
  // press, and the back one hears nothing.
  runner.PointerMove({50, 50});
  runner.PointerUp({50, 50});
  runner.Step(2);
  EXPECT_EQ(g_log, (std::vector<std::string>{"front:down", "front:up"}));

  // Leaving and coming back before the release still clicks.
  g_log.clear();
  runner.PointerDown({150, 150});
  runner.Step();
  // Far beyond the drag threshold, but nothing here handles drags, so the press stays eligible for
  // a click.
  runner.PointerMove({900, 900});
  runner.Step();
  runner.PointerUp({160, 160});
  runner.Step();
  EXPECT_EQ(g_log, (std::vector<std::string>{"front:down", "front:up", "front:click"}));
}

TEST_F(EventTest, RaycastAllIsTopmostFirstAcrossCanvasesAndRespectsGroupsMasksAndActivity) {
  // A canvas made earlier but sorted higher covers the other.
  auto* overlay = MakeCanvas(5, "Overlay");
  // Being first among the siblings would put the overlay underneath if only hierarchy counted, so
  // its place on top must come from sort order 5.
  overlay->SetSiblingIndex(0);
  ImageBox(overlay, "popup", {120, 120}, {50, 50});
  EXPECT_EQ(Names(pf::EventSystem::RaycastAll({130, 130})), (std::vector<std::string>{"popup", "front", "back"}));
  EXPECT_TRUE(pf::EventSystem::IsPointerOverUI({130, 130}));
  EXPECT_FALSE(pf::EventSystem::IsPointerOverUI({900, 900}));

  // A canvas group that lets rays through, a disabled ray target and an inactive object drop out.
  overlay->AddComponent<pf::CanvasGroup>()->blocksRaycasts = false;
  front->GetComponent<pf::UIImage>()->raycastTarget = false;
  EXPECT_EQ(Names(pf::EventSystem::RaycastAll({130, 130})), (std::vector<std::string>{"back"}));
  back->SetActive(false);
  EXPECT_TRUE(pf::EventSystem::RaycastAll({130, 130}).empty());

  // A mask clips what its children catch.
  auto* window = ImageBox(canvas, "window", {400, 400}, {100, 100});
  window->AddComponent<pf::Mask>()->showMaskGraphic = false;
  // Spans 400..700, but the window's mask ends at 500: x = 450 hits both, x = 650 hits nothing.
  // The window catches rays even though its own graphic is hidden.
  ImageBox(window, "wide", {0, 0}, {300, 100});
  EXPECT_EQ(Names(pf::EventSystem::RaycastAll({450, 450})), (std::vector<std::string>{"wide", "window"}));
  EXPECT_TRUE(pf::EventSystem::RaycastAll({650, 450}).empty());
}

TEST_F(EventTest, CanvasGroupsPassRaysOrDisableControlsButStillBlock) {
  auto* group = front->AddComponent<pf::CanvasGroup>();
  group->blocksRaycasts = false;
  Tap({150, 150});
  EXPECT_EQ(g_log, (std::vector<std::string>{"back:down", "back:up", "back:click"}));

  // A button under a non-interactable group ignores the tap but still covers what lies below.
  g_log.clear();
  group->blocksRaycasts = true;
  group->interactable = false;
  auto* button = front->AddComponent<pf::Button>();
  int clicks = 0;
  button->onClick.Add([&] { ++clicks; });
  Tap({150, 150});
  EXPECT_EQ(clicks, 0);
  // Only the back image is counted, because the front one carries its own recorder whose entries
  // do not matter here.
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "back:click"), 0);
  group->interactable = true;
  Tap({150, 150});
  EXPECT_EQ(clicks, 1);
}

TEST_F(EventTest, DragBeginsPastTheThresholdAndTakesThePressAway) {
  auto* list = Box(canvas, "list", {400, 400}, {300, 300});
  auto* drags = list->AddComponent<Drags>("list");
  ImageBox(list, "row", {0, 0}, {300, 100})->AddComponent<Clicks>("row");

  runner.PointerDown({450, 450});
  runner.Step();
  // Moves by (5, 2), about 5.4 pixels.
  runner.PointerMove({455, 452});  // under the 10 pixel threshold
  runner.Step();
  EXPECT_EQ(g_log, (std::vector<std::string>{"row:down"}));
  runner.PointerMove({450, 480});
  runner.Step();
  runner.PointerMove({450, 500});
  runner.Step();
  // The release is at a new position, so it delivers a last drag before the end: the three drags
  // are at y = 480, 500 and 510. The row gets its up event as the drag begins and no click
  // afterwards.
  runner.PointerUp({450, 510});
  runner.Step();
  EXPECT_EQ(g_log, (std::vector<std::string>{"row:down", "list:begin", "row:up", "list:drag", "list:drag", "list:drag",
                                             "list:end"}));
  EXPECT_EQ(drags->positions.back(), (pf::Vec2{450, 510}));

  // Disabling a dragged object's system mid-drag ends the drag without a click.
  g_log.clear();
  // Created here so that the test holds a system it can switch off.
  auto* es = pf::GameObject::Create("EventSystem")->AddComponent<pf::EventSystem>();
  runner.PointerDown({450, 450});
  runner.Step();
  runner.PointerMove({450, 490});
  runner.Step();
  // No step follows, so disabling has to send the end event itself, at once.
  es->SetEnabled(false);
  EXPECT_EQ(g_log, (std::vector<std::string>{"row:down", "list:begin", "row:up", "list:drag", "list:end"}));
}

TEST_F(EventTest, PressesMoveTheSelection) {
  // Reports selection changes only. The back image also has a click recorder, so the log is
  // cleared before the second tap to leave just the deselect entry.
  struct Focus : pf::Component, pf::ISelectHandler, pf::IDeselectHandler {
    std::string tag;
    explicit Focus(std::string t) : tag(std::move(t)) {}
    void OnSelect() override { g_log.push_back(tag + ":select"); }
    void OnDeselect() override { g_log.push_back(tag + ":deselect"); }
  };
  back->AddComponent<Focus>("back");
  Tap({50, 50});
  EXPECT_EQ(pf::EventSystem::current()->currentSelectedGameObject(), back);
  g_log.clear();
  Tap({900, 900});  // a press on nothing clears it
  EXPECT_EQ(g_log, (std::vector<std::string>{"back:deselect"}));
  EXPECT_EQ(pf::EventSystem::current()->currentSelectedGameObject(), nullptr);
}

}  // namespace
