/*
 * Advances each animator's clock, runs the current state's callbacks and then takes at most one
 * transition. States and transitions refer to each other by name, while current_ and default_ are
 * indices into states_. Step first enters the default state if none is current; each entry, from
 * Step or Play, goes through Enter. Enter bumps generation_, so code that has just run a callback
 * compares the number with its saved copy and stops if the callback changed the state.
 */
#include "platform/ui/animator.h"

#include <cmath>

#include "platform/core/log.h"
#include "platform/ui/ui_system.h"

namespace pf {

Animator::Transition& Animator::Transition::OnTrigger(std::string name) {
  // A transition has one trigger: a second call replaces the name, and an empty name means no
  // trigger is needed.
  trigger = std::move(name);
  return *this;
}

Animator::Transition& Animator::Transition::WhenBool(std::string parameter, bool value) {
  // The parameter is read when the transition is tested. One that was never set reads as false, so
  // WhenBool("Open", false) holds from the start.
  conditions.push_back([parameter = std::move(parameter), value](const Animator& a) { return a.GetBool(parameter) == value; });
  return *this;
}

Animator::Transition& Animator::Transition::WhenInt(std::string parameter, Compare compare, int value) {
  conditions.push_back([parameter = std::move(parameter), compare, value](const Animator& a) {
    // An unset integer reads as 0, so a test for Less than 1 holds before any SetInteger.
    int v = a.GetInteger(parameter);
    switch (compare) {
      case Compare::Equals: return v == value;
      case Compare::NotEqual: return v != value;
      case Compare::Greater: return v > value;
      case Compare::Less: return v < value;
    }
    return false;
  });
  return *this;
}

Animator::Transition& Animator::Transition::When(std::function<bool(const Animator&)> condition) {
  // An empty function is dropped here, because calling it in Allowed would throw.
  if (condition) conditions.push_back(std::move(condition));
  return *this;
}

// Looping states count passes in their normalized time, so 2.5 lets the transition go halfway
// through the third pass.
Animator::Transition& Animator::Transition::AtExitTime(float t) {
  has_exit_time = true;
  exit_time = t;
  return *this;
}

void Animator::Awake() { UiSystem::EnsureInstalled(); }

// No state is entered here: the first Step does that. Parameters and triggers set earlier are
// kept.
void Animator::OnEnable() {
  current_ = -1;  // back to the default state
  UiSystem::RegisterAnimator(this);
}

void Animator::OnDisable() {
  UiSystem::UnregisterAnimator(this);
  current_ = -1;
}

Animator::State& Animator::AddState(const std::string& name, float length, bool loop) {
  // A known name is updated in place, keeping its callbacks, speed and index; only length and loop
  // change.
  for (auto& s : states_)
    if (s.name == name) {
      s.length = length;
      s.loop = loop;
      return s;
    }
  State s;
  s.name = name;
  s.length = length;
  s.loop = loop;
  states_.push_back(std::move(s));
  if (default_ < 0) default_ = 0;
  return states_.back();
}

bool Animator::HasState(const std::string& name) const {
  for (auto& s : states_)
    if (s.name == name) return true;
  return false;
}

Animator::State* Animator::GetState(const std::string& name) {
  for (auto& s : states_)
    if (s.name == name) return &s;
  return nullptr;
}

// An unknown name leaves the default as it was. A state already running is not interrupted.
void Animator::SetDefaultState(const std::string& name) {
  for (size_t i = 0; i < states_.size(); ++i)
    if (states_[i].name == name) default_ = static_cast<int>(i);
}

// Neither state has to exist yet, since names are compared when Step runs.
Animator::Transition& Animator::AddTransition(const std::string& from, const std::string& to) {
  Transition t;
  t.from = from;
  t.to = to;
  transitions_.push_back(std::move(t));
  return transitions_.back();
}

// The trigger stays set across steps until a transition uses it or ResetTrigger erases it.
void Animator::SetTrigger(const std::string& name) { triggers_[name] = true; }
void Animator::ResetTrigger(const std::string& name) { triggers_.erase(name); }
bool Animator::IsTriggerSet(const std::string& name) const {
  auto it = triggers_.find(name);
  return it != triggers_.end() && it->second;
}
void Animator::SetBool(const std::string& name, bool value) { bools_[name] = value; }
bool Animator::GetBool(const std::string& name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}
void Animator::SetInteger(const std::string& name, int value) { ints_[name] = value; }
int Animator::GetInteger(const std::string& name) const {
  auto it = ints_.find(name);
  return it == ints_.end() ? 0 : it->second;
}

const std::string& Animator::currentStateName() const {
  static const std::string kNone;
  // Before the first Step this already names the default state, though its onEnter has not run.
  int i = current_ >= 0 ? current_ : default_;
  return i >= 0 && i < static_cast<int>(states_.size()) ? states_[i].name : kNone;
}

bool Animator::IsInState(const std::string& name) const { return !name.empty() && currentStateName() == name; }

float Animator::normalizedTime() const {
  if (current_ < 0) return 0;
  const State& s = states_[current_];
  // A state without length counts as ended at once, so AtExitTime(1) is met on its first step.
  return s.length > 0 ? time_ / s.length : 1.f;
}

// Playing the current state restarts it, running its onExit and onEnter again.
bool Animator::Play(const std::string& name, float normalized_time) {
  for (size_t i = 0; i < states_.size(); ++i)
    if (states_[i].name == name) {
      Enter(static_cast<int>(i), normalized_time);
      return true;
    }
  Log::Warning("Animator has no state '" + name + "'");
  return false;
}

void Animator::EnsureEntered() {
  if (current_ < 0 && default_ >= 0 && default_ < static_cast<int>(states_.size())) Enter(default_, 0);
}

void Animator::Enter(int index, float normalized_time) {
  if (current_ >= 0 && current_ < static_cast<int>(states_.size())) {
    // Callbacks are called through copies, so one that reassigns the state's own function does not
    // destroy it while it runs.
    auto on_exit = states_[current_].onExit;
    if (on_exit) on_exit();
  }
  current_ = index;
  const State& s = states_[index];
  time_ = normalized_time * s.length;
  // Passes skipped by a late start count as ended: starting a loop at 2.5 stores 2, so the next
  // onEnd comes at 3.
  passes_ended_ = s.loop && s.length > 0 ? static_cast<int>(std::floor(normalized_time)) : 0;
  std::string name = s.name;
  auto on_enter = s.onEnter;
  auto on_update = s.onUpdate;
  int generation = ++generation_;
  if (on_enter) on_enter();
  // A nested Enter has already announced its own state; going on would report the old one after
  // it.
  if (generation != generation_) return;
  onStateEnter.Invoke(name);
  if (generation != generation_) return;
  float n = normalizedTime();
  if (on_update) on_update(s.loop ? n - std::floor(n) : std::min(n, 1.f));
}

// Every test must pass. It indexes states_ with current_, so a state must have been entered first.
bool Animator::Allowed(const Transition& t) const {
  const std::string& here = states_[current_].name;
  bool any = t.from == kAnyState;
  if (!any && t.from != here) return false;
  if (!t.trigger.empty() && !IsTriggerSet(t.trigger)) return false;
  // From any state, only a trigger re-enters the state it is in.
  if (any && t.to == here && t.trigger.empty()) return false;
  if (t.has_exit_time && normalizedTime() < t.exit_time) return false;
  for (auto& c : t.conditions)
    if (!c(*this)) return false;
  return true;
}

void Animator::Step(float dt) {
  EnsureEntered();
  if (current_ < 0) return;
  int generation = generation_;
  State& s = states_[current_];
  // Both speeds multiply: a dt of 0.1 at speeds 2 and 3 adds 0.6 seconds.
  time_ += dt * speed * s.speed;
  float n = normalizedTime();
  std::string name = s.name;
  auto on_update = s.onUpdate;
  auto on_end = s.onEnd;
  if (s.loop && s.length > 0) {
    if (on_update) on_update(n - std::floor(n));
    if (generation != generation_) return;
    int passes = static_cast<int>(std::floor(n));
    // A long step can cross several ends. With length 1, going from 0.9 to 3.2 calls onUpdate once
    // with 0.2 and onEnd three times. The count goes up before the call, so no pass is reported
    // twice.
    while (passes_ended_ < passes) {
      ++passes_ended_;
      if (on_end) on_end();
      if (generation != generation_) return;
      onStateEnd.Invoke(name);
      if (generation != generation_) return;
    }
  } else {
    if (on_update) on_update(std::min(n, 1.f));
    if (generation != generation_) return;
    // A state that does not loop keeps getting onUpdate(1) after its end, but onEnd runs once per
    // entry.
    if (passes_ended_ == 0 && n >= 1) {
      passes_ended_ = 1;
      if (on_end) on_end();
      if (generation != generation_) return;
      onStateEnd.Invoke(name);
      if (generation != generation_) return;
    }
  }
  // Any-state transitions first, then the current state's, in the order they were added.
  for (int pass = 0; pass < 2; ++pass) {
    for (auto& t : transitions_) {
      bool any = t.from == kAnyState;
      if ((pass == 0) != any || !Allowed(t)) continue;
      int target = -1;
      for (size_t i = 0; i < states_.size(); ++i)
        if (states_[i].name == t.to) target = static_cast<int>(i);
      // An unknown target is skipped before the trigger is reset, so a later transition can still
      // use that trigger.
      if (target < 0) continue;
      if (!t.trigger.empty()) ResetTrigger(t.trigger);
      Enter(target, 0);
      // Enter ran callbacks that may have added transitions, so the loop must not go on with its
      // old iterator.
      return;
    }
  }
}

}  // namespace pf
