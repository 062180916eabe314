#pragma once
// Inside the audio layer: the SDL_mixer device (or its silent stand-in) and the frame hook that
// moves sources and video players on. Game code uses audio.h, audio_source.h and video.h.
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
// Starts the clip from its beginning on a free channel, looping, to halt after stop_after seconds
// (never when negative); the channel, or -1 when silent or the clip has no samples to play.
int MixerStart(const AudioClip& clip, VoiceId voice, float volume, double stop_after);
bool MixerOwns(int channel, VoiceId voice);
void MixerHalt(int channel, VoiceId voice);
void MixerPause(int channel, VoiceId voice, bool paused);
void MixerSetVolume(int channel, VoiceId voice, float volume);
void MixerStopAfter(int channel, VoiceId voice, double seconds);

// Clips holding the device's copy of their samples, released when the device closes.
void MixerTrack(const AudioClip* clip);
void MixerForget(const AudioClip* clip, void* chunk);

// Runs tick at the start of every frame (after posted work and input) of the running engine.
void EnsureFrameHook(void (*tick)());

}  // namespace pf::detail
