#include "game/board/board_effects.h"

#include "foundation/sound.h"

namespace {
BoardSound::Sink& SoundSink() {
  static BoardSound::Sink sink;
  return sink;
}
BoardAnimation::Sink& AnimationSink() {
  static BoardAnimation::Sink sink;
  return sink;
}
}  // namespace

void BoardSound::Play(const std::string& name) {
  if (auto& sink = SoundSink())
    sink(name);
  else
    PellmoraKit::SoundPlayer::PlaySoundFx(name);
}

void BoardSound::SetSink(Sink sink) { SoundSink() = std::move(sink); }

void BoardSound::Silence() {
  SoundSink() = [](const std::string&) {};
}

bool BoardAnimation::Trigger(pf::GameObject* target, const std::string& trigger) {
  auto& sink = AnimationSink();
  return target && sink && sink(target, Kind::Trigger, trigger);
}

bool BoardAnimation::Play(pf::GameObject* target, const std::string& state) {
  auto& sink = AnimationSink();
  return target && sink && sink(target, Kind::State, state);
}

void BoardAnimation::SetSink(Sink sink) { AnimationSink() = std::move(sink); }
