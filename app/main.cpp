// Pellmora: opens the game window (or draws off-screen) and runs the first scene.
//
//   pellmora [--headless] [--frames N] [--screenshot PATH] [--scene NAME] [--size WxH]
//            [--level N] [--autoplay N] [--network on|off] [--server URL]
//            [--intent key=value]... [--caller NAME] [--hub-reply PATH]
//
// The same settings come from the environment: PELLMORA_HEADLESS=1, PELLMORA_FRAMES,
// PELLMORA_SCREENSHOT, PELLMORA_SCENE, PELLMORA_SIZE, PELLMORA_LEVEL, PELLMORA_AUTOPLAY, PELLMORA_NETWORK,
// PELLMORA_SERVER; the command line wins. Without a display
// the game runs headless. Headless runs step fixed 1/60 s frames on a fake clock (60 frames unless
// told otherwise); the window runs on real time until it is closed or N frames have run.
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "app/ads_setup.h"
#include "app/boot_scenes.h"
#include "app/embedded_backend.h"
#include "app/game.h"
#include "app/links.h"
#include "app/scenes.h"
#include "foundation/player_saves.h"
#include "foundation/values.h"
#include "game/skills/skill_launcher.h"
#include "platform/cloud/cloud.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/network.h"
#include "platform/core/runner.h"
#include "platform/render/draw_passes.h"
#include "platform/render/renderer.h"
#include "platform/storage/prefs.h"
#include "platform/window/window.h"
#include "start/account/orvik_stat_initializer.h"

