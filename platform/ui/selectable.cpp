/*
 * Implements the controls a pointer can press: a shared base that picks and shows a visual state,
 * and buttons, toggles, sliders and scrollbars that add their own values to it. The base works out
 * the state afresh on each Update and touches the visuals when it differs from the last one
 * applied. Value changes pass through a Set method that drops unchanged values, updates the
 * visuals and then notifies if asked. Sliders and scrollbars show their value through anchors, as
 * fractions of the parent rectangle, and dragging runs the same mapping backwards. Toggles in a
 * group switch each other off through the group, which relies on a toggle being marked as on
 * before the group is told.
 */
#include "platform/ui/selectable.h"

#include <algorithm>
#include <cmath>

#include "platform/core/time.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace pf {

// ---- Selectable ----

void Selectable::Awake() {
  UiSystem::EnsureInstalled();
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable() {
  // Forgetting the last applied state makes the refresh below write the visuals even if the state
  // is the same as before.
  has_applied_ = false;
  RefreshState(true);
}

void Selectable::OnDisable() {
  pressed_ = false;
  pressed_look_until_ = 0;
  // Asks for Normal directly because currentState reports Disabled for an inactive object. This
  // also gives back the original scale if the control was disabled while pressed.
  DoStateTransition(State::Normal, true);
  has_applied_ = false;
}

// Polling is needed because selection, group settings and the end of the pressed look can change
// without a call to this object.
void Selectable::Update() { RefreshState(); }

void Selectable::SetInteractable(bool value) {
  interactable_ = value;
  // Dropping the press here keeps the control from looking pressed when it is made interactable
  // again.
  if (!value) {
    pressed_ = false;
    pressed_look_until_ = 0;
  }
  RefreshState();
}

bool Selectable::IsInteractable() const {
  return interactable_ && isActiveAndEnabled() && GroupsAllowInteraction(gameObject());
}

// The order of the checks is the priority: Disabled hides a press, and a press hides the
// selection.
Selectable::State Selectable::currentState() const {
  if (!IsInteractable()) return State::Disabled;
  // The time limit keeps a quick tap visible after pressed_ has already been cleared.
  if (pressed_ || Time::unscaledTime() < pressed_look_until_) return State::Pressed;
  if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() == gameObject())
    return State::Selected;
  return State::Normal;
}

// Returns early while the state is unchanged, so new colours or a new transition show up at the
// next state change or enabling.
void Selectable::RefreshState(bool instant) {
  State s = currentState();
  if (has_applied_ && s == applied_) return;
  DoStateTransition(s, instant);
  applied_ = s;
  has_applied_ = true;
}

void Selectable::DoStateTransition(State state, bool /*instant*/) {
  if (transition == Transition::ColorTint) {
    Color c = colors.normalColor;
    if (state == State::Pressed) c = colors.pressedColor;
    else if (state == State::Selected) c = colors.selectedColor;
    else if (state == State::Disabled) c = colors.disabledColor;
    float m = colors.colorMultiplier;
    // The multiplier brightens or darkens the colour but leaves its alpha alone.
    if (Graphic* g = targetGraphic.Get()) g->tint = {c.r * m, c.g * m, c.b * m, c.a};
  }
  bool want_scaled = transition == Transition::Scale && state == State::Pressed;
  // The scaled_ flag makes sure the base scale is taken from the unpressed control. Taking it
  // again while shrunk to 0.9 would give 0.81 and lose the original size.
  if (want_scaled && !scaled_) {
    base_scale_ = transform().localScale();
    transform().SetLocalScale({base_scale_.x * pressedScale, base_scale_.y * pressedScale, base_scale_.z});
    scaled_ = true;
  } else if (!want_scaled && scaled_) {
    transform().SetLocalScale(base_scale_);
    scaled_ = false;
  }
}

void Selectable::OnPointerDown(PointerEventData& e) {
  if (e.button != PointerButton::Left || !IsInteractable()) return;
  pressed_ = true;
  // Unscaled time is compared with this in currentState, so both must use the same clock.
  pressed_look_until_ = Time::unscaledTime() + kMinPressedLookSeconds;
  RefreshState();
}

// Doesn't ask whether the control is interactable, so a press is released even if the control was
// disabled in the meantime. The look may stay Pressed until the minimum time runs out, and a later
// Update then changes it.
void Selectable::OnPointerUp(PointerEventData& e) {
  if (e.button != PointerButton::Left) return;
  pressed_ = false;
  RefreshState();
}

// ---- Button ----

void Button::OnPointerClick(PointerEventData& e) {
  if (e.button != PointerButton::Left) return;
  Press();
}

