#pragma once
// The older sound component: a list of named sounds, each on its own audio source, and the
// switches "isSoundOn" and "isMusicOn" (integers, on when above 0, default on). Kept across scene
// loads; a later second one removes itself.
#include <string>
#include <vector>

#include "foundation/game_context.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/object.h"

class SoundManager : public pf::Component {
 public:
  struct Sound {
    std::string name;
    pf::AudioClipPtr clip;
    float volume = 1;
    float pitch = 1;
    pf::Ref<pf::AudioSource> source;  // made at creation
  };

  // The first of the game; a later one removes itself.
  static SoundManager* instance() { return GameContext::Current().Own<First>().manager.Get(); }

  std::vector<Sound> sounds;
  bool _isSoundOn = true;
  bool _isMusicOn = true;

  void Awake() override;
  // Sounds given after creation (scenes built in code) get their sources here.
  void Start() override;
  void OnDestroy() override;

  void CheckPlayState();
  // Plays "bgm" in a loop while music is on, else stops it.
  void PlayBgmSound();
  void StopBgmSound();
  bool HasSoundName(const std::string& soundName) const;
  void PlaySound(const std::string& name);

 private:
  void MakeSources();
  Sound* Find(const std::string& name);
  void Bgm(bool play);
  struct First {
    pf::Ref<SoundManager> manager;
  };
  bool IsFirst() const { return instance() == this; }
};
