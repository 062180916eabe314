#pragma once
// The timed steps of the rules engine: waits, callbacks and moves on the game's scaled clock.
//
// Steps keep exact times. A step scheduled from inside another runs at the parent's time plus
// its delay, whatever the frame length, so a board resolves the same at any frame rate and its
// pops can be checked to the millisecond. The engine advances the timeline once a frame; tools
// and benchmarks can run it to the end at once.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

class RulesTimeline {
 public:
  using Step = std::function<void()>;

  // The time steps are scheduled from when none is running (the engine's scaled time).
  void SetClock(std::function<double()> clock) { clock_ = std::move(clock); }
  // The time of the step running, else the clock's.
  double Now() const;

  // A held step calls the release hook once it has run (the rules engine's account of
  // pending work).
  void At(double time, Step step, bool held = false);
  void After(double delay, Step step, bool held = false) { At(Now() + delay, std::move(step), held); }
  void SetReleaseHook(std::function<void()> release) { release_ = std::move(release); }
  // Runs at the next Advance after the current one (a wait of one frame).
  void NextFrame(Step step);
  // Moves the object to a world position in a straight line over the duration, starting now.
  void Move(pf::GameObject* object, pf::Vec3 to, double duration);

  // Runs every step due by then, in time order (equal times in the order scheduled), steps
  // scheduled meanwhile included when due; places moving objects for that time.
  void Advance(double time);
  // Runs every step to the end, jumping from one to the next; a frame is frameSeconds long.
  void RunAll(double frameSeconds = 1.0 / 60.0);
  // Drops every step and move.
  void Clear();
  size_t Size() const { return queue_.size() + nextFrame_.size(); }

 private:
  struct Entry {
    double time;
    uint64_t order;
    Step step;
    bool held;
  };
  struct Motion {
    uint64_t id;
    pf::Ref<pf::GameObject> object;
    pf::Vec3 from, to;
    double start;
    double duration;
  };
  void RunDue(double time);
  void PlaceMoves(double time);

  std::vector<Entry> queue_;  // a heap, earliest first
  std::vector<Step> nextFrame_;
  std::vector<Motion> moves_;
  std::function<double()> clock_;
  std::function<void()> release_;
  uint64_t order_ = 0;
  uint64_t moveIds_ = 0;
  bool running_ = false;
  double runningTime_ = 0;
  double lastTime_ = 0;
};
