#pragma once
// Routines: C++20 coroutines owned by a component, resumed by the engine once a frame.
//
//   pf::Routine Blink(Sprite* s) {
//     for (;;) { s->SetVisible(!s->visible()); co_await pf::WaitForSeconds(0.5f); }
//   }
//   component->StartCoroutine(Blink(sprite));
#include <coroutine>
#include <functional>
#include <memory>

#include "platform/core/object.h"

namespace pf {

struct WaitForSeconds { float seconds; };          // scaled time
struct WaitForSecondsRealtime { float seconds; };  // unscaled time
struct NextFrame {};
struct WaitForEndOfFrame {};
struct WaitForFixedUpdate {};
struct WaitUntil { std::function<bool()> condition; };
struct WaitWhile { std::function<bool()> condition; };

enum class WaitKind { None, Frame, Seconds, RealSeconds, EndOfFrame, FixedStep, Until, Routine };

class RoutineState {
 public:
  bool IsDone() const { return done_; }
  bool IsRunning() const { return !done_; }

 private:
  friend class Routine;
  friend class RoutineScheduler;
  friend class Component;
  std::coroutine_handle<> handle_;
  Ref<Component> owner_;
  bool done_ = false;
  bool running_ = false;       // inside its own step
  bool kill_pending_ = false;  // stopped during its own step: freed once the step suspends
  WaitKind wait_ = WaitKind::None;
  double wake_at_ = 0;
  long long frame_ = 0;  // frame in which it last suspended
  std::function<bool()> condition_;
  std::shared_ptr<RoutineState> child_;
  std::weak_ptr<RoutineState> parent_;
};

class Routine {
 public:
  struct promise_type {
    std::shared_ptr<RoutineState> state = std::make_shared<RoutineState>();
    Routine get_return_object() {
      state->handle_ = std::coroutine_handle<promise_type>::from_promise(*this);
      return Routine(state);
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();

    struct Awaiter {
      RoutineState* state;
      WaitKind kind;
      double amount = 0;
      std::function<bool()> condition;
      std::shared_ptr<RoutineState> child;
      bool await_ready() const noexcept { return false; }
      void await_suspend(std::coroutine_handle<>) noexcept;
      void await_resume() const noexcept {}
    };
    Awaiter await_transform(WaitForSeconds w) { return {state.get(), WaitKind::Seconds, w.seconds}; }
    Awaiter await_transform(WaitForSecondsRealtime w) { return {state.get(), WaitKind::RealSeconds, w.seconds}; }
    Awaiter await_transform(NextFrame) { return {state.get(), WaitKind::Frame}; }
    Awaiter await_transform(WaitForEndOfFrame) { return {state.get(), WaitKind::EndOfFrame}; }
    Awaiter await_transform(WaitForFixedUpdate) { return {state.get(), WaitKind::FixedStep}; }
    Awaiter await_transform(WaitUntil w) { return {state.get(), WaitKind::Until, 0, std::move(w.condition)}; }
    Awaiter await_transform(WaitWhile w) {
      auto c = std::move(w.condition);
      return {state.get(), WaitKind::Until, 0, [c] { return !c(); }};
    }
    // Starts the nested routine at once and waits until it ends.
    Awaiter await_transform(Routine&& nested);
    // Waits for a routine that is already running.
    Awaiter await_transform(RoutineHandle running) {
      return {state.get(), WaitKind::Routine, 0, {}, std::move(running)};
    }
  };

  Routine(Routine&& o) noexcept : state_(std::move(o.state_)) {}
  Routine& operator=(Routine&& o) noexcept;
  Routine(const Routine&) = delete;
  ~Routine();

  // Hands the coroutine over to whoever runs it.
  std::shared_ptr<RoutineState> Release() { return std::move(state_); }

 private:
  explicit Routine(std::shared_ptr<RoutineState> state) : state_(std::move(state)) {}
  std::shared_ptr<RoutineState> state_;
};

// Runs routines; one per engine.
class RoutineScheduler {
 public:
  ~RoutineScheduler();
  RoutineHandle Start(Component* owner, Routine routine);
  void Stop(const RoutineHandle& handle);
  void StopAll(const Component* owner);
  // Resumes the routines waiting for the given kind of moment.
  void RunFramePass();
  void RunEndOfFrame();
  void RunFixedStep();
  size_t Count() const { return routines_.size(); }
  void Clear();

  static void Resume(const std::shared_ptr<RoutineState>& state);

 private:
  void Pass(std::initializer_list<WaitKind> kinds);
  void Kill(const std::shared_ptr<RoutineState>& state);
  std::vector<std::shared_ptr<RoutineState>> routines_;
  // The routines a pass walks, kept between passes so a pass allocates nothing; a pass started
  // from inside another walks a list of its own.
  std::vector<std::shared_ptr<RoutineState>> walked_;
  bool passing_ = false;
};

}  // namespace pf
