/*
 * Drives a VideoPlayer on a headless runner and checks what it shows, when it ends and which clips
 * are refused. The fixture's runner exists before SetUp makes the game object that holds the
 * player, and a counter tracks the player's end events. A playback test hands over a clip, calls
 * Play and steps the runner at 0.02 s a step, so 50 steps are one second of video; frame, time and
 * image are read between steps. The loader is tested without the player, on clip files written to
 * the temporary folder.
 */
#include "platform/audio/video.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/core/runner.h"
#include "platform/core/time.h"
#include "support/mutated_inputs.h"

namespace {

// Derived from __FILE__, so the fixtures are read from the source tree beside this test, which
// must still be there when the test runs.
const std::string kFixtures = (std::filesystem::path(__FILE__).parent_path() / "fixtures").string();

class VideoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    // The log is captured in static state, so a line left by an earlier test could otherwise
    // satisfy a Contains check.
    pf::Log::ClearCaptured();
    player = pf::GameObject::Create("video")->AddComponent<pf::VideoPlayer>();
    player->finished().Add([this] { ++finished; });
  }
  pf::HeadlessRunner runner{1, 0.02};
  pf::VideoPlayer* player = nullptr;
  int finished = 0;
};

// The drawn frames carry their number in squares along the top, lowest bit first.
long long NumberShown(const pf::Image& image, int cell) {
  // Samples the top left pixel of eight squares, each cell pixels wide, and sets a bit where it is
  // pure white. Frame 7 has squares 0, 1 and 2 white: 1 + 2 + 4. The image must be wider than 7 *
  // cell, and numbers above 255 do not fit.
  long long n = 0;
  for (int bit = 0; bit < 8; ++bit)
    if (image.At(bit * cell, 0) == 0xFFFFFFFFu) n |= 1LL << bit;
  return n;
}

TEST_F(VideoTest, PlaysDrawnFramesToTheEndOnce) {
  player->SetClip(pf::VideoClip::Make("Promo", 1.0, 10, 48, 16));  // 10 frames, squares of 2 pixels
  EXPECT_EQ(player->clip()->frameCount(), 10);
  player->Play();
  ASSERT_EQ(player->image().width, 48);
  EXPECT_EQ(player->frame(), 0);  // the first frame shows at once
  EXPECT_EQ(NumberShown(player->image(), 2), 0);
  const uint64_t first = player->imageVersion();

  runner.Step(5);  // 0.1 s
  EXPECT_EQ(player->frame(), 1);
  EXPECT_EQ(NumberShown(player->image(), 2), 1);
  EXPECT_GT(player->imageVersion(), first);
  // 36 steps in all: 0.72 s at 10 frames a second falls in frame 7, which lasts until 0.8 s.
  runner.Step(31);  // 0.72 s
  EXPECT_EQ(NumberShown(player->image(), 2), 7);
  const uint64_t seventh = player->imageVersion();
  runner.Step(1);  // 0.74 s: the same frame is not drawn again
  EXPECT_EQ(player->imageVersion(), seventh);

  runner.Step(13);  // 1.0 s
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_EQ(player->frame(), 9);  // stays on its last frame
  EXPECT_DOUBLE_EQ(player->time(), 1.0);
  // Stepping on past the end must not raise the event a second time.
  runner.Step(20);
  EXPECT_EQ(finished, 1);

  player->Play();  // from the start again
  EXPECT_EQ(player->frame(), 0);
  EXPECT_EQ(player->time(), 0);
}

TEST_F(VideoTest, PauseStopAndLoopingOnEitherClock) {
  player->SetClip(pf::VideoClip::Make("Promo", 1.0, 10, 32, 16));
  player->Play();
  runner.Step(15);  // 0.3 s
  player->Pause();
  // A full second, enough to run the clip to its end if the pause did not hold.
  runner.Step(50);
  EXPECT_TRUE(player->isPaused());
  EXPECT_NEAR(player->time(), 0.3, 1e-6);
  EXPECT_EQ(player->frame(), 3);
  player->Play();  // goes on
  runner.Step(5);
  EXPECT_NEAR(player->time(), 0.4, 1e-6);

  player->Stop();
  // Stop leaves no current frame and rewinds, unlike reaching the end, which keeps the last frame
  // on show.
  EXPECT_EQ(player->frame(), -1);
  EXPECT_EQ(player->time(), 0);
  EXPECT_EQ(player->image().At(0, 0), 0u);  // cleared

  player->SetLooping(true);
  player->Play();
  runner.Step(125);  // 2.5 s
  // The event is raised at each wrap, at 1.0 s and 2.0 s, and the remaining 0.5 s carries over
  // into the third round. Stop raised nothing, so the count starts from 0 here.
  EXPECT_EQ(finished, 2);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_NEAR(player->time(), 0.5, 1e-6);

  // Real time by default: a stopped game clock does not stop the video, unless it runs on game time.
  pf::Time::SetTimeScale(0);
  runner.Step(5);
  EXPECT_NEAR(player->time(), 0.6, 1e-6);
  player->SetUseGameTime(true);
  runner.Step(5);
  EXPECT_NEAR(player->time(), 0.6, 1e-6);
  // The scale is global, so it must not leak into later tests. It is also restored before the next
  // check, as the player now runs on game time and would stand still at scale 0 even when active.
  pf::Time::SetTimeScale(1);

  player->gameObject()->SetActive(false);  // a hidden player does not move on
  runner.Step(5);
  EXPECT_NEAR(player->time(), 0.6, 1e-6);
}

