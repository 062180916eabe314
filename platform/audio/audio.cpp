/*
 * Plays clips as voices on SDL_mixer channels, from one process-wide state that holds the
 * channels, the loaded clips and a cache of clips resampled to other pitches. MixerStart chooses
 * or makes the samples, finds an idle channel and records the voice as its owner; later calls name
 * both channel and voice, and do nothing once that voice has ended or lost the channel. The
 * device's thread reads sample memory while a voice plays, so voices are halted before their
 * samples are freed. The device opens on first need, and without one the state stays silent until
 * closed.
 */
#include "platform/audio/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/audio/mixer.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace pf {

namespace detail {
namespace {

// A copy of a clip's samples resampled to a pitch.
struct Pitched {
  // Serves as half of the cache key; MixerForget drops the copies of a clip that goes away.
  const AudioClip* clip = nullptr;
  int key = 0;  // the pitch in thousandths
  // Owns the memory that chunk's abuf points to, so it must not be resized while the chunk is in
  // use.
  std::vector<Uint8> samples;
  std::unique_ptr<Mix_Chunk> chunk;
};

// The index in Mixer::channels is the SDL_mixer channel number.
struct Channel {
  VoiceId owner = 0;                 // the voice last started here
  // Stays set after a voice ends by itself, so it has to be read together with Mix_Playing.
  const Mix_Chunk* base = nullptr;   // the clip's chunk (or pitched copy) that voice plays
  // Kept here because SDL_mixer reads the chunk for as long as the voice plays. Being on the heap,
  // it keeps its address when the vector of channels grows.
  std::unique_ptr<Mix_Chunk> view;   // the rest of base when a voice starts part-way
};

// 16777216 bytes, about 95 seconds of 16-bit stereo at 44100 Hz.
constexpr size_t kDefaultPitchCacheBytes = 16u << 20;

struct Mixer {
  MixerState state = MixerState::Closed;
  std::vector<Channel> channels;
  // Clips holding sample data made for the open device, which MixerClose must release.
  std::set<const AudioClip*> loaded;
  std::list<Pitched> pitched;  // most recently used first
  // The sum of the sample sizes in the list; PitchedChunk and Drop keep it in step.
  size_t pitched_bytes = 0, pitched_limit = kDefaultPitchCacheBytes;
  uint64_t pitched_made = 0;
  // NewVoice counts before returning, so the first voice is 1 and an owner of 0 means none.
  VoiceId next_voice = 0;
  float master = 1;
  // What the device really opened with, which can differ from what was asked.
  int rate = 0, channel_count = 0;
  Uint16 format = 0;
  MixerTap tap = nullptr;
  void* tap_user = nullptr;
};
// Never destroyed: the device may be closed from an exit handler.
Mixer& M() {
  static Mixer* mixer = new Mixer;
  return *mixer;
}

// Unset, empty and "0" mean not headless; any other text, even "false", means headless.
bool HeadlessByEnvironment() {
  const char* v = std::getenv("PELLMORA_HEADLESS");
  return v && *v && std::string(v) != "0";
}

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// ALSA writes lines of its own to stderr when it finds no sound card; with its error handler
// silenced, the one line of OpenDevice says so. SDL loads the same library, so the handler holds
// for it; the library stays loaded.
void QuietAlsa() {
  static bool done = false;
  if (done) return;
  done = true;
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&IgnoreAlsaError);
}

// Runs on the device's audio thread. The tap gets a count of samples, not of frames: 4096 bytes
// are 2048 samples, or 1024 stereo frames. In any other sample format the tap is not called.
void PostMix(void*, Uint8* stream, int len) {
  const Mixer& m = M();
  if (m.tap && m.format == AUDIO_S16SYS && len > 0)
    m.tap(reinterpret_cast<const int16_t*>(stream), static_cast<size_t>(len) / sizeof(int16_t), m.tap_user);
}

void InstallTap() { Mix_SetPostMix(M().tap ? &PostMix : nullptr, nullptr); }

// On failure it undoes what it had started and returns false, and the caller goes on in silence.
bool OpenDevice() {
  QuietAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Warning(std::string("no audio device (") + SDL_GetError() + "); sound is silent");
    return false;
  }
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    Log::Warning(std::string("no audio device (") + Mix_GetError() + "); sound is silent");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  Mix_Init(MIX_INIT_OGG);
  Mixer& m = M();
  // Frame sizes, skips and resampling are worked out from these values, so they must be read
  // before any voice starts.
  Mix_QuerySpec(&m.rate, &m.format, &m.channel_count);
  m.channels.clear();
  // Sized by the number SDL_mixer reports, so that slots and channels match one to one.
  m.channels.resize(static_cast<size_t>(Mix_AllocateChannels(16)));
  InstallTap();
  static bool closes_at_exit = false;
  // Registered once, however often the device is closed and reopened.
  if (!closes_at_exit) {
    closes_at_exit = true;
    std::atexit([] { MixerClose(); });
  }
  return true;
}

