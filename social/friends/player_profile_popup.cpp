/*
 * Builds the popup that shows another player's card and worn titles and lets the viewer send a
 * friend request. RegisterTemplate ties the builder to kKey, so it has to run before the popup is
 * opened by that key. The builder wires the component's references and buttons; Init then supplies
 * the uid, nickname and source. The add button works from the uid and source that Init stored, and
 * sends nothing while the uid is empty.
 */
#include "social/friends/player_profile_popup.h"

#include "characters/profile/profile_views.h"
#include "foundation/values.h"
#include "online/firebase_manager.h"
#include "online/resource_manager.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/ui/layout.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "social/friends/basic_player_info_renderer.h"
#include "ui/popups/popup_look.h"

namespace {

void LogCounted(const std::string& eventName, const std::optional<std::string>& source = std::nullopt,
                bool withSource = false) {
  FirebaseManager* analytics = FirebaseManager::Instance();
  if (!analytics) return;
  // withSource is separate from source so that an event can carry the parameter even when no
  // source is known; it is then logged as an empty string.
  if (withSource)
    analytics->Log(eventName, true, std::string("source"), source.value_or(""));
  else
    analytics->Log(eventName, true);
}

pf::GameObject* Build(pf::GameObject* parent) {
  using PopupLook::Palette;
  pf::GameObject* root = PopupLook::MakeRoot(parent, "PlayerProfilePopup", {1000, 1060});
  PopupLook::AddPanel(root);
  auto* popup = root->AddComponent<PlayerProfilePopup>();
  PopupLook::AddText(root, "Title", PopupLook::Tr("PlayerProfile"), {0, 440}, {760, 100}, 58, Palette::Title,
                     pf::TextAnchor::MiddleCenter, true);
  // The back is 860 by 230 and the card on it 800 by 190, which leaves a margin of 30 at each side
  // and 20 above and below.
  pf::GameObject* cardBack = PopupLook::Place(root, "Card", {0, 250}, {860, 230});
  PopupLook::AddSlicedArt(cardBack, PopupLook::kPanelArt, pf::Color{0.96f, 0.92f, 0.82f, 1});
  popup->basicPlayerInfoRenderer = BasicPlayerInfoRenderer::Build(cardBack, {0, 0}, {800, 190});
  PopupLook::AddText(root, "TitlesCaption", PopupLook::Tr("Titles"), {0, 90}, {760, 70}, 44, Palette::Body,
                     pf::TextAnchor::MiddleCenter, true);
  pf::GameObject* slots = PopupLook::Place(root, "Titles", {0, -150}, {960, 380});
  auto* row = slots->AddComponent<pf::HorizontalLayoutGroup>();
  row->spacing = 16;
  row->childAlignment = pf::TextAnchor::MiddleCenter;
  auto* titles = slots->AddComponent<TitlesPanel>();
  titles->titlesHolderT = slots;
  // Both title templates are looked up while the popup is being built, so they have to be
  // registered before that.
  titles->titleRendererPrefab = pf::Resources::GetTemplate("Profile/TitleSlot");
  titles->titleIconPrefab = pf::Resources::GetTemplate("Profile/TitleIcon");
  popup->titlesPanel = titles;
  pf::Button* add = PopupLook::AddButton(root, "AddFriendButton", PopupLook::Tr("AddFriend"), {0, -430}, {420, 120},
                                         PopupLook::kAcceptArt);
  PopupLook::OnClick(add, popup, [](PlayerProfilePopup& p) { p.AddFriendButtonOnClick(); });
  pf::Button* close = PopupLook::AddCloseButton(root);
  popup->closeButtonObj = close->gameObject();
  PopupLook::OnClick(close, popup, [](PlayerProfilePopup& p) { p.Close(); });
  return root;
}

}  // namespace

void PlayerProfilePopup::Init(const std::string& playerUid, const std::string& fullNickname,
                              const std::optional<std::string>& source) {
  uid = playerUid;
  openSource = source;
  if (BasicPlayerInfoRenderer* card = basicPlayerInfoRenderer.Get()) card->Init(fullNickname);
  // The titles come out of the same nickname string the card gets, so both views describe one
  // player state.
  if (TitlesPanel* titles = titlesPanel.Get()) titles->Init(Values::ParseNickName(fullNickname).titleNames, true);
}

void PlayerProfilePopup::AddFriendButtonOnClick() {
  pf::Log::Info(std::string("Is uid null ? ") + (uid.empty() ? "true" : "false"));
  pf::Log::Info("try add friend with uid : " + uid);
  if (uid.empty()) return;
  LogCounted("AddFriendByViewingProfile", openSource, true);
  if (ResourceManager* resources = ResourceManager::Instance()) resources->SendAddFriendRequest(uid);
  // Opened from "chat_message", this logs add_friend_by_profile_from_chat_message on top of the
  // general event; with no source only the general event is logged.
  if (openSource) LogCounted("add_friend_by_profile_from_" + *openSource);
}

void PlayerProfilePopup::RegisterTemplate() { pf::Resources::RegisterTemplate(kKey, Build); }