namespace {

// Collects the settings from the environment and the arguments before anything of the game exists.
// The sentinels (-1, an empty string, an unset optional) mean "not given", so StartScene can leave
// the player's saved choices alone.
struct Options {
  bool headless = false;
  // 0 is a real count and differs from -1: headless it runs no step where -1 runs 60, and in a
  // window it skips the loop where -1 runs until the window is closed.
  long long frames = -1;  // -1: the default for the mode
  std::string screenshot;
  std::string scene = app::kBootScene;
  int width = 540, height = 960;
  long long level = -1;     // -1: the saved choice
  long long autoplay = -1;  // -1: nobody plays by itself
  std::optional<bool> network;  // unset: PELLMORA_NETWORK, else the network interfaces
  std::string character;        // empty: the saved choice
  bool skillCharged = false;
  std::string link;  // an invitation link the game was opened with
  LaunchIntent launch;  // --intent, --caller, --hub-reply: handed to the game once it is built
};

// Goes to standard output for --help, and to standard error after an unknown option or a missing
// value.
const char* kUsage =
    "usage: pellmora [--headless] [--frames N] [--screenshot PATH] [--scene NAME] [--size WxH] [--server URL]\n"
    "  --headless         draw off-screen (the default without a display; PELLMORA_HEADLESS=1)\n"
    "  --frames N         run N frames, then quit (PELLMORA_FRAMES)\n"
    "  --screenshot PATH  save the last frame as a PNG file (PELLMORA_SCREENSHOT)\n"
    "  --scene NAME       the first scene (PELLMORA_SCENE; default Boot)\n"
    "  --size WxH         the game screen in pixels (PELLMORA_SIZE; default 540x960)\n"
    "  --level N          the level the game screen opens, saved as the player's choice (PELLMORA_LEVEL)\n"
    "  --autoplay N       the game screen plays N shots by itself, then holds the aim (PELLMORA_AUTOPLAY;\n"
    "                     0 plays until the level ends)\n"
    "  --network on|off   whether the internet counts as reachable (PELLMORA_NETWORK; default: any\n"
    "                     network interface other than loopback is up)\n"
    "  --server URL       the back-end: http://127.0.0.1:PORT or https://HOST (PELLMORA_SERVER;\n"
    "                     default: embedded in the game, stored in the data folder)\n"
    "  --character NAME   the animal the game screen plays with, saved as the player's choice\n"
    "  --skill-charged    the game screen's skill orb starts full\n"
    "  --link URL         open the game with an invitation link (a short link or its deep link)\n"
    "  --intent KEY=VALUE an extra of the launch intent (repeatable)\n"
    "  --caller NAME      the package name of the app that launched the game\n"
    "  --hub-reply PATH   where the reply to the hub app is written\n";

// Accepts a string only if it is a number from start to end and not negative. std::stoll throws
// when there are no digits or the value overflows, and the catch turns both into nullopt.
std::optional<long long> ParseCount(const std::string& s) {
  try {
    size_t used = 0;
    long long n = std::stoll(s, &used);
    // stoll stops quietly at the first character that is no digit: "12x" gives 12 with used = 2,
    // and the size of 3 exposes the rest.
    if (used != s.size() || n < 0) return std::nullopt;
    return n;
  } catch (...) {
    return std::nullopt;
  }
}

// Splits at the first x: "540x960" gives 540 and 960, while "540x960x2" fails because "960x2" is
// not a whole number. w and h are written only once both halves have passed, so a bad value leaves
// the defaults.
bool ParseSize(const std::string& s, int& w, int& h) {
  size_t x = s.find_first_of("xX");
  if (x == std::string::npos) return false;
  auto a = ParseCount(s.substr(0, x)), b = ParseCount(s.substr(x + 1));
  // The upper bound also keeps the casts to int below from losing anything.
  if (!a || !b || *a < 16 || *b < 16 || *a > 8192 || *b > 8192) return false;
  w = static_cast<int>(*a);
  h = static_cast<int>(*b);
  return true;
}

// Applies one setting; false (with a message) when its value is bad.
bool Apply(Options& o, const std::string& name, const std::string& value) {
  if (name == "frames") {
    auto n = ParseCount(value);
    if (!n) {
      std::cerr << "pellmora: --frames needs a whole number, not '" << value << "'\n";
      return false;
    }
    o.frames = *n;
  } else if (name == "level" || name == "autoplay") {
    auto n = ParseCount(value);
    // Autoplay may be 0, which plays until the level ends, but levels count from 1. The cap of
    // 100000 keeps both values within int for the casts in StartScene.
    if (!n || (name == "level" && *n < 1) || *n > 100000) {
      std::cerr << "pellmora: --" << name << " needs a whole number" << (name == "level" ? " from 1" : "")
                << ", not '" << value << "'\n";
      return false;
    }
    (name == "level" ? o.level : o.autoplay) = *n;
  } else if (name == "character") {
    o.character = value;
  } else if (name == "link") {
    o.link = value;
  } else if (name == "network") {
    o.network = pf::Network::ParseSetting(value);
    if (!o.network) {
      std::cerr << "pellmora: --network needs on or off, not '" << value << "'\n";
      return false;
    }
  } else if (name == "screenshot") {
    o.screenshot = value;
  } else if (name == "scene") {
    o.scene = value;
  } else if (name == "size") {
    if (!ParseSize(value, o.width, o.height)) {
      std::cerr << "pellmora: --size needs WIDTHxHEIGHT between 16 and 8192, not '" << value << "'\n";
      return false;
    }
  }
  // A name that matches no branch also gets here and counts as applied. A new option therefore
  // needs both a branch above and an entry in the lists of ReadOptions.
  return true;
}

// 0: go on; otherwise the exit code.
int ReadOptions(int argc, char** argv, Options& o) {
  // The environment is read before the arguments, so a later Apply simply overwrites the earlier
  // value; of an option given twice, the last one counts.
  const char* env_headless = std::getenv("PELLMORA_HEADLESS");
  bool no_display = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
  // A value other than "1" does not force a window; the display check still decides.
  o.headless = (env_headless && std::string(env_headless) == "1") || no_display;
  // A variable set to nothing counts as unset. A bad value ends the run here, before the arguments
  // are looked at.
  for (auto [env, name] : {std::pair{"PELLMORA_FRAMES", "frames"}, std::pair{"PELLMORA_SCREENSHOT", "screenshot"},
                           std::pair{"PELLMORA_SCENE", "scene"}, std::pair{"PELLMORA_SIZE", "size"},
                           std::pair{"PELLMORA_LEVEL", "level"}, std::pair{"PELLMORA_AUTOPLAY", "autoplay"}})
    if (const char* v = std::getenv(env); v && *v && !Apply(o, name, v)) return 2;

  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      // main turns this 1 into exit code 0, since asking for help is no error; 2 stands for bad
      // usage.
      return 1;
    }
    if (arg == "--headless") {
      o.headless = true;
      continue;
    }
    if (arg == "--server") {
      if (i + 1 >= argc) {
        std::cerr << "pellmora: --server needs a value\n" << kUsage;
        return 2;
      }
      // Handed to the cloud layer at once instead of waiting in Options, so it is in place before
      // StartScene starts the back-end.
      pf::cloud::Cloud::SetServerOption(argv[++i]);
      continue;
    }
    if (arg == "--intent" || arg == "--caller" || arg == "--hub-reply") {
      if (i + 1 >= argc) {
        std::cerr << "pellmora: " << arg << " needs a value\n" << kUsage;
        return 2;
      }
      // substr(2) drops the dashes, so "--hub-reply" is passed on as "hub-reply"; ++i consumes the
      // value, which the test above has shown to exist.
      if (!app::ApplyLaunchOption(o.launch, arg.substr(2), argv[++i])) return 2;
      continue;
    }
    if (arg == "--skill-charged") {
      o.skillCharged = true;
      continue;
    }
    if (arg == "--frames" || arg == "--screenshot" || arg == "--scene" || arg == "--size" || arg == "--level" ||
        arg == "--autoplay" || arg == "--network" || arg == "--character" || arg == "--link") {
      if (i + 1 >= argc) {
        std::cerr << "pellmora: " << arg << " needs a value\n" << kUsage;
        return 2;
      }
      if (!Apply(o, arg.substr(2), argv[++i])) return 2;
      continue;
    }
    std::cerr << "pellmora: unknown option '" << arg << "'\n" << kUsage;
    return 2;
  }
  return 0;
}

