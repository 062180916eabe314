#pragma once
// The social facade's alerts on the scene's screen.
class SocialAlertHost;

namespace SocialAlerts {
// The alerts of whichever screen the loaded scenes hold; null without a screen. What app/ hands
// OnlineLinks::alertHost.
SocialAlertHost* Host();
}  // namespace SocialAlerts