void Button::Press() {
  // Checking here covers direct calls to Press as well as clicks.
  if (!IsInteractable()) return;
  onClick.Invoke();
}

// ---- Toggle ----

void Toggle::Awake() { Selectable::Awake(); }

// Brings the graphic in line with the starting value, since Set does nothing when the value is
// unchanged.
void Toggle::Start() { PlayEffect(); }

void Toggle::OnDestroy() {
  if (ToggleGroup* g = group_.Get()) g->UnregisterToggle(this);
}

void Toggle::SetGroup(ToggleGroup* group) {
  // The old group is left first, so one toggle isn't held by two groups.
  if (ToggleGroup* old = group_.Get()) old->UnregisterToggle(this);
  group_ = group;
  if (!group) return;
  group->RegisterToggle(this);
  // A toggle that joins while on wins over the ones already in the group.
  if (is_on_ && isActiveAndEnabled()) group->NotifyToggleOn(this);
}

void Toggle::Set(bool value, bool notify) {
  if (is_on_ == value) return;
  bool before = is_on_;
  // Assigned before the group is asked anything. When B turns on while A is on, A is then switched
  // off with B already counted, so A isn't forced back on as the last one.
  is_on_ = value;
  ToggleGroup* g = group_.Get();
  if (g && g->isActiveAndEnabled() && isActiveAndEnabled()) {
    // The second case is switching off the last active toggle in a group that requires one: the
    // value goes back to true, and the comparison with before below then suppresses the event.
    if (is_on_ || (!g->AnyTogglesOn() && !g->allowSwitchOff)) {
      is_on_ = true;
      g->NotifyToggleOn(this, notify);
    }
  }
  PlayEffect();
  if (notify && is_on_ != before) onValueChanged.Invoke(is_on_);
}

void Toggle::PlayEffect() {
  if (Graphic* g = graphic.Get()) g->tint.a = is_on_ ? 1.f : 0.f;
}

void Toggle::OnPointerClick(PointerEventData& e) {
  if (e.button != PointerButton::Left || !IsInteractable()) return;
  Set(!is_on_, true);
}

// ---- ToggleGroup ----

void ToggleGroup::Start() { EnsureValidState(); }

// Registering twice is harmless, as a toggle already in the list is not added again.
void ToggleGroup::RegisterToggle(Toggle* toggle) {
  for (auto& t : toggles_)
    if (t.Get() == toggle) return;
  toggles_.emplace_back(toggle);
}

void ToggleGroup::UnregisterToggle(Toggle* toggle) {
  // Also clears out references whose toggle no longer exists.
  std::erase_if(toggles_, [toggle](const Ref<Toggle>& t) { return !t || t.Get() == toggle; });
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool notify) {
  // Works on a copy because change handlers may register or unregister toggles, which would
  // invalidate a loop over the list itself.
  auto snapshot = toggles_;
  for (auto& ref : snapshot) {
    Toggle* t = ref.Get();
    if (!t || t == toggle) continue;
    if (notify) t->SetIsOn(false);
    else t->SetIsOnWithoutNotify(false);
  }
}

bool ToggleGroup::AnyTogglesOn() const { return GetFirstActiveToggle() != nullptr; }

// Results keep the order of registration, so the first active toggle is the one registered
// earliest.
std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> out;
  for (auto& ref : toggles_)
    if (Toggle* t = ref.Get(); t && t->isActiveAndEnabled() && t->isOn()) out.push_back(t);
  return out;
}

Toggle* ToggleGroup::GetFirstActiveToggle() const {
  auto on = ActiveToggles();
  return on.empty() ? nullptr : on.front();
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
  bool old = allowSwitchOff;
  // Lifted for the duration of the loop; otherwise Set would turn the last remaining toggle back
  // on. The previous setting is restored at the end.
  allowSwitchOff = true;
  auto snapshot = toggles_;
  for (auto& ref : snapshot)
    if (Toggle* t = ref.Get()) {
      if (notify) t->SetIsOn(false);
      else t->SetIsOnWithoutNotify(false);
    }
  allowSwitchOff = old;
}

// Settles the group in two steps: turn on the first usable toggle if one is required and none is
// on, then silently switch off all active ones but the first.
void ToggleGroup::EnsureValidState() {
  std::vector<Toggle*> usable;
  for (auto& ref : toggles_)
    if (Toggle* t = ref.Get(); t && t->isActiveAndEnabled()) usable.push_back(t);
  if (usable.empty()) return;
  if (!allowSwitchOff && !AnyTogglesOn()) {
    usable.front()->SetIsOn(true);
    // Reaches inactive toggles that are still on, which AnyTogglesOn doesn't count.
    NotifyToggleOn(usable.front());
  }
  auto on = ActiveToggles();
  for (size_t i = 1; i < on.size(); ++i) on[i]->SetIsOnWithoutNotify(false);
}

