#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/core/time.h"

namespace {

// ---- Clip files ----

void Put16(std::string& b, int v) {
  b += static_cast<char>(v & 0xFF);
  b += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& b, uint32_t v) {
  Put16(b, static_cast<int>(v & 0xFFFF));
  Put16(b, static_cast<int>(v >> 16));
}
std::string Chunk(const std::string& id, const std::string& body, uint32_t declared = 0) {
  std::string b = id;
  Put32(b, declared ? declared : static_cast<uint32_t>(body.size()));
  b += body;
  if (body.size() % 2) b += '\0';
  return b;
}
std::string Fmt(int format, int channels, uint32_t rate, int block_align, int bits) {
  std::string f;
  Put16(f, format);
  Put16(f, channels);
  Put32(f, rate);
  Put32(f, rate * static_cast<uint32_t>(block_align));
  Put16(f, block_align);
  Put16(f, bits);
  return f;
}
std::string Wav(const std::string& chunks) { return "RIFF" + std::string(4, '\0') + "WAVE" + chunks; }

std::string OggPage(uint64_t granule, uint32_t serial, const std::string& packet) {
  std::string p = "OggS";
  p += '\0';  // version
  p += '\0';  // header type
  Put32(p, static_cast<uint32_t>(granule));
  Put32(p, static_cast<uint32_t>(granule >> 32));
  Put32(p, serial);
  Put32(p, 0);  // sequence
  Put32(p, 0);  // checksum, not checked
  p += static_cast<char>(1);
  p += static_cast<char>(packet.size());
  return p + packet;
}
std::string VorbisId(int channels, uint32_t rate) {
  std::string id("\x01vorbis", 7);
  Put32(id, 0);
  id += static_cast<char>(channels);
  Put32(id, rate);
  return id + std::string(14, '\0');
}
std::string OpusHead(int channels, int pre_skip) {
  std::string id = "OpusHead";
  id += '\x01';
  id += static_cast<char>(channels);
  Put16(id, pre_skip);
  Put32(id, 48000);
  return id + std::string(3, '\0');
}

TEST(ClipInfo, ReadsLengthsFromWavAndOggHeaders) {
  struct Case {
    const char* what;
    std::string bytes;
    int frequency, channels;
    int64_t samples;
  };
  const Case cases[] = {
      {"16-bit stereo PCM after an odd-sized chunk",
       Wav(Chunk("LIST", "abc") + Chunk("fmt ", Fmt(1, 2, 22050, 4, 16)) + Chunk("data", std::string(4000, 'x'))),
       22050, 2, 1000},
      {"a data size past the end of the file (an open stream)",
       Wav(Chunk("fmt ", Fmt(1, 1, 8000, 1, 8)) + Chunk("data", std::string(800, 'x'), 0xFFFFFFF0u)), 8000, 1, 800},
      {"compressed samples counted by the fact chunk",
       Wav(Chunk("fmt ", Fmt(2, 1, 11025, 256, 4)) + Chunk("fact", std::string("\x10\x27\0\0", 4)) +
           Chunk("data", std::string(600, 'x'))),
       11025, 1, 10000},
      {"Ogg Vorbis: the last page's position",
       OggPage(0, 7, VorbisId(2, 44100)) + OggPage(1000, 7, std::string(50, 'a')) +
           OggPage(~0ULL, 9, std::string(20, 'b')) + OggPage(88200, 7, std::string(60, 'c')),
       44100, 2, 88200},
      {"Ogg Opus: at 48 kHz less the pre-skip", OggPage(0, 3, OpusHead(1, 312)) + OggPage(48312, 3, "d"), 48000, 1,
       48000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto info = pf::ParseClipInfo(c.bytes);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->frequency, c.frequency);
    EXPECT_EQ(info->channels, c.channels);
    EXPECT_EQ(info->samples, c.samples);
  }
  const std::string bad[] = {"", "RIFF", Wav(Chunk("fmt ", Fmt(1, 1, 8000, 1, 8))),  // no data
                             Wav(Chunk("fmt ", Fmt(2, 1, 8000, 256, 4)) + Chunk("data", "xx")),  // no count
                             OggPage(0, 1, "not a codec header"), "garbage bytes, not a sound at all"};
  for (const std::string& bytes : bad) EXPECT_FALSE(pf::ParseClipInfo(bytes)) << bytes.size() << " bytes";
}

TEST(AudioClip, LoadsTheGameClipsByNameWithTheirLengths) {
  pf::Log::SetQuiet(true);
  struct Case {
    const char* name;
    float length;
    int frequency;
  };
  for (const Case& c : {Case{"Shoot", 0.16f, 16000}, Case{"Bubble", 0.09f, 16000}, Case{"Bump", 0.11f, 16000},
                        Case{"Win", 0.66f, 16000}, Case{"Bgm", 4.0f, 11025}}) {
    SCOPED_TRACE(c.name);
    auto clip = pf::AudioClip::Load(c.name);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), c.name);
    EXPECT_NEAR(clip->length(), c.length, 1e-4);
    EXPECT_EQ(clip->frequency(), c.frequency);
    EXPECT_EQ(pf::AudioClip::Load(c.name), clip);  // one object per name
  }
  auto names = pf::AudioClip::List();
  for (const char* name : {"Bgm", "Bubble", "Bump", "Button", "Coin", "Lose", "Shoot", "Win"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;

  pf::Log::ClearCaptured();
  EXPECT_EQ(pf::AudioClip::Load("NoSuchSound"), nullptr);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "audio clip not found: NoSuchSound"));
  EXPECT_EQ(pf::AudioClip::Load("../Sounds/Shoot"), nullptr);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "audio clip name refused"));
}

