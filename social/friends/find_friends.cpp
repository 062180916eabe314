/*
 * Finds players in two asynchronous steps: ResourceManager delivers ids with their documents, then
 * OrvikStat delivers the nicknames, and rows are built once both have arrived. SearchFriendPanel
 * and AddFriendPopup keep no list of their own; they drive a FriendRecommendationPanel, whose
 * counters queries and results let just the newest query and the newest nickname reply through.
 * Replies reach their panel or popup through a pf::Ref that is tested first, since it may be gone
 * by then. Init has to store currentUserData before a refresh or a typed search can ask for
 * anything.
 */
#include "social/friends/find_friends.h"

#include "foundation/localization.h"
#include "online/firebase_manager.h"
#include "online/resource_manager.h"
#include "platform/core/log.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "social/friends/basic_player_info_renderer.h"
#include "social/friends/friend_rules.h"
#include "social/friends/player_profile_popup.h"
#include "ui/screens/base_screen.h"

namespace {

void LogCounted(const std::string& eventName) {
  if (FirebaseManager* analytics = FirebaseManager::Instance()) analytics->Log(eventName, true);
}

// A null object is passed over, so callers can hand in Get() of a reference that was not set.
void Show(pf::GameObject* object, bool show) {
  if (object) object->SetActive(show);
}

}  // namespace

void ShowInvalidIdAlertOn(BaseScreen* screen) {
  if (screen) screen->ShowAlertString(Translations::Translate("InvalidIdAlert", "InvalidIdAlert"));
}

// ---- Row ----

void FriendRecommendRenderer::Init(const std::string& uid, const std::string& name) {
  friendUid = uid;
  nickName = name;
  if (BasicPlayerInfoRenderer* card = basicPlayerInfoRenderer.Get()) card->Init(nickName);
  if (pf::Text* text = uidText.Get()) text->text = friendUid;
}

void FriendRecommendRenderer::ShowPlayerProfile() {
  BaseScreen* screen = BaseScreen::Current();
  if (!screen) return;
  // Copied so that the popup's initialiser holds its own strings and does not depend on this row.
  const std::string uid = friendUid, name = nickName;
  screen->OpenPopup<PlayerProfilePopup>(PlayerProfilePopup::kKey,
                                        [uid, name](PlayerProfilePopup* popup) { popup->Init(uid, name, std::nullopt); });
}

void FriendRecommendRenderer::SendFriendRequest() {
  LogCounted("AddFriendByRecommendation");
  if (ResourceManager* resources = ResourceManager::Instance()) resources->SendAddFriendRequest(friendUid);
  // Hidden before Destroy so that RowCount, which counts active rows, leaves it out right away.
  gameObject()->SetActive(false);
  pf::Destroy(gameObject());
}

// ---- Recommendation list ----

void FriendRecommendationPanel::Init(const Orvik::FirestoreUserData* userData, bool nextPage) {
  // Hidden while the query runs; RenderPlayerInfos shows it again if the answer yields no row.
  Show(noSearchResultTextObj.Get(), false);
  if (!userData) {
    pf::Log::Error("null currentUserData!");
    return;
  }
  // On a refresh userData points at currentUserData itself, and this assigns the member to itself.
  currentUserData = *userData;
  ResourceManager* resources = ResourceManager::Instance();
  if (!resources) return;
  resources->GetRecommendationPlayerData(*userData, displayNum, NextReceiver(), nextPage);
}

std::function<void(const Orvik::PlayerDocs&)> FriendRecommendationPanel::NextReceiver() {
  // The receiver remembers its own number. If the recommendations were query 1 and a typed search
  // becomes query 2, the receiver holding 1 no longer matches queries and its late answer is
  // discarded.
  const int query = ++queries;
  pf::Ref<FriendRecommendationPanel> self(this);
  return [self, query](const Orvik::PlayerDocs& docs) {
    FriendRecommendationPanel* panel = self.Get();
    if (panel && query == panel->queries) panel->OnPlayerDataReceived(docs);
  };
}