// ---- Slider ----

namespace {
int AxisOf(SliderDirection d) {
  return d == SliderDirection::LeftToRight || d == SliderDirection::RightToLeft ? 0 : 1;
}
bool IsReversed(SliderDirection d) { return d == SliderDirection::RightToLeft || d == SliderDirection::TopToBottom; }

// Whether a press landed on the handle; offset is then where, from the handle's centre.
bool PressOnHandle(RectTransform* handle, Vec2 screen, Vec2& offset) {
  if (!handle || !RectTransformUtility::RectangleContainsScreenPoint(*handle, screen)) return false;
  Vec2 local;
  // If the conversion fails, offset keeps the caller's value, which is why both callers zero it
  // first.
  if (RectTransformUtility::ScreenPointToLocalPointInRectangle(*handle, screen, &local))
    offset = local - handle->rect().Center();
  return true;
}
}  // namespace

void Slider::Awake() {
  Selectable::Awake();
  UpdateVisuals();
}

void Slider::OnEnable() {
  Selectable::OnEnable();
  // Brings a value outside the range back in without an event. Set redraws only on a change, hence
  // the separate redraw after it.
  Set(value_, false);
  UpdateVisuals();
}

int Slider::axis() const { return AxisOf(direction); }
bool Slider::reversed() const { return IsReversed(direction); }

void Slider::SetMinValue(float v) {
  min_ = v;
  Set(value_, true);
  // Redraws even when the value stays the same, because its place in the range has moved: 5 in
  // 0..10 sits at 0.5, but with the minimum at -10 it sits at 0.75.
  UpdateVisuals();
}
void Slider::SetMaxValue(float v) {
  max_ = v;
  Set(value_, true);
  UpdateVisuals();
}
void Slider::SetWholeNumbers(bool v) {
  whole_ = v;
  Set(value_, true);
  UpdateVisuals();
}

float Slider::ClampValue(float v) const {
  // Sorting the limits allows a range that runs downwards, with min_ above max_.
  float lo = std::min(min_, max_), hi = std::max(min_, max_);
  float c = Clamp(v, lo, hi);
  if (whole_) c = std::round(c);
  return c;
}

float Slider::normalizedValue() const {
  // An empty range would divide by zero. A downward range works: 2 between 10 and 0 gives -8 /
  // -10, or 0.8.
  if (min_ == max_) return 0;
  return Clamp01((value_ - min_) / (max_ - min_));
}

void Slider::SetNormalizedValue(float v) { SetValue(Lerp(min_, max_, v)); }

void Slider::Set(float v, bool notify) {
  float nv = ClampValue(v);
  if (nv == value_) return;
  value_ = nv;
  // Visuals come before the event, so handlers see the slider already in its new position.
  UpdateVisuals();
  if (notify) onValueChanged.Invoke(value_);
}

void Slider::UpdateVisuals() {
  int a = axis();
  float n = normalizedValue();
  if (RectTransform* fill = fillRect.Get()) {
    Vec2 amin{0, 0}, amax{1, 1};
    auto* image = fill->GetComponent<UIImage>();
    // A filled image keeps full anchors and shows the value through fillAmount. Other fills are
    // resized: at 0.3 they cover 0 to 0.3, or 0.7 to 1 when reversed.
    if (image && image->type == ImageType::Filled) {
      image->fillAmount = n;
    } else if (reversed()) {
      SetVecAxis(amin, a, 1 - n);
    } else {
      SetVecAxis(amax, a, n);
    }
    fill->SetAnchors(amin, amax);
  }
  if (RectTransform* handle = handleRect.Get()) {
    Vec2 amin{0, 0}, amax{1, 1};
    float at = reversed() ? 1 - n : n;
    // Both anchors meet at one point along the axis, so the value moves the handle without
    // stretching it that way.
    SetVecAxis(amin, a, at);
    SetVecAxis(amax, a, at);
    handle->SetAnchors(amin, amax);
  }
}

// Prefers the parent of the handle or fill, because their anchors are fractions of that rectangle
// and the pointer must be measured in the same one.
RectTransform* Slider::ClickRect() const {
  if (RectTransform* h = handleRect.Get())
    if (RectTransform* p = h->parentRect()) return p;
  if (RectTransform* f = fillRect.Get())
    if (RectTransform* p = f->parentRect()) return p;
  return GetComponent<RectTransform>();
}

