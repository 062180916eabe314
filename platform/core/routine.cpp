/*
 * Runs coroutines step by step for the components that own them. A co_await stores its wait in the
 * shared RoutineState; the scheduler's passes later compare that wait with the clock and call
 * Resume when it is over. A coroutine frame belongs to its Routine until Release, then to the
 * scheduler, which destroys it on finish or on Kill.
 */
#include "platform/core/routine.h"

#include <algorithm>
#include <exception>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace pf {

void Routine::promise_type::unhandled_exception() {
  try {
    // Rethrowing is how the exception's type and text are reached. The coroutine then goes to its
    // final suspend point, so Resume treats it as finished and wakes a waiting parent.
    std::rethrow_exception(std::current_exception());
  } catch (const std::exception& e) {
    Log::Error(std::string("routine stopped by an exception: ") + e.what());
  } catch (...) {
    Log::Error("routine stopped by an unknown exception");
  }
}

void Routine::promise_type::Awaiter::await_suspend(std::coroutine_handle<>) noexcept {
  Engine* engine = Engine::Current();
  state->wait_ = kind;
  state->frame_ = engine ? engine->timeState().frame : 0;
  state->condition_ = std::move(condition);
  state->child_ = std::move(child);
  // At time 10.0 a wait of 0.5 seconds gives wake_at_ 10.5, which Pass compares with the same
  // clock.
  if (kind == WaitKind::Seconds) state->wake_at_ = (engine ? engine->timeState().time : 0) + amount;
  if (kind == WaitKind::RealSeconds) state->wake_at_ = (engine ? engine->timeState().unscaled_time : 0) + amount;
  if (kind == WaitKind::Routine && state->child_) {
    if (state->child_->IsDone()) state->wait_ = WaitKind::Frame;  // already over: next frame
  }
}

Routine::promise_type::Awaiter Routine::promise_type::await_transform(Routine&& nested) {
  std::shared_ptr<RoutineState> child = nested.Release();
  Engine* engine = Engine::Current();
  if (child && engine) {
    Component* owner = state->owner_.Get();
    // Start runs the child's first step before parent_ is set. A child that ends within that step
    // therefore wakes nobody, and await_suspend turns the wait into a one-frame wait.
    child = engine->routines().Start(owner, Routine(child));
    if (child) child->parent_ = state;
  }
  return {state.get(), WaitKind::Routine, 0, {}, child};
}

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (state_ && state_->handle_) state_->handle_.destroy();
    state_ = std::move(o.state_);
  }
  return *this;
}

Routine::~Routine() {
  // Never started: the coroutine frame is ours to free.
  if (state_ && state_->handle_) {
    state_->handle_.destroy();
    state_->handle_ = nullptr;
    state_->done_ = true;
  }
}

// ---- Scheduler ----

RoutineScheduler::~RoutineScheduler() { Clear(); }

void RoutineScheduler::Clear() {
  // Taking the list out first keeps the walk valid if destroying a frame runs code that touches
  // the scheduler.
  auto all = std::move(routines_);
  routines_.clear();
  for (auto& r : all) Kill(r);
}

void RoutineScheduler::Kill(const std::shared_ptr<RoutineState>& state) {
  if (!state) return;
  state->done_ = true;
  // A routine that stops itself (directly, or by hiding its owner) finishes its current step;
  // its frame is freed when that step returns to Resume.
  if (state->running_) {
    state->kill_pending_ = true;
    return;
  }
  if (state->handle_) {
    auto h = state->handle_;
    // Cleared before destroy, so destructors run by the frame find no handle to free again.
    state->handle_ = nullptr;
    h.destroy();
  }
}

RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine) {
  std::shared_ptr<RoutineState> state = routine.Release();
  if (!state || !state->handle_) return nullptr;
  state->owner_ = Ref<Component>(owner);
  routines_.push_back(state);
  // The first step runs right here, before the caller gets its handle.
  Resume(state);
  return state;
}

