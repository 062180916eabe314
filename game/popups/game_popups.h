#pragma once
// The templates of the level popups, under "Popups/": the start, goals and help popups, the win,
// lose and continue popups of every game type, the lose-reward warning and the pause popup.
#include <memory>
#include <string>
#include <vector>

namespace PellmoraKit {

class LevelSystem;

namespace GamePopups {

// Registers the templates; the start popups of the running game read their levels from
// levelSystem (the catalogue's default when null).
void RegisterTemplates(std::shared_ptr<LevelSystem> levelSystem = nullptr);
const std::vector<std::string>& TemplateKeys();

}  // namespace GamePopups
}  // namespace PellmoraKit