// ---- Sources on the silent device ----

class SilentAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    pf::Audio::Close();
    pf::Audio::Open(pf::AudioMode::Silent);
    source = pf::GameObject::Create("sound")->AddComponent<pf::AudioSource>();
  }
  void TearDown() override { pf::Audio::Close(); }
  pf::HeadlessRunner runner{1, 0.02};
  pf::AudioSource* source = nullptr;
};

TEST_F(SilentAudioTest, AClipThatDoesNotLoopStopsAtItsLengthOnTheUnscaledClock) {
  EXPECT_TRUE(pf::Audio::IsSilent());
  source->SetClip(pf::AudioClip::Load("Shoot"));  // 0.16 s
  pf::Time::SetTimeScale(0);  // sound is not slowed with the game
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  EXPECT_FALSE(source->hasVoice());
  runner.Step(7);
  EXPECT_NEAR(source->time(), 0.14, 1e-5);
  EXPECT_TRUE(source->isPlaying());
  runner.Step(1);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(source->time(), 0);
  pf::Time::SetTimeScale(1);
}

TEST_F(SilentAudioTest, LoopPauseMuteAndRestartKeepTheirPositions) {
  source->SetClip(pf::AudioClip::Load("Bgm"));  // 4 s
  source->SetLoop(true);
  source->Play();
  runner.Step(250);  // 5 s
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NEAR(source->time(), 1.0, 1e-4);

  source->Pause();
  runner.Step(50);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_TRUE(source->isPaused());
  EXPECT_NEAR(source->time(), 1.0, 1e-4);
  source->UnPause();
  runner.Step(10);
  EXPECT_NEAR(source->time(), 1.2, 1e-4);

  // Muted music plays on unheard: unmuted, it is heard from where it has got to.
  source->SetMute(true);
  runner.Step(25);
  EXPECT_TRUE(source->isPlaying());
  source->SetMute(false);
  EXPECT_NEAR(source->time(), 1.7, 1e-4);

  source->Play();  // starts over
  EXPECT_EQ(source->time(), 0);
  runner.Step(5);
  EXPECT_NEAR(source->time(), 0.1, 1e-5);
  source->Stop();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(source->time(), 0);
}