void RoutineScheduler::Resume(const std::shared_ptr<RoutineState>& start) {
  std::shared_ptr<RoutineState> state = start;
  // Each turn resumes one routine; when it finishes, the loop goes on with the parent that waits
  // for it, without recursion.
  while (state && !state->done_ && state->handle_) {
    state->wait_ = WaitKind::None;
    state->running_ = true;
    state->handle_.resume();
    state->running_ = false;
    if (state->kill_pending_) {
      auto h = state->handle_;
      state->handle_ = nullptr;
      if (h) h.destroy();
      return;
    }
    if (!state->handle_ || !state->handle_.done()) return;
    // Finished: free the frame and wake a parent that waits for it.
    state->done_ = true;
    auto h = state->handle_;
    state->handle_ = nullptr;
    h.destroy();
    auto parent = state->parent_.lock();
    if (parent && !parent->done_ && parent->wait_ == WaitKind::Routine && parent->child_ == state) {
      parent->child_.reset();
      state = parent;
    } else {
      return;
    }
  }
}

void RoutineScheduler::Stop(const RoutineHandle& handle) {
  if (!handle || handle->done_) return;
  // Stop the nested routines it waits for too.
  if (handle->child_) Stop(handle->child_);
  Kill(handle);
}

void RoutineScheduler::StopAll(const Component* owner) {
  // Walks a copy, since killing a routine can run code that changes routines_.
  for (auto& r : std::vector(routines_))
    if (!r->done_ && r->owner_.Get() == owner) Kill(r);
}

void RoutineScheduler::Pass(std::initializer_list<WaitKind> kinds) {
  Engine* engine = Engine::Current();
  const auto& t = engine->timeState();
  // Routines started during the pass wait for the next one.
  std::vector<std::shared_ptr<RoutineState>> nested;
  const bool outer = !passing_;
  auto& snapshot = outer ? walked_ : nested;
  snapshot.assign(routines_.begin(), routines_.end());
  passing_ = true;
  for (auto& r : snapshot) {
    if (r->done_) continue;
    Component* owner = r->owner_.Get();
    // A disabled or inactive owner ends its routines for good; they do not continue when it is
    // enabled again.
    if (!owner || !owner->isActiveAndEnabled()) {
      Kill(r);
      continue;
    }
    if (std::find(kinds.begin(), kinds.end(), r->wait_) == kinds.end()) continue;
    bool ready = false;
    switch (r->wait_) {
      case WaitKind::Frame: ready = t.frame > r->frame_; break;
      // The frame test makes even a zero wait last until a later frame, and the 1e-6 absorbs
      // rounding in the summed time.
      case WaitKind::Seconds: ready = t.frame > r->frame_ && t.time >= r->wake_at_ - 1e-6; break;
      case WaitKind::RealSeconds: ready = t.frame > r->frame_ && t.unscaled_time >= r->wake_at_ - 1e-6; break;
      case WaitKind::EndOfFrame: ready = true; break;
      case WaitKind::FixedStep: ready = true; break;
      case WaitKind::Until: ready = t.frame > r->frame_ && (!r->condition_ || r->condition_()); break;
      // Catches children that were stopped, and routines awaited by handle: Resume wakes no parent
      // for those.
      case WaitKind::Routine: ready = !r->child_ || r->child_->done_; break;
      case WaitKind::None: break;
    }
    if (ready) Resume(r);
  }
  snapshot.clear();
  if (outer) passing_ = false;
  std::erase_if(routines_, [](const std::shared_ptr<RoutineState>& r) { return r->done_; });
}

void RoutineScheduler::RunFramePass() {
  Pass({WaitKind::Frame, WaitKind::Seconds, WaitKind::RealSeconds, WaitKind::Until, WaitKind::Routine});
}
void RoutineScheduler::RunEndOfFrame() { Pass({WaitKind::EndOfFrame}); }
void RoutineScheduler::RunFixedStep() { Pass({WaitKind::FixedStep}); }

}  // namespace pf