// Builds the game, applies the options to it and loads the first scene; false, with a message,
// when a link is unfilled or the scene is unknown. The order matters: the saved choices must be
// written before the scene loads if it is to start from them.
bool StartScene(pf::Engine& engine, const Options& o) {
  const std::string& scene = o.scene;
  // Forced before the game is built, so nothing built below sees the other state first.
  if (o.network) pf::Network::SetForced(*o.network);
  app::GameOptions options;
  options.headless = o.headless;
  // BuildGame runs inside this condition, so the lines below it already have a game to work on; a
  // non-empty line stops the start.
  if (auto line = app::UnfilledLinksLine(app::BuildGame(engine, options)); !line.empty()) {
    std::cerr << "pellmora: " << line << '\n';
    return false;
  }
  LaunchIntent::Current() = o.launch;
  if (o.level > 0) ProgressSaves::LastSelectedLevel().Set(static_cast<int>(o.level));
  // Tests for >= 0, not > 0, because 0 is a valid request here.
  if (o.autoplay >= 0) app::SetAutoPlay(engine, static_cast<int>(o.autoplay));
  if (!o.character.empty()) PlayerSaves::CurrentCharacter().Set(o.character);
  if (engine.LoadSceneNow(scene)) {
    // The back-end starts only after the scene has loaded, so a mistyped scene name ends the run
    // without it. The link is empty when none was given.
    app::StartBackend(o.link);
    return true;
  }
  std::cerr << "pellmora: no scene '" << scene << "'; the scenes are:";
  for (auto& name : engine.SceneNames()) std::cerr << ' ' << name;
  std::cerr << '\n';
  return false;
}

