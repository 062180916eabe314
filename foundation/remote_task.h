#pragma once
// The outcome of asynchronous remote-asset work: done or not, succeeded or failed with an error
// text, a result and a progress fraction. Copies share one state. Completion, and the callbacks
// given to Then, always run on the main thread.
//
//   auto task = Orvik::AddressableUtils::GetDownloadSize("announcements");
//   co_await task.Wait();                 // inside a routine
//   if (task.Succeeded()) use(task.Result());
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/routine.h"

namespace Orvik {

// The result of tasks that give no value.
struct Done {};

template <class T = Done>
class RemoteTask {
 public:
  RemoteTask() : state_(std::make_shared<State>()) {}

  bool IsDone() const { return state_->done; }
  bool Succeeded() const { return state_->done && state_->ok; }
  bool Failed() const { return state_->done && !state_->ok; }
  const T& Result() const { return state_->value; }
  const std::string& Error() const { return state_->error; }
  // 0 to 1; 1 once done.
  float PercentComplete() const { return state_->done ? 1.f : state_->progress; }

  // Runs fn with the task once it is done; at once when it already is.
  const RemoteTask& Then(std::function<void(const RemoteTask&)> fn) const {
    if (state_->done) {
      fn(*this);
    } else {
      state_->continuations.push_back(std::move(fn));
    }
    return *this;
  }
  // For routines: co_await task.Wait().
  pf::WaitUntil Wait() const {
    return pf::WaitUntil{[state = state_] { return state->done; }};
  }

  // ---- The side that does the work ----
  void SetProgress(float fraction) const {
    if (!state_->done) state_->progress = fraction < 0 ? 0 : (fraction > 1 ? 1 : fraction);
  }
  void Complete(T value = T{}) const {
    if (state_->done) return;
    state_->value = std::move(value);
    Finish(true);
  }
  void Fail(std::string error) const {
    if (state_->done) return;
    state_->error = std::move(error);
    Finish(false);
  }

 private:
  struct State {
    bool done = false;
    bool ok = false;
    float progress = 0;
    T value{};
    std::string error;
    std::vector<std::function<void(const RemoteTask&)>> continuations;
  };

  void Finish(bool ok) const {
    state_->done = true;
    state_->ok = ok;
    state_->progress = 1;
    auto continuations = std::move(state_->continuations);
    state_->continuations.clear();
    for (auto& fn : continuations) fn(*this);
  }

  std::shared_ptr<State> state_;
};

}  // namespace Orvik
