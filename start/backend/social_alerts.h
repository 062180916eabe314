#pragma once
// The social facade's alerts on the scene's screen.
namespace SocialAlerts {
// Hands ResourceManager the alerts of whichever screen the loaded scenes hold.
void Connect();
}  // namespace SocialAlerts
