#pragma once
// Developer popup "Popups/DebugMailboxPopup": switches the game to the test account testUid (the
// identity switch), switches the display language, and writes test mails into the current
// player's mailbox.
#include <optional>
#include <string>
#include <vector>

#include "economy/firestore_mail.h"
#include "ui/screens/popup.h"

namespace PellmoraKit {

class DebugMailboxPopup : public Popup {
 public:
  static constexpr const char* kKey = "Popups/DebugMailboxPopup";
  static constexpr const char* kSentText = "A test mail is sent!";

  // The template sets it to the first test account this build keeps ("" when none).
  std::string testUid;

  void SwitchUserToTestUid();
  // "Japanese", "English" or "Chinese".
  void LanguageButtonOnclick(const std::string& language);
  void SendTestMail();
  void SendTestMailWithRewards();
  void SendTestMailWithLongDescription();

  // The default rewards: 100 coins, 10 gems and 2 of item 1; `rewards` replaces either.
  static FirestoreMail GetTestMailTemplate(bool isRead, bool isClaimed, bool hasDefaultReward, bool useLongDescription,
                                           const std::optional<std::vector<FirestoreReward>>& rewards);
  static FirestoreMail::Texts GetLocalizationDict(const std::string& jp, const std::string& en, const std::string& ch);

  static void RegisterTemplate();

 private:
  void Send(const FirestoreMail& mail);
};

}  // namespace PellmoraKit
