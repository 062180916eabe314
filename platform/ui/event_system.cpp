/*
 * Turns mouse input into handler calls on UI objects. Process runs once a frame: it works out the
 * pointer movement, passes each of three buttons through ProcessButton and then handles the wheel.
 * Each button has its own PointerEventData and pressing_ flag, which carry a press from the down
 * frame to its release; ReleasePress is where a press ends, whether by a real release, a missed
 * one or a Reset. RaycastAll finds the targets from the UI draw list, and the ExecuteEvents
 * helpers pick the handler. The list of enabled systems is kept per engine and decides which
 * instance current() returns.
 */
#include "platform/ui/event_system.h"

#include <algorithm>
#include <memory>

#include "platform/core/input.h"
#include "platform/core/time.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_system.h"
#include "platform/core/engine.h"

namespace pf {

namespace {
struct EventSystems {
  // In the order of enabling; current() takes the first usable entry, so the order sets the
  // priority.
  std::unique_ptr<EventSystem> builtin;
  std::vector<Ref<EventSystem>> enabled;
};
// The running engine's.
EventSystems& Systems() { return EngineState<EventSystems>(); }
constexpr double kDoubleClickSeconds = 0.3;
}  // namespace

namespace detail {
void ResetBuiltinEventSystem() {
  Systems().builtin.reset();
  Systems().enabled.clear();
}
}  // namespace detail

void EventSystem::Awake() { UiSystem::EnsureInstalled(); }

void EventSystem::OnEnable() {
  // Removing this instance before appending it prevents duplicates and moves a re-enabled system
  // to the end. Dead references are dropped in the same pass.
  std::erase_if(Systems().enabled, [this](const Ref<EventSystem>& e) { return !e || e.Get() == this; });
  Systems().enabled.emplace_back(this);
}

void EventSystem::OnDisable() {
  std::erase_if(Systems().enabled, [this](const Ref<EventSystem>& e) { return !e || e.Get() == this; });
  Reset();
}

EventSystem* EventSystem::current() {
  for (auto& ref : Systems().enabled)
    if (EventSystem* es = ref.Get(); es && es->isActiveAndEnabled() && !es->IsDestroyPending()) return es;
  // Created only when no component qualifies. It is kept afterwards, but a component enabled later
  // still wins, because the loop above runs first.
  if (!Systems().builtin) Systems().builtin = std::make_unique<EventSystem>();
  return Systems().builtin.get();
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vec2 screen) {
  std::vector<RaycastResult> out;
  auto items = UiSystem::CollectDrawList();
  for (size_t i = 0; i < items.size(); ++i) {
    const UiDrawItem& item = items[i];
    if (item.kind != UiDrawItem::Kind::Draw || !item.blocksRaycasts) continue;
    auto* g = dynamic_cast<Graphic*>(item.drawable);
    if (!g || !g->raycastTarget || !g->isActiveAndEnabled()) continue;
    // A masked element can reach beyond its visible part, so points outside the clip do not count
    // as hits.
    if (item.hasClip && !item.clip.Contains(screen)) continue;
    if (!g->IsRaycastLocationValid(screen)) continue;
    RaycastResult r;
    r.gameObject = g->gameObject();
    r.graphic = g;
    r.canvas = item.canvas;
    r.screenPosition = screen;
    r.sortingOrder = item.canvas ? item.canvas->effectiveSortingOrder() : 0;
    r.depth = static_cast<int>(i);
    out.push_back(r);
  }
  // The draw list runs from back to front, so reversing puts the topmost hit first; callers rely
  // on this when they take hits.front(). depth keeps the original draw index.
  std::reverse(out.begin(), out.end());
  return out;
}

bool EventSystem::IsPointerOverUI(Vec2 screen) { return !RaycastAll(screen).empty(); }
bool EventSystem::IsPointerOverGameObject() { return IsPointerOverUI(Input::mousePosition()); }

bool EventSystem::isDragging() const {
  for (auto& p : pointers_)
    if (p.dragging) return true;
  return false;
}

void EventSystem::SetSelectedGameObject(GameObject* object) {
  // selecting_ makes a nested call from OnSelect or OnDeselect do nothing, so handlers cannot
  // start a chain of selection changes.
  if (selecting_ || selected_.Get() == object) return;
  selecting_ = true;
  GameObject* old = selected_.Get();
  // Stored before the handlers run, so both of them already see the new object as the selected
  // one.
  selected_ = object;
  ExecuteEvents::Execute<IDeselectHandler>(old, [](IDeselectHandler& h) { h.OnDeselect(); });
  ExecuteEvents::Execute<ISelectHandler>(object, [](ISelectHandler& h) { h.OnSelect(); });
  selecting_ = false;
}

void EventSystem::Process() {
  Vec2 pos = Input::mousePosition();
  // Without an earlier position the movement is zero; otherwise the first frame would report a
  // jump from the origin.
  Vec2 delta = has_last_position_ ? pos - last_position_ : Vec2{};
  last_position_ = pos;
  has_last_position_ = true;
  for (int b = 0; b < 3; ++b) {
    pointers_[b].delta = delta;
    ProcessButton(b);
  }
  ProcessScroll();
}

void EventSystem::ProcessButton(int b) {
  PointerEventData& e = pointers_[b];
  Vec2 pos = Input::mousePosition();
  e.button = static_cast<PointerButton>(b);
  e.position = pos;
  e.used = false;

  if (Input::GetMouseButtonDown(b)) {
    // A new down while the flag is still set means the release was not seen. The old press is
    // closed first, without a click, so its handlers still get their up and end-drag calls.
    if (pressing_[b]) ReleasePress(e, nullptr, false);
    auto hits = RaycastAll(pos);
    RaycastResult hit = hits.empty() ? RaycastResult{} : hits.front();
    GameObject* over = hit.gameObject.Get();
    e.delta = {};
    e.pressPosition = pos;
    e.pointerPressRaycast = hit;
    e.pointerCurrentRaycast = hit;
    e.eligibleForClick = true;
    e.dragging = false;
    e.useDragThreshold = true;
    pressing_[b] = true;
    if (b == 0) {
      GameObject* selectable = ExecuteEvents::GetEventHandler<ISelectHandler>(over);
      // A press on nothing selectable gives null here, which clears the selection. Only the left
      // button changes it.
      if (selectable != currentSelectedGameObject()) SetSelectedGameObject(selectable);
    }
    GameObject* press =
        ExecuteEvents::ExecuteHierarchy<IPointerDownHandler>(over, [&](IPointerDownHandler& h) { h.OnPointerDown(e); });
    if (!press) press = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
    double now = Time::unscaledTime();
    if (press && press == e.pointerPress.Get() && now - e.clickTime < kDoubleClickSeconds) ++e.clickCount;
    else e.clickCount = 1;
    e.clickTime = now;
    e.pointerPress = press;
    e.rawPointerPress = over;
    GameObject* drag = ExecuteEvents::GetEventHandler<IDragHandler>(over);
    e.pointerDrag = drag;
    // Called after useDragThreshold was set to true above, so the handler can switch it off and
    // have the drag start on the first movement.
    if (drag)
      ExecuteEvents::Execute<IInitializePotentialDragHandler>(
          drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(e); });
    return;
  }