// No path means no screenshot was asked for and counts as success; a failed write becomes exit
// code 1 in the callers.
bool SaveScreenshot(pf::Renderer& renderer, const std::string& path) {
  if (path.empty()) return true;
  if (!pf::SavePng(renderer.ReadPixels(), path)) return false;
  std::cout << "pellmora: saved the last frame to " << path << '\n';
  return true;
}

// Steps the engine a fixed number of times and then reads the picture. The runner lives in an
// inner block, so the game is torn down before the screenshot is taken, while the renderer outside
// the block still exists.
int RunHeadless(const Options& o) {
  auto renderer = pf::CreateOffscreenRenderer(o.width, o.height);
  if (!renderer) return 1;
  pf::SetCurrentRenderer(renderer.get());
  long long frames = o.frames >= 0 ? o.frames : 60;
  {
    pf::HeadlessRunner runner;
    pf::DrawPasses::Attach(runner.engine());
    if (!StartScene(runner.engine(), o)) return 1;
    long long ran = 0;
    // The game may ask to quit early, so ran, not frames, is what the closing message reports.
    while (ran < frames && !runner.engine().quitRequested()) {
      runner.Step();
      ++ran;
      // Happens once, after the second step, when the scene has had frames to start its objects; a
      // scene without a skill launcher is left as it is.
      if (o.skillCharged && ran == 2)
        if (auto* orb = pf::GameObject::FindObjectOfType<PellmoraKit::SkillLauncher>()) orb->FillSkillProgress();
    }
    std::cout << "pellmora: ran scene '" << runner.engine().activeScene().name() << "' headless for " << ran
              << " frames\n";
  }
  return SaveScreenshot(*renderer, o.screenshot) ? 0 : 1;
}

// Runs the game on a real window, or falls back to RunHeadless with the same options when none
// opens; without a frame count that means 60 frames and an exit.
int RunWindow(const Options& o) {
  pf::WindowOptions wo;
  wo.width = o.width;
  wo.height = o.height;
  auto window = pf::Window::Open(wo);
  if (!window) {
    const std::string& why = pf::Window::NoDisplayReason();
    pf::Log::Warning(why.empty() ? "no window could be opened; running headless" : "window: " + why + "; running headless");
    return RunHeadless(o);
  }
  pf::SetCurrentRenderer(&window->renderer());
  long long ran = 0;
  {
    pf::Engine engine;
    pf::DrawPasses::Attach(engine);
    app::UseStoreOverlay(true);
    if (!StartScene(engine, o)) return 1;
    pf::WindowLoopOptions loop;
    // The loop takes 0 as "no limit", which is what -1 has to become. A request for exactly 0
    // frames can't be expressed that way, so the next line skips the loop instead.
    loop.max_frames = o.frames > 0 ? o.frames : 0;
    if (o.frames != 0) ran = pf::RunWindowLoop(engine, *window, loop);
  }
  std::cout << "pellmora: ran scene '" << o.scene << "' in a window for " << ran << " frames\n";
  return SaveScreenshot(window->renderer(), o.screenshot) ? 0 : 1;
}

}  // namespace

// Exit codes: 0 for a finished run or --help, 2 for bad options, 1 when the run fails or an
// exception ends it.
int main(int argc, char** argv) {
  app::RegisterEmbeddedBackend();
  Options options;
  if (int rc = ReadOptions(argc, argv, options); rc != 0) return rc == 1 ? 0 : rc;
  // Stays 1 if an exception keeps the assignment below from happening.
  int rc = 1;
  // An exception that escapes the game ends it with a log line and an exit code, not std::terminate.
  try {
    rc = options.headless ? RunHeadless(options) : RunWindow(options);
  } catch (const std::exception& e) {
    pf::Log::Error(std::string("pellmora: stopped by an error: ") + e.what());
  } catch (...) {
    pf::Log::Error("pellmora: stopped by an unknown error");
  }
  // The platform's fallback client's workers end before the libraries' own clean-up at exit.
  pf::cloud::Cloud::UseDefault(nullptr);
  return rc;
}
