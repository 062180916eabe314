/*
 * Drives the title screen: Awake takes the scene switcher and resets two saved keys, Start fills
 * in the version and sets off the retention report and the music, and the start button picks the
 * scene to go to. The report runs in a callback once the clock has the internet time, so it may
 * finish after Start has returned. The start button needs the switcher that Awake took and only
 * logs an error without it.
 */
#include "progression/home_screen.h"

#include "economy/ads/ad_manager.h"
#include "foundation/player_saves.h"
#include "foundation/sound.h"
#include "foundation/time_manager.h"
#include "foundation/values.h"
#include "online/firebase_manager.h"
#include "online/orvik_stat.h"
#include "platform/core/log.h"
#include "platform/storage/prefs.h"
#include "platform/ui/text.h"
#include "ui/screens/transition_manager.h"

void HomeScreen::Awake() {
  screenTransition = pf::Ref<ScreenTransition>(GetComponent<ScreenTransition>());
  pf::PlayerPrefs::SetInt(Values::PREV_LEVEL_FAILED_COUNT, 0);
  pf::PlayerPrefs::SetInt(Values::JUST_CHANGE_WORLD, 0);
}

void HomeScreen::Start() {
  // The label is set by the scene after the screen was made, so it is filled here.
  if (pf::Text* label = versionText.Get()) label->text = VersionLine(applicationVersion, Values::IsReleaseVersion);
  BaseScreen::Start();
  CheckRetention();
  if (AdManager* ads = AdManager::Instance()) ads->CheckRewardedAdRetry();
  // The music object keeps itself across scenes: made once a run.
  if (!PellmoraKit::BackgroundMusic::Find() && bgMusicTemplate) bgMusicTemplate();
}

std::string HomeScreen::VersionLine(const std::string& version, bool releaseBuild) {
  return releaseBuild ? version : version + "Debug";
}

void HomeScreen::CheckRetention() {
  TimeManager* clock = TimeManager::Instance();
  if (!clock) {
    pf::Log::Warning("no game clock: the retention report waits for the next start");
    return;
  }
  // The answer may come after the clock is gone, so the callback keeps a Ref and looks the clock
  // up again instead of holding the raw pointer. It captures nothing of the screen.
  pf::Ref<TimeManager> clockRef(clock);
  clock->GetInternetTime([clockRef](pf::DateTime now) {
    TimeManager* time = clockRef.Get();
    if (!time) return;
    if (!Values::HasPrevDateString(Values::REGISTRATION_DATE_STR)) {
      time->SetCurrentDateOnEntry(Values::REGISTRATION_DATE_STR);
      pf::Log::Error("registration date : " + TimeManager::FormatDate(now));
    }
    if (Values::HasPrevDateString(Values::RETENTION_LOGGED_DATE_STR)) {
      if (time->GetDateDifferenceWithPreviousEntry(Values::RETENTION_LOGGED_DATE_STR) < 1) return;
    } else {
      time->SetCurrentDateOnEntry(Values::RETENTION_LOGGED_DATE_STR);
    }
    if (FirebaseManager* analytics = FirebaseManager::Instance())
      analytics->LogRetentionEvent(time->GetDateDifferenceWithPreviousEntry(Values::REGISTRATION_DATE_STR));
  });
}

std::string HomeScreen::StartSceneName() {
  const auto& next = ProgressSaves::NextLevel();
  // A saved next level of 3 leads to the map. No saved value, or a saved 1, leads into the game,
  // but only while EnterFirstLevelImmediately is on.
  if ((next.Exists() && next.Get() != 1) || !Values::EnterFirstLevelImmediately) return kLevelScene;
  return kGameScene;
}

void HomeScreen::PlayButtonOnClick() {
  ScreenTransition* transition = screenTransition.Get();
  if (!transition) {
    pf::Log::Error("the home screen has no scene switcher; the start button does nothing");
    return;
  }
  transition->Scene = StartSceneName();
  if (transition->Scene == kGameScene) {
    if (OrvikStat* stat = OrvikStat::Instance()) stat->SendGameStart();
    if (FirebaseManager* analytics = FirebaseManager::Instance()) analytics->LogGamePlay();
    // This way skips the level map, so level 1 has to be selected here, before the scene changes.
    ProgressSaves::LastSelectedLevel().Set(1);
  }
  transition->PerformTransition();
}

void HomeScreen::OnSettingsButtonPressed() { OpenPopup<Popup>(kSettingsPopup); }
