#pragma once
// The social tab of the player-info hub: it follows the own user document and shows the pending
// list (friend requests and gifts received) and the friend list (one card per friend with its
// online status and the daily gift), with send-all and claim-all.
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "economy/daily/reward_panel.h"
#include "online/firestore_manager.h"
#include "platform/cloud/documents.h"
#include "platform/core/object.h"
#include "platform/core/resources.h"
#include "ui/screens/panel.h"

namespace pf {
class Text;
}
namespace Orvik::UI {
class TabSystem;
}
class BasicPlayerInfoRenderer;
class InfoTabButtonController;
class IRewardIndicator;
class SearchFriendPanel;

class PendingFriendRequestRenderer : public pf::Component {
 public:
  pf::Ref<BasicPlayerInfoRenderer> basicPlayerInfoRenderer;
  std::string friendUid, fullNickName;
  std::function<void()> finishPendingItemCallback;

  void Init(const std::string& friendUid, const std::string& fullNickName, std::function<void()> finishPendingItemCallback);
  void ShowPlayerProfile();
  void Accept();
  void Reject();
};

class PendingGiftRenderer : public pf::Component {
 public:
  pf::Ref<BasicPlayerInfoRenderer> basicPlayerInfoRenderer;
  pf::Ref<pf::Text> pendingGiftDescriptionText;
  std::string friendUid, nickName;
  std::function<void()> finishPendingItemCallback;
  bool isClaiming = false;

  void Init(const std::string& friendUid, const std::string& nickName, std::function<void()> finishPendingItemCallback);
  // The gift is paid once its removal from the own document is acknowledged; then the coin sound
  // and the alert naming the sender.
  void Accept();
};

class SocialPendingListPanel : public Panel {
 public:
  pf::Ref<IRewardIndicator> rewardIndicator;
  pf::Ref<pf::GameObject> socialPendingItemsHolderT;
  pf::TemplateBuilder pendingFriendRequestPrefab, pendingGiftPrefab;
  std::optional<Orvik::FirestoreUserData> currentUserData;
  std::function<void()> finishPendingItemCallback;

  // Renders the rows again unless the requests and the gifts are those of the last document.
  void RenderUserData(const Orvik::FirestoreUserData& userData, std::function<void()> finishPendingItemCallback);
  void ResetUserData() { currentUserData.reset(); }
  int RenderCount() const { return renders; }

 private:
  void RemoveRows();
  // Each render is numbered: a nickname reply of an older one is dropped.
  int renders = 0;
};

class FriendInfoRenderer : public pf::Component {
 public:
  pf::Ref<BasicPlayerInfoRenderer> basicPlayerInfoRenderer;
  pf::Ref<pf::Text> lastOnlineTimeText;
  pf::Ref<pf::GameObject> giftSentMaskObj, extendedPanelObj, getGiftButtonObj;
  std::string friendUid;
  Orvik::FirestoreUserData userData;
  std::string fullNickname;
  bool isSent = false;
  bool hasGift = false;
  // Runs when a claim of this card's gift paid nothing (the list shows the latest document again).
  std::function<void()> onClaimNotPaid;

  void Init(const std::string& fullNickname, const Orvik::FirestoreUserData& friendUserData, const std::string& uid,
            bool hasGift, bool isSent);
  // The gift states of the latest document.
  void SetGiftStates(bool hasGift, bool isSent);
  void RenderOnlineStatus(const Orvik::Timestamp& now);
  // Marks the gift as sent; false when it was sent already.
  bool CheckSendGift();
  // Takes the gift off the card; false when it had none.
  bool CheckGetGift();
  void UserProfileButtonOnClicked();
  void SendGiftButtonOnClick();
  void GetGiftButtonOnClick();
  void RemoveFriendButtonOnClick();
  void MoreActionButtonOnClicked();
  void ResetExtendedPanel();

 private:
  void ShowGiftStates();
};

class FriendListRenderer : public pf::Component {
 public:
  enum class SortOption { OnlineTime = 0, Prefix = 1 };
  static constexpr int kSortOptionCount = 2;

  pf::Ref<pf::Text> friendNumberIndicatorText;
  pf::Ref<pf::GameObject> friendInfosHolderT;
  pf::TemplateBuilder friendInfoPrefab;
  pf::Ref<Orvik::UI::TabSystem> tabSytem;
  SortOption sortOption = SortOption::OnlineTime;
  std::vector<pf::Ref<FriendInfoRenderer>> friendInfoRenderers;
  // The device clock as a document-store time (the system clock unless set).
  std::function<Orvik::Timestamp()> clock;

  void Start() override;
  void RenderUserData(const Orvik::FirestoreUserData& userData);
  // The cards' gift states from a newer own document, without fetching anything.
  void RefreshGiftStates(const Orvik::FirestoreUserData& userData);
  void SetSortOption(int index);
  void SortInfo();
  Orvik::Timestamp Now() const;
  const std::optional<Orvik::FirestoreUserData>& LatestUserData() const { return latestUserData; }

 private:
  FriendInfoRenderer* InstantiateFriendInfo(const std::string& uid, const std::string& fullNickname,
                                            const Orvik::FirestoreUserData& friendData);
  void RemoveCards();
  std::optional<Orvik::FirestoreUserData> latestUserData;
  int renders = 0;
};

class FriendPanel : public Panel {
 public:
  pf::Ref<FriendListRenderer> friendListRenderer;
  pf::Ref<SearchFriendPanel> searchFriendPanel;
  pf::Ref<pf::GameObject> friendInfosHolderT, friendListObj;
  std::optional<Orvik::FirestoreUserData> currentUserData;
  pf::Ref<pf::Text> searchButtonText;
  bool isInSearchMode = false;

  void OnResume() override { Panel::OnResume(); }
  void RenderUserData(const Orvik::FirestoreUserData& userData);
  void ResetUserData() { currentUserData.reset(); }
  void SearchButtonOnClick();
  void AddFriendButtonOnClick();
  // Gifts every friend not gifted today, in one batch.
  void SendAllButtonOnClick();
  // Claims every gift of the own document.
  void ClaimAllButtonOnClick();
  // The invitation popup over the own document, and the share of the fixed invitation link.
  void InviteFriend();
  void DirectShareLink();

 private:
  void RefreshSearchButtonText();
};

class SocialPanel : public Panel, public IRewardPanel {
 public:
  static constexpr const char* kDebugSwitchUserPopup = "Popups/DebugSwitchUserPopup";

  pf::Ref<InfoTabButtonController> infoTab;
  pf::Ref<pf::GameObject> debugButton;
  pf::Ref<SocialPendingListPanel> socialPendingListPanel;
  pf::Ref<FriendPanel> friendPanel;
  std::optional<pf::cloud::ListenerRegistration> userDataListener;
  std::optional<Orvik::FirestoreUserData> prevUserData;
  std::function<void()> finishPendingItemCallback;
  // The host's bookkeeping of the claimable count: told the pending count of the own document
  // when it first arrives (the hub adds it to its saved count).
  std::function<void(int pendingCount)> onPendingCountReceived;

  void Start() override;
  void OnDestroy() override;
  // Fetches the own document once.
  void Init() override;
  // Init(), then 0: the count arrives with the document.
  int Init(std::function<void()> getRewardCallback, bool isCountingReward) override;
  void OnResume() override;
  void OnHide() override;
  void PreRenderData();
  void ResetUserData();
  void SwitchUserIconOnClicked();
  void OnUserDataReceived(const Orvik::FirestoreUserData* userData);
};

// Draws the own card on the card of its object.
class SelfRenderInfoComponent : public pf::Component {
 public:
  void Start() override;
};
