// The frame loop of the window back-end.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/render/draw_passes.h"
#include "platform/window/window.h"

namespace pf {
namespace {

// Silences the mixer's channels and pauses its music, then puts both back as they were.
class FocusMute {
 public:
  void Set(bool mute) {
    if (mute == muted_) return;
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (mute) {
      if (!Mix_QuerySpec(&frequency, &format, &channels)) return;  // no sound device open
      saved_volume_ = Mix_MasterVolume(0);
      paused_music_ = Mix_PlayingMusic() && !Mix_PausedMusic();
      if (paused_music_) Mix_PauseMusic();
      muted_ = true;
    } else {
      muted_ = false;
      if (!Mix_QuerySpec(&frequency, &format, &channels)) return;
      Mix_MasterVolume(saved_volume_);
      if (paused_music_) Mix_ResumeMusic();
      paused_music_ = false;
    }
  }

 private:
  bool muted_ = false;
  bool paused_music_ = false;
  int saved_volume_ = MIX_MAX_VOLUME;
};

// Input wakes an idle loop, but no sooner than this after the last frame began.
constexpr double kShortestIdleFrame = 0.004;

double Seconds(Uint64 ticks) { return static_cast<double>(ticks) / static_cast<double>(SDL_GetPerformanceFrequency()); }
Uint32 Milliseconds(double seconds) { return seconds > 0 ? static_cast<Uint32>(seconds * 1000.0) : 0; }

}  // namespace

long long RunWindowLoop(Engine& engine, Window& window, const WindowLoopOptions& options) {
  FocusMute mute;
  bool paused = false;
  long long frames = 0;
  Uint64 last = SDL_GetPerformanceCounter();
  bool focused = window.focused();
  auto focus_id = window.focusChanged().Add([&](bool f) {
    focused = f;
    engine.SetFocused(f);
  });

  while (true) {
    if (!window.PumpEvents()) {
      engine.Quit();
      break;
    }
    if (engine.quitRequested()) break;

    bool want_pause = options.pause_when_unfocused && !focused;
    if (want_pause != paused) {
      paused = want_pause;
      mute.Set(paused);  // before the callbacks, so they see the sound as it will be
      engine.SetPaused(paused);
      Log::Info(paused ? "window: paused while out of focus" : "window: resumed");
      last = SDL_GetPerformanceCounter();  // the time away does not count as frame time
    }
    if (paused) {
      if (window.TakeRedrawRequest()) window.Present();
      SDL_WaitEventTimeout(nullptr, 100);
      continue;
    }
    bool redraw = window.TakeRedrawRequest();

    Uint64 now = SDL_GetPerformanceCounter();
    double dt = Seconds(now - last);
    last = now;
    engine.Frame(dt);
    ++frames;
    // An unchanged frame presented nothing; the window still needs its pixels after an expose.
    bool drawn = DrawPasses::lastFrameDrawn();
    if (redraw && !drawn) window.Present();
    if (options.max_frames > 0 && frames >= options.max_frames) break;

    // Until the next frame is due, asleep; input wakes the loop early when the last frame was
    // unchanged (nothing is moving on screen).
    int fps = Time::targetFrameRate() > 0 ? Time::targetFrameRate() : options.target_fps;
    if (fps > 0) {
      double budget = 1.0 / fps;
      double spent = Seconds(SDL_GetPerformanceCounter() - now);
      if (drawn) {
        if (spent < budget) SDL_Delay(Milliseconds(budget - spent));
      } else {
        if (spent < kShortestIdleFrame) SDL_Delay(Milliseconds(kShortestIdleFrame - spent));
        spent = Seconds(SDL_GetPerformanceCounter() - now);
        if (spent < budget) SDL_WaitEventTimeout(nullptr, static_cast<int>(Milliseconds(budget - spent)));
      }
    }
  }
  window.focusChanged().Remove(focus_id);
  mute.Set(false);
  return frames;
}

}  // namespace pf
