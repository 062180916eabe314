#pragma once
// Inside the audio layer: the SDL_mixer device (or its silent stand-in) and the frame hook that
// moves sources and video players on. Game code uses audio.h, audio_source.h and video.h.
#include <cstddef>
#include <cstdint>

namespace pf {
class AudioClip;
enum class AudioMode;
}  // namespace pf

namespace pf::detail {

enum class MixerState { Closed, Silent, Device };

MixerState MixerOpen(AudioMode mode);
void MixerClose();
MixerState MixerCurrent();
// Opens in the automatic mode when closed; true when a device plays sound.
bool MixerHasDevice();

// Every start of a clip is a voice; a channel of the device plays at most one voice at a time, and
// a voice acts on its channel only while that channel still plays it.
using VoiceId = uint64_t;
VoiceId NewVoice();
// Starts the clip on a free channel at a pitch (a speed factor: at 1.5 it plays 1.5 times as fast
// and as high), `from` seconds into the clip. From its start a looping voice loops on the device;
// any other plays once to the clip's end. The channel, or -1 when silent or nothing is left to play.
int MixerStart(const AudioClip& clip, VoiceId voice, float volume, float pitch, bool loop, double from);
bool MixerOwns(int channel, VoiceId voice);
void MixerHalt(int channel, VoiceId voice);
void MixerPause(int channel, VoiceId voice, bool paused);
void MixerSetVolume(int channel, VoiceId voice, float volume);
void MixerStopAfter(int channel, VoiceId voice, double seconds);

// Clips holding the device's copy of their samples, released when the device closes. Forgetting
// a clip halts its voices and drops its pitched copies.
void MixerTrack(const AudioClip* clip);
void MixerForget(const AudioClip* clip, void* chunk);

// Copies of clips resampled to a pitch, reused per clip and pitch and kept up to a total size: the
// least recently used go first, never one that a channel plays.
struct PitchCacheStats {
  size_t entries = 0;
  size_t bytes = 0;
  uint64_t made = 0;  // copies resampled since the program started
};
PitchCacheStats MixerPitchCache();
void MixerSetPitchCacheLimit(size_t bytes);

// The device's rate and channels; false when no device is open.
bool MixerDeviceSpec(int* rate, int* channels);
// Hands every block of the mixed output (interleaved 16-bit samples at the device's rate and
// channels) to tap, on the device's thread; null stops it. For measuring what is heard.
using MixerTap = void (*)(const int16_t* samples, size_t count, void* user);
void MixerSetTap(MixerTap tap, void* user);

// Runs tick at the start of every frame (after posted work and input) of the running engine.
void EnsureFrameHook(void (*tick)());

}  // namespace pf::detail
