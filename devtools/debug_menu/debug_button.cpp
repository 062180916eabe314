/*
 * Hides the debug controls in a release version and opens the debug popup on the current screen;
 * without a screen the press does nothing.
 */
#include "devtools/debug_menu/debug_button.h"

#include "devtools/debug_menu/debug_popup.h"
#include "foundation/values.h"
#include "ui/screens/base_screen.h"

namespace PellmoraKit {

void TestButtonController::Start() { gameObject()->SetActive(!Values::IsReleaseVersion); }

void TestButtonController::TestButtonOnClick() {
  if (BaseScreen* screen = BaseScreen::Current()) screen->OpenPopup(DebugPopup::kKey);
}

void DebugButton::Awake() { gameObject()->SetActive(!Values::IsReleaseVersion); }

}  // namespace PellmoraKit
