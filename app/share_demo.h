#pragma once
// Screens that show the sharing parts on their own, with a throw-away save: "ShareOverlayDemo"
// presses a share panel's share button (the overlay comes up with the captured screen),
// "LikeUsDemo" opens the rate-us prompt and "InviteFriendDemo" the invitation popup.
#include <string>

#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "ui/screens/base_screen.h"

class SocialSharePanel;

class ShareDemoScreen : public BaseScreen {
 public:
  static constexpr const char* kOverlayScene = "ShareOverlayDemo";
  static constexpr const char* kLikeUsScene = "LikeUsDemo";
  static constexpr const char* kInviteScene = "InviteFriendDemo";

  std::string popupName;  // empty: the share overlay
  pf::Ref<SocialSharePanel> sharePanel;

  void Start() override;
  static void Register(pf::Engine& engine);

 private:
  static void Build(const std::string& popupName);
  pf::Routine Script();
};
