// The real title scene pressed through its buttons: Play goes straight into level 1 for a new
// player and to the level map after the first win; the settings popup switches the music, the
// sound and the language and copies the account id.
#include <gtest/gtest.h>

#include "app/boot_scenes.h"
#include "app/level_screens.h"
#include "app/scenes.h"
#include "foundation/backend_client.h"
#include "foundation/localization.h"
#include "foundation/player_saves.h"
#include "foundation/sound.h"
#include "foundation/values.h"
#include "online/orvik_stat.h"
#include "platform/audio/audio_source.h"
#include "platform/core/desktop.h"
#include "platform/core/log.h"
#include "platform/core/network.h"
#include "platform/core/runner.h"
#include "platform/storage/prefs.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "progression/home_screen.h"
#include "progression/settings_popup.h"
#include "start/account/version_checker.h"
#include "support/cloud_test.h"
#include "support/start_gate.h"

namespace {

class TitleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::Log::SetQuiet(true);
    pf::PlayerPrefs::UseStore(std::make_unique<pf::PrefStore>(""));
    pf::Network::SetForced(true);
    Translations::SetCurrentLanguage("English");
    BackendClient::Use(GameContext::Of(runner.engine()),
                       std::make_shared<pf::cloud::Cloud>(std::make_shared<RecordingTransport>()));
    VersionChecker::DownloadService().getDownloadSize = [](const std::string&) {
      Orvik::RemoteTask<float> task;
      task.Complete(0);
      return task;
    };
  }
  void TearDown() override { pf::Network::SetForced(std::nullopt); }

  // The title with its gate open and the player id known.
  void OpenTitle() {
    app::RegisterScenes(runner.engine());
    ASSERT_TRUE(runner.engine().LoadSceneNow(app::kHomeScene));
    runner.Step(2);
    ASSERT_TRUE(OpenStartGate(runner, "4242", 10));
    runner.Step(30);
  }
  static pf::Button* ButtonNamed(const char* name) {
    pf::GameObject* object = pf::GameObject::Find(name);
    return object ? object->GetComponent<pf::Button>() : nullptr;
  }
  static std::string TextOf(const char* name) {
    pf::GameObject* object = pf::GameObject::Find(name);
    pf::Text* text = object ? object->GetComponentInChildren<pf::Text>() : nullptr;
    return text ? text->text : "<none>";
  }
  // Play on the open title, and the scene it leads to.
  void PressPlay(const char* scene) {
    OpenTitle();
    EXPECT_EQ(TextOf("VersionText"), "1.2.10");
    pf::Button* play = ButtonNamed("StartButton");
    ASSERT_NE(play, nullptr);
    ASSERT_TRUE(play->gameObject()->activeInHierarchy());
    play->Press();
    ASSERT_TRUE(runner.StepUntil([&] { return runner.engine().activeScene().name() == scene; }, 120));
    EXPECT_EQ(SceneSaves::PreviousScene().Get(), app::kHomeScene);
  }
  pf::HeadlessRunner runner;
};

TEST_F(TitleTest, PlayGoesStraightIntoLevelOneOnAFreshInstall) {
  ProgressSaves::LastSelectedLevel().Set(7);
  PressPlay(app::kGameScene);
  EXPECT_EQ(ProgressSaves::LastSelectedLevel().Get(), 1);
  EXPECT_EQ(pf::PlayerPrefs::GetInt("gameplay", 0), 1);
}

TEST_F(TitleTest, PlayOpensTheLevelMapOnceLevelOneIsWon) {
  ProgressSaves::NextLevel().Set(2);
  ProgressSaves::LastSelectedLevel().Set(7);
  PressPlay(app::kLevelScene);
  EXPECT_EQ(ProgressSaves::LastSelectedLevel().Get(), 7);
  EXPECT_EQ(pf::PlayerPrefs::GetInt("gameplay", 0), 0);
}

// A rewarded ad that could not be loaded more than a day ago is reported once at the title's
// start and forgotten; one of today stays for a later start.
TEST_F(TitleTest, TheTitlesStartChecksTheRewardedAdRetry) {
  runner.clock().SetNowUnixMillis(1772366400000LL);  // 2026-03-01 12:00 UTC
  struct Case {
    const char* when;
    bool kept;
  } cases[] = {{"2026-02-27 12:00:00", false}, {"2026-03-01 09:00:00", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    Values::SetPrevDateTimeString(Values::REWARDED_AD_NOT_LOADED_DATE_STR, c.when);
    OpenTitle();
    EXPECT_EQ(Values::HasPrevDateString(Values::REWARDED_AD_NOT_LOADED_DATE_STR), c.kept);
  }
}

TEST_F(TitleTest, TheSettingsPopupSwitchesMusicSoundAndLanguageAndCopiesTheAccountId) {
  OpenTitle();
  ASSERT_NE(ButtonNamed("SettingsButton"), nullptr);
  ButtonNamed("SettingsButton")->Press();
  ASSERT_TRUE(runner.StepUntil([] { return pf::GameObject::FindObjectOfType<SettingsPopup>() != nullptr; }, 30));
  runner.Step(20);
  EXPECT_EQ(TextOf("AccountIdText"), "4242");

  ButtonNamed("MusicButton")->Press();
  EXPECT_EQ(pf::PlayerPrefs::GetInt(PellmoraKit::SoundSystem::MUSIC_ENABLED, -1), 0);
  auto* music = PellmoraKit::BackgroundMusic::Find();
  ASSERT_NE(music, nullptr);
  EXPECT_TRUE(music->Source()->mute());
  ButtonNamed("SoundButton")->Press();
  EXPECT_EQ(pf::PlayerPrefs::GetInt(PellmoraKit::SoundSystem::SOUND_ENABLED, -1), 0);
  ButtonNamed("MusicButton")->Press();
  EXPECT_EQ(pf::PlayerPrefs::GetInt(PellmoraKit::SoundSystem::MUSIC_ENABLED, -1), 1);
  EXPECT_FALSE(music->Source()->mute());

  // The language: the popup and the title behind it follow at once.
  ButtonNamed("JapaneseButton")->Press();
  runner.Step(2);
  EXPECT_EQ(Translations::CurrentLanguage(), "Japanese");
  EXPECT_EQ(TextOf("SettingsTitle"), "設定");
  EXPECT_EQ(TextOf("StartButton"), Translations::Translate("Play"));
  EXPECT_NE(TextOf("StartButton"), "Play");

  ButtonNamed("CopyButton")->Press();
  EXPECT_EQ(pf::Desktop::ClipboardText(), "4242");
  EXPECT_EQ(TextOf("CopyButton"), "コピーしました！");

  pf::GameObject::FindObjectOfType<SettingsPopup>()->Close();
  runner.StepSeconds(0.6);
  EXPECT_EQ(pf::GameObject::FindObjectOfType<SettingsPopup>(), nullptr);
}

}  // namespace