void FriendRecommendationPanel::OnPlayerDataReceived(const Orvik::PlayerDocs& docs) {
  playerDatas = docs;
  // Numbers this set of players. A nickname reply for an older set would be matched against the
  // new playerDatas, and the ids it lacks would lose their rows.
  const int result = ++results;
  std::vector<std::string> ids;
  for (const auto& [id, doc] : docs) ids.push_back(id);
  OrvikStat* stat = OrvikStat::Instance();
  if (!stat) return;
  pf::Ref<FriendRecommendationPanel> self(this);
  stat->SendBatchUserGetBasicInformation(
      ids,
      [self, result](const OrvikStat::BatchedUserBasicInfo* info) {
        FriendRecommendationPanel* panel = self.Get();
        if (panel && result == panel->results) panel->RenderPlayerInfos(info);
      },
      [](const std::string& error) { pf::Log::Error("get batch info failed : " + error); });
}

void FriendRecommendationPanel::RemoveRows() {
  if (pf::GameObject* holder = playerInfoRenderersHolderT.Get())
    for (int i = holder->transform().childCount() - 1; i >= 0; --i)
      pf::DestroyImmediate(holder->transform().GetChild(i)->gameObject());
}

// Rows hidden by SendFriendRequest and children without the renderer are not counted.
int FriendRecommendationPanel::RowCount() const {
  int rows = 0;
  if (pf::GameObject* holder = playerInfoRenderersHolderT.Get())
    for (int i = 0; i < holder->transform().childCount(); ++i)
      if (pf::GameObject* row = holder->transform().GetChild(i)->gameObject();
          row->activeSelf() && row->GetComponent<FriendRecommendRenderer>())
        ++rows;
  return rows;
}

void FriendRecommendationPanel::RenderPlayerInfos(const OrvikStat::BatchedUserBasicInfo* info) {
  // A null reply ends here, before RemoveRows, so whatever the list shows stays.
  if (!info) {
    pf::Log::Error("null batched user basic info");
    return;
  }
  const std::map<std::string, std::string> names = FriendRules::NicknamesById(*info);
  RemoveRows();
  int made = 0;
  pf::GameObject* holder = playerInfoRenderersHolderT.Get();
  if (playerDatas && holder && playerInfoRendererPrefab)
    for (const auto& [id, doc] : *playerDatas) {
      // A player without a nickname in the reply gets no row: five ids with four names make four
      // rows.
      auto it = names.find(id);
      if (it == names.end()) {
        pf::Log::Error("No corresponding data for uid : " + id);
        continue;
      }
      pf::GameObject* row = playerInfoRendererPrefab(holder);
      if (auto* renderer = row ? row->GetComponent<FriendRecommendRenderer>() : nullptr) {
        renderer->Init(id, it->second);
        ++made;
      }
    }
  // made also stays 0 when the holder or the template is unset, so the text appears then too.
  Show(noSearchResultTextObj.Get(), made == 0);
}

void FriendRecommendationPanel::RefreshButtonOnClick() {
  LogCounted("FriendRecommendationRefresh");
  RefreshAllRecommendedPlayers();
}

void FriendRecommendationPanel::RefreshAllRecommendedPlayers() {
  RemoveRows();
  // Without stored user data Init gets null, logs it and asks for nothing; the rows are gone by
  // then.
  Init(currentUserData ? &*currentUserData : nullptr, true);
}

void FriendRecommendationPanel::SendAllButtonOnClick() {
  if (!playerDatas) return;
  LogCounted("FriendRecommendationSendAll");
  std::vector<std::string> ids;
  for (const auto& [id, doc] : *playerDatas) ids.push_back(id);
  // The rows go before the batch is sent, so none of these players can be requested singly from a
  // row meanwhile.
  RemoveRows();
  ResourceManager* resources = ResourceManager::Instance();
  if (!resources) return;
  pf::Ref<FriendRecommendationPanel> self(this);
  // The batch results are not looked at here; the next page is asked for whatever they say.
  resources->BatchSendAddFriendRequest(ids, [self](const Orvik::FireStoreManager::BatchRequestResults*) {
    if (FriendRecommendationPanel* panel = self.Get())
      panel->Init(panel->currentUserData ? &*panel->currentUserData : nullptr, true);
  });
}

// ---- Search view ----

