/*
 * Reads and changes the running engine's TimeState. With no engine running, one static idle state
 * takes its place, so calls still work and values set there stay in it.
 */
#include "platform/core/time.h"

#include "platform/core/engine.h"

namespace pf {
namespace {
Engine::TimeState& T() {
  static Engine::TimeState idle;
  Engine* e = Engine::Current();
  return e ? e->timeState() : idle;
}
}  // namespace

// Inside a fixed step this is the step's length, so the same movement code fits both phases.
float Time::deltaTime() { return T().in_fixed_step ? T().fixed_delta : T().delta; }
float Time::unscaledDeltaTime() { return T().unscaled_delta; }
double Time::time() { return T().time; }
double Time::unscaledTime() { return T().unscaled_time; }
float Time::fixedDeltaTime() { return T().fixed_delta; }
void Time::SetFixedDeltaTime(float seconds) {
  if (seconds > 0) T().fixed_delta = seconds;
}
float Time::timeScale() { return T().scale; }
void Time::SetTimeScale(float scale) { T().scale = scale < 0 ? 0 : scale; }
long long Time::frameCount() { return T().frame; }
int Time::targetFrameRate() { return T().target_frame_rate; }
void Time::SetTargetFrameRate(int fps) { T().target_frame_rate = fps; }
bool Time::inFixedTimeStep() { return T().in_fixed_step; }

}  // namespace pf
