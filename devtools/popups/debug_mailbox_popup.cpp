/*
 * Builds the mailbox popup and composes and sends its test mails. Build stores the first kept test
 * account in the popup and wires the buttons; a press on a mail button makes a mail with
 * GetTestMailTemplate, whose flags choose the rewards and the long text, and passes it to Send.
 * Send writes it to the mailbox of whoever is the current player at the press, so after a finished
 * identity switch the mail goes to the new id. Success shows an alert, failure a log line.
 */
#include "devtools/popups/debug_mailbox_popup.h"

#include "devtools/popups/identity_switch.h"
#include "devtools/popups/test_accounts.h"
#include "foundation/localization.h"
#include "online/resource_manager.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "social/mailbox/mailbox_manager.h"
#include "ui/popups/popup_look.h"
#include "ui/screens/base_screen.h"

namespace PellmoraKit {
namespace {

// The separator goes before each copy but the first, so "ab" three times gives "ab ab ab" with no
// space at either end. A count of zero or less gives an empty string.
std::string Repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += (i ? " " : "") + text;
  return out;
}

pf::GameObject* Build(pf::GameObject* parent) {
  using PopupLook::Palette;
  pf::GameObject* root = PopupLook::MakeRoot(parent, "DebugMailboxPopup", {1000, 1400});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<DebugMailboxPopup>();
  const std::vector<std::string> ids = TestAccounts::Ids();
  // front() on an empty vector is undefined, so the empty list is handled first; the empty testUid
  // then also selects the button's label.
  popup->testUid = ids.empty() ? "" : ids.front();
  PopupLook::AddText(root, "Title", "Mailbox debug", {0, 590}, {800, 100}, 58, Palette::Title,
                     pf::TextAnchor::MiddleCenter, true);
  pf::Button* switchUser = PopupLook::AddButton(
      root, "SwitchUserButton", popup->testUid.empty() ? "No test account kept" : "Switch to " + popup->testUid,
      {0, 440}, {680, 110}, PopupLook::kAcceptArt);
  PopupLook::OnClick(switchUser, popup, [](DebugMailboxPopup& p) { p.SwitchUserToTestUid(); });
  const char* languages[] = {"Japanese", "English", "Chinese"};
  for (int i = 0; i < 3; ++i) {
    const std::string language = languages[i];
    // The x positions come out as -310, 0 and 310; with buttons 295 wide that leaves gaps of 15.
    pf::Button* button = PopupLook::AddButton(root, language + "Button", language, {-310.f + 310.f * i, 280},
                                              {295, 100}, PopupLook::kAcceptArt);
    // The string is captured by value because the press comes after this turn of the loop, when
    // the local is gone.
    PopupLook::OnClick(button, popup, [language](DebugMailboxPopup& p) { p.LanguageButtonOnclick(language); });
  }
  struct Action {
    const char* name;
    const char* label;
    void (DebugMailboxPopup::*run)();
  };
  const Action actions[] = {{"SendTestMailButton", "Send test mail", &DebugMailboxPopup::SendTestMail},
                            {"SendRewardMailButton", "Send mail with rewards", &DebugMailboxPopup::SendTestMailWithRewards},
                            {"SendLongMailButton", "Send long mail", &DebugMailboxPopup::SendTestMailWithLongDescription}};
  float y = 80;
  for (const Action& action : actions) {
    pf::Button* button = PopupLook::AddButton(root, action.name, action.label, {0, y}, {680, 110}, PopupLook::kAcceptArt);
    // Only the member pointer is copied into the handler, since the actions table ends with Build.
    // The buttons land at y 80, -70 and -220.
    PopupLook::OnClick(button, popup, [run = action.run](DebugMailboxPopup& p) { (p.*run)(); });
    y -= 150;
  }
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  PopupLook::OnClick(close, popup, [](DebugMailboxPopup& p) { p.Close(); });
  return root;
}

}  // namespace

void DebugMailboxPopup::SwitchUserToTestUid() { IdentitySwitch::Run(testUid, ParentScreen.Get()); }

void DebugMailboxPopup::LanguageButtonOnclick(const std::string& language) { Translations::SetCurrentLanguage(language); }

void DebugMailboxPopup::SendTestMail() { Send(GetTestMailTemplate(false, false, false, false, std::nullopt)); }
void DebugMailboxPopup::SendTestMailWithRewards() { Send(GetTestMailTemplate(false, false, true, false, std::nullopt)); }
void DebugMailboxPopup::SendTestMailWithLongDescription() {
  Send(GetTestMailTemplate(false, false, false, true, std::nullopt));
}

void DebugMailboxPopup::Send(const FirestoreMail& mail) {
  MailboxManager* mailbox = MailboxManager::Instance();
  const std::string uid = ResourceManager::Uid();
  if (!mailbox || uid.empty()) {
    pf::Log::Error("test mail: no mailbox or no player id");
    return;
  }
  // The write can finish when the screen is already gone, so it is held as a pf::Ref and looked up
  // again in the callback; a destroyed screen is replaced by another BaseScreen found in the
  // scene, and with none the alert is dropped.
  pf::Ref<BaseScreen> screen(ParentScreen.Get());
  mailbox->AddMailAsync(uid, mail).Then([screen](const auto& added) {
    if (added.Failed()) return pf::Log::Error("test mail not written: " + added.Error());
    BaseScreen* target = screen.Get();
    if (!target) target = pf::GameObject::FindObjectOfType<BaseScreen>();
    if (target) target->ShowAlertString(kSentText);
  });
}

FirestoreMail::Texts DebugMailboxPopup::GetLocalizationDict(const std::string& jp, const std::string& en,
                                                            const std::string& ch) {
  return {{"Japanese", jp}, {"English", en}, {"Chinese", ch}};
}

FirestoreMail DebugMailboxPopup::GetTestMailTemplate(bool isRead, bool isClaimed, bool hasDefaultReward,
                                                     bool useLongDescription,
                                                     const std::optional<std::vector<FirestoreReward>>& rewards) {
  FirestoreMail mail;
  mail.Title = GetLocalizationDict("タイトル", "title", "標題");
  mail.ShortDescription = GetLocalizationDict("あらすじ", "Short description", "簡述");
  mail.Description =
      useLongDescription
          ? GetLocalizationDict(
                Repeated("これはテストメールです、なるべく長くしたいのでコピーペーストでやります。", 10),
                Repeated("This is the test mail and in order to make this description long, copy and paste method "
                         "is applied.",
                         10),
                Repeated("這是測試用內文，為了讓內文足夠長因此使用了複製貼上大法。", 20))
          : GetLocalizationDict("詳しい内容", "Detailed description", "詳細內文");
  mail.Date = Orvik::Timestamp::Now();
  mail.IsRead = isRead;
  mail.IsClaimed = isClaimed;
  if (hasDefaultReward) mail.Rewards = std::vector<FirestoreReward>{{"Coin", -1, 100}, {"Gem", -1, 10}, {"Item", 1, 2}};
  // Applied last so that given rewards win over the default ones. The optional, not the list's
  // length, decides: an empty list replaces the default with no rewards, while std::nullopt leaves
  // it in place.
  if (rewards) mail.Rewards = rewards;
  return mail;
}

void DebugMailboxPopup::RegisterTemplate() { pf::Resources::RegisterTemplate(kKey, Build); }

}  // namespace PellmoraKit
