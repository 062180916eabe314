// The game's sound through an audio device: SDL's disk driver writes what the mixer plays to a
// file (16-bit stereo samples), which the tests read back. The program's own scenes make the
// sound system and the music; the device opens by itself on the first sound, as in the game.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/boot_scenes.h"
#include "app/level_screens.h"
#include "app/scenes.h"
#include "foundation/backend_client.h"
#include "foundation/sound.h"
#include "foundation/values.h"
#include "game/rules/event_manager.h"
#include "game/rules/game_state.h"
#include "game/screen/game_screen.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/core/network.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/selectable.h"
#include "support/cloud_test.h"

namespace {

namespace fs = std::filesystem;
using PellmoraKit::SoundSystem;

// Sets an environment variable (or removes it, given null) and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Counts the pops of the game.
struct PopCounter : PellmoraKit::IEventListener<PellmoraKit::BubblesCollectedEvent> {
  int pops = 0;
  void HandleEvent(const PellmoraKit::BubblesCollectedEvent&) override { ++pops; }
};

class GameSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    pf::Network::SetForced(true);
    file = (fs::path(::testing::TempDir()) / ("pellmora-sound-" + std::to_string(getpid()) + ".raw")).string();
    fs::remove(file);
    // The device of an earlier test is closed, so the game opens this one.
    pf::Audio::Close();
  }
  void TearDown() override {
    PellmoraKit::EventManager::UnregisterListener(&pops);
    runner.reset();
    pf::Audio::Close();
    pf::Network::SetForced(std::nullopt);
    fs::remove(file);
  }

  void Open(const char* scene, bool sound, bool music, int autoplayShots = -1) {
    pf::PlayerPrefs::SetInt(SoundSystem::SOUND_ENABLED, sound ? 1 : 0);
    pf::PlayerPrefs::SetInt(SoundSystem::MUSIC_ENABLED, music ? 1 : 0);
    pf::PlayerPrefs::SetInt(Values::LAST_SELECTED_LEVEL, 2);
    // A player who has seen level 2's tile card: play starts after the goals.
    Values::SetTriggered("finishIntroRandom1");
    runner = std::make_unique<pf::HeadlessRunner>();
    BackendClient::Use(GameContext::Of(runner->engine()),
                       std::make_shared<pf::cloud::Cloud>(std::make_shared<RecordingTransport>()));
    // The pops of this game's bus.
    PellmoraKit::EventManager::RegisterListener(&pops);
    app::SetAutoPlay(runner->engine(), autoplayShots);
    app::RegisterScenes(runner->engine());
    const bool loaded = runner->engine().LoadSceneNow(scene);
    ASSERT_TRUE(loaded);
  }
  // Frames as fast as they run, until the first pop.
  bool StepToThePop() { return runner->StepUntil([&] { return pops.pops > 0; }, 1800); }
  // Frames no faster than the sound plays, so the device hears what the fake clock lets play.
  void PlayFor(double seconds) {
    const auto start = std::chrono::steady_clock::now();
    const int frames = static_cast<int>(seconds / runner->frameSeconds());
    for (int i = 1; i <= frames; ++i) {
      runner->Step();
      std::this_thread::sleep_until(start + std::chrono::duration<double>(i * runner->frameSeconds()));
    }
  }
  // How far the device has written.
  uintmax_t Written() const {
    std::error_code ec;
    const uintmax_t size = fs::file_size(file, ec);
    return ec ? 0 : size;
  }
  // Closes the device, which finishes the file, and reads its samples.
  std::vector<int16_t> Recorded() {
    pf::Audio::Close();
    std::vector<int16_t> samples(static_cast<size_t>(Written() / sizeof(int16_t)));
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(int16_t)));
    return samples;
  }
  // The samples louder than a whisper between two byte offsets of the file.
  static long long Loud(const std::vector<int16_t>& samples, uintmax_t from, uintmax_t to = UINTMAX_MAX) {
    long long loud = 0;
    for (uintmax_t i = from / 2; i < to / 2 && i < samples.size(); ++i) loud += samples[i] > 64 || samples[i] < -64;
    return loud;
  }
  bool EffectPlays(const std::string& name) const {
    for (auto* fx : pf::GameObject::FindObjectsOfType<PellmoraKit::SoundFx>())
      if (auto* source = fx->audioSource.Get(); source && source->clip() && source->clip()->name() == name &&
                                                source->isPlaying())
        return true;
    return false;
  }

  std::string file;
  PopCounter pops;
  std::unique_ptr<pf::HeadlessRunner> runner;
};

class DiskAudioTest : public GameSoundTest {
 protected:
  void SetUp() override {
    GameSoundTest::SetUp();
    env.emplace_back("PELLMORA_HEADLESS", nullptr);  // the game's own choice: a device when there is one
    env.emplace_back("SDL_AUDIODRIVER", "disk");
    env.emplace_back("SDL_DISKAUDIOFILE", file.c_str());
  }
  void TearDown() override {
    GameSoundTest::TearDown();
    env.clear();
  }
  std::list<ScopedEnv> env;
};

