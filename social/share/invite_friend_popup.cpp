/*
 * Shows the player's count of invitation rewards and shares invitation links. The personal path
 * runs in steps: the player id goes into a deep link, that into a long link, the back-end answers
 * with a short link, and OnShortLink hands it to the current share sheet. Each step waits for the
 * one before, and a failure ends the chain with a log entry. DirectShareLink skips all this and
 * shares a fixed link.
 */
#include "social/share/invite_friend_popup.h"

#include <algorithm>

#include "foundation/backend_client.h"
#include "foundation/game_context.h"
#include "foundation/localization.h"
#include "online/firebase_manager.h"
#include "online/orvik_stat.h"
#include "platform/cloud/cloud.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/ui/text.h"
#include "progression/story/story_manager.h"
#include "social/share/like_us_popup.h"
#include "social/share/share_settings.h"
#include "social/share/share_sheet.h"
#include "ui/popups/popup_look.h"

namespace {

// Without a story manager this does nothing. Calls come in pairs around a share: a block that is
// not lifted would leave the inputs blocked after the sheet has closed.
void BlockInputs(bool block) {
  if (PellmoraKit::StoryManager* stories = PellmoraKit::StoryManager::Instance()) stories->BlockInputs(block);
}

void LogCounted(const std::string& event) {
  if (FirebaseManager* analytics = FirebaseManager::Instance()) analytics->Log(event, true);
}

pf::GameObject* Build(pf::GameObject* parent) {
  using PopupLook::Palette;
  pf::GameObject* root = PopupLook::MakeRoot(parent, "InviteFriendPopup", {900, 820});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<InviteFriendPopup>();
  PopupLook::AddText(root, "Title", PopupLook::Tr("InviteFriendTitle"), {0, 300}, {720, 110}, 62, Palette::Title,
                     pf::TextAnchor::MiddleCenter, true);
  popup->inviteFriendDescriptionText = PopupLook::AddText(root, "Description", "", {0, 60}, {780, 320}, 40,
                                                          Palette::Body, pf::TextAnchor::MiddleCenter);
  pf::Button* invite = PopupLook::AddButton(root, "InviteFriendButton", PopupLook::Tr("InviteFriendButton"),
                                            {0, -270}, {520, 130}, PopupLook::kAcceptArt);
  PopupLook::OnClick(invite, popup, [](InviteFriendPopup& p) { p.InviteFriend(); });
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  PopupLook::OnClick(close, popup, [](InviteFriendPopup& p) { p.Close(); });
  return root;
}

}  // namespace

ShareSettings& ShareSettings::Current() { return GameContext::Current().Own<ShareSettings>(); }

// The cast gives std::min two ints to compare. With 12 rewards the result is 10, with 3 it is 3,
// and without a document it is 0.
int InviteFriendPopup::InvitationCount(const Orvik::FirestoreUserData* currentUserData) {
  if (!currentUserData) return 0;
  return std::min(static_cast<int>(currentUserData->InvitationRewards.size()), FRIEND_INVITE_REWARD_LIMIT);
}

// Puts the count in place of "$prop" in the translated text. The text is not refreshed later, so
// new data needs another Init.
void InviteFriendPopup::Init(const Orvik::FirestoreUserData* currentUserData) {
  if (pf::Text* text = inviteFriendDescriptionText.Get())
    text->text = Translations::Replace(Translations::Translate("InviteFriendDescription", "InviteFriendDescription"),
                                       {{"$prop", std::to_string(InvitationCount(currentUserData))}});
}

// The id goes in as it stands; escaping is left to LongDynamicLink, which escapes the whole deep
// link at once. Escaping it here too would encode it twice.
std::string InviteFriendPopup::DeepLink(const std::string& uid) {
  return "https://" + ShareSettings::Current().packageId + "/?invitedby=" + uid;
}

// Each value is escaped because it sits inside another query. The deep link's own "?invitedby="
// becomes "%3Finvitedby%3D", so it stays part of the link parameter, and an "&" in a translated
// title becomes "%26" instead of starting a new parameter. The domain is the base of the address
// and is not escaped.
std::string InviteFriendPopup::LongDynamicLink(const std::string& uid) {
  const ShareSettings& s = ShareSettings::Current();
  auto escape = LikeUsPopup::UriEscape;
  return s.shortLinkDomain + "/?link=" + escape(DeepLink(uid)) + "&apn=" + escape(s.packageId) +
         "&ibi=" + escape(s.iosBundleId) + "&st=" + escape(Translations::Translate("InvitationLinkTitle")) +
         "&sd=" + escape(Translations::Translate("InvitationLinkDescription")) + "&si=" + escape(s.previewPicture);
}

