/*
 * Opens an SDL window with a renderer for a fixed-size game screen and turns SDL events into
 * pf::Input calls and window state. Open builds everything in steps and hands out a Window only
 * when all of them worked. After that PumpEvents drains SDL's queue through Handle, which maps
 * pointer positions with GameArea and WindowToScreen before injecting them. Close, focus and
 * redraw changes are kept as members, which the frame loop learns of through PumpEvents,
 * focusChanged and TakeRedrawRequest. The file-level g_window points pf::Screen at the window
 * opened last, until the destructor clears it.
 */
#include "platform/window/window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/render/camera.h"
#include "platform/render/sdl_renderer.h"

namespace pf {
namespace {

Window* g_window = nullptr;  // answers pf::Screen's fullscreen calls

// The offsets rely on SDL's codes for letters, digits and F1 to F12 running without gaps, and they
// need KeyCode to list the same keys in the same order: SDLK_c - SDLK_a is 2, which gives
// KeyCode::A + 2. Keys without an entry become None, which Handle does not inject.
KeyCode MapKey(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (k - SDLK_F1));
  switch (k) {
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KeyCode::Return;
    case SDLK_ESCAPE: return KeyCode::Escape;
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_LALT: return KeyCode::LeftAlt;
    case SDLK_RALT: return KeyCode::RightAlt;
    default: return KeyCode::None;
  }
}

// Why the last Open found no display to show a window on; empty otherwise.
std::string g_no_display;

bool Named(const char* value, const char* name) { return value && SDL_strcasecmp(value, name) == 0; }

// SDL falls back to a driver that shows nothing when DISPLAY names no X server; that is no window
// unless the driver was asked for (tests ask for "dummy").
bool IsInvisibleDriver(const char* driver) {
  if (!Named(driver, "offscreen") && !Named(driver, "dummy")) return false;
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (!asked) asked = std::getenv("SDL_VIDEODRIVER");
  // A substring test, since the setting may be a comma-separated list: with "x11,dummy" the dummy
  // driver counts as asked for.
  return !(asked && SDL_strcasestr(asked, driver));
}

// The machine has no graphics device the kernel knows of: OpenGL would be Mesa's software one,
// which costs far more than SDL's own software renderer for what the game draws.
bool NoGraphicsDevice() {
  // With the error code form a missing directory does not throw; the loop just has nothing to
  // visit and the answer is true.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    std::string name = entry.path().filename().string();
    // rfind with position 0 is a prefix test, so "card0" and "renderD128" count as devices.
    if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0) return false;
  }
  return true;
}

// The name of the OpenGL renderer when it draws in software (llvmpipe, softpipe, swrast); empty
// for a GPU or a renderer that is not OpenGL.
std::string SoftwareGlName(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  // Comparing six characters also accepts the OpenGL ES back-ends, whose names start the same way.
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || SDL_strncmp(info.name, "opengl", 6) != 0) return "";
  using GetString = const unsigned char* (*)(unsigned int);
  // Looked up at run time, so nothing here links against OpenGL. The call needs the context SDL
  // made for this renderer, hence it comes after the renderer's creation.
  auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned int kGlRenderer = 0x1F01;
  const char* name = get ? reinterpret_cast<const char*>(get(kGlRenderer)) : nullptr;
  if (!name) return "";
  // The name is returned as a std::string copy, so Open can still log it after destroying the
  // renderer it came from.
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
    if (SDL_strcasestr(name, soft)) return name;
  return "";
}

// SDL numbers the middle button 2 and the right one 3, while Input gets right as 1 and middle as
// 2. Other buttons give -1, which Handle drops.
int MapButton(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

}  // namespace

