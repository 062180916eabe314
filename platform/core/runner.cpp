/*
 * Drives an engine from a fake clock, one fixed-length frame at a time. The engine keeps a pointer
 * to clock_, so it must be destroyed before the clock.
 */
#include "platform/core/runner.h"

#include <cmath>

namespace pf {

HeadlessRunner::HeadlessRunner(uint64_t seed, double frame_seconds, std::string data_folder)
    : frame_seconds_(frame_seconds) {
  EngineOptions options;
  options.data_folder = std::move(data_folder);
  options.clock = &clock_;
  options.random_seed = seed;
  engine_ = std::make_unique<Engine>(options);
}

HeadlessRunner::~HeadlessRunner() { engine_.reset(); }

void HeadlessRunner::Step(int frames) {
  engine_->MakeCurrent();
  for (int i = 0; i < frames; ++i) {
    clock_.Advance(frame_seconds_);
    engine_->Frame(frame_seconds_);
  }
}

void HeadlessRunner::StepSeconds(double seconds) {
  // Rounds up to whole frames: at 1/60 s, 0.51 s is 30.6 and runs 31. The 1e-9 keeps an exact
  // multiple from gaining a frame through rounding.
  int frames = static_cast<int>(std::ceil(seconds / frame_seconds_ - 1e-9));
  Step(frames < 1 ? 1 : frames);
}

bool HeadlessRunner::StepUntil(const std::function<bool()>& condition, int max_frames) {
  for (int i = 0; i < max_frames; ++i) {
    if (condition()) return true;
    Step();
  }
  return condition();
}

void HeadlessRunner::Tap(Vec2 screen) { Input::InjectTap(screen); }

void HeadlessRunner::Key(KeyCode key) {
  Input::InjectKeyDown(key);
  Input::InjectKeyUp(key);
}

}  // namespace pf
