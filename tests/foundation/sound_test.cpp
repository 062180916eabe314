/*
 * Tests playing named clips through pooled effect objects and a separate music object, with the
 * static SoundPlayer as the entry point. The fixture builds a sound system with two collections
 * and a pool, then runs one step so that both have started before the test body. An effect takes
 * an object from the pool, shows it while the clip plays and gives it back afterwards, so effects
 * are judged by the objects shown. Separate tests cover reading volumes from JSON and playing
 * video.
 */
#include <gtest/gtest.h>

#include "foundation/sound.h"
#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"

using namespace PellmoraKit;
using pf::PlayerPrefs;

namespace {

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    system = MakeSystem("SoundSystem");
    runner.Step();  // Start: the pool makes its objects
  }
  SoundSystem* MakeSystem(const char* name) {
    auto* object = pf::GameObject::Create(name);
    auto* pool = object->AddComponent<ObjectPool>();
    // Tests rely on this number, both to see that everything was returned and to force the reuse
    // of one object.
    pool->InitialSize = 2;
    SoundCollection first, second;
    first.audioInfos = {SoundCollection::AudioInfo(pf::AudioClip::Load("Coin"), 0.5f),
                        SoundCollection::AudioInfo(pf::AudioClip::Load("LevelUp"), 1.0f),
                        SoundCollection::AudioInfo(pf::AudioClip::Load("Bgm"), 0.6f)};
    // Coin stands in both collections, at 0.5 and 0.9, so the volume of the playing source shows
    // which entry was taken.
    second.audioInfos = {SoundCollection::AudioInfo(pf::AudioClip::Load("Coin"), 0.9f),
                         SoundCollection::AudioInfo(pf::AudioClip::Load("Bomb"), 1.0f)};
    auto* sounds = object->AddComponent<SoundSystem>();
    sounds->Collections = {first, second};
    return sounds;
  }
  ObjectPool* Pool() { return system->soundFxPool.Get(); }
  // The predicate accepts every object it is given, and idle objects are not among them, so the
  // result is what the pool has handed out.
  std::vector<pf::GameObject*> Shown() {
    return Pool()->FindAllInstances([](pf::GameObject*) { return true; });
  }
  pf::AudioSource* SourceOf(pf::GameObject* o) { return o->GetComponent<SoundFx>()->audioSource.Get(); }

  pf::HeadlessRunner runner{1, 0.05};
  SoundSystem* system = nullptr;
};

TEST_F(SoundTest, EffectsPlayFromThePoolUnderTheirSwitch) {
  EXPECT_EQ(PlayerPrefs::GetInt("sound_enabled"), 1);  // written when missing
  EXPECT_EQ(PlayerPrefs::GetInt("music_enabled"), 1);
  EXPECT_TRUE(SoundPlayer::HasSound("Bomb"));
  EXPECT_FALSE(SoundPlayer::HasSound("Absorb"));

  SoundPlayer::PlaySoundFx("Coin");
  auto shown = Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(SourceOf(shown[0])->clip()->name(), "Coin");
  EXPECT_FLOAT_EQ(SourceOf(shown[0])->volume(), 0.5f);  // the first collection's clip wins
  EXPECT_TRUE(SourceOf(shown[0])->isPlaying());
  // The object is due back at 0.23 + 0.1 = 0.33 s; stepping 0.38 s leaves 0.05 s to spare.
  runner.StepSeconds(0.23 + 0.15);  // clip length + 0.1 s
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(Pool()->IdleCount(), 2u);

  SoundPlayer::PlaySoundFx("Absorb");  // not registered: ignored
  SoundPlayer::SetSoundEnabled(false);
  SoundPlayer::PlaySoundFx("Coin");
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(Pool()->IdleCount(), 2u);  // nothing taken from the pool
}

