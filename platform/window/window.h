#pragma once
// The desktop window back-end: an SDL2 window whose renderer draws the game screen (a fixed size,
// portrait 9:16 by default) letterboxed into the window, and whose mouse, wheel, touch, keyboard
// and text events feed pf::Input in game-screen coordinates (origin lower-left).
//
// F11 and Alt+Enter toggle borderless fullscreen. RunWindowLoop drives an engine in the window with
// real frame time, pausing and muting while the window is out of focus.
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/render/renderer.h"

union SDL_Event;
struct SDL_Window;

namespace pf {

class SdlRenderer;

struct WindowOptions {
  std::string title = "Pellmora";
  int width = 540, height = 960;                // the game screen in pixels
  int window_width = 0, window_height = 0;      // the window at start; 0: the game size, fitted to the display
  bool fullscreen = false;
  bool vsync = true;
  bool software = false;                        // skip the accelerated renderer (PELLMORA_SOFTWARE_RENDERER=1 too)
};

class Window {
 public:
  // Null, with a log line, when no window can be opened (no video driver, no renderer). When there
  // is no display to show it on (SDL fell back to its offscreen or dummy driver without being asked
  // to), it is null without a log line and NoDisplayReason() says why.
  //
  // Without a GPU (no graphics device, or an OpenGL that draws in software) it draws with SDL's
  // software renderer, which costs far less than a software OpenGL; the log line says which.
  static std::unique_ptr<Window> Open(const WindowOptions& options = {});
  static const std::string& NoDisplayReason();
  ~Window();
  Window(const Window&) = delete;

  Renderer& renderer();
  bool accelerated() const;
  // The SDL window id (tests push events for it).
  uint32_t nativeId() const;

  // Reads the waiting window events; false once the player closed the window.
  bool PumpEvents();
  bool closeRequested() const { return close_requested_; }
  bool focused() const { return focused_; }
  // Fires with the new focus state when the window gains or loses the keyboard focus.
  Event<bool>& focusChanged() { return focus_changed_; }

  bool IsFullscreen() const;
  void SetFullscreen(bool fullscreen);
  void ToggleFullscreen() { SetFullscreen(!IsFullscreen()); }
  void SetWindowSize(int width, int height);

  // The game area inside the window, in window coordinates (origin top-left).
  Rect GameArea() const;
  // A window position (origin top-left) on the game screen (origin lower-left).
  Vec2 WindowToScreen(Vec2 window_position) const;
  // Shows the last frame again (after an expose while the game is paused).
  void Present();
  // True once since the window asked to be redrawn (exposed, resized).
  bool TakeRedrawRequest();

 private:
  Window() = default;
  void Handle(const SDL_Event& event);
  bool InsideGame(Vec2 screen) const;
  Vec2 ClampToGame(Vec2 screen) const;

  SDL_Window* window_ = nullptr;
  std::unique_ptr<SdlRenderer> renderer_;
  int game_w_ = 0, game_h_ = 0;
  bool close_requested_ = false;
  bool focused_ = true;
  bool redraw_ = false;
  long long finger_ = -1;  // the finger that acts as pointer 0
  Event<bool> focus_changed_;
};

struct WindowLoopOptions {
  long long max_frames = 0;  // 0: until the window closes or the engine quits
  int target_fps = 60;       // Time::targetFrameRate() wins when it is set (> 0)
  bool pause_when_unfocused = true;
};

// Runs the engine in the window with real frame time. While the window is out of focus the engine
// is paused (no frames run; OnApplicationPause/OnApplicationFocus are sent) and the sound muted.
// Returns the number of frames run.
long long RunWindowLoop(Engine& engine, Window& window, const WindowLoopOptions& options = {});

}  // namespace pf