  if (!pressing_[b]) return;

  GameObject* drag = e.pointerDrag.Get();
  if (drag && !e.dragging) {
    float threshold = static_cast<float>(pixelDragThreshold);
    // Squared lengths avoid a square root. With the default of 10 pixels, a move of (6, 8) gives
    // 36 + 64 = 100 and just starts the drag.
    bool moved = e.useDragThreshold ? (pos - e.pressPosition).SqrLength() >= threshold * threshold
                                    : e.delta.SqrLength() > 0;
    if (moved) {
      ExecuteEvents::Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(e); });
      e.dragging = true;
      GameObject* press = e.pointerPress.Get();
      // An object that handles both the press and the drag keeps its press, and can still be
      // clicked if the pointer is released over it.
      if (press && press != drag) {
        ExecuteEvents::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
        e.eligibleForClick = false;
        e.pointerPress = nullptr;
        e.rawPointerPress = nullptr;
      }
    }
  }
  // Also reached in the frame in which the drag began, so OnBeginDrag can be followed by OnDrag at
  // once.
  if (e.dragging && drag && e.delta.SqrLength() > 0)
    ExecuteEvents::Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(e); });

  if (Input::GetMouseButtonUp(b)) {
    auto hits = RaycastAll(pos);
    e.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
    ReleasePress(e, e.pointerCurrentRaycast.gameObject.Get(), true);
  } else if (!Input::GetMouseButton(b)) {
    // The button is neither going up nor held, so the release was missed; the press ends without a
    // click.
    ReleasePress(e, nullptr, false);
  }
}

void EventSystem::ReleasePress(PointerEventData& e, GameObject* over, bool send_click) {
  GameObject* press = e.pointerPress.Get();
  if (press) ExecuteEvents::Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(e); });
  GameObject* click_handler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
  // The click handler is looked up from the object under the pointer, so releasing over a child of
  // the pressed button still counts as a click on the button.
  if (send_click && press && e.eligibleForClick && click_handler == press)
    ExecuteEvents::Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(e); });
  GameObject* drag = e.pointerDrag.Get();
  if (e.dragging && drag) ExecuteEvents::Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(e); });
  // Cleared only after all handlers have run, because they receive e and may read the press and
  // drag state from it.
  e.dragging = false;
  e.eligibleForClick = false;
  e.pointerPress = nullptr;
  e.rawPointerPress = nullptr;
  e.pointerDrag = nullptr;
  pressing_[static_cast<int>(e.button)] = false;
}

void EventSystem::ProcessScroll() {
  Vec2 scroll = Input::mouseScrollDelta();
  if (scroll.SqrLength() == 0) return;
  Vec2 pos = Input::mousePosition();
  auto hits = RaycastAll(pos);
  if (hits.empty()) return;
  // Fresh event data keeps the wheel from disturbing a press in progress.
  PointerEventData e;
  e.position = pos;
  e.scrollDelta = scroll;
  e.pointerCurrentRaycast = hits.front();
  ExecuteEvents::ExecuteHierarchy<IScrollHandler>(hits.front().gameObject.Get(),
                                                  [&](IScrollHandler& h) { h.OnScroll(e); });
}

void EventSystem::Reset() {
  for (int b = 0; b < 3; ++b)
    if (pressing_[b]) ReleasePress(pointers_[b], nullptr, false);
  // The pointer may move while this system is not processing; forgetting the position keeps that
  // distance out of the next delta.
  has_last_position_ = false;
}

}  // namespace pf
