/*
 * Routes a tap on a text link: the link is split at slashes, its first token picks the handler,
 * and the rest goes to the character handler, which reaches the popup through ScreenLinks. A false
 * result at any stage travels back to the tap handler, which then runs the fallback action.
 */
#include "ui/screens/deep_link.h"

#include "online/firebase_manager.h"
#include "platform/core/log.h"
#include "platform/ui/text.h"
#include "ui/screens/base_screen.h"
#include "ui/screens/screen_links.h"

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> tokens;
  size_t from = 0;
  while (true) {
    const size_t at = text.find(separator, from);
    // Even an empty text yields one token, so the caller can read front() without a check;
    // "character/" yields "character" and "".
    tokens.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return tokens;
    from = at + 1;
  }
}

}  // namespace

void UGUIDeepLink::OnPointerClick(pf::PointerEventData& e) {
  pf::Text* label = GetComponent<pf::Text>();
  const std::string link = label ? label->FindLinkAt(e.position) : "";
  if (!link.empty() && ProcessDeepLink(link)) return;
  if (fallbackAction) fallbackAction();
}

bool UGUIDeepLink::ProcessDeepLink(const std::string& linkId) {
  std::vector<std::string> tokens = Split(linkId, '/');
  if (tokens.front() != kCharacterTag) return false;
  tokens.erase(tokens.begin());
  return ProcessCharacterTag(tokens);
}

bool UGUIDeepLink::ProcessCharacterTag(const std::vector<std::string>& tokens) {
  if (tokens.empty()) return false;
  const std::string& name = tokens.front();
  ScreenLinks& links = ScreenLinks::Get();
  if (!links.isCharacterName(name)) return false;
  if (BaseScreen* screen = BaseScreen::Current()) {
    links.openCharacterInfo(*screen, name);
    if (FirebaseManager* analytics = FirebaseManager::Instance()) analytics->Log(kClickEvent, true);
  } else {
    // A known character counts as handled even with no screen to show it on, so the fallback stays
    // quiet.
    pf::Log::Warning("no screen to show the character " + name + " on");
  }
  return true;
}