TEST_F(SilentAudioTest, ClipChangesHidingAndSettingsActOnTheSource) {
  source->SetClip(pf::AudioClip::Load("Win"));
  source->Play();
  runner.Step(5);
  source->SetClip(pf::AudioClip::Load("Win"));  // the same clip changes nothing
  EXPECT_TRUE(source->isPlaying());
  source->SetClip(pf::AudioClip::Load("Lose"));  // another one stops
  EXPECT_FALSE(source->isPlaying());

  source->Play();
  source->gameObject()->SetActive(false);  // as a pool hides a returned object
  EXPECT_FALSE(source->isPlaying());
  source->Play();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "can not play a disabled audio source"));
  source->gameObject()->SetActive(true);

  source->SetVolume(1.5f);
  EXPECT_EQ(source->volume(), 1.0f);
  source->SetVolume(-1);
  EXPECT_EQ(source->volume(), 0.0f);
  source->SetPitch(1.5f);
  EXPECT_EQ(source->pitch(), 1.5f);  // kept, not played

  source->SetClip(nullptr);
  source->Play();  // nothing to play
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(SilentAudioTest, TheMusicSourceOutlivesSceneLoads) {
  runner.engine().RegisterScene("A", [](pf::Scene&) {});
  runner.engine().RegisterScene("B", [](pf::Scene&) {});
  runner.engine().LoadSceneNow("A");
  pf::AudioSource* music = pf::Audio::Music();
  ASSERT_TRUE(music);
  EXPECT_TRUE(music->loop());
  music->SetClip(pf::AudioClip::Load("Bgm"));
  music->Play();
  runner.Step(10);
  runner.engine().LoadSceneNow("B");
  EXPECT_EQ(pf::Audio::Music(), music);
  runner.Step(10);
  EXPECT_TRUE(music->isPlaying());
  EXPECT_NEAR(music->time(), 0.4, 1e-4);
}

// ---- The device (SDL's dummy driver in tests) ----

class DeviceAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Audio::Close();
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // never a real sound card in tests
    if (!pf::Audio::Open(pf::AudioMode::Device)) GTEST_SKIP() << "no audio device here, not even a dummy one";
  }
  void TearDown() override { pf::Audio::Close(); }
  pf::AudioSource* NewSource(const char* clip) {
    auto* s = pf::GameObject::Create(clip)->AddComponent<pf::AudioSource>();
    s->SetClip(pf::AudioClip::Load(clip));
    return s;
  }
  pf::HeadlessRunner runner{1, 0.02};
};

TEST_F(DeviceAudioTest, SourcesPlayOnChannelsAndActOnlyOnTheirOwn) {
  pf::AudioSource* a = NewSource("Bump");  // 0.11 s
  a->Play();
  EXPECT_TRUE(a->hasVoice());
  a->Pause();
  EXPECT_TRUE(a->hasVoice());  // a paused channel is kept
  a->UnPause();
  a->SetMute(true);
  EXPECT_TRUE(a->hasVoice());
  a->Stop();
  EXPECT_FALSE(a->hasVoice());

  // The device ends a clip on its own; a source whose clock lags must not touch the channel's next
  // sound.
  a->Play();
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_FALSE(a->hasVoice());
  EXPECT_TRUE(a->isPlaying());  // its clock has not moved: no frame ran
  pf::AudioSource* b = NewSource("Bgm");
  b->SetLoop(true);
  b->Play();
  ASSERT_TRUE(b->hasVoice());
  a->Stop();
  a->SetVolume(0.2f);
  EXPECT_TRUE(b->hasVoice());

  // A looping voice plays past the clip's length, and stops once looping is turned off.
  pf::AudioSource* c = NewSource("Button");  // 0.045 s
  c->SetLoop(true);
  c->Play();
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_TRUE(c->hasVoice());
  c->SetLoop(false);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_FALSE(c->hasVoice());
}

TEST_F(DeviceAudioTest, ClosingTheDeviceLeavesSourcesGoingSilently) {
  pf::AudioSource* music = NewSource("Bgm");
  music->SetLoop(true);
  music->Play();
  ASSERT_TRUE(music->hasVoice());
  pf::Audio::Close();
  EXPECT_FALSE(music->hasVoice());
  runner.Step(5);
  EXPECT_TRUE(music->isPlaying());
  EXPECT_NEAR(music->time(), 0.1, 1e-5);
}

}  // namespace
