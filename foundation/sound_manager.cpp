/*
 * Gives each entry of the sound list its own audio source and plays entries by name, from one
 * object that outlives scene loads. Awake claims the shared slot and makes the sources, Start
 * makes those still missing and reads the saved switches into two flags, and the play methods look
 * only at those flags. A switch saved later is therefore not seen until CheckPlayState runs again.
 */
#include "foundation/sound_manager.h"

#include "platform/core/log.h"
#include "foundation/foundation_saves.h"

void SoundManager::Awake() {
  pf::Ref<SoundManager>& first = GameContext::Current().Own<First>().manager;
  if (first && first.Get() != this) {
    pf::Destroy(gameObject());
    return;
  }
  if (!gameObject()->Parent()) pf::DontDestroyOnLoad(gameObject());
  first = this;
  MakeSources();
  _isSoundOn = true;
}

void SoundManager::Start() {
  MakeSources();
  CheckPlayState();
}

void SoundManager::MakeSources() {
  if (!IsFirst()) return;
  for (Sound& sound : sounds) {
    // Lets Awake and Start both run this loop without giving an entry a second source.
    if (sound.source) continue;
    auto* source = gameObject()->AddComponent<pf::AudioSource>();
    source->SetClip(sound.clip);
    source->SetVolume(sound.volume);
    source->SetPitch(sound.pitch);
    sound.source = source;
  }
}

void SoundManager::OnDestroy() {
  // A duplicate is destroyed too, and must not empty the slot that the first one holds.
  if (IsFirst()) GameContext::Current().Own<First>().manager.Reset();
}

void SoundManager::CheckPlayState() {
  _isSoundOn = SoundSaves::IsSoundOn().Get() > 0;
  _isMusicOn = SoundSaves::IsMusicOn().Get() > 0;
}

SoundManager::Sound* SoundManager::Find(const std::string& name) {
  for (Sound& sound : sounds)
    if (sound.name == name) return &sound;
  return nullptr;
}

bool SoundManager::HasSoundName(const std::string& soundName) const {
  for (const Sound& sound : sounds)
    if (sound.name == soundName) return true;
  return false;
}

void SoundManager::Bgm(bool play) {
  pf::Log::Error(std::string("play bgm sound with b : ") + (play ? "True" : "False"));
  Sound* bgm = Find("bgm");
  if (!bgm || !bgm->source) return;
  if (play) {
    bgm->source->SetLoop(true);
    bgm->source->Play();
  } else {
    bgm->source->Stop();
  }
}

void SoundManager::PlayBgmSound() { Bgm(_isMusicOn); }
void SoundManager::StopBgmSound() { Bgm(false); }

void SoundManager::PlaySound(const std::string& name) {
  Sound* sound = Find(name);
  if (!sound) {
    pf::Log::Error("cound not find sound " + name);
    return;
  }
  // The switch is tested after the lookup, so an unknown name is logged even while sound is off.
  if (_isSoundOn && sound->source) sound->source->Play();
}