void Slider::UpdateDrag(const PointerEventData& e) {
  RectTransform* click = ClickRect();
  if (!click) return;
  Vec2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*click, e.position, &local)) return;
  Rect r = click->rect();
  int a = axis();
  float length = a == 0 ? r.width : r.height;
  if (length <= 0) return;
  // Measures from the rectangle's low edge and takes off where the handle was gripped. At 150
  // along a width of 200, gripped 10 from the centre, the result is 140 / 200, or 0.7.
  float along = (a == 0 ? local.x - r.x : local.y - r.y) - VecAxis(grab_offset_, a);
  float v = Clamp01(along / length);
  SetNormalizedValue(reversed() ? 1 - v : v);
}

void Slider::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (e.button != PointerButton::Left || !IsInteractable()) return;
  grab_offset_ = {};
  // Gripping the handle leaves the value alone and keeps the offset for dragging, so the handle
  // doesn't jump. A press elsewhere moves it to the pointer at once.
  if (PressOnHandle(handleRect.Get(), e.position, grab_offset_)) return;
  UpdateDrag(e);
}

void Slider::OnDrag(PointerEventData& e) {
  if (e.button != PointerButton::Left || !IsInteractable()) return;
  UpdateDrag(e);
}

// Small movements count from the start, so fine adjustments aren't swallowed by the drag
// threshold.
void Slider::OnInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

// ---- Scrollbar ----

void Scrollbar::Awake() {
  Selectable::Awake();
  UpdateVisuals();
}

void Scrollbar::OnEnable() {
  Selectable::OnEnable();
  UpdateVisuals();
}

int Scrollbar::axis() const { return AxisOf(direction); }
bool Scrollbar::reversed() const { return IsReversed(direction); }

RectTransform* Scrollbar::Track() const {
  if (RectTransform* h = handleRect.Get())
    if (RectTransform* p = h->parentRect()) return p;
  return GetComponent<RectTransform>();
}

// Changes the handle's length but not the value, and raises no event.
void Scrollbar::SetSize(float v) {
  size_ = Clamp01(v);
  UpdateVisuals();
}

void Scrollbar::Set(float v, bool notify) {
  float nv = Clamp01(v);
  if (nv == value_) return;
  value_ = nv;
  UpdateVisuals();
  if (notify) onValueChanged.Invoke(value_);
}

void Scrollbar::UpdateVisuals() {
  RectTransform* h = handleRect.Get();
  if (!h) return;
  int a = axis();
  Vec2 amin{0, 0}, amax{1, 1};
  // The handle travels only over the part of the track it doesn't cover. Size 0.25 and value 0.2
  // give movement 0.15, so it spans 0.15 to 0.4, or 0.6 to 0.85 when reversed. At size 1 it fills
  // the track and the value has no visible effect.
  float movement = Clamp01(value_) * (1 - size_);
  if (reversed()) {
    SetVecAxis(amin, a, 1 - movement - size_);
    SetVecAxis(amax, a, 1 - movement);
  } else {
    SetVecAxis(amin, a, movement);
    SetVecAxis(amax, a, movement + size_);
  }
  h->SetAnchors(amin, amax);
}

// Finds the value from the handle's low edge. On a track of 200 with size 0.25 and a handle 50
// long, a centre at 85 puts the edge at 60, and 60 of the 150 free units give 0.4, or 0.6 when
// reversed.
void Scrollbar::UpdateDrag(const PointerEventData& e) {
  RectTransform* track = Track();
  RectTransform* h = handleRect.Get();
  if (!track || !h) return;
  Vec2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*track, e.position, &local)) return;
  Rect tr = track->rect();
  int a = axis();
  Vec2 handle_size = h->size();
  Vec2 center = local - grab_offset_ - Vec2{tr.x, tr.y};
  float corner = VecAxis(center, a) - VecAxis(handle_size, a) / 2;
  float remaining = (a == 0 ? tr.width : tr.height) * (1 - size_);
  // A handle as long as the track has nowhere to go, so the value is kept and the division
  // avoided.
  if (remaining <= 0) return;
  float v = Clamp01(corner / remaining);
  Set(reversed() ? 1 - v : v, true);
}

void Scrollbar::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (e.button != PointerButton::Left || !IsInteractable()) return;
  // Clears the grip of the previous press, which would otherwise shift a press on the track.
  grab_offset_ = {};
  if (PressOnHandle(handleRect.Get(), e.position, grab_offset_)) return;
  UpdateDrag(e);  // a press on the track brings the handle there
}

void Scrollbar::OnDrag(PointerEventData& e) {
  if (e.button != PointerButton::Left || !IsInteractable()) return;
  UpdateDrag(e);
}

void Scrollbar::OnInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

}  // namespace pf
