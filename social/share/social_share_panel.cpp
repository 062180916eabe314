/*
 * Runs a panel whose three buttons share the screen through the share sheet, the social network or
 * the microblog. Build creates the widgets, and Init then supplies the title and the tokens that
 * the share methods translate when pressed. The sheet route captures the screen itself and blocks
 * input until the sheet answers; the other two leave login and capture to their managers.
 */
#include "social/share/social_share_panel.h"

#include "foundation/localization.h"
#include "online/firebase_manager.h"
#include "platform/core/log.h"
#include "platform/storage/prefs.h"
#include "platform/ui/text.h"
#include "progression/story/story_manager.h"
#include "social/share/screenshot_utils.h"
#include "social/share/share_sheet.h"
#include "social/share/social_managers.h"
#include "start/account/version_checker.h"
#include "ui/popups/popup_look.h"
#include "ui/screens/base_screen.h"

namespace {

std::string Tr(const std::string& token) { return Translations::Translate(token, token); }

void LogCounted(const std::string& event) {
  if (FirebaseManager* analytics = FirebaseManager::Instance()) analytics->Log(event, true);
}

// Calls come in pairs: ShareScreenShotRoutine blocks, and the sheet's answer releases. Without a
// story manager nothing happens.
void BlockInputs(bool block) {
  if (PellmoraKit::StoryManager* stories = PellmoraKit::StoryManager::Instance()) stories->BlockInputs(block);
}

void LogTokens(const std::vector<std::string>& tokens) {
  for (const std::string& token : tokens) pf::Log::Info("tag token : " + token);
}

}  // namespace

// The title is translated once here, while the text and hashtag tokens are kept raw and translated
// at each share.
void SocialSharePanel::Init(const std::string& shareTitleToken, const std::string& token,
                            std::vector<std::string> hashTags) {
  shareTitle = Tr(shareTitleToken);
  textToken = token;
  hashTagTokens = std::move(hashTags);
  if (pf::Text* title = shareTitleText.Get()) title->text = shareTitle;
}

// A text "Look!" with tags Luna and Star gives "Look!", a line break and "#Luna #Star " with its
// trailing space. With no tags the line break still ends the text.
std::string SocialSharePanel::ShareText(const std::string& token, const std::vector<std::string>& hashTags) {
  std::string text = Tr(token) + "\n";
  for (const std::string& tag : hashTags) text += "#" + Tr(tag) + " ";
  return text;
}

std::vector<std::string> SocialSharePanel::PostHashtags(const std::vector<std::string>& hashTags) {
  std::vector<std::string> tags;
  for (const std::string& tag : hashTags) tags.push_back("#" + Tr(tag));
  return tags;
}

std::string SocialSharePanel::SharePicturePath() { return pf::PlayerPrefs::DataFolder() + "/cache/share.png"; }

void SocialSharePanel::ShareScreenShot() {
  LogCounted("share_screen_shot_onclick");
  pf::Log::Info("share screen shot button is pressed!");
  StartCoroutine(ShareScreenShotRoutine());
}

pf::Routine SocialSharePanel::ShareScreenShotRoutine() {
  BlockInputs(true);
  // At the end of this frame the last finished frame is still the one without the block.
  co_await pf::WaitForEndOfFrame{};
  const std::string path = SharePicturePath();
  // A failed write does not stop the share: the request then carries an empty file, and the text
  // and store address still go out.
  const bool written = ScreenShotUtils::WriteScreen(path);
  ShareRequest request{written ? path : std::string(), "", ShareText(textToken, hashTagTokens),
                       VersionChecker::StorePageUrl()};
  // The answer captures nothing from the panel, so it works even if the panel is gone by then.
  // Input is released before the result is looked at, for Shared and Cancelled alike; a sheet that
  // never calls done would leave it blocked.
  ShareSheets::Current().Share(request, [](ShareResult result, const std::string& target) {
    ShareSheets::LogResult(result, target);
    BlockInputs(false);
    if (result == ShareResult::Shared) LogCounted("share_screen_shot_shared");
  });
}

void SocialSharePanel::FacebookShare() {
  LogTokens(hashTagTokens);
  const std::string text = ShareText(textToken, hashTagTokens);
  pf::Log::Info("hash tags text : " + text);
  // The text with its hashtags travels as the description; there is no address and the title is
  // empty.
  if (FacebookManager* network = FacebookManager::Instance())
    network->FacebookShareWithScreenShot(std::nullopt, "", text, {});
}

void SocialSharePanel::TweetShare() {
  LogTokens(hashTagTokens);
  const std::vector<std::string> tags = PostHashtags(hashTagTokens);
  std::string joined;
  // The separator is skipped while joined is empty, so two tags log as "#Luna, #Star".
  for (const std::string& tag : tags) joined += (joined.empty() ? "" : ", ") + tag;
  pf::Log::Info("hash tags : " + joined);
  TwitterManager* microblog = TwitterManager::Instance();
  if (!microblog) return;
  // The tags go separately, so the text is translated alone rather than through ShareText. Only a
  // failure is answered, with an alert; success and cancel are ignored.
  microblog->ShareWithScreenShot(Tr(textToken), tags, {}, [](const std::string&) {
    if (BaseScreen* screen = BaseScreen::Current()) screen->OpenNetworkErrorAlert();
  }, {});
}

SocialSharePanel* SocialSharePanel::Build(pf::GameObject* parent, pf::Vec2 center) {
  using PopupLook::Palette;
  pf::GameObject* root = PopupLook::Place(parent, "SocialSharePanel", center, {900, 250});
  auto* panel = root->AddComponent<SocialSharePanel>();
  panel->shareTitleText = PopupLook::AddText(root, "Title", "", {0, 80}, {860, 70}, 40, Palette::Label,
                                             pf::TextAnchor::MiddleCenter, true);
  // Each row pairs a button with the method it calls. Steps of 290 with buttons 270 wide leave 20
  // between neighbours.
  const struct {
    const char* name;
    const char* token;
    float x;
    void (SocialSharePanel::*action)();
  } buttons[] = {{"ShareScreenShotButton", "ShareWithSheet", -290, &SocialSharePanel::ShareScreenShot},
                 {"FacebookShareButton", "ShareToNetwork", 0, &SocialSharePanel::FacebookShare},
                 {"TweetShareButton", "ShareToMicroblog", 290, &SocialSharePanel::TweetShare}};
  for (const auto& b : buttons) {
    pf::Button* button = PopupLook::AddButton(root, b.name, Tr(b.token), {b.x, -40}, {270, 110}, PopupLook::kNeutralArt);
    // The method pointer is copied into the handler because the table and b are gone once Build
    // returns.
    PopupLook::OnClick(button, panel, [action = b.action](SocialSharePanel& p) { (p.*action)(); });
  }
  return panel;
}
