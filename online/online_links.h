#pragma once
// What online asks of the folders above it: the screen for the social facade's alerts, the
// services that start with the cloud, the advertisement preload before a game and the purchase
// analytics' open-type prefix. Filled once by app/.
#include <string>

#include "foundation/links.h"

class SocialAlertHost;

struct OnlineLinks : LinkTable {
  OnlineLinks() : LinkTable("OnlineLinks") {}

  // The scene's screen for the social facade's alerts; null away from a screen.
  Link<SocialAlertHost*()> alertHost{*this, "alertHost"};
  // Starts the services of higher folders that come up with the cloud (mailbox, chat).
  Link<void()> startSocialServices{*this, "startSocialServices"};
  // Runs first in every OrvikStat::SendGameStart (the advertisement rules' interstitial preload).
  Link<void()> beforeGameStart{*this, "beforeGameStart"};
  // The open-type prefix of purchases ("out_of_bubbles_" while such a popup is open); "" for none.
  Link<std::string()> openTypePrefix{*this, "openTypePrefix"};

  static OnlineLinks& Get() { return GameContext::Current().Links<OnlineLinks>(); }
};
