#pragma once
// A component that plays one clip at a time, with volume, pitch, loop and mute.
//
// Its position runs on the engine's unscaled clock (sound is not slowed by the time scale), times
// the pitch, and is brought up to date at the start of each frame; a clip that does not loop stops
// at its length, a looping one starts over. Hiding, disabling or destroying its object stops it.
#include "platform/audio/audio_clip.h"
#include "platform/audio/mixer.h"
#include "platform/core/object.h"

namespace pf {

class AudioSource : public Component {
 public:
  AudioSource();
  ~AudioSource() override;

  const AudioClipPtr& clip() const { return clip_; }
  // A different clip stops the source.
  void SetClip(AudioClipPtr clip);
  float volume() const { return volume_; }
  void SetVolume(float volume);  // 0 to 1
  // A speed factor, kMinPitch to kMaxPitch: at 1.5 the clip plays in 1 / 1.5 of its length and
  // sounds that much higher. A playing source goes on from where it is at the new pitch; a value
  // that is not a number is ignored.
  static constexpr float kMinPitch = 0.25f, kMaxPitch = 4.f;
  float pitch() const { return pitch_; }
  void SetPitch(float pitch);
  bool loop() const { return loop_; }
  void SetLoop(bool loop);
  // A muted source goes on playing unheard, so unmuting is heard from where it has got to.
  bool mute() const { return mute_; }
  void SetMute(bool mute);

  // From the start (a playing source starts over). Nothing without a clip; a source whose object
  // is inactive does not play (a warning).
  void Play();
  // Back to the start.
  void Stop();
  // Keeps the position; UnPause goes on from it (Play starts over).
  void Pause();
  void UnPause();
  bool isPlaying() const { return playing_ && !paused_; }
  bool isPaused() const { return playing_ && paused_; }
  // Seconds into the clip.
  float time() const { return static_cast<float>(time_); }
  // Whether a channel of the audio device plays this source now (never when silent).
  bool hasVoice() const { return detail::MixerOwns(channel_, voice_); }

  void OnDisable() override { Stop(); }

  // The frame hook's step: brings every playing source up to the engine's unscaled time.
  static void TickAll();

 private:
  void Advance(double now);
  // A device voice from `from` seconds into the clip.
  void StartVoice(double from = 0);
  // A looping source whose voice has ended (started part-way, or looping turned on late) gets a
  // new one from where its clock is.
  void KeepLoopVoice();
  float EffectiveVolume() const;
  void RefreshVolume();
  static void RefreshAllVolumes();
  friend class Audio;

  AudioClipPtr clip_;
  float volume_ = 1, pitch_ = 1;
  bool loop_ = false, mute_ = false;
  bool playing_ = false, paused_ = false;
  bool voice_loops_ = false;  // the device voice loops by itself
  double time_ = 0;
  double origin_ = 0;  // the unscaled time at which the clip's start played (or would have), at this pitch
  detail::VoiceId voice_ = 0;
  int channel_ = -1;
};

}  // namespace pf
