/*
 * Runs the rating prompt and builds the feedback mail address. Later and close set the skip flag
 * and close the popup; the dislike answer sets the rated flag, opens a mail and closes. The like
 * answer opens the store page but leaves the popup open with isUserJustRated set, and
 * OnApplicationPause finishes the job when the game resumes. UriEscape is also used for building
 * invitation links.
 */
#include "social/share/like_us_popup.h"

#include <cctype>

#include "foundation/localization.h"
#include "foundation/values.h"
#include "online/firebase_manager.h"
#include "platform/core/desktop.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/ui/text.h"
#include "social/share/share_settings.h"
#include "start/account/version_checker.h"
#include "ui/popups/popup_look.h"

namespace {

pf::GameObject* Build(pf::GameObject* parent) {
  using PopupLook::Palette;
  pf::GameObject* root = PopupLook::MakeRoot(parent, "LikeUsPopup", {900, 880});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<LikeUsPopup>();
  popup->rateUsTitleText = PopupLook::AddText(root, "Title", PopupLook::Tr("RateUsTitle"), {0, 330}, {720, 110}, 62,
                                              Palette::Title, pf::TextAnchor::MiddleCenter, true);
  PopupLook::AddText(root, "Question", PopupLook::Tr("RateUsQuestion"), {0, 160}, {760, 200}, 42, Palette::Body,
                     pf::TextAnchor::MiddleCenter);
  pf::Button* like = PopupLook::AddButton(root, "LikeButton", PopupLook::Tr("RateUsLike"), {0, -40}, {560, 120},
                                          PopupLook::kAcceptArt);
  PopupLook::OnClick(like, popup, [](LikeUsPopup& p) { p.LikeButtonOnClick(); });
  pf::Button* notLike = PopupLook::AddButton(root, "NotLikeButton", PopupLook::Tr("RateUsNotLike"), {0, -180},
                                             {560, 120}, PopupLook::kNeutralArt, Palette::Decline);
  PopupLook::OnClick(notLike, popup, [](LikeUsPopup& p) { p.NotLikeButtonOnClick(); });
  pf::Button* later = PopupLook::AddButton(root, "LaterButton", PopupLook::Tr("RateUsLater"), {0, -320}, {560, 120},
                                           PopupLook::kNeutralArt);
  PopupLook::OnClick(later, popup, [](LikeUsPopup& p) { p.LaterButtonOnClick(); });
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  PopupLook::OnClick(close, popup, [](LikeUsPopup& p) { p.OnCloseButtonPressed(); });
  return root;
}

}  // namespace

// Works byte by byte, so a character of several UTF-8 bytes gives several escapes: "é" is C3 A9
// and becomes "%C3%A9". A space, 0x20, splits into 2 and 0 and becomes "%20".
std::string LikeUsPopup::UriEscape(const std::string& text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  // The bytes must be unsigned: a negative char is not a valid argument for isalnum, and shifting
  // it would give an index outside kHex.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Subject and body are escaped so that spaces, line breaks or an "&" in a translation cannot cut
// the mail short or start another field.
std::string LikeUsPopup::FeedbackMailAddress() {
  return "mailto:" + ShareSettings::Current().supportMail + "?subject=" +
         UriEscape(Translations::Translate("DontLikeMailTitle")) + "&body=" +
         UriEscape(Translations::Translate("DontLikeMailContent"));
}

void LikeUsPopup::OnCloseButtonPressed() {
  Values::SetTriggered(Values::SKIP_RATED);
  Close();
}

void LikeUsPopup::LaterButtonOnClick() {
  Values::SetTriggered(Values::SKIP_RATED);
  Close();
}

// Sets the same flag as the like answer, so a player who chose the feedback mail counts as having
// answered.
void LikeUsPopup::NotLikeButtonOnClick() {
  Values::SetTriggered(Values::HAS_RATED);
  pf::Desktop::OpenUrl(FeedbackMailAddress());
  Close();
}

// HAS_RATED is set at the click, so it does not depend on the player coming back. The popup stays
// open, because the return callback belongs to the moment the game resumes.
void LikeUsPopup::LikeButtonOnClick() {
  if (FirebaseManager* analytics = FirebaseManager::Instance()) analytics->Log("click_rateus_button", true);
  pf::Desktop::OpenUrl(VersionChecker::StorePageUrl());
  Values::SetTriggered(Values::HAS_RATED);
  pf::Log::Info("is user just rated is set to be true");
  isUserJustRated = true;
}

void LikeUsPopup::OnApplicationPause(bool pause) {
  pf::Log::Info(std::string("pause : ") + (pause ? "true" : "false"));
  // Leaving for the store arrives as pause = true and must keep the flag for the return. A resume
  // without a like click before it is ignored too, so switching apps does not close the prompt.
  if (pause || !isUserJustRated) return;
  // Cleared first, so a later resume cannot close the popup or run the callback a second time.
  isUserJustRated = false;
  Close();
  pf::Log::Info("rate us callback is fired!");
  if (rateUsReturnCallback) rateUsReturnCallback();
}

void LikeUsPopup::RegisterTemplate() { pf::Resources::RegisterTemplate("Popups/LikeUsPopup", Build); }
