#pragma once
// The developer popups of a developer build (none without the release flag): their templates, and
// one scene per popup that opens it on a plain screen ("DebugSwitchUserPopup", "DebugEventPopup",
// "FirebaseTestPopup", "DebugMailboxPopup").
#include "platform/core/engine.h"

namespace app {

void RegisterDeveloperPopups(pf::Engine& engine);

}  // namespace app
