/*
 * Adds the debug button to the level map and gives the map a function that dumps the player's
 * data.
 */
#include "app/devtools_setup.h"

#include "app/boot_scenes.h"
#include "app/chess_demo.h"
#include "app/level_screens.h"
#include "app/package_view_demo.h"
#include "app/scenes.h"
#include "devtools/debug_menu/debug_button.h"
#include "devtools/debug_menu/debug_popup.h"
#include "devtools/dump/player_data.h"
#include "platform/ui/selectable.h"
#include "progression/level_map/level_screen.h"
#include "ui/popups/popup_look.h"

namespace app {

void AddDeveloperTools(pf::GameObject* canvas, PellmoraKit::LevelScreen* map) {
  // The game's scenes, then the chess-puzzle tools' (a developer build has them only).
  PellmoraKit::DebugPopup::RegisterTemplate(
      {kBootScene, kHomeScene, kLevelScene, kPackageViewScene, kChessEditorScene, kDebugDrawScene});
  pf::Button* button = PopupLook::AddButton(canvas, "DebugButton", "Debug", {-430, 330}, {170, 90},
                                            PopupLook::kNeutralArt, PopupLook::Palette::Decline);
  auto* controller = button->gameObject()->AddComponent<PellmoraKit::TestButtonController>();
  // Goes through a Ref, so a click does nothing once the controller is gone.
  button->onClick.Add([ref = pf::Ref<PellmoraKit::TestButtonController>(controller)] {
    if (auto* c = ref.Get()) c->TestButtonOnClick();
  });
  // The data is gathered anew at each call, so the dump shows the state of that moment and not of
  // when the map was built. Setup has to fill the object before either text is made from it.
  map->debugPlayerData = [] {
    PellmoraKit::PlayerData data;
    data.Setup();
    return std::make_pair(data.ToString(), data.gameStatistics.ToString());
  };
}

}  // namespace app
