#pragma once
// The addresses and names the invitations and the rate-us prompt use: the game's identifiers, its
// short-link domain, the preview picture of a shared link and the support mail address.
#include <string>

struct ShareSettings {
  std::string packageId = "game.pellmora";
  std::string iosBundleId = "game.pellmora.ios";
  std::string shortLinkDomain = "https://pellmora.link";
  std::string previewPicture = "https://pellmora.game/share/preview.png";
  std::string supportMail = "support@pellmora.game";

  // The running game's settings.
  static ShareSettings& Current();
};
