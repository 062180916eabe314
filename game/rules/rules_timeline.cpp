/*
 * Keeps timed steps in a heap and runs them in order of due time, either as a clock passes them or
 * all at once. Advance first queues the steps waiting for a frame, then runs what is due, then
 * places the moving objects. A step may queue more steps, and those already due run in the same
 * pass.
 */
#include "game/rules/rules_timeline.h"

#include <algorithm>
#include <limits>

namespace {
// The standard heap puts its largest entry in front, so the test is reversed to bring up the
// earliest; equal times run in the order they were added.
struct Later {
  template <class E>
  bool operator()(const E& a, const E& b) const {
    return a.time != b.time ? a.time > b.time : a.order > b.order;
  }
};
}  // namespace

// Inside a step this is the step's due time, so delays chained from it do not drift when a frame
// comes late.
double RulesTimeline::Now() const {
  if (running_) return runningTime_;
  return clock_ ? std::max(clock_(), lastTime_) : lastTime_;
}

void RulesTimeline::At(double time, Step step, bool held) {
  queue_.push_back(Entry{time, order_++, std::move(step), held});
  std::push_heap(queue_.begin(), queue_.end(), Later{});
}

void RulesTimeline::NextFrame(Step step) { nextFrame_.push_back(std::move(step)); }

void RulesTimeline::Move(pf::GameObject* object, pf::Vec3 to, double duration) {
  if (!object) return;
  const double start = Now();
  const uint64_t id = ++moveIds_;
  moves_.push_back(Motion{id, pf::Ref<pf::GameObject>(object), object->transform().position(), to, start, duration});
  At(start + duration, [this, id] {
    auto it = std::find_if(moves_.begin(), moves_.end(), [id](const Motion& m) { return m.id == id; });
    if (it == moves_.end()) return;
    if (pf::GameObject* o = it->object.Get()) o->transform().SetPosition(it->to);
    moves_.erase(it);
  });
}

void RulesTimeline::RunDue(double time) {
  while (!queue_.empty() && queue_.front().time <= time) {
    std::pop_heap(queue_.begin(), queue_.end(), Later{});
    // Taken out before it runs, because the step may push to the queue and move its storage.
    Entry entry = std::move(queue_.back());
    queue_.pop_back();
    const bool outer = running_;
    const double outerTime = runningTime_;
    running_ = true;
    runningTime_ = entry.time;
    if (entry.step) entry.step();
    // Released only after the step, so held work it adds is counted before its own hold ends.
    if (entry.held && release_) release_();
    running_ = outer;
    runningTime_ = outerTime;
    lastTime_ = std::max(lastTime_, entry.time);
  }
}

void RulesTimeline::PlaceMoves(double time) {
  for (size_t i = 0; i < moves_.size();) {
    Motion& m = moves_[i];
    pf::GameObject* o = m.object.Get();
    if (!o) {
      moves_.erase(moves_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    // Start 2.0, duration 0.05 and time 2.02 give 0.4 of the way.
    const double t = m.duration > 0 ? std::clamp((time - m.start) / m.duration, 0.0, 1.0) : 1.0;
    o->transform().SetPosition(pf::Vec3::Lerp(m.from, m.to, static_cast<float>(t)));
    ++i;
  }
}

void RulesTimeline::Advance(double time) {
  if (!nextFrame_.empty()) {
    auto waiting = std::move(nextFrame_);
    nextFrame_.clear();
    for (auto& step : waiting) At(time, std::move(step));
  }
  RunDue(time);
  PlaceMoves(time);
  lastTime_ = std::max(lastTime_, time);
}

void RulesTimeline::RunAll(double frameSeconds) {
  double t = Now();
  for (;;) {
    if (!nextFrame_.empty()) {
      auto waiting = std::move(nextFrame_);
      nextFrame_.clear();
      for (auto& step : waiting) At(t + frameSeconds, std::move(step));
    }
    if (queue_.empty()) break;
    t = std::max(t, queue_.front().time);
    RunDue(queue_.front().time);
  }
  PlaceMoves(std::numeric_limits<double>::infinity());
  moves_.clear();
}

void RulesTimeline::Clear() {
  // Dropped held entries never call release_, so their count must be reset separately.
  queue_.clear();
  nextFrame_.clear();
  moves_.clear();
}
