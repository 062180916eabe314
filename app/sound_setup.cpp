#include "app/sound_setup.h"

#include "foundation/object_pool.h"
#include "foundation/sound.h"
#include "platform/audio/audio_source.h"
#include "platform/core/object.h"

namespace app {
namespace {

using PellmoraKit::BackgroundMusic;
using PellmoraKit::SoundCollection;
using PellmoraKit::SoundSystem;

// Read once: a missing or broken collection is logged once, not at every scene.
const SoundCollection& GameSounds() {
  static const SoundCollection sounds = SoundCollection::Load(kGameSounds);
  return sounds;
}

// Enough sound objects for a pop with its falls; more are made when a frame needs them.
constexpr int kPooledSounds = 8;

}  // namespace

void AddSoundSystem() {
  if (!ServicesOf<PellmoraKit::SoundSystem>().empty()) return;
  auto* object = pf::GameObject::Create("SoundSystem");
  object->AddComponent<ObjectPool>()->InitialSize = kPooledSounds;
  object->AddComponent<SoundSystem>(std::vector<SoundCollection>{GameSounds()});
}

void AddBackgroundMusic() {
  if (PellmoraKit::BackgroundMusic::Find()) return;
  auto* object = pf::GameObject::Create("BackgroundMusic");
  auto* source = object->AddComponent<pf::AudioSource>();
  object->AddComponent<BackgroundMusic>();
  for (const auto& info : GameSounds().audioInfos) {
    if (info.sound->name() != kMusicClip) continue;
    source->SetVolume(info.volume);
    source->SetClip(info.sound);
    source->SetLoop(true);
    source->Play();
    return;
  }
}

}  // namespace app
