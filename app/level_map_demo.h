#pragma once
// Screens that show the level map's parts on their own, on a throw-away save, over a map picture
// with its lock and roulette button: "MapUnlockDemo" opens the lock's popup, "MapSelectionDemo"
// the area list, "RouletteDemo" spins the area roulette, "ChallengeDemo" opens the challenge levels.
#include <string>

#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "progression/level_map/level_map_host.h"
#include "ui/screens/base_screen.h"

class LevelMapDemoScreen : public BaseScreen, public PellmoraKit::LevelMapHost {
 public:
  static constexpr const char* kUnlockScene = "MapUnlockDemo";
  static constexpr const char* kSelectionScene = "MapSelectionDemo";
  static constexpr const char* kRouletteScene = "RouletteDemo";
  static constexpr const char* kChallengeScene = "ChallengeDemo";

  std::string sceneName;

  void Start() override;
  // The map's answers: logged only.
  void JumpToLevel(int levelIdx) override;
  void GoToNextLevel() override;
  void ShowAreaPackPopup() override;
  void OpenLink(PellmoraKit::LevelScreenLink link, const std::map<std::string, std::string>* args) override;

  static void Register(pf::Engine& engine);

 private:
  pf::Routine Script();
};