// Returns the first idle channel, growing the set when all are busy: 16, 32, 64 and so on. A
// paused channel still counts as playing, so a paused voice keeps its place. Returns -1 if none
// could be added.
int FreeChannel() {
  auto& channels = M().channels;
  for (size_t i = 0; i < channels.size(); ++i)
    if (!Mix_Playing(static_cast<int>(i))) return static_cast<int>(i);
  size_t grown = std::max<size_t>(16, channels.size() * 2);
  channels.resize(static_cast<size_t>(Mix_AllocateChannels(static_cast<int>(grown))));
  for (size_t i = 0; i < channels.size(); ++i)
    if (!Mix_Playing(static_cast<int>(i))) return static_cast<int>(i);
  return -1;
}

// Milliseconds, at least 1: 0.0002 seconds would round to 0, which Mix_ExpireChannel does not take
// as a limit.
int Ticks(double seconds) { return std::max(1, static_cast<int>(std::lround(seconds * 1000.0))); }

// Combines the voice's volume with the master: 0.5 and 0.5 of 128 give 32. The clamp also matters
// below zero, where Mix_Volume would only query the volume and not set it.
int MixVolume(float volume) {
  return std::clamp(static_cast<int>(std::lround(volume * M().master * MIX_MAX_VOLUME)), 0, MIX_MAX_VOLUME);
}

// Bytes of one sample for every channel: 16-bit stereo gives 4.
int FrameBytes() { return SDL_AUDIO_BITSIZE(M().format) / 8 * M().channel_count; }

// Compares base and not the chunk handed to SDL_mixer, so voices started part-way count as well.
bool Plays(const Mix_Chunk* chunk) {
  const auto& channels = M().channels;
  for (size_t i = 0; i < channels.size(); ++i)
    if (channels[i].base == chunk && Mix_Playing(static_cast<int>(i))) return true;
  return false;
}

// Halts every voice that plays chunk, whole or from part-way, before it is freed.
void HaltAll(const Mix_Chunk* chunk) {
  auto& channels = M().channels;
  for (size_t i = 0; i < channels.size(); ++i) {
    if (channels[i].base != chunk) continue;
    Mix_HaltChannel(static_cast<int>(i));
    // Forgets the address, since the chunk is about to be freed and a later one could get the
    // same.
    channels[i].base = nullptr;
  }
}

// The order matters: voices stop first, then the size is subtracted while the entry still exists,
// and only then are the samples freed.
void Drop(std::list<Pitched>::iterator it) {
  HaltAll(it->chunk.get());
  M().pitched_bytes -= it->samples.size();
  M().pitched.erase(it);
}

// Frees the least recently used copies, other than keep and those playing, until the total fits.
void TrimPitched(const Pitched* keep) {
  Mixer& m = M();
  // Walks from the back, where the least recently used copies are. The total can stay above the
  // limit when the remaining copies are playing.
  for (auto it = m.pitched.end(); it != m.pitched.begin() && m.pitched_bytes > m.pitched_limit;) {
    --it;
    if (&*it == keep || Plays(it->chunk.get())) continue;
    // Steps past the victim before it is erased; the next round's --it then lands on the entry in
    // front of it.
    auto victim = it++;
    Drop(victim);
  }
}

// Interpolation can overshoot the source's peaks, so integer samples are rounded and clamped:
// 33000 becomes 32767 instead of wrapping to a negative value. Floats pass unchanged.
template <typename Sample>
Sample ToSample(float v) {
  if constexpr (std::is_same_v<Sample, float>) {
    return v;
  } else {
    return static_cast<Sample>(std::clamp(std::lround(v), -32768L, 32767L));
  }
}

