#pragma once
// Another player's profile: the card, the titles the player wears (display only) and the button
// that sends a friend request. Its template is "Popups/PlayerProfilePopup".
#include <optional>
#include <string>

#include "platform/core/object.h"
#include "ui/screens/popup.h"

class BasicPlayerInfoRenderer;
class TitlesPanel;

class PlayerProfilePopup : public Popup {
 public:
  static constexpr const char* kKey = "Popups/PlayerProfilePopup";

  pf::Ref<BasicPlayerInfoRenderer> basicPlayerInfoRenderer;
  pf::Ref<TitlesPanel> titlesPanel;
  std::string uid;
  // Who opened it ("chat_message"), or none.
  std::optional<std::string> openSource;

  void Init(const std::string& uid, const std::string& fullNickname, const std::optional<std::string>& openSource);
  void AddFriendButtonOnClick();

  static void RegisterTemplate();
};