TEST_F(SoundTest, LimitedPlayAndStopping) {
  // The limit of 3 refuses the fourth call. Three objects are more than the pool's initial two, so
  // the pool also has to grow here.
  for (int i = 0; i < 4; ++i) SoundPlayer::PlaySoundFx("LevelUp", 3);
  EXPECT_EQ(Shown().size(), 3u);
  SoundPlayer::PlaySoundFx("Coin");
  SoundPlayer::StopSoundFx("LevelUp");
  EXPECT_EQ(Shown().size(), 3u);
  // Two LevelUps and the Coin are left. Three objects are shown, yet another LevelUp may play,
  // because the limit counts only the objects with that clip.
  SoundPlayer::PlaySoundFx("LevelUp", 3);
  EXPECT_EQ(Shown().size(), 4u);
  SoundPlayer::StopAllSoundFx("LevelUp");
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(SourceOf(Shown()[0])->clip()->name(), "Coin");
  SoundPlayer::StopAllSoundFx("Bomb");    // none playing
  SoundPlayer::StopSoundFx("Unknown");    // not registered
  SoundPlayer::StopAllSoundFx("Unknown");
  EXPECT_EQ(Shown().size(), 1u);
}

TEST_F(SoundTest, AStoppedObjectReusedForALongerSoundIsNotCutShort) {
  SoundPlayer::PlaySoundFx("Coin");
  pf::GameObject* reused = Shown().at(0);
  SoundPlayer::PlaySoundFx("LevelUp");  // the pool's other object
  SoundPlayer::StopSoundFx("Coin");     // back in the pool, its return still scheduled
  // Both initial objects were taken, so the one Coin gave back is the only idle one. Its old
  // return was due about 0.33 s after Coin began; if that still fired, it would hide the object in
  // the middle of Bgm.
  SoundPlayer::PlaySoundFx("Bgm");      // takes the same object for a 4 s clip
  ASSERT_EQ(SourceOf(reused)->clip()->name(), "Bgm");
  runner.StepSeconds(0.5);  // past the Coin clip's old return
  EXPECT_TRUE(reused->activeSelf());
  EXPECT_TRUE(SourceOf(reused)->isPlaying());
  // Brings the total to 4.5 s, past the 4 s clip and the 0.1 s added to it, so the new return has
  // to fire.
  runner.StepSeconds(4.0);
  EXPECT_FALSE(reused->activeSelf());
}

TEST_F(SoundTest, MusicIsNotRestartedAndMutingKeepsItsPlace) {
  auto* musicObject = pf::GameObject::Create("Music");
  auto* music = musicObject->AddComponent<BackgroundMusic>();
  EXPECT_TRUE(musicObject->IsKeptAcrossLoads());
  SoundPlayer::PlayMusicFx("Bgm");
  ASSERT_TRUE(music->Source()->isPlaying());
  EXPECT_TRUE(music->Source()->loop());
  runner.StepSeconds(1.0);
  // Serves as the mark for the later checks: a restart would put the time back near zero.
  float before = music->Source()->time();
  EXPECT_GT(before, 0.9f);
  SoundPlayer::PlayMusicFx("Bgm");
  runner.Step();
  EXPECT_GT(music->Source()->time(), before);  // not started over

  SoundPlayer::SetMusicEnabled(false);
  EXPECT_TRUE(music->Source()->mute());
  EXPECT_TRUE(music->Source()->isPlaying());
  SoundPlayer::PlayMusicFx("Coin");  // music off: nothing changes
  EXPECT_EQ(music->Source()->clip()->name(), "Bgm");
  runner.StepSeconds(1.0);
  SoundPlayer::SetMusicEnabled(true);
  EXPECT_FALSE(music->Source()->mute());
  // The clip ran on for about a second while muted; 0.9 leaves room for frame rounding.
  EXPECT_GT(music->Source()->time(), before + 0.9f);

  // A music object made while music is off starts muted.
  SoundPlayer::SetMusicEnabled(false);
  auto* second = pf::GameObject::Create("Music2")->AddComponent<BackgroundMusic>();
  // No step has run, so the mute has to be set while the component is being added.
  EXPECT_TRUE(second->Source()->mute());
}

TEST_F(SoundTest, ANameWithoutAClipIsLoggedOnce) {
  SoundPlayer::PlaySoundFx("Absorb");
  SoundPlayer::PlaySoundFx("Absorb", 3);
  SoundPlayer::PlayMusicFx("Absorb");
  SoundPlayer::PlaySoundFx("Warp");
  EXPECT_TRUE(Shown().empty());
  int lines = 0;
  for (const auto& line : pf::Log::Captured())
    if (line.text.find("no sound named") != std::string::npos) ++lines;
  // Absorb is asked for three times, by three different calls, and gives one line; Warp gives the
  // other. The record of what was logged therefore goes by name and is shared by effects and
  // music.
  EXPECT_EQ(lines, 2);
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "no sound named Absorb"));
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Warning, "no sound named Warp"));
}