void SearchFriendPanel::Init(const Orvik::FirestoreUserData* userData) {
  if (!userData) {
    pf::Log::Error("null currentUserData!");
    return;
  }
  // Kept for OnEndEdit, which does nothing without it.
  currentUserData = *userData;
  if (BasicPlayerInfoRenderer* card = basicPlayerInfoRenderer.Get()) card->Init();
  if (pf::Text* text = uidText.Get()) text->text = OrvikStat::TrimmedUid();
  if (FriendRecommendationPanel* panel = friendRecommendationPanel.Get()) panel->Init(userData, false);
}

// Refresh pages through recommendations, so it shows only while no id is typed.
void SearchFriendPanel::OnIdTyped(const std::string& idPrefix) { Show(refreshButtonObj.Get(), idPrefix.empty()); }

void SearchFriendPanel::OnEndEdit(const std::string& idPrefix) {
  FriendRecommendationPanel* panel = friendRecommendationPanel.Get();
  if (!panel || !currentUserData) return;
  if (idPrefix.empty()) return panel->Init(&*currentUserData, false);
  // Rejected before NextReceiver is called, so the rows and a query still running are left alone:
  // "12" searches, "12a" only raises the alert.
  if (!FriendRules::IsPlayerIdPrefix(idPrefix)) {
    pf::Log::Warning("not searched: \"" + idPrefix + "\" is not the beginning of a player id");
    return ShowInvalidIdAlertOn(BaseScreen::Current());
  }
  ResourceManager* resources = ResourceManager::Instance();
  if (!resources) return;
  // The receiver comes from the list panel, so searches and recommendations share one counter and
  // whichever was asked last fills the list. The size is the constant, so changing the panel's
  // displayNum affects recommendations alone.
  resources->GetPlayerDataWithPrefix(*currentUserData, idPrefix, FriendRecommendationPanel::kDisplayNum,
                                     panel->NextReceiver());
}

// ---- Add-friend popup ----

void AddFriendPopup::Init(const Orvik::FirestoreUserData* userData) {
  if (!userData) {
    pf::Log::Error("null currentUserData!");
    return;
  }
  if (FriendRecommendationPanel* panel = friendRecommendationPanel.Get()) panel->Init(userData, false);
}

// Looks the id up before sending: the request goes out only if the nickname reply succeeds and has
// an entry for exactly this id. A missing input field counts as an empty id and ends in the alert.
void AddFriendPopup::OnAddFriendConfirmButtonPressed() {
  const std::string id = inputField ? inputField->text() : std::string();
  pf::Log::Error("about to add friend with id : " + (id.empty() ? std::string("null") : id));
  if (!FriendRules::IsPlayerId(id)) return ShowInvalidIdAlert();
  OrvikStat* stat = OrvikStat::Instance();
  if (!stat) return;
  pf::Ref<AddFriendPopup> self(this);
  stat->SendBatchUserGetBasicInformation(
      {id},
      [self, id](const OrvikStat::BatchedUserBasicInfo* info) {
        AddFriendPopup* popup = self.Get();
        if (!popup) return;
        // Our back-end answers "success"; the status is read without case.
        const bool success = info && (info->status == "SUCCESS" || info->status == "success");
        // The map's keys come from std::to_string, so a typed "0012" does not match an entry "12"
        // and gets the alert.
        if (!success || !FriendRules::NicknamesById(*info).contains(id))
          return popup->ShowInvalidIdAlert();
        pf::Log::Info("get batched info successfully with player uid : " + id);
        LogCounted("AddFriendById");
        if (ResourceManager* resources = ResourceManager::Instance()) resources->SendAddFriendRequest(id);
      },
      [self](const std::string&) {
        if (AddFriendPopup* popup = self.Get()) popup->ShowInvalidIdAlert();
      });
}

void AddFriendPopup::ShowInvalidIdAlert() {
  if (pf::Text* text = warningText.Get()) text->text = "Please enter valid id";
  // The popup's own screen comes first; the current one stands in when ParentScreen is not set.
  ShowInvalidIdAlertOn(ParentScreen ? ParentScreen.Get() : BaseScreen::Current());
}
