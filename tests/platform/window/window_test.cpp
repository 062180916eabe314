// The window back-end on a private X server (Xvfb) started by the test.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/time.h"
#include "platform/render/camera.h"
#include "platform/render/draw_passes.h"
#include "platform/window/window.h"

// Xlib, D-Bus and the GL drivers keep a few allocations for the life of the process; they are
// not ours. SDL and Mesa load the X and GL libraries at start and unload them when video stops, which would
// leave those allocations without a library name to match: the test keeps them loaded.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libX11\nleak:libxcb\nleak:libXext\nleak:libXi\nleak:libXrandr\nleak:libXcursor\n"
         "leak:libXfixes\nleak:libXss\nleak:libdbus\nleak:libGLX\nleak:libGL\nleak:libEGL\n"
         "leak:libgallium\nleak:libLLVM\nleak:_dri\n";
}

namespace {

class Xvfb {
 public:
  // Starts a server on a free display; display() is empty when it could not start.
  Xvfb() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // the server goes with the test, even when it crashes
      close(fds[0]);
      int null = open("/dev/null", O_WRONLY);
      if (null >= 0) {
        dup2(null, 1);
        dup2(null, 2);
      }
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    if (pid_ < 0) {
      close(fds[0]);
      return;
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 10000) > 0) {
      char c;
      if (read(fds[0], &c, 1) != 1) break;
      if (c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

void KeepXLibrariesLoaded() {
  for (const char* lib : {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXi.so.6", "libXfixes.so.3",
                          "libXrandr.so.2", "libXss.so.1", "libGL.so.1", "libGLX_mesa.so.0",
                          "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
    dlopen(lib, RTLD_NOW | RTLD_GLOBAL);
}

bool HaveXvfb() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }

void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

SDL_Event MouseButton(Uint32 type, Uint32 window, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.windowID = window;
  e.button.which = 0;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  return e;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    pf::Log::SetQuiet(true);
    server = std::make_unique<Xvfb>();
    ASSERT_FALSE(server->display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", server->display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    KeepXLibrariesLoaded();
  }
  void TearDown() override { server.reset(); }

  std::unique_ptr<pf::Window> Open(int w, int h, int ww, int wh) {
    pf::WindowOptions options;
    options.width = w;
    options.height = h;
    options.window_width = ww;
    options.window_height = wh;
    options.vsync = false;
    return pf::Window::Open(options);
  }

  std::unique_ptr<Xvfb> server;
};

TEST_F(WindowTest, OpensDrawsTakesInputAndClosesOnXvfb) {
  // 90x160 game in a wider 300x160 window: bars left and right.
  auto window = Open(90, 160, 300, 160);
  ASSERT_NE(window, nullptr) << "no window on " << server->display();
  pf::Renderer& r = window->renderer();
  EXPECT_FALSE(r.headless());
  EXPECT_EQ(r.width(), 90);
  EXPECT_EQ(r.height(), 160);
  window->PumpEvents();

  // Letterbox: the 90x160 game sits in the middle of the 300x160 window.
  pf::Rect area = window->GameArea();
  EXPECT_FLOAT_EQ(area.x, 105);
  EXPECT_FLOAT_EQ(area.width, 90);
  pf::Vec2 s = window->WindowToScreen({105 + 10, 159});
  EXPECT_NEAR(s.x, 10.5f, 1e-3);
  EXPECT_NEAR(s.y, 0.5f, 1e-3);  // bottom row of the window, y up

  // A frame through the engine's draw passes.
  pf::Engine engine;
  pf::SetCurrentRenderer(&r);
  pf::DrawPasses::Attach(engine);
  auto* cam = pf::GameObject::Create("Main Camera")->AddComponent<pf::Camera>();
  cam->SetBackgroundColor(pf::Color::Blue());
  auto pass = pf::DrawPasses::Add(pf::DrawPasses::kOverlay, "probe",
                                  [](pf::Renderer& rr) { rr.FillRect({0, 0, 10, 10}, pf::Color::Red()); });
  pf::WindowLoopOptions loop;
  loop.max_frames = 3;
  EXPECT_EQ(pf::RunWindowLoop(engine, *window, loop), 3);
  pf::Image frame = r.ReadPixels();
  ASSERT_EQ(frame.width, 90);
  EXPECT_EQ(frame.At(5, 159 - 5), 0xFF0000FFu);
  EXPECT_EQ(frame.At(50, 50), 0x0000FFFFu);
  pf::DrawPasses::Remove(pass);

  // Mouse clicks in the game area reach pf::Input in game coordinates; clicks on the bars do not.
  Uint32 wid = window->nativeId();
  Push(MouseButton(SDL_MOUSEBUTTONDOWN, wid, 20, 10));  // on the left bar
  window->PumpEvents();
  pf::Input::BeginFrame();
  EXPECT_FALSE(pf::Input::GetMouseButtonDown(0));
  Push(MouseButton(SDL_MOUSEBUTTONDOWN, wid, 105 + 30, 40));
  window->PumpEvents();
  pf::Input::BeginFrame();
  EXPECT_TRUE(pf::Input::GetMouseButtonDown(0));
  EXPECT_NEAR(pf::Input::mousePosition().x, 30.5f, 1e-3);
  EXPECT_NEAR(pf::Input::mousePosition().y, 160 - 40.5f, 1e-3);
  Push(MouseButton(SDL_MOUSEBUTTONUP, wid, 105 + 30, 40));

  // The wheel scrolls, up positive, whichever way the system turns it.
  for (Uint32 direction : {SDL_MOUSEWHEEL_NORMAL, SDL_MOUSEWHEEL_FLIPPED}) {
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = wid;
    wheel.wheel.direction = direction;
    wheel.wheel.y = direction == SDL_MOUSEWHEEL_NORMAL ? -2 : 2;  // two notches towards the player
    wheel.wheel.preciseY = static_cast<float>(wheel.wheel.y);
    Push(wheel);
    window->PumpEvents();
    pf::Input::BeginFrame();
    EXPECT_FLOAT_EQ(pf::Input::mouseScrollDelta().y, -2) << "direction " << direction;
  }

  // Keys: letters reach the game, F11 toggles fullscreen instead.
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.windowID = wid;
  key.key.keysym.sym = SDLK_a;
  Push(key);
  key.key.keysym.sym = SDLK_F11;
  Push(key);
  window->PumpEvents();
  pf::Input::BeginFrame();
  EXPECT_TRUE(pf::Input::GetKeyDown(pf::KeyCode::A));
  EXPECT_FALSE(pf::Input::GetKeyDown(pf::KeyCode::F11));
  EXPECT_TRUE(window->IsFullscreen());
  EXPECT_TRUE(pf::Screen::fullScreen());
  pf::Screen::SetFullScreen(false);
  EXPECT_FALSE(window->IsFullscreen());

  // Focus loss is reported.
  bool last_focus = true;
  window->focusChanged().Add([&](bool f) { last_focus = f; });
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.windowID = wid;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  Push(focus);
  window->PumpEvents();
  EXPECT_FALSE(window->focused());
  EXPECT_FALSE(last_focus);

  // Closing.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
  EXPECT_FALSE(window->PumpEvents());
  EXPECT_TRUE(window->closeRequested());
  pf::DrawPasses::Detach(engine);
  window.reset();
  EXPECT_EQ(pf::CurrentRenderer(), nullptr);
}


struct AppProbe : pf::Component {
  std::vector<std::string>* log = nullptr;
  float longest_frame = 0;
  void Update() override { longest_frame = std::max(longest_frame, pf::Time::unscaledDeltaTime()); }
  void OnApplicationPause(bool paused) override {
    log->push_back(paused ? "pause" : "resume");
    log->push_back("volume " + std::to_string(Mix_MasterVolume(-1)));
  }
  void OnApplicationFocus(bool focused) override { log->push_back(focused ? "focus" : "blur"); }
};

SDL_Event FocusEvent(Uint32 window, Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = window;
  e.window.event = what;
  return e;
}

TEST_F(WindowTest, LosingFocusPausesTheGameUntilItComesBack) {
  auto window = Open(90, 160, 90, 160);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024), 0) << Mix_GetError();  // the dummy device
  Mix_MasterVolume(100);
  pf::Engine engine;
  pf::SetCurrentRenderer(&window->renderer());
  std::vector<std::string> log;
  auto* probe = pf::GameObject::Create("probe")->AddComponent<AppProbe>();
  probe->log = &log;

  // Let the server's own window events (mapping, focus) arrive first.
  for (int i = 0; i < 20; ++i) {
    window->PumpEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  log.clear();
  Uint32 id = window->nativeId();
  Push(FocusEvent(id, SDL_WINDOWEVENT_FOCUS_LOST));
  std::thread later([id] {
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    SDL_Event e = FocusEvent(id, SDL_WINDOWEVENT_FOCUS_GAINED);
    SDL_PushEvent(&e);
  });
  pf::WindowLoopOptions loop;
  loop.max_frames = 4;
  long long frames = pf::RunWindowLoop(engine, *window, loop);
  later.join();
  EXPECT_EQ(frames, 4);
  EXPECT_EQ(log, (std::vector<std::string>{"blur", "pause", "volume 0", "focus", "resume", "volume 100"}));
  // The time spent paused is not handed to the game as one long frame.
  EXPECT_LT(probe->longest_frame, 0.4f);
  pf::Destroy(probe->gameObject());
  Mix_CloseAudio();
}

}  // namespace

namespace {

// DISPLAY naming no X server makes SDL fall back to a driver that shows nothing: that is no window.
TEST(WindowWithoutDisplayTest, AnInvisibleDriverNotAskedForIsNoWindow) {
  pf::Log::SetQuiet(true);
  const char* saved_display = std::getenv("DISPLAY");
  const char* saved_driver = std::getenv("SDL_VIDEODRIVER");
  std::string display = saved_display ? saved_display : "", driver = saved_driver ? saved_driver : "";
  setenv("DISPLAY", ":4099", 1);  // no server there
  unsetenv("SDL_VIDEODRIVER");
  auto window = pf::Window::Open();
  EXPECT_EQ(window, nullptr);
  // SDL 2.26 falls back to "offscreen"; an SDL without a fallback fails to start video instead.
  if (SDL_VideoInit(nullptr) == 0) {
    std::string fallback = SDL_GetCurrentVideoDriver();
    SDL_VideoQuit();
    EXPECT_NE(pf::Window::NoDisplayReason().find(fallback), std::string::npos) << pf::Window::NoDisplayReason();
  }

  // Asked for, the same driver is used (the tests run on "dummy").
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  window = pf::Window::Open();
  EXPECT_NE(window, nullptr);
  EXPECT_TRUE(pf::Window::NoDisplayReason().empty());
  window.reset();
  saved_display ? setenv("DISPLAY", display.c_str(), 1) : unsetenv("DISPLAY");
  saved_driver ? setenv("SDL_VIDEODRIVER", driver.c_str(), 1) : unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