// Reads the source's frames at steps of `pitch` frames, each channel interpolated through its four
// nearest samples (Catmull-Rom).
template <typename Sample>
std::vector<Uint8> ResampleAs(const Mix_Chunk& source, int channels, double pitch) {
  const auto* in = reinterpret_cast<const Sample*>(source.abuf);
  const int64_t frames = static_cast<int64_t>(source.alen / (sizeof(Sample) * static_cast<size_t>(channels)));
  std::vector<Uint8> bytes;
  if (frames < 1) return bytes;
  // Counts the steps that stay within the source: 100 frames at pitch 2 give 50, the last read at
  // frame 98, and at pitch 0.5 they give 199, the last at frame 99. The pitch must be above zero.
  const auto out_frames = static_cast<int64_t>(std::floor(static_cast<double>(frames - 1) / pitch)) + 1;
  bytes.resize(static_cast<size_t>(out_frames) * static_cast<size_t>(channels) * sizeof(Sample));
  auto* out = reinterpret_cast<Sample*>(bytes.data());
  auto at = [&](int64_t frame, int channel) {
    // Beyond either end the edge frame is repeated, so the four-point window never reads outside
    // the samples.
    return static_cast<float>(in[std::clamp<int64_t>(frame, 0, frames - 1) * channels + channel]);
  };
  for (int64_t i = 0; i < out_frames; ++i) {
    const double position = static_cast<double>(i) * pitch;
    const auto whole = static_cast<int64_t>(position);
    const auto t = static_cast<float>(position - static_cast<double>(whole));
    for (int c = 0; c < channels; ++c) {
      const float p0 = at(whole - 1, c), p1 = at(whole, c), p2 = at(whole + 1, c), p3 = at(whole + 2, c);
      // The curve passes through the source samples: at t 0 it gives p1, and near t 1 it
      // approaches p2.
      const float v = p1 + 0.5f * t * (p2 - p0 + t * (2 * p0 - 5 * p1 + 4 * p2 - p3 + t * (3 * (p1 - p2) + p3 - p0)));
      out[i * channels + c] = ToSample<Sample>(v);
    }
  }
  return bytes;
}

// The clip's samples played pitch times as fast; empty for a device format it cannot read.
std::vector<Uint8> Resample(const Mix_Chunk& source, double pitch) {
  const Mixer& m = M();
  if (m.format == AUDIO_S16SYS) return ResampleAs<int16_t>(source, m.channel_count, pitch);
  if (m.format == AUDIO_F32SYS) return ResampleAs<float>(source, m.channel_count, pitch);
  return {};
}

// What a voice of the clip at pitch plays: the clip's own chunk at pitch 1, else its pitched copy,
// made on first use (the clip's own chunk, logged, when it cannot be made).
Mix_Chunk* PitchedChunk(const AudioClip& clip, Mix_Chunk& original, float pitch) {
  Mixer& m = M();
  // Pitches are told apart to a thousandth.
  const int key = static_cast<int>(std::lround(pitch * 1000.0));
  // A pitch of 1.0004 rounds to 1000 and needs no copy; one below 0.0005 rounds to 0, which could
  // not be resampled.
  if (key == 1000 || key <= 0) return &original;
  for (auto it = m.pitched.begin(); it != m.pitched.end(); ++it) {
    if (it->clip != &clip || it->key != key) continue;
    // Marks the copy as most recently used. Splicing moves the list node without copying it, so
    // pointers held by playing channels stay valid.
    m.pitched.splice(m.pitched.begin(), m.pitched, it);
    return it->chunk.get();
  }
  // Uses the rounded pitch, because every request with the same key shares this copy.
  std::vector<Uint8> samples = Resample(original, key / 1000.0);
  if (samples.empty()) {
    Log::Warning("audio clip " + clip.name() + " plays at its own pitch: the device's sample format is not read");
    return &original;
  }
  Pitched& made = m.pitched.emplace_front();
  made.clip = &clip;
  made.key = key;
  made.samples = std::move(samples);
  made.chunk = std::make_unique<Mix_Chunk>();
  // Tells SDL_mixer that it does not own the buffer; the samples vector does.
  made.chunk->allocated = 0;
  made.chunk->abuf = made.samples.data();
  made.chunk->alen = static_cast<Uint32>(made.samples.size());
  made.chunk->volume = original.volume;
  m.pitched_bytes += made.samples.size();
  ++m.pitched_made;
  // The new copy is not playing yet, so it is named as the one to keep; otherwise a copy larger
  // than the limit would be freed before use.
  TrimPitched(&made);
  return made.chunk.get();
}

}  // namespace

