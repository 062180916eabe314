#pragma once
// Controls: the Selectable base (interactable, pressed look by colour tint or scale), Button,
// Toggle and ToggleGroup, Slider and Scrollbar.
//
// A control is usable when its own interactable flag is set and every canvas group above it
// (up to one that ignores its parents) is interactable. A non-interactable control still catches
// rays, so it blocks what lies below it.
//
// The pressed look lasts at least kMinPressedLookSeconds, so that a quick tap shows it too.
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/ui/event_system.h"

namespace pf {

class Graphic;
class RectTransform;

struct ColorBlock {
  Color normalColor{1, 1, 1, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color selectedColor{1, 1, 1, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  float colorMultiplier = 1;
};

class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
 public:
  enum class Transition { None, ColorTint, Scale };
  enum class State { Normal, Pressed, Selected, Disabled };
  static constexpr double kMinPressedLookSeconds = 0.1;  // unscaled

  Transition transition = Transition::ColorTint;
  ColorBlock colors;
  float pressedScale = 0.9f;   // Scale transition: the target's scale while pressed
  Ref<Graphic> targetGraphic;  // the graphic on the same object unless set

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  bool interactable() const { return interactable_; }
  void SetInteractable(bool value);
  // Own flag, canvas groups, and active and enabled.
  bool IsInteractable() const;
  bool isPressed() const { return pressed_; }
  State currentState() const;

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;

 protected:
  // Applies the look of a state; called when the state changes.
  virtual void DoStateTransition(State state, bool instant);
  void RefreshState(bool instant = false);

 private:
  bool interactable_ = true;
  bool pressed_ = false;
  double pressed_look_until_ = 0;  // unscaled time
  bool has_applied_ = false;
  State applied_ = State::Normal;
  bool scaled_ = false;
  Vec3 base_scale_{1, 1, 1};
};

class Button : public Selectable, public IPointerClickHandler {
 public:
  Event<> onClick;
  void OnPointerClick(PointerEventData& e) override;
  // Clicks from code: fires onClick when active and interactable.
  void Press();
};

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  Ref<Graphic> graphic;  // the check mark, shown while on
  Event<bool> onValueChanged;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  bool isOn() const { return is_on_; }
  void SetIsOn(bool value) { Set(value, true); }
  void SetIsOnWithoutNotify(bool value) { Set(value, false); }
  ToggleGroup* group() const { return group_.Get(); }
  void SetGroup(ToggleGroup* group);

  void OnPointerClick(PointerEventData& e) override;

 private:
  friend class ToggleGroup;
  void Set(bool value, bool notify);
  void PlayEffect();
  bool is_on_ = false;
  Ref<ToggleGroup> group_;
};

// At most one toggle of the group is on; with allowSwitchOff off, one is always on.
class ToggleGroup : public Component {
 public:
  bool allowSwitchOff = false;

  void Start() override;

  void RegisterToggle(Toggle* toggle);
  void UnregisterToggle(Toggle* toggle);
  void NotifyToggleOn(Toggle* toggle, bool notify = true);
  bool AnyTogglesOn() const;
  std::vector<Toggle*> ActiveToggles() const;
  Toggle* GetFirstActiveToggle() const;
  void SetAllTogglesOff(bool notify = true);
  void EnsureValidState();

 private:
  std::vector<Ref<Toggle>> toggles_;
};

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

// A value between min and max, set by clicking or dragging along the slider. The fill rect
// stretches from the start to the value; the handle sits at the value.
class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
 public:
  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;
  SliderDirection direction = SliderDirection::LeftToRight;
  Event<float> onValueChanged;

  void Awake() override;
  void OnEnable() override;

  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  bool wholeNumbers() const { return whole_; }
  void SetMinValue(float v);
  void SetMaxValue(float v);
  void SetWholeNumbers(bool v);
  float value() const { return value_; }
  void SetValue(float v) { Set(v, true); }
  void SetValueWithoutNotify(float v) { Set(v, false); }
  float normalizedValue() const;
  void SetNormalizedValue(float v);

  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData& e) override;
  void UpdateVisuals();

 private:
  void Set(float v, bool notify);
  float ClampValue(float v) const;
  void UpdateDrag(const PointerEventData& e);
  int axis() const;
  bool reversed() const;
  RectTransform* ClickRect() const;

  float min_ = 0, max_ = 1, value_ = 0;
  bool whole_ = false;
  Vec2 grab_offset_;
};

// A handle of a given size (0..1 of the track) at a value (0..1), dragged along the track.
class Scrollbar : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
 public:
  Ref<RectTransform> handleRect;
  SliderDirection direction = SliderDirection::LeftToRight;
  Event<float> onValueChanged;

  void Awake() override;
  void OnEnable() override;

  float value() const { return value_; }
  void SetValue(float v) { Set(v, true); }
  void SetValueWithoutNotify(float v) { Set(v, false); }
  float size() const { return size_; }
  void SetSize(float v);

  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData& e) override;
  void UpdateVisuals();

 private:
  void Set(float v, bool notify);
  void UpdateDrag(const PointerEventData& e);
  RectTransform* Track() const;
  int axis() const;
  bool reversed() const;

  float value_ = 0, size_ = 0.2f;
  Vec2 grab_offset_;
};

}  // namespace pf
