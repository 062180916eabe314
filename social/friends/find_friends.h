#pragma once
// Finding new friends: the search view of the friend panel (the own card and id, a search by the
// beginning of a player id, recommended players), the recommendation list with its paging and its
// rows, and the add-friend popup that sends a request to an exact id ("Popups/AddFriendPopup").
#include <functional>
#include <optional>
#include <string>

#include "online/firestore_manager.h"
#include "online/orvik_stat.h"
#include "platform/core/object.h"
#include "platform/core/resources.h"
#include "ui/screens/popup.h"

namespace pf {
class InputField;
class Text;
}  // namespace pf
class BaseScreen;
class BasicPlayerInfoRenderer;

class FriendRecommendRenderer : public pf::Component {
 public:
  pf::Ref<pf::Text> uidText;
  pf::Ref<BasicPlayerInfoRenderer> basicPlayerInfoRenderer;
  std::string friendUid, nickName;

  void Init(const std::string& friendUid, const std::string& nickName);
  void ShowPlayerProfile();
  // Sends the request and takes the row away at once.
  void SendFriendRequest();
};

class FriendRecommendationPanel : public pf::Component {
 public:
  static constexpr int kDisplayNum = 5;

  pf::Ref<pf::GameObject> noSearchResultTextObj;
  pf::TemplateBuilder playerInfoRendererPrefab;
  pf::Ref<pf::GameObject> playerInfoRenderersHolderT;
  int displayNum = kDisplayNum;
  std::optional<Orvik::PlayerDocs> playerDatas;
  std::optional<Orvik::FirestoreUserData> currentUserData;

  // Asks for a page of recommended players: the first of a listing, or (nextPage) the one after
  // those shown.
  void Init(const Orvik::FirestoreUserData* currentUserData, bool nextPage);
  void OnPlayerDataReceived(const Orvik::PlayerDocs& playerDatas);
  void RenderPlayerInfos(const OrvikStat::BatchedUserBasicInfo* batchedUserBasicInfo);
  void RefreshButtonOnClick();
  void RefreshAllRecommendedPlayers();
  // Requests to every player of the last result, under the limits of a single request; the alert
  // tells what went out once the batch has committed, then the next players are shown.
  void SendAllButtonOnClick();
  void RemoveRows();
  int RowCount() const;
  // The receiver of a new query of players: the panel shows only the latest query's answer.
  std::function<void(const Orvik::PlayerDocs&)> NextReceiver();

 private:
  int queries = 0;
  // The latest result received; an older nickname reply is dropped.
  int results = 0;
};

class SearchFriendPanel : public pf::Component {
 public:
  pf::Ref<BasicPlayerInfoRenderer> basicPlayerInfoRenderer;
  pf::Ref<pf::Text> uidText;
  pf::Ref<pf::GameObject> refreshButtonObj;
  pf::Ref<FriendRecommendationPanel> friendRecommendationPanel;
  pf::Ref<pf::InputField> inputField;
  std::optional<Orvik::FirestoreUserData> currentUserData;

  void Init(const Orvik::FirestoreUserData* currentUserData);
  void OnIdTyped(const std::string& idPrefix);
  // Empty: the recommendations again; the beginning of a player id: the players whose id begins
  // so; anything else: the invalid-id alert, and no search.
  void OnEndEdit(const std::string& idPrefix);
};

class AddFriendPopup : public Popup {
 public:
  static constexpr const char* kKey = "Popups/AddFriendPopup";

  pf::Ref<FriendRecommendationPanel> friendRecommendationPanel;
  pf::Ref<pf::Text> warningText;
  pf::Ref<pf::InputField> inputField;

  void Init(const Orvik::FirestoreUserData* currentUserData);
  void OnAddFriendConfirmButtonPressed();
  void ShowInvalidIdAlert();
};

// The invalid-id alert on a screen.
void ShowInvalidIdAlertOn(BaseScreen* screen);