// The mode counts only while closed. Once open, even as Silent, the state is returned as it is, so
// a missing device is not tried again for each sound until MixerClose.
MixerState MixerOpen(AudioMode mode) {
  Mixer& m = M();
  if (m.state != MixerState::Closed) return m.state;
  bool device = mode == AudioMode::Device || (mode == AudioMode::Auto && !HeadlessByEnvironment());
  m.state = device && OpenDevice() ? MixerState::Device : MixerState::Silent;
  return m.state;
}

void MixerClose() {
  Mixer& m = M();
  if (m.state == MixerState::Device) {
    Mix_HaltChannel(-1);
    // A copy, so that a MixerForget during the release can erase from m.loaded without upsetting
    // the loop.
    auto loaded = m.loaded;
    for (const AudioClip* clip : loaded) clip->ReleaseVoiceData();
    while (!m.pitched.empty()) Drop(m.pitched.begin());
    // Comes after the halt and the releases, as the samples belong to this device's format.
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  m.channels.clear();
  m.loaded.clear();
  // The tap, the master volume and the cache limit are kept for a later open. Voice numbers go on
  // counting too, so old handles match no new voice.
  m.state = MixerState::Closed;
}

MixerState MixerCurrent() { return M().state; }

// Opens the device if nothing has yet, so asking is not free of effects.
bool MixerHasDevice() { return MixerOpen(AudioMode::Auto) == MixerState::Device; }

VoiceId NewVoice() { return ++M().next_voice; }

// Returns the channel, or -1 when nothing plays: no device, no samples, a bad pitch, a start
// beyond the end without loop, or no free channel. from is in seconds of the clip at its own
// pitch.
int MixerStart(const AudioClip& clip, VoiceId voice, float volume, float pitch, bool loop, double from) {
  if (!MixerHasDevice()) return -1;
  auto* original = static_cast<Mix_Chunk*>(clip.voiceData());
  // Written as a negation so that a NaN pitch is refused too.
  if (!original || original->alen == 0 || !(pitch > 0)) return -1;
  Mix_Chunk* base = PitchedChunk(clip, *original, pitch);
  const auto frame = static_cast<Uint32>(std::max(1, FrameBytes()));
  // The pitched copy holds rate / pitch frames per second of the clip.
  double skip_frames = from > 0 ? std::floor(from * M().rate / pitch) : 0;
  // Compared as a double before the cast, so a huge start cannot overflow the 32-bit byte count.
  // For scale, from 2 at pitch 2 and 44100 Hz skips 44100 frames of the copy.
  if (skip_frames * frame >= base->alen) {
    if (!loop) return -1;
    skip_frames = 0;  // at the very end: the next pass
  }
  const Uint32 skip = static_cast<Uint32>(skip_frames) * frame;
  int channel = FreeChannel();
  if (channel < 0) return -1;
  // Taken after FreeChannel, which may grow the vector and move its slots.
  Channel& slot = M().channels[static_cast<size_t>(channel)];
  Mix_Chunk* played = base;
  if (skip > 0) {
    if (!slot.view) slot.view = std::make_unique<Mix_Chunk>();
    *slot.view = Mix_Chunk{0, base->abuf + skip, base->alen - skip, base->volume};
    played = slot.view.get();
  }
  // The volume is set before the start, so that no sample is heard louder.
  Mix_Volume(channel, MixVolume(volume));
  // Looping a view would repeat only the tail of the clip, so a voice started part-way plays once
  // even when loop is set.
  if (Mix_PlayChannel(channel, played, loop && skip == 0 ? -1 : 0) < 0) {
    Log::Warning(std::string("audio clip ") + clip.name() + " could not be played: " + Mix_GetError());
    return -1;
  }
  // From here on, calls with the channel's former voice no longer match.
  slot.owner = voice;
  slot.base = base;
  return channel;
}

// Guards every call on a running voice, because channels are reused. If voice 7 ended on channel 3
// and voice 9 now plays there, a halt for channel 3 and voice 7 does nothing.
bool MixerOwns(int channel, VoiceId voice) {
  const Mixer& m = M();
  return m.state == MixerState::Device && channel >= 0 && static_cast<size_t>(channel) < m.channels.size() &&
         m.channels[static_cast<size_t>(channel)].owner == voice && Mix_Playing(channel);
}

void MixerHalt(int channel, VoiceId voice) {
  if (MixerOwns(channel, voice)) Mix_HaltChannel(channel);
}

void MixerPause(int channel, VoiceId voice, bool paused) {
  if (!MixerOwns(channel, voice)) return;
  if (paused) Mix_Pause(channel);
  else Mix_Resume(channel);
}

void MixerSetVolume(int channel, VoiceId voice, float volume) {
  if (MixerOwns(channel, voice)) Mix_Volume(channel, MixVolume(volume));
}

// A negative time removes a limit set earlier.
void MixerStopAfter(int channel, VoiceId voice, double seconds) {
  if (MixerOwns(channel, voice)) Mix_ExpireChannel(channel, seconds < 0 ? -1 : Ticks(seconds));
}

void MixerTrack(const AudioClip* clip) { M().loaded.insert(clip); }

// Must run before the clip frees chunk, since it halts the voices that read it. The clip's pitched
// copies go as well.
void MixerForget(const AudioClip* clip, void* chunk) {
  Mixer& m = M();
  HaltAll(static_cast<const Mix_Chunk*>(chunk));
  for (auto it = m.pitched.begin(); it != m.pitched.end();) {
    // Fetched first, because Drop erases the entry it points to.
    auto next = std::next(it);
    if (it->clip == clip) Drop(it);
    it = next;
  }
  m.loaded.erase(clip);
}

PitchCacheStats MixerPitchCache() {
  const Mixer& m = M();
  return {m.pitched.size(), m.pitched_bytes, m.pitched_made};
}

void MixerSetPitchCacheLimit(size_t bytes) {
  M().pitched_limit = bytes;
  // Applies the new limit at once; copies still playing are spared and can go at a later trim.
  TrimPitched(nullptr);
}

// On false the outputs are left untouched; either pointer may be null.
bool MixerDeviceSpec(int* rate, int* channels) {
  const Mixer& m = M();
  if (m.state != MixerState::Device) return false;
  if (rate) *rate = m.rate;
  if (channels) *channels = m.channel_count;
  return true;
}

void MixerSetTap(MixerTap tap, void* user) {
  Mixer& m = M();
  // Without a device the tap is only stored, and OpenDevice installs it later.
  const bool open = m.state == MixerState::Device;
  // Unhooked first, so that the device's thread never sees one half of the change.
  if (open) Mix_SetPostMix(nullptr, nullptr);
  m.tap = tap;
  m.tap_user = user;
  if (open) InstallTap();
}

// May be called often: tick is hooked once per engine, and without an engine nothing happens.
void EnsureFrameHook(void (*tick)()) {
  Engine* engine = Engine::Current();
  if (!engine) return;
  // Maps each tick to the engine it is hooked into. It is never freed, so a shutdown hook that
  // runs late still finds it.
  static auto* hooked = new std::map<void (*)(), Engine*>;
  auto it = hooked->find(tick);
  if (it != hooked->end() && it->second == engine) return;
  (*hooked)[tick] = engine;
  engine->AddHook(Phase::Input, tick);
  engine->AddHook(Phase::Shutdown, [tick, engine] {
    // Removes the entry so that a later engine at the same address is hooked afresh, but leaves it
    // if another engine has taken it over.
    auto found = hooked->find(tick);
    if (found != hooked->end() && found->second == engine) hooked->erase(found);
  });
}

}  // namespace detail

