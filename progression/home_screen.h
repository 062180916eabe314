#pragma once
// The title screen "HomeScreen": the version line, the retention report, the background music,
// the settings button and the start button, which leads to the level map or, for a new player,
// straight into level 1.
#include <functional>
#include <string>

#include "platform/core/object.h"
#include "ui/screens/base_screen.h"

namespace pf {
class Text;
}
class ScreenTransition;

class HomeScreen : public BaseScreen {
 public:
  static constexpr const char* kLevelScene = "LevelScreen";
  static constexpr const char* kGameScene = "GameScreen";
  static constexpr const char* kSettingsPopup = "Popups/SettingsPopup";

  // Makes the background music object; run at start when the game has none yet.
  std::function<void()> bgMusicTemplate;
  // The scene switcher on the screen's own object (taken when the screen is created).
  pf::Ref<ScreenTransition> screenTransition;
  pf::Ref<pf::Text> versionText;
  // The application's version text, e.g. "1.2.10".
  std::string applicationVersion;

  // Takes the scene switcher and resets the keys of the last level and world.
  void Awake() override;
  // The version line, the retention report, the rewarded-ad retry and the music.
  void Start() override;

  // Reports the days since registration once the game clock answers.
  void CheckRetention();
  void PlayButtonOnClick();
  void OnSettingsButtonPressed();

  // The version line: the version, followed by "Debug" outside a release build.
  static std::string VersionLine(const std::string& version, bool releaseBuild);
  // The start button's scene: the level map, or the game screen for a player who has not won
  // level 1 yet.
  static std::string StartSceneName();
};