// Each step that fails takes down what the earlier ones made before returning null. Those paths
// also leave window_ null, so the destructor of the half-built Window neither destroys the window
// nor quits the video subsystem a second time.
std::unique_ptr<Window> Window::Open(const WindowOptions& options) {
  if (options.width <= 0 || options.height <= 0) {
    Log::Error("window: bad game size " + std::to_string(options.width) + "x" + std::to_string(options.height));
    return nullptr;
  }
  // Cleared on each attempt so that a reason from an earlier call is not taken for this one's.
  g_no_display.clear();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    Log::Error(std::string("window: no video: ") + SDL_GetError());
    return nullptr;
  }
  if (const char* driver = SDL_GetCurrentVideoDriver(); IsInvisibleDriver(driver)) {
    g_no_display = std::string("no display (SDL fell back to its '") + driver + "' video driver)";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  // The constructor is private, which std::make_unique cannot reach.
  std::unique_ptr<Window> w(new Window());
  w->game_w_ = options.width;
  w->game_h_ = options.height;

  int ww = options.window_width > 0 ? options.window_width : options.width;
  int wh = options.window_height > 0 ? options.window_height : options.height;
  SDL_Rect usable;
  if (options.window_width <= 0 && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    // Keep the game's shape and leave room for the window frame.
    float fit = std::min({1.f, 0.92f * static_cast<float>(usable.w) / static_cast<float>(ww),
                          0.92f * static_cast<float>(usable.h) / static_cast<float>(wh)});
    // For a 540x960 game on a usable area of 1366x768 the height decides: 0.92 * 768 / 960 is
    // 0.736, which makes the window 397x706. A fit of 1 leaves a small game at its own size, and
    // an explicit window width skips the fitting.
    ww = std::max(1, static_cast<int>(static_cast<float>(ww) * fit));
    wh = std::max(1, static_cast<int>(static_cast<float>(wh) * fit));
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ww, wh, flags);
  if (!w->window_) {
    Log::Error(std::string("window: cannot open the window: ") + SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_SetWindowMinimumSize(w->window_, std::max(1, options.width / 4), std::max(1, options.height / 4));

  // The render path: the accelerated renderer on a GPU, SDL's software renderer without one.
  const char* force = std::getenv("PELLMORA_SOFTWARE_RENDERER");
  // A render driver named through SDL's hint switches off both checks for missing hardware. An
  // explicit request for software drawing still wins over it.
  bool asked_driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
  // Doubles as the switch between the two paths: while it is empty the accelerated renderer is
  // wanted, and otherwise it holds the reason that goes into the log line.
  std::string why_software;
  if (options.software || (force && std::strcmp(force, "1") == 0)) {
    why_software = "asked for";
  } else if (!asked_driver && NoGraphicsDevice()) {
    why_software = "no GPU (nothing in /dev/dri)";
  }
  SDL_Renderer* r = nullptr;
  if (why_software.empty()) {
    r = SDL_CreateRenderer(w->window_, -1,
                           SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE |
                               (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0));
    if (!r) {
      why_software = std::string("no accelerated renderer: ") + SDL_GetError();
    } else if (std::string soft = SoftwareGlName(r); !soft.empty() && !asked_driver) {
      why_software = "OpenGL draws in software (" + soft + ")";
      // Must go before the software renderer is made, because SDL allows one renderer per window.
      SDL_DestroyRenderer(r);
      r = nullptr;
    }
  }
  if (!r) {
    // Straight into the window's own pixels, not through a texture of another renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    r = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  }
  if (!r) {
    Log::Error(std::string("window: cannot make a renderer: ") + SDL_GetError());
    SDL_DestroyWindow(w->window_);
    w->window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  // If this fails, r is still destroyed here, ahead of its window.
  w->renderer_ = SdlRenderer::CreateForWindow(w->window_, r, options.width, options.height);
  if (!w->renderer_) {
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(w->window_);
    w->window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  g_window = w.get();
  // The callbacks go through g_window instead of capturing this window, so they test the pointer
  // at call time and do nothing harmful once the destructor has nulled it.
  Screen::SetBackend({[] { return g_window && g_window->IsFullscreen(); },
                      [](bool on) {
                        if (g_window) g_window->SetFullscreen(on);
                      }});
  // Makes SDL send the SDL_TEXTINPUT events that Handle passes to Input::InjectText.
  SDL_StartTextInput();
  // Read back for the log, since the system may grant another size than the one requested.
  int shown_w = 0, shown_h = 0;
  SDL_GetWindowSize(w->window_, &shown_w, &shown_h);
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(r, &info);
  std::string path = why_software.empty() ? std::string("drawing with ") + (info.name ? info.name : "?") +
                                                (w->renderer_->accelerated() ? " (accelerated)" : "")
                                          : "drawing with SDL's software renderer: " + why_software;
  Log::Info("window: " + std::to_string(shown_w) + "x" + std::to_string(shown_h) + " for a " +
            std::to_string(options.width) + "x" + std::to_string(options.height) + " game, " + path);
  return w;
}

const std::string& Window::NoDisplayReason() { return g_no_display; }

// A window opened later may have taken over g_window, so the Screen back-end is removed only if it
// still points here. The renderer goes before the window it draws into. SDL counts video
// initialisations, and the one quit here pairs with the one in Open.
Window::~Window() {
  if (g_window == this) {
    g_window = nullptr;
    Screen::SetBackend({});
  }
  renderer_.reset();
  if (window_) {
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}

// Valid for every window that Open returned, since Open gives up when renderer_ is null.
Renderer& Window::renderer() { return *renderer_; }
bool Window::accelerated() const { return renderer_->accelerated(); }
uint32_t Window::nativeId() const { return SDL_GetWindowID(window_); }

bool Window::IsFullscreen() const {
  return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

void Window::SetFullscreen(bool fullscreen) {
  if (SDL_SetWindowFullscreen(window_, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
    Log::Warning(std::string("window: cannot change fullscreen: ") + SDL_GetError());
  redraw_ = true;
}

void Window::SetWindowSize(int width, int height) {
  SDL_SetWindowSize(window_, std::max(1, width), std::max(1, height));
  redraw_ = true;
}

Rect Window::GameArea() const {
  // The letterbox is in output pixels; window coordinates differ on high-density displays.
  Rect box = renderer_->Letterbox();
  int ww = 0, wh = 0, ow = 0, oh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  SDL_GetWindowSizeInPixels(window_, &ow, &oh);
  // Window units per output pixel. On a display with two pixels per unit, a 540 wide window has
  // 1080 output pixels, so the scale is 0.5 and a box starting at pixel 100 starts at 50. An empty
  // output falls back to 1 to avoid dividing by zero.
  float sx = ow > 0 ? static_cast<float>(ww) / static_cast<float>(ow) : 1;
  float sy = oh > 0 ? static_cast<float>(wh) / static_cast<float>(oh) : 1;
  return {box.x * sx, box.y * sy, box.width * sx, box.height * sy};
}

// Takes the centre of the window pixel, scales it to game pixels and flips y. With a 540x960 game
// shown at 270x480 from the corner, (0, 0) becomes (1, 959). Points on the letterbox bars land
// outside the game's range, so callers test with InsideGame or clamp.
Vec2 Window::WindowToScreen(Vec2 p) const {
  Rect area = GameArea();
  if (area.width <= 0 || area.height <= 0) return {};
  float x = (p.x + 0.5f - area.x) * static_cast<float>(game_w_) / area.width;
  float y_down = (p.y + 0.5f - area.y) * static_cast<float>(game_h_) / area.height;
  return {x, static_cast<float>(game_h_) - y_down};
}

bool Window::InsideGame(Vec2 s) const {
  return s.x >= 0 && s.y >= 0 && s.x < static_cast<float>(game_w_) && s.y < static_cast<float>(game_h_);
}

// The upper limits are included here but not in InsideGame: a point clamped to the right edge of a
// 540 wide game has x = 540, which InsideGame rejects.
Vec2 Window::ClampToGame(Vec2 s) const {
  return {Clamp(s.x, 0, static_cast<float>(game_w_)), Clamp(s.y, 0, static_cast<float>(game_h_))};
}

void Window::Present() { renderer_->Present(); }

// Reading clears the flag, so several exposes between two calls lead to one redraw.
bool Window::TakeRedrawRequest() {
  bool r = redraw_;
  redraw_ = false;
  return r;
}

bool Window::PumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) Handle(e);
  // The flag is not reset, so after a close request each later call returns false as well.
  return !close_requested_;
}

void Window::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: close_requested_ = true; break;
    case SDL_WINDOWEVENT:
      // Window events carry the id of their window; those for another one are ignored.
      if (e.window.windowID != SDL_GetWindowID(window_)) break;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: close_requested_ = true; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          // Minimising can bring both a focus loss and a minimise event. Comparing with focused_
          // makes listeners hear of each change once.
          if (!focused_) {
            focused_ = true;
            focus_changed_.Invoke(true);
          }
          redraw_ = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
          if (focused_) {
            focused_ = false;
            focus_changed_.Invoke(false);
          }
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: redraw_ = true; break;
        default: break;
      }
      break;
    case SDL_KEYDOWN: {
      SDL_Keycode k = e.key.keysym.sym;
      bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
      // The fullscreen shortcuts end here and are not injected as key presses. Repeats are
      // swallowed too, or holding F11 would flip the mode back and forth.
      if (k == SDLK_F11 || ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && alt)) {
        if (!e.key.repeat) ToggleFullscreen();
        break;
      }
      // The game gets one key down per press; repeated characters still arrive as text events.
      if (e.key.repeat) break;
      if (KeyCode code = MapKey(k); code != KeyCode::None) Input::InjectKeyDown(code);
      break;
    }
    case SDL_KEYUP:
      if (KeyCode code = MapKey(e.key.keysym.sym); code != KeyCode::None) Input::InjectKeyUp(code);
      break;
    case SDL_TEXTINPUT: Input::InjectText(e.text.text); break;
    case SDL_MOUSEBUTTONDOWN: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;  // fingers come as touch events
      int b = MapButton(e.button.button);
      Vec2 s = WindowToScreen({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
      // A press on the letterbox bars is not a press in the game.
      if (b >= 0 && InsideGame(s)) Input::InjectPointerDown(s, b);
      break;
    }
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) break;
      int b = MapButton(e.button.button);
      Vec2 s = WindowToScreen({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
      // Releases are clamped, not dropped, so a button pressed in the game and let go over the
      // bars does not stay down.
      if (b >= 0) Input::InjectPointerUp(ClampToGame(s), b);
      break;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      Input::InjectPointerMove(
          ClampToGame(WindowToScreen({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)})));
      break;
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      // Notches (fractions on smooth wheels and touchpads), up and right positive, whatever way
      // the system turns the wheel.
      const float sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
      Input::InjectScroll({e.wheel.preciseX * sign, e.wheel.preciseY * sign});
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      int ww = 0, wh = 0;
      SDL_GetWindowSize(window_, &ww, &wh);
      // SDL gives touch positions as fractions of the window: 0.5 on a 540 wide window is 270.
      // Scaled up, they take the same path as mouse positions.
      Vec2 s = WindowToScreen({e.tfinger.x * static_cast<float>(ww), e.tfinger.y * static_cast<float>(wh)});
      long long id = static_cast<long long>(e.tfinger.fingerId);
      if (e.type == SDL_FINGERDOWN) {
        // The first finger to land inside the game becomes the left button, and further fingers
        // are ignored until it lifts.
        if (finger_ < 0 && InsideGame(s)) {
          finger_ = id;
          Input::InjectPointerDown(s, 0);
        }
      } else if (id == finger_) {
        if (e.type == SDL_FINGERMOTION) {
          Input::InjectPointerMove(ClampToGame(s));
        } else {
          Input::InjectPointerUp(ClampToGame(s), 0);
          // -1 marks the pointer as free for the next finger.
          finger_ = -1;
        }
      }
      break;
    }
    default: break;
  }
}

}  // namespace pf
