#pragma once
// Invitations: the popup that tells how many invitation rewards the player has earned and shares
// the player's own invitation link (a short link of our back-end's link service for the deep link
// "invitedby=<player id>"), and the direct share of the fixed, impersonal invitation link. Its
// template is "Popups/InviteFriendPopup".
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "online/firestore_manager.h"
#include "ui/screens/popup.h"

namespace pf {
class Text;
}

// The answer of a short-link request.
struct ShortLinkAnswer {
  enum class Outcome { Done, Cancelled, Failed } outcome = Outcome::Failed;
  std::string shortLink, error;
  std::vector<std::string> warnings;
};

class InviteFriendPopup : public Popup {
 public:
  static constexpr int FRIEND_INVITE_REWARD_LIMIT = 10;
  static constexpr const char* kKey = "Popups/InviteFriendPopup";

  pf::Ref<pf::Text> inviteFriendDescriptionText;

  // The invitation rewards of the document (none without one), at most the limit.
  static int InvitationCount(const Orvik::FirestoreUserData* currentUserData);
  void Init(const Orvik::FirestoreUserData* currentUserData);
  // The button: the personal invitation.
  void InviteFriend() { InviteWithUid(); }
  void InviteWithUid();

  // "https://<package id>/?invitedby=<id>".
  static std::string DeepLink(const std::string& uid);
  // The long form of the dynamic link: the deep link with the link domain, the app identifiers
  // and the social preview.
  static std::string LongDynamicLink(const std::string& uid);
  // The short-link domain followed by "/invitation".
  static std::string FixedInvitationLink();
  // Shares the fixed link through the share sheet (the friend panel's button).
  static void DirectShareLink();
  // Asks the back-end's link service for the player's short link; done on the main thread.
  static void RequestShortLink(const std::string& longLink, std::function<void(const ShortLinkAnswer&)> done);

  static void RegisterTemplate();

 private:
  void OnShortLink(const ShortLinkAnswer& answer);
};
