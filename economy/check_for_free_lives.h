#pragma once
// Lives refill over time: a one-second countdown while the game runs, a catch-up of the lives
// earned while it was closed, and a life taken (and the attempt reported lost) when the player
// leaves a level.
#include <cstdint>
#include <optional>

#include "foundation/game_context.h"
#include "platform/core/event.h"
#include "platform/core/object.h"

class CheckForFreeLives : public pf::Component {
 public:
  // The most lives, the seconds per life and the refill price come from BalanceConfig.

  pf::Event<double, int> onCountdownUpdated;  // remaining seconds, lives
  pf::Event<int> onCountdownFinished;         // lives

  bool isRunningCountdown = false;
  float accTime = 0;  // frame time towards the next one-second step; the excess carries over
  double timeSpan = 0;  // remaining seconds of the running countdown

  void Awake() override;
  // Steps the countdown once for every whole second of frame time.
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;
  void OnDestroy() override;

  // Adds the lives earned since the stored next-life moment and restarts the countdown.
  void CheckLives();
  void StartCountdown(int seconds);
  void StopCountdown();
  void SetTimeToNextLife(int seconds);
  void AddLife();
  // One life less (never below 0); starts a countdown when none runs and lives are below the max.
  void RemoveLife();
  // Lives to the most and the refill price taken, as one change; false (nothing changed) when the
  // coins do not cover the price.
  bool RefillLives();

  // The next life's moment (EconomySaves::NextLifeTime) is a signed 64-bit date value in decimal:
  // the top bit marks local time and the low 62 bits count 100 ns ticks of universal time since
  // 0001-01-01.
  static std::string EncodeMoment(int64_t unixMillis);
  static std::optional<int64_t> DecodeMoment(const std::string& text);

 private:
  pf::EventHandlerId clockReadHandler = 0;
  int Lives() const;
  int64_t NowMillis() const;
  ContextEntry<CheckForFreeLives> contextEntry_{this};
};
