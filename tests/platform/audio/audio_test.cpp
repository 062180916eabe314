/*
 * Checks how clip lengths are read from sound files and how sources play, first without a device
 * and then on SDL's dummy one. The file headers are built byte by byte by small helpers, which the
 * tone clips of the device tests use again. Without a device a source moves only with the runner's
 * frames of 0.02 s, so positions are exact sums of frames. On a device the sound runs in real time
 * while the source's clock still waits for frames, which is why those tests sleep and step
 * separately. The audio system is global, so both fixtures close it before opening it and again at
 * the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/mixer.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/core/time.h"

namespace {

// ---- Clip files ----

void Put16(std::string& b, int v) {
  // Low byte first, as WAV and Ogg store their numbers: 0x1234 becomes 34 12.
  b += static_cast<char>(v & 0xFF);
  b += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& b, uint32_t v) {
  Put16(b, static_cast<int>(v & 0xFFFF));
  Put16(b, static_cast<int>(v >> 16));
}
// A `declared` of 0 means the body's true size; another value is written as it stands, to make a
// header that lies. An odd body gets a padding byte that the size doesn't count: "abc" declares 3
// and takes 4.
std::string Chunk(const std::string& id, const std::string& body, uint32_t declared = 0) {
  std::string b = id;
  Put32(b, declared ? declared : static_cast<uint32_t>(body.size()));
  b += body;
  if (body.size() % 2) b += '\0';
  return b;
}
// The bytes per second are derived from the rate and the block size: 22050 frames of 4 bytes give
// 88200.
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
// The overall size is left at zero, so the parser has to find its way by the chunks alone.
std::string Wav(const std::string& chunks) { return "RIFF" + std::string(4, '\0') + "WAVE" + chunks; }

// Builds a page that holds one whole packet. The granule is the stream position at the page's end,
// split into two halves with the low one first.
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
  // The one entry of the segment table. It is a single byte in which 255 would mean that the
  // packet goes on, so packets here must stay under 255 bytes.
  p += static_cast<char>(packet.size());
  return p + packet;
}
// The 30-byte identification header of Vorbis. The explicit length 7 counts the leading type byte;
// the bit rates, block sizes and framing byte at the end stay zero.
std::string VorbisId(int channels, uint32_t rate) {
  std::string id("\x01vorbis", 7);
  Put32(id, 0);
  id += static_cast<char>(channels);
  Put32(id, rate);
  return id + std::string(14, '\0');
}
// The 19-byte header of Opus. The pre-skip is the number of samples at the start that a decoder
// throws away, and so it comes off the length.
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
  // The lengths work out as follows. 4000 bytes at 4 a frame are 1000, found only if the padding
  // byte after "abc" is skipped. The oversized data chunk is cut to the 800 bytes present. The
  // fact chunk's 10 27 00 00 is 0x2710, or 10000. In the Vorbis file the page with serial 9
  // belongs to another stream, so the last position of serial 7 counts: 88200. For Opus, 48312
  // less 312 is 48000.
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
    // Fatal, because the lines below read through the optional.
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
  // The list may hold more clips than these; only their presence is checked.
  auto names = pf::AudioClip::List();
  for (const char* name : {"Bgm", "Bubble", "Bump", "Button", "Coin", "Lose", "Shoot", "Win"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;

  pf::Log::ClearCaptured();
  EXPECT_EQ(pf::AudioClip::Load("NoSuchSound"), nullptr);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "audio clip not found: NoSuchSound"));
  // A name with path parts gets its own "refused" message, distinct from that of a name that
  // doesn't exist.
  EXPECT_EQ(pf::AudioClip::Load("../Sounds/Shoot"), nullptr);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "audio clip name refused"));
}

// ---- Sources on the silent device ----

class SilentAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    // Closes whatever an earlier test may have left open, so that Open starts from a known state.
    pf::Audio::Close();
    pf::Audio::Open(pf::AudioMode::Silent);
    source = pf::GameObject::Create("sound")->AddComponent<pf::AudioSource>();
  }
  void TearDown() override { pf::Audio::Close(); }
  // Each frame lasts 0.02 s, so 50 frames make a second. The step counts in these tests rest on
  // it.
  pf::HeadlessRunner runner{1, 0.02};
  pf::AudioSource* source = nullptr;
};

TEST_F(SilentAudioTest, AClipThatDoesNotLoopStopsAtItsLengthOnTheUnscaledClock) {
  EXPECT_TRUE(pf::Audio::IsSilent());
  source->SetClip(pf::AudioClip::Load("Shoot"));  // 0.16 s
  pf::Time::SetTimeScale(0);  // sound is not slowed with the game
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  // On the silent device a source counts as playing but holds no mixer channel.
  EXPECT_FALSE(source->hasVoice());
  // Seven frames reach 0.14 s, just short of the clip's 0.16 s. The eighth reaches the end, which
  // stops the source and sets its time back to 0.
  runner.Step(7);
  EXPECT_NEAR(source->time(), 0.14, 1e-5);
  EXPECT_TRUE(source->isPlaying());
  runner.Step(1);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(source->time(), 0);
  // The time scale is global, so it is put back for the tests that follow.
  pf::Time::SetTimeScale(1);
}

TEST_F(SilentAudioTest, LoopPauseMuteAndRestartKeepTheirPositions) {
  source->SetClip(pf::AudioClip::Load("Bgm"));  // 4 s
  source->SetLoop(true);
  source->Play();
  // 250 frames are 5 s; one pass of 4 s comes off, which leaves the position at 1.0.
  runner.Step(250);  // 5 s
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NEAR(source->time(), 1.0, 1e-4);

  source->Pause();
  // A whole second goes by while paused. The position must not take it in, so the ten frames after
  // UnPause lead from 1.0 to 1.2.
  runner.Step(50);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_TRUE(source->isPaused());
  EXPECT_NEAR(source->time(), 1.0, 1e-4);
  source->UnPause();
  runner.Step(10);
  EXPECT_NEAR(source->time(), 1.2, 1e-4);

  // Muted music plays on unheard: unmuted, it is heard from where it has got to.
  source->SetMute(true);
  // Half a second muted still counts: 1.2 becomes 1.7.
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
  // Load gives the same object for the same name, so the source can see that nothing has changed
  // and plays on.
  source->SetClip(pf::AudioClip::Load("Win"));  // the same clip changes nothing
  EXPECT_TRUE(source->isPlaying());
  source->SetClip(pf::AudioClip::Load("Lose"));  // another one stops
  EXPECT_FALSE(source->isPlaying());

  source->Play();
  source->gameObject()->SetActive(false);  // as a pool hides a returned object
  EXPECT_FALSE(source->isPlaying());
  // Play on an inactive object is refused with a warning; it is not kept for when the object
  // becomes active again.
  source->Play();
  EXPECT_FALSE(source->isPlaying());
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "can not play a disabled audio source"));
  source->gameObject()->SetActive(true);

  // The volume is held within 0 to 1: 1.5 is kept as 1 and -1 as 0.
  source->SetVolume(1.5f);
  EXPECT_EQ(source->volume(), 1.0f);
  source->SetVolume(-1);
  EXPECT_EQ(source->volume(), 0.0f);
  source->SetClip(nullptr);
  source->Play();  // nothing to play
  EXPECT_FALSE(source->isPlaying());
}

TEST_F(SilentAudioTest, PitchRunsTheClipsClockFasterOrSlower) {
  source->SetClip(pf::AudioClip::Load("Shoot"));  // 0.16 s, 8 frames at pitch 1
  struct Case {
    float pitch, kept;
    int frames;  // until it has ended
  };
  // The second number is the pitch actually kept, held within 0.25 to 4, so 0.1 becomes 0.25 and 9
  // becomes 4. The frames follow from it: at pitch 2 a frame covers 0.04 s of the clip, and 0.16 s
  // takes 4; at 0.25 it covers 0.005 s and takes 32.
  for (const Case& c : {Case{1, 1, 8}, Case{2, 2, 4}, Case{0.5f, 0.5f, 16}, Case{0.1f, 0.25f, 32},
                        Case{9, 4, 2}}) {
    SCOPED_TRACE(c.pitch);
    source->SetPitch(c.pitch);
    EXPECT_EQ(source->pitch(), c.kept);
    source->Play();
    runner.Step(1);
    EXPECT_NEAR(source->time(), 0.02 * c.kept, 1e-5);
    // One frame has already run, so this stops one short of the end and the next frame must finish
    // the clip. At pitch 4 that leaves no frames to step here.
    runner.Step(c.frames - 2);
    EXPECT_TRUE(source->isPlaying());
    runner.Step(1);
    EXPECT_FALSE(source->isPlaying());
  }
  // NaN is ignored, and the 4 kept from the last case stays.
  source->SetPitch(NAN);
  EXPECT_EQ(source->pitch(), 4.f);

  // A change while playing goes on from the same place; paused, the position holds.
  source->SetPitch(1);
  source->Play();
  runner.Step(4);  // 0.08 s
  // The position so far must not be rescaled: it stays at 0.08, and the next frame adds 0.04 at
  // the new pitch.
  source->SetPitch(2);
  EXPECT_NEAR(source->time(), 0.08, 1e-5);
  runner.Step(1);
  EXPECT_NEAR(source->time(), 0.12, 1e-5);
  source->Pause();
  source->SetPitch(0.5f);
  runner.Step(3);
  EXPECT_NEAR(source->time(), 0.12, 1e-5);
  source->UnPause();
  // Two frames at pitch 0.5 add 0.01 each, from 0.12 to 0.14. The three frames stepped while
  // paused add nothing.
  runner.Step(2);
  EXPECT_NEAR(source->time(), 0.14, 1e-5);

  // A looping clip starts over after length / pitch.
  source->SetClip(pf::AudioClip::Load("Bgm"));  // 4 s
  source->SetLoop(true);
  source->SetPitch(2);
  source->Play();
  // 2.5 s at pitch 2 cover 5 s of the clip: one full pass of 4 s and 1 s of the next.
  runner.Step(125);  // 2.5 s
  EXPECT_TRUE(source->isPlaying());
  EXPECT_NEAR(source->time(), 1.0, 1e-4);
}

TEST_F(SilentAudioTest, TheMusicSourceOutlivesSceneLoads) {
  // Empty scenes are enough, since only the change from one to the other matters.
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
  // The same object must come back, still playing. The ten frames on each side of the load add up
  // to 0.4 s, so the change neither restarts nor stalls the music.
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
    // Has to be set before Open, which is when SDL chooses its driver.
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // never a real sound card in tests
    // Skipping in SetUp keeps the test body from running, so the tests can rely on an open device.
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

// No frame runs until near the end of this test, so the sources' clocks stand still while the
// device plays in real time. That gap is what lets a voice end while its source still counts as
// playing.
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
  // More than twice the clip's 0.11 s, so the device has surely finished it.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_FALSE(a->hasVoice());
  EXPECT_TRUE(a->isPlaying());  // its clock has not moved: no frame ran
  // The channel that `a` had is free again, so this sound may well get it.
  pf::AudioSource* b = NewSource("Bgm");
  b->SetLoop(true);
  b->Play();
  ASSERT_TRUE(b->hasVoice());
  // `a` still counts as playing, so Stop and SetVolume act on a source that has lost its channel.
  // Neither may reach the sound of `b`, even if it now plays on that same channel.
  a->Stop();
  a->SetVolume(0.2f);
  EXPECT_TRUE(b->hasVoice());

  // A looping voice plays past the clip's length, and stops once looping is turned off.
  pf::AudioSource* c = NewSource("Button");  // 0.045 s
  c->SetLoop(true);
  c->Play();
  // More than three times the clip's length, so a voice that played once would be over.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_TRUE(c->hasVoice());
  c->SetLoop(false);
  c->SetLoop(true);  // changed back before the end: it goes on
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_TRUE(c->hasVoice());
  c->SetLoop(false);
  // With looping off the pass under way still runs to its end, at most 0.045 s, and no other
  // follows.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_FALSE(c->hasVoice());

  // Looping turned on after a clip's voice has ended: the next frame starts it again, looping.
  c->SetLoop(false);
  // This voice starts without looping, unlike the one above, and turning looping on straight
  // afterwards does not extend it: after one pass of 0.045 s it is gone.
  c->Play();
  c->SetLoop(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_FALSE(c->hasVoice());
  // In this frame the source, still playing and now looping, finds itself without a voice and
  // starts a new one. That one loops, so it is still there 150 ms later.
  runner.Step(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_TRUE(c->hasVoice());
}

// A mono 16-bit WAV of a sine tone.
std::string ToneWav(double frequency, double seconds, uint32_t rate) {
  std::string data;
  const int frames = static_cast<int>(seconds * rate);
  // The peak of 16000 is about half the 16-bit range, so the wave is not clipped and stands well
  // above the floor that Measure uses.
  for (int i = 0; i < frames; ++i)
    Put16(data, static_cast<int>(std::lround(16000 * std::sin(2 * M_PI * frequency * i / rate))));
  return Wav(Chunk("fmt ", Fmt(1, 1, rate, 2, 16)) + Chunk("data", data));
}

pf::AudioClipPtr ToneClip(const std::string& name, double frequency, double seconds) {
  const std::string path = testing::TempDir() + "/" + name + ".wav";
  // The unnamed stream is closed at the end of this statement, so the file is complete when its
  // header is read on the next line.
  std::ofstream(path, std::ios::binary) << ToneWav(frequency, seconds, 22050);
  auto info = pf::ReadClipInfo(path);
  // Null when the header can't be read; the caller checks this before using the clip.
  return info ? std::make_shared<pf::AudioClip>(name, path, *info) : nullptr;
}

// The device's mixed output, first channel only.
struct Recording {
  // The mixer calls Tap from outside the test's own flow while the test sleeps, so the samples are
  // added under this lock.
  std::mutex lock;
  std::vector<int16_t> samples;
  int channels = 1;
  static void Tap(const int16_t* samples, size_t count, void* user) {
    auto* r = static_cast<Recording*>(user);
    std::lock_guard<std::mutex> hold(r->lock);
    // The samples of the channels are interleaved, so stepping by the channel count picks the
    // first channel. `channels` must therefore match the device before the tap is set.
    for (size_t i = 0; i < count; i += static_cast<size_t>(r->channels)) r->samples.push_back(samples[i]);
  }
};

struct Heard {
  double seconds = 0, frequency = 0;
  bool silent_after = false;  // the recording ran on past the sound
};

// How long the sound lasted (first to last sample above a floor) and its main frequency (half
// the sign changes a second between the first and the last).
Heard Measure(const std::vector<int16_t>& samples, int rate) {
  Heard heard;
  // A fortieth of the tone's peak of 16000: low enough to lose only a sample or so at each end,
  // high enough to leave out near-silence.
  constexpr int kFloor = 400;
  auto loud = [](int16_t v) { return std::abs(static_cast<int>(v)) > kFloor; };
  const auto first = std::find_if(samples.begin(), samples.end(), loud);
  const auto last = std::find_if(samples.rbegin(), samples.rend(), loud);
  // Nothing loud was recorded: the zeros in `heard` then fail the test's expectations.
  if (first == samples.end()) return heard;
  const size_t begin = static_cast<size_t>(first - samples.begin());
  // `last` runs from the back, so this is one past the last loud sample. With 10 samples loud from
  // index 3 to 6, begin is 3, end is 7 and the length is 4.
  const size_t end = samples.size() - static_cast<size_t>(last - samples.rbegin());
  size_t crossings = 0, first_crossing = 0, last_crossing = 0;
  for (size_t i = begin + 1; i < end; ++i) {
    // Zero counts as positive, so a wave passing through an exact zero is counted once.
    if ((samples[i - 1] < 0) == (samples[i] < 0)) continue;
    if (crossings++ == 0) first_crossing = i;
    last_crossing = i;
  }
  heard.seconds = static_cast<double>(end - begin) / rate;
  // Needs two crossings to have a distance between them. They mark half periods, one fewer than
  // there are crossings: 441 crossings enclose 440 halves, or 220 full waves.
  if (crossings > 1)
    heard.frequency = static_cast<double>(crossings - 1) / 2.0 / (static_cast<double>(last_crossing - first_crossing) / rate);
  // Asks for more than a twentieth of a second of recording after the sound, 50 ms, so that a
  // second start would have had time to be heard.
  heard.silent_after = samples.size() - end > static_cast<size_t>(rate / 20);
  return heard;
}

TEST_F(DeviceAudioTest, APitchedClipIsHeardShorterAndHigherByItsPitch) {
  int rate = 0;
  Recording recording;
  // Also fills in recording.channels, which Tap steps by, so it has to come before the tap is set.
  ASSERT_TRUE(pf::detail::MixerDeviceSpec(&rate, &recording.channels));
  auto clip = ToneClip("Tone440", 440, 0.4);
  ASSERT_TRUE(clip);
  auto* source = pf::GameObject::Create("tone")->AddComponent<pf::AudioSource>();
  source->SetClip(clip);
  for (float pitch : {1.f, 1.5f, 0.75f}) {
    SCOPED_TRACE(pitch);
    recording.samples.clear();
    // Set before Play so that the first samples are not missed, and after the clear, while no tap
    // is writing.
    pf::detail::MixerSetTap(&Recording::Tap, &recording);
    source->SetPitch(pitch);
    source->Play();
    ASSERT_TRUE(source->hasVoice());
    // Waits at most about 3 s. The longest case is 0.4 / 0.75, or 0.53 s, so the bound matters
    // only when a voice fails to end.
    for (int i = 0; i < 300 && source->hasVoice(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The tail that silent_after measures: 120 ms leave room for its 50 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    // Removed before the samples are measured, because Measure reads them without the lock.
    pf::detail::MixerSetTap(nullptr, nullptr);
    const Heard heard = Measure(recording.samples, rate);
    // At pitch 1.5 the tone should last 0.267 s and sound at 660 Hz. The length may be off by a
    // millisecond and the frequency by half a percent.
    EXPECT_NEAR(heard.seconds, 0.4 / pitch, 0.001);
    EXPECT_NEAR(heard.frequency, 440 * pitch, 2.2 * pitch);
    EXPECT_TRUE(heard.silent_after);  // played once, nothing of it again
  }
}

TEST_F(DeviceAudioTest, PitchedCopiesAreReusedAndKeptWithinTheirBound) {
  // `made` is compared with its value here because copies made by earlier tests may be counted in
  // it. The entries need no such base: they must be 0 on a newly opened device.
  const pf::detail::PitchCacheStats before = pf::detail::MixerPitchCache();
  EXPECT_EQ(before.entries, 0u);
  auto cache = [&] {
    auto now = pf::detail::MixerPitchCache();
    return std::pair{now.entries, now.made - before.made};
  };
  using Cache = std::pair<size_t, uint64_t>;  // entries, copies made by this test
  auto play = [&](float pitch) {
    pf::AudioSource* s = NewSource("Bgm");  // 4 s: plays through the test
    s->SetPitch(pitch);
    s->Play();
    EXPECT_TRUE(s->hasVoice()) << pitch;
    return s;
  };
  // Two sources at 1.5 share one copy, and pitch 1 needs none, so three voices leave one entry and
  // one copy made.
  pf::AudioSource* a = play(1.5f);
  pf::AudioSource* b = play(1.5f);
  pf::AudioSource* c = play(1);  // the clip itself
  EXPECT_EQ(cache(), (Cache{1, 1}));

  // Bound to one copy: those that play stay, the least recently used of the others goes.
  pf::detail::MixerSetPitchCacheLimit(pf::detail::MixerPitchCache().bytes);
  c->SetPitch(0.8f);  // a change while playing: a new voice from the new copy
  EXPECT_TRUE(c->hasVoice());
  // Over the bound, yet both stay: 1.5 is held by `a` and `b`, and 0.8 by `c`. The bound yields to
  // copies in use.
  EXPECT_EQ(cache(), (Cache{2, 2}));
  a->Stop();
  b->Stop();
  // With `a` and `b` stopped, the copy at 1.5 is free to go and makes room for this one, while 0.8
  // is still being played by `c`.
  pf::AudioSource* d = play(1.25f);
  EXPECT_EQ(cache(), (Cache{2, 3}));  // 1.5 went
  c->Stop();
  d->Stop();
  // Nothing else is playing now, so both older copies go. The new one fits the bound exactly, as
  // that was set to the size of a copy at 1.5.
  play(1.5f);
  EXPECT_EQ(cache(), (Cache{1, 4}));  // made again; 0.8 and 1.25 went

  // The limit is global, so it is raised to 16 MiB again for the tests that follow.
  pf::detail::MixerSetPitchCacheLimit(16u << 20);
  pf::Audio::Close();
  EXPECT_EQ(pf::detail::MixerPitchCache().entries, 0u);
  EXPECT_EQ(pf::detail::MixerPitchCache().bytes, 0u);
}

TEST_F(DeviceAudioTest, ClosingTheDeviceLeavesSourcesGoingSilently) {
  pf::AudioSource* music = NewSource("Bgm");
  music->SetLoop(true);
  music->Play();
  ASSERT_TRUE(music->hasVoice());
  pf::Audio::Close();
  // Closing takes the channel away but doesn't stop the source.
  EXPECT_FALSE(music->hasVoice());
  runner.Step(5);
  EXPECT_TRUE(music->isPlaying());
  // No frame ran before the close, so the clock starts from 0 and five frames bring it to 0.1, now
  // without a device.
  EXPECT_NEAR(music->time(), 0.1, 1e-5);
}

}  // namespace
