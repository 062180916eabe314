#pragma once
// The UI event system: reads pf::Input each frame and routes pointer events to the topmost
// ray-cast target under the pointer, bubbling up to the first object (itself or a parent) with
// a handler for the event.
//
//   down  -> IPointerDownHandler (the object that takes the press; a click handler takes it
//            when no object handles down); IInitializePotentialDragHandler on the drag handler
//   move  -> once the pointer has moved dragThreshold pixels: IBeginDragHandler, then IDragHandler
//            on every move. A drag that starts takes the press away: the pressed object gets its
//            up at once and no click.
//   up    -> IPointerUpHandler on the pressed object; IPointerClickHandler when the pointer is
//            released over the same handler it pressed; IEndDragHandler after a drag.
//   wheel -> IScrollHandler under the pointer.
// Canvas groups that do not block rays, inactive objects and disabled components take no part.
// One EventSystem component per scene; without one a built-in instance does the same work.
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace pf {

class Graphic;
class Canvas;

enum class PointerButton { Left = 0, Right = 1, Middle = 2 };

struct RaycastResult {
  Ref<GameObject> gameObject;
  Ref<Graphic> graphic;
  Ref<Canvas> canvas;
  Vec2 screenPosition;
  int sortingOrder = 0;
  int depth = 0;  // drawing index: higher is drawn later, on top
  bool isValid() const { return static_cast<bool>(gameObject); }
};

struct PointerEventData {
  PointerButton button = PointerButton::Left;
  Vec2 position, delta, pressPosition, scrollDelta;
  Ref<GameObject> pointerPress;     // the object that took the press
  Ref<GameObject> rawPointerPress;  // the object hit by the press
  Ref<GameObject> pointerDrag;      // the object that takes drags
  RaycastResult pointerCurrentRaycast;
  RaycastResult pointerPressRaycast;
  bool dragging = false;
  bool eligibleForClick = false;
  bool useDragThreshold = true;
  int clickCount = 0;
  double clickTime = 0;
  bool used = false;
  void Use() { used = true; }
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IInitializePotentialDragHandler {
 public:
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& e) = 0;
};
class IScrollHandler {
 public:
  virtual ~IScrollHandler() = default;
  virtual void OnScroll(PointerEventData& e) = 0;
};
// Selection (keyboard focus): the selected object changes when a press lands on another
// selectable object, or by EventSystem::SetSelectedGameObject.
class ISelectHandler {
 public:
  virtual ~ISelectHandler() = default;
  virtual void OnSelect() = 0;
};
class IDeselectHandler {
 public:
  virtual ~IDeselectHandler() = default;
  virtual void OnDeselect() = 0;
};

namespace ExecuteEvents {
// The object itself or its nearest parent with an enabled component of handler type H.
template <class H>
GameObject* GetEventHandler(GameObject* object) {
  for (GameObject* o = object; o; o = o->Parent()) {
    for (auto* h : o->GetComponents<H>()) {
      auto* c = dynamic_cast<Component*>(h);
      if (c && c->isActiveAndEnabled()) return o;
    }
  }
  return nullptr;
}
// Calls fn on every enabled handler H of object; true when there was one.
template <class H, class F>
bool Execute(GameObject* object, F&& fn) {
  if (!object) return false;
  bool any = false;
  for (auto* h : object->GetComponents<H>()) {
    auto* c = dynamic_cast<Component*>(h);
    if (!c || !c->isActiveAndEnabled()) continue;
    fn(*h);
    any = true;
  }
  return any;
}
// Executes on the first object from object upwards that handles H; returns it (or null).
template <class H, class F>
GameObject* ExecuteHierarchy(GameObject* object, F&& fn) {
  GameObject* target = GetEventHandler<H>(object);
  if (target) Execute<H>(target, fn);
  return target;
}
}  // namespace ExecuteEvents

class EventSystem : public Component {
 public:
  int pixelDragThreshold = 10;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  // The event system that routes input now: the first enabled one (in the order they were
  // enabled), else the built-in one. Never null.
  static EventSystem* current();
  // Ray cast against every canvas: all elements under a screen point, topmost first.
  static std::vector<RaycastResult> RaycastAll(Vec2 screen);
  // Whether the pointer (default: the current mouse position) is over a UI ray-cast target.
  static bool IsPointerOverGameObject();
  static bool IsPointerOverUI(Vec2 screen);

  GameObject* currentSelectedGameObject() const { return selected_.Get(); }
  void SetSelectedGameObject(GameObject* object);
  bool isDragging() const;
  // The pointer data of a button (the press in progress, or the last one).
  const PointerEventData& pointer(PointerButton button) const { return pointers_[static_cast<int>(button)]; }

  // Runs one frame of routing from pf::Input (the UI pass calls it in the Input phase).
  void Process();
  // Drops presses and drags in progress (ending drags), e.g. when disabled.
  void Reset();

 private:
  void ProcessButton(int button);
  void ProcessScroll();
  void ReleasePress(PointerEventData& e, GameObject* over, bool send_click);

  PointerEventData pointers_[3];
  bool pressing_[3] = {false, false, false};
  Vec2 last_position_;
  bool has_last_position_ = false;
  Ref<GameObject> selected_;
  bool selecting_ = false;
};

namespace detail {
// Drops the built-in event system (the UI pass calls it when the engine shuts down).
void ResetBuiltinEventSystem();
}  // namespace detail

}  // namespace pf
