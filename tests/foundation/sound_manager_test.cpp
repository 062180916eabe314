/*
 * Tests a sound manager that gives each entry of its list an audio source when it starts, then
 * plays entries by name under separate sound and music switches. The fixture sets up a fresh
 * preference store and a runner; a test adds the manager, steps the runner and then looks at the
 * result.
 */
#include "foundation/sound_manager.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"

namespace {

using pf::PlayerPrefs;

class SoundManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::Log::ClearCaptured();
    PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
  }
  SoundManager* Make(const char* name) {
    auto* manager = pf::GameObject::Create(name)->AddComponent<SoundManager>();
    manager->sounds = {{"bgm", pf::AudioClip::Load("Bgm"), 0.6f, 1, {}},
                       {"coin", pf::AudioClip::Load("Coin"), 0.5f, 1.2f, {}}};
    return manager;
  }
  pf::AudioSource* Source(SoundManager* m, int i) { return m->sounds[i].source.Get(); }

  pf::HeadlessRunner runner;
};

TEST_F(SoundManagerTest, EachSoundGetsItsSourceAndPlaysUnderTheSwitches) {
  // Stored before the manager starts, so its sound switch comes up false; the music switch has no
  // stored value and comes up true.
  PlayerPrefs::SetInt("isSoundOn", 0);
  SoundManager* m = Make("Sounds");
  runner.Step();
  ASSERT_NE(Source(m, 1), nullptr);
  EXPECT_FLOAT_EQ(Source(m, 1)->volume(), 0.5f);
  EXPECT_FLOAT_EQ(Source(m, 1)->pitch(), 1.2f);
  EXPECT_FALSE(m->_isSoundOn);
  EXPECT_TRUE(m->_isMusicOn);

  m->PlaySound("coin");
  EXPECT_FALSE(Source(m, 1)->isPlaying());
  m->_isSoundOn = true;
  m->PlaySound("coin");
  EXPECT_TRUE(Source(m, 1)->isPlaying());
  m->PlaySound("nothing");
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "cound not find sound nothing"));

  m->PlayBgmSound();
  EXPECT_TRUE(Source(m, 0)->isPlaying());
  EXPECT_TRUE(Source(m, 0)->loop());
  EXPECT_TRUE(pf::Log::Contains(pf::LogLevel::Error, "play bgm sound with b : True"));
  m->_isMusicOn = false;
  // With the music switch off, the same call that started the loop stops it.
  m->PlayBgmSound();
  EXPECT_FALSE(Source(m, 0)->isPlaying());
  EXPECT_TRUE(m->HasSoundName("bgm"));
  EXPECT_FALSE(m->HasSoundName("Bgm"));
}

TEST_F(SoundManagerTest, ASecondManagerRemovesItself) {
  SoundManager* first = Make("First");
  // A Ref tests false once its object is destroyed, where a raw pointer would dangle after the
  // step.
  pf::Ref<SoundManager> second(Make("Second"));
  runner.Step();
  EXPECT_FALSE(second);
  EXPECT_EQ(SoundManager::instance(), first);
  EXPECT_TRUE(first->gameObject()->IsKeptAcrossLoads());
}

}  // namespace
