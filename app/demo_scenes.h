#pragma once
// Scenes that show one part of the game on its own, for looking at and for screenshots.
#include "platform/core/engine.h"

namespace app {

// "PopupDemo": a screen with two popups, the lower one closed again. "RewardDemo" and
// "InventoryDemo": the reward popup and the inventory under the top bar. "LoadingDemo": goes to
// the game screen through the loading screen at once. "SocialDemo" and "SocialPendingDemo": the
// social tab's friend and pending lists (app/social_demo.h). "MailboxDemo" and "MailDetailDemo": the
// notice popup's mailbox and a mail's detail over a sample box.
void RegisterDemoScenes(pf::Engine& engine);

}  // namespace app
