#pragma once
// Frame time of the running engine: scaled, unscaled and fixed-step.

namespace pf {

class Time {
 public:
  static float deltaTime();            // scaled seconds of this frame
  static float unscaledDeltaTime();    // real seconds of this frame
  static double time();                // scaled seconds since start
  static double unscaledTime();        // real seconds since start
  static float fixedDeltaTime();       // seconds of one physics step (0.02 by default)
  static void SetFixedDeltaTime(float seconds);
  static float timeScale();
  static void SetTimeScale(float scale);
  static long long frameCount();
  static int targetFrameRate();        // -1: as fast as the display allows
  static void SetTargetFrameRate(int fps);
  static bool inFixedTimeStep();
};

}  // namespace pf
