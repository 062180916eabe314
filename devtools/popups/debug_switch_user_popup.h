#pragma once
// Developer popup "Popups/DebugSwitchUserPopup": switches the game to one of the test accounts,
// makes the other test players mutual friends of the current one, and empties the test players'
// user documents. The template fills both id lists with the test accounts this build keeps.
#include <string>
#include <vector>

#include "ui/screens/popup.h"

namespace PellmoraKit {

class DebugSwitchUserPopup : public Popup {
 public:
  static constexpr const char* kKey = "Popups/DebugSwitchUserPopup";
  // The most switch buttons the template lays out.
  static constexpr int kMaxSwitchButtons = 6;

  std::vector<std::string> testUserIds;
  std::vector<std::string> otherUserIds;

  // The identity switch to testUserIds[testUserIdx]; an index outside the list does nothing.
  void SwitchUserButtonOnClick(int testUserIdx);
  // Each id of otherUserIds, in order, becomes a friend of the current player and the other way.
  void AddOtherUserAsFriends();
  // Each id of testUserIds, in order: its user document is replaced by an empty one.
  void ResetTestUserProfiles();

  static void RegisterTemplate();
};

}  // namespace PellmoraKit
