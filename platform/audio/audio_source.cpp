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
  // The device voice always loops; a source that does not is halted when its clip ends.
  if (playing_ && !paused_ && clip_) detail::MixerStopAfter(channel_, voice_, loop_ ? -1.0 : clip_->length() - time_);
}

void AudioSource::SetMute(bool mute) {
  mute_ = mute;
  RefreshVolume();
}

float AudioSource::EffectiveVolume() const { return mute_ ? 0.f : volume_; }

void AudioSource::RefreshVolume() { detail::MixerSetVolume(channel_, voice_, EffectiveVolume()); }

void AudioSource::StartVoice() {
  voice_ = detail::NewVoice();
  channel_ = detail::MixerStart(*clip_, voice_, EffectiveVolume(), loop_ ? -1.0 : clip_->length());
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
  origin_ = Time::unscaledTime() - time_;
  detail::MixerPause(channel_, voice_, false);
  // The device's halt time is set again from this clock, so that both end together.
  if (!loop_ && clip_) detail::MixerStopAfter(channel_, voice_, clip_->length() - time_);
}

void AudioSource::Advance(double now) {
  if (!playing_ || paused_ || !clip_) return;
  time_ = std::max(0.0, now - origin_);
  const double length = clip_->length();
  if (time_ < length) return;
  if (!loop_) {
    Stop();
    return;
  }
  const double passes = length > 0 ? std::floor(time_ / length) : 0;
  origin_ += passes * length;
  time_ = length > 0 ? time_ - passes * length : 0;
  // A voice that ended while the source did not loop yet is started again.
  if (channel_ >= 0 && !detail::MixerOwns(channel_, voice_)) StartVoice();
}

}  // namespace pf