// The autoplayer's shots pop bubbles on the game screen (on level 2, its second shot does); what
// is heard after the pop, with the music off so that only the effects can sound.
TEST_F(DiskAudioTest, APopIsHeardWhileSoundIsOnAndNothingWhileItIsOff) {
  for (bool sound : {true, false}) {
    SCOPED_TRACE(sound ? "sound on" : "sound off");
    pops.pops = 0;
    fs::remove(file);
    Open(app::kGameScene, sound, false, 3);
    ASSERT_TRUE(StepToThePop());
    runner->Step();
    EXPECT_EQ(EffectPlays("Explode"), sound);
    const uintmax_t atThePop = Written();
    PlayFor(0.4);
    const auto samples = Recorded();
    ASSERT_GT(samples.size() * 2, atThePop) << "the disk audio device wrote nothing after the pop";
    const long long loud = Loud(samples, atThePop);
    if (sound)
      EXPECT_GT(loud, 4000);  // some 45 ms of the pop, in both channels
    else
      EXPECT_EQ(loud, 0);
    runner.reset();
  }
}

// The music plays on the title and the level list while it is switched on.
TEST_F(DiskAudioTest, MusicPlaysOnTheTitleAndTheLevelListWhileItIsOn) {
  struct Case {
    const char* scene;
    bool music;
  } cases[] = {{app::kHomeScene, true}, {app::kHomeScene, false}, {app::kLevelScene, true}, {app::kLevelScene, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + (c.music ? " music on" : " music off"));
    fs::remove(file);
    Open(c.scene, false, c.music);
    PlayFor(0.3);
    const auto samples = Recorded();
    ASSERT_FALSE(samples.empty()) << "the disk audio device wrote nothing";
    const long long loud = Loud(samples, 0);
    if (c.music)
      EXPECT_GT(loud, 4000);
    else
      EXPECT_EQ(loud, 0);
    runner.reset();
  }
}

// The pause popup's music switch silences the music at once; switched on again, it is heard.
TEST_F(DiskAudioTest, ThePausePopupsMusicSwitchSilencesTheMusicAndBringsItBack) {
  Open(app::kGameScene, false, true);
  auto* screen = pf::GameObject::FindObjectOfType<PellmoraKit::GameScreen>();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(runner->StepUntil([&] { return screen->CanPlayerShoot(); }, 600));
  screen->OpenPausePopup();
  ASSERT_TRUE(runner->StepUntil([&] { return pf::GameObject::Find("MusicButton") != nullptr; }, 120));
  PlayFor(0.2);
  auto pressMusic = [&] {
    pf::GameObject::Find("MusicButton")->GetComponent<pf::Button>()->Press();
    return Written();
  };
  // The device may have mixed a few buffers ahead of a switch; they are left out.
  constexpr uintmax_t kAhead = 16384;
  const uintmax_t off = pressMusic();
  EXPECT_EQ(pf::PlayerPrefs::GetInt(SoundSystem::MUSIC_ENABLED, -1), 0);
  PlayFor(0.4);
  const uintmax_t on = pressMusic();
  EXPECT_EQ(pf::PlayerPrefs::GetInt(SoundSystem::MUSIC_ENABLED, -1), 1);
  PlayFor(0.4);
  const auto samples = Recorded();
  ASSERT_GT(samples.size() * 2, on + kAhead);
  ASSERT_GT(on, off + kAhead);
  EXPECT_GT(Loud(samples, 0, off), 4000);
  EXPECT_EQ(Loud(samples, off + kAhead, on), 0);
  EXPECT_GT(Loud(samples, on + kAhead), 4000);
}

// Without an audio device the game plays on, silent, and says so in one line of its own log: none
// per sound, and none from the sound library (ALSA with a configuration that names no device).
TEST_F(GameSoundTest, WithoutAnAudioDeviceTheGameRunsSilentWithOneLogLine) {
  const std::string noDevices = (fs::path(::testing::TempDir()) / "pellmora-no-sound-card.conf").string();
  std::ofstream(noDevices).put('\n');
  ScopedEnv headless("PELLMORA_HEADLESS", nullptr);
  ScopedEnv alsaConfiguration("ALSA_CONFIG_PATH", noDevices.c_str());
  for (const char* driver : {"no-such-sound-card", "alsa"}) {
    SCOPED_TRACE(driver);
    ScopedEnv sdlDriver("SDL_AUDIODRIVER", driver);
    pf::Audio::Close();
    pf::Log::ClearCaptured();
    pops.pops = 0;
    ::testing::internal::CaptureStderr();
    Open(app::kGameScene, true, true, 3);
    const bool popped = StepToThePop();
    runner->Step();
    const bool played = EffectPlays("Explode");  // played, unheard
    runner->Step(120);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(popped);
    EXPECT_TRUE(played);
    EXPECT_TRUE(pf::Audio::IsSilent());
    EXPECT_EQ(printed.find("ALSA"), std::string::npos) << printed;
    int lines = 0;
    for (const pf::LogLine& line : pf::Log::Captured())
      if (line.text.find("audio") != std::string::npos) {
        ++lines;
        EXPECT_NE(line.text.find("no audio device"), std::string::npos) << line.text;
      }
    EXPECT_EQ(lines, 1);
    runner.reset();
  }
  fs::remove(noDevices);
}

}  // namespace