std::string InviteFriendPopup::FixedInvitationLink() { return ShareSettings::Current().shortLinkDomain + "/invitation"; }

void InviteFriendPopup::RequestShortLink(const std::string& longLink, std::function<void(const ShortLinkAnswer&)> done) {
  // The service keeps one unguessable short link per player and builds its deep link itself.
  BackendClient::Get().PostJson("/links/create", pf::Json{{"long_link", longLink}, {"path", "unguessable"}},
                                [done](const pf::Json* body, const std::string& error) {
                                  // The outcome starts as Failed, so the error branches need to
                                  // set only the message; Done is set once a string short link has
                                  // been found.
                                  ShortLinkAnswer answer;
                                  if (!body) {
                                    // A missing body with no message still gets a text, so the log
                                    // entry says something.
                                    answer.error = error.empty() ? "no answer" : error;
                                  } else if (!body->contains("short_link") || !(*body)["short_link"].is_string()) {
                                    answer.error = "the answer has no short link";
                                  } else {
                                    answer.outcome = ShortLinkAnswer::Outcome::Done;
                                    answer.shortLink = (*body)["short_link"].get<std::string>();
                                    // Warnings are optional and do not change the outcome. Entries
                                    // that are not strings are skipped.
                                    if (body->contains("warnings") && (*body)["warnings"].is_array())
                                      for (const pf::Json& w : (*body)["warnings"])
                                        if (w.is_string()) answer.warnings.push_back(w.get<std::string>());
                                  }
                                  if (done) done(answer);
                                });
}

// Without an id there is nobody to credit, so it stops before the click is counted or the back-end
// asked.
void InviteFriendPopup::InviteWithUid() {
  const std::string uid = OrvikStat::TrimmedUid();
  if (uid.empty()) {
    pf::Log::Error("Has no valid uid");
    return;
  }
  LogCounted("invite_friend_button_onclick");
  pf::Log::Warning("Invite friend!");
  const std::string longLink = LongDynamicLink(uid);
  pf::Log::Info("long dynamic link : " + longLink);
  // The answer comes later, when the popup may already be closed. The reference is tested in the
  // callback, and an answer for a popup that is gone is dropped without opening a share sheet.
  pf::Ref<InviteFriendPopup> self(this);
  RequestShortLink(longLink, [self](const ShortLinkAnswer& answer) {
    if (self) self->OnShortLink(answer);
  });
}

void InviteFriendPopup::OnShortLink(const ShortLinkAnswer& answer) {
  if (answer.outcome == ShortLinkAnswer::Outcome::Cancelled) {
    pf::Log::Error("the short link request was cancelled");
    return;
  }
  if (answer.outcome == ShortLinkAnswer::Outcome::Failed) {
    pf::Log::Error("the short link request failed: " + answer.error);
    return;
  }
  pf::Log::Info("Generated short link " + answer.shortLink);
  if (!answer.warnings.empty()) {
    pf::Log::Warning("Warnings during generating short link!");
    for (const std::string& warning : answer.warnings) pf::Log::Warning(warning);
  }
  // Blocked only after both failure returns, so a failed request leaves the inputs as they were.
  // The share callback lifts the block for shared and cancelled alike.
  BlockInputs(true);
  ShareRequest request{"", Translations::Translate("InvitationMessageTitle"), Translations::Translate("InvitationMessage"),
                       answer.shortLink};
  // The callback captures nothing of the popup, so it can finish its work even if the popup is
  // closed while the sheet is open.
  ShareSheets::Current().Share(request, [](ShareResult result, const std::string& target) {
    ShareSheets::LogResult(result, target);
    if (result == ShareResult::Shared) LogCounted("invite_friend_shared");
    BlockInputs(false);
  });
}

// Needs neither a player id nor a back-end request, and as a static method it works without an
// open popup.
void InviteFriendPopup::DirectShareLink() {
  ShareRequest request{"", Translations::Translate("DirectInvitationSubject"), Translations::Translate("DirectInvitationText"),
                       FixedInvitationLink()};
  ShareSheets::Current().Share(request, [](ShareResult result, const std::string& target) {
    ShareSheets::LogResult(result, target);
    BlockInputs(false);
  });
}

void InviteFriendPopup::RegisterTemplate() { pf::Resources::RegisterTemplate(kKey, Build); }
