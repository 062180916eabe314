#pragma once
// A headless engine for tests and headless runs: a fake clock, frames stepped by hand, input
// injected. One at a time per process.
#include <functional>
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/input.h"

namespace pf {

class HeadlessRunner {
 public:
  // An empty data folder: the process's. Stepping makes this runner's engine the running one.
  explicit HeadlessRunner(uint64_t seed = 1, double frame_seconds = 1.0 / 60.0, std::string data_folder = {});
  ~HeadlessRunner();

  Engine& engine() { return *engine_; }
  FakeClock& clock() { return clock_; }
  double frameSeconds() const { return frame_seconds_; }

  // Advances the fake clock and runs frames.
  void Step(int frames = 1);
  void StepSeconds(double seconds);
  // Runs frames until the condition holds; false after max_frames.
  bool StepUntil(const std::function<bool()>& condition, int max_frames = 6000);

  void Tap(Vec2 screen);
  void PointerDown(Vec2 screen) { Input::InjectPointerDown(screen); }
  void PointerMove(Vec2 screen) { Input::InjectPointerMove(screen); }
  void PointerUp(Vec2 screen) { Input::InjectPointerUp(screen); }
  void Key(KeyCode key);  // down this frame, up the next

 private:
  FakeClock clock_;
  double frame_seconds_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace pf
