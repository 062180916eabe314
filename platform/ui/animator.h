#pragma once
// A small state machine for UI and sprite animations. States have names and lengths; their look
// is made by code (callbacks on enter, on every step with the normalized time, on exit, or tweens
// started on enter). Transitions are defined in code: on a trigger, on bool/int parameters, at an
// exit time, or from any state. Animators step in the engine's Animation phase on scaled time
// (or unscaled with useUnscaledTime).
//
//   auto* a = popup->AddComponent<pf::Animator>();
//   a->AddState("Open", 0.3f).onUpdate = [=](float t) { group->alpha = t; };
//   a->AddState("Idle", 1.f, true);
//   a->AddState("Close", 0.3f).onUpdate = [=](float t) { group->alpha = 1 - t; };
//   a->AddTransition("Open", "Idle").AtExitTime(1);
//   a->AddTransition(pf::Animator::kAnyState, "Close").OnTrigger("Close");
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/object.h"

namespace pf {

class Animator : public Component {
 public:
  static constexpr const char* kAnyState = "Any State";

  struct State {
    std::string name;
    float length = 1;  // seconds at speed 1
    bool loop = false;
    float speed = 1;
    std::function<void()> onEnter;
    std::function<void(float normalized)> onUpdate;  // 0..1 (looping: the fraction of this pass)
    std::function<void()> onExit;
    std::function<void()> onEnd;  // the state reached its end (each pass when looping)
  };

  enum class Compare { Equals, NotEqual, Greater, Less };

  class Transition {
   public:
    Transition& OnTrigger(std::string trigger);
    Transition& WhenBool(std::string parameter, bool value);
    Transition& WhenInt(std::string parameter, Compare compare, int value);
    Transition& When(std::function<bool(const Animator&)> condition);
    // Only once the state's normalized time reached exit_time (1 = its end).
    Transition& AtExitTime(float exit_time = 1);

   private:
    friend class Animator;
    std::string from, to, trigger;
    std::vector<std::function<bool(const Animator&)>> conditions;
    bool has_exit_time = false;
    float exit_time = 1;
  };

  float speed = 1;
  bool useUnscaledTime = false;
  Event<const std::string&> onStateEnter;
  Event<const std::string&> onStateEnd;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  State& AddState(const std::string& name, float length, bool loop = false);
  bool HasState(const std::string& name) const;
  State* GetState(const std::string& name);
  // The state entered when enabled (the first added one unless set).
  void SetDefaultState(const std::string& name);
  Transition& AddTransition(const std::string& from, const std::string& to);

  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  bool IsTriggerSet(const std::string& name) const;
  void SetBool(const std::string& name, bool value);
  bool GetBool(const std::string& name) const;
  void SetInteger(const std::string& name, int value);
  int GetInteger(const std::string& name) const;

  // Enters a state at once (from its start, or at a normalized time); false for an unknown name.
  bool Play(const std::string& name, float normalized_time = 0);
  bool IsInState(const std::string& name) const;
  const std::string& currentStateName() const;
  // Time in the current state over its length; past 1 once it ended (loops count passes).
  float normalizedTime() const;
  float stateTime() const { return time_; }

  // Advances by dt seconds, runs the state's callbacks and at most one transition.
  void Step(float dt);

 private:
  void EnsureEntered();
  void Enter(int index, float normalized_time);
  bool Allowed(const Transition& t) const;

  // Deques: references handed out by AddState and AddTransition stay valid.
  std::deque<State> states_;
  std::deque<Transition> transitions_;
  std::map<std::string, bool> triggers_, bools_;
  std::map<std::string, int> ints_;
  int default_ = -1;
  int current_ = -1;
  float time_ = 0;
  int passes_ended_ = 0;
  int generation_ = 0;  // bumps on every state change; callbacks may change state
};

}  // namespace pf