TEST_F(VideoTest, ShowsPngFramesInTurn) {
  auto clip = pf::VideoClip::LoadFile(kFixtures + "/Blink.json");  // two frames at 4 a second
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->width(), 4);
  EXPECT_EQ(clip->height(), 2);
  EXPECT_DOUBLE_EQ(clip->duration(), 0.5);
  player->SetClip(clip);
  player->Play();
  EXPECT_EQ(player->image().At(0, 0), 0xFF0000FFu);
  EXPECT_EQ(player->image().At(3, 1), 0x00000000u);
  // Each frame lasts 0.25 s, so step 13 is the first one inside the second frame; 12 more make 0.5
  // s, the end.
  runner.Step(13);  // 0.26 s
  EXPECT_EQ(player->image().At(0, 0), 0x0000FFFFu);
  EXPECT_EQ(player->image().At(1, 1), 0x0000FFFFu);
  runner.Step(12);
  EXPECT_EQ(finished, 1);
}

// A list of n frame file names.
std::string FrameList(int n) {
  std::string list;
  for (int i = 0; i < n; ++i) list += std::string(i ? "," : "") + "\"f.png\"";
  return list;
}

TEST_F(VideoTest, BrokenClipsAreRefusedWithALogLine) {
  const std::string dir = testing::TempDir();
  struct Case {
    const char* what;
    std::string json;
    const char* log;
  };
  // Each row pairs a file's text with a part of the error line it must cause, so a clip refused
  // for some other reason still fails the test.
  const Case cases[] = {
      {"not JSON", "{duration: ", "video clip"},
      {"an unknown colour", R"({"colors": ["red"]})", "colour not understood"},
      {"a frame outside the folder", R"({"frames": ["../../etc/passwd"]})", "frame name refused"},
      {"a missing frame", R"({"frames": ["nope.png"]})", "could not be read"},
      {"a negative size", R"({"width": -4})", "out of range"},
      // Past any integer: refused before a cast.
      {"a huge width", R"({"width": 1e30})", "out of range"},
      {"a huge height", R"({"height": -1e300})", "out of range"},
      {"a huge duration", R"({"duration": 1e300})", "out of range"},
      {"a huge frame rate", R"({"frameRate": 1e300})", "frame rate out of range"},
      {"too many frames", R"({"frames": [)" + FrameList(1001) + "]}", "more than 1000 frames"},
      {"nesting too deep", "{\"colors\": " + std::string(20000, '[') + std::string(20000, ']') + "}", "nested deeper"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir + "/broken_clip.json";
    // The temporary stream is closed at the end of this statement, so the whole text is on disk
    // before LoadFile opens it.
    std::ofstream(path, std::ios::trunc) << c.json;
    pf::Log::ClearCaptured();
    EXPECT_EQ(pf::VideoClip::LoadFile(path), nullptr);
    EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, c.log));
    std::filesystem::remove(path);
  }
  auto promo = pf::VideoClip::Load("Videos/CharacterPromo");  // the game's own stand-in
  ASSERT_TRUE(promo);
  EXPECT_EQ(promo->frameCount(), 90);
  EXPECT_EQ(pf::VideoClip::Load("Videos/NoSuchClip"), nullptr);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "video clip not found"));
  // Load takes a clip name, not a path: both keys are refused with a message of their own, apart
  // from the one for a clip that is not found.
  for (const std::string& key : {pf::Resources::PathOf("Videos/CharacterPromo"), std::string("../assets/Videos/CharacterPromo")}) {
    pf::Log::ClearCaptured();
    EXPECT_EQ(pf::VideoClip::Load(key), nullptr) << key;
    EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "video clip name refused")) << key;
  }
}

TEST_F(VideoTest, MutatedClipFilesLoadWithinBoundsOrAreRefused) {
  const std::string path = testing::TempDir() + "/mutated_clip.json";
  const std::vector<std::string> seeds = {
      R"({"duration": 3.0, "frameRate": 12, "width": 160, "height": 90, "colors": ["#ff8040", "#4080ff"]})",
      R"({"frameRate": 4, "frames": ["f.png"], "width": 8})"};
  for (const std::string& text : MutatedInputs(seeds, 300)) {
    std::ofstream(path, std::ios::trunc) << text;
    auto clip = pf::VideoClip::LoadFile(path);
    // A refusal is a valid outcome for mutated text; only a clip that did load has to keep the
    // bounds below.
    if (!clip) continue;
    EXPECT_TRUE(clip->width() >= 1 && clip->width() <= 4096 && clip->height() >= 1 && clip->height() <= 4096) << text;
    EXPECT_GE(clip->frameCount(), 1);
    // A time far past the end must still give an index below the frame count.
    EXPECT_LT(clip->FrameAt(1e12), clip->frameCount());
  }
  std::filesystem::remove(path);
}

}  // namespace
