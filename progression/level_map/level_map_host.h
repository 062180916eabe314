#pragma once
// What the map's own parts (locks, area rows, roulette buttons, announcements) ask of the level
// map screen. The level map implements it; `Current()` is the running scene's, or null when the
// running screen is not the level map.
#include <map>
#include <string>

#include "economy/daily/level_screen_link.h"
#include "ui/screens/base_screen.h"

namespace PellmoraKit {

// Places on the level map other parts of the game send the player to (the goals' links use the
// same values).
using ::LevelScreenLink;

class LevelMapHost {
 public:
  virtual ~LevelMapHost() = default;
  // Selects a level, reloading the scene when it lies in another world.
  virtual void JumpToLevel(int levelIdx) = 0;
  // Walks the avatar one level on, then offers that level.
  virtual void GoToNextLevel() = 0;
  // The area pack offer (behind the network check).
  virtual void ShowAreaPackPopup() = 0;
  // The deep-link dispatcher; args may be absent.
  virtual void OpenLink(LevelScreenLink link, const std::map<std::string, std::string>* args) = 0;

  static LevelMapHost* Current() { return dynamic_cast<LevelMapHost*>(BaseScreen::Current()); }
};

}  // namespace PellmoraKit
