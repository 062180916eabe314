#pragma once
// Sound effects, background music and the promotional video player.
//
// Each scene holds one SoundSystem: a table of named clips from its sound collections and a pool
// of short-lived sound objects, one per effect that plays. Game code reaches it through the static
// SoundPlayer (or the PlaySound component). The saved switches "sound_enabled" and
// "music_enabled" (1 on, 0 off) turn effects and music on and off.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/foundation_saves.h"
#include "foundation/object_pool.h"
#include "foundation/singleton.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/video.h"
#include "platform/core/engine.h"

namespace PellmoraKit {

// A list of clips with their volumes, authored as data:
// {"audioInfos": [{"sound": "Coin", "volume": 0.8}, ...]} under a resource key.
class SoundCollection {
 public:
  struct AudioInfo {
    pf::AudioClipPtr sound;  // its name is the sound's name everywhere in the game
    float volume = 1.0f;
    AudioInfo() = default;
    explicit AudioInfo(pf::AudioClipPtr clip, float v = 1.0f) : sound(std::move(clip)), volume(v) {}
  };
  std::vector<AudioInfo> audioInfos;

  // Clips that cannot be loaded are left out (with their log line).
  static SoundCollection FromJson(const pf::Json& json);
  static SoundCollection Load(const std::string& key);
};

// One playing effect on a pooled object.
class SoundFx : public pf::Component {
 public:
  pf::Ref<pf::AudioSource> audioSource;

  void Awake() override;
  bool IsMatched(const pf::AudioClipPtr& clip) const;
  // Plays the clip once and goes back to its pool 0.1 s after the clip's end.
  void Play(const pf::AudioClipPtr& clip, float volume);
  // Plays the clip in a loop until killed.
  void PlayRepeat(const pf::AudioClipPtr& clip, float volume);
  // Goes back to the pool that made it, which hides and so silences it.
  void KillSoundFx();

  // The pool template: an object with an audio source and a SoundFx.
  static pf::GameObject* MakeTemplate(pf::GameObject* parent);

 private:
  void CancelPendingKill();
  // Plays the clip from the start; false without a clip or a source.
  bool PlayClip(const pf::AudioClipPtr& clip, float volume, bool loop);
  pf::TimerId pendingKill = 0;
};

class SoundSystem : public pf::Component {
 public:
  // The switches' names, for readers that take a bare name; the switches are SoundSaves'.
  static constexpr const char* SOUND_ENABLED = SoundSaves::kSoundEnabled;
  static constexpr const char* MUSIC_ENABLED = SoundSaves::kMusicEnabled;

  SoundSystem() = default;
  // With its collections, so that its table is filled at creation.
  explicit SoundSystem(std::vector<SoundCollection> collections) : Collections(std::move(collections)) {}

  std::vector<SoundCollection> Collections;
  pf::Ref<ObjectPool> soundFxPool;
  std::map<std::string, SoundCollection::AudioInfo> nameToSound;

  // Switches default to on; the pool is the one on this object (given the SoundFx template when it
  // has none); the table takes the first clip of each name.
  void Awake() override;
  void Start() override;

  bool HasSound(const std::string& soundName) const;
  // A name without a clip plays nothing; the first such call for a name logs a warning.
  void PlaySoundFx(const std::string& soundName);
  // Plays only while fewer than limit copies of the clip are playing.
  void PlaySoundFx(const std::string& soundName, int limit);
  void StopSoundFx(const std::string& soundName);
  void StopAllSoundFx(const std::string& soundName);
  void PlayMusicFx(const std::string& musicName);
  void SetSoundEnabled(bool soundEnabled);
  void SetMusicEnabled(bool musicEnabled);

 private:
  void Register(const SoundCollection& collection);
  // The clip of a name; null (logged once per name) when there is none.
  const SoundCollection::AudioInfo* Find(const std::string& soundName);
  void Play(const SoundCollection::AudioInfo& info);
  ObjectPool* Pool();
  std::vector<SoundFx*> Playing(const pf::AudioClipPtr& clip) const;
  std::set<std::string> reportedMissing;
  ContextEntry<SoundSystem> contextEntry_{this};
};

// The static facade over the scene's SoundSystem.
class SoundPlayer {
 public:
  // Takes the loaded scene's SoundSystem unless the one in use still exists.
  static void Initialize();
  static bool HasSound(const std::string& soundName);
  static void PlaySoundFx(const std::string& soundName);
  static void PlaySoundFx(const std::string& soundName, int limit);
  static void StopSoundFx(const std::string& soundName);
  static void StopAllSoundFx(const std::string& soundName);
  static void PlayMusicFx(const std::string& musicName);
  static void SetSoundEnabled(bool soundEnabled);
  static void SetMusicEnabled(bool musicEnabled);

 private:
  // The system in use (kept in the game's context), found again when the one in use is gone.
  static SoundSystem* System();
};

// For buttons and animation events.
class PlaySound : public pf::Component {
 public:
  void Play(const std::string& soundName) { SoundPlayer::PlaySoundFx(soundName); }
  void Play(const std::string& soundName, int limit) { SoundPlayer::PlaySoundFx(soundName, limit); }
  bool HasSound(const std::string& soundName) { return SoundPlayer::HasSound(soundName); }
  void Stop(const std::string& soundName) { SoundPlayer::StopSoundFx(soundName); }
  void StopAll(const std::string& soundName) { SoundPlayer::StopAllSoundFx(soundName); }
};

// The music object: kept across scene loads, muted while music is switched off.
class BackgroundMusic : public pf::Component {
 public:
  void Awake() override;
  pf::AudioSource* Source() const { return source.Get(); }
  // The game's music object, active or not; null when the game has none.
  static BackgroundMusic* Find();

 private:
  pf::Ref<pf::AudioSource> source;
  ContextEntry<BackgroundMusic> contextEntry_{this};
};

}  // namespace PellmoraKit

// Plays promotional videos into its image.
class VideoPlayerManager : public Singleton<VideoPlayerManager> {
 public:
  pf::Ref<pf::VideoPlayer> videoPlayer;

  void Awake() override;
  // The picture the player draws into (what the promotion popup shows).
  const pf::Image& videoRenderTexture() const;
  void Play(const pf::VideoClipPtr& videoClip);
  void Pause();
};
