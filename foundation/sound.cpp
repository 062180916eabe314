/*
 * Plays named sound effects through pooled objects, plays looping music on one shared source, and
 * wraps a video player. A SoundPlayer call finds the current SoundSystem, which looks up the name,
 * takes an object from its pool and lets that object's SoundFx play the clip. A one-shot effect
 * sets a timer that hands its object back to the pool, while a repeating one runs until it is
 * stopped. The sound and music switches live in SoundSaves, so they can be changed even when no
 * system exists.
 */
#include "foundation/sound.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/resources.h"


namespace PellmoraKit {

// ---- SoundCollection ----

SoundCollection SoundCollection::FromJson(const pf::Json& json) {
  SoundCollection collection;
  // Searched only in an object; anything else gets the end iterator and is turned away by the test
  // below.
  auto list = json.is_object() ? json.find("audioInfos") : json.end();
  if (!json.is_object() || list == json.end() || !list->is_array()) {
    pf::Log::Error("sound collection without audioInfos");
    return collection;
  }
  for (const auto& entry : *list) {
    // The order matters: entry is const, so indexing it with "sound" requires the key to be
    // present.
    if (!entry.is_object() || !entry.contains("sound") || !entry["sound"].is_string()) {
      pf::Log::Warning("sound collection entry without a sound name skipped");
      continue;
    }
    auto clip = pf::AudioClip::Load(entry["sound"].get<std::string>());
    // One clip that fails to load drops its own entry and leaves the rest of the collection
    // usable.
    if (!clip) continue;
    // Stands when "volume" is missing or not a number. Given values are clamped, so 1.7 becomes 1
    // and -0.2 becomes 0.
    float volume = 1.0f;
    // Read as a double and clamped: a double past float's range would not convert.
    if (auto v = entry.find("volume"); v != entry.end() && v->is_number())
      volume = static_cast<float>(std::clamp(v->get<double>(), 0.0, 1.0));
    collection.audioInfos.emplace_back(std::move(clip), volume);
  }
  return collection;
}

SoundCollection SoundCollection::Load(const std::string& key) {
  auto json = pf::Resources::LoadJson(key);
  return json ? FromJson(*json) : SoundCollection{};
}

// ---- SoundFx ----

void SoundFx::Awake() {
  auto* source = GetComponent<pf::AudioSource>();
  if (!source) source = gameObject()->AddComponent<pf::AudioSource>();
  audioSource = pf::Ref<pf::AudioSource>(source);
}

bool SoundFx::IsMatched(const pf::AudioClipPtr& clip) const {
  // Compares the clip held, not whether it is playing, so an object still matches in the short
  // wait between the end of its sound and its return to the pool.
  return audioSource && clip && audioSource->clip() == clip;
}

void SoundFx::CancelPendingKill() {
  if (pendingKill) {
    if (pf::Engine* engine = pf::Engine::Current()) engine->CancelTimer(pendingKill);
    // Zero means no timer is pending; it is set even when there is no engine left to cancel with.
    pendingKill = 0;
  }
}

bool SoundFx::PlayClip(const pf::AudioClipPtr& clip, float volume, bool loop) {
  // Refusing before anything is touched leaves a sound already playing, and its pending return, as
  // they were.
  if (!clip || !audioSource) return false;
  // A return still pending from an earlier sound must not cut this one short.
  CancelPendingKill();
  audioSource->SetVolume(volume);
  audioSource->SetClip(clip);
  audioSource->SetLoop(loop);
  audioSource->Play();
  return true;
}

void SoundFx::Play(const pf::AudioClipPtr& clip, float volume) {
  if (!PlayClip(clip, volume, false)) return;
  if (pf::Engine* engine = pf::Engine::Current()) {
    // The timer holds a Ref instead of a bare pointer, because this component may be gone by the
    // time it fires.
    pf::Ref<SoundFx> self(this);
    // The object goes back 0.1 s after the clip's length: a 2 s clip returns it after 2.1 s.
    // Without an engine no timer is set, and the object stays out until KillSoundFx is called.
    pendingKill = engine->Invoke(
        [self] {
          if (SoundFx* fx = self.Get()) {
            // This timer has already fired, so its handle is cleared before KillSoundFx would try
            // to cancel it.
            fx->pendingKill = 0;
            fx->KillSoundFx();
          }
        },
        clip->length() + 0.1f, true, this);
  }
}

// Sets no return timer: the loop holds its pooled object until KillSoundFx is called.
void SoundFx::PlayRepeat(const pf::AudioClipPtr& clip, float volume) {
  PlayClip(clip, volume, true);
}

void SoundFx::KillSoundFx() {
  // After an early stop, a timer left running could return the object a second time, perhaps while
  // it plays another sound.
  CancelPendingKill();
  auto* marker = GetComponent<PooledObject>();
  ObjectPool* pool = marker ? marker->Pool.Get() : nullptr;
  // An object that was not handed out by a pool is silenced and stays where it is.
  if (!pool) {
    pf::Log::Error("sound object " + gameObject()->Name() + " has no pool to go back to");
    if (audioSource) audioSource->Stop();
    return;
  }
  pool->ReturnObject(gameObject());
}

pf::GameObject* SoundFx::MakeTemplate(pf::GameObject* parent) {
  auto* object = pf::GameObject::Create("SoundFx", parent);
  // Added before SoundFx, whose Awake looks for a source and adds one if it finds none.
  object->AddComponent<pf::AudioSource>();
  object->AddComponent<SoundFx>();
  return object;
}

// ---- SoundSystem ----

void SoundSystem::Awake() {
  // Turns both switches on when nothing is stored yet; a stored 0 is kept.
  for (const auto* on : {&SoundSaves::SoundEnabled(), &SoundSaves::MusicEnabled()})
    if (!on->Exists()) on->Set(1);
  // Called for its side effect, giving the pool its default template ahead of Start.
  Pool();
  for (const auto& collection : Collections) Register(collection);
}

// Registering a collection again changes nothing, which lets Awake and Start both go through the
// whole list.
void SoundSystem::Register(const SoundCollection& collection) {
  for (const auto& info : collection.audioInfos)
    if (info.sound) nameToSound.emplace(info.sound->name(), info);  // the first clip of a name wins
}

ObjectPool* SoundSystem::Pool() {
  if (!soundFxPool) {
    if (auto* pool = GetComponent<ObjectPool>()) soundFxPool = pf::Ref<ObjectPool>(pool);
  }
  ObjectPool* pool = soundFxPool.Get();
  // The built-in template is a fallback: a prefab or prefab key already set on the pool is
  // respected.
  if (pool && !pool->Prefab && pool->PrefabKey.empty()) pool->Prefab = &SoundFx::MakeTemplate;
  return pool;
}

void SoundSystem::Start() {
  // Collections given after creation are taken now.
  for (const auto& collection : Collections) Register(collection);
  if (ObjectPool* pool = Pool())
    pool->Initialize();
  else
    pf::Log::Error("sound system " + gameObject()->Name() + " has no object pool");
}

bool SoundSystem::HasSound(const std::string& soundName) const { return nameToSound.count(soundName) > 0; }

void SoundSystem::Play(const SoundCollection::AudioInfo& info) {
  // Checked for each new sound, so switching sound off does not cut effects that are already
  // playing.
  if (SoundSaves::SoundEnabled().Get() != 1) return;
  ObjectPool* pool = Pool();
  if (!pool) return;
  pf::GameObject* object = pool->GetObject();
  if (!object) return;
  // An object without SoundFx could never return itself, so it is handed back at once.
  if (auto* fx = object->GetComponent<SoundFx>())
    fx->Play(info.sound, info.volume);
  else
    pool->ReturnObject(object);
}

const SoundCollection::AudioInfo* SoundSystem::Find(const std::string& soundName) {
  auto it = nameToSound.find(soundName);
  if (it != nameToSound.end()) return &it->second;
  // insert reports true the first time a name is added, so a missing sound asked for every frame
  // is logged once.
  if (reportedMissing.insert(soundName).second) pf::Log::Warning("no sound named " + soundName + "; it is not played");
  return nullptr;
}

void SoundSystem::PlaySoundFx(const std::string& soundName) {
  if (const auto* info = Find(soundName)) Play(*info);
}

// Lists the pool's objects that hold the clip, as a separate vector, so callers may return objects
// to the pool while walking it.
std::vector<SoundFx*> SoundSystem::Playing(const pf::AudioClipPtr& clip) const {
  std::vector<SoundFx*> playing;
  ObjectPool* pool = soundFxPool.Get();
  if (!pool) return playing;
  for (auto* object : pool->FindAllInstances([&](pf::GameObject* o) {
         auto* fx = o->GetComponent<SoundFx>();
         return fx && fx->IsMatched(clip);
       }))
    playing.push_back(object->GetComponent<SoundFx>());
  return playing;
}

void SoundSystem::PlaySoundFx(const std::string& soundName, int limit) {
  const auto* info = Find(soundName);
  // With a limit of 2 and two matches, 2 < 2 fails and nothing starts; a limit of 0 or less plays
  // nothing. The cast keeps the comparison signed, so a negative limit does not turn into a huge
  // one.
  if (info && static_cast<int>(Playing(info->sound).size()) < limit) Play(*info);
}

void SoundSystem::StopSoundFx(const std::string& soundName) {
  auto it = nameToSound.find(soundName);
  // Looks the name up directly instead of through Find, so stopping an unknown sound logs nothing.
  if (it == nameToSound.end()) return;
  auto playing = Playing(it->second.sound);
  // Stops a single instance, the first one the pool lists.
  if (!playing.empty()) playing.front()->KillSoundFx();
}

void SoundSystem::StopAllSoundFx(const std::string& soundName) {
  auto it = nameToSound.find(soundName);
  if (it == nameToSound.end()) return;
  for (auto* fx : Playing(it->second.sound)) fx->KillSoundFx();
}

void SoundSystem::PlayMusicFx(const std::string& musicName) {
  const auto* info = Find(musicName);
  if (!info) return;
  // Comes after Find, so an unknown name is reported even while music is off. A request made while
  // music is off is not remembered.
  if (SoundSaves::MusicEnabled().Get() != 1) return;
  auto* music = Service<BackgroundMusic>();
  pf::AudioSource* source = music ? music->Source() : nullptr;
  if (!source) return;
  // The same clip goes on where it is; a music object that holds it without playing starts it.
  if (source->clip() == info->sound && source->isPlaying()) return;
  source->SetClip(info->sound);
  source->SetLoop(true);
  source->Play();
}

void SoundSystem::SetSoundEnabled(bool soundEnabled) { SoundSaves::SoundEnabled().Set(soundEnabled ? 1 : 0); }

void SoundSystem::SetMusicEnabled(bool musicEnabled) {
  // Saved first, so the choice holds even when there is no music object to mute. Switching back on
  // unmutes the source but starts no clip.
  SoundSaves::MusicEnabled().Set(musicEnabled ? 1 : 0);
  if (auto* music = BackgroundMusic::Find())
    if (auto* source = music->Source()) source->SetMute(!musicEnabled);
}

// ---- SoundPlayer ----

void SoundPlayer::Initialize() { System(); }

namespace {
// Owned by the game context instead of a static variable, so each context remembers its own
// system.
struct SystemInUse {
  pf::Ref<SoundSystem> system;
};
}  // namespace

SoundSystem* SoundPlayer::System() {
  // A reference into the context, so the assignment below updates the remembered system.
  pf::Ref<SoundSystem>& inUse = GameContext::Current().Own<SystemInUse>().system;
  SoundSystem* system = inUse.Get();
  // A system waiting to be destroyed can still be reached through the Ref, so it is replaced too.
  // If no replacement is found, the next call looks again.
  if (!system || system->IsDestroyPending() || system->gameObject()->IsDestroyPending()) {
    inUse = pf::Ref<SoundSystem>(Service<SoundSystem>());
    system = inUse.Get();
  }
  return system;
}

bool SoundPlayer::HasSound(const std::string& soundName) {
  SoundSystem* system = System();
  return system && system->HasSound(soundName);
}
void SoundPlayer::PlaySoundFx(const std::string& soundName) {
  // Without a system the request is dropped; the other play and stop calls below do the same.
  if (SoundSystem* system = System()) system->PlaySoundFx(soundName);
}
void SoundPlayer::PlaySoundFx(const std::string& soundName, int limit) {
  if (SoundSystem* system = System()) system->PlaySoundFx(soundName, limit);
}
void SoundPlayer::StopSoundFx(const std::string& soundName) {
  if (SoundSystem* system = System()) system->StopSoundFx(soundName);
}
void SoundPlayer::StopAllSoundFx(const std::string& soundName) {
  if (SoundSystem* system = System()) system->StopAllSoundFx(soundName);
}
void SoundPlayer::PlayMusicFx(const std::string& musicName) {
  if (SoundSystem* system = System()) system->PlayMusicFx(musicName);
}
// Without a system the choice is still saved, and a system created later keeps it, because its
// Awake fills in missing keys only.
void SoundPlayer::SetSoundEnabled(bool soundEnabled) {
  if (SoundSystem* system = System())
    system->SetSoundEnabled(soundEnabled);
  else
    SoundSaves::SoundEnabled().Set(soundEnabled ? 1 : 0);
}
void SoundPlayer::SetMusicEnabled(bool musicEnabled) {
  if (SoundSystem* system = System()) {
    system->SetMusicEnabled(musicEnabled);
    return;
  }
  // Repeats what the system would do, since a music object can exist without one.
  SoundSaves::MusicEnabled().Set(musicEnabled ? 1 : 0);
  if (auto* music = BackgroundMusic::Find())
    if (auto* source = music->Source()) source->SetMute(!musicEnabled);
}

// ---- BackgroundMusic ----

BackgroundMusic* BackgroundMusic::Find() {
  auto all = ServicesOf<BackgroundMusic>();
  return all.empty() ? nullptr : all.front();
}

void BackgroundMusic::Awake() {
  pf::DontDestroyOnLoad(gameObject());
  auto* audio = GetComponent<pf::AudioSource>();
  if (!audio) audio = gameObject()->AddComponent<pf::AudioSource>();
  source = pf::Ref<pf::AudioSource>(audio);
  const auto& music = SoundSaves::MusicEnabled();
  // This may run before any SoundSystem has stored the defaults, so a missing key counts as music
  // on.
  if (music.Exists() && music.Get() == 0) audio->SetMute(true);
}

}  // namespace PellmoraKit

// ---- VideoPlayerManager ----

void VideoPlayerManager::Awake() {
  pf::DontDestroyOnLoad(gameObject());
  auto* player = GetComponent<pf::VideoPlayer>();
  if (!player) player = gameObject()->AddComponent<pf::VideoPlayer>();
  videoPlayer = pf::Ref<pf::VideoPlayer>(player);
}

const pf::Image& VideoPlayerManager::videoRenderTexture() const {
  // Gives callers a valid reference when there is no player; being static, it outlives the call.
  static const pf::Image empty;
  return videoPlayer ? videoPlayer->image() : empty;
}

void VideoPlayerManager::Play(const pf::VideoClipPtr& videoClip) {
  // Calls made before Awake has set the player, or after it is gone, do nothing.
  if (!videoPlayer) return;
  videoPlayer->SetClip(videoClip);
  videoPlayer->Play();
}

void VideoPlayerManager::Pause() {
  if (videoPlayer) videoPlayer->Pause();
}
