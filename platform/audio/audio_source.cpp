#include "platform/audio/audio_source.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/core/time.h"

namespace pf {

namespace {
// Every source alive, in creation order; the frame hook walks it.
std::vector<AudioSource*>& Sources() {
  static auto* sources = new std::vector<AudioSource*>;
  return *sources;
}
}  // namespace

AudioSource::AudioSource() {
  Sources().push_back(this);
  detail::EnsureFrameHook(&AudioSource::TickAll);
}

AudioSource::~AudioSource() {
  detail::MixerHalt(channel_, voice_);
  std::erase(Sources(), this);
}

void AudioSource::TickAll() {
  const double now = Time::unscaledTime();
  // A copy, in case a step changes the list; its storage is kept, so a frame allocates nothing.
  static auto* sources = new std::vector<AudioSource*>;
  sources->assign(Sources().begin(), Sources().end());
  for (AudioSource* source : *sources) source->Advance(now);
}

void AudioSource::RefreshAllVolumes() {
  for (AudioSource* source : Sources()) source->RefreshVolume();
}

void AudioSource::SetClip(AudioClipPtr clip) {
  if (clip == clip_) return;
  Stop();
  clip_ = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
  volume_ = std::clamp(volume, 0.f, 1.f);
  RefreshVolume();
}

void AudioSource::SetLoop(bool loop) {
  if (loop == loop_) return;
  loop_ = loop;
  if (!playing_ || paused_ || !clip_) return;
  // A voice that loops on the device is halted at the clip's end (or no longer); one that plays
  // once is followed by a new one when it ends.
  if (voice_loops_) detail::MixerStopAfter(channel_, voice_, loop_ ? -1.0 : (clip_->length() - time_) / pitch_);
}

void AudioSource::SetPitch(float pitch) {
  if (std::isnan(pitch)) return;
  pitch = std::clamp(pitch, kMinPitch, kMaxPitch);
  if (pitch == pitch_) return;
  if (playing_ && !paused_) Advance(Time::unscaledTime());  // the position so far, at the old pitch
  pitch_ = pitch;
  if (!playing_) return;
  if (!paused_) origin_ = Time::unscaledTime() - time_ / pitch_;
  // The voice goes on from the same place at the new pitch; a paused one is started on UnPause.
  if (detail::MixerOwns(channel_, voice_)) {
    detail::MixerHalt(channel_, voice_);
    if (!paused_) StartVoice(time_);
  }
}

void AudioSource::SetMute(bool mute) {
  mute_ = mute;
  RefreshVolume();
}

float AudioSource::EffectiveVolume() const { return mute_ ? 0.f : volume_; }

void AudioSource::RefreshVolume() { detail::MixerSetVolume(channel_, voice_, EffectiveVolume()); }

void AudioSource::StartVoice(double from) {
  voice_ = detail::NewVoice();
  voice_loops_ = loop_ && from <= 0;
  channel_ = detail::MixerStart(*clip_, voice_, EffectiveVolume(), pitch_, loop_, from);
}

void AudioSource::KeepLoopVoice() {
  if (channel_ < 0 || detail::MixerCurrent() != detail::MixerState::Device || detail::MixerOwns(channel_, voice_)) return;
  if (voice_loops_) {
    StartVoice(time_);  // the device was closed under it
    return;
  }
  // A voice that plays once ended at the clip's end: the next pass starts now, looping on the
  // device, and the clock follows what is heard.
  time_ = 0;
  origin_ = Time::unscaledTime();
  StartVoice();
}

void AudioSource::Play() {
  if (!clip_) return;
  if (!isActiveAndEnabled()) {
    Log::Warning("can not play a disabled audio source (" + (gameObject() ? gameObject()->Name() : std::string()) +
                 ")");
    return;
  }
  detail::EnsureFrameHook(&AudioSource::TickAll);
  detail::MixerHalt(channel_, voice_);
  playing_ = true;
  paused_ = false;
  time_ = 0;
  origin_ = Time::unscaledTime();
  StartVoice();
}

void AudioSource::Stop() {
  detail::MixerHalt(channel_, voice_);
  channel_ = -1;
  playing_ = false;
  paused_ = false;
  time_ = 0;
}

void AudioSource::Pause() {
  if (!playing_ || paused_) return;
  paused_ = true;
  detail::MixerPause(channel_, voice_, true);
}

void AudioSource::UnPause() {
  if (!playing_ || !paused_) return;
  paused_ = false;
  origin_ = Time::unscaledTime() - time_ / pitch_;
  if (!detail::MixerOwns(channel_, voice_)) {
    // Its voice was halted while paused (a change of pitch).
    if (clip_ && channel_ >= 0 && detail::MixerCurrent() == detail::MixerState::Device) StartVoice(time_);
    return;
  }
  detail::MixerPause(channel_, voice_, false);
  // The device's halt time is set again from this clock, so that both end together.
  if (!loop_ && voice_loops_ && clip_) detail::MixerStopAfter(channel_, voice_, (clip_->length() - time_) / pitch_);
}

void AudioSource::Advance(double now) {
  if (!playing_ || paused_ || !clip_) return;
  time_ = std::max(0.0, (now - origin_) * pitch_);
  const double length = clip_->length();
  if (time_ >= length) {
    if (!loop_) {
      Stop();
      return;
    }
    const double passes = length > 0 ? std::floor(time_ / length) : 0;
    origin_ += passes * length / pitch_;
    time_ = length > 0 ? time_ - passes * length : 0;
  }
  if (loop_) KeepLoopVoice();
}

}  // namespace pf