namespace {
struct MusicSlot {
  Ref<AudioSource> music;
};
// The running engine's music.
Ref<AudioSource>& MusicRef() { return EngineState<MusicSlot>().music; }
}  // namespace

bool Audio::Open(AudioMode mode) { return detail::MixerOpen(mode) == detail::MixerState::Device; }

void Audio::Close() { detail::MixerClose(); }

// Opens the device in automatic mode if it is still closed.
bool Audio::IsSilent() { return !detail::MixerHasDevice(); }

float Audio::volume() { return detail::M().master; }

void Audio::SetVolume(float volume) {
  detail::M().master = std::clamp(volume, 0.f, 1.f);
  // The master is already multiplied into each channel's volume, so playing sources have to set
  // theirs again.
  AudioSource::RefreshAllVolumes();
}

// Made on first use and kept across scenes; if its object has been destroyed, the next call makes
// a new one. Null without an engine.
AudioSource* Audio::Music() {
  if (AudioSource* music = MusicRef().Get()) return music;
  if (!Engine::Current()) return nullptr;
  GameObject* holder = GameObject::Create("Music");
  DontDestroyOnLoad(holder);
  AudioSource* music = holder->AddComponent<AudioSource>();
  music->SetLoop(true);
  MusicRef() = music;
  return music;
}

}  // namespace pf
