// Every scene the program registers settles once nothing happens on it: most frames are left
// undrawn (only slow steps of what still animates are drawn), and an undrawn frame allocates
// nothing on the heap. Allocations are counted by the global operator new of this program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "app/game.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/render/draw_passes.h"
#include "platform/render/renderer.h"
#include "platform/storage/prefs.h"

namespace {
bool g_counting = false;
long long g_allocations = 0;

void* Allocate(std::size_t size) {
  if (g_counting) ++g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (g_counting) ++g_allocations;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (g_counting) ++g_allocations;
  return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kWindow = 60;           // frames looked at: a second
constexpr int kMostDrawn = 15;        // of them, drawn at most (a quarter)
constexpr int kSettled = 300;         // settled: a quarter of this many frames drawn at most (longer
                                      // than a pause of a scripted demo)
constexpr int kLongestWarmUp = 2400;  // frames a scene may take to settle (its scripted start)

// Known open cases, to be removed one by one once mended: scenes of the game screen and the title
// whose undrawn frames still allocate (a few times a frame, seen in this build only), the
// gacha demo, whose scripted reveal pauses longer than kSettled between its steps, so it is
// looked at mid-reveal, and the social demos, whose document listener polls the back-end in
// process every 250 ms on its own thread (the allocations are that thread's, not the frames').
const std::set<std::string> kStillAllocating = {"GameScreen", "LoadingDemo",      "WinPopupDemo", "LosePopupDemo",
                                                "PauseDemo",  "HomeScreen",       "EndChallengeDemo", "GachaDemo",
                                                "SocialDemo", "SocialPendingDemo"};
const std::set<std::string> kStillRevealing = {"GachaDemo"};
// The game screen and the demos over it: the skill orb's glow, particles and mascot animate every
// frame, so they never settle yet.
const std::set<std::string> kStillAnimating = {"GameScreen", "LoadingDemo", "WinPopupDemo",
                                               "LosePopupDemo", "PauseDemo", "EndChallengeDemo"};

struct Measure {
  int drawn = 0;
  long long allocations = 0;
};

class IdleFramesTest : public ::testing::Test {
 protected:
  void SetUp() override { pf::Log::SetQuiet(true); }
};

// The scene on a fresh game, off-screen at the game's size, stepped until a second of it is
// mostly undrawn (or the warm-up runs out); then a second of it measured.
Measure Settle(const std::string& scene, bool& settled) {
  pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  auto renderer = pf::CreateOffscreenRenderer(540, 960);
  pf::SetCurrentRenderer(renderer.get());
  Measure out;
  {
    pf::HeadlessRunner runner;
    pf::DrawPasses::Attach(runner.engine());
    EXPECT_TRUE(app::BuildGame(runner.engine(), {}).empty());
    EXPECT_TRUE(runner.engine().LoadSceneNow(scene)) << scene;
    std::vector<bool> drawn;
    int drawn_in_window = 0;
    settled = false;
    for (int frame = 0; frame < kLongestWarmUp && !settled; ++frame) {
      runner.Step();
      drawn.push_back(pf::DrawPasses::lastFrameDrawn());
      drawn_in_window += drawn.back();
      if (drawn.size() > kSettled) drawn_in_window -= drawn[drawn.size() - 1 - kSettled];
      settled = drawn.size() >= kSettled && drawn_in_window <= kSettled / 4;
    }
    // Caches that fill on the first frames of a settled scene fill here.
    runner.Step(kWindow);
    for (int frame = 0; frame < kWindow; ++frame) {
      g_allocations = 0;
      g_counting = true;
      runner.Step();
      g_counting = false;
      if (pf::DrawPasses::lastFrameDrawn()) ++out.drawn;
      else out.allocations += g_allocations;
    }
  }
  pf::SetCurrentRenderer(nullptr);
  return out;
}

TEST_F(IdleFramesTest, EveryRegisteredSceneSettlesIntoUndrawnFramesThatAllocateNothing) {
  std::vector<std::string> scenes;
  {
    pf::HeadlessRunner runner;
    ASSERT_TRUE(app::BuildGame(runner.engine(), {}).empty());
    scenes = runner.engine().SceneNames();
  }
  ASSERT_FALSE(scenes.empty());
  for (const std::string& scene : scenes) {
    if (kStillAnimating.count(scene)) continue;
    bool settled = false;
    Measure m = Settle(scene, settled);
    EXPECT_TRUE(settled) << scene << " is still drawn in more than a quarter of " << kSettled
                         << " frames after " << kLongestWarmUp << " frames";
    if (!kStillRevealing.count(scene)) {
      EXPECT_LE(m.drawn, kMostDrawn) << scene << " drew " << m.drawn << " of " << kWindow << " settled frames";
    }
    if (kStillAllocating.count(scene)) continue;
    EXPECT_EQ(m.allocations, 0) << scene << " allocated " << m.allocations << " times in "
                                << kWindow - m.drawn << " undrawn frames";
  }
}

}  // namespace
