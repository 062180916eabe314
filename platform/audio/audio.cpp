#include "platform/audio/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/audio/mixer.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace pf {

namespace detail {
namespace {

struct Mixer {
  MixerState state = MixerState::Closed;
  std::vector<VoiceId> owner;  // per channel: the voice last started there
  std::set<const AudioClip*> loaded;
  VoiceId next_voice = 0;
  float master = 1;
};
// Never destroyed: the device may be closed from an exit handler.
Mixer& M() {
  static Mixer* mixer = new Mixer;
  return *mixer;
}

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
  M().owner.assign(static_cast<size_t>(Mix_AllocateChannels(16)), 0);
  static bool closes_at_exit = false;
  if (!closes_at_exit) {
    closes_at_exit = true;
    std::atexit([] { MixerClose(); });
  }
  return true;
}

int FreeChannel() {
  auto& owner = M().owner;
  for (size_t i = 0; i < owner.size(); ++i)
    if (!Mix_Playing(static_cast<int>(i))) return static_cast<int>(i);
  size_t grown = std::max<size_t>(16, owner.size() * 2);
  owner.resize(static_cast<size_t>(Mix_AllocateChannels(static_cast<int>(grown))), 0);
  for (size_t i = 0; i < owner.size(); ++i)
    if (!Mix_Playing(static_cast<int>(i))) return static_cast<int>(i);
  return -1;
}

int Ticks(double seconds) { return std::max(1, static_cast<int>(std::lround(seconds * 1000.0))); }

int MixVolume(float volume) {
  return std::clamp(static_cast<int>(std::lround(volume * M().master * MIX_MAX_VOLUME)), 0, MIX_MAX_VOLUME);
}

}  // namespace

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
    auto loaded = m.loaded;
    for (const AudioClip* clip : loaded) clip->ReleaseVoiceData();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  m.owner.clear();
  m.loaded.clear();
  m.state = MixerState::Closed;
}

MixerState MixerCurrent() { return M().state; }

bool MixerHasDevice() { return MixerOpen(AudioMode::Auto) == MixerState::Device; }

VoiceId NewVoice() { return ++M().next_voice; }

int MixerStart(const AudioClip& clip, VoiceId voice, float volume, double stop_after) {
  if (!MixerHasDevice()) return -1;
  auto* chunk = static_cast<Mix_Chunk*>(clip.voiceData());
  if (!chunk || chunk->alen == 0) return -1;
  int channel = FreeChannel();
  if (channel < 0) return -1;
  // The volume is set before the start, so that no sample is heard louder.
  Mix_Volume(channel, MixVolume(volume));
  if (Mix_PlayChannelTimed(channel, chunk, -1, stop_after < 0 ? -1 : Ticks(stop_after)) < 0) {
    Log::Warning(std::string("audio clip ") + clip.name() + " could not be played: " + Mix_GetError());
    return -1;
  }
  M().owner[static_cast<size_t>(channel)] = voice;
  return channel;
}

bool MixerOwns(int channel, VoiceId voice) {
  const Mixer& m = M();
  return m.state == MixerState::Device && channel >= 0 && static_cast<size_t>(channel) < m.owner.size() &&
         m.owner[static_cast<size_t>(channel)] == voice && Mix_Playing(channel);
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

void MixerStopAfter(int channel, VoiceId voice, double seconds) {
  if (MixerOwns(channel, voice)) Mix_ExpireChannel(channel, seconds < 0 ? -1 : Ticks(seconds));
}

void MixerTrack(const AudioClip* clip) { M().loaded.insert(clip); }

void MixerForget(const AudioClip* clip, void*) { M().loaded.erase(clip); }

void EnsureFrameHook(void (*tick)()) {
  Engine* engine = Engine::Current();
  if (!engine) return;
  static auto* hooked = new std::map<void (*)(), Engine*>;
  auto it = hooked->find(tick);
  if (it != hooked->end() && it->second == engine) return;
  (*hooked)[tick] = engine;
  engine->AddHook(Phase::Input, tick);
  engine->AddHook(Phase::Shutdown, [tick, engine] {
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

bool Audio::IsSilent() { return !detail::MixerHasDevice(); }

float Audio::volume() { return detail::M().master; }

void Audio::SetVolume(float volume) {
  detail::M().master = std::clamp(volume, 0.f, 1.f);
  AudioSource::RefreshAllVolumes();
}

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
