#pragma once
// The developer tools on the level map: the debug button that opens the debug menu, and the data
// dump of the map's developer key. Built only with the developer tools (PELLMORA_DEVTOOLS).
namespace pf {
class GameObject;
}
namespace PellmoraKit {
class LevelScreen;
}

namespace app {

void AddDeveloperTools(pf::GameObject* canvas, PellmoraKit::LevelScreen* map);

}  // namespace app
