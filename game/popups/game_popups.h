#pragma once
// The templates of the level popups, under "Popups/": StartGamePopup, LevelGoalsPopup,
// HelpInfoPopup, WinPopup, LosePopup and OutOfBubblesPopup.
#include <memory>
#include <string>
#include <vector>

namespace PellmoraKit {

class LevelSystem;

namespace GamePopups {

// Registers the templates; the start popup reads its levels from levelSystem (the catalogue's
// default when null).
void RegisterTemplates(std::shared_ptr<LevelSystem> levelSystem = nullptr);
const std::vector<std::string>& TemplateKeys();

}  // namespace GamePopups
}  // namespace PellmoraKit