TEST_F(SoundTest, ThePlayerFollowsTheSceneSoundSystem) {
  pf::Destroy(system->gameObject());
  runner.Step();
  SoundPlayer::PlaySoundFx("Coin");  // no system: nothing, no crash
  EXPECT_FALSE(SoundPlayer::HasSound("Coin"));
  auto* next = MakeSystem("NextSceneSound");
  runner.Step();
  SoundPlayer::Initialize();
  SoundPlayer::PlaySoundFx("Bomb");
  // Counted in the new system's own pool, which shows that the player no longer holds on to the
  // destroyed one.
  EXPECT_EQ(next->soundFxPool->FindAllInstances([](pf::GameObject*) { return true; }).size(), 1u);

  // The shipped collection loads its clips.
  auto collection = SoundCollection::Load("Sounds/Collections/Game");
  EXPECT_GE(collection.audioInfos.size(), 10u);
}

// Made with its collections, as the scenes make it, a system plays before its first frame (the
// screens' starts may run before its own).
TEST_F(SoundTest, ASystemMadeWithItsCollectionsPlaysBeforeItsFirstFrame) {
  pf::Destroy(system->gameObject());
  runner.Step();
  SoundCollection collection;
  collection.audioInfos = {SoundCollection::AudioInfo(pf::AudioClip::Load("Bomb"), 1.0f)};
  auto* object = pf::GameObject::Create("SceneSound");
  object->AddComponent<ObjectPool>();
  auto* made = object->AddComponent<SoundSystem>(std::vector<SoundCollection>{collection});
  EXPECT_TRUE(SoundPlayer::HasSound("Bomb"));
  // The pool makes its initial objects in its start, which has not run yet, so this call has to
  // get an object without them.
  SoundPlayer::PlaySoundFx("Bomb");
  EXPECT_EQ(made->soundFxPool->FindAllInstances([](pf::GameObject*) { return true; }).size(), 1u);
  EXPECT_FALSE(pf::Log::Contains("no sound named"));
}

TEST(SoundCollectionTest, VolumesAreKeptFromZeroToOne) {
  pf::Log::SetQuiet(true);
  pf::HeadlessRunner runner;
  // The two huge values lie outside the range of a float, so they must be limited before they are
  // narrowed. They come out as 1 and 0, while 0.25 passes unchanged.
  auto collection = SoundCollection::FromJson(pf::Json::parse(
      R"({"audioInfos":[{"sound":"Coin","volume":1e300},{"sound":"Coin","volume":-1e300},{"sound":"Coin","volume":0.25}]})"));
  ASSERT_EQ(collection.audioInfos.size(), 3u);
  EXPECT_EQ(collection.audioInfos[0].volume, 1.0f);
  EXPECT_EQ(collection.audioInfos[1].volume, 0.0f);
  EXPECT_EQ(collection.audioInfos[2].volume, 0.25f);
}

TEST(VideoPlayerManagerTest, PlaysAndPausesIntoItsPicture) {
  pf::Log::SetQuiet(true);
  pf::HeadlessRunner runner{1, 0.1};
  auto* manager = pf::GameObject::Create("Video")->AddComponent<VideoPlayerManager>();
  EXPECT_EQ(VideoPlayerManager::Instance(), manager);
  auto clip = pf::VideoClip::Load("Videos/CharacterPromo");
  ASSERT_TRUE(clip);
  manager->Play(clip);
  runner.StepSeconds(1.0);
  EXPECT_TRUE(manager->videoPlayer->isPlaying());
  EXPECT_EQ(manager->videoRenderTexture().width, clip->width());
  manager->Pause();
  double at = manager->videoPlayer->time();
  runner.StepSeconds(1.0);
  // Exact equality is meant: a paused video must not advance at all during the second that passes.
  EXPECT_EQ(manager->videoPlayer->time(), at);
}

}  // namespace
